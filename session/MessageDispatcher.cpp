/*
 * Takes one XML message, finds its route by the root element's name and answers the peer, hands
 * the message to an optional handler from GetDispatchHandlers, or drops it. DispatchXmlMessage
 * makes a dispatcher for a single message: Dispatch sets m_SenderId and m_Sender from the BuddyID
 * attribute, and the On methods it calls rely on them. The two peer key methods are entered from
 * session events instead and look up their contact by the id they are given.
 * InstallMessageDispatcher and BindPeerKeyEvents connect these two ways in.
 */
#include "session/MessageDispatcher.h"

#include "core/IdleTracker.h"
#include "core/KeyFiles.h"
#include "core/MacroTable.h"
#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/ClientCore.h"
#include "session/DispatchHandlers.h"
#include "session/MacroVariables.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"
#include "session/SharedFiles.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace {

// A whole decimal number, else none.
std::optional<std::int32_t> ParseNumber(const std::string& text)
{
    // from_chars takes a minus sign but no plus sign and no leading blanks, and it reports
    // overflow: "-5" gives -5, while "+5", "12a" and "3000000000" give none.
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::unique_ptr<CXmlDocument> ToDocument(CXmlMessage& message)
{
    std::unique_ptr<CXmlNode> root = message.ReleaseElement();
    if (!root)
        return nullptr;
    auto document = std::make_unique<CXmlDocument>();
    document->SetRoot(std::move(root));
    return document;
}

template <class Handler, class... Arguments>
void PassOn(const Handler& handler, Arguments&&... arguments)
{
    // Without the handler the message is freed by the caller's unique_ptr.
    if (handler)
        handler(std::forward<Arguments>(arguments)...);
}

// Modes run from 0 to this one. It bounds both the mode asked for in a voice request and the one
// named in an answer.
constexpr int MaxSpeexMode = 2;

} // namespace

const std::vector<CMessageRoute>& GetMessageRoutes()
{
    // Built on the first call and shared afterwards. A new kind of message needs a row here and a
    // case in Dispatch; a root name without a row ends as Unknown and is dropped. Names must match
    // exactly, case included.
    static const std::vector<CMessageRoute> routes = {
        {"ChatRoom", EMessageRoute::ConferenceEvent},
        {"ConvMsg", EMessageRoute::Conversation},
        {"ConvIconMsg", EMessageRoute::Conversation},
        {"ConvStat", EMessageRoute::Conversation},
        {"ConvCode", EMessageRoute::Conversation},
        {"AwayMsg", EMessageRoute::StatusProfileReply},
        {"StatusMsg", EMessageRoute::StatusProfileReply},
        {"ChatRoomList", EMessageRoute::ConferenceListReply},
        {"FileList", EMessageRoute::FileList},
        {"Conquest", EMessageRoute::Game},
        {"VoiceChatReq2", EMessageRoute::VoiceRequest},
        {"VoiceChatResp", EMessageRoute::VoiceAnswer},
        {"VoiceChatConfirm", EMessageRoute::VoiceConfirmation},
        {"VoiceChatSTUN", EMessageRoute::VoiceStunPort},
        {"ConquestReq", EMessageRoute::GameRequest},
        {"ChatRoomReq", EMessageRoute::ConferenceRequest},
        {"ChatRoomReqAuto", EMessageRoute::ConferenceRequestAuto},
        {"ConvReq", EMessageRoute::ConversationRequest},
        {"AwayReq", EMessageRoute::AwayRequest},
        {"StatusReq", EMessageRoute::StatusRequest},
        {"ChatRoomListReq", EMessageRoute::ConferenceListRequest},
        {"FileListReq", EMessageRoute::FileListRequest},
        {"FileReqResp", EMessageRoute::FileRequestAnswer},
        {"FileReq", EMessageRoute::FileRequest},
        {"FileReqMultiple", EMessageRoute::FileRequestMultiple},
        {"FeatureCapableRequest", EMessageRoute::CapabilityRequest},
        {"FeatureCapableResponse", EMessageRoute::CapabilityAnswer},
        // Built here only (file transfer, shared-file requests); the connections drop it from peers.
        {"FileMsg", EMessageRoute::Conversation},
    };
    return routes;
}

EMessageRoute FindMessageRoute(const std::string& rootName)
{
    for (const CMessageRoute& route : GetMessageRoutes())
        if (rootName == route.m_RootName)
            return route.m_Route;
    return EMessageRoute::Unknown;
}

// A null account is not refused here. Dispatch and the two peer key methods test m_Account on
// entry, and the methods behind them use it unchecked.
CMessageDispatcher::CMessageDispatcher(CServerSession& session)
    : m_Session(session), m_Account(session.GetClientCore()), m_StatusWindow(session.GetMainFrame())
{
}

void CMessageDispatcher::Dispatch(std::unique_ptr<CXmlDocument> message)
{
    if (!m_Account || !message || !message->GetRoot() || message->GetRoot()->GetKind() != CXmlNode::Element)
        return;
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    // root reads from the document that message owns, so whatever a case needs from it is read
    // before the message is moved away.
    CXmlMessage root(*message);
    const std::string senderIdText = root.GetAttribute("BuddyID");
    // A malformed id becomes 0, which stands for an unidentified sender and leaves m_Sender null.
    // A positive id without a contact record also leaves m_Sender null, but answers can still go
    // out by id.
    m_SenderId = ParseNumber(senderIdText).value_or(0);
    m_Sender = m_SenderId > 0 ? m_Account->GetContactList().FindContact(m_SenderId) : nullptr;
    const std::string text = root.GetText();

    switch (FindMessageRoute(root.GetName())) {
    case EMessageRoute::ConferenceEvent:
        PassOn(handlers.m_RouteConferenceEvent, *m_Account, std::move(message));
        break;
    case EMessageRoute::Conversation:
        RouteConversation(std::move(message));
        break;
    case EMessageRoute::StatusProfileReply:
        PassOn(handlers.m_RouteStatusProfileReply, *m_Account, std::move(message));
        break;
    case EMessageRoute::ConferenceListReply:
        PassOn(handlers.m_RouteConferenceListReply, *m_Account, std::move(message));
        break;
    case EMessageRoute::FileList:
        HandleFileList(m_Session, std::move(message));
        break;
    case EMessageRoute::Game: {
        const std::string gameId = root.GetAttribute("GameID");
        OnGame(std::move(message), gameId);
        break;
    }
    case EMessageRoute::VoiceRequest:
        OnVoiceRequest(text, root.GetAttribute("CallID"));
        break;
    case EMessageRoute::VoiceAnswer:
        OnVoiceAnswer(text, root.GetAttribute("SpeexMode"), root.GetAttribute("CallID"));
        break;
    case EMessageRoute::VoiceConfirmation:
        OnVoiceConfirmation(text, root.GetAttribute("CallID"));
        break;
    case EMessageRoute::VoiceStunPort:
        OnVoiceStunPort(text, root.GetAttribute("CallID"));
        break;
    case EMessageRoute::GameRequest:
        PassOn(handlers.m_OpenConquestInvitation, *m_Account, m_Sender, text, m_StatusWindow);
        break;
    case EMessageRoute::ConferenceRequest:
        // The document is only lent: Dispatch keeps owning it until the request has been handled.
        OnConferenceRequest(*message, false);
        break;
    case EMessageRoute::ConferenceRequestAuto:
        OnConferenceRequest(*message, true);
        break;
    case EMessageRoute::ConversationRequest:
        OnConversationRequest(text, senderIdText);
        break;
    case EMessageRoute::AwayRequest:
        OnAwayRequest(text);
        break;
    case EMessageRoute::StatusRequest:
        OnStatusRequest(text);
        break;
    case EMessageRoute::ConferenceListRequest:
        OnConferenceListRequest(text);
        break;
    case EMessageRoute::FileListRequest:
        HandleFileListRequest(m_Session, m_Sender, text);
        break;
    case EMessageRoute::FileRequestAnswer:
        HandleFileRequestAnswer(m_Session, m_SenderId, std::move(message));
        break;
    case EMessageRoute::FileRequest:
        HandleFileRequest(m_Session, m_SenderId, m_Sender, text);
        break;
    case EMessageRoute::FileRequestMultiple: {
        std::vector<std::string> names;
        // The size is tested first, so at most MaxRequestedFiles names are taken, however many the
        // message lists; the rest are ignored.
        while (names.size() < MaxRequestedFiles && root.IsChildNamed("FileReq"))
            names.push_back(root.TakeChildText("FileReq"));
        HandleFileRequestMultiple(m_Session, m_SenderId, m_Sender, names);
        break;
    }
    case EMessageRoute::CapabilityRequest:
        OnCapabilityRequest(text);
        break;
    case EMessageRoute::CapabilityAnswer:
        OnCapabilityAnswer(std::move(message));
        break;
    case EMessageRoute::Unknown:
        break;
    }
}

void CMessageDispatcher::RouteConversation(std::unique_ptr<CXmlDocument> message)
{
    PassOn(GetDispatchHandlers().m_RouteConversation, *m_Account, std::move(message), m_StatusWindow);
}

// ---- requests answered here ----

bool CMessageDispatcher::IsAway() const
{
    return m_Account->GetPresenceState() == CClientCore::PRESENCE_AWAY;
}

bool CMessageDispatcher::IsSuppressedWhenAway() const
{
    return IsAway() && m_Account->GetPreferences().m_Alerts.GetSuppressWhenAway();
}

std::string CMessageDispatcher::ExpandForSender(const std::string& text) const
{
    // Only variables are replaced here. Text that may hold the account's macros must have them
    // expanded beforehand, as OnStatusRequest does.
    return CMacroTable::ExpandVariables(text, MakeMacroVariables(*m_Account, m_Sender.get()), false, true);
}

std::string CMessageDispatcher::GetAwayTextForSender() const
{
    // A message set for this contact wins over the account's general one; an empty one counts as
    // not set.
    std::string away = m_Sender ? m_Sender->GetCustomAwayMessage() : std::string();
    if (away.empty())
        away = m_Account->GetAwayMessage();
    return ExpandForSender(away);
}

void CMessageDispatcher::OnConversationRequest(const std::string& text, const std::string& senderIdText)
{
    // Every answer needs the sender's record.
    if (!m_Sender)
        return;
    const CBuddyIconsPreferences& icons = m_Account->GetPreferences().m_BuddyIcons;
    if (text == "sendaway") {
        if (!IsAway())
            return;
        // Expanded once and used twice, so the peer and the local conversation get the same words.
        const std::string away = GetAwayTextForSender();
        auto answer = std::make_unique<CXmlMessage>("ConvMsg");
        answer->AddTextChild("Away", away);
        SendToContact(m_Account, m_Sender, std::move(answer), true);
        // The sender's conversation here shows what was answered.
        CXmlMessage record("ConvMsg", "BuddyID", senderIdText);
        record.AddTextChild("AwayResp", away);
        RouteConversation(ToDocument(record));
    } else if (text == "sendbuddyicontimestamp") {
        // A time of 0 means there is nothing to report, and the request stays unanswered.
        // "sendbuddyicon" differs: it answers in any case, with an empty Icon when there is no
        // valid image.
        if (icons.GetLastUpdated() == 0)
            return;
        auto answer = std::make_unique<CXmlMessage>("ConvIconMsg");
        answer->AddTextChild("IconTimestamp", std::to_string(icons.GetLastUpdated()));
        SendToContact(m_Account, m_Sender, std::move(answer), true);
    } else if (text == "sendbuddyicon") {
        const wxImage icon = icons.GetOwnIcon();
        auto answer = std::make_unique<CXmlMessage>("ConvIconMsg");
        answer->AddTextChild("Icon", icon.IsOk() ? ImageToHex(icon) : std::string());
        answer->AddTextChild("IconTimestamp", std::to_string(icons.GetLastUpdated()));
        SendToContact(m_Account, m_Sender, std::move(answer), true);
    }
}

void CMessageDispatcher::OnAwayRequest(const std::string& text)
{
    // Uses the same away text as the conversation request, but sends it as AwayMsg and leaves no
    // record in the local conversation.
    if (text != "sendaway" || !IsAway() || !m_Sender)
        return;
    auto answer = std::make_unique<CXmlMessage>("AwayMsg");
    answer->AddTextChild("Away", GetAwayTextForSender());
    SendToContact(m_Account, m_Sender, std::move(answer), true);
}

void CMessageDispatcher::OnStatusRequest(const std::string& text)
{
    if (text != "sendstatusprofile" || !m_Sender)
        return;
    const CPreferenceStore& preferences = m_Account->GetPreferences();
    const std::string profile =
        ExpandForSender(preferences.m_Macros.ExpandMacros(preferences.m_StatusProfile.GetStatusProfile().utf8_string()));
    // The system ids' privilege rests on the id the connection established (m_SenderId).
    const bool tellIdle = preferences.m_Away.IsTellIdle() || (m_SenderId > 0 && m_SenderId <= MaxSystemUserId);
    // Idle time the user does not share and idle time up to and including IdleReportSeconds are
    // both sent as 0, so the peer cannot tell one from the other. Ids 1 to MaxSystemUserId get the
    // measured time even when sharing is switched off.
    unsigned long idleSeconds = tellIdle ? IdleTrackerGetIdleSeconds() : 0;
    if (idleSeconds <= IdleReportSeconds)
        idleSeconds = 0;
    auto answer = std::make_unique<CXmlMessage>("StatusMsg");
    answer->AddTextChild("StatusProfile", profile);
    answer->AddTextChild("IdleTime", std::to_string(idleSeconds));
    SendToContact(m_Account, m_Sender, std::move(answer), true);
}

void CMessageDispatcher::OnConferenceListRequest(const std::string& text)
{
    if (text != "sendlist" || !m_Sender)
        return;
    const auto& build = GetDispatchHandlers().m_BuildConferenceList;
    // With no handler, or one that returns nothing, the requester still gets an answer: a
    // ChatRoomList without entries.
    std::unique_ptr<CXmlMessage> list = build ? build(*m_Account, m_Sender) : nullptr;
    if (!list)
        list = std::make_unique<CXmlMessage>("ChatRoomList");
    SendToContact(m_Account, m_Sender, std::move(list), true);
}

// Decides in a fixed order: the requester's identity, the feature switch, rooms already shared,
// then the user's settings. The reply is one letter: "T" when joining, "F" when the feature is
// off, "A" when the requester is already a member, "I" when this account is already a guest.
// Opening the invitation window sends no letter from here, since the user has yet to decide.
void CMessageDispatcher::OnConferenceRequest(CXmlDocument& message, bool automatic)
{
    CXmlMessage root(message);
    const std::string requesterText = root.TakeChildText("BuddyID");
    CConferenceInvitation invitation;
    invitation.m_InviterName = root.TakeChildText("BuddyName");
    invitation.m_RoomId = root.TakeChildText("ChatRoomID");
    invitation.m_RoomName = root.TakeChildText("ChatRoomName");
    // The requester is whoever the connection says sent it; a message that claims another
    // requester is not believed in any part.
    if (m_SenderId <= 0 || ParseNumber(requesterText) != m_SenderId)
        return;
    // A requester text that is no number gave an empty optional, which is unequal to every id, so
    // it was refused above along with a wrong number.
    invitation.m_RequesterId = m_SenderId;
    invitation.m_Requester = m_Sender;

    const CDispatchHandlers& handlers = GetDispatchHandlers();
    const auto answer = [this, &invitation](const char* letter) {
        auto envelope = std::make_unique<CXmlMessage>("ChatRoom", "ID", invitation.m_RoomId);
        envelope->AddTextChild("ChatRoomResp", letter);
        SendToContactById(m_Account, m_SenderId, std::move(envelope), true);
    };
    const auto join = [&] {
        // The acceptance is sent before the join handler runs, so whatever that handler sends
        // comes after it.
        answer("T");
        PassOn(handlers.m_JoinConferenceAsGuest, *m_Account, invitation, m_StatusWindow);
    };

    // Automatic requests are not held to this switch; the test for an expected invitation below
    // decides about them.
    if (!automatic && !m_Account->IsFeatureEnabled(FEATURE_JOIN_CONFERENCES)) {
        answer("F");
        return;
    }
    if (handlers.m_IsConferenceMember && handlers.m_IsConferenceMember(*m_Account, invitation.m_RoomId, m_SenderId)) {
        answer("A");
        return;
    }
    if (handlers.m_IsConferenceGuest && handlers.m_IsConferenceGuest(*m_Account, invitation.m_RoomId)) {
        answer("I");
        return;
    }
    if (automatic) {
        // Taken without asking only from a host the user asked to be invited by.
        if (m_Sender && handlers.m_IsAutoInviteExpected &&
            handlers.m_IsAutoInviteExpected(*m_Account, m_SenderId, invitation.m_RoomId))
            join();
        return;
    }
    const CContactListClientPreferences& listPreferences = m_Account->GetPreferences().m_ContactListClient;
    // A temporary contact counts as a stranger here: with automatic acceptance limited to
    // contacts, its request opens the invitation window, while a regular contact's request joins
    // at once.
    const bool regularContact = m_Sender && !m_Sender->IsTemporary();
    // A requester without any contact record is never joined automatically: the conference
    // window needs the record, so the user decides in the invitation window.
    if (!listPreferences.IsAutoAccept() || (listPreferences.IsAutoAcceptContactsOnly() && !regularContact) ||
        !m_Sender) {
        PassOn(handlers.m_OpenConferenceInvitation, *m_Account, invitation, m_StatusWindow);
        return;
    }
    join();
}

void CMessageDispatcher::OnCapabilityRequest(const std::string& feature)
{
    if (!m_Sender)
        return;
    // Tells what the client can do, not what the user has switched on: "voice2" gets "T" even
    // while FEATURE_VOICE is off, and OnVoiceRequest then answers an actual call with "No". Any
    // other feature name gets "F" and is sent back as it came.
    const bool capable = feature == "chatroom" || feature == "voice2";
    auto answer = std::make_unique<CXmlMessage>("FeatureCapableResponse");
    answer->AddTextChild("Feature", feature);
    answer->AddTextChild("Capable", capable ? "T" : "F");
    answer->AddTextChild("Version", "0");
    SendToContact(m_Account, m_Sender, std::move(answer), true);
}

void CMessageDispatcher::OnCapabilityAnswer(std::unique_ptr<CXmlDocument> message)
{
    CXmlMessage root(*message);
    const std::string feature = root.TakeChildText("Feature");
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    if (feature == "chatroom") {
        PassOn(handlers.m_BroadcastConferenceEvent, *m_Account, std::move(message));
    } else if (feature == "voice2") {
        // Only an explicit "F" counts as a mismatch; any other value needs no action.
        if (root.TakeChildText("Capable") == "F")
            PassOn(handlers.m_VoiceOnVersionMismatch, *m_Account, m_SenderId);
    }
}

// ---- voice ----

bool CMessageDispatcher::IsActiveCallWithSender(const std::string& callId) const
{
    // A missing handler makes the result false. So does an empty call id, which could otherwise
    // match an empty id returned by the handler.
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    // Only the call's own peer speaks for the call.
    return handlers.m_IsVoiceChatActive && handlers.m_IsVoiceChatActive(*m_Account) && handlers.m_GetVoiceCallId &&
           !callId.empty() && handlers.m_GetVoiceCallId(*m_Account) == callId && handlers.m_IsVoicePeer &&
           handlers.m_IsVoicePeer(*m_Account, m_SenderId);
}

// Gives two results: connected tells whether a live direct connection to the sender exists, and
// the returned text is its session key. The text is empty without a connection but also when no
// key handler is installed, so callers test connected and not the text.
std::string CMessageDispatcher::GetConnectedSessionKey(bool& connected) const
{
    CDirectConnectionBase* connection = m_SenderId > 0 ? m_Session.FindConnection(m_SenderId) : nullptr;
    connected = connection && connection->IsConnected();
    const auto& key = GetDispatchHandlers().m_GetSessionKeyText;
    return connected && key ? key(*connection) : std::string();
}

void CMessageDispatcher::OnVoiceRequest(const std::string& text, const std::string& callId)
{
    const auto answer = [this, &callId](const char* word) {
        auto message = std::make_unique<CXmlMessage>("VoiceChatResp", "CallID", callId);
        message->SetText(word);
        SendToContactById(m_Account, m_SenderId, std::move(message), true);
    };
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    if (!m_Account->IsFeatureEnabled(FEATURE_VOICE)) {
        answer("No");
        return;
    }
    if (handlers.m_IsVoiceChatActive && handlers.m_IsVoiceChatActive(*m_Account)) {
        answer("Busy");
        return;
    }
    // The refusals above go out by id and need no contact record. The invitation is opened with
    // the record, so a request from a sender without one ends here unanswered.
    if (!m_Sender)
        return;
    // Never above what the user allows, never below the lowest mode.
    const int allowed = std::clamp(m_Account->GetPreferences().m_Voice.GetConnection(), 0, MaxSpeexMode);
    // With 1 allowed, a request for mode 2 becomes 1, and "-3" or text that is no number becomes
    // 0. allowed is clamped first because std::clamp needs an upper bound that is not below the
    // lower one.
    const int mode = std::clamp(ParseNumber(text).value_or(0), 0, allowed);
    m_Account->PostEventLogEntry(m_Sender.get(), SessionText("Voice chat requested"), wxString());
    PassOn(handlers.m_OpenVoiceInvitation, m_StatusWindow, *m_Account, m_Sender, callId, mode);
}

void CMessageDispatcher::OnVoiceAnswer(const std::string& answer, const std::string& modeText,
                                       const std::string& callId)
{
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    if (!IsActiveCallWithSender(callId)) {
        // A peer that accepts a call which is not running here, or is not its own, is told "No"
        // instead of being left waiting; its other answers need no reply.
        if (answer == "Yes") {
            auto confirmation = std::make_unique<CXmlMessage>("VoiceChatConfirm", "CallID", callId);
            confirmation->SetText("No");
            SendToContactById(m_Account, m_SenderId, std::move(confirmation), true);
        }
        return;
    }
    bool connected = false;
    const std::string key = GetConnectedSessionKey(connected);
    // An acceptance counts only with a live connection. "Yes" without one ends in the declined
    // handler, as does any word other than "Busy".
    if (answer == "Yes" && connected) {
        // A mode outside the Speex modes keeps the mode chosen before.
        const std::optional<std::int32_t> mode = ParseNumber(modeText);
        // "2" passes as 2, while "3", "-4" and "x" all become -1.
        const int accepted = mode && *mode >= 0 && *mode <= MaxSpeexMode ? *mode : -1;
        // Runs before the confirmation is sent, so this side has been given the key by the time
        // the peer reads "Yes".
        PassOn(handlers.m_VoiceOnAccepted, *m_Account, key, accepted);
        auto confirmation = std::make_unique<CXmlMessage>("VoiceChatConfirm", "CallID", callId);
        confirmation->SetText("Yes");
        SendToContactById(m_Account, m_SenderId, std::move(confirmation), true);
    } else if (answer == "Busy") {
        PassOn(handlers.m_VoiceOnBusy, *m_Account);
    } else {
        PassOn(handlers.m_VoiceOnDeclined, *m_Account);
    }
}

void CMessageDispatcher::OnVoiceConfirmation(const std::string& answer, const std::string& callId)
{
    if (!IsActiveCallWithSender(callId))
        return;
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    bool connected = false;
    const std::string key = GetConnectedSessionKey(connected);
    // The confirmation is the last of three steps, after request and answer, and arrives on the
    // side that was called. It carries no mode, so -1 is passed, the same value OnVoiceAnswer uses
    // for keeping the present mode.
    if (answer == "Yes" && connected)
        PassOn(handlers.m_VoiceOnAccepted, *m_Account, key, -1);
    else
        PassOn(handlers.m_VoiceOnDeclined, *m_Account);
}

void CMessageDispatcher::OnVoiceStunPort(const std::string& portText, const std::string& callId)
{
    if (!IsActiveCallWithSender(callId))
        return;
    // "0" (no STUN port) and "1" (sound device failed) count too: a call must hear them to go
    // on. Text that is no port is no port either.
    const std::optional<std::int32_t> port = ParseNumber(portText);
    // A number outside the port range, such as "70000" or "-1", is passed on as 0, just like
    // unreadable text.
    const int usable = port && *port >= 0 && *port <= 65535 ? static_cast<int>(*port) : 0;
    PassOn(GetDispatchHandlers().m_VoiceOnStunPort, *m_Account, usable);
}

// ---- game ----

void CMessageDispatcher::OnGame(std::unique_ptr<CXmlDocument> message, const std::string& gameId)
{
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    // Id 0 is refused before the opponents are compared, so an unidentified sender cannot match a
    // handler that returns 0 for a game it does not know.
    if (!handlers.m_GetGameOpponent || m_SenderId <= 0)
        return;
    // Only the opponent moves in a game.
    if (handlers.m_GetGameOpponent(*m_Account, gameId) != m_SenderId)
        return;
    PassOn(handlers.m_RouteConquestMessage, *m_Account, gameId, std::move(message));
}

// ---- identity keys ----

void CMessageDispatcher::OnPeerKeyCheck(std::int32_t contactId, const std::string& keyText)
{
    if (!m_Account)
        return;
    ContactPtr contact = m_Account->GetContactList().FindContact(contactId);
    if (!contact || contact->IsKeyNoticed())
        return;
    // Marked before the away test: a notice held back while the user is away is not made up for
    // later, and OnPeerKeyReceived stays quiet for this contact as well.
    contact->SetKeyNoticed(true);
    if (IsSuppressedWhenAway())
        return;
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    const CKeyAlertSettings settings =
        handlers.m_GetKeyAlertSettings ? handlers.m_GetKeyAlertSettings(*m_Account) : CKeyAlertSettings();
    if (settings.m_KeyMissingAlert)
        PassOn(handlers.m_OpenMissingKeyWindow, *m_Account, contact, keyText, m_StatusWindow);
}

void CMessageDispatcher::OnPeerKeyReceived(std::int32_t contactId)
{
    if (!m_Account)
        return;
    ContactPtr contact = m_Account->GetContactList().FindContact(contactId);
    if (!contact)
        return;
    const CDispatchHandlers& handlers = GetDispatchHandlers();
    const CKeyAlertSettings settings =
        handlers.m_GetKeyAlertSettings ? handlers.m_GetKeyAlertSettings(*m_Account) : CKeyAlertSettings();
    const std::string stored =
        handlers.m_ReadStoredPublicKey ? handlers.m_ReadStoredPublicKey(*m_Account, *contact) : std::string();
    // Worked out before the flag is set at the end; set any earlier, it would silence each
    // received key.
    const bool quiet = contact->IsKeyNoticed() || IsSuppressedWhenAway();
    if (stored.empty()) {
        const std::string path =
            handlers.m_GetPublicKeyPath ? handlers.m_GetPublicKeyPath(*m_Account, *contact) : std::string();
        if (!quiet) {
            // With the received-key alert off and no store path, the window still opens as long as
            // m_ShownKeyNoStore is false; the handler called below records that it was shown. With
            // the alert on, it opens for each contact not yet noticed, store or no store.
            if (settings.m_KeyReceivedAlert || (path.empty() && !settings.m_ShownKeyNoStore))
                PassOn(handlers.m_OpenReceivedKeyWindow, m_StatusWindow, *m_Account, contact);
            // The missing key store is pointed out once per account.
            if (path.empty())
                PassOn(handlers.m_SetShownKeyNoStore, *m_Account);
        }
    } else if (!quiet && CrLfToLf(stored) != CrLfToLf(contact->GetPublicKey()) && settings.m_KeyIncorrectAlert) {
        // A key stored with CR LF line ends is the same key.
        PassOn(handlers.m_OpenIncorrectKeyWindow, m_StatusWindow, *m_Account, contact, contact->GetPublicKey());
    }
    // Set even when no window was opened, so later key events for this contact stay quiet while
    // the flag stands.
    contact->SetKeyNoticed(true);
}

// ---- installation ----

std::unique_ptr<CXmlDocument> TakeMessageDocument(wxEvent& event)
{
    // The event may carry a whole document or a message handle, and both come out as a document.
    // Any other payload gives null, which Dispatch ignores.
    if (std::unique_ptr<CXmlDocument> document = TakeEventPayload<CXmlDocument>(event))
        return document;
    if (std::unique_ptr<CXmlMessage> message = TakeEventPayload<CXmlMessage>(event))
        // A handle that owns nothing points into a tree of unknown life: not used.
        return ToDocument(*message);
    return nullptr;
}

void DispatchXmlMessage(CServerSession& session, CSessionEvent& event)
{
    CMessageDispatcher(session).Dispatch(TakeMessageDocument(event));
}

void InstallMessageDispatcher()
{
    // A second call stores the same function again and changes nothing.
    GetSessionServices().m_DispatchXmlMessage = DispatchXmlMessage;
}

void BindPeerKeyEvents(CServerSession& session)
{
    // Bound on the session itself: the handlers live and die with it.
    session.Bind(EVT_PEER_KEY_CHECK, [&session](wxCommandEvent& event) {
        // The event's integer is the contact id and its string the key text. Neither handler calls
        // Skip(), so handlers bound earlier on the session for these events do not run.
        CMessageDispatcher(session).OnPeerKeyCheck(event.GetInt(), event.GetString().utf8_string());
    });
    session.Bind(EVT_PEER_KEY_RECEIVED,
                 [&session](wxCommandEvent& event) { CMessageDispatcher(session).OnPeerKeyReceived(event.GetInt()); });
}
