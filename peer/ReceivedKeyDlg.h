#pragma once
// CReceivedKeyFrame, "%s's Public Key": a contact presented a key and none is stored for it. When
// no key store is set, the window asks for a folder and will not close on an unusable one without
// asking; on destruction a chosen folder becomes the account's "PublicKeyStore" and the key is
// written into it. With a store already set the key was written before the window opened.

#include "core/PersistentFrame.h"
#include "peer/KeyWindows.h"

#include <cstdint>

class CKeyFingerprintCtrl;
class CPathLabel;

class CReceivedKeyFrame : public CPersistentFrame
{
public:
    CReceivedKeyFrame(wxWindow* parent, std::int32_t userId, const CKeyContact& contact, bool keyStoreSet);
    ~CReceivedKeyFrame() override;

    CKeyFingerprintCtrl* GetKeyControl() const { return m_KeyControl; }
    // Null when a key store was set.
    CPathLabel* GetStorePathLabel() const { return m_StorePath; }

private:
    void OnBrowse(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    CKeyContact m_Contact;
    CKeyFingerprintCtrl* m_KeyControl = nullptr;
    CPathLabel* m_StorePath = nullptr;
};
