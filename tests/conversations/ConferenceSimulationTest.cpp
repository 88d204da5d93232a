// Conferences between several accounts in the in-memory simulation: joining, the relay of
// messages through the root, hosts that leave or are lost, kicking, rejoining, the conference list
// and self-invitation, and what the windows do with elements that are forged or meant for no one.
#include "conversations/ConferenceSimulation.h"

#include "core/XmlDocument.h"
#include "peer/PeerMessageCodec.h"
#include "tests/session/DispatcherFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// These numbers also appear as plain text in the tests below, in trace filters such as "1002>1003"
// and in elements written by hand. Changing one means changing those strings as well.
constexpr std::int32_t kAlice = 1001;
constexpr std::int32_t kBob = 1002;
constexpr std::int32_t kCarol = 1003;
constexpr std::int32_t kDave = 1004;

// Compares whole lines, so "* bob has exited the conference." is not found inside a longer line.
// Tests use it to show that something appears exactly once.
std::size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Looks for part of a line, which suits checks that a text appears nowhere at all.
bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

class ConferenceSimulationTest : public ::testing::Test
{
protected:
    // With a < b each pair is made friends once and nobody with himself: four accounts give six
    // pairs.
    ConferenceSimulationTest()
    {
        m_Sim.AddAccount(kAlice, "alice");
        m_Sim.AddAccount(kBob, "bob");
        m_Sim.AddAccount(kCarol, "carol");
        m_Sim.AddAccount(kDave, "dave");
        const std::int32_t all[] = {kAlice, kBob, kCarol, kDave};
        for (std::int32_t a : all)
            for (std::int32_t b : all)
                if (a < b)
                    m_Sim.Befriend(a, b);
    }

    // Delivers what is waiting until nothing is left. A failed ASSERT returns from this helper and
    // not from the test that called it, so the test goes on with its remaining checks.
    void Run()
    {
        m_Sim.Run();
        ASSERT_TRUE(m_Sim.IsQuiet()) << "the conference did not settle";
    }

    // Alice hosts "Plans" with Bob; Bob invites Carol, who joins under him.
    void MakeTree()
    {
        m_Room = m_Sim.Create(kAlice, "Plans", {kBob});
        Run();
        m_Sim.Invite(kBob, m_Room, {kCarol});
        Run();
    }

    // Looks at one user through the eyes of one account. If that account has no window, or its
    // list has no such user, the result is -1 cast to the enum, so a comparison fails without a
    // null pointer being followed.
    EConferenceMemberState State(std::int32_t account, std::int32_t user)
    {
        const CConferenceModel* model = m_Sim.Model(account, m_Room);
        const CConferenceMember* member = model ? model->FindMember(user) : nullptr;
        return member ? member->m_State : static_cast<EConferenceMemberState>(-1);
    }

    // Gives 0 for an unknown user. Unlike State it needs the account to have a window for the
    // room, since the model is used without a check.
    std::int32_t Inviter(std::int32_t account, std::int32_t user)
    {
        const CConferenceMember* member = m_Sim.Model(account, m_Room)->FindMember(user);
        return member ? member->m_Inviter : 0;
    }

    std::vector<std::string> Lines(std::int32_t account) { return m_Sim.Display(account, m_Room); }

    // The elements delivered with both parts in them ("from>to Element..."), in order.
    std::vector<std::string> Delivered(const std::string& a, const std::string& b = std::string())
    {
        std::vector<std::string> found;
        for (const CConferenceSimulation::CDelivery& delivery : m_Sim.Trace()) {
            const std::unique_ptr<CXmlDocument> element = ParsePeerMessage(delivery.m_Bytes, delivery.m_From);
            const std::string line = std::to_string(delivery.m_From) + ">" + std::to_string(delivery.m_To) + " " +
                                     (element ? DispatchTest::Describe(*element) : std::string("(none)"));
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

    CConferenceSimulation m_Sim;
    std::string m_Room;
};

TEST_F(ConferenceSimulationTest, InvitedUsersJoinAndEveryoneSeesTheTree)
{
    MakeTree();
    // The three windows have to agree on the whole tree, not just on who is present.
    for (std::int32_t account : {kAlice, kBob, kCarol}) {
        SCOPED_TRACE(account);
        const CConferenceModel& model = *m_Sim.Model(account, m_Room);
        EXPECT_TRUE(model.IsConfirmed());
        EXPECT_EQ(State(account, kAlice), EConferenceMemberState::Joined);
        EXPECT_EQ(State(account, kBob), EConferenceMemberState::Joined);
        EXPECT_EQ(State(account, kCarol), EConferenceMemberState::Joined);
        // The root is recorded as its own inviter.
        EXPECT_EQ(Inviter(account, kAlice), kAlice);
        EXPECT_EQ(Inviter(account, kBob), kAlice);
        EXPECT_EQ(Inviter(account, kCarol), kBob);
    }
    EXPECT_EQ(m_Sim.Model(kBob, m_Room)->GetHostId(), kAlice);
    // A guest's host is whoever invited it, not the root. Carol's traffic to Alice therefore
    // passes through Bob.
    EXPECT_EQ(m_Sim.Model(kCarol, m_Room)->GetHostId(), kBob);
    // Her host's record was made Joined with the window: no line for him.
    EXPECT_EQ(Lines(kCarol), (std::vector<std::string>{"* " + std::string(ConferenceText::Waiting),
                                                       "* alice has joined the conference.",
                                                       "* " + std::string(ConferenceText::Confirmed),
                                                       "* carol has joined the conference."}));
    EXPECT_EQ(Count(Lines(kAlice), "* carol has joined the conference."), 1u);
}

// A guest's message climbs from host to host up to the root, which sends it back down. The sender
// shows it when that echo arrives, so all windows take their lines from the same downward stream.
TEST_F(ConferenceSimulationTest, EveryMessageShowsOnceInEveryDisplayAGuestsOwnOnlyAfterTheEcho)
{
    MakeTree();
    ASSERT_EQ(m_Sim.Say(kCarol, m_Room, "from carol"), CConferenceSendCheck::Send);
    EXPECT_FALSE(Contains(Lines(kCarol), "from carol")) << "shown before the root's echo";
    // Six steps bring the message up through Bob to Alice, but do not bring the echo back to
    // Carol. A change in how many elements are exchanged on the way would need another number
    // here.
    m_Sim.Run(6);
    EXPECT_TRUE(Contains(Lines(kAlice), "carol: from carol"));
    EXPECT_FALSE(Contains(Lines(kCarol), "from carol"));
    Run();
    ASSERT_EQ(m_Sim.Say(kAlice, m_Room, "from alice"), CConferenceSendCheck::Send);
    // The "/me" is turned into the sender's name, so the line reads "bob: bob waves" for everyone.
    ASSERT_EQ(m_Sim.Say(kBob, m_Room, "/me waves"), CConferenceSendCheck::Send);
    Run();
    for (std::int32_t account : {kAlice, kBob, kCarol}) {
        SCOPED_TRACE(account);
        const std::vector<std::string> lines = Lines(account);
        EXPECT_EQ(Count(lines, "carol: from carol"), 1u);
        EXPECT_EQ(Count(lines, "alice: from alice"), 1u);
        EXPECT_EQ(Count(lines, "bob: bob waves"), 1u);
    }
    const CConferenceMember* carol = m_Sim.Model(kAlice, m_Room)->FindMember(kCarol);
    // Alice counts messages by their author. Carol's text came to her from Bob, but it counts for
    // Carol, and the messages of Alice and Bob do not.
    EXPECT_EQ(carol->m_MessageCount, 1);
    // The root's own message went over its loopback.
    EXPECT_EQ(Delivered("1001>1001", "ChatRoomMsgToHost").size(), 1u);
}

TEST_F(ConferenceSimulationTest, InvitationAnswersAtTheInviter)
{
    // Each case prepares the accounts, invites one user and gives the state expected at the
    // inviter. An empty m_Prepare leaves the defaults, and an empty m_Line means that no line is
    // checked.
    struct Case
    {
        const char* m_Name;
        std::function<void(CConferenceSimulation&)> m_Prepare;
        std::int32_t m_Invitee;
        EConferenceMemberState m_State;
        std::string m_Line;
    };
    // Three of the cases with Dave end before he is asked anything: an old version, a missing
    // capability and a failed connection. Just the last one gets as far as a question to him.
    const Case kCases[] = {
        {"a joined user invited again answers A", {}, kBob, EConferenceMemberState::Joined,
         "* bob is already a member of this conference."},
        {"version 1 is an old client",
         [](CConferenceSimulation& sim) { sim.Settings(kDave).m_Version = "1"; }, kDave,
         EConferenceMemberState::OldClient, ""},
        {"not capable", [](CConferenceSimulation& sim) { sim.Settings(kDave).m_Capable = false; }, kDave,
         EConferenceMemberState::OldClient, ""},
        {"unreachable", [](CConferenceSimulation& sim) { sim.SetReachable(kAlice, kDave, false); }, kDave,
         EConferenceMemberState::NoDirectConnection, ""},
        {"the user declines",
         [](CConferenceSimulation& sim) { sim.Settings(kDave).m_AutoAccept = false; }, kDave,
         EConferenceMemberState::Declined, "* dave has declined the conference invitation."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        // Every case has its own simulation, because the settings changed by one would still hold
        // for the next. The fixture's own simulation is not used.
        CConferenceSimulation sim;
        // The first pair is spelled out so that the compiler can work out the type; the others are
        // converted to it.
        for (auto [id, name] : {std::pair{kAlice, "alice"}, {kBob, "bob"}, {kDave, "dave"}})
            sim.AddAccount(id, name);
        sim.Befriend(kAlice, kBob);
        sim.Befriend(kAlice, kDave);
        if (c.m_Prepare)
            c.m_Prepare(sim);
        const std::string room = sim.Create(kAlice, "Plans", {kBob});
        sim.Run();
        // In the first case this invites Bob a second time, after the Run above has let him join.
        sim.Invite(kAlice, room, {c.m_Invitee});
        sim.Run();
        // An invitation is left waiting just where automatic acceptance was switched off. The
        // false declines it, which gives the state and the line of the last case.
        if (!sim.PendingInvitations(kDave).empty())
            sim.AnswerInvitation(kDave, kAlice, room, false);
        sim.Run();
        EXPECT_EQ(sim.Model(kAlice, room)->FindMember(c.m_Invitee)->m_State, c.m_State);
        if (!c.m_Line.empty()) {
            EXPECT_EQ(Count(sim.Display(kAlice, room), c.m_Line), 1u);
        }
        // Dave ends without a window in all five cases; in the first he was not invited at all.
        EXPECT_EQ(sim.Model(kDave, room) != nullptr, false);
    }
}

TEST_F(ConferenceSimulationTest, AGuestOfAnotherFragmentAnswersI)
{
    MakeTree();
    // Alice loses Dave, who joined her directly: both go on, Dave as the host of his own fragment.
    m_Sim.Invite(kAlice, m_Room, {kDave});
    Run();
    // A failed connection is seen from both ends. Dave loses his host and becomes a root, while
    // Alice tells the others, so Bob's record of him is Closed.
    m_Sim.Fail(kAlice, kDave);
    Run();
    EXPECT_TRUE(m_Sim.Model(kDave, m_Room)->IsRoot());
    EXPECT_EQ(State(kBob, kDave), EConferenceMemberState::Closed);
    // Dave invites Bob, who is still Alice's guest.
    m_Sim.Invite(kDave, m_Room, {kBob});
    Run();
    // Bob's refusal is kept apart from an ordinary decline in the state and in the line shown,
    // although the text for the state is "Declined" as well.
    EXPECT_EQ(State(kDave, kBob), EConferenceMemberState::OtherHost);
    EXPECT_EQ(ConferenceStateText(State(kDave, kBob)), std::string("Declined"));
    EXPECT_TRUE(Contains(Lines(kDave), "* bob already has a conference host for this conference"));
    // Being asked must not move Bob: he keeps his host until he joins another one himself.
    EXPECT_EQ(m_Sim.Model(kBob, m_Room)->GetHostId(), kAlice);
}

TEST_F(ConferenceSimulationTest, TheNewHostIsEnteredBeforeTheOldHostExits)
{
    MakeTree();
    // Clears away the traffic of building the tree, so the two status elements counted below
    // belong to the closing.
    m_Sim.ClearTrace();
    m_Sim.Close(kAlice, m_Room);
    Run();
    // The brace in the filter matters: without it "ChatRoomStatusToHost" would match too.
    const std::vector<std::string> toCarol = Delivered("1002>1003", "ChatRoomStatus{");
    ASSERT_EQ(toCarol.size(), 2u);
    // Bob is entered with himself as originator, which makes him a root. Until then his record
    // stands below Alice's, and an Exit closes the whole branch under its subject. If the Exit of
    // Alice came first, Carol would close Bob's record along with it.
    EXPECT_NE(toCarol[0].find("BuddyID=1002,BuddyName=bob,Action=Enter,Originator=1002"), std::string::npos);
    EXPECT_NE(toCarol[1].find("BuddyID=1001,BuddyName=alice,Action=Exit"), std::string::npos);
    EXPECT_TRUE(m_Sim.Model(kBob, m_Room)->IsRoot());
    EXPECT_EQ(m_Sim.Model(kCarol, m_Room)->GetHostId(), kBob);
    // Both remaining windows must show the same picture, with Alice closed and her exit written
    // once.
    for (std::int32_t account : {kBob, kCarol}) {
        EXPECT_EQ(State(account, kBob), EConferenceMemberState::Joined);
        EXPECT_EQ(State(account, kCarol), EConferenceMemberState::Joined);
        EXPECT_EQ(State(account, kAlice), EConferenceMemberState::Closed);
        EXPECT_EQ(Count(Lines(account), "* alice has exited the conference."), 1u);
    }
    // The fragment goes on under Bob.
    m_Sim.Say(kCarol, m_Room, "still here");
    Run();
    EXPECT_EQ(Count(Lines(kBob), "carol: still here"), 1u);
    EXPECT_EQ(Count(Lines(kCarol), "carol: still here"), 1u);
}

TEST_F(ConferenceSimulationTest, KickingAGuestClosesItsBranchHereAndLeavesItAFragmentOfItsOwn)
{
    MakeTree();
    m_Sim.Invite(kAlice, m_Room, {kDave});
    Run();
    // A participant can be kicked by the one who invited it. Carol stands below Bob, so Alice can
    // remove her just by removing Bob.
    EXPECT_FALSE(m_Sim.Model(kAlice, m_Room)->CanKick(kCarol)) << "Bob invited Carol";
    m_Sim.Kick(kAlice, m_Room, kBob);
    Run();
    // One kick closes two records, since Carol hangs below Bob. Dave has to reach the same result
    // from what Alice sends him.
    EXPECT_EQ(State(kAlice, kBob), EConferenceMemberState::Closed);
    EXPECT_EQ(State(kAlice, kCarol), EConferenceMemberState::Closed);
    EXPECT_EQ(State(kDave, kBob), EConferenceMemberState::Closed);
    EXPECT_EQ(State(kDave, kCarol), EConferenceMemberState::Closed);
    EXPECT_EQ(Count(Lines(kAlice), "* carol has exited the conference."), 1u);
    // The kicked guest keeps its window and becomes the root of what was below it. Carol notices
    // no change of host.
    EXPECT_TRUE(m_Sim.Model(kBob, m_Room)->IsRoot());
    EXPECT_EQ(State(kBob, kCarol), EConferenceMemberState::Joined);
    EXPECT_EQ(State(kCarol, kBob), EConferenceMemberState::Joined);
    // The two fragments no longer hear each other.
    m_Sim.Say(kDave, m_Room, "dave here");
    m_Sim.Say(kCarol, m_Room, "carol here");
    Run();
    EXPECT_FALSE(Contains(Lines(kCarol), "dave here"));
    EXPECT_FALSE(Contains(Lines(kAlice), "carol here"));
    EXPECT_EQ(Count(Lines(kBob), "carol: carol here"), 1u);
}

TEST_F(ConferenceSimulationTest, LosingTheHostOrAnInvitee)
{
    MakeTree();
    // Here Bob has not been told to go: the link breaks, and each end has to work out alone what
    // is left of its tree.
    m_Sim.Fail(kAlice, kBob);
    Run();
    // Bob lost his host: he takes over with Carol.
    EXPECT_TRUE(m_Sim.Model(kBob, m_Room)->IsRoot());
    // The two records of Alice differ by how the news came. Bob saw the connection fail himself,
    // while Carol was told through an Exit.
    EXPECT_EQ(State(kBob, kAlice), EConferenceMemberState::NoDirectConnection);
    EXPECT_EQ(State(kBob, kCarol), EConferenceMemberState::Joined);
    EXPECT_EQ(State(kCarol, kAlice), EConferenceMemberState::Closed);
    EXPECT_EQ(State(kCarol, kBob), EConferenceMemberState::Joined);
    // Alice lost her invitee: its branch went out of reach, and all of it closed once her own
    // Exit about Bob came round.
    EXPECT_EQ(State(kAlice, kBob), EConferenceMemberState::Closed);
    EXPECT_EQ(State(kAlice, kCarol), EConferenceMemberState::Closed);
    // Closing the branch must not write the exits twice, though the loss is first noticed locally
    // and then comes back as an Exit.
    EXPECT_EQ(Count(Lines(kAlice), "* bob has exited the conference."), 1u);
    EXPECT_EQ(Count(Lines(kAlice), "* carol has exited the conference."), 1u);
    EXPECT_TRUE(m_Sim.Model(kAlice, m_Room)->IsRoot());

    // A closed connection (no failure) changes nothing.
    m_Sim.Lose(kBob, kCarol);
    Run();
    EXPECT_EQ(State(kBob, kCarol), EConferenceMemberState::Joined);
    EXPECT_EQ(m_Sim.Model(kCarol, m_Room)->GetHostId(), kBob);
}

TEST_F(ConferenceSimulationTest, AnInviteeLostBelowAGuestIsClosedByTheRootsEcho)
{
    MakeTree();
    // Bob is not the root here, so he reports the loss upward and closes Carol when the Exit comes
    // back down. That is why his window must show her exit once and not twice.
    m_Sim.Fail(kBob, kCarol);
    Run();
    EXPECT_EQ(State(kAlice, kCarol), EConferenceMemberState::Closed);
    EXPECT_EQ(State(kBob, kCarol), EConferenceMemberState::Closed);
    EXPECT_EQ(Count(Lines(kBob), "* carol has exited the conference."), 1u);
    // Nobody is left below Carol or above her, so she is the root of a fragment with herself
    // alone.
    EXPECT_TRUE(m_Sim.Model(kCarol, m_Room)->IsRoot());
}

TEST_F(ConferenceSimulationTest, AGuestThatLostItsHostRejoinsWithItsFragment)
{
    MakeTree();
    m_Sim.Fail(kAlice, kBob);
    Run();
    // The connection has to work again before the invitation, or Bob would end as unreachable.
    m_Sim.Restore(kAlice, kBob);
    m_Sim.Invite(kAlice, m_Room, {kBob});
    Run();
    const CConferenceModel& bob = *m_Sim.Model(kBob, m_Room);
    // Bob was the root of his own fragment and becomes a guest again in the window he already had.
    // The line about waiting again, shown once, marks a rejoin as opposed to a first join.
    EXPECT_EQ(bob.GetHostId(), kAlice);
    EXPECT_TRUE(bob.IsConfirmed());
    EXPECT_EQ(Count(Lines(kBob), "* " + std::string(ConferenceText::WaitingAgain)), 1u);
    // Bob's fragment came along: Alice knows Carol under Bob again.
    EXPECT_EQ(State(kAlice, kBob), EConferenceMemberState::Joined);
    EXPECT_EQ(State(kAlice, kCarol), EConferenceMemberState::Joined);
    // Carol was not invited again. Bob announces his branch when he rejoins, and Alice puts Carol
    // back under him although her record had been closed.
    EXPECT_EQ(Inviter(kAlice, kCarol), kBob);
    m_Sim.Say(kCarol, m_Room, "back again");
    Run();
    for (std::int32_t account : {kAlice, kBob, kCarol})
        EXPECT_EQ(Count(Lines(account), "carol: back again"), 1u) << account;
}

TEST_F(ConferenceSimulationTest, TheConferenceListAndSelfInvitation)
{
    m_Room = m_Sim.Create(kBob, "Plans", {});
    Run();
    struct Case
    {
        const char* m_Name;
        std::string m_Group;   // the room's self-invite group
        std::string m_DaveIn;  // Dave's group in Bob's list
        bool m_Allow;          // "AllowSelfInvite"
        bool m_Listed;
    };
    // Without a group the setting decides. With a group the requester's place in the host's
    // contact list decides and the setting is ignored: the third case has it on and is not listed,
    // the fourth has it off and is.
    const Case kCases[] = {
        {"default, self-invite off", "", "Friends", false, false},
        {"default, self-invite on", "", "Friends", true, true},
        {"group, requester outside it", "Team", "Friends", true, false},
        {"group, requester in it", "Team", "Team", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        // All cases use the same room, so each sets all three values and nothing carries over from
        // the case before.
        m_Sim.Settings(kBob).m_Conference.m_AllowSelfInvite = c.m_Allow;
        m_Sim.Model(kBob, m_Room)->SetSelfInviteGroup(c.m_Group);
        m_Sim.Contacts(kBob).MoveContact(m_Sim.Contacts(kBob).FindContact(kDave), c.m_DaveIn);
        m_Sim.RequestList(kDave, kBob);
        Run();
        const std::vector<CConferenceListEntry> list = m_Sim.LastList(kDave);
        // The size is asserted because the lines below read the first entry. An empty list is the
        // expected answer in two of the cases.
        ASSERT_EQ(list.size(), c.m_Listed ? 1u : 0u);
        if (c.m_Listed) {
            EXPECT_EQ(list[0].m_RoomName, "Plans");
            EXPECT_EQ(list[0].m_RoomId, m_Room);
            EXPECT_EQ(list[0].m_HostId, kBob);
        }
    }
}

TEST_F(ConferenceSimulationTest, AUserAsksForAnInvitationAndJoinsWithoutAQuestion)
{
    MakeTree();
    // With automatic acceptance off, an ordinary invitation would stay among the pending ones. An
    // empty list there shows that the question was skipped, not that it was answered.
    m_Sim.Settings(kDave).m_AutoAccept = false;
    m_Sim.Settings(kBob).m_Conference.m_AllowSelfInvite = true;
    m_Sim.RequestList(kDave, kBob);
    Run();
    ASSERT_EQ(m_Sim.LastList(kDave).size(), 1u);
    m_Sim.RequestInvitation(kDave, kBob, m_Sim.LastList(kDave)[0].m_RoomId);
    Run();
    EXPECT_TRUE(m_Sim.PendingInvitations(kDave).empty());
    // Bob answers with the automatic kind, which Dave's side takes without a question because it
    // remembers having asked.
    EXPECT_EQ(Delivered("1002>1004", "ChatRoomReqAuto").size(), 1u);
    const CConferenceModel* dave = m_Sim.Model(kDave, m_Room);
    ASSERT_TRUE(dave);
    EXPECT_TRUE(dave->IsConfirmed());
    EXPECT_EQ(dave->GetHostId(), kBob);
    // Bob marks Dave as self-invited, but the rest of the tree treats him like any other guest:
    // Alice has him as Joined under Bob.
    EXPECT_TRUE(m_Sim.Model(kBob, m_Room)->FindMember(kDave)->m_SelfInvited);
    EXPECT_EQ(State(kAlice, kDave), EConferenceMemberState::Joined);
    EXPECT_EQ(Inviter(kAlice, kDave), kBob);

    // An automatic invitation nobody asked for is not taken.
    const std::string other = m_Sim.Create(kCarol, "Other", {});
    Run();
    // Inject puts a hand-written element on the way from one account to another, as if the
    // sender's client had made it. Dave asked nobody for this room, so no window opens.
    m_Sim.Inject(kCarol, kDave,
                 "<ChatRoomReqAuto><BuddyID>1003</BuddyID><BuddyName>carol</BuddyName><ChatRoomID>" + other +
                     "</ChatRoomID><ChatRoomName>Other</ChatRoomName></ChatRoomReqAuto>");
    Run();
    EXPECT_EQ(m_Sim.Model(kDave, other), nullptr);
    // "InviteMe" for a room the lister has no window for changes nothing.
    m_Sim.ClearTrace();
    m_Sim.Inject(kDave, kBob, "<ChatRoom ID=\"RoomNothing1\"><InviteMe></InviteMe></ChatRoom>");
    Run();
    // The trace holds the injected element itself, so a size of 1 means that no reply was sent.
    EXPECT_EQ(m_Sim.Trace().size(), 1u) << "only the InviteMe itself";
}

TEST_F(ConferenceSimulationTest, AnInvitationJoinedLaterFromTheSecondInviterRejoins)
{
    // Set before the tree is made, so Carol's invitation from Bob is left waiting and MakeTree
    // ends with just Alice and Bob in the room.
    m_Sim.Settings(kCarol).m_AutoAccept = false;
    MakeTree();
    m_Sim.Invite(kAlice, m_Room, {kDave});
    Run();
    // Carol declines nothing yet: Bob's invitation waits. Dave invites her too.
    m_Sim.Invite(kDave, m_Room, {kCarol});
    Run();
    // Two invitations to the same room wait side by side, told apart by who sent them. Answering
    // one leaves the other open.
    ASSERT_EQ(m_Sim.PendingInvitations(kCarol).size(), 2u);
    EXPECT_TRUE(m_Sim.AnswerInvitation(kCarol, kBob, m_Room, true));
    Run();
    EXPECT_EQ(m_Sim.Model(kCarol, m_Room)->GetHostId(), kBob);
    // She is a guest now: joining through Dave's makes her window rejoin under Dave.
    EXPECT_TRUE(m_Sim.AnswerInvitation(kCarol, kDave, m_Room, true));
    Run();
    EXPECT_EQ(m_Sim.Model(kCarol, m_Room)->GetHostId(), kDave);
    // Carol keeps her window and changes host, so the line about waiting again appears and no
    // second window opens.
    EXPECT_EQ(Count(Lines(kCarol), "* " + std::string(ConferenceText::WaitingAgain)), 1u);
    EXPECT_TRUE(m_Sim.Model(kCarol, m_Room)->IsConfirmed());
    // She left Bob's branch and joined Dave's.
    EXPECT_EQ(State(kAlice, kCarol), EConferenceMemberState::Joined);
    // Alice and Bob must both move Carol's record to Dave. If Bob kept her under himself, his exit
    // would later close her although she no longer depends on him.
    EXPECT_EQ(Inviter(kAlice, kCarol), kDave);
    EXPECT_EQ(Inviter(kBob, kCarol), kDave);
    // One line per window shows that no copy reaches anyone through the branch she has left.
    m_Sim.Say(kCarol, m_Room, "moved");
    Run();
    for (std::int32_t account : {kAlice, kBob, kCarol, kDave})
        EXPECT_EQ(Count(Lines(account), "carol: moved"), 1u) << account;
}

// Elements a participant sends up for users outside its own branch, or down without being the
// host, or to reopen a door that was closed on it.
TEST_F(ConferenceSimulationTest, ForgedAuthorsAndSubjectsAreIgnored)
{
    const auto envelope = [](const std::string& room, const std::string& child) {
        return "<ChatRoom ID=\"" + room + "\">" + child + "</ChatRoom>";
    };
    // The kind decides the direction: names ending in ToHost go up towards the root, the plain
    // ones come down from a host. The originator names the inviter under whom the user is said to
    // stand.
    const auto status = [](const char* kind, std::int32_t user, const char* name, const char* action,
                           std::int32_t originator) {
        return std::string("<") + kind + "><BuddyID>" + std::to_string(user) + "</BuddyID><BuddyName>" + name +
               "</BuddyName><Action>" + action + "</Action><Originator>" + std::to_string(originator) +
               "</Originator></" + kind + ">";
    };
    // The author is named inside the element and need not be the account that sends it. The cases
    // below rely on that difference.
    const auto message = [](const char* kind, std::int32_t author, const char* name, const char* text) {
        return std::string("<") + kind + "><BuddyID>" + std::to_string(author) + "</BuddyID><BuddyName>" + name +
               "</BuddyName><Msg>" + text + "</Msg></" + kind + ">";
    };
    struct Case
    {
        const char* m_Name;
        std::int32_t m_From;
        std::int32_t m_To;
        // Builds the element when the case runs; the envelope with the room ID is added later,
        // because each simulation makes its own room.
        std::function<std::string()> m_Child;
        // True for an element that must have an effect. Without such a case the test would also
        // pass if injected elements did not arrive at all.
        bool m_Heard; // the control cases
    };
    // Tree: Alice (root) invited Bob and Dave; Bob invited Carol.
    const Case kCases[] = {
        {"own message up", kDave, kAlice, [&] { return message("ChatRoomMsgToHost", kDave, "dave", "legit"); },
         true},
        {"message for another branch", kDave, kAlice,
         [&] { return message("ChatRoomMsgToHost", kCarol, "carol", "forged"); }, false},
        {"message for the root", kDave, kAlice,
         [&] { return message("ChatRoomMsgToHost", kAlice, "alice", "forged"); }, false},
        {"message for its host, forwarded by a guest", kCarol, kBob,
         [&] { return message("ChatRoomMsgToHost", kAlice, "alice", "forged"); }, false},
        {"whiteboard for another branch", kDave, kAlice,
         [&] { return std::string("<WhiteboardToHost BuddyID=\"1003\" Page=\"1\">forged</WhiteboardToHost>"); },
         false},
        {"Exit about another branch", kDave, kAlice,
         [&] { return status("ChatRoomStatusToHost", kCarol, "carol", "Exit", kBob); }, false},
        {"Exit about the root", kDave, kAlice,
         [&] { return status("ChatRoomStatusToHost", kAlice, "alice", "Exit", kAlice); }, false},
        {"Enter moving a joined user", kDave, kAlice,
         [&] { return status("ChatRoomStatusToHost", kBob, "bob", "Enter", kDave); }, false},
        {"Enter under an inviter of another branch", kDave, kAlice,
         [&] { return status("ChatRoomStatusToHost", 2000, "forged", "Enter", kBob); }, false},
        {"Exit down from a participant that is not the host", kDave, kBob,
         [&] { return status("ChatRoomStatus", kAlice, "alice", "Exit", kAlice); }, false},
        {"message down from a participant that is not the host", kDave, kCarol,
         [&] { return message("ChatRoomMsg", kAlice, "alice", "forged"); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        // A fresh conference for each case, so an element that did slip through cannot change the
        // outcome of the next one.
        CConferenceSimulation sim;
        for (auto [id, name] : {std::pair{kAlice, "alice"}, {kBob, "bob"}, {kCarol, "carol"}, {kDave, "dave"}})
            sim.AddAccount(id, name);
        for (std::int32_t a : {kAlice, kBob, kCarol, kDave})
            for (std::int32_t b : {kAlice, kBob, kCarol, kDave})
                if (a < b)
                    sim.Befriend(a, b);
        // Bob and Dave join before Carol is invited, since it is Bob who invites her.
        const std::string room = sim.Create(kAlice, "Plans", {kBob, kDave});
        sim.Run();
        sim.Invite(kBob, room, {kCarol});
        sim.Run();
        // Both displays are taken before the injection: a forged element might show at its
        // receiver, or be passed on and show at the root.
        const std::vector<std::string> rootBefore = sim.Display(kAlice, room);
        const std::vector<std::string> receiverBefore = sim.Display(c.m_To, room);
        sim.Inject(c.m_From, c.m_To, envelope(room, c.m_Child()));
        sim.Run();
        ASSERT_TRUE(sim.IsQuiet());
        const bool changed =
            sim.Display(kAlice, room) != rootBefore || sim.Display(c.m_To, room) != receiverBefore;
        EXPECT_EQ(changed, c.m_Heard);
        // Whiteboard commands are kept apart from the display, so the comparison above would miss
        // them.
        EXPECT_TRUE(sim.WhiteboardCommands(kAlice, room).empty());
        const CConferenceModel& alice = *sim.Model(kAlice, room);
        // Some forgeries aim at the tree and not at the text. Bob must still be joined under
        // Alice, Carol must still be there, and the invented user 2000 must not have been added.
        EXPECT_EQ(alice.FindMember(kBob)->m_State, EConferenceMemberState::Joined);
        EXPECT_EQ(alice.FindMember(kBob)->m_Inviter, kAlice);
        EXPECT_EQ(alice.FindMember(kCarol)->m_State, EConferenceMemberState::Joined);
        EXPECT_EQ(alice.FindMember(2000), nullptr);
        EXPECT_EQ(sim.Model(kBob, room)->GetHostId(), kAlice);
        // The control case says "legit", so this holds for it as well. Every invented text or name
        // contains "forged".
        EXPECT_FALSE(Contains(sim.Display(kCarol, room), "forged"));
        EXPECT_FALSE(Contains(sim.Display(kBob, room), "forged"));
    }
}

TEST_F(ConferenceSimulationTest, AKickedParticipantCannotLetItselfBackIn)
{
    MakeTree();
    m_Sim.Kick(kAlice, m_Room, kBob);
    Run();
    // Two ways back in are tried: an answer "T", as if an invitation were still open, and an Enter
    // that names Alice, 1001, as his inviter. A closed record must not be reopened by either; in
    // the rejoining test above it was a new invitation from Alice that did so.
    m_Sim.Inject(kBob, kAlice, "<ChatRoom ID=\"" + m_Room + "\"><ChatRoomResp>T</ChatRoomResp></ChatRoom>");
    m_Sim.Inject(kBob, kAlice,
                 "<ChatRoom ID=\"" + m_Room +
                     "\"><ChatRoomStatusToHost><BuddyID>1002</BuddyID><BuddyName>bob</BuddyName><Action>Enter</Action>"
                     "<Originator>1001</Originator></ChatRoomStatusToHost></ChatRoom>");
    Run();
    EXPECT_EQ(State(kAlice, kBob), EConferenceMemberState::Closed);
}

TEST_F(ConferenceSimulationTest, StrangersOfOneRoomSettleWithoutAnExitStorm)
{
    m_Room = m_Sim.Create(kAlice, "Plans", {kBob});
    Run();
    // Two fragments of the room that know nothing of each other.
    m_Sim.Fail(kAlice, kBob);
    Run();
    // Cleaning the list removes the closed records, so afterwards neither side has any entry for
    // the other. With the records still there, this would test a known member who left and not a
    // stranger.
    m_Sim.CleanList(kAlice, m_Room);
    m_Sim.CleanList(kBob, m_Room);
    // The link must work again, or elements could not pass and silence would prove nothing.
    m_Sim.Restore(kAlice, kBob);
    ASSERT_EQ(m_Sim.Model(kAlice, m_Room)->FindMember(kBob), nullptr);
    ASSERT_EQ(m_Sim.Model(kBob, m_Room)->FindMember(kAlice), nullptr);

    // A capability answer reaches every room of Alice, the old fragment too, which answers the
    // stranger with an Exit; Bob's fragment does not answer that.
    m_Sim.ClearTrace();
    const std::string other = m_Sim.Create(kAlice, "Other", {kBob});
    // The limit keeps an endless exchange of Exits from hanging the test: the run stops after
    // 10000 steps and the next line fails with the count.
    const std::size_t steps = m_Sim.Run(10000);
    ASSERT_TRUE(m_Sim.IsQuiet()) << steps;
    // The filter names the old room, so the traffic of the new one is left out. One Exit from
    // Alice's old fragment is expected, and none in return.
    EXPECT_EQ(Delivered("1001>1002", "ChatRoom[ID=" + m_Room).size(), 1u);
    EXPECT_TRUE(Delivered("1002>1001", "ChatRoom[ID=" + m_Room).empty());
    // The stray Exit concerns the old room alone and must not disturb the joining of the new one.
    EXPECT_TRUE(m_Sim.Model(kBob, other)->IsConfirmed());

    // Nor does an Exit sent straight at a stranger come back.
    m_Sim.ClearTrace();
    m_Sim.Inject(kBob, kAlice,
                 "<ChatRoom ID=\"" + m_Room +
                     "\"><ChatRoomStatus><BuddyID>1002</BuddyID><BuddyName>bob</BuddyName><Action>Exit</Action>"
                     "<Originator>1002</Originator></ChatRoomStatus></ChatRoom>");
    Run();
    // Just the injected Exit is in the trace. If an Exit about a stranger were answered with
    // another, two such fragments could go on answering each other without end.
    EXPECT_EQ(m_Sim.Trace().size(), 1u);
}

TEST_F(ConferenceSimulationTest, AnElementForAnUnknownRoomIsDropped)
{
    MakeTree();
    m_Sim.ClearTrace();
    // Alice does have an open room, but the ID is a different one. The element must not land in
    // the room she has, nor cause a reply.
    m_Sim.Inject(kDave, kAlice, "<ChatRoom ID=\"RoomElsewhere5\"><ChatRoomMsgToHost><BuddyID>1004</BuddyID>"
                                "<BuddyName>dave</BuddyName><Msg>hello</Msg></ChatRoomMsgToHost></ChatRoom>");
    Run();
    EXPECT_EQ(m_Sim.Trace().size(), 1u);
}

TEST_F(ConferenceSimulationTest, ThreeClientsFromInvitationToTakeOver)
{
    // Bob answers from the invitation window; Carol finds the room in Bob's list and joins under
    // him without a question; Alice closes, Bob takes over and Carol stays with him.
    m_Sim.Settings(kBob).m_AutoAccept = false;
    // Carol would have to be asked about an ordinary invitation, so her joining below shows that
    // the automatic kind was used.
    m_Sim.Settings(kCarol).m_AutoAccept = false;
    m_Sim.Settings(kBob).m_Conference.m_AllowSelfInvite = true;
    m_Room = m_Sim.Create(kAlice, "Plans", {kBob});
    Run();
    // Without this answer Bob would have no window and so no room to list for Carol.
    ASSERT_TRUE(m_Sim.AnswerInvitation(kBob, kAlice, m_Room, true));
    Run();
    m_Sim.RequestList(kCarol, kBob);
    Run();
    ASSERT_EQ(m_Sim.LastList(kCarol).size(), 1u);
    EXPECT_EQ(m_Sim.LastList(kCarol)[0].m_RoomName, "Plans");
    // Carol asks the lister and not the root, so she will stand under Bob. That is what lets her
    // stay when Alice closes.
    m_Sim.RequestInvitation(kCarol, kBob, m_Room);
    Run();
    ASSERT_TRUE(m_Sim.Model(kCarol, m_Room));
    EXPECT_TRUE(m_Sim.PendingInvitations(kCarol).empty());
    // Three messages are sent before anything is delivered, so they are under way at the same
    // time. Each must still show once in every window, whatever the order.
    m_Sim.Say(kAlice, m_Room, "one");
    m_Sim.Say(kBob, m_Room, "two");
    m_Sim.Say(kCarol, m_Room, "three");
    Run();
    for (std::int32_t account : {kAlice, kBob, kCarol})
        for (const char* line : {"alice: one", "bob: two", "carol: three"})
            EXPECT_EQ(Count(Lines(account), line), 1u) << account << " " << line;
    m_Sim.Close(kAlice, m_Room);
    Run();
    // Bob has become the root and Carol's host is the same as before, so she needs no new
    // invitation.
    EXPECT_TRUE(m_Sim.Model(kBob, m_Room)->IsRoot());
    EXPECT_EQ(m_Sim.Model(kCarol, m_Room)->GetHostId(), kBob);
    // The message no longer passes Alice: Bob receives it, shows it and sends the echo that makes
    // it appear at Carol.
    m_Sim.Say(kCarol, m_Room, "four");
    Run();
    EXPECT_EQ(Count(Lines(kBob), "carol: four"), 1u);
    EXPECT_EQ(Count(Lines(kCarol), "carol: four"), 1u);
}

} // namespace
