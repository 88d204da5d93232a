// Conferences plugged into a logged-in account: the dispatcher's conference entries answered from
// the open rooms, connection and contact events fanned out to them, the contact list's entries,
// and a model made from the account's preferences and macros.
#include "conversations/ConferenceSeams.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationSeams.h"
#include "peer/DirectConnectionServices.h"
#include "tests/session/DispatcherFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace DispatchTest;

namespace {

// A conference window that keeps what it is given.
class CRecordingRoom : public CConferenceRoom
{
public:
    // The model is built from a real account, unlike a model with a hand-made environment. Show is
    // virtual, but during construction the call reaches this class's own version, and the members
    // it uses are already set up. Opening comes before registration, so the registry sees a room
    // whose model is ready.
    CRecordingRoom(CClientCore& account, const CConferenceOpening& opening) : m_AccountId(account.GetUserId())
    {
        m_Model = MakeConferenceModel(account, opening.m_RoomId, opening.m_RoomName, {});
        Show(opening.m_AsHost ? m_Model->OpenAsHost() : m_Model->OpenAsGuest(opening.m_HostId, opening.m_HostName));
        RegisterConference(m_AccountId, *this);
    }
    ~CRecordingRoom() override { UnregisterConference(m_AccountId, *this); }

    CConferenceModel& GetModel() override { return *m_Model; }
    void Post(wxEvent* event) override { m_Events.emplace_back(event); }
    void Show(const CConferenceEffects& effects) override
    {
        // The effects of all calls run together in one list, so the borders between calls are
        // lost.
        m_Effects.insert(m_Effects.end(), effects.begin(), effects.end());
    }
    void Close() override
    {
        m_Closed = true;
        // The model leaves while the room is still registered, and the room goes out of the
        // registry after that.
        m_Model->Leave();
        UnregisterConference(m_AccountId, *this);
    }
    // Handles what was posted, as the window does when its turn comes.
    void HandlePosted()
    {
        // Posting and handling are kept apart so that a test can look at the model in between. The
        // events are handled in the order they were posted, then dropped, so a later check for an
        // empty queue concerns new events alone.
        for (auto& event : m_Events)
            Show(HandleConferenceEvent(*m_Model, *event));
        m_Events.clear();
    }
    // Reads the types in posting order and leaves the events in the queue.
    std::vector<wxEventType> PostedTypes() const
    {
        std::vector<wxEventType> types;
        for (const auto& event : m_Events)
            types.push_back(event->GetEventType());
        return types;
    }

    std::int32_t m_AccountId;
    std::unique_ptr<CConferenceModel> m_Model;
    std::vector<std::unique_ptr<wxEvent>> m_Events;
    CConferenceEffects m_Effects;
    bool m_Closed = false;
};

class ConferenceSeamsTest : public ::testing::Test
{
protected:
    ConferenceSeamsTest()
    {
        // The install calls and the hooks below fill function tables that live outside the
        // fixture. Whatever is set here stays set until the destructor puts empty tables back.
        InstallConversations();
        InstallConferences();
        // Takes the place of the real window. m_Rooms owns the room and the caller gets a plain
        // pointer; the vector holds unique_ptrs, so that pointer stays good when more rooms are
        // added.
        GetConferenceWindowHooks().m_OpenConference = [this](CClientCore& account, const CConferenceOpening& opening,
                                                             wxWindow*) {
            m_Rooms.push_back(std::make_unique<CRecordingRoom>(account, opening));
            return m_Rooms.back().get();
        };
        // An invitation is just written down, as in "RoomLunch5 from 202", so nothing is answered
        // unless the test does it.
        GetConferenceWindowHooks().m_OpenInvitation = [this](CClientCore&, const CConferenceInvitation& invitation,
                                                             wxWindow*) {
            m_Invitations.push_back(invitation.m_RoomId + " from " + std::to_string(invitation.m_RequesterId));
        };
        // Bob and Carol are online and connected from the start. An invitation can therefore go
        // straight to the capability question without first waiting for a connection.
        m_Bench.Contact(kBob)->SetOnline(true, 1);
        m_Bench.Contact(kCarol)->SetOnline(true, 1);
        m_Bench.Connect(kBob);
        m_Bench.Connect(kCarol);
    }

    ~ConferenceSeamsTest() override
    {
        // The rooms go first, while the account and the tables they were made with are still
        // there. The hooks hold this pointer and must be replaced before the fixture ends.
        // Invitation requests are kept per account outside the fixture, so a request left over
        // could make an invitation in the next test look expected.
        m_Rooms.clear();
        GetConferenceWindowHooks() = CConferenceWindowHooks();
        GetConversationImplementations() = CConversationImplementations();
        GetContactWindowServices() = CContactWindowServices();
        GetDirectConnectionServices() = CDirectConnectionServices();
        ClearConferenceInviteRequests(kOwnId);
    }

    CRecordingRoom& Room(std::size_t index) { return *m_Rooms.at(index); }

    // Declared before the rooms, so it is destroyed after them; their models were made from its
    // account.
    CDispatchBench m_Bench;
    std::vector<std::unique_ptr<CRecordingRoom>> m_Rooms;
    std::vector<std::string> m_Invitations;
};

TEST_F(ConferenceSeamsTest, CreatingInvitesAndTheDispatcherAnswersFromTheRooms)
{
    // The pointer returned is the one the hook gave, which shows that the room came from the hook.
    CConferenceRoom* room = CreateConference(*m_Bench.m_Account, "Plans", nullptr, {m_Bench.Contact(kBob)});
    ASSERT_EQ(room, &Room(0));
    const std::string roomId = Room(0).m_Model->GetRoomId();
    // rfind with position 0 can match at the start alone, so this tests the beginning of the ID.
    // The rest of the ID is not fixed, which is why the test reads it from the model.
    EXPECT_EQ(roomId.rfind("RoomPlans", 0), 0u);
    EXPECT_EQ(m_Bench.SentTexts(), std::vector<std::string>{"202 FeatureCapableRequest=chatroom"});
    EXPECT_EQ(Room(0).m_Model->FindMember(kBob)->m_State, EConferenceMemberState::AwaitingCapability);
    // A name already in use and an empty name are both refused.
    EXPECT_FALSE(CanCreateConference(*m_Bench.m_Account, "Plans"));
    EXPECT_TRUE(CanCreateConference(*m_Bench.m_Account, "Lunch"));
    EXPECT_FALSE(CanCreateConference(*m_Bench.m_Account, ""));

    // The capability answer goes to the room; the room invites.
    m_Bench.m_Sent.clear();
    // The dispatcher takes the bytes and posts them to the room. Nothing is sent and no state
    // changes until HandlePosted runs.
    m_Bench.Receive("<FeatureCapableResponse><Feature>chatroom</Feature><Capable>T</Capable><Version>0</Version>"
                    "</FeatureCapableResponse>",
                    kBob);
    Room(0).HandlePosted();
    EXPECT_EQ(m_Bench.SentTexts(),
              std::vector<std::string>{"202 ChatRoomReq{BuddyID=100,BuddyName=alice,ChatRoomID=" + roomId +
                                       ",ChatRoomName=Plans}"});

    // Bob joins; invited again, the account answers that he is a member.
    m_Bench.m_Sent.clear();
    // The answer "T" accepts the invitation and moves Bob to Joined once the room handles it.
    m_Bench.Receive("<ChatRoom ID=\"" + roomId + "\"><ChatRoomResp>T</ChatRoomResp></ChatRoom>", kBob);
    Room(0).HandlePosted();
    EXPECT_EQ(Room(0).m_Model->FindMember(kBob)->m_State, EConferenceMemberState::Joined);
    m_Bench.m_Sent.clear();
    // Now Bob invites the account to a room it already has and he is in. The dispatcher answers
    // "A" by itself from the registry: no HandlePosted is needed for this reply.
    m_Bench.Receive("<ChatRoomReq><BuddyID>202</BuddyID><BuddyName>bob</BuddyName><ChatRoomID>" + roomId +
                        "</ChatRoomID><ChatRoomName>Plans</ChatRoomName></ChatRoomReq>",
                    kBob);
    EXPECT_EQ(m_Bench.SentTexts(), std::vector<std::string>{"202 ChatRoom[ID=" + roomId + "]{ChatRoomResp=A}"});

    // An element for a room the account does not have is dropped.
    m_Bench.Receive("<ChatRoom ID=\"RoomNone\"><ChatRoomResp>T</ChatRoomResp></ChatRoom>", kBob);
    // HandlePosted emptied the queue earlier, so any event here would have come from the element
    // for RoomNone.
    EXPECT_TRUE(Room(0).m_Events.empty());
}

TEST_F(ConferenceSeamsTest, AnInvitationAskedForIsJoinedOnceWithoutAQuestion)
{
    // Two things happen: the request is remembered under Bob and RoomLunch5, and InviteMe is sent
    // to him. The remembered part is what later lets his automatic invitation through.
    RequestConferenceInvitation(*m_Bench.m_Account, m_Bench.Contact(kBob), "RoomLunch5");
    EXPECT_EQ(m_Bench.SentTexts(), std::vector<std::string>{"202 ChatRoom[ID=RoomLunch5]{InviteMe=}"});
    m_Bench.m_Sent.clear();
    const std::string automatic = "<ChatRoomReqAuto><BuddyID>202</BuddyID><BuddyName>bob</BuddyName><ChatRoomID>"
                                  "RoomLunch5</ChatRoomID><ChatRoomName>Lunch</ChatRoomName></ChatRoomReqAuto>";
    m_Bench.Receive(automatic, kBob);
    ASSERT_EQ(m_Rooms.size(), 1u);
    EXPECT_EQ(Room(0).m_Model->GetHostId(), kBob);
    // Accepting is not enough to be confirmed. The "T" has been sent, but nothing has come back
    // from Bob yet.
    EXPECT_FALSE(Room(0).m_Model->IsConfirmed());
    EXPECT_EQ(m_Bench.SentTexts(), std::vector<std::string>{"202 ChatRoom[ID=RoomLunch5]{ChatRoomResp=T}"});
    // Carol did not list it: her automatic invitation to the same room is not taken, and Bob's
    // second one finds the account his guest already.
    m_Bench.m_Sent.clear();
    // Carol's invitation names RoomOther, which was asked of nobody. It is dropped without a room,
    // a question or an answer, so she cannot tell from a reply that it arrived.
    m_Bench.Receive("<ChatRoomReqAuto><BuddyID>303</BuddyID><BuddyName>carol</BuddyName><ChatRoomID>RoomOther"
                    "</ChatRoomID><ChatRoomName>Other</ChatRoomName></ChatRoomReqAuto>",
                    kCarol);
    EXPECT_EQ(m_Rooms.size(), 1u);
    EXPECT_TRUE(m_Bench.SentTexts().empty());
    // The request was used up by the first invitation, yet this one is answered, since the account
    // is already in the room as Bob's guest.
    m_Bench.Receive(automatic, kBob);
    EXPECT_EQ(m_Bench.SentTexts(), std::vector<std::string>{"202 ChatRoom[ID=RoomLunch5]{ChatRoomResp=A}"});
}

TEST_F(ConferenceSeamsTest, JoiningFromTheInvitationWindow)
{
    // The invitation is filled in by hand with the same values as the element received below,
    // because the hook keeps just a line of text and not the invitation itself.
    CConferenceInvitation invitation;
    invitation.m_RequesterId = kBob;
    invitation.m_Requester = m_Bench.Contact(kBob);
    invitation.m_InviterName = "bob";
    invitation.m_RoomId = "RoomLunch5";
    invitation.m_RoomName = "Lunch";
    // A plain ChatRoomReq asks the user, unlike ChatRoomReqAuto: the invitation hook is called and
    // no room opens.
    m_Bench.Receive("<ChatRoomReq><BuddyID>202</BuddyID><BuddyName>bob</BuddyName><ChatRoomID>RoomLunch5"
                    "</ChatRoomID><ChatRoomName>Lunch</ChatRoomName></ChatRoomReq>",
                    kBob);
    EXPECT_EQ(m_Invitations, std::vector<std::string>{"RoomLunch5 from 202"});
    // Declining sends "F" and leaves nothing behind that blocks the room, so the same invitation
    // can still be joined afterwards. The two answers go out in the order of the calls.
    DeclineConferenceInvitation(*m_Bench.m_Account, invitation);
    EXPECT_TRUE(JoinConferenceInvitation(*m_Bench.m_Account, invitation, nullptr));
    EXPECT_EQ(m_Bench.SentTexts(), (std::vector<std::string>{"202 ChatRoom[ID=RoomLunch5]{ChatRoomResp=F}",
                                                             "202 ChatRoom[ID=RoomLunch5]{ChatRoomResp=T}"}));
    ASSERT_EQ(m_Rooms.size(), 1u);
    EXPECT_EQ(Room(0).m_Model->GetRoomName(), "Lunch");

    // A second invitation to the same room from Carol, joined: the open room rejoins under her.
    invitation.m_RequesterId = kCarol;
    invitation.m_Requester = m_Bench.Contact(kCarol);
    // The room is open already, so the hook that makes rooms is not used: the count stays at 1 and
    // the host changes from Bob to Carol.
    EXPECT_TRUE(JoinConferenceInvitation(*m_Bench.m_Account, invitation, nullptr));
    EXPECT_EQ(m_Rooms.size(), 1u);
    EXPECT_EQ(Room(0).m_Model->GetHostId(), kCarol);

    // Just the ID changes and the contact is still Carol's, so the refusal rests on the requester
    // being the account itself.
    invitation.m_RequesterId = kOwnId;
    EXPECT_FALSE(JoinConferenceInvitation(*m_Bench.m_Account, invitation, nullptr));
}

TEST_F(ConferenceSeamsTest, ConnectionAndContactEventsReachEveryRoom)
{
    CreateConference(*m_Bench.m_Account, "Plans", nullptr, {});
    CreateConference(*m_Bench.m_Account, "Lunch", nullptr, {});
    ASSERT_EQ(m_Rooms.size(), 2u);
    // Each call enters through the table or function that the rest of the client uses, so this
    // checks the wiring and not merely the broadcast. The events stay queued, and their types must
    // match these five calls in order, once in each room.
    GetSessionServices().m_PeerConnected(*m_Bench.m_Account, kBob);
    GetDirectConnectionServices().m_PeerConnectFailed(*m_Bench.m_Account, kBob);
    GetDirectConnectionServices().m_PeerDisconnected(*m_Bench.m_Account, kBob);
    NotifyContactChanged(*m_Bench.m_Account, kBob);
    NotifyGroupRenamed(*m_Bench.m_Account, "Old", "New");
    const std::vector<wxEventType> expected = {EVT_PEER_CONNECTED, EVT_PEER_CONNECT_FAILED, EVT_PEER_DISCONNECTED,
                                               EVT_CONTACT_CHANGED, EVT_CONTACT_RENAMED};
    EXPECT_EQ(Room(0).PostedTypes(), expected);
    EXPECT_EQ(Room(1).PostedTypes(), expected);

    // Log-off: every room leaves and goes.
    GetContactWindowServices().m_DestroyConferenceWindows(*m_Bench.m_Account);
    EXPECT_TRUE(Room(0).m_Closed && Room(1).m_Closed);
    EXPECT_TRUE(GetConferences(kOwnId).empty());
}

TEST_F(ConferenceSeamsTest, TheListOfRoomsForARequester)
{
    CreateConference(*m_Bench.m_Account, "Plans", nullptr, {});
    // Self-invitation is off by default, so the room is left out. The requester still gets an
    // answer, an empty list.
    m_Bench.Receive("<ChatRoomListReq>sendlist</ChatRoomListReq>", kBob);
    EXPECT_EQ(m_Bench.SentTexts(), std::vector<std::string>{"202 ChatRoomList"});
    m_Bench.m_Sent.clear();
    // The room was opened before this change and is listed after it, so the preference is read
    // when the list is asked for and not copied when the room is made.
    m_Bench.m_Account->GetPreferences().m_ContactListClient.m_AllowSelfInvite = true;
    m_Bench.Receive("<ChatRoomListReq>sendlist</ChatRoomListReq>", kBob);
    const std::string roomId = Room(0).m_Model->GetRoomId();
    EXPECT_EQ(m_Bench.SentTexts(),
              std::vector<std::string>{"202 ChatRoomList{ChatRoom[Name=Plans]{ChatID=" + roomId +
                                       ",BuddyID=100,BuddyName=alice}}"});
}

TEST_F(ConferenceSeamsTest, TheAccountsMacrosAreExpandedBeforeThePasswordIsLookedFor)
{
    // The typed text holds "/pw" and not the word itself. With macros on, the check sees "mine is
    // secret" and refuses it.
    m_Bench.m_Account->GetPreferences().m_Macros.Add("/pw", "secret");
    m_Bench.m_Account->GetPreferences().m_Chat.SetPWProtect(0);
    bool macrosDisabled = false;
    // The first callback tells the model whether macros are off. It refers to a local variable
    // declared before the model, which therefore outlives it; the other two callbacks are left
    // empty.
    std::unique_ptr<CConferenceModel> model =
        MakeConferenceModel(*m_Bench.m_Account, "RoomPlans1", "Plans",
                            {[&macrosDisabled] { return macrosDisabled; }, {}, {}});
    model->OpenAsHost();
    const CConferenceSendCheck check = model->CheckSend("mine is /pw");
    EXPECT_EQ(check.m_Result, CConferenceSendCheck::Refused);
    EXPECT_EQ(check.m_StatusText, ConferenceText::Blocked);
    // The same model and the same text now pass, so the callback is asked at each check. Without
    // expansion there is nothing in "mine is /pw" to refuse.
    macrosDisabled = true;
    EXPECT_EQ(model->CheckSend("mine is /pw").m_Result, CConferenceSendCheck::Send);
}

} // namespace
