#pragma once
// Plugs the presence windows (status/profile viewer, away window, away message editor, directory
// viewer and editor) into the contact list's window services and the status/profile answers into
// the message dispatcher. Called once at start-up, before any login.
void InstallPresenceWindows();
