#pragma once
// CKeyFingerprintCtrl: a key text and, under it, its fingerprint, so that two people can compare
// keys by reading a short text to each other. The fingerprint is the SHA-1 digest of the key
// box's text as bytes (UTF-8, nothing added), 40 upper-case hex characters; it changes with every
// byte, line breaks included, and an empty box has the digest of the empty text.

#include <wx/panel.h>

#include <string>

class wxTextCtrl;

// The fingerprint of a key text.
std::string KeyFingerprint(const std::string& keyText);

class CKeyFingerprintCtrl : public wxPanel
{
public:
    CKeyFingerprintCtrl() = default;
    CKeyFingerprintCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                        const wxString& name = "CKeyFingerprintCtrl");

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                const wxString& name = "CKeyFingerprintCtrl");

    void SetKey(const wxString& keyText);
    // What the key box holds now, set or typed.
    wxString GetKey() const;
    wxString GetFingerprint() const;
    void SetEditable(bool editable);

    wxTextCtrl* GetKeyBox() const { return m_KeyBox; }

private:
    void OnKeyTextChanged(wxCommandEvent& event);
    void UpdateFingerprint();

    wxTextCtrl* m_KeyBox = nullptr;
    wxTextCtrl* m_FingerprintBox = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CKeyFingerprintCtrl);
};
