#pragma once
// CLoadPrivateKeyDlg: the modal "Load Private Key" dialog. The user pastes a private key or loads
// it with Browse (the account's private key picker). The key is handed over unchanged; checking
// it is the caller's task. After Cancel the key text is empty.

#include <wx/dialog.h>

#include <cstdint>

class CKeyFingerprintCtrl;

class CLoadPrivateKeyDlg : public wxDialog
{
public:
    CLoadPrivateKeyDlg(std::int32_t userId, wxWindow* parent);

    wxString GetPrivateKey() const;
    // The file Browse loaded; empty for a pasted key.
    const wxString& GetKeyFile() const { return m_KeyFile; }
    CKeyFingerprintCtrl* GetKeyControl() const { return m_KeyControl; }

private:
    void OnBrowse(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    std::int32_t m_UserId = 0;
    wxString m_KeyFile;
    CKeyFingerprintCtrl* m_KeyControl = nullptr;
};
