#pragma once
// "Voice Settings Help": the call window's modal help on the call settings and the messages a
// call may end with, with a link to the voice support page. Main thread only.
#include <wx/dialog.h>

class CClientCore;

class CVoiceSettingsHelpDlg : public wxDialog
{
public:
    // The link opens through the account's browser choice (none: the system's).
    CVoiceSettingsHelpDlg(wxWindow* parent, CClientCore* account);
};
