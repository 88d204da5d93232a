#pragma once
// CIncorrectKeyDlg, "%s's Public Key Doesn't Match": the key the contact presented differs from the
// stored one. The user may replace the stored key with the presented one; the window stays open,
// after an error box, when the key could not be written.

#include "core/PersistentFrame.h"
#include "peer/KeyWindows.h"

#include <cstdint>
#include <string>

class CKeyFingerprintCtrl;

class CIncorrectKeyDlg : public CPersistentFrame
{
public:
    CIncorrectKeyDlg(std::int32_t userId, const CKeyContact& contact, const std::string& storedKey, wxWindow* parent);

    CKeyFingerprintCtrl* GetReceivedKeyControl() const { return m_ReceivedKey; }
    CKeyFingerprintCtrl* GetStoredKeyControl() const { return m_StoredKey; }

private:
    void OnUpdateStoredKey(wxCommandEvent& event);

    CKeyContact m_Contact;
    CKeyFingerprintCtrl* m_ReceivedKey = nullptr;
    CKeyFingerprintCtrl* m_StoredKey = nullptr;
};
