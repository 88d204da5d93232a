#pragma once
// CChatStatusBar: the status bar of every conversation window. Field 0 holds the window's status
// texts; symbols to its right show the current contact's state: what it does in the conversation
// (one-to-one windows), whether a direct connection is up (one-to-one windows), and how the
// connection is enciphered with which key. Each symbol has a tool tip; a click on the key symbol
// opens the key window that fits (a missing, a mismatching or a received key).
//
// The bar keeps the account and the contact it last showed; the window that owns it lives no
// longer than the account. Main thread only.
#include "session/Contact.h"

#include <wx/statusbr.h>

class CClickableBitmap;
class CClientCore;
class wxGenericStaticBitmap;

// The texts of the symbols (translated; "%s" filled with the alias).
wxString ChatKeyStateText(int keyState);
wxString ChatConnectionStateText(int connectionState);
// Empty for a state the bar does not know.
wxString ChatTypingStateText(int typingState, const wxString& alias);
// "%d-bit Blowfish Encryption", with the key text in parentheses when there is one.
wxString ChatKeyToolTip(int keyState, int bits);

class CChatStatusBar : public wxStatusBar
{
public:
    static constexpr int MinimumHeight = 17;

    CChatStatusBar(wxWindow* parent, CClientCore& client, bool oneToOne);

    void SetKeyState(int state);
    int GetKeyState() const { return m_KeyState; }
    void SetConnectionState(int state);
    int GetConnectionState() const { return m_ConnectionState; }
    // Stores the state and the contact; returns the state's text (empty for an unknown state,
    // which leaves the symbol as it was).
    wxString SetTypingState(const ContactPtr& contact, int state);
    int GetTypingState() const { return m_TypingState; }
    bool IsOneToOne() const { return m_OneToOne; }

    // The symbols (null in a conference window's bar where it has none).
    wxGenericStaticBitmap* GetTypingIcon() const { return m_TypingIcon; }
    wxGenericStaticBitmap* GetConnectionIcon() const { return m_ConnectionIcon; }
    CClickableBitmap* GetKeyIcon() const { return m_KeyIcon; }

private:
    void OnStatusBarSize(wxSizeEvent& event);
    void OnStatusBarClick(wxMouseEvent& event);
    void PlaceIcons();
    void Place(wxWindow* icon, int field);

    wxGenericStaticBitmap* m_TypingIcon = nullptr;
    wxGenericStaticBitmap* m_ConnectionIcon = nullptr;
    CClickableBitmap* m_KeyIcon = nullptr;
    CClientCore* m_Client;
    int m_KeyState = 0;
    int m_ConnectionState = -1;
    int m_TypingState = 0;
    bool m_OneToOne;
    ContactPtr m_Contact;

    wxDECLARE_EVENT_TABLE();
};
