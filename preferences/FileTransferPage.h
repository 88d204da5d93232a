#pragma once
// CFileTransferPage: "File Transfer": the block size transfers are tuned for, compression, the
// limits of simultaneous transfers, the manager and description switches, automatic receiving
// with its folder, and the retries of broken transfers ("File Transfer Preferences").
//
// Automatic receiving needs an existing folder: without one it is shown and stored off, and
// leaving with it on asks first (Yes keeps the page and opens the chooser once the question has
// closed). Counts are stored within their limits; text that is no number counts as 0.
#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CFileTransferPage : public CPreferencesPage
{
public:
    CFileTransferPage(CClientCore& account, wxWindow* pageWindow);
    ~CFileTransferPage() override;

    bool Validate(bool leaving) override;
    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

private:
    void OnBrowse(wxCommandEvent& event);
};
