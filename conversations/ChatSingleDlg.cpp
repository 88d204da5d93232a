/*
 * Runs the one-to-one conversation windows. Input and session events go to a window's
 * CConversationModel, and Apply puts the effects that come back on the screen. A static registry,
 * keyed by account ID and then contact ID, holds the open windows: construction enters a window,
 * and Destroy or the destructor removes it. FindOrCreateSingleConversation looks there before it
 * builds, and the callbacks at the end reach the windows the same way. The registry holds plain
 * pointers, so a window has to leave it before it is deleted.
 */
#include "conversations/ChatSingleDlg.h"

#include "contacts/PresenceWindowSupport.h"
#include "conversations/ChatInputRules.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ConversationBinding.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationLog.h"
#include "core/ChatTextCtrl.h"
#include "core/ContentFit.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/ConversationLayouts.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <unordered_map>

wxIMPLEMENT_DYNAMIC_CLASS(CChatSingleDlg, CChatBaseDlg);

namespace {

constexpr int kSplitterMinimumPane = 73;
constexpr int kSplitterMinimumPaneWithoutIcon = 28;
constexpr std::size_t kRegistryBuckets = 100;

using CContactWindows = std::unordered_map<std::int32_t, CChatSingleDlg*>;

std::unordered_map<std::int32_t, CContactWindows>& Registry()
{
    static std::unordered_map<std::int32_t, CContactWindows> registry(kRegistryBuckets);
    return registry;
}

std::size_t CharactersOf(const wxString& text)
{
    return CountCharacters(text.utf8_string());
}

} // namespace

// The dynamic class macro needs a default constructor. A window made this way has no model or
// contact yet, which is why the destructor, Unregister, SendConvStat and OnInputChanged test for
// them.
CChatSingleDlg::CChatSingleDlg() = default;

CChatSingleDlg::CChatSingleDlg(CClientCore& client, const ContactPtr& contact, bool userOpened, wxWindow* owner)
    : m_Contact(contact)
{
    // The order counts: the menus and controls read m_Client, and BuildControls may already send
    // the open notice through the model.
    Create(client, wxString::FromUTF8(contact->GetUsername()), owner);
    m_Model = std::make_unique<CConversationModel>(contact, CConversationVariant::Single(), MakeChatEnvironment(contact));
    BuildMenus();
    BuildControls(userOpened);
}

CChatSingleDlg::~CChatSingleDlg()
{
    if (!m_Model)
        return;
    // The Close notice goes out through the model, so it has to be sent while the members still
    // exist. After Destroy the window has already left the registry, and the Unregister below then
    // finds nothing of its own.
    m_Whiteboard.Destroy();
    m_Model->SendStatusNotice(ConvStat::Close);
    SavePosition();
    Unregister();
}

bool CChatSingleDlg::Destroy()
{
    // A window on its way out takes no more messages: the next one opens a new window.
    Unregister();
    return CChatBaseDlg::Destroy();
}

void CChatSingleDlg::Unregister()
{
    if (!m_Client || !m_Contact)
        return;
    auto account = Registry().find(m_Client->GetUserId());
    if (account == Registry().end())
        return;
    auto window = account->second.find(m_Contact->GetUserId());
    // The pointer is compared because a destroyed window can linger until wxWidgets deletes it. If
    // a new window for the same contact has taken the entry by then, the old one's destructor must
    // not remove it.
    if (window != account->second.end() && window->second == this)
        account->second.erase(window);
    // Empty account maps are dropped, so an account present in the registry has at least one
    // window.
    if (account->second.empty())
        Registry().erase(account);
}

// ---- construction ----

void CChatSingleDlg::BuildMenus()
{
    wxMenuBar* bar = ChatSingleMenuBar();
    InsertEditMenu(bar);
    SetMenuBar(bar);
    InsertMassMessageItem();
    bar->Check(ID_CONV_SHOW_STATUS_BAR, m_Client->GetPreferences().m_Chat.IsShowStatusBar());
}

void CChatSingleDlg::BuildControls(bool userOpened)
{
    CPreferenceStore& preferences = m_Client->GetPreferences();
    ChatOuterLayout(m_Panel, false, true);
    auto* splitter = wxDynamicCast(m_Panel->FindWindow(ID_CHAT_SPLITTER), wxSplitterWindow);
    // Gravity 1.0 gives the space gained or lost in a resize to the first pane, so the second
    // keeps its size.
    splitter->SetSashGravity(1.0);
    splitter->SetMinimumPaneSize(kSplitterMinimumPane);
    m_SendButton = wxDynamicCast(m_Panel->FindWindow(ID_CHAT_SEND), wxButton);
    m_SendButton->Show(preferences.m_Chat.IsShowSend());
    m_Panel->GetSizer()->SetMinSize(MinimumWidth, MinimumHeight);
    RebuildToolbar();

    m_Display = CreateTextControls(m_Panel->FindWindow(ID_CHAT_DISPLAY_PANE), m_Panel->FindWindow(ID_CHAT_INPUT_PANE));

    const bool iconsShown = m_Client->IsFeatureEnabled(FEATURE_BUDDY_ICONS) && preferences.m_BuddyIcons.GetOnList() != 2;
    if (iconsShown) {
        SetContactIcon(DecodeContactPicture(*m_Contact));
    } else {
        // Without a picture to fit in, the panes may shrink further: the minimum falls from 73 to
        // 28.
        RemoveIconPane();
        splitter->SetMinimumPaneSize(kSplitterMinimumPaneWithoutIcon);
    }

    // The width is worked out with the same text that ShowLocalTime puts into the status bar
    // further down.
    SetSize(WidenForBars(*this, FromDIP(wxSize(InitialWidth, InitialHeight)), FormatLocalTimeStatus(*m_Contact)));
    RestorePosition(true, true);
    InstallFileDropTarget();

    // This overwrites any pointer already standing for the contact, so whoever constructs a window
    // must look for an open one first, as FindOrCreateSingleConversation does.
    Registry()[m_Client->GetUserId()][m_Contact->GetUserId()] = this;
    RefreshTitle();

    m_Input->Bind(wxEVT_TEXT, &CChatSingleDlg::OnInputChanged, this);
    m_Input->Bind(wxEVT_CHAR, &CChatSingleDlg::OnChar, this);
    m_Display->Bind(wxEVT_TEXT_URL, [this](wxTextUrlEvent& event) { OnUrl(event); });
    m_Display->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { CopySelection(event); });
    Bind(wxEVT_BUTTON, &CChatSingleDlg::OnSend, this, ID_CHAT_SEND);
    Bind(wxEVT_CLOSE_WINDOW, &CChatSingleDlg::OnClose, this);
    Bind(wxEVT_MENU_OPEN, &CChatSingleDlg::OnMenuOpen, this);
    Bind(wxEVT_MENU, &CChatSingleDlg::OnSave, this, ID_CONV_SAVE);
    Bind(wxEVT_MENU, &CChatSingleDlg::OnWhiteboard, this, ID_CONV_WHITEBOARD);
    Bind(wxEVT_MENU, &CChatSingleDlg::OnWhiteboard, this, ID_CONV_TOOL_WHITEBOARD);
    Bind(wxEVT_MENU, &CChatSingleDlg::OnBuzz, this, ID_CONV_BUZZ);
    Bind(EVT_XML_MESSAGE, &CChatSingleDlg::OnXmlMessage, this);
    Bind(EVT_PEER_CONNECTED, &CChatSingleDlg::OnPeerConnected, this);
    Bind(EVT_PEER_DISCONNECTED, &CChatSingleDlg::OnPeerDisconnected, this);
    Bind(EVT_PEER_CONNECT_FAILED, &CChatSingleDlg::OnPeerConnectFailed, this);
    Bind(EVT_OFFLINE_SEND_RESULT, &CChatSingleDlg::OnOfflineSendResult, this);
    Bind(EVT_CONTACT_CHANGED, &CChatSingleDlg::OnContactChanged, this);
    Bind(EVT_CONV_SHOW_PENDING, &CChatSingleDlg::OnShowPending, this);
    Bind(EVT_CONV_REFRESH_MENU, &CChatSingleDlg::OnRefreshMenu, this);

    m_StatusBar->SetTypingState(m_Contact, static_cast<int>(ETypingState::None));
    ShowConnectionState();
    ShowPresenceLine(false);
    // A window opened by an incoming message does not announce itself to the contact here.
    if (userOpened)
        m_Model->SendOpenNotice();
    ShowLocalTime();
    ResetInputStyle();
    RefreshMenus();
}

void CChatSingleDlg::ShowConnectionState()
{
    // The status bar's connection codes, as the event handlers below use them too: 0 is connected,
    // 2 is a peer known to be unreachable, and 1 is neither of these.
    if (IsPeerConnected(m_Client, m_Contact.get())) {
        m_StatusBar->SetConnectionState(0);
        RequestIconTimestampOnce();
    } else {
        m_StatusBar->SetConnectionState(IsPeerUnreachable(m_Client, m_Contact.get()) ? 2 : 1);
    }
    m_StatusBar->SetKeyState(GetPeerKeyStatus(m_Client, m_Contact.get()));
}

void CChatSingleDlg::ShowLocalTime()
{
    SetStatusText(FormatLocalTimeStatus(*m_Contact));
}

void CChatSingleDlg::RefreshTitle()
{
    SetTitle(wxString::FromUTF8(m_Contact->GetAlias() + m_Client->FormatAccountSuffix()));
}

// ---- what the base asks for ----

void CChatSingleDlg::SendWrapped(std::unique_ptr<CXmlNode> element, const ContactPtr& contact)
{
    if (!element || !contact || contact->GetUserId() == m_Client->GetUserId())
        return;
    SendChatMessage(*m_Client, contact, WrapInTextMessage(std::move(element)), false);
}

void CChatSingleDlg::CopySelection(wxMouseEvent& event)
{
    // Without Skip the text control would not see the button's release and could not finish its
    // own selection handling.
    event.Skip();
    if (m_Display && m_Display->HasFocus())
        AutoCopySelection(*m_Display);
}

void CChatSingleDlg::SendConvStat(const std::string& value)
{
    if (m_Model)
        m_Model->SendStatusNotice(value);
}

void CChatSingleDlg::FlashForContact()
{
    // The away service is optional, so an empty function is passed over. Flashing follows whether
    // or not it was called.
    if (m_Client->GetPresenceState() == CClientCore::PRESENCE_AWAY)
        if (const auto& post = GetConversationWindowServices().m_PostAwayMessageReceived)
            post(*m_Client, m_Contact->GetUserId());
    StartFlashing(ALERT_MESSAGE_RECEIVED);
}

void CChatSingleDlg::RequestIconTimestampOnce()
{
    // Without the icon pane there is no picture to ask for.
    if (GetIconPane())
        m_Model->RequestIconTimestampOnce();
}

void CChatSingleDlg::OnTypingTimer()
{
    StopTypingAfterPause();
}

// ---- typing and sending ----

bool CChatSingleDlg::SwitchByAtSign(const std::string& text, bool byPrefix)
{
    // True means that the text was used up as a switch to another contact. While the user types
    // (byPrefix), a name without a match may just be unfinished and gives false. At sending it
    // gives true, since such text is not meant to go out as a message.
    if (!AtSignName(text))
        return false;
    wxString refusal;
    const ContactPtr contact = FindAtSignContact(text, byPrefix, refusal);
    if (!contact) {
        if (!refusal.empty())
            SetStatusText(refusal);
        return !byPrefix;
    }
    StopTypingNotice();
    // ChangeValue raises no wxEVT_TEXT, so emptying the box does not run OnInputChanged; SetValue
    // would.
    m_Input->ChangeValue(wxString());
    ResetInputStyle();
    OpenSingleConversation(m_Client, contact, true, true, m_Owner);
    return true;
}

void CChatSingleDlg::OnInputChanged(wxCommandEvent& event)
{
    event.Skip();
    if (!m_Model)
        return;
    // A first line of at most one character means that a message has just been begun or cleared,
    // which is the moment to put the input style back.
    if (m_Input->GetLineLength(0) <= 1)
        ResetInputStyle();
    const wxString value = m_Input->GetValue();
    const std::string text = value.utf8_string();
    // Text that names another contact is not a message to this one, so it causes no typing notice
    // and its macros stay unexpanded.
    if (AtSignName(text)) {
        SwitchByAtSign(text, true);
        return;
    }
    // The timer starts together with the notice and repeats until it is stopped, as OnSend does.
    if (m_Typing.OnInputChanged(CharactersOf(value), ChatNow())) {
        SendConvStat(ConvStat::Typing);
        m_TypingTimer->Start(TypingTimerMs, false);
    }
    // Expansion may change the box's contents, so the length is read from the control again below;
    // value and text are out of date from here on.
    ExpandInputMacros(m_Contact.get());
    // The model is given the text now on the bar and can hand it back unchanged, in which case the
    // bar is left alone.
    const std::string shown = m_StatusBar->GetStatusText(0).utf8_string();
    const std::string status = m_Model->InputStatusText(shown, CharactersOf(m_Input->GetValue()));
    if (status != shown)
        SetStatusText(wxString::FromUTF8(status));
}

void CChatSingleDlg::OnChar(wxKeyEvent& event)
{
    if (IsSendKeyEvent(*m_Client, event)) {
        // For the system contact the key is swallowed as well: nothing is sent, but no line break
        // gets into the box either.
        if (m_Contact->GetUserId() != CConversationModel::SystemContactId) {
            wxCommandEvent send;
            OnSend(send);
        }
        return;
    }
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Close(false);
        return;
    }
    event.Skip();
}

void CChatSingleDlg::OnSend(wxCommandEvent&)
{
    const std::string text = CleanOutgoingText(m_Input->GetValue().utf8_string());
    if (AtSignName(text)) {
        SwitchByAtSign(text, false);
        return;
    }
    if (!text.empty()) {
        // Typing ends before the checks run, so it has ended for a refused message too. The next
        // edit reports to m_Typing afresh.
        m_TypingTimer->Stop();
        m_Typing.OnSent();
        // A refused message stays in the input box for the user to change or send again.
        if (!SendText(text))
            return;
    }
    // Empty text comes here as well, so a box holding nothing but what CleanOutgoingText removes
    // is simply cleared.
    m_Input->ChangeValue(wxString());
    FocusInput();
    ResetInputStyle();
}

bool CChatSingleDlg::SendText(const std::string& text)
{
    // What goes out is the check's version in outgoing, not the argument. False means that nothing
    // was sent, and the refusal, if it has a text, is on the status bar.
    std::string outgoing;
    wxString refusal;
    if (!CheckBeforeSending(*m_Model, text, outgoing, refusal)) {
        if (!refusal.empty())
            SetStatusText(refusal);
        return false;
    }
    Apply(m_Model->SendText(outgoing), ELogDirection::Sent);
    return true;
}

// ---- what the model asked for ----

void CChatSingleDlg::Apply(CConversationEffects effects, ELogDirection direction)
{
    // The order is fixed, and the whiteboard and icon branches report their outcome to the model
    // and apply what it answers by calling Apply again. Each such answer is a separate set of
    // effects, so it does not alter the one being worked through here.
    if (effects.m_Flash)
        FlashForContact();
    if (effects.m_TypingChanged)
        m_StatusBar->SetTypingState(m_Contact, static_cast<int>(m_Model->GetTypingState()));
    ApplyCommonEffects(effects, m_Contact, *m_Display, direction);
    if (effects.m_StatusText)
        SetStatusText(wxString::FromUTF8(*effects.m_StatusText));
    if (effects.m_WhiteboardCommand) {
        // If no whiteboard can be had, both flags are false and the model is still told, so it
        // learns of every command's outcome. Visibility is read after the command has been
        // applied.
        IConversationWhiteboard* whiteboard = GetWhiteboard();
        const bool changed = whiteboard && whiteboard->OnWhiteboardMessage(*effects.m_WhiteboardCommand);
        const bool shown = whiteboard && whiteboard->GetWindow()->IsShown();
        Apply(m_Model->OnWhiteboardApplied(changed, shown), ELogDirection::Received);
    }
    // Concerns the effects passed in; those returned by OnWhiteboardApplied were handled
    // completely in the nested call.
    if (effects.m_ShowWhiteboard)
        if (IConversationWhiteboard* whiteboard = GetWhiteboard())
            whiteboard->GetWindow()->Show();
    if (effects.m_IconOffer)
        Apply(ResolveIconOffer(*m_Model, *effects.m_IconOffer), ELogDirection::Received);
    if (effects.m_ShowIcon)
        SetContactIcon(DecodeContactPicture(*m_Contact));
}

// ---- presence, whiteboard, menus ----

void CChatSingleDlg::ShowPresenceLine(bool withText)
{
    // The icons are renewed on every call, but the line of text needs both withText and the user's
    // preference. The constructor passes false, so a new window starts without a presence line.
    SetIcons(GetNormalIcons());
    if (withText && m_Client->GetPreferences().m_ContactListClient.IsShowContactStatusUpdates())
        AddNotice(*m_Display, wxString::FromUTF8(FormatPresenceLine(*m_Contact)), false);
}

IConversationWhiteboard* CChatSingleDlg::GetWhiteboard()
{
    // The base must be named, because this class's GetWhiteboard without parameters hides the
    // overload that takes a slot.
    return CChatBaseDlg::GetWhiteboard(m_Whiteboard, m_Contact, m_Contact->GetAlias());
}

void CChatSingleDlg::OnWhiteboard(wxCommandEvent&)
{
    m_Model->OnWhiteboardOpened();
    if (IConversationWhiteboard* whiteboard = GetWhiteboard())
        whiteboard->GetWindow()->Show();
}

void CChatSingleDlg::OnBuzz(wxCommandEvent&)
{
    // Goes out as ordinary text through the same checks as a typed message. What stands in the
    // input box is left there.
    SendText("BUZZ!");
}

void CChatSingleDlg::OnSave(wxCommandEvent&)
{
    SaveConversation(*m_Display, m_Contact);
}

void CChatSingleDlg::RefreshMenus()
{
    // Reads the slot directly, since GetWhiteboard would ask the base for a whiteboard just to
    // update a menu.
    UpdateConversationMenus(*m_Display, *m_Contact, m_Whiteboard.Get());
}

void CChatSingleDlg::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    RefreshMenus();
}

void CChatSingleDlg::OnRefreshMenu(CSessionEvent&)
{
    RefreshMenus();
}

void CChatSingleDlg::OnClose(wxCloseEvent&)
{
    Destroy();
}

// ---- events ----

void CChatSingleDlg::OnXmlMessage(CSessionEvent& event)
{
    std::unique_ptr<CXmlDocument> message = event.TakePayload<CXmlDocument>();
    // A message can be handled while the bar still shows another state than connected; this then
    // catches up. The comparison with 0 keeps it from being repeated for each message, and it
    // happens even when the message has no root.
    if (IsPeerConnected(m_Client, m_Contact.get()) && m_StatusBar->GetConnectionState() != 0) {
        RequestIconTimestampOnce();
        m_StatusBar->SetConnectionState(0);
    }
    if (!message || !message->GetRoot())
        return;
    const CXmlNode& root = *message->GetRoot();
    Apply(m_Model->Receive(root), IncomingLogDirection(root));
}

void CChatSingleDlg::OnPeerConnected(CSessionEvent&)
{
    m_StatusBar->SetConnectionState(0);
    m_StatusBar->SetKeyState(GetPeerKeyStatus(m_Client, m_Contact.get()));
    RequestIconTimestampOnce();
    RefreshMenus();
}

void CChatSingleDlg::OnPeerDisconnected(wxCommandEvent&)
{
    m_Model->OnPeerDisconnected();
    // A contact that is gone can send no further typing notice, so the state shown is reset here
    // instead of waiting for one.
    m_StatusBar->SetTypingState(m_Contact, static_cast<int>(ETypingState::None));
    m_StatusBar->SetConnectionState(IsPeerUnreachable(m_Client, m_Contact.get()) ? 2 : 1);
    m_StatusBar->SetKeyState(0);
    RefreshMenus();
}

void CChatSingleDlg::OnPeerConnectFailed(wxCommandEvent&)
{
    m_StatusBar->SetConnectionState(2);
}

void CChatSingleDlg::OnOfflineSendResult(CSessionEvent& event)
{
    const std::unique_ptr<OfflineSendResult> result = event.TakePayload<OfflineSendResult>();
    if (!result)
        return;
    SetStatusText(FormatOfflineResult(*result));
    // Having gone the offline way, the message shows that the contact is not reached directly. The
    // bar is touched only if it does not say so yet.
    if (m_StatusBar->GetConnectionState() != 2)
        m_StatusBar->SetConnectionState(2);
}

void CChatSingleDlg::OnContactChanged(CSessionEvent&)
{
    RefreshTitle();
}

void CChatSingleDlg::OnShowPending(CSessionEvent&)
{
    // The old log is read before the new conversation is entered in it, so the new entry does not
    // come back as history.
    if (m_Client->GetPreferences().m_Chat.IsLoadRecent())
        LoadRecentConversation(*m_Display, BuildLogFileName(*m_Client, m_Contact.get(), ELogPathMode::User, false));
    ShowLogFailure(LogNewConversation(*m_Client, *m_Contact));
}

// ---- the registry and the facade's part ----

CChatSingleDlg* FindSingleConversation(const CClientCore& client, std::int32_t contactId)
{
    // Uses find, because operator[] would leave an empty map behind for an account without
    // windows.
    const auto account = Registry().find(client.GetUserId());
    if (account == Registry().end())
        return nullptr;
    const auto window = account->second.find(contactId);
    return window == account->second.end() ? nullptr : window->second;
}

CChatSingleDlg* FindOrCreateSingleConversation(CClientCore& client, const ContactPtr& contact, bool show,
                                               bool userOpened, wxWindow* owner, bool& isNew)
{
    // Becomes true only when a window is constructed below. Such a window has not yet loaded its
    // history or logged its start; that waits for EVT_CONV_SHOW_PENDING, which
    // OpenSingleConversation queues.
    isNew = false;
    if (!contact)
        return nullptr;
    // Only prepares the direct connection.
    if (userOpened)
        SendChatMessage(client, contact, nullptr, false);
    if (CChatSingleDlg* window = FindSingleConversation(client, contact->GetUserId())) {
        if (userOpened)
            BringForward(*window);
        return window;
    }
    auto* window = new CChatSingleDlg(client, contact, userOpened, owner);
    isNew = true;
    // A window the user asked for is shown whatever show says. It returns before the opened event
    // and the alert sound, which tell of windows that came up by themselves.
    if (userOpened) {
        window->Show();
        window->Raise();
        return window;
    }
    // With show false the window stays hidden but is registered, and the event and the sound below
    // still follow.
    if (show) {
        if (client.GetPreferences().m_Chat.IsStealFocus()) {
            window->Show();
            window->Raise();
        } else {
            window->MinimizeNoActivate();
        }
    }
    PostSessionEvent(owner, EVT_WINDOW_OPENED, 0, wxString(), window);
    window->PlayAlertSound(ALERT_NEW_CONVERSATION);
    if (contact->IsTemporary() && contact->GetUserId() != CConversationModel::SystemContactId)
        window->RememberUnknownSender(contact->GetUsername());
    return window;
}

CChatSingleDlg* OpenSingleConversation(CClientCore* client, const ContactPtr& contact, bool show, bool userOpened,
                                       wxWindow* owner)
{
    if (!client || !contact)
        return nullptr;
    bool isNew = false;
    CChatSingleDlg* window = FindOrCreateSingleConversation(*client, contact, show, userOpened, owner, isNew);
    // Queued and not called directly, so the history is loaded from the event loop after the
    // caller has finished with the new window. A window that was already open gets no event and
    // does not load its history twice.
    if (window && isNew)
        wxQueueEvent(window, new CSessionEvent(EVT_CONV_SHOW_PENDING, contact->GetUserId()));
    return window;
}

namespace {

template <class Action>
void ForEachWindow(const CClientCore& client, Action action)
{
    const auto account = Registry().find(client.GetUserId());
    if (account == Registry().end())
        return;
    // The action may close a window, which leaves the registry.
    std::vector<CChatSingleDlg*> windows;
    for (const auto& entry : account->second)
        windows.push_back(entry.second);
    // The copied pointers last through the loop because destroying a top-level window defers its
    // deletion. An action that deleted other windows at once would leave dangling pointers here.
    for (CChatSingleDlg* window : windows)
        action(*window);
}

} // namespace

CConversationWindows MakeSingleConversationWindows()
{
    // None of the callbacks keeps a window: each looks in the registry when it is called, so the
    // table can outlive the windows it serves.
    CConversationWindows windows;
    windows.m_Open = [](CClientCore& account, const ContactPtr& contact, bool show, bool userOpened, wxWindow* owner,
                        bool& isNew) -> wxWindow* {
        return FindOrCreateSingleConversation(account, contact, show, userOpened, owner, isNew);
    };
    windows.m_Find = [](CClientCore& account, std::int32_t contactId) -> wxWindow* {
        return FindSingleConversation(account, contactId);
    };
    windows.m_NotifyPresence = [](CClientCore& account, const ContactPtr& contact, bool withText) {
        if (CChatSingleDlg* window = contact ? FindSingleConversation(account, contact->GetUserId()) : nullptr) {
            window->ShowPresenceLine(withText);
            window->GetModel().OnPresenceLine();
        }
    };
    windows.m_PostMenuRefresh = [] {
        // Walks the registry itself without a copy, which works because wxQueueEvent runs no
        // handler here and so no window can leave meanwhile.
        for (const auto& account : Registry())
            for (const auto& entry : account.second)
                wxQueueEvent(entry.second, new CSessionEvent(EVT_CONV_REFRESH_MENU));
    };
    windows.m_RefreshToolbars = [](CClientCore& account) {
        ForEachWindow(account, [](CChatSingleDlg& window) { window.RebuildToolbar(); });
    };
    windows.m_Destroy = [](CClientCore& account) {
        ForEachWindow(account, [](CChatSingleDlg& window) {
            window.SavePosition();
            window.Destroy();
        });
    };
    windows.m_Show = [](CClientCore& account, bool show) {
        ForEachWindow(account, [show](CChatSingleDlg& window) {
            window.Show(show);
            // Showing a minimised window does not restore it, so that is done separately.
            if (show && window.IsIconized())
                window.Iconize(false);
        });
    };
    windows.m_SendNoMore = [](CClientCore& account) {
        ForEachWindow(account, [](CChatSingleDlg& window) { window.SendConvStat(ConvStat::NoMore); });
    };
    return windows;
}

void InstallSingleConversations()
{
    // Replaces the single-conversation entry as a whole and leaves the table's other entries
    // alone.
    GetConversationImplementations().m_Single = MakeSingleConversationWindows();
}
