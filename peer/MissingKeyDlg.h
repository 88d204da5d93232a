#pragma once
// CMissingKeyDlg, "%s's Public Key Not Received": a key is stored for the contact but the contact
// presented none. The user may remove the stored key; the window closes in every case, after an
// error box when the file could not be removed.

#include "core/PersistentFrame.h"
#include "peer/KeyWindows.h"

#include <cstdint>
#include <string>

class CKeyFingerprintCtrl;

class CMissingKeyDlg : public CPersistentFrame
{
public:
    CMissingKeyDlg(std::int32_t userId, const CKeyContact& contact, const std::string& storedKey, wxWindow* parent);

    CKeyFingerprintCtrl* GetStoredKeyControl() const { return m_StoredKey; }

private:
    void OnRemoveStoredKey(wxCommandEvent& event);

    CKeyContact m_Contact;
    CKeyFingerprintCtrl* m_StoredKey = nullptr;
};
