#pragma once
// CLoggingPage: "Logging": the log folder and which logs go to disk (conversations, conferences,
// the URL history, the event log), all in the account's "Logging Preferences".
//
// Nothing is written without a folder: a folder that has gone clears the four switches in the
// group as soon as the page shows it, and storing without a folder stores them off. Leaving with
// a switch on and no folder asks first; Yes keeps the page and opens the folder chooser once the
// question has closed. A folder taken from the page merges the URL history kept there.
#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CLoggingPage : public CPreferencesPage
{
public:
    CLoggingPage(CClientCore& account, wxWindow* pageWindow);
    ~CLoggingPage() override;

    bool Validate(bool leaving) override;
    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

private:
    void OnBrowse(wxCommandEvent& event);
};
