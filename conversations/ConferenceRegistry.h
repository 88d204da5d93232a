#pragma once
// The open conferences of every account, keyed by the account's user id and then by room ID, and
// the operations over them that the dispatcher, the contact list and the conference windows use.
//
// A conference enters the registry as a CConferenceRoom: the conference window (or a stand-in in
// tests and the simulation) that owns one CConferenceModel. The registry never owns a room; a room
// registers itself once its model is open and unregisters before it goes.
//
// Events for a room are queued to it (CConferenceRoom::Post), never handled at once, so that each
// room sees them in the order of arrival: EVT_XML_MESSAGE (payload: the CXmlDocument, whose root
// "BuddyID" the receiving connection stamped), EVT_PEER_CONNECTED, EVT_PEER_CONNECT_FAILED,
// EVT_PEER_DISCONNECTED and EVT_CONTACT_CHANGED (int: the user id), EVT_CONTACT_RENAMED (payload:
// a "GroupRename" document). The room takes the event and, when its turn comes, hands it to
// HandleConferenceEvent and carries out the effects (CConferenceRoom::Show). Every room of a
// broadcast gets an event and a message of its own. Main thread only.
#include "conversations/ConferenceModel.h"
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CXmlDocument;
class CXmlMessage;
class wxEvent;
class wxEvtHandler;

class CConferenceRoom
{
public:
    virtual ~CConferenceRoom() = default;
    virtual CConferenceModel& GetModel() = 0;
    // Takes the event and handles it later, after those posted before it.
    virtual void Post(wxEvent* event) = 0;
    // Carries out what the model asked for, in order (EConferenceEffect says what each means).
    virtual void Show(const CConferenceEffects& effects) = 0;
    // Leaves the room (the model's Leave) and goes away, leaving the registry.
    virtual void Close() = 0;
    // The preferences changed: the tool bar is built again.
    virtual void RefreshToolbar() {}
};

// ---- The registry ----
// Enters the room under the account and its model's room ID; false when that account already has
// a room of that ID.
bool RegisterConference(std::int32_t accountId, CConferenceRoom& room);
// Removes the room (when it is the one registered under its room ID).
void UnregisterConference(std::int32_t accountId, const CConferenceRoom& room);
CConferenceRoom* FindConference(std::int32_t accountId, const std::string& roomId);
// The account's rooms in the order they were opened.
std::vector<CConferenceRoom*> GetConferences(std::int32_t accountId);

// ---- For the dispatcher ----
// "ChatRoom": to the account's room whose ID is the root's "ID"; dropped when none.
void RouteConferenceMessage(std::int32_t accountId, std::unique_ptr<CXmlDocument> message);
// A capability answer: every room of the account gets its own copy; the message is freed.
void BroadcastConferenceMessage(std::int32_t accountId, std::unique_ptr<CXmlDocument> message);
// An event that `make` builds, to every room of the account (one each).
void PostToConferences(std::int32_t accountId, const std::function<wxEvent*()>& make);
bool IsConferenceMember(std::int32_t accountId, const std::string& roomId, std::int32_t userId);
bool IsConferenceGuest(std::int32_t accountId, const std::string& roomId);
// The "ChatRoomList" answer for the requester: the rooms listed to it, each with its host.
std::unique_ptr<CXmlMessage> BuildConferenceListFor(std::int32_t accountId, const CContact& requester);

// ---- For the contact list and the windows ----
// The names of the account's rooms in registry order (the "&Invite to Conference" items).
std::vector<std::string> GetConferenceNames(std::int32_t accountId);
bool ConferenceNameExists(std::int32_t accountId, const std::string& roomName);
// The first room of that name invites the contacts; false when there is none.
bool InviteToConference(std::int32_t accountId, const std::string& roomName, const std::vector<ContactPtr>& contacts);
void RefreshConferenceToolbars(std::int32_t accountId);
// Every room of the account leaves and goes (log-off).
void DestroyConferences(std::int32_t accountId);

// Joining a room as a guest: the account's open room of that ID joins again under the host;
// without one, `open` makes a new room (its model opened as a guest of the host, registered).
// The room, or null when none could be made.
CConferenceRoom* JoinConferenceRoom(std::int32_t accountId, std::int32_t hostId, const std::string& hostName,
                                    const std::string& roomId, const std::function<CConferenceRoom*()>& open);

// ---- Conference list windows: at most one per account and contact ----
// False when the account has one for the contact already.
bool RegisterConferenceList(std::int32_t accountId, std::int32_t contactId, wxEvtHandler& window);
void UnregisterConferenceList(std::int32_t accountId, std::int32_t contactId, const wxEvtHandler& window);
wxEvtHandler* FindConferenceList(std::int32_t accountId, std::int32_t contactId);
// "ChatRoomList": queued (EVT_XML_MESSAGE, the document as payload) to the list window of the
// sender (the root's "BuddyID"); dropped when there is none.
void RouteConferenceListReply(std::int32_t accountId, std::unique_ptr<CXmlDocument> message);

// What a room does with one of its queued events.
CConferenceEffects HandleConferenceEvent(CConferenceModel& model, wxEvent& event);

// ---- Invitations the user asked for ----
// A user who asks a host for an invitation ("InviteMe") expects an automatic one for a while; an
// automatic invitation is taken without asking only when expected, and only once per request.
class CConferenceInviteRequests
{
public:
    static constexpr std::int64_t ExpirySeconds = 5 * 60;
    // Requests kept per account; the oldest goes first.
    static constexpr std::size_t MaxRequests = 64;

    void Add(std::int32_t hostId, const std::string& roomId, std::int64_t now);
    // Whether one is expected now; it is used up.
    bool Take(std::int32_t hostId, const std::string& roomId, std::int64_t now);

private:
    struct CRequest
    {
        std::int32_t m_HostId;
        std::string m_RoomId;
        std::int64_t m_Time;
    };
    std::vector<CRequest> m_Requests;
};

CConferenceInviteRequests& GetConferenceInviteRequests(std::int32_t accountId);
// Forgets the account's requests (log-off).
void ClearConferenceInviteRequests(std::int32_t accountId);
