#pragma once
// CShowKeyFrame: shows one key, the user's own public or private key or a contact's public key,
// with a button to save it to a text file. Modeless; several may be open. A saved private key
// file is readable by the owner only.

#include "core/PersistentFrame.h"

#include <cstdint>
#include <optional>
#include <string>

#include "peer/KeyWindows.h"

class CKeyFingerprintCtrl;

class CShowKeyFrame : public CPersistentFrame
{
public:
    // With a contact the key box shows the contact's received key, and `keyText` is the key stored
    // for it (empty: none, the "received" icons; otherwise the "matches" icons). Without one the
    // box shows `keyText`, the user's public key (`isPublic`) or private key.
    CShowKeyFrame(std::int32_t userId, const std::optional<CKeyContact>& contact, wxWindow* parent,
                  const std::string& keyText, bool isPublic);

    // "PrivateKey.txt" for the user's private key, else "PublicKey.txt".
    wxString GetDefaultFileName() const;
    // Writes the key box's text to the file; false when it could not be written.
    bool SaveKeyTo(const wxString& path) const;
    CKeyFingerprintCtrl* GetKeyControl() const { return m_KeyControl; }
    bool ShowsReceivedIcons() const { return m_ReceivedIcons; }

private:
    void OnSave(wxCommandEvent& event);

    CKeyFingerprintCtrl* m_KeyControl = nullptr;
    bool m_PrivateKey = false;
    bool m_ReceivedIcons = false;
};
