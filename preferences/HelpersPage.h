#pragma once
// CHelpersPage: "Helpers": for the text viewer of logs, the file manager and the web browser,
// the desktop's own handling or a program the user names ("Helpers Preferences").
//
// A program path is shown and stored only while it names an existing file; the default switches
// are stored as chosen whatever the paths hold. Programs are chosen from all files (there is no
// program extension here), starting in the shown program's folder or else in /usr/bin.
#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CHelpersPage : public CPreferencesPage
{
public:
    CHelpersPage(CClientCore& account, wxWindow* pageWindow);
    ~CHelpersPage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

private:
    // Each block's label and "Browse..." are usable exactly while its "Override" is selected.
    void UpdateEnabling();
    void OnRadio(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
};
