/*
 * Keeps three tables per account: open rooms, conference list windows and pending invitation
 * requests. A message or notice for a room is looked up here, wrapped in a heap event and posted.
 * When the room's turn comes, HandleConferenceEvent unwraps the event and turns it into a call on
 * the model, whose effects go back to the room. The tables hold plain pointers to rooms and
 * windows, so each must be unregistered before it is destroyed. An account's entry in the room and
 * window tables goes with its last member.
 */
#include "conversations/ConferenceRegistry.h"

#include "conversations/ConversationEvents.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/MessageDispatcher.h"
#include "session/SessionEvents.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::unordered_map<std::int32_t, std::vector<CConferenceRoom*>>& Rooms()
{
    // Built on first use, so it does not depend on the order in which other files' statics are set
    // up. The 100 is a starting bucket count, not a limit on accounts.
    static std::unordered_map<std::int32_t, std::vector<CConferenceRoom*>> rooms(100);
    return rooms;
}

std::unordered_map<std::int32_t, std::unordered_map<std::int32_t, wxEvtHandler*>>& ListWindows()
{
    static std::unordered_map<std::int32_t, std::unordered_map<std::int32_t, wxEvtHandler*>> windows(100);
    return windows;
}

std::unordered_map<std::int32_t, CConferenceInviteRequests>& InviteRequests()
{
    static std::unordered_map<std::int32_t, CConferenceInviteRequests> requests;
    return requests;
}

// The account's rooms without making an entry for an account that has none.
const std::vector<CConferenceRoom*>* RoomsOf(std::int32_t accountId)
{
    const auto found = Rooms().find(accountId);
    return found == Rooms().end() ? nullptr : &found->second;
}

void PostMessage(CConferenceRoom& room, std::unique_ptr<CXmlDocument> message)
{
    // The sender is read before the document moves into the event, as the pointer is empty
    // afterwards. Callers must have passed the message through IsElement, because the root is used
    // unchecked.
    const std::int32_t senderId =
        ReadConferenceUserId(message->GetRoot()->GetPropVal("BuddyID", std::string()));
    auto* event = new CSessionEvent(EVT_XML_MESSAGE, senderId);
    event->SetPayload(std::move(message));
    room.Post(event);
}

bool IsElement(const std::unique_ptr<CXmlDocument>& message)
{
    // The tests run from left to right, so a null message or a document with no root gives false
    // before anything is dereferenced.
    return message && message->GetRoot() && message->GetRoot()->GetKind() == CXmlNode::Element;
}

} // namespace

bool RegisterConference(std::int32_t accountId, CConferenceRoom& room)
{
    const std::string& roomId = room.GetModel().GetRoomId();
    // The duplicate test compares the ID that the model reports now, so the model needs its final
    // room ID before the room is registered.
    if (FindConference(accountId, roomId))
        return false;
    Rooms()[accountId].push_back(&room);
    return true;
}

void UnregisterConference(std::int32_t accountId, const CConferenceRoom& room)
{
    const auto found = Rooms().find(accountId);
    if (found == Rooms().end())
        return;
    std::vector<CConferenceRoom*>& rooms = found->second;
    // Matches by address and never asks the room for its ID. A room that was refused at
    // registration, or has already been removed, therefore leaves the others untouched.
    rooms.erase(std::remove(rooms.begin(), rooms.end(), &room), rooms.end());
    if (rooms.empty())
        Rooms().erase(found);
}

CConferenceRoom* FindConference(std::int32_t accountId, const std::string& roomId)
{
    if (const std::vector<CConferenceRoom*>* rooms = RoomsOf(accountId))
        for (CConferenceRoom* room : *rooms)
            if (room->GetModel().GetRoomId() == roomId)
                return room;
    return nullptr;
}

std::vector<CConferenceRoom*> GetConferences(std::int32_t accountId)
{
    const std::vector<CConferenceRoom*>* rooms = RoomsOf(accountId);
    // Returns a copy of the list, so a caller can loop while rooms register or unregister. The
    // copy does not keep the rooms themselves alive.
    return rooms ? *rooms : std::vector<CConferenceRoom*>();
}

void RouteConferenceMessage(std::int32_t accountId, std::unique_ptr<CXmlDocument> message)
{
    if (!IsElement(message))
        return;
    if (CConferenceRoom* room = FindConference(accountId, message->GetRoot()->GetPropVal("ID", std::string())))
        PostMessage(*room, std::move(message));
}

void BroadcastConferenceMessage(std::int32_t accountId, std::unique_ptr<CXmlDocument> message)
{
    if (!IsElement(message))
        return;
    // PostMessage moves its document into the event, hence a fresh copy for each room; the
    // original is freed on return.
    for (CConferenceRoom* room : GetConferences(accountId))
        PostMessage(*room, std::make_unique<CXmlDocument>(*message));
}

void PostToConferences(std::int32_t accountId, const std::function<wxEvent*()>& make)
{
    // The builder runs once per room because Post hands the event over to that room. A null result
    // skips only the room it was built for.
    for (CConferenceRoom* room : GetConferences(accountId))
        if (wxEvent* event = make())
            room->Post(event);
}

bool IsConferenceMember(std::int32_t accountId, const std::string& roomId, std::int32_t userId)
{
    CConferenceRoom* room = FindConference(accountId, roomId);
    return room && room->GetModel().IsMember(userId);
}

bool IsConferenceGuest(std::int32_t accountId, const std::string& roomId)
{
    CConferenceRoom* room = FindConference(accountId, roomId);
    return room && room->GetModel().IsGuest();
}

std::unique_ptr<CXmlMessage> BuildConferenceListFor(std::int32_t accountId, const CContact& requester)
{
    std::vector<CConferenceListEntry> entries;
    for (CConferenceRoom* room : GetConferences(accountId)) {
        const CConferenceModel& model = room->GetModel();
        if (model.IsListedTo(requester))
            entries.push_back({model.GetRoomName(), model.GetRoomId(), model.GetHostId(), model.GetHostName()});
    }
    return BuildConferenceList(entries);
}

std::vector<std::string> GetConferenceNames(std::int32_t accountId)
{
    std::vector<std::string> names;
    for (CConferenceRoom* room : GetConferences(accountId))
        names.push_back(room->GetModel().GetRoomName());
    return names;
}

bool ConferenceNameExists(std::int32_t accountId, const std::string& roomName)
{
    const std::vector<std::string> names = GetConferenceNames(accountId);
    return std::find(names.begin(), names.end(), roomName) != names.end();
}

bool InviteToConference(std::int32_t accountId, const std::string& roomName, const std::vector<ContactPtr>& contacts)
{
    for (CConferenceRoom* room : GetConferences(accountId)) {
        if (room->GetModel().GetRoomName() == roomName) {
            // The effects are carried out at once rather than queued. True means that a room of
            // that name was found, whatever the model did with the contacts.
            room->Show(room->GetModel().InviteContacts(contacts));
            return true;
        }
    }
    return false;
}

void RefreshConferenceToolbars(std::int32_t accountId)
{
    for (CConferenceRoom* room : GetConferences(accountId))
        room->RefreshToolbar();
}

void DestroyConferences(std::int32_t accountId)
{
    // Each room leaves the registry as it goes.
    for (CConferenceRoom* room : GetConferences(accountId)) {
        // Taking the room out first means lookups no longer find it while it closes, and a second
        // unregistration from Close does nothing. The loop needs the copied list, since this call
        // shrinks the registered one.
        UnregisterConference(accountId, *room);
        room->Close();
    }
    ClearConferenceInviteRequests(accountId);
}

bool RegisterConferenceList(std::int32_t accountId, std::int32_t contactId, wxEvtHandler& window)
{
    if (FindConferenceList(accountId, contactId))
        return false;
    ListWindows()[accountId][contactId] = &window;
    return true;
}

void UnregisterConferenceList(std::int32_t accountId, std::int32_t contactId, const wxEvtHandler& window)
{
    const auto account = ListWindows().find(accountId);
    if (account == ListWindows().end())
        return;
    const auto found = account->second.find(contactId);
    // Only the window that holds the slot can clear it, so a second window refused by
    // RegisterConferenceList cannot remove the first when it goes.
    if (found != account->second.end() && found->second == &window)
        account->second.erase(found);
    if (account->second.empty())
        ListWindows().erase(account);
}

wxEvtHandler* FindConferenceList(std::int32_t accountId, std::int32_t contactId)
{
    const auto account = ListWindows().find(accountId);
    if (account == ListWindows().end())
        return nullptr;
    const auto found = account->second.find(contactId);
    return found == account->second.end() ? nullptr : found->second;
}

void RouteConferenceListReply(std::int32_t accountId, std::unique_ptr<CXmlDocument> message)
{
    if (!IsElement(message))
        return;
    const std::int32_t senderId = ReadConferenceUserId(message->GetRoot()->GetPropVal("BuddyID", std::string()));
    // A sender ID of zero or below is never looked up, and the reply is dropped.
    wxEvtHandler* window = senderId > 0 ? FindConferenceList(accountId, senderId) : nullptr;
    if (!window)
        return;
    auto* event = new CSessionEvent(EVT_XML_MESSAGE, senderId);
    event->SetPayload(std::move(message));
    // wxQueueEvent takes ownership of the event and delivers it later from the event loop.
    wxQueueEvent(window, event);
}

CConferenceRoom* JoinConferenceRoom(std::int32_t accountId, std::int32_t hostId, const std::string& hostName,
                                    const std::string& roomId, const std::function<CConferenceRoom*()>& open)
{
    // An open room is reused, so `open` runs only when the lookup fails; an empty `open` gives
    // null.
    if (CConferenceRoom* room = FindConference(accountId, roomId)) {
        room->Show(room->GetModel().Rejoin(hostId, hostName));
        return room;
    }
    return open ? open() : nullptr;
}

CConferenceEffects HandleConferenceEvent(CConferenceModel& model, wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    const auto* command = dynamic_cast<wxCommandEvent*>(&event);
    // The peer and contact events carry the user ID as their int; an event that is not a command
    // event yields 0.
    const std::int32_t userId = command ? command->GetInt() : 0;
    if (type == EVT_XML_MESSAGE) {
        // The document is held here until Receive returns, which keeps the reference to its root
        // valid during the call.
        const std::unique_ptr<CXmlDocument> message = TakeMessageDocument(event);
        if (!IsElement(message))
            return {};
        const CXmlNode& root = *message->GetRoot();
        return model.Receive(ReadConferenceUserId(root.GetPropVal("BuddyID", std::string())), root);
    }
    if (type == EVT_PEER_CONNECTED)
        return model.OnPeerConnected(userId);
    if (type == EVT_PEER_CONNECT_FAILED)
        return model.OnPeerConnectFailed(userId);
    if (type == EVT_PEER_DISCONNECTED)
        return model.OnPeerDisconnected(userId);
    if (type == EVT_CONTACT_CHANGED)
        return model.OnContactChanged(userId);
    if (type == EVT_CONTACT_RENAMED) {
        const std::unique_ptr<CXmlDocument> notice = TakeEventPayload<CXmlDocument>(event);
        if (IsElement(notice)) {
            CXmlMessage rename(*notice);
            const std::string oldName = rename.TakeChildText("OldName");
            const std::string newName = rename.TakeChildText("NewName");
            model.OnGroupRenamed(oldName, newName);
        }
    }
    return {};
}

void CConferenceInviteRequests::Add(std::int32_t hostId, const std::string& roomId, std::int64_t now)
{
    // Requests are appended as they come, so the front is the oldest: with 64 held, adding another
    // drops the first and leaves 64. Repeated requests for one room are kept separately, and each
    // can be taken once.
    if (m_Requests.size() >= MaxRequests)
        m_Requests.erase(m_Requests.begin());
    m_Requests.push_back({hostId, roomId, now});
}

bool CConferenceInviteRequests::Take(std::int32_t hostId, const std::string& roomId, std::int64_t now)
{
    // Stale requests of every host are purged before the search. One made at 1000 still counts at
    // 1300 and is gone at 1301. One dated later than `now`, as after the clock was set back, is
    // dropped too.
    m_Requests.erase(std::remove_if(m_Requests.begin(), m_Requests.end(),
                                    [now](const CRequest& request) {
                                        return now - request.m_Time > ExpirySeconds || now < request.m_Time;
                                    }),
                     m_Requests.end());
    const auto found = std::find_if(m_Requests.begin(), m_Requests.end(), [&](const CRequest& request) {
        return request.m_HostId == hostId && request.m_RoomId == roomId;
    });
    if (found == m_Requests.end())
        return false;
    m_Requests.erase(found);
    return true;
}

CConferenceInviteRequests& GetConferenceInviteRequests(std::int32_t accountId)
{
    // Creates an empty set on first use. The reference stays good when other accounts are added,
    // but not after ClearConferenceInviteRequests for this account.
    return InviteRequests()[accountId];
}

void ClearConferenceInviteRequests(std::int32_t accountId)
{
    InviteRequests().erase(accountId);
}
