/*
 * Shows a conversation's state as small icons with tool tips over the right-hand fields of a
 * status bar, and opens a key window when the key icon is clicked. Free functions turn state
 * numbers into bitmaps and texts; the setters store the number and refresh the matching icon.
 * SetTypingState is also what stores the contact, which SetKeyState and the click handler read, so
 * it has to run before SetKeyState when the contact changes. The icons are child windows rather
 * than field contents, so they are placed again on every resize.
 */
#include "conversations/ChatStatusBar.h"

#include "core/BuiltinImages.h"
#include "core/ClickableBitmap.h"
#include "core/EncryptionPreferences.h"
#include "peer/KeyDisplayFrame.h"
#include "peer/KeyWindows.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/generic/statbmpg.h>
#include <wx/intl.h>

namespace {

constexpr int kIconSide = 16;
// Widths in pixels; -1 takes the space that is left, so field 0 shrinks while the icon fields keep
// their size. The entries must match the counts given to SetFieldsCount and the field numbers in
// PlaceIcons.
const int kOneToOneWidths[] = {-1, 32, 32, 48};
const int kConferenceWidths[] = {-1, 48};

// Zero and negative states share one picture, and the default covers 2 and everything from 6 up.
// ChatKeyStateText divides the states the same way; change both together, or picture and tool tip
// disagree.
wxBitmap KeyStateBitmap(int state)
{
    if (state <= 0)
        return GetEncryptionBitmap();
    switch (state) {
    case 1:
        return GetKeyNotReceivedBitmap();
    case 3:
        return GetKeyReceivedBitmap();
    case 4:
        return GetKeyMatchesBitmap();
    case 5:
        return GetKeyMismatchBitmap();
    default:
        return GetKeyOwnUsedBitmap();
    }
}

wxBitmap ConnectionStateBitmap(int state)
{
    switch (state) {
    case 0:
        return GetDirectConnectedBitmap();
    case 1:
        return GetNotConnectedBitmap();
    default:
        return GetCannotConnectBitmap();
    }
}

wxBitmap TypingStateBitmap(int state)
{
    switch (state) {
    case 1:
        return GetTypingBitmap();
    case 3:
        return GetLookingElsewhereBitmap();
    case 6:
        return GetConversationClosedBitmap();
    // These three differ only in their text, so the tool tip is what tells them apart.
    case 2:
    case 4:
    case 5:
        return GetTypingIdleBitmap();
    default:
        return GetTypingNoneBitmap();
    }
}

wxGenericStaticBitmap* MakeSymbol(wxWindow* parent)
{
    auto* symbol = new wxGenericStaticBitmap(parent, wxID_ANY, wxNullBitmap, wxDefaultPosition,
                                             wxSize(kIconSide, kIconSide));
    return symbol;
}

} // namespace

wxString ChatKeyStateText(int keyState)
{
    if (keyState <= 0)
        return wxString();
    switch (keyState) {
    case 1:
        return _("Public key not received");
    case 3:
        return _("Public key received");
    case 4:
        return _("Public key matches stored");
    case 5:
        return _("Public key doesn't match");
    default:
        return _("My public key used");
    }
}

wxString ChatConnectionStateText(int connectionState)
{
    switch (connectionState) {
    case 0:
        return _("Directly connected");
    case 1:
        return _("Not currently connected");
    default:
        return _("Cannot directly connect");
    }
}

wxString ChatTypingStateText(int typingState, const wxString& alias)
{
    const char* text = nullptr;
    switch (typingState) {
    case 0:
        return _("No Notifications");
    case 1:
        text = "%s is typing";
        break;
    case 2:
        text = "%s stopped typing";
        break;
    case 3:
        text = "%s is looking elsewhere";
        break;
    case 4:
        text = "%s is viewing the conversation";
        break;
    case 5:
        text = "%s reopened the conversation";
        break;
    case 6:
        text = "%s closed the conversation";
        break;
    default:
        return wxString();
    }
    // The literals above are translated only here, and each needs exactly one %s for the alias.
    // State 3 with the alias "Ann" gives "Ann is looking elsewhere" when there is no translation.
    return wxString::Format(wxGetTranslation(text), alias);
}

wxString ChatKeyToolTip(int keyState, int bits)
{
    wxString tip = wxString::Format(_("%d-bit Blowfish Encryption"), bits);
    const wxString keyText = ChatKeyStateText(keyState);
    if (!keyText.empty())
        tip += " (" + keyText + ")";
    return tip;
}

wxBEGIN_EVENT_TABLE(CChatStatusBar, wxStatusBar)
    EVT_SIZE(CChatStatusBar::OnStatusBarSize)
    EVT_LEFT_DOWN(CChatStatusBar::OnStatusBarClick)
wxEND_EVENT_TABLE()

CChatStatusBar::CChatStatusBar(wxWindow* parent, CClientCore& client, bool oneToOne)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE, wxEmptyString), m_Client(&client), m_OneToOne(oneToOne)
{
    // A conference bar leaves both pointers null, which is why the setters and Place test for
    // null.
    if (m_OneToOne) {
        m_TypingIcon = MakeSymbol(this);
        m_ConnectionIcon = MakeSymbol(this);
        SetFieldsCount(4, kOneToOneWidths);
    } else {
        SetFieldsCount(2, kConferenceWidths);
    }
    m_KeyIcon = new CClickableBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(kIconSide, kIconSide));
    SetKeyState(0);
    SetMinHeight(MinimumHeight);
    PlaceIcons();
}

void CChatStatusBar::SetKeyState(int state)
{
    m_KeyState = state;
    // Each key level counts as 64 bits, and a secure peer connection doubles the result: level 2
    // shows 128, or 256 when doubled. The doubling also needs a state above 0, network 0 and a
    // stored contact.
    int bits = m_Client->GetSessionKeyLevel() * 64;
    if (state > 0 && m_Client->GetNetwork() == 0 && m_Contact && IsPeerConnectionSecure(m_Client, m_Contact.get()))
        bits *= 2;
    m_KeyIcon->SetBitmap(KeyStateBitmap(state));
    m_KeyIcon->SetToolTip(ChatKeyToolTip(state, bits));
    m_KeyIcon->Refresh();
}

void CChatStatusBar::SetConnectionState(int state)
{
    // Stored before the null test, so GetConnectionState answers in a conference bar too.
    m_ConnectionState = state;
    if (!m_ConnectionIcon)
        return;
    m_ConnectionIcon->SetBitmap(ConnectionStateBitmap(state));
    m_ConnectionIcon->SetToolTip(ChatConnectionStateText(state));
    m_ConnectionIcon->Refresh();
}

wxString CChatStatusBar::SetTypingState(const ContactPtr& contact, int state)
{
    m_TypingState = state;
    // Without a contact, text and icon are those of state 0 whatever was passed, though
    // GetTypingState still returns the number passed.
    const wxString text = ChatTypingStateText(contact ? state : 0,
                                              contact ? wxString::FromUTF8(contact->GetAlias()) : wxString());
    if (!text.empty() && m_TypingIcon) {
        m_TypingIcon->SetBitmap(TypingStateBitmap(contact ? state : 0));
        m_TypingIcon->SetToolTip(text);
        m_TypingIcon->Refresh();
    }
    // Kept even when the state is unknown or the bar has no typing icon, because the key display
    // and the click depend on it.
    m_Contact = contact;
    return text;
}

void CChatStatusBar::Place(wxWindow* icon, int field)
{
    wxRect rect;
    if (!icon || !GetFieldRect(field, rect))
        return;
    // Centres the icon in its field: a field 32 wide leaves 16 spare, so the icon starts 8 from
    // the left edge.
    icon->Move(rect.x + (rect.width - kIconSide) / 2, rect.y + (rect.height - kIconSide) / 2);
}

void CChatStatusBar::PlaceIcons()
{
    if (m_OneToOne) {
        Place(m_TypingIcon, 1);
        Place(m_ConnectionIcon, 2);
        Place(m_KeyIcon, 3);
    } else {
        Place(m_KeyIcon, 1);
    }
}

void CChatStatusBar::OnStatusBarSize(wxSizeEvent& event)
{
    PlaceIcons();
    // Lets wxStatusBar handle the resize as well.
    event.Skip();
}

void CChatStatusBar::OnStatusBarClick(wxMouseEvent& event)
{
    event.Skip();
    if (!m_Contact || event.GetEventObject() != m_KeyIcon)
        return;
    const CKeyContact keyContact = MakeKeyContact(*m_Client, *m_Contact);
    const CEncryptionPreferences* preferences = GetEncryptionPreferences(m_Client->GetPreferences());
    const std::string stored =
        preferences ? preferences->ReadContactPublicKey(m_Contact->GetUsername(), m_Client->GetNetwork())
                    : std::string();
    const std::string& received = keyContact.m_ReceivedKey;
    wxWindow* window = GetParent();
    const std::int32_t userId = m_Client->GetUserId();
    // The order matters: a stored key with none received is tested first, so the mismatch test
    // only compares two real keys. What reaches the last test has no stored key or an equal one.
    // With neither key, no window opens.
    if (!stored.empty() && received.empty())
        ShowMissingKeyWindow(window, userId, keyContact, stored);
    else if (!stored.empty() && stored != received)
        ShowIncorrectKeyWindow(window, userId, keyContact, stored);
    else if (!received.empty())
        new CShowKeyFrame(userId, keyContact, window, m_KeyState == 3 ? std::string() : stored, true);
}
