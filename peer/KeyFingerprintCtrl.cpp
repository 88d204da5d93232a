/*
 * Pairs a key box with a fingerprint box and keeps the second in step with the first. A change of
 * the key text, by SetKey or by typing, leads to UpdateFingerprint, which hashes the box's UTF-8
 * text with KeyFingerprint. Create must succeed before SetKey or SetEditable is called, because it
 * makes the two boxes they work on.
 */
#include "peer/KeyFingerprintCtrl.h"

#include "layouts/PeerLayouts.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CKeyFingerprintCtrl, wxPanel);

std::string KeyFingerprint(const std::string& keyText)
{
    CryptoPP::SHA1 hash;
    CryptoPP::byte digest[CryptoPP::SHA1::DIGESTSIZE];
    hash.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(keyText.data()), keyText.size());
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * sizeof(digest));
    for (CryptoPP::byte b : digest) {
        // The high four bits come first: byte 0xA7 gives index 10, 'A', then index 7, '7'. The 20
        // digest bytes thus fill the 40 characters reserved above.
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

CKeyFingerprintCtrl::CKeyFingerprintCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                         long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

bool CKeyFingerprintCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
{
    if (!wxPanel::Create(parent, id, pos, size, style, name))
        return false;
    KeyFingerprintCtrlLayout(this, true, true);
    m_KeyBox = wxDynamicCast(FindWindow(ID_KEY_TEXT), wxTextCtrl);
    m_FingerprintBox = wxDynamicCast(FindWindow(ID_KEY_FINGERPRINT_TEXT), wxTextCtrl);
    // Bound on the box itself: a parent's other text controls must not change the fingerprint.
    m_KeyBox->Bind(wxEVT_TEXT, &CKeyFingerprintCtrl::OnKeyTextChanged, this);
    // No text event has arrived yet, so the fingerprint of the initial text is filled in here.
    UpdateFingerprint();
    return true;
}

void CKeyFingerprintCtrl::SetKey(const wxString& keyText)
{
    m_KeyBox->SetValue(keyText);
    // SetValue sends no event when the text does not change; the fingerprint must still hold.
    UpdateFingerprint();
}

wxString CKeyFingerprintCtrl::GetKey() const
{
    // The box is null in a default-constructed control until Create has run; the result is then an
    // empty text.
    return m_KeyBox ? m_KeyBox->GetValue() : wxString();
}

wxString CKeyFingerprintCtrl::GetFingerprint() const
{
    return m_FingerprintBox ? m_FingerprintBox->GetValue() : wxString();
}

void CKeyFingerprintCtrl::SetEditable(bool editable)
{
    m_KeyBox->SetEditable(editable);
}

void CKeyFingerprintCtrl::OnKeyTextChanged(wxCommandEvent& event)
{
    UpdateFingerprint();
    // Skipping lets the event travel on, so other handlers of the key text still see the change.
    event.Skip();
}

void CKeyFingerprintCtrl::UpdateFingerprint()
{
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so writing the fingerprint does not look
    // like an edit to a parent that listens for text events.
    m_FingerprintBox->ChangeValue(KeyFingerprint(m_KeyBox->GetValue().utf8_string()));
}
