#pragma once
// Connects file transfer to the folders built before it, at start-up (before any login): the
// contact list's doors (the account's manager made with its main window, shown, refreshed and
// closed; Send File and dropped files), the restart of failed uploads when a contact logs in
// (after the handlers installed before), and the dispatcher's offers of shared files.
void InstallFileTransfer();
