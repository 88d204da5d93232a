/*
 * Shows one account's away state and applies its switches to the preferences. The window keeps the
 * account's id rather than a pointer, and the handlers look the account up again on each use, so
 * they cope with one that is gone. A registry keyed by that id lets the free functions at the end
 * find, create, refresh or destroy the window. Incoming messages take a detour through a queued
 * event, which ends in AddOrUpdateSender.
 */
#include "contacts/AwayDlg.h"

#include "contacts/ContactWindowServices.h"
#include "contacts/PresenceWindowSupport.h"
#include "core/ChatTextCtrl.h"
#include "core/ErrorMessage.h"
#include "core/SharedHandlers.h"
#include "layouts/PresenceLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/panel.h>

wxDEFINE_EVENT(EVT_AWAY_WINDOW_UPDATE, wxCommandEvent);

namespace {

CWindowRegistry<CAwayDlg>& Registry()
{
    // Built on first use and shared by the whole process; windows enter and leave it themselves.
    static CWindowRegistry<CAwayDlg> registry;
    return registry;
}

std::int32_t EntryUserId(const wxListBox& list, unsigned int item)
{
    // The list box holds the id itself in the pointer-sized client data, not an address: user 7 is
    // stored as the pointer value 7. There is nothing to free, and the value must never be
    // dereferenced.
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(list.GetClientData(item)));
}

} // namespace

CAwayDlg::CAwayDlg(CClientCore& client, wxWindow* parent)
    : CPersistentFrame(client.GetUserId(), "_AwayDlg", parent, wxID_ANY,
                       _("Away") + wxString::FromUTF8(client.FormatAccountSuffix())),
      m_AccountId(client.GetUserId())
{
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetAwayIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);
    auto* panel = new wxPanel(this);
    AwayWindowLayout(panel, [this](wxWindow* parent, wxWindowID id, const wxSize& size, long style) {
        // The layout decides where the text control goes, but this callback creates it, so m_Text
        // is set by the time AwayWindowLayout returns and the styling below can use it.
        m_Text = new CChatTextCtrl(parent, id, wxString(), wxDefaultPosition, size, style);
        m_Text->SetAutoScroll(false);
        return m_Text;
    });
    StyleReceivedText(*m_Text, client.GetPreferences().m_Fonts);
    HoldPanel(*this, *panel);
    m_Senders = wxDynamicCast(FindWindow(ID_AWAY_WINDOW_SENDERS), wxListBox);
    // Entered here rather than by the caller, so every constructed window can be found at once.
    Registry().Enter(m_AccountId, 0, this);

    Bind(EVT_AWAY_WINDOW_UPDATE, &CAwayDlg::OnAwayWindowUpdate, this);
    Bind(wxEVT_BUTTON, &CAwayDlg::OnCloseButton, this, ID_PRESENCE_CLOSE);
    Bind(wxEVT_LISTBOX_DCLICK, &CAwayDlg::OnSenderDoubleClick, this, ID_AWAY_WINDOW_SENDERS);
    Bind(wxEVT_CHECKBOX, &CAwayDlg::OnHideConversations, this, ID_AWAY_WINDOW_HIDE);
    Bind(wxEVT_CHECKBOX, &CAwayDlg::OnSuppressAlerts, this, ID_AWAY_WINDOW_SUPPRESS);
    Bind(wxEVT_CHECKBOX, &CAwayDlg::OnComeOutOfAway, this, ID_AWAY_WINDOW_COME_OUT);
    Bind(wxEVT_BUTTON, &CAwayDlg::OnReturn, this, ID_AWAY_WINDOW_RETURN);
    Bind(wxEVT_TEXT_URL, &CAwayDlg::OnTextUrl, this, ID_AWAY_WINDOW_MESSAGE);
    Bind(wxEVT_CLOSE_WINDOW, &CAwayDlg::OnClose, this);

    Fit();
    // The fitted size becomes the minimum before the stored position is restored, so the user
    // cannot shrink the window below its contents.
    SetMinSize(GetSize());
    RestorePosition(true, false);
    Update();
    if (wxWindow* back = FindWindow(ID_AWAY_WINDOW_RETURN))
        back->SetFocus();
}

CAwayDlg::~CAwayDlg()
{
    // Covers a deletion that did not pass through Destroy; after Destroy this is a second call for
    // the same window.
    Unregister();
}

bool CAwayDlg::Destroy()
{
    // wxWidgets deletes a destroyed top-level window later, so it leaves the registry now.
    // Otherwise Find could hand out a window that is about to disappear.
    Unregister();
    return CPersistentFrame::Destroy();
}

void CAwayDlg::Unregister()
{
    Registry().Leave(m_AccountId, 0, this);
}

CAwayDlg* CAwayDlg::Find(std::int32_t accountId)
{
    return Registry().Find(accountId);
}

void CAwayDlg::SetCheck(int id, bool checked)
{
    // SetValue sends no checkbox event, so refreshing a box does not write back to the preferences
    // through the handlers.
    if (auto* box = wxDynamicCast(FindWindow(id), wxCheckBox))
        box->SetValue(checked);
}

// This overrides the repaint call of wxWindow, so calling it through the base class reloads the
// contents too. Without an account or text control only the repaint remains.
void CAwayDlg::Update()
{
    const CClientCore* account = FindPresenceAccount(m_AccountId);
    if (!account || !m_Text) {
        CPersistentFrame::Update();
        return;
    }
    ShowFromStart(m_Text, account->GetAwayMessage());
    const CPreferenceStore& preferences = account->GetPreferences();
    SetCheck(ID_AWAY_WINDOW_HIDE, preferences.m_Away.IsHideWhenAway());
    SetCheck(ID_AWAY_WINDOW_COME_OUT, preferences.m_Away.IsComeOutOfAway());
    SetCheck(ID_AWAY_WINDOW_SUPPRESS, preferences.m_Alerts.GetSuppressWhenAway());
    CPersistentFrame::Update();
}

void CAwayDlg::AddOrUpdateSender(std::int32_t userId)
{
    const CClientCore* account = FindPresenceAccount(m_AccountId);
    const ContactPtr contact = account ? account->GetContactList().FindContact(userId) : nullptr;
    if (!contact || !m_Senders)
        return;
    const wxString text = wxString::Format(_("%s (Last Received At: %s)"), ToDisplayText(contact->GetAlias()),
                                           wxDateTime(static_cast<time_t>(PresenceNow())).Format("%X"));
    // A new text may belong elsewhere in the sorted list: the entry goes and comes back.
    for (unsigned int item = 0; item < m_Senders->GetCount(); ++item)
        if (EntryUserId(*m_Senders, item) == userId) {
            m_Senders->Delete(item);
            break;
        }
    m_Senders->Append(text, reinterpret_cast<void*>(static_cast<std::intptr_t>(userId)));
}

void CAwayDlg::OnAwayWindowUpdate(wxCommandEvent& event)
{
    // The id travels in the event's long and is narrowed back to the 32 bits it started with.
    AddOrUpdateSender(static_cast<std::int32_t>(event.GetExtraLong()));
}

void CAwayDlg::OnSenderDoubleClick(wxCommandEvent& event)
{
    CClientCore* account = FindPresenceAccount(m_AccountId);
    const int item = event.GetSelection();
    // The selection is checked against both ends, since a negative value means that no item was
    // hit.
    if (!account || !m_Senders || item < 0 || static_cast<unsigned int>(item) >= m_Senders->GetCount())
        return;
    const ContactPtr contact = account->GetContactList().FindContact(EntryUserId(*m_Senders, item));
    const auto& open = GetContactWindowServices().m_OpenConversation;
    if (contact && open)
        open(*account, contact, true, true, dynamic_cast<wxWindow*>(GetSessionMainFrame(account)));
}

void CAwayDlg::OnHideConversations(wxCommandEvent&)
{
    CClientCore* account = FindPresenceAccount(m_AccountId);
    if (!account)
        return;
    // The stored preference, not the box, decides the toggle.
    CAwayPreferences& away = account->GetPreferences().m_Away;
    // Holds the value before the toggle, which is also what the windows need. If hiding was on,
    // show receives true and the conversations reappear, then the preference turns off. When the
    // account is not away, only the preference and the box change.
    const bool hidden = away.IsHideWhenAway();
    const auto& show = GetContactWindowServices().m_ShowConversationWindows;
    if (account->GetPresenceState() == CClientCore::PRESENCE_AWAY && show)
        show(*account, hidden);
    away.SetHideWhenAway(!hidden);
    // Sets the box from the new preference, which brings the two back together if they had drifted
    // apart.
    SetCheck(ID_AWAY_WINDOW_HIDE, !hidden);
}

void CAwayDlg::OnSuppressAlerts(wxCommandEvent& event)
{
    if (CClientCore* account = FindPresenceAccount(m_AccountId))
        account->GetPreferences().m_Alerts.SetSuppressWhenAway(event.IsChecked());
}

void CAwayDlg::OnComeOutOfAway(wxCommandEvent& event)
{
    if (CClientCore* account = FindPresenceAccount(m_AccountId))
        account->GetPreferences().m_Away.SetComeOutOfAway(event.IsChecked());
}

void CAwayDlg::OnReturn(wxCommandEvent&)
{
    // The position is saved while the window still exists, and the request goes out before the
    // window is destroyed.
    SavePosition();
    RequestGoOnline(FindPresenceAccount(m_AccountId));
    Destroy();
}

void CAwayDlg::OnTextUrl(wxTextUrlEvent& event)
{
    const CClientCore* account = FindPresenceAccount(m_AccountId);
    if (m_Text && account)
        FollowTextUrl(event, *m_Text, m_AccountId, account->GetUsername());
    else
        event.Skip();
}

void CAwayDlg::OnCloseButton(wxCommandEvent&)
{
    Hide();
}

void CAwayDlg::OnClose(wxCloseEvent& event)
{
    // A close that can be refused only hides the window, so the sender list survives until it is
    // shown again. One that cannot be vetoed has to destroy it.
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

// A new window is returned without being shown; that is left to the caller. Its constructor has
// registered it, so the next call returns the same one.
CAwayDlg* GetAwayDlg(CClientCore* client, bool create)
{
    if (!client)
        return nullptr;
    if (CAwayDlg* window = CAwayDlg::Find(client->GetUserId()))
        return window;
    if (!create)
        return nullptr;
    return new CAwayDlg(*client, dynamic_cast<wxWindow*>(GetSessionMainFrame(client)));
}

void ShowAwayDlg(CClientCore* client, bool show, bool create)
{
    if (!client)
        return;
    CAwayDlg* window = GetAwayDlg(client, create);
    // Without create, a missing window is an ordinary case and passes silently.
    if (!window) {
        if (create)
            ShowErrorMessage(nullptr, _("Something very strange has happened..."),
                             _("Somehow your away status window was lost. This is a bug, please file a bug report."));
        return;
    }
    // The refresh happens even when show is false, so a hidden window also picks up a changed
    // message or switch.
    window->Update();
    if (!show)
        return;
    BringForward(*window);
}

void DestroyAwayDlg(CClientCore* client)
{
    if (CAwayDlg* window = client ? CAwayDlg::Find(client->GetUserId()) : nullptr)
        window->Destroy();
}

void PostAwayMessageReceived(CClientCore* client, std::int32_t senderId)
{
    CAwayDlg* window = client ? CAwayDlg::Find(client->GetUserId()) : nullptr;
    if (!window)
        return;
    // wxQueueEvent takes ownership of the heap event, so it must not be deleted or used
    // afterwards. The handler runs later from the event loop, not inside this call.
    auto* event = new wxCommandEvent(EVT_AWAY_WINDOW_UPDATE, 0);
    event->SetExtraLong(senderId);
    wxQueueEvent(window, event);
}
