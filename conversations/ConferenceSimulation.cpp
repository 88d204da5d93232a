/*
 * Runs several accounts with real conference models over a simulated network, without sockets or
 * windows. A user action calls a room's model; what the model sends is serialised by Send and put
 * on one queue, or held on a link until that link is up. Run takes the queued steps in order:
 * Dispatch parses a delivered message and routes it through the conference registry, and events
 * posted to a room come back as steps of their own. Sent messages therefore have no effect on the
 * receiver until Run is called. Accounts, links, the queue and the set of live rooms are the
 * shared state.
 */
#include "conversations/ConferenceSimulation.h"

#include "conversations/ConversationElements.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/PeerMessageCodec.h"
#include "session/SessionEvents.h"

#include <algorithm>

// Plays the part of the conference window: it owns the model and records the effects it is shown
// where a window would carry them out. OpenRoom sets m_Model right after construction, and
// GetModel must not be called before that.
class CConferenceSimulation::CRoom : public CConferenceRoom
{
public:
    CRoom(CConferenceSimulation& simulation, std::int32_t account) : m_Simulation(simulation), m_Account(account) {}

    CConferenceModel& GetModel() override { return *m_Model; }
    void Post(wxEvent* event) override
    {
        // Takes ownership of the event and queues it, so the model is not entered again while it
        // may still be at work. The step keeps a plain room pointer, which Step checks against
        // m_LiveRooms before using it.
        CStep step;
        step.m_Kind = CStep::RoomEvent;
        step.m_Room = this;
        step.m_Event.reset(event);
        m_Simulation.m_Queue.push_back(std::move(step));
    }
    void Show(const CConferenceEffects& effects) override
    {
        for (const CConferenceEffect& effect : effects) {
            // Every effect is kept, but only notices and messages also give a display line: a
            // notice "Bob left" becomes "* Bob left", and a message "hi" from Ann becomes "Ann:
            // hi".
            m_Effects.push_back(effect);
            if (effect.m_Kind == EConferenceEffect::Notice)
                m_Display.push_back("* " + effect.m_Text);
            else if (effect.m_Kind == EConferenceEffect::Message)
                m_Display.push_back(effect.m_Name + ": " + effect.m_Text);
        }
    }
    // The room object survives this call, since CloseRoom moves it to m_Closed and does not delete
    // it.
    void Close() override { m_Simulation.CloseRoom(*this); }

    CConferenceSimulation& m_Simulation;
    std::int32_t m_Account;
    std::unique_ptr<CConferenceModel> m_Model;
    std::vector<std::string> m_Display;
    CConferenceEffects m_Effects;
    // Holds only the element names of the whiteboard commands applied, in order of arrival, not
    // their content.
    std::vector<std::string> m_Whiteboard;
    bool m_WhiteboardShown = false;
};

// One simulated user. Environments keep a plain pointer to it, which works because m_Accounts
// holds it by unique_ptr: adding other accounts does not move it.
struct CConferenceSimulation::CAccount
{
    CAccount(std::int32_t userId, std::string username, const CAccountSettings& settings)
        : m_UserId(userId), m_Username(std::move(username)), m_Settings(settings), m_Contacts(nullptr)
    {
    }

    std::int32_t m_UserId;
    std::string m_Username;
    CAccountSettings m_Settings;
    CContactList m_Contacts;
    // Open rooms by room ID, and rooms whose window closed (kept to be looked at).
    std::map<std::string, std::unique_ptr<CRoom>> m_Rooms;
    std::vector<std::unique_ptr<CRoom>> m_Closed;
    // Invitations that were not accepted on arrival; they wait here until AnswerInvitation takes
    // them out.
    std::vector<CPendingInvitation> m_Pending;
    std::vector<CConferenceListEntry> m_LastList;
};

CConferenceSimulation::CConferenceSimulation(std::int64_t now) : m_Now(now) {}

CConferenceSimulation::~CConferenceSimulation()
{
    // The registry and the invite requests live outside the simulation, keyed by user ID. Left in
    // place, their entries would point at destroyed rooms or be met by a later simulation with the
    // same IDs. Closed rooms need no step here, as CloseRoom has already unregistered them.
    for (auto& account : m_Accounts) {
        for (auto& room : account.second->m_Rooms)
            UnregisterConference(account.first, *room.second);
        ClearConferenceInviteRequests(account.first);
    }
}

// ---- The network ----

void CConferenceSimulation::AddAccount(std::int32_t userId, const std::string& username)
{
    AddAccount(userId, username, CAccountSettings());
}

void CConferenceSimulation::AddAccount(std::int32_t userId, const std::string& username,
                                       const CAccountSettings& settings)
{
    // Add an account before the first call that names it. Account() makes a missing one by itself,
    // with default settings and a made-up name.
    m_Accounts[userId] = std::make_unique<CAccount>(userId, username, settings);
}

CConferenceSimulation::CAccountSettings& CConferenceSimulation::Settings(std::int32_t account)
{
    // The reference is to the live settings, so a change counts from the next time a model or
    // Dispatch reads them, even for rooms already open.
    return Account(account).m_Settings;
}

void CConferenceSimulation::AddContact(std::int32_t owner, std::int32_t contact, const std::string& group,
                                       const std::string& alias)
{
    const std::string& username = Account(contact).m_Username;
    // An empty group makes the contact temporary, which matters in OnInvitation when only lasting
    // contacts are accepted automatically. An empty alias falls back to the username.
    const bool temporary = group.empty();
    const ContactPtr added = Account(owner).m_Contacts.AddContact(username, contact, group,
                                                                  alias.empty() ? username : alias, temporary,
                                                                  temporary ? 0 : 'D', 0, false, 'D', 'D', -1, 0);
    if (added)
        added->SetOnline(true, static_cast<std::int32_t>(m_Now));
}

void CConferenceSimulation::Befriend(std::int32_t a, std::int32_t b)
{
    // Contacts are one-way, and both ways are needed for a full exchange: Send requires the
    // receiver in the sender's list, and Dispatch ignores invitations and requests from someone
    // missing in the receiver's list.
    AddContact(a, b);
    AddContact(b, a);
}

CContactList& CConferenceSimulation::Contacts(std::int32_t account)
{
    return Account(account).m_Contacts;
}

void CConferenceSimulation::SetReachable(std::int32_t a, std::int32_t b, bool reachable)
{
    // Only sets what the next connection attempt will find. A link that is already up stays up;
    // use Lose or Fail to break it.
    Link(a, b).m_Reachable = reachable;
}

void CConferenceSimulation::Fail(std::int32_t a, std::int32_t b)
{
    // A failed link swallows later messages until Restore, whereas after Lose the link is merely
    // down and the next message connects it again.
    Break(a, b, ELink::Failed, EVT_PEER_CONNECT_FAILED);
}

void CConferenceSimulation::Lose(std::int32_t a, std::int32_t b)
{
    Break(a, b, ELink::Down, EVT_PEER_DISCONNECTED);
}

void CConferenceSimulation::Break(std::int32_t a, std::int32_t b, ELink state, int type)
{
    CLink& link = Link(a, b);
    // The state changes and the undelivered messages go before the events are posted, so nothing
    // sent over the old connection arrives after the rooms hear of the break. Messages are lost in
    // both directions, and both sides are told.
    link.m_State = state;
    link.m_Held.clear();
    DropInFlight(a, b);
    PostToRooms(a, type, b);
    PostToRooms(b, type, a);
}

void CConferenceSimulation::Restore(std::int32_t a, std::int32_t b)
{
    // Posts no event: the rooms hear of the peer only when a later message brings the link up.
    Link(a, b).m_State = ELink::Down;
}

bool CConferenceSimulation::IsConnected(std::int32_t from, std::int32_t to) const
{
    const CLink* link = FindLink(from, to);
    // An account counts as connected to itself, because Send delivers such messages without a
    // link. A pair that never exchanged anything has no link and counts as not connected.
    return from == to || (link && link->m_State == ELink::Up);
}

// ---- What the users do ----

std::string CConferenceSimulation::Create(std::int32_t account, const std::string& roomName,
                                          const std::vector<std::int32_t>& invitees)
{
    const std::string roomId = MakeConferenceRoomId(roomName, m_Now);
    // If the name and the current simulated time give the ID of an open room, that ID is returned
    // and nobody is invited.
    if (Room(account, roomId))
        return roomId;
    CRoom& room = OpenRoom(account, roomId, roomName);
    room.Show(room.m_Model->OpenAsHost());
    // Registered before inviting, because the registry is how answers and connection events find
    // the room.
    RegisterConference(account, room);
    Invite(account, roomId, invitees);
    return roomId;
}

void CConferenceSimulation::Invite(std::int32_t account, const std::string& roomId,
                                   const std::vector<std::int32_t>& invitees)
{
    CRoom* room = Room(account, roomId);
    if (!room)
        return;
    std::vector<ContactPtr> contacts;
    // IDs that are no contacts of the account are skipped silently: of invitees 2, 3 and 9 with 9
    // unknown, the model is given two.
    for (std::int32_t invitee : invitees)
        if (ContactPtr contact = Account(account).m_Contacts.FindContact(invitee))
            contacts.push_back(contact);
    room->Show(room->m_Model->InviteContacts(contacts));
}

CConferenceSendCheck::EResult CConferenceSimulation::Say(std::int32_t account, const std::string& roomId,
                                                         const std::string& text)
{
    CRoom* room = Room(account, roomId);
    if (!room)
        return CConferenceSendCheck::Refused;
    // The check may decide against sending, and the text that goes out is the one it returns, not
    // necessarily the one typed. A room that is not open reports Refused as well.
    const CConferenceSendCheck check = room->m_Model->CheckSend(text);
    if (check.m_Result == CConferenceSendCheck::Send)
        room->Show(room->m_Model->SendText(check.m_Text));
    return check.m_Result;
}

void CConferenceSimulation::Draw(std::int32_t account, const std::string& roomId, const std::string& commandXml)
{
    CRoom* room = Room(account, roomId);
    CXmlDocument document;
    // Text that is not well-formed XML, or a room that is not open, sends nothing. The root is
    // detached because the document ends with this function.
    if (room && document.LoadFromMemory(commandXml.data(), commandXml.size(), "UTF-8"))
        room->m_Model->SendWhiteboard(document.DetachRoot());
}

void CConferenceSimulation::Kick(std::int32_t account, const std::string& roomId, std::int32_t userId)
{
    if (CRoom* room = Room(account, roomId))
        room->Show(room->m_Model->Kick(userId));
}

void CConferenceSimulation::CleanList(std::int32_t account, const std::string& roomId)
{
    if (CRoom* room = Room(account, roomId))
        room->Show(room->m_Model->CleanList());
}

void CConferenceSimulation::Close(std::int32_t account, const std::string& roomId)
{
    if (CRoom* room = Room(account, roomId))
        CloseRoom(*room);
}

void CConferenceSimulation::RequestList(std::int32_t account, std::int32_t lister)
{
    // The reply arrives during Run and can then be read with LastList. No open room is needed to
    // ask.
    Send(account, lister, BuildConferenceListRequest());
}

void CConferenceSimulation::RequestInvitation(std::int32_t account, std::int32_t lister, const std::string& roomId)
{
    // Stamped with the simulated time, the same clock that OnInvitation uses when it looks for the
    // request.
    GetConferenceInviteRequests(account).Add(lister, roomId, m_Now);
    Send(account, lister, BuildInviteMe(roomId));
}

const std::vector<CConferenceSimulation::CPendingInvitation>&
CConferenceSimulation::PendingInvitations(std::int32_t account)
{
    return Account(account).m_Pending;
}

bool CConferenceSimulation::AnswerInvitation(std::int32_t account, std::int32_t inviter, const std::string& roomId,
                                             bool join)
{
    std::vector<CPendingInvitation>& pending = Account(account).m_Pending;
    const auto found = std::find_if(pending.begin(), pending.end(), [&](const CPendingInvitation& invitation) {
        return invitation.m_InviterId == inviter && invitation.m_RoomId == roomId;
    });
    if (found == pending.end())
        return false;
    // Copied before the erase, which leaves the iterator invalid; Join still needs the inviter and
    // room names.
    const CPendingInvitation invitation = *found;
    pending.erase(found);
    // As the invitation window: the room first, then the answer.
    if (join)
        Join(account, invitation);
    Send(account, inviter,
         BuildConferenceResponse(roomId, join ? ConferenceAnswer::Joins : ConferenceAnswer::Declines));
    return true;
}

void CConferenceSimulation::Inject(std::int32_t from, std::int32_t to, const std::string& bytes)
{
    // Delivers at once, past the queue, the link state and the sender's contact list, so any bytes
    // can be tried. The receiver's own checks in Dispatch still apply.
    if (m_Accounts.count(from) && m_Accounts.count(to))
        Dispatch(from, to, bytes);
}

std::size_t CConferenceSimulation::Run(std::size_t maxSteps)
{
    std::size_t steps = 0;
    while (!m_Queue.empty() && steps < maxSteps) {
        // The step is taken off the queue before it is handled, so new steps line up behind those
        // already waiting. They count towards maxSteps too, which stops an endless exchange; a
        // result below maxSteps means that the queue ran empty.
        CStep step = std::move(m_Queue.front());
        m_Queue.pop_front();
        Step(step);
        ++steps;
    }
    return steps;
}

// ---- What can be seen ----

CConferenceModel* CConferenceSimulation::Model(std::int32_t account, const std::string& roomId)
{
    CRoom* room = Room(account, roomId);
    // Null once the room is closed, as Room looks only at open ones. A pointer taken earlier still
    // works after Close, because the closed room is kept.
    return room ? room->m_Model.get() : nullptr;
}

std::vector<std::string> CConferenceSimulation::Display(std::int32_t account, const std::string& roomId)
{
    CRoom* room = Room(account, roomId);
    return room ? room->m_Display : std::vector<std::string>();
}

const CConferenceEffects& CConferenceSimulation::Effects(std::int32_t account, const std::string& roomId)
{
    // Gives the returned reference something lasting to refer to when there is no such room.
    static const CConferenceEffects kNone;
    CRoom* room = Room(account, roomId);
    return room ? room->m_Effects : kNone;
}

std::vector<std::string> CConferenceSimulation::WhiteboardCommands(std::int32_t account, const std::string& roomId)
{
    CRoom* room = Room(account, roomId);
    return room ? room->m_Whiteboard : std::vector<std::string>();
}

std::vector<CConferenceListEntry> CConferenceSimulation::LastList(std::int32_t account) const
{
    const auto found = m_Accounts.find(account);
    return found == m_Accounts.end() ? std::vector<CConferenceListEntry>() : found->second->m_LastList;
}

std::vector<std::int32_t> CConferenceSimulation::Accounts() const
{
    std::vector<std::int32_t> accounts;
    for (const auto& account : m_Accounts)
        accounts.push_back(account.first);
    return accounts;
}

std::vector<std::string> CConferenceSimulation::RoomIds(std::int32_t account) const
{
    std::vector<std::string> rooms;
    const auto found = m_Accounts.find(account);
    if (found != m_Accounts.end())
        for (const auto& room : found->second->m_Rooms)
            rooms.push_back(room.first);
    return rooms;
}

// ---- Inside ----

CConferenceSimulation::CAccount& CConferenceSimulation::Account(std::int32_t userId)
{
    // Never fails: a missing account is made on the spot, so ID 7 becomes "user7". Room and the
    // const queries search with find instead, so that merely looking creates no account.
    std::unique_ptr<CAccount>& account = m_Accounts[userId];
    if (!account)
        account = std::make_unique<CAccount>(userId, "user" + std::to_string(userId), CAccountSettings());
    return *account;
}

CConferenceSimulation::CRoom* CConferenceSimulation::Room(std::int32_t account, const std::string& roomId)
{
    const auto found = m_Accounts.find(account);
    if (found == m_Accounts.end())
        return nullptr;
    const auto room = found->second->m_Rooms.find(roomId);
    return room == found->second->m_Rooms.end() ? nullptr : room->second.get();
}

CConferenceSimulation::CLink& CConferenceSimulation::Link(std::int32_t a, std::int32_t b)
{
    // The pair is put in order, so Link(5, 2) and Link(2, 5) both use the key (2, 5): two accounts
    // share one link and one state for both directions.
    return m_Links[std::minmax(a, b)];
}

const CConferenceSimulation::CLink* CConferenceSimulation::FindLink(std::int32_t a, std::int32_t b) const
{
    const auto found = m_Links.find(std::minmax(a, b));
    return found == m_Links.end() ? nullptr : &found->second;
}

CConferenceEnvironment CConferenceSimulation::Environment(std::int32_t accountId)
{
    CAccount* account = &Account(accountId);
    CConferenceEnvironment environment;
    environment.m_Now = [this] { return m_Now; };
    // The queue flag is ignored, since here the state of the link decides whether a message is
    // held.
    environment.m_Send = [this, accountId](std::int32_t userId, std::unique_ptr<CXmlMessage> message, bool) {
        Send(accountId, userId, std::move(message));
    };
    environment.m_ReadSettings = [account] { return account->m_Settings.m_Conference; };
    environment.m_FindContact = [account](std::int32_t userId) { return account->m_Contacts.FindContact(userId); };
    environment.m_FindContactByAlias = [account](const std::string& alias) {
        return account->m_Contacts.FindContactByAlias(alias, true);
    };
    environment.m_FindContactByAliasPrefix = [account](const std::string& prefix) {
        return account->m_Contacts.FindContactByAliasPrefix(prefix);
    };
    environment.m_GroupOfAlias = [account](const std::string& alias) {
        return account->m_Contacts.GetGroupNameOfAlias(alias, false);
    };
    environment.m_IsPeerConnected = [this, accountId](std::int32_t userId) { return IsConnected(accountId, userId); };
    environment.m_IsPeerUnreachable = [this, accountId](std::int32_t userId) {
        const CLink* link = FindLink(accountId, userId);
        // Only a failed link is unreachable. One that is down or still connecting is neither
        // connected nor unreachable.
        return link && link->m_State == ELink::Failed;
    };
    return environment;
}

// Neither opens the model nor registers the room; Create and Join do both, as host or as guest.
// The room object comes before its model because the whiteboard closures need its address, which
// stays the same when the unique_ptr is moved into the map.
CConferenceSimulation::CRoom& CConferenceSimulation::OpenRoom(std::int32_t accountId, const std::string& roomId,
                                                              const std::string& roomName)
{
    CAccount& account = Account(accountId);
    auto room = std::make_unique<CRoom>(*this, accountId);
    CRoom* raw = room.get();
    // Rooms are never deleted before the simulation: a closed one is kept to be looked at.
    CConferenceEnvironment environment = Environment(accountId);
    environment.m_ApplyWhiteboard = [raw](const CXmlNode& command) {
        raw->m_Whiteboard.push_back(command.GetName());
        return CWhiteboardOutcome{true, raw->m_WhiteboardShown};
    };
    environment.m_IsWhiteboardShown = [raw] { return raw->m_WhiteboardShown; };
    room->m_Model = std::make_unique<CConferenceModel>(
        CConferenceIdentity{accountId, account.m_Username, roomId, roomName}, std::move(environment));
    m_LiveRooms.insert(raw);
    account.m_Rooms[roomId] = std::move(room);
    return *raw;
}

void CConferenceSimulation::CloseRoom(CRoom& room)
{
    CAccount& account = Account(room.m_Account);
    const auto found = account.m_Rooms.find(room.m_Model->GetRoomId());
    // Closing twice does nothing. The pointer is compared as well as the ID, because another room
    // may have been opened under the same ID since.
    if (found == account.m_Rooms.end() || found->second.get() != &room)
        return;
    // Unregistering first keeps new events away while the model leaves; its parting messages can
    // still go out. Taking the room out of m_LiveRooms makes Step skip events already queued for
    // it, and the move must come before the erase, which would otherwise destroy the room.
    UnregisterConference(room.m_Account, room);
    room.m_Model->Leave();
    m_LiveRooms.erase(&room);
    account.m_Closed.push_back(std::move(found->second));
    account.m_Rooms.erase(found);
}

void CConferenceSimulation::Send(std::int32_t from, std::int32_t to, std::unique_ptr<CXmlMessage> message)
{
    // Counts attempts, including those dropped below for want of an element, an account, a contact
    // or a working link.
    ++m_SentCount;
    if (!message || !message->OwnsElement())
        return;
    // Turned into bytes here and parsed again in Dispatch, so the receiver works on its own copy
    // and the message passes through the codec both ways.
    const std::optional<std::string> bytes = SerialisePeerMessage(message->ReleaseElement(), true);
    if (!bytes || !m_Accounts.count(to))
        return;
    CStep deliver;
    deliver.m_Kind = CStep::Deliver;
    deliver.m_From = from;
    deliver.m_To = to;
    deliver.m_Bytes = *bytes;
    if (from == to) {
        m_Queue.push_back(std::move(deliver));
        return;
    }
    // As the send path: only to a contact of the sender.
    if (!Account(from).m_Contacts.FindContact(to))
        return;
    CLink& link = Link(from, to);
    switch (link.m_State) {
    case ELink::Up:
        m_Queue.push_back(std::move(deliver));
        break;
    case ELink::Failed:
        break;
    // The first message on a down link starts the connection and waits with the link. If 1 sends
    // three messages to 2, the first queues one Connect step and the other two join m_Held; that
    // step then queues all three deliveries in their old order.
    case ELink::Down: {
        link.m_State = ELink::Connecting;
        link.m_Held.emplace_back(from, to, *bytes);
        CStep connect;
        connect.m_Kind = CStep::Connect;
        connect.m_From = from;
        connect.m_To = to;
        m_Queue.push_back(std::move(connect));
        break;
    }
    // Messages from the other side wait here too, which is why each held entry carries its own
    // sender and receiver.
    case ELink::Connecting:
        link.m_Held.emplace_back(from, to, *bytes);
        break;
    }
}

void CConferenceSimulation::PostToRooms(std::int32_t account, int type, std::int32_t userId)
{
    // A new event is made on each call, since each room becomes the owner of the one it is given.
    PostToConferences(account, [type, userId] { return new CSessionEvent(type, userId); });
}

void CConferenceSimulation::DropInFlight(std::int32_t a, std::int32_t b)
{
    // Removes deliveries in both directions but leaves Connect steps and room events in the queue.
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [a, b](const CStep& step) {
                                     return step.m_Kind == CStep::Deliver &&
                                            ((step.m_From == a && step.m_To == b) ||
                                             (step.m_From == b && step.m_To == a));
                                 }),
                  m_Queue.end());
}

void CConferenceSimulation::Step(CStep& step)
{
    switch (step.m_Kind) {
    case CStep::Deliver:
        Dispatch(step.m_From, step.m_To, step.m_Bytes);
        break;
    case CStep::Connect: {
        CLink& link = Link(step.m_From, step.m_To);
        // The link may have been failed, lost or restored while this step waited in the queue; the
        // attempt is then void.
        if (link.m_State != ELink::Connecting)
            break;
        auto held = std::move(link.m_Held);
        link.m_Held.clear();
        if (!link.m_Reachable) {
            // The held messages are discarded with the local copy, and the rooms of the side that
            // began the attempt are told.
            link.m_State = ELink::Failed;
            PostToRooms(step.m_From, EVT_PEER_CONNECT_FAILED, step.m_To);
            break;
        }
        link.m_State = ELink::Up;
        // Both sides' events are queued before the held messages, so a room learns of the
        // connection before anything arrives over it.
        PostToRooms(step.m_From, EVT_PEER_CONNECTED, step.m_To);
        PostToRooms(step.m_To, EVT_PEER_CONNECTED, step.m_From);
        for (auto& [from, to, bytes] : held) {
            CStep deliver;
            deliver.m_Kind = CStep::Deliver;
            deliver.m_From = from;
            deliver.m_To = to;
            deliver.m_Bytes = std::move(bytes);
            m_Queue.push_back(std::move(deliver));
        }
        break;
    }
    case CStep::RoomEvent:
        // The live check comes first because the room may have closed after the event was queued.
        if (m_LiveRooms.count(step.m_Room) && step.m_Event)
            step.m_Room->Show(HandleConferenceEvent(*step.m_Room->m_Model, *step.m_Event));
        break;
    }
}

void CConferenceSimulation::Dispatch(std::int32_t from, std::int32_t to, const std::string& bytes)
{
    std::unique_ptr<CXmlDocument> message = ParsePeerMessage(bytes, from);
    if (!message || !message->GetRoot() || message->GetRoot()->GetKind() != CXmlNode::Element)
        return;
    const CXmlNode& root = *message->GetRoot();
    // Recorded before routing, so the trace also holds messages that the receiver goes on to
    // ignore, though not those that failed to parse.
    m_Trace.push_back({from, to, bytes});
    CAccount& account = Account(to);
    const ContactPtr sender = account.m_Contacts.FindContact(from);
    const std::string& name = root.GetName();
    // root and name refer into the message, so neither may be read after the message has been
    // moved to a router.
    if (name == ConferenceKind::Envelope) {
        RouteConferenceMessage(to, std::move(message));
    } else if (name == ConferenceKind::CapabilityRequest) {
        if (!sender)
            return;
        const std::string feature = ElementText(root);
        auto answer = std::make_unique<CXmlMessage>(ConferenceKind::CapabilityAnswer);
        answer->AddTextChild("Feature", feature);
        // Only the conference feature and "voice2" can get a "T", and only while the account is
        // set as capable; any other feature is answered with "F".
        const bool capable = account.m_Settings.m_Capable && (feature == ConferenceFeature || feature == "voice2");
        answer->AddTextChild("Capable", capable ? "T" : "F");
        answer->AddTextChild("Version", account.m_Settings.m_Version);
        Send(to, from, std::move(answer));
    } else if (name == ConferenceKind::CapabilityAnswer) {
        // The answer names no room, so it goes to all of the account's rooms; answers about other
        // features are ignored.
        if (ChildElementText(root, "Feature") == ConferenceFeature)
            BroadcastConferenceMessage(to, std::move(message));
    } else if (name == ConferenceKind::Invitation || name == ConferenceKind::AutoInvitation) {
        if (sender)
            OnInvitation(from, to, root, name == ConferenceKind::AutoInvitation);
    } else if (name == ConferenceKind::ListRequest) {
        if (sender && ElementText(root) == ConferenceListRequestText)
            Send(to, from, BuildConferenceListFor(to, *sender));
    } else if (name == ConferenceKind::List) {
        account.m_LastList = ReadConferenceList(root);
    }
}

// Dispatch calls this only when the sender is a contact of the receiver, and the use of sender
// below relies on it.
void CConferenceSimulation::OnInvitation(std::int32_t from, std::int32_t to, const CXmlNode& root, bool automatic)
{
    CXmlMessage reader(const_cast<CXmlNode*>(&root));
    const std::string requester = reader.TakeChildText("BuddyID");
    CPendingInvitation invitation;
    invitation.m_InviterId = from;
    invitation.m_InviterName = reader.TakeChildText("BuddyName");
    invitation.m_RoomId = reader.TakeChildText("ChatRoomID");
    invitation.m_RoomName = reader.TakeChildText("ChatRoomName");
    // The ID written in the message must be that of the actual sender: an invitation from 5 that
    // names 7 is dropped without an answer.
    if (ReadConferenceUserId(requester) != from)
        return;
    const auto answer = [&](const char* letter) { Send(to, from, BuildConferenceResponse(invitation.m_RoomId, letter)); };
    // Membership is tested before being a guest: if the inviter is already in the room, the answer
    // is AlreadyMember, and only otherwise can a guest of that room answer OtherHost.
    if (IsConferenceMember(to, invitation.m_RoomId, from)) {
        answer(ConferenceAnswer::AlreadyMember);
        return;
    }
    if (IsConferenceGuest(to, invitation.m_RoomId)) {
        answer(ConferenceAnswer::OtherHost);
        return;
    }
    CAccount& account = Account(to);
    const ContactPtr sender = account.m_Contacts.FindContact(from);
    // An automatic invitation is accepted only if it matches an earlier RequestInvitation. An
    // ordinary one depends on the auto-accept settings, which can leave out temporary contacts.
    const bool accept =
        automatic ? GetConferenceInviteRequests(to).Take(from, invitation.m_RoomId, m_Now)
                  : account.m_Settings.m_AutoAccept &&
                        (!account.m_Settings.m_AutoAcceptContactsOnly || !sender->IsTemporary());
    if (accept) {
        // The answer is sent before the room opens, so it goes ahead of whatever the new room's
        // model sends to the inviter.
        answer(ConferenceAnswer::Joins);
        Join(to, invitation);
    } else if (!automatic) {
        account.m_Pending.push_back(invitation);
    }
}

void CConferenceSimulation::Join(std::int32_t accountId, const CPendingInvitation& invitation)
{
    // The lambda runs only when a new room is needed. The model is opened as guest before the room
    // is registered, so no routed message can reach a model that is not open yet.
    JoinConferenceRoom(accountId, invitation.m_InviterId, invitation.m_InviterName, invitation.m_RoomId,
                       [&]() -> CConferenceRoom* {
                           CRoom& room = OpenRoom(accountId, invitation.m_RoomId, invitation.m_RoomName);
                           room.Show(room.m_Model->OpenAsGuest(invitation.m_InviterId, invitation.m_InviterName));
                           RegisterConference(accountId, room);
                           return &room;
                       });
}
