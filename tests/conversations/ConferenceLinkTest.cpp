// Two accounts holding a conference over real direct connections, through the dispatcher, the
// conference registry and the models: an invitation joined from the invitation window, messages
// both ways (the root's own through its loopback), the host leaving, and an invitation from a
// user who is no contact at all.
#include "conversations/ConferenceSeams.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationSeams.h"
#include "contacts/ContactWindowServices.h"
#include "session/ContactList.h"
#include "session/DispatchHandlers.h"
#include "session/MessageDispatcher.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <algorithm>
#include <map>

using TestSupport::CTestServer;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// The server's answer to a user lookup: the 64-byte user record (user id at 8, name at 12), then
// the 72-byte presence record of that user for the asking account, online at the address.
std::vector<std::uint8_t> LookupReply(std::int32_t accountId, std::int32_t userId, const std::string& name,
                                      std::uint32_t address)
{
    // Starts as 136 zero bytes, so each field not written below reads as 0.
    std::vector<std::uint8_t> reply(64 + 72, 0);
    CTestServer::PutInt32(reply, 8, userId);
    // Copies no terminator; the zero fill ends the name. From offset 12, a name of more than 52
    // bytes would run into the presence record at 64.
    std::copy(name.begin(), name.end(), reply.begin() + 12);
    CTestServer::PutInt32(reply, 64 + 0, 1);
    CTestServer::PutInt32(reply, 64 + 4, accountId);
    CTestServer::PutInt32(reply, 64 + 8, userId);
    CTestServer::PutInt32(reply, 64 + 16, 1000);
    CTestServer::PutInt32(reply, 64 + 20, static_cast<std::int32_t>(address));
    return reply;
}

// A conference window without its controls: it queues its events to itself, hands them to the
// model on its turn and writes down the lines it would show.
class CHeadlessRoom : public wxEvtHandler, public CConferenceRoom
{
public:
    // The order matters: the handlers use the model, so it is made first, and the room enters the
    // registry last, when it is ready to take events.
    CHeadlessRoom(CClientCore& account, const CConferenceOpening& opening) : m_AccountId(account.GetUserId())
    {
        m_Model = MakeConferenceModel(account, opening.m_RoomId, opening.m_RoomName, {});
        const wxEventType types[] = {EVT_XML_MESSAGE,       EVT_PEER_CONNECTED,  EVT_PEER_CONNECT_FAILED,
                                     EVT_PEER_DISCONNECTED, EVT_CONTACT_CHANGED, EVT_CONTACT_RENAMED};
        // One lambda serves all six types, because HandleConferenceEvent is given the event itself
        // and the effects it returns go straight to Show.
        for (wxEventType type : types)
            Bind(wxEventTypeTag<wxCommandEvent>(type),
                 [this](wxCommandEvent& event) { Show(HandleConferenceEvent(*m_Model, event)); });
        Show(opening.m_AsHost ? m_Model->OpenAsHost() : m_Model->OpenAsGuest(opening.m_HostId, opening.m_HostName));
        RegisterConference(m_AccountId, *this);
    }
    // The registry was given a reference to this object, which must not remain there after it
    // dies. A room that was closed before is unregistered a second time here.
    ~CHeadlessRoom() override { UnregisterConference(m_AccountId, *this); }

    CConferenceModel& GetModel() override { return *m_Model; }
    // QueueEvent takes ownership of the event and delivers it on a later turn of the loop, so the
    // model is not entered again from inside the call that posts.
    void Post(wxEvent* event) override { QueueEvent(event); }
    // Writes notices as "* text" and messages as "name: text", the forms Count is asked for.
    // Effects of other kinds leave no line.
    void Show(const CConferenceEffects& effects) override
    {
        for (const CConferenceEffect& effect : effects) {
            if (effect.m_Kind == EConferenceEffect::Notice)
                m_Lines.push_back("* " + effect.m_Text);
            else if (effect.m_Kind == EConferenceEffect::Message)
                m_Lines.push_back(effect.m_Name + ": " + effect.m_Text);
        }
    }
    // Leaves the registry before the model leaves the conference. The object itself lives on in
    // the fixture's m_Rooms, so a test can still read its lines.
    void Close() override
    {
        UnregisterConference(m_AccountId, *this);
        m_Model->Leave();
    }

    // Sends the text that CheckSend hands back, not the argument. Returns false, with nothing sent
    // or shown, when the check gives any other result.
    bool Say(const std::string& text)
    {
        const CConferenceSendCheck check = m_Model->CheckSend(text);
        if (check.m_Result != CConferenceSendCheck::Send)
            return false;
        Show(m_Model->SendText(check.m_Text));
        return true;
    }
    // Compares whole lines. Tests ask for exactly 1, so a message shown twice fails just as a lost
    // one does.
    std::size_t Count(const std::string& line) const
    {
        return static_cast<std::size_t>(std::count(m_Lines.begin(), m_Lines.end(), line));
    }

    std::int32_t m_AccountId;
    std::unique_ptr<CConferenceModel> m_Model;
    std::vector<std::string> m_Lines;
};

// Runs both accounts in one process with headless rooms in place of windows. Invitations are
// merely recorded, so nobody joins until the test calls JoinConferenceInvitation.
class ConferenceLinkTest : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        InstallMessageDispatcher();
        InstallConversations();
        InstallConferences();
        CConferenceWindowHooks& hooks = GetConferenceWindowHooks();
        hooks.m_OpenConference = [this](CClientCore& account, const CConferenceOpening& opening, wxWindow*) {
            auto room = std::make_unique<CHeadlessRoom>(account, opening);
            CHeadlessRoom* made = room.get();
            // Keyed by account as well as room ID, because both accounts hold a room with the same
            // ID. The map owns the room, and the raw pointer returned was taken before the move.
            m_Rooms[{account.GetUserId(), opening.m_RoomId}] = std::move(room);
            return made;
        };
        hooks.m_OpenInvitation = [this](CClientCore& account, const CConferenceInvitation& invitation, wxWindow*) {
            m_Invitations.emplace_back(account.GetUserId(), invitation);
        };
        LogInBoth();
        // The contact-list window keeps each account's own record among the temporary contacts:
        // the root's own messages reach it over that loopback.
        for (CClientCore* account : {&Alice(), &Bob()})
            account->GetContactList().AddContact(account->GetUsername(), account->GetUserId(),
                                                 CContactList::HiddenGroupName, account->GetUsername(), true, 0, 0,
                                                 false, 'D', 'D', -1, 0);
    }

    void TearDown() override
    {
        // The rooms go first: their destructors use the registry, and their models were made for
        // accounts that belong to the base fixture.
        m_Rooms.clear();
        GetConferenceWindowHooks() = CConferenceWindowHooks();
        GetConversationImplementations() = CConversationImplementations();
        GetDispatchHandlers() = CDispatchHandlers();
        GetContactWindowServices() = CContactWindowServices();
        DirectConnectionFixture::TearDown();
    }

    // Null until the account has opened that room, which lets a test wait for the opening or check
    // that it has not happened yet.
    CHeadlessRoom* Room(CClientCore& account, const std::string& roomId)
    {
        const auto found = m_Rooms.find({account.GetUserId(), roomId});
        return found == m_Rooms.end() ? nullptr : found->second.get();
    }

    std::map<std::pair<std::int32_t, std::string>, std::unique_ptr<CHeadlessRoom>> m_Rooms;
    std::vector<std::pair<std::int32_t, CConferenceInvitation>> m_Invitations;
};

TEST_F(ConferenceLinkTest, AliceHostsBobJoinsTheyTalkAndBobTakesOver)
{
    // Returns the room through its interface. The test fetches the same room as a CHeadlessRoom
    // below to get at its lines.
    CConferenceRoom* created =
        CreateConference(Alice(), "Plans", nullptr, {Alice().GetContactList().FindContact(kBobId)});
    ASSERT_TRUE(created);
    const std::string roomId = created->GetModel().GetRoomId();
    CHeadlessRoom* alice = Room(Alice(), roomId);
    ASSERT_TRUE(PumpUntil([&] { return !m_Invitations.empty(); })) << "Bob asks before he joins";
    EXPECT_EQ(m_Invitations[0].first, kBobId);
    EXPECT_EQ(m_Invitations[0].second.m_RoomName, "Plans");
    EXPECT_EQ(alice->m_Model->FindMember(kBobId)->m_State, EConferenceMemberState::Invited);

    ASSERT_TRUE(JoinConferenceInvitation(Bob(), m_Invitations[0].second, nullptr));
    CHeadlessRoom* bob = Room(Bob(), roomId);
    ASSERT_TRUE(bob);
    // Joining is finished by messages between the two sides, so Bob's confirmation has to be
    // waited for before anyone speaks.
    ASSERT_TRUE(PumpUntil([&] { return bob->m_Model->IsConfirmed(); }));
    EXPECT_TRUE(PumpUntil([&] { return alice->Count("* bob has joined the conference.") == 1; }));

    ASSERT_TRUE(alice->Say("hello all"));
    ASSERT_TRUE(bob->Say("hi alice"));
    // One wait covers all four lines: each side must show the other's message and its own, once
    // each.
    EXPECT_TRUE(PumpUntil([&] {
        return alice->Count("Alice: hello all") == 1 && alice->Count("bob: hi alice") == 1 &&
               bob->Count("Alice: hello all") == 1 && bob->Count("bob: hi alice") == 1;
    }));

    // Alice closes: Bob goes on as the host of his own fragment.
    alice->Close();
    EXPECT_TRUE(PumpUntil([&] { return bob->m_Model->IsRoot(); }));
    // Checked without a further wait, so the exit line must already be there by the time Bob's
    // model reports itself as root.
    EXPECT_EQ(bob->Count("* Alice has exited the conference."), 1u);
}

TEST_F(ConferenceLinkTest, JoiningAnInviterWhoIsNoContactLooksItUpFirst)
{
    CContactList& list = Alice().GetContactList();
    // Bob may be an ordinary or a temporary contact, so both are cleared. The assertion below
    // makes sure the join really starts with an unknown inviter.
    list.RemoveContactByAlias("bob");
    list.ClearTemporaryGroup();
    ASSERT_FALSE(list.FindContact(kBobId));
    // Set before joining, so that the server has its answer ready when the lookup request arrives.
    m_Server.SetRequestScript(REQ_USER_LOOKUP,
                              RequestScript::Collecting(LookupReply(kAliceId, kBobId, "bob", Address("127.0.0.3"))));
    CConferenceInvitation invitation;
    invitation.m_RequesterId = kBobId;
    invitation.m_InviterName = "bob";
    invitation.m_RoomId = "RoomLunch1700000000";
    invitation.m_RoomName = "Lunch";
    // True here means that the join was taken up, not that it is complete. The next check runs
    // before any events are pumped, so the lookup's answer cannot have been handled yet.
    ASSERT_TRUE(JoinConferenceInvitation(Alice(), invitation, nullptr));
    EXPECT_FALSE(Room(Alice(), invitation.m_RoomId)) << "nothing is joined before the inviter is known";
    ASSERT_TRUE(PumpUntil([&] { return Room(Alice(), invitation.m_RoomId) != nullptr; }));
    const ContactPtr bob = list.FindContact(kBobId);
    ASSERT_TRUE(bob);
    // The lookup adds the inviter as a temporary contact, and the room opened afterwards has him
    // as its host.
    EXPECT_TRUE(bob->IsTemporary());
    EXPECT_EQ(Room(Alice(), invitation.m_RoomId)->m_Model->GetHostId(), kBobId);
}

} // namespace
