// What the grouped conversation window does with messages: sending a typed text, the typing and
// conversation notices, "&Roll" and the sending line, every incoming element, presence lines and
// the direct connections' events.
#include "conversations/ChatConsolidatedDlg.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatConsolidatedListCtrl.h"
#include "conversations/ChatInputRules.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationLog.h"
#include "core/ChatTextCtrl.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/ChatConsolidatedLayouts.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/menu.h>
#include <wx/stattext.h>

namespace {

std::size_t CharactersOf(const wxString& text)
{
    return CountCharacters(text.utf8_string());
}

} // namespace

// ---- sending and typing ----

void CChatConsolidatedDlg::ClearInput()
{
    m_Input->ChangeValue(wxString());
    FocusInput();
    ResetInputStyle();
}

bool CChatConsolidatedDlg::SwitchByAtSign(const std::string& text, bool byPrefix)
{
    if (!AtSignName(text))
        return false;
    wxString refusal;
    const ContactPtr contact = FindAtSignContact(text, byPrefix, refusal);
    if (!contact) {
        if (CConsolidatedChatEntry* entry = GetCurrentEntry(); entry && !refusal.empty())
            SetEntryStatus(*entry, refusal);
        return !byPrefix;
    }
    StopTypingNotice();
    ClearInput();
    OpenGroupedConversation(m_Client, contact, true, true, m_Owner);
    return true;
}

void CChatConsolidatedDlg::OnInputChanged(wxCommandEvent& event)
{
    event.Skip();
    CConsolidatedChatEntry* entry = GetCurrentEntry();
    if (!entry)
        return;
    if (m_Input->GetLineLength(0) <= 1)
        ResetInputStyle();
    const wxString value = m_Input->GetValue();
    const std::string text = value.utf8_string();
    if (!text.empty() && text[0] == '@') {
        SwitchByAtSign(text, true);
        return;
    }
    if (m_Typing.OnInputChanged(CharactersOf(value), ChatNow())) {
        SendConvStat(ConvStat::Typing);
        m_TypingTimer->Start(TypingTimerMs, false);
    }
    UpdateSendingLine(entry, IsInputEmpty());
    ExpandInputMacros(entry->m_Contact.get());
    const std::string shown = entry->m_StatusText.utf8_string();
    const std::string status = entry->m_Model->InputStatusText(shown, CharactersOf(m_Input->GetValue()));
    if (status != shown)
        SetEntryStatus(*entry, wxString::FromUTF8(status));
}

void CChatConsolidatedDlg::OnTypingTimer()
{
    StopTypingAfterPause();
}

void CChatConsolidatedDlg::OnSend(wxCommandEvent&)
{
    CConsolidatedChatEntry* entry = GetCurrentEntry();
    if (!entry)
        return;
    const std::string text = CleanOutgoingText(m_Input->GetValue().utf8_string());
    if (AtSignName(text)) {
        SwitchByAtSign(text, false);
        return;
    }
    if (text.empty()) {
        ClearInput();
        RollToNext(entry);
        return;
    }
    m_TypingTimer->Stop();
    m_Typing.OnSent();
    // A refused message stays in the input box for the user to change or send again.
    if (!SendText(text, entry->m_Contact))
        return;
    ClearInput();
    RollToNext(entry);
}

bool CChatConsolidatedDlg::SendText(const std::string& text, const ContactPtr& contact)
{
    CConsolidatedChatEntry* entry = contact ? GetEntry(contact->GetUserId()) : nullptr;
    if (!entry || text.empty())
        return false;
    std::string outgoing;
    wxString refusal;
    if (!CheckBeforeSending(*entry->m_Model, text, outgoing, refusal)) {
        if (!refusal.empty())
            SetEntryStatus(*entry, refusal);
        return false;
    }
    Apply(*entry, entry->m_Model->SendText(outgoing), ELogDirection::Sent);
    return true;
}

void CChatConsolidatedDlg::SendWrapped(std::unique_ptr<CXmlNode> element, const ContactPtr& contact)
{
    if (!element || !contact || contact->GetUserId() == m_Client->GetUserId())
        return;
    SendChatMessage(*m_Client, contact, WrapInTextMessage(std::move(element)), false);
}

void CChatConsolidatedDlg::SendConvStatTo(CConsolidatedChatEntry* entry, const std::string& value)
{
    if (entry)
        entry->m_Model->SendStatusNotice(value);
}

void CChatConsolidatedDlg::SendConvStatToAll(const std::string& value)
{
    for (const auto& entry : m_Entries)
        SendConvStatTo(entry.second.get(), value);
}

void CChatConsolidatedDlg::SendConvStat(const std::string& value)
{
    if (value == ConvStat::Return || value == ConvStat::Leave)
        SendConvStatToAll(value);
    else
        SendConvStatTo(GetCurrentEntry(), value);
}

void CChatConsolidatedDlg::OnBuzz(wxCommandEvent&)
{
    if (const ContactPtr contact = GetCurrentContact())
        SendText("BUZZ!", contact);
}

// ---- Roll ----

void CChatConsolidatedDlg::OnMessageArrived(CConsolidatedChatEntry* entry)
{
    if (!entry)
        return;
    const bool inputEmpty = IsInputEmpty();
    const std::int32_t id = entry->m_Contact->GetUserId();
    if (FindListIndex(id) > 0 && !IsCurrentConversation(id))
        m_List->MoveToTop(entry->m_Contact);
    if (m_Roll.OnMessageArrived(id, inputEmpty))
        ActivateEntry(entry);
    UpdateSendingLine(GetCurrentEntry(), inputEmpty);
}

void CChatConsolidatedDlg::RollToNext(CConsolidatedChatEntry* entry)
{
    if (!entry)
        return;
    if (CConsolidatedChatEntry* next = FindEntry(m_Roll.RollToNext(entry->m_Contact->GetUserId())))
        ActivateEntry(next);
    else
        UpdateSendingLine(entry, true);
}

void CChatConsolidatedDlg::UpdateSendingLine(CConsolidatedChatEntry* entry, bool inputEmpty)
{
    if (!entry || !m_SendingLine)
        return;
    const wxString line = wxString::FromUTF8(
        m_Roll.SendingLine(entry->m_Contact->GetUserId(), entry->m_Contact->GetAlias(), inputEmpty));
    if (m_SendingLine->GetLabelText() != line)
        m_SendingLine->SetLabelText(line);
}

void CChatConsolidatedDlg::OnRoll(wxCommandEvent& event)
{
    m_Roll.Clear();
    m_Roll.SetOn(event.IsChecked());
    if (wxMenuBar* bar = GetMenuBar())
        bar->Check(ID_CONV_ROLL, event.IsChecked());
    UpdateSendingLine(GetCurrentEntry(), true);
    FocusInput();
}

// ---- receiving ----

void CChatConsolidatedDlg::NotifyMessageArrived(CConsolidatedChatEntry& entry)
{
    if (m_Client->GetPresenceState() == CClientCore::PRESENCE_AWAY)
        if (const auto& post = GetConversationWindowServices().m_PostAwayMessageReceived)
            post(*m_Client, entry.m_Contact->GetUserId());
    StartFlashing(ALERT_MESSAGE_RECEIVED);
}

void CChatConsolidatedDlg::Apply(CConsolidatedChatEntry& entry, CConversationEffects effects,
                                 ELogDirection direction)
{
    const ContactPtr contact = entry.m_Contact;
    const std::int32_t id = contact->GetUserId();
    if (effects.m_MessageArrived)
        OnMessageArrived(&entry);
    if (effects.m_Flash) {
        NotifyMessageArrived(entry);
        if (!IsCurrentConversation(id) && id != CConversationModel::SystemContactId)
            m_List->MarkUnread(id);
    }
    if (effects.m_TypingChanged && IsCurrentConversation(id))
        m_StatusBar->SetTypingState(contact, static_cast<int>(entry.m_Model->GetTypingState()));
    ApplyCommonEffects(effects, contact, *entry.m_Display, direction);
    if (effects.m_StatusText) {
        entry.m_StatusText = wxString::FromUTF8(*effects.m_StatusText);
        if (IsCurrentConversation(id))
            ShowEntryStatus(entry);
    }
    if (effects.m_WhiteboardCommand) {
        IConversationWhiteboard* whiteboard = GetWhiteboard(&entry);
        const bool changed = whiteboard && whiteboard->OnWhiteboardMessage(*effects.m_WhiteboardCommand);
        const bool shown = whiteboard && whiteboard->GetWindow()->IsShown();
        Apply(entry, entry.m_Model->OnWhiteboardApplied(changed, shown), ELogDirection::Received);
    }
    if (effects.m_ShowWhiteboard)
        if (IConversationWhiteboard* whiteboard = GetWhiteboard(&entry))
            whiteboard->GetWindow()->Show();
    if (effects.m_IconOffer)
        Apply(entry, ResolveIconOffer(*entry.m_Model, *effects.m_IconOffer), ELogDirection::Received);
    if (effects.m_ShowIcon && IsCurrentConversation(id))
        SetContactIcon(DecodeContactPicture(*contact));
}

void CChatConsolidatedDlg::OnXmlMessage(CSessionEvent& event)
{
    const std::unique_ptr<CXmlDocument> message = event.TakePayload<CXmlDocument>();
    if (!message || !message->GetRoot())
        return;
    const CXmlNode& root = *message->GetRoot();
    const std::int32_t id = event.GetInt();
    CConsolidatedChatEntry* entry = HasConversation(id) ? FindEntry(id) : nullptr;
    // The conversation closed after the message was routed here: a message opens it again.
    if (!entry && (root.GetName() == "ConvMsg" || root.GetName() == "FileMsg"))
        if (const ContactPtr contact = m_Client->GetContactList().FindContact(id))
            if (OpenGroupedConversation(m_Client, contact, IsIncomingConversationShown(*m_Client), false, m_Owner) ==
                this)
                entry = FindEntry(id);
    if (!entry)
        return;
    const ContactPtr contact = entry->m_Contact;
    if (IsPeerConnected(m_Client, contact.get())) {
        RequestIconTimestampOnce(entry);
        if (IsCurrentConversation(id) && m_StatusBar->GetConnectionState() != 0)
            m_StatusBar->SetConnectionState(0);
    }
    Apply(*entry, entry->m_Model->Receive(root), IncomingLogDirection(root));
}

void CChatConsolidatedDlg::OnOfflineSendResult(CSessionEvent& event)
{
    const std::unique_ptr<OfflineSendResult> result = event.TakePayload<OfflineSendResult>();
    CConsolidatedChatEntry* entry = result ? FindEntry(result->ContactId) : nullptr;
    if (!entry)
        return;
    SetEntryStatus(*entry, FormatOfflineResult(*result));
    if (IsCurrentConversation(result->ContactId) && m_StatusBar->GetConnectionState() != 2)
        m_StatusBar->SetConnectionState(2);
}

void CChatConsolidatedDlg::OnShowPending(CSessionEvent& event)
{
    CConsolidatedChatEntry* entry = FindEntry(event.GetInt());
    if (!entry)
        return;
    if (m_Client->GetPreferences().m_Chat.IsLoadRecent()) {
        const int current = m_RecentLength;
        LoadRecentConversation(*entry->m_Display,
                               BuildLogFileName(*m_Client, entry->m_Contact.get(), ELogPathMode::User, false));
        entry->m_RecentLength = m_RecentLength;
        if (entry != GetCurrentEntry())
            m_RecentLength = current;
    }
    ShowLogFailure(LogNewConversation(*m_Client, *entry->m_Contact));
}

// ---- presence and connections ----

void CChatConsolidatedDlg::UpdateContactPresence(const ContactPtr& contact, bool showLine)
{
    CConsolidatedChatEntry* entry = contact ? FindEntry(contact->GetUserId()) : nullptr;
    if (!entry)
        return;
    if (showLine && m_Client->GetPreferences().m_ContactListClient.IsShowContactStatusUpdates())
        AddNotice(*entry->m_Display, wxString::FromUTF8(FormatPresenceLine(*contact)), false);
    const bool current = IsCurrentConversation(contact->GetUserId());
    if (current) {
        RefreshTitle();
        SetIcons(GetNormalIcons());
    }
    m_List->RefreshImage(contact);
    if (current)
        m_List->ClearUnread(contact->GetUserId());
}

void CChatConsolidatedDlg::RequestIconTimestampOnce(CConsolidatedChatEntry* entry)
{
    // Without the icon pane there is no picture to ask for.
    if (entry && GetIconPane())
        entry->m_Model->RequestIconTimestampOnce();
}

void CChatConsolidatedDlg::OnPeerConnected(CSessionEvent& event)
{
    const std::int32_t id = event.GetInt();
    CConsolidatedChatEntry* entry = FindEntry(id);
    if (!entry)
        return;
    RequestIconTimestampOnce(entry);
    if (IsCurrentConversation(id)) {
        m_StatusBar->SetConnectionState(0);
        m_StatusBar->SetKeyState(GetPeerKeyStatus(m_Client, entry->m_Contact.get()));
    }
    RefreshMenus();
}

void CChatConsolidatedDlg::OnPeerDisconnected(wxCommandEvent& event)
{
    const std::int32_t id = event.GetInt();
    CConsolidatedChatEntry* entry = FindEntry(id);
    if (!entry)
        return;
    entry->m_Model->OnPeerDisconnected();
    if (IsCurrentConversation(id)) {
        m_StatusBar->SetTypingState(entry->m_Contact, static_cast<int>(ETypingState::None));
        m_StatusBar->SetKeyState(0);
        m_StatusBar->SetConnectionState(IsPeerUnreachable(m_Client, entry->m_Contact.get()) ? 2 : 1);
    }
    RefreshMenus();
}

void CChatConsolidatedDlg::OnPeerConnectFailed(wxCommandEvent& event)
{
    if (IsCurrentConversation(event.GetInt()))
        m_StatusBar->SetConnectionState(2);
}
