#pragma once
// Start-up (app/ClientApp.cpp): plugs voice chat into the seams that the folders before it left
// for it: the dispatcher's voice handlers, the contact list's and the conversation windows'
// voice commands, the session's log-off wait and the direct connections' reports; and fills the
// voice seams still empty (VoiceServices.h: the call window, the invitation, the call's threads)
// with this folder's own, so that tests may put stand-ins in first. Main thread, before any login.
void InstallVoice();
