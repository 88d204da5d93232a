// The registry of open conferences and the operations over it: routing and broadcasting to rooms,
// the questions the dispatcher asks, the list windows, and the invitations a user asked for.
#include "conversations/ConferenceRegistry.h"

#include "tests/session/DispatcherFixture.h"
#include "conversations/ConversationEvents.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/PeerMessageCodec.h"
#include "session/SessionEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kAccount = 100;
constexpr std::int32_t kOther = 101;
constexpr std::int32_t kBob = 202;

// A room that keeps what it is given.
class CFakeRoom : public CConferenceRoom
{
public:
    // The environment is filled first because the model takes it by move. A host ID of 0 or the
    // account's own ID opens the room as host; with kBob it opens as a guest of "host202". The
    // effects returned by OpenAsHost and OpenAsGuest are dropped here, so m_Shown starts empty and
    // the tests count just what the registry shows later. Registration comes last, since GetModel
    // dereferences m_Model.
    CFakeRoom(std::int32_t account, const std::string& roomId, const std::string& roomName, std::int32_t hostId = 0)
        : m_Account(account)
    {
        CConferenceEnvironment environment;
        // Each message is kept as one line of text, receiver ID first. The closures hold this
        // pointer, so the model must not be used once the room is gone.
        environment.m_Send = [this](std::int32_t to, std::unique_ptr<CXmlMessage> message, bool) {
            m_Sent.push_back(std::to_string(to) + " " + DispatchTest::Describe(*message->GetElement()));
        };
        // The settings are copied out at each call, so a test can change m_Settings after the room
        // is made and the model sees the change on its next read.
        environment.m_ReadSettings = [this] { return m_Settings; };
        environment.m_FindContact = [this](std::int32_t id) -> ContactPtr {
            return id == kBob ? m_Bob : nullptr;
        };
        m_Model = std::make_unique<CConferenceModel>(CConferenceIdentity{account, "alice", roomId, roomName},
                                                     std::move(environment));
        if (hostId == 0 || hostId == account)
            m_Model->OpenAsHost();
        else
            m_Model->OpenAsGuest(hostId, "host" + std::to_string(hostId));
        m_Bob->SetOnline(true, 1);
        RegisterConference(account, *this);
    }
    // After Close this unregisters the same room a second time, so unregistering a room that has
    // already left must do no harm.
    ~CFakeRoom() override { UnregisterConference(m_Account, *this); }

    CConferenceModel& GetModel() override { return *m_Model; }
    // The registry hands over a raw event and the room owns it from here. The event is kept and
    // not handled, so posting alone leaves the model as it was.
    void Post(wxEvent* event) override { m_Events.emplace_back(event); }
    // Each call adds one entry, even for an empty set of effects, so the size of m_Shown is the
    // number of calls.
    void Show(const CConferenceEffects& effects) override { m_Shown.push_back(effects); }
    void Close() override
    {
        m_Closed = true;
        UnregisterConference(m_Account, *this);
    }

    // The payload of the n-th posted message event.
    CXmlDocument* Message(std::size_t index)
    {
        // at() throws for an index past the end, and an event of another type gives null. The
        // returned document still belongs to the event, so the pointer is good for as long as
        // m_Events holds that event.
        auto* event = dynamic_cast<CSessionEvent*>(m_Events.at(index).get());
        return event ? event->GetPayload<CXmlDocument>() : nullptr;
    }

    std::int32_t m_Account;
    CConferenceSettings m_Settings;
    // Every fake room has its own contact object for Bob. They share the ID 202, so the tests may
    // pass one room's Bob to a call that concerns another room.
    ContactPtr m_Bob = std::make_shared<CContact>(kBob, "bob", "Bobby", 'D', 0, false, 'D', 'D', -1, 0);
    std::unique_ptr<CConferenceModel> m_Model;
    std::vector<std::unique_ptr<wxEvent>> m_Events;
    std::vector<CConferenceEffects> m_Shown;
    std::vector<std::string> m_Sent;
    bool m_Closed = false;
};

// The sender's ID ends up in the root as BuddyID, which is why later checks find 202 in documents
// whose text does not mention it. The check is an EXPECT because gtest's ASSERT macros need a
// function that returns void; after a failed parse the null document is still returned.
std::unique_ptr<CXmlDocument> Parse(const std::string& xml, std::int32_t sender)
{
    std::unique_ptr<CXmlDocument> document = ParsePeerMessage(xml, sender);
    EXPECT_TRUE(document) << xml;
    return document;
}

// A room is keyed by account and room ID together, so one ID may be open under two accounts at the
// same time. Lookups that miss on either part give null.
TEST(ConferenceRegistryTest, RoomsAreFoundByAccountThenRoomId)
{
    CFakeRoom plans(kAccount, "RoomPlans1", "Plans");
    CFakeRoom other(kOther, "RoomPlans1", "Plans");
    CFakeRoom lunch(kAccount, "RoomLunch2", "Lunch", kBob);
    EXPECT_EQ(FindConference(kAccount, "RoomPlans1"), &plans);
    EXPECT_EQ(FindConference(kOther, "RoomPlans1"), &other);
    EXPECT_EQ(FindConference(kAccount, "RoomNone"), nullptr);
    EXPECT_EQ(FindConference(999, "RoomPlans1"), nullptr);
    EXPECT_FALSE(RegisterConference(kAccount, plans)) << "one room per ID and account";
    // The names come in the order of registration: sorting by name or by room ID would have put
    // Lunch before Plans.
    EXPECT_EQ(GetConferenceNames(kAccount), (std::vector<std::string>{"Plans", "Lunch"}));
    EXPECT_TRUE(ConferenceNameExists(kAccount, "Lunch"));
    EXPECT_FALSE(ConferenceNameExists(kAccount, "lunch"));
    EXPECT_FALSE(ConferenceNameExists(kOther, "Lunch")) << "another account's rooms do not count";

    // The host of a guest room counts as a member from the start, with no message from him. For a
    // room that is not registered, both the member and the guest question answer false.
    EXPECT_TRUE(IsConferenceMember(kAccount, "RoomLunch2", kBob)) << "the host";
    EXPECT_TRUE(IsConferenceMember(kAccount, "RoomPlans1", kAccount));
    EXPECT_FALSE(IsConferenceMember(kAccount, "RoomPlans1", kBob));
    EXPECT_FALSE(IsConferenceMember(kAccount, "RoomNone", kBob));
    EXPECT_TRUE(IsConferenceGuest(kAccount, "RoomLunch2"));
    EXPECT_FALSE(IsConferenceGuest(kAccount, "RoomPlans1"));
    EXPECT_FALSE(IsConferenceGuest(kAccount, "RoomNone"));
}

TEST(ConferenceRegistryTest, MessagesReachTheirRoomAndBroadcastsEveryRoomInACopyOfItsOwn)
{
    CFakeRoom plans(kAccount, "RoomPlans1", "Plans");
    CFakeRoom lunch(kAccount, "RoomLunch2", "Lunch");
    CFakeRoom elsewhere(kOther, "RoomPlans1", "Plans");

    // Three messages go out and one has a taker: the second names a room that is not open and the
    // third has no ID at all. Both are dropped, not passed to some other room.
    RouteConferenceMessage(kAccount, Parse("<ChatRoom ID=\"RoomLunch2\"><InviteMe/></ChatRoom>", kBob));
    RouteConferenceMessage(kAccount, Parse("<ChatRoom ID=\"RoomNone\"><InviteMe/></ChatRoom>", kBob));
    RouteConferenceMessage(kAccount, Parse("<ChatRoom><InviteMe/></ChatRoom>", kBob));
    EXPECT_TRUE(plans.m_Events.empty());
    ASSERT_EQ(lunch.m_Events.size(), 1u);
    EXPECT_EQ(lunch.m_Events[0]->GetEventType(), EVT_XML_MESSAGE);
    // The event's integer carries the sender's ID. The cast is to a reference, so an event of the
    // wrong class throws and fails the test.
    EXPECT_EQ(dynamic_cast<wxCommandEvent&>(*lunch.m_Events[0]).GetInt(), kBob);

    // This answer names no room, so it goes to every room of the account. Lunch then holds two
    // events, the routed one and this one, while the room of the other account gets nothing.
    BroadcastConferenceMessage(kAccount, Parse("<FeatureCapableResponse><Feature>chatroom</Feature>"
                                               "</FeatureCapableResponse>",
                                               kBob));
    ASSERT_EQ(plans.m_Events.size(), 1u);
    ASSERT_EQ(lunch.m_Events.size(), 2u);
    EXPECT_TRUE(elsewhere.m_Events.empty());
    CXmlDocument* first = plans.Message(0);
    CXmlDocument* second = lunch.Message(1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Different pointers alone would not rule out a shared tree below them. Renaming one root and
    // finding the other unchanged shows that the copy goes down to the elements.
    first->GetRoot()->SetName("Changed");
    EXPECT_EQ(second->GetRoot()->GetName(), "FeatureCapableResponse");
    EXPECT_EQ(second->GetRoot()->GetPropVal("BuddyID", ""), "202");

    // The caller passes a factory and not an event, because each room takes ownership of what it
    // is given. One event handed to two rooms would be deleted twice.
    PostToConferences(kAccount, [] { return new CSessionEvent(EVT_CONTACT_CHANGED, kBob); });
    EXPECT_EQ(plans.m_Events.size(), 2u);
    EXPECT_EQ(lunch.m_Events.size(), 3u);
}

TEST(ConferenceRegistryTest, EventsAreHandedToTheModel)
{
    CFakeRoom room(kAccount, "RoomPlans1", "Plans");
    // The invitation waits in Connecting until an event says that Bob is connected. The steps
    // below then take him through AwaitingCapability to Invited, each by one event.
    room.m_Model->InviteContacts({room.m_Bob});
    ASSERT_EQ(room.m_Model->FindMember(kBob)->m_State, EConferenceMemberState::Connecting);

    CSessionEvent connected(EVT_PEER_CONNECTED, kBob);
    HandleConferenceEvent(*room.m_Model, connected);
    EXPECT_EQ(room.m_Model->FindMember(kBob)->m_State, EConferenceMemberState::AwaitingCapability);

    // The event itself carries 0 and just the document names 202, so the model has to find the
    // member through the payload.
    CSessionEvent answer(EVT_XML_MESSAGE, 0);
    answer.SetPayload(Parse("<FeatureCapableResponse><Feature>chatroom</Feature><Capable>T</Capable>"
                            "</FeatureCapableResponse>",
                            kBob));
    HandleConferenceEvent(*room.m_Model, answer);
    EXPECT_EQ(room.m_Model->FindMember(kBob)->m_State, EConferenceMemberState::Invited);

    room.m_Model->SetSelfInviteGroup("Team");
    CXmlMessage rename("GroupRename");
    rename.AddTextChild("OldName", "Team");
    rename.AddTextChild("NewName", "Crew");
    auto document = std::make_unique<CXmlDocument>();
    // ReleaseElement gives the element tree to the document, which then owns it. The rename
    // message is of no further use after this.
    document->SetRoot(rename.ReleaseElement());
    CSessionEvent renamed(EVT_CONTACT_RENAMED);
    renamed.SetPayload(std::move(document));
    HandleConferenceEvent(*room.m_Model, renamed);
    EXPECT_EQ(room.m_Model->GetSelfInviteGroup(), "Crew");

    // An event without a payload must give no effects instead of reaching through a null document.
    CSessionEvent empty(EVT_XML_MESSAGE, kBob);
    EXPECT_TRUE(HandleConferenceEvent(*room.m_Model, empty).empty());
}

TEST(ConferenceRegistryTest, ListsInvitationsAndDestruction)
{
    auto plans = std::make_unique<CFakeRoom>(kAccount, "RoomPlans1", "Plans");
    auto lunch = std::make_unique<CFakeRoom>(kAccount, "RoomLunch2", "Lunch", kBob);
    // Both rooms were opened with the default settings. Their models read the settings anew, so
    // switching self-invitation on now is enough for them to be listed.
    plans->m_Settings.m_AllowSelfInvite = true;
    lunch->m_Settings.m_AllowSelfInvite = true;
    const std::unique_ptr<CXmlMessage> list = BuildConferenceListFor(kAccount, *plans->m_Bob);
    // The listed host is the room's own host: alice, 100, for the room opened as host and bob,
    // 202, for the guest room. The name for Lunch is the contact's and not the "host202" given
    // when it was opened.
    EXPECT_EQ(DispatchTest::Describe(*list->GetElement()),
              "ChatRoomList{ChatRoom[Name=Plans]{ChatID=RoomPlans1,BuddyID=100,BuddyName=alice},"
              "ChatRoom[Name=Lunch]{ChatID=RoomLunch2,BuddyID=202,BuddyName=bob}}");

    // The room is looked up by name here and not by ID. Its effects are shown in that room alone,
    // and an unknown name gives false.
    EXPECT_TRUE(InviteToConference(kAccount, "Lunch", {lunch->m_Bob}));
    EXPECT_FALSE(InviteToConference(kAccount, "Nothing", {lunch->m_Bob}));
    ASSERT_EQ(lunch->m_Shown.size(), 1u);
    EXPECT_TRUE(plans->m_Shown.empty());

    GetConferenceInviteRequests(kAccount).Add(kBob, "RoomX", 0);
    // Close unregisters each room while the account's rooms are being destroyed, so
    // DestroyConferences must not rely on the registry staying unchanged as it works through them.
    DestroyConferences(kAccount);
    EXPECT_TRUE(plans->m_Closed);
    EXPECT_TRUE(lunch->m_Closed);
    EXPECT_TRUE(GetConferences(kAccount).empty());
    // The request was added at time 0 and is taken at time 0, so it cannot have run out. It is
    // gone because destroying the conferences drops the account's requests too.
    EXPECT_FALSE(GetConferenceInviteRequests(kAccount).Take(kBob, "RoomX", 0));
}

TEST(ConferenceRegistryTest, AnOpenRoomRejoinsElseANewOneIsMade)
{
    CFakeRoom plans(kAccount, "RoomPlans1", "Plans", kBob);
    int opened = 0;
    // The opener counts its calls and returns null, so the test can tell an open room that was
    // reused from one that would have been made, and sees that the opener's result is passed on.
    const auto open = [&]() -> CConferenceRoom* {
        ++opened;
        return nullptr;
    };
    // The room is already open as Bob's guest, so it changes its host to 303 and shows the effects
    // once. The opener is left alone.
    EXPECT_EQ(JoinConferenceRoom(kAccount, 303, "carol", "RoomPlans1", open), &plans);
    EXPECT_EQ(plans.m_Model->GetHostId(), 303);
    ASSERT_EQ(plans.m_Shown.size(), 1u);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(JoinConferenceRoom(kAccount, 303, "carol", "RoomOther", open), nullptr);
    EXPECT_EQ(opened, 1);
}

class CListWindow : public wxEvtHandler
{
public:
    // Stands in for the window that shows a contact's list of rooms. It takes the document out of
    // each event it gets and keeps its description; an event without one is passed over.
    CListWindow() { Bind(EVT_XML_MESSAGE, &CListWindow::OnMessage, this); }
    void OnMessage(wxCommandEvent& event)
    {
        if (std::unique_ptr<CXmlDocument> document = TakeEventPayload<CXmlDocument>(event))
            m_Received.push_back(DispatchTest::Describe(*document->GetRoot()));
    }
    std::vector<std::string> m_Received;
};

TEST(ConferenceRegistryTest, ListAnswersReachTheSendersListWindow)
{
    CListWindow bobs;
    CListWindow another;
    EXPECT_TRUE(RegisterConferenceList(kAccount, kBob, bobs));
    EXPECT_FALSE(RegisterConferenceList(kAccount, kBob, another)) << "one per account and contact";
    EXPECT_EQ(FindConferenceList(kAccount, kBob), &bobs);
    // Just the first reply matches on both parts of the key. The second comes from a contact with
    // no list window and the third arrives at an account that has none.
    RouteConferenceListReply(kAccount, Parse("<ChatRoomList/>", kBob));
    RouteConferenceListReply(kAccount, Parse("<ChatRoomList/>", 303));
    RouteConferenceListReply(kOther, Parse("<ChatRoomList/>", kBob));
    // No event loop runs in the test, so events queued for the window are delivered here.
    bobs.ProcessPendingEvents();
    EXPECT_EQ(bobs.m_Received, std::vector<std::string>{"ChatRoomList[BuddyID=202]"});
    // The window is compared as well as the key, so a window whose registration was refused cannot
    // remove the one that holds the place.
    UnregisterConferenceList(kAccount, kBob, another);
    EXPECT_EQ(FindConferenceList(kAccount, kBob), &bobs) << "only the registered window leaves";
    // The registry refers to the window without owning it, so the window has to be taken out
    // before it is destroyed.
    UnregisterConferenceList(kAccount, kBob, bobs);
    EXPECT_EQ(FindConferenceList(kAccount, kBob), nullptr);
}

TEST(ConferenceRegistryTest, AnAutomaticInvitationIsExpectedForFiveMinutesAndOnce)
{
    struct Case
    {
        const char* m_Name;
        std::int32_t m_Host;
        std::string m_Room;
        std::int64_t m_After;
        bool m_Expected;
    };
    // Requests are made at 1000, and the limit of 300 seconds is inclusive: 1300 is accepted and
    // 1301 is not. A time of 999, before the request, is refused too, so a clock set back does not
    // stretch the period. Host and room must both match.
    const Case kCases[] = {
        {"at once", kBob, "RoomA", 0, true},
        {"after five minutes", kBob, "RoomA", 300, true},
        {"later", kBob, "RoomA", 301, false},
        {"another host", 303, "RoomA", 0, false},
        {"another room", kBob, "RoomB", 0, false},
        {"a clock that went back", kBob, "RoomA", -1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        // A successful Take uses up the request, so every case needs a fresh object.
        CConferenceInviteRequests requests;
        requests.Add(kBob, "RoomA", 1000);
        EXPECT_EQ(requests.Take(c.m_Host, c.m_Room, 1000 + c.m_After), c.m_Expected);
        if (c.m_Expected) {
            EXPECT_FALSE(requests.Take(c.m_Host, c.m_Room, 1000 + c.m_After)) << "once per request";
        }
    }
    CConferenceInviteRequests requests;
    // The loop runs one past the limit on purpose, adding MaxRequests + 1 requests. The extra one
    // pushes out Room0 and leaves Room1 as the oldest.
    for (std::size_t i = 0; i <= CConferenceInviteRequests::MaxRequests; ++i)
        requests.Add(kBob, "Room" + std::to_string(i), 1000);
    EXPECT_FALSE(requests.Take(kBob, "Room0", 1000)) << "the oldest made room";
    EXPECT_TRUE(requests.Take(kBob, "Room1", 1000));
}

} // namespace
