#pragma once
// CFileSharingPage: "File Sharing" (only when the administrator allows file sharing): whether
// contacts may browse and ask for files of the shared folder, which folder, and when requests
// need approval ("File Sharing Preferences").
//
// "Do not share..." greys every other control, without clearing them; both switches are stored
// as shown. A shared folder that has gone is never kept: sharing with contacts is shown off, and
// storing without a folder stores sharing disabled. Leaving with sharing on and no folder asks
// first; Yes keeps the page for the user to press "Browse...".
#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CFileSharingPage : public CPreferencesPage
{
public:
    CFileSharingPage(CClientCore& account, wxWindow* pageWindow);
    ~CFileSharingPage() override;

    bool Validate(bool leaving) override;
    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

private:
    // Every control but "Do not share..." is usable exactly while that box is off.
    void UpdateEnabling();
    void OnDisableSharing(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
};
