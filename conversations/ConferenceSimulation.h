#pragma once
// An in-memory network of accounts that hold conferences, for the conference tests, the fuzz
// target and benchmarks: no window, no socket, no wx event loop.
//
// Each account has a contact list and its conference models, registered in the conference
// registry under its user id as windows are, each in a stand-in room that records what a window
// would show. The simulation stands in for the accounts' sessions and direct connections: what a
// model sends is written out and read back as the receiving connection reads it (the sender's
// "BuddyID" stamped on the root), and handed to the receiver's share of the dispatcher: "ChatRoom"
// to its room, capability questions answered, capability answers broadcast, invitations answered
// (joined at once, or kept for the test to answer as the invitation window would), list requests
// answered from the registry.
//
// A direct connection between two accounts comes up on the first send when the two can reach each
// other (EVT_PEER_CONNECTED to the rooms of both), else it fails (EVT_PEER_CONNECT_FAILED to the
// rooms of the sender); the test can make an open connection fail or close. An account reaches
// itself over its loopback at once. Everything happens one step at a time in the order it was
// queued: elements in flight, connection attempts and events posted to rooms. Elements to a user
// that the sender does not know as a contact, or over a failed connection, are dropped.
#include "conversations/ConferenceModel.h"
#include "conversations/ConferenceRegistry.h"
#include "session/ContactList.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class wxEvent;

class CConferenceSimulation
{
public:
    struct CAccountSettings
    {
        CConferenceSettings m_Conference;
        // A manual invitation is joined at once (from any sender when not "contacts only");
        // otherwise it waits for AnswerInvitation.
        bool m_AutoAccept = true;
        bool m_AutoAcceptContactsOnly = false;
        // The account's answer to a capability question about conferences.
        bool m_Capable = true;
        std::string m_Version = "0";
    };

    // A manual invitation waiting for the user.
    struct CPendingInvitation
    {
        std::int32_t m_InviterId = 0;
        std::string m_InviterName;
        std::string m_RoomId;
        std::string m_RoomName;
    };

    explicit CConferenceSimulation(std::int64_t now = 1700000000);
    ~CConferenceSimulation();
    CConferenceSimulation(const CConferenceSimulation&) = delete;
    CConferenceSimulation& operator=(const CConferenceSimulation&) = delete;

    // ---- The network ----
    void AddAccount(std::int32_t userId, const std::string& username);
    void AddAccount(std::int32_t userId, const std::string& username, const CAccountSettings& settings);
    CAccountSettings& Settings(std::int32_t account);
    // `owner` lists `contact` in the group (empty: as a temporary contact), online, under the
    // alias (empty: the contact's username).
    void AddContact(std::int32_t owner, std::int32_t contact, const std::string& group = "Friends",
                    const std::string& alias = std::string());
    // Each lists the other.
    void Befriend(std::int32_t a, std::int32_t b);
    CContactList& Contacts(std::int32_t account);
    // Whether a direct connection between the two can be made (both ways; by default it can).
    void SetReachable(std::int32_t a, std::int32_t b, bool reachable);
    // The open connection between the two fails: EVT_PEER_CONNECT_FAILED to the rooms of both;
    // it stays failed until Restore.
    void Fail(std::int32_t a, std::int32_t b);
    // The open connection closes: EVT_PEER_DISCONNECTED to the rooms of both.
    void Lose(std::int32_t a, std::int32_t b);
    void Restore(std::int32_t a, std::int32_t b);
    bool IsConnected(std::int32_t from, std::int32_t to) const;
    void Advance(std::int64_t seconds) { m_Now += seconds; }
    std::int64_t Now() const { return m_Now; }

    // ---- What the users do ----
    // Creates a room hosted by the account and invites the users; its room ID.
    std::string Create(std::int32_t account, const std::string& roomName, const std::vector<std::int32_t>& invitees);
    void Invite(std::int32_t account, const std::string& roomId, const std::vector<std::int32_t>& invitees);
    // Types and sends a text as the conference window does; the check's outcome.
    CConferenceSendCheck::EResult Say(std::int32_t account, const std::string& roomId, const std::string& text);
    // Draws: a whiteboard command element (its XML) goes up to the host.
    void Draw(std::int32_t account, const std::string& roomId, const std::string& commandXml);
    void Kick(std::int32_t account, const std::string& roomId, std::int32_t userId);
    void CleanList(std::int32_t account, const std::string& roomId);
    // The window closes.
    void Close(std::int32_t account, const std::string& roomId);
    // Asks the lister for its conference list ("ChatRoomListReq").
    void RequestList(std::int32_t account, std::int32_t lister);
    // Picks a room of the list: "InviteMe" to the lister, and the automatic invitation expected.
    void RequestInvitation(std::int32_t account, std::int32_t lister, const std::string& roomId);
    const std::vector<CPendingInvitation>& PendingInvitations(std::int32_t account);
    // "&Join" or "&Decline" on the account's waiting invitation to the room from the inviter.
    bool AnswerInvitation(std::int32_t account, std::int32_t inviter, const std::string& roomId, bool join);
    // Bytes as the connection from `from` hands them to `to` (whatever `from` could send).
    void Inject(std::int32_t from, std::int32_t to, const std::string& bytes);

    // Carries out queued steps until nothing is left or `maxSteps` were taken; the steps taken.
    std::size_t Run(std::size_t maxSteps = 100000);
    bool IsQuiet() const { return m_Queue.empty(); }

    // ---- What can be seen ----
    CConferenceModel* Model(std::int32_t account, const std::string& roomId);
    // The lines of the room's display: "* " and a notice, or "name: text" for a message.
    std::vector<std::string> Display(std::int32_t account, const std::string& roomId);
    // Every effect the room was asked to carry out, in order.
    const CConferenceEffects& Effects(std::int32_t account, const std::string& roomId);
    // The whiteboard commands the room's whiteboard took (their names).
    std::vector<std::string> WhiteboardCommands(std::int32_t account, const std::string& roomId);
    // The last conference list the account received.
    std::vector<CConferenceListEntry> LastList(std::int32_t account) const;
    // Every element delivered, in order, as its bytes went.
    struct CDelivery
    {
        std::int32_t m_From = 0;
        std::int32_t m_To = 0;
        std::string m_Bytes;
    };
    const std::vector<CDelivery>& Trace() const { return m_Trace; }
    void ClearTrace() { m_Trace.clear(); }
    // Elements the models handed to connections (dropped ones included).
    std::size_t SentCount() const { return m_SentCount; }
    std::vector<std::int32_t> Accounts() const;
    std::vector<std::string> RoomIds(std::int32_t account) const;

private:
    class CRoom;
    struct CAccount;
    enum class ELink
    {
        Down,
        Connecting,
        Up,
        Failed
    };
    struct CLink
    {
        ELink m_State = ELink::Down;
        bool m_Reachable = true;
        // Elements waiting for the connection: (from, to, bytes).
        std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> m_Held;
    };
    struct CStep
    {
        enum EKind
        {
            Deliver,
            Connect,
            RoomEvent
        };
        EKind m_Kind = Deliver;
        std::int32_t m_From = 0;
        std::int32_t m_To = 0;
        std::string m_Bytes;
        CRoom* m_Room = nullptr;
        std::unique_ptr<wxEvent> m_Event;
    };

    CAccount& Account(std::int32_t userId);
    CRoom* Room(std::int32_t account, const std::string& roomId);
    CLink& Link(std::int32_t a, std::int32_t b);
    const CLink* FindLink(std::int32_t a, std::int32_t b) const;
    CConferenceEnvironment Environment(std::int32_t account);
    CRoom& OpenRoom(std::int32_t account, const std::string& roomId, const std::string& roomName);
    void Send(std::int32_t from, std::int32_t to, std::unique_ptr<CXmlMessage> message);
    void PostToRooms(std::int32_t account, int type, std::int32_t userId);
    void DropInFlight(std::int32_t a, std::int32_t b);
    // The connection between the two goes to the state; the event to the rooms of both.
    void Break(std::int32_t a, std::int32_t b, ELink state, int type);
    void Step(CStep& step);
    void Dispatch(std::int32_t from, std::int32_t to, const std::string& bytes);
    void OnInvitation(std::int32_t from, std::int32_t to, const CXmlNode& root, bool automatic);
    void Join(std::int32_t account, const CPendingInvitation& invitation);
    void CloseRoom(CRoom& room);

    std::int64_t m_Now;
    std::map<std::int32_t, std::unique_ptr<CAccount>> m_Accounts;
    std::map<std::pair<std::int32_t, std::int32_t>, CLink> m_Links;
    std::deque<CStep> m_Queue;
    std::set<CRoom*> m_LiveRooms;
    std::vector<CDelivery> m_Trace;
    std::size_t m_SentCount = 0;
};
