/*
 * Binds conference models and windows to an account. One half builds a CConferenceEnvironment, the
 * closures through which a model reads the clock, settings and contacts and sends its messages,
 * and offers the steps that create, join, decline or ask for a conference. The other half,
 * InstallConferences, fills the dispatcher, conversation and contact window tables with small
 * functions that pass the account's user ID on to the conference registry. Both halves reach
 * windows through one shared hooks object that is read at the moment of use, so a hook may be
 * filled after the tables.
 */
#include "conversations/ConferenceSeams.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConversationFacade.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/BlockCodec.h"
#include "session/ClientCore.h"
#include "session/MacroVariables.h"
#include "session/ServerSession.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// Serves as the model's clock and also times both ends of an invite request:
// RequestConferenceInvitation stamps the request with it, and the m_IsAutoInviteExpected entry
// looks the request up with it. Change the source for both together, or the two times no longer
// compare.
std::int64_t Now()
{
    return ChatNow();
}

// Through the conversation windows' send path, so that window tests see what goes out.
void SendTo(CClientCore& account, std::int32_t userId, std::unique_ptr<CXmlMessage> message, bool queue)
{
    // A message to a user who is no contact is dropped here without a report, and the unique_ptr
    // frees it. That is why JoinConferenceInvitation makes sure of a contact before it answers.
    if (const ContactPtr contact = account.GetContactList().FindContact(userId))
        SendChatMessage(account, contact, std::move(message), queue);
}

// The closures hold a plain pointer to the account, so the account must outlive the returned
// environment. They look settings and contacts up anew at each call, which lets a changed
// preference or a removed contact take effect in a conference that is already open.
CConferenceEnvironment MakeEnvironment(CClientCore& account, CConferenceWindowAccess access)
{
    CClientCore* client = &account;
    CConferenceEnvironment environment;
    environment.m_Now = Now;
    // The own user id reaches the account's loopback connection.
    environment.m_Send = [client](std::int32_t userId, std::unique_ptr<CXmlMessage> message, bool queue) {
        SendTo(*client, userId, std::move(message), queue);
    };
    environment.m_ReadSettings = [client, macrosDisabled = access.m_MacrosDisabled] {
        CConferenceSettings settings = ReadConferenceSettings(*client);
        // This setting belongs to the window and not to the account, so it is laid over what
        // ReadConferenceSettings returned. An empty function counts as false: the && stops before
        // the call, which would otherwise throw std::bad_function_call.
        settings.m_MacrosDisabled = macrosDisabled && macrosDisabled();
        return settings;
    };
    environment.m_FindContact = [client](std::int32_t userId) { return client->GetContactList().FindContact(userId); };
    environment.m_FindContactByAlias = [client](const std::string& alias) {
        return client->GetContactList().FindContactByAlias(alias, true);
    };
    environment.m_FindContactByAliasPrefix = [client](const std::string& prefix) {
        return client->GetContactList().FindContactByAliasPrefix(prefix);
    };
    environment.m_GroupOfAlias = [client](const std::string& alias) {
        return client->GetContactList().GetGroupNameOfAlias(alias, false);
    };
    // An ID without a contact gives false here and in m_IsPeerUnreachable as well, so such a user
    // is neither connected nor unreachable. A false from one must not be read as a true from the
    // other.
    environment.m_IsPeerConnected = [client](std::int32_t userId) {
        const ContactPtr contact = client->GetContactList().FindContact(userId);
        return contact && IsPeerConnected(client, contact.get());
    };
    environment.m_IsPeerUnreachable = [client](std::int32_t userId) {
        const ContactPtr contact = client->GetContactList().FindContact(userId);
        return contact && IsPeerUnreachable(client, contact.get());
    };
    environment.m_ExpandOutgoing = [client](const std::string& text) {
        return ExpandOutgoingText(*client, nullptr, text, false, false);
    };
    environment.m_ExpandIncoming = [client](const std::string& text) {
        return ExpandPeerText(*client, text, false, false, PeerFraming::MaxMessageLength);
    };
    environment.m_CheckPassword = [client](const std::string& text) {
        return DecidePasswordSend(client->GetPreferences().m_Chat.GetPWProtect(), client->GetPassword(), text);
    };
    environment.m_ApplyWhiteboard = std::move(access.m_ApplyWhiteboard);
    environment.m_IsWhiteboardShown = std::move(access.m_IsWhiteboardShown);
    return environment;
}

void Answer(CClientCore& account, const CConferenceInvitation& invitation, const char* answer)
{
    SendTo(account, invitation.m_RequesterId, BuildConferenceResponse(invitation.m_RoomId, answer), true);
}

// The room first: a window that rejoins leaves its old host before the new one enters it.
void Join(CClientCore& account, const CConferenceInvitation& invitation, wxWindow* parent)
{
    OpenConferenceAsGuest(account, invitation.m_RequesterId, invitation.m_InviterName, invitation.m_RoomId,
                          invitation.m_RoomName, parent);
    Answer(account, invitation, ConferenceAnswer::Joins);
}

} // namespace

CConferenceWindowHooks& GetConferenceWindowHooks()
{
    // Built empty on the first call and shared from then on. Start-up code fills the hooks through
    // this reference; each use in these functions tests the hook first, because calling an empty
    // std::function throws.
    static CConferenceWindowHooks hooks;
    return hooks;
}

CConferenceSettings ReadConferenceSettings(const CClientCore& account)
{
    const CPreferenceStore& preferences = account.GetPreferences();
    // m_MacrosDisabled keeps its default here, as only a window can tell it; MakeEnvironment adds
    // it afterwards. m_Away is true for PRESENCE_AWAY alone, not for other presence states.
    CConferenceSettings settings;
    settings.m_WhiteboardOpenAuto = preferences.m_Chat.IsWhiteboardOpenAuto();
    settings.m_AllowSelfInvite = preferences.m_ContactListClient.IsAllowSelfInvite();
    settings.m_AllowSelfInviteContactsOnly = preferences.m_ContactListClient.IsAllowSelfInviteContactsOnly();
    settings.m_UrlHistory = preferences.m_Logging.IsURLHistory();
    settings.m_UrlHistoryOwn = preferences.m_Logging.IsURLISend();
    settings.m_Away = account.GetPresenceState() == CClientCore::PRESENCE_AWAY;
    settings.m_ComeOutOfAway = preferences.m_Away.IsComeOutOfAway();
    return settings;
}

std::unique_ptr<CConferenceModel> MakeConferenceModel(CClientCore& account, const std::string& roomId,
                                                      const std::string& roomName, CConferenceWindowAccess access)
{
    return std::make_unique<CConferenceModel>(
        CConferenceIdentity{account.GetUserId(), account.GetUsername(), roomId, roomName},
        MakeEnvironment(account, std::move(access)));
}

CConferenceRoom* CreateConference(CClientCore& account, const std::string& roomName, wxWindow* owner,
                                  const std::vector<ContactPtr>& contacts)
{
    const std::string roomId = MakeConferenceRoomId(roomName, CPresenceClock::System().NowLocal());
    // A room already open under this ID is reused: no second window is made, and the contacts are
    // invited into the open one. Otherwise the hook makes the room, and an unfilled hook leaves it
    // null.
    CConferenceRoom* room = FindConference(account.GetUserId(), roomId);
    if (!room) {
        const auto& open = GetConferenceWindowHooks().m_OpenConference;
        CConferenceOpening opening;
        opening.m_RoomId = roomId;
        opening.m_RoomName = roomName;
        opening.m_AsHost = true;
        opening.m_HostId = account.GetUserId();
        opening.m_HostName = account.GetUsername();
        room = open ? open(account, opening, owner) : nullptr;
    }
    // The effects that InviteContacts returns have to go to Show, or the window would not learn
    // what the model decided.
    if (room)
        room->Show(room->GetModel().InviteContacts(contacts));
    return room;
}

CConferenceRoom* OpenConferenceAsGuest(CClientCore& account, std::int32_t hostId, const std::string& hostName,
                                       const std::string& roomId, const std::string& roomName, wxWindow* parent)
{
    // An account cannot be its own guest, and an ID of zero or below names no host. For account
    // 12, a host ID of 12, 0 or -1 gives null before the registry is asked.
    if (hostId <= 0 || hostId == account.GetUserId())
        return nullptr;
    // The lambda makes a window only if JoinConferenceRoom calls it. It borrows the parameters by
    // reference, so it must not be kept beyond this call. m_AsHost stays false, which tells the
    // window to open its model as a guest.
    return JoinConferenceRoom(account.GetUserId(), hostId, hostName, roomId, [&]() -> CConferenceRoom* {
        const auto& open = GetConferenceWindowHooks().m_OpenConference;
        CConferenceOpening opening;
        opening.m_RoomId = roomId;
        opening.m_RoomName = roomName;
        opening.m_HostId = hostId;
        opening.m_HostName = hostName;
        return open ? open(account, opening, parent) : nullptr;
    });
}

bool CanCreateConference(const CClientCore& account, const std::string& roomName)
{
    return !roomName.empty() && !ConferenceNameExists(account.GetUserId(), roomName);
}

bool JoinConferenceInvitation(CClientCore& account, const CConferenceInvitation& invitation, wxWindow* parent)
{
    if (invitation.m_RequesterId <= 0 || invitation.m_RequesterId == account.GetUserId())
        return false;
    if (account.GetContactList().FindContact(invitation.m_RequesterId)) {
        Join(account, invitation, parent);
        return true;
    }
    // The conference window needs the host's contact record, and the answer reaches only a
    // contact: the inviter becomes a temporary contact first.
    CServerSession* session = FindSession(&account);
    if (!session)
        return false;
    // The lookup may answer after the account or the parent window has gone. So the callback keeps
    // the user ID, a copy of the invitation and a weak window reference, and finds the client
    // again by ID; a destroyed parent then comes out as null.
    const std::int32_t accountId = account.GetUserId();
    wxWeakRef<wxWindow> owner(parent);
    return session->LookupUser(invitation.m_RequesterId, nullptr, [accountId, invitation, owner](bool found) {
        CClientCore* client = FindClientCore(accountId);
        // A positive answer alone is not enough: the inviter must be in the contact list by now,
        // since SendTo drops the answer to anyone else.
        if (found && client && client->GetContactList().FindContact(invitation.m_RequesterId))
            Join(*client, invitation, owner.get());
    });
}

void DeclineConferenceInvitation(CClientCore& account, const CConferenceInvitation& invitation)
{
    Answer(account, invitation, ConferenceAnswer::Declines);
}

void RequestConferenceList(CClientCore& account, const ContactPtr& contact)
{
    if (contact)
        SendChatMessage(account, contact, BuildConferenceListRequest(), true);
}

void RequestConferenceInvitation(CClientCore& account, const ContactPtr& lister, const std::string& roomId)
{
    if (!lister)
        return;
    // The request is noted before the message leaves, so that the invitation coming back finds it.
    // The m_IsAutoInviteExpected entry looks for the same host ID and room ID; without the note,
    // the automatic invitation would count as unexpected.
    GetConferenceInviteRequests(account.GetUserId()).Add(lister->GetUserId(), roomId, Now());
    SendChatMessage(account, lister, BuildInviteMe(roomId), true);
}

void InstallConferences()
{
    // The entries capture nothing and receive the account with each call, so one set serves all
    // accounts. The registry tells accounts apart by user ID, hence the GetUserId() calls.
    CDispatchHandlers& handlers = GetDispatchHandlers();
    handlers.m_RouteConferenceEvent = [](CClientCore& account, std::unique_ptr<CXmlDocument> message) {
        RouteConferenceMessage(account.GetUserId(), std::move(message));
    };
    handlers.m_BroadcastConferenceEvent = [](CClientCore& account, std::unique_ptr<CXmlDocument> message) {
        BroadcastConferenceMessage(account.GetUserId(), std::move(message));
    };
    handlers.m_RouteConferenceListReply = [](CClientCore& account, std::unique_ptr<CXmlDocument> message) {
        RouteConferenceListReply(account.GetUserId(), std::move(message));
    };
    handlers.m_BuildConferenceList = [](CClientCore& account, const ContactPtr& requester) {
        // Without a requester there is no contact to build a list for, so the answer is an empty
        // list.
        return requester ? BuildConferenceListFor(account.GetUserId(), *requester) : BuildConferenceList({});
    };
    handlers.m_IsConferenceMember = [](CClientCore& account, const std::string& roomId, std::int32_t userId) {
        return IsConferenceMember(account.GetUserId(), roomId, userId);
    };
    handlers.m_IsConferenceGuest = [](CClientCore& account, const std::string& roomId) {
        return IsConferenceGuest(account.GetUserId(), roomId);
    };
    handlers.m_IsAutoInviteExpected = [](CClientCore& account, std::int32_t hostId, const std::string& roomId) {
        return GetConferenceInviteRequests(account.GetUserId()).Take(hostId, roomId, Now());
    };
    handlers.m_OpenConferenceInvitation = [](CClientCore& account, const CConferenceInvitation& invitation,
                                             wxEvtHandler* statusWindow) {
        // The dispatcher hands over an event handler, which need not be a window: dynamic_cast
        // then gives null and the invitation opens without a parent.
        const auto& open = GetConferenceWindowHooks().m_OpenInvitation;
        if (open)
            open(account, invitation, dynamic_cast<wxWindow*>(statusWindow));
    };
    handlers.m_JoinConferenceAsGuest = [](CClientCore& account, const CConferenceInvitation& invitation,
                                          wxEvtHandler* statusWindow) {
        OpenConferenceAsGuest(account, invitation.m_RequesterId, invitation.m_InviterName, invitation.m_RoomId,
                              invitation.m_RoomName, dynamic_cast<wxWindow*>(statusWindow));
    };

    // Takes a factory and not a finished event, because a room's Post becomes the owner of the
    // event it is given, so two rooms cannot share one.
    GetConversationImplementations().m_PostToConferences = [](CClientCore& account,
                                                              const std::function<wxEvent*()>& make) {
        PostToConferences(account.GetUserId(), make);
    };

    CContactWindowServices& contacts = GetContactWindowServices();
    // Creating and inviting both open the m_OpenCreate window; this entry differs only in passing
    // an empty list of invitees.
    contacts.m_CreateConference = [](CClientCore& account, wxWindow* parent) {
        const auto& open = GetConferenceWindowHooks().m_OpenCreate;
        if (open)
            open(account, {}, parent);
    };
    contacts.m_InviteToConference = [](CClientCore& account, const std::vector<ContactPtr>& invitees,
                                       wxWindow* parent) {
        const auto& open = GetConferenceWindowHooks().m_OpenCreate;
        if (open)
            open(account, invitees, parent);
    };
    contacts.m_ShowConferenceList = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        const auto& open = GetConferenceWindowHooks().m_OpenList;
        if (open && contact)
            open(account, contact, parent);
    };
    contacts.m_DestroyConferenceWindows = [](CClientCore& account) { DestroyConferences(account.GetUserId()); };
}
