// Two logged-in clients connecting to each other: directly (mode 1) and in reverse through the
// server (mode 2), in both message loops, closing when idle, and the loopback to oneself.
#include "peer/DisplayBacklog.h"
#include "support/TestServerPeer.h"
#include "tests/peer/DirectConnectionFixture.h"

using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// Runs two clients, Alice and bob, in one process and follows messages between them over real
// sockets. Send queues a message on the sender's connection object, which connects when needed,
// and the receiver's listener hands the accepted connection to the session it belongs to. Both
// ends are then looked up with ConnectionOf and checked for route, state and leftover work.
// Network settings are shared by both clients, so tests set them before the connection they are
// meant for. Since events move on only while the test pumps, a state is awaited before it is
// checked.
class DirectConnectionTest : public DirectConnectionFixture
{
};

struct LoopCase
{
    const char* Name;
    bool Duplex;
};

const LoopCase kLoopCases[] = {{"duplex", true}, {"turn-taking", false}};

} // namespace

TEST_F(DirectConnectionTest, DirectConnectionCarriesMessagesBothWaysInEitherLoop)
{
    for (const LoopCase& loop : kLoopCases) {
        SCOPED_TRACE(loop.Name);
        // The framing is set before the first message of the pass, since that message opens the
        // connection that should use it.
        GetPeerNetworkSettings().DuplexFraming = loop.Duplex;
        // The second pass keeps the clients of the first, so messages and logs add up across
        // passes.
        if (!m_Alice)
            LogInBoth();
        // Earlier messages stay in the list, so the checks below count from these two numbers and
        // not from 0.
        const std::size_t bobBefore = MessagesFor(kBobId).size();
        const std::size_t aliceBefore = MessagesFor(kAliceId).size();

        const std::string longText(20000, 'w'); // more than one block
        Send(Alice(), kBobId, "hello bob", "1");
        Send(Alice(), kBobId, longText, "2");
        // The message names 999 as its sender. Bob must see 101 all the same, because the sender
        // is taken from the connection and not from what the message says.
        auto forged = std::make_unique<CXmlMessage>("ConvMsg", "BuddyID", "999");
        forged->AddTextChild("Msg", "claims to be 999");
        SendToContactById(&Alice(), kBobId, std::move(forged), true);
        ASSERT_TRUE(WaitForMessages(kBobId, bobBefore + 3));

        const auto atBob = MessagesFor(kBobId);
        EXPECT_EQ(atBob[bobBefore].Text, "hello bob");
        EXPECT_EQ(atBob[bobBefore + 1].Text, longText);
        EXPECT_EQ(atBob[bobBefore + 2].Text, "claims to be 999");
        for (std::size_t index = bobBefore; index < atBob.size(); ++index)
            EXPECT_EQ(atBob[index].BuddyId, "101");

        CDirectConnection* outgoing = ConnectionOf(Alice(), kBobId);
        ASSERT_NE(outgoing, nullptr);
        EXPECT_TRUE(outgoing->IsConnected());
        EXPECT_EQ(outgoing->GetRoute(), CDirectConnection::ROUTE_DIRECT);
        EXPECT_EQ(outgoing->UsesDuplexFraming(), loop.Duplex);
        // Bob's session adopted the accepted connection; his answer travels on it.
        CDirectConnection* incoming = ConnectionOf(Bob(), kAliceId);
        ASSERT_NE(incoming, nullptr);
        // Bob can have the messages before his side reports itself connected, so the state is
        // awaited. After that his listener must hold nothing pending, as the session has taken the
        // connection over.
        ASSERT_TRUE(PumpUntil([&] { return incoming->IsConnected(); }));
        EXPECT_EQ(m_ListenerB->CountPending(), 0u);

        Send(Bob(), kAliceId, "hello alice", "7");
        Send(Bob(), kAliceId, "second", "8");
        ASSERT_TRUE(WaitForMessages(kAliceId, aliceBefore + 2));
        const auto atAlice = MessagesFor(kAliceId);
        EXPECT_EQ(atAlice[aliceBefore].Text, "hello alice");
        EXPECT_EQ(atAlice[aliceBefore + 1].Number, "8");
        EXPECT_EQ(atAlice[aliceBefore].BuddyId, "202");
        EXPECT_EQ(m_ListenerA->CountPending(), 0u);

        // The next case starts from new connections.
        DropPeerConnection(&Alice(), Alice().GetContactList().FindContact(kBobId).get());
        // Bob learns of the drop later than Alice. Without this wait the next pass could still
        // meet the old connection on his side and check the wrong framing.
        ASSERT_TRUE(PumpUntil([&] { return !incoming->IsConnected(); }));
    }
    for (const char* line : {"Connection attempt", "Outgoing connection attempt", "Outgoing connection success",
                             "Connection success", "Disconnected/dropped"})
        EXPECT_TRUE(HasLog(kAliceId, line)) << line;
    EXPECT_TRUE(HasLog(kBobId, "Incoming connection success"));
    // The first line about an incoming connection is logged under account 0, while its success
    // above is logged under bob's id.
    EXPECT_TRUE(HasLog(0, "Incoming connection"));
    EXPECT_TRUE(m_ConnectFailed.empty());
}

TEST_F(DirectConnectionTest, APeerWaitsWhileItsMessagesAwaitTheWindows)
{
    // Bob's session keeps every message it is handed, as windows that have not taken them yet.
    std::vector<std::unique_ptr<CXmlDocument>> waiting;
    // Taking the payload out of the event keeps the document alive after the handler returns, so
    // it goes on counting as awaiting display. The handler is put in place before the login, so
    // that no message gets past it.
    GetSessionServices().m_DispatchXmlMessage = [&waiting](CServerSession& session, CSessionEvent& event) {
        if (session.GetClientCore()->GetUserId() == kBobId)
            waiting.push_back(event.TakePayload<CXmlDocument>());
    };
    LogInBoth();
    const std::string megabyte(1048576, 'm');
    constexpr int kCount = 8;
    for (int i = 1; i <= kCount; ++i)
        Send(Alice(), kBobId, megabyte, std::to_string(i));

    // Past the bound of what awaits display Bob takes no more, and Alice's messages wait: the
    // last one taken is the one that went past it.
    ASSERT_TRUE(PumpUntil([&] { return waiting.size() >= 2; }, std::chrono::seconds(30)));
    // Another second of pumping gives further messages the chance to arrive. Without it a slow
    // transfer could look like a peer that has stopped taking messages.
    TestSupport::PumpFor(std::chrono::milliseconds(1000));
    const std::size_t taken = waiting.size();
    EXPECT_LT(taken, static_cast<std::size_t>(kCount));
    // These two checks enclose the bound: all messages but the last fit within it, and the last
    // one reaches or passes it. If five were taken, for example, the bound would have to lie
    // between four and five megabytes.
    EXPECT_LE((taken - 1) * megabyte.size(), CDisplayBacklog::DefaultBound);
    EXPECT_GE(taken * megabyte.size(), CDisplayBacklog::DefaultBound);
    EXPECT_TRUE(ConnectionOf(Alice(), kBobId)->HasQueuedMessages());

    // The windows take them: the rest come.
    std::size_t received = waiting.size();
    // Destroying the documents is what frees the room for the messages that Alice still holds.
    waiting.clear();
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Arrivals are counted and released on each round. If they were kept, the backlog
            // would fill again and the rest would stay with Alice.
            received += waiting.size();
            waiting.clear();
            return received == kCount;
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(PumpUntil([&] { return !ConnectionOf(Alice(), kBobId)->HasQueuedMessages(); }));
}

TEST_F(DirectConnectionTest, ReverseConnectionThroughTheServerTakesOverTheQueue)
{
    // Nothing listens where Alice thinks bob is: she must ask him to connect back.
    LogInBoth("127.0.0.9");
    m_Server.SetRequestScript(REQ_REVERSE_CONNECT, RequestScript::Replying(TestSupport::ContactRecord(
                                                       256, kAliceId, kBobId, Address("127.0.0.3"), 0)));
    Send(Alice(), kBobId, "come to me", "1");
    Send(Alice(), kBobId, "and this", "2");
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_REVERSE_CONNECT) == 1; }));
    for (const auto& header : m_Server.GetHeaders())
        if (header.Code == REQ_REVERSE_CONNECT) {
            EXPECT_EQ(header.UserId, kAliceId);
            EXPECT_EQ(header.Argument, kBobId);
        }
    CDirectConnection* waiting = ConnectionOf(Alice(), kBobId);
    ASSERT_NE(waiting, nullptr);
    // The reverse request must be outstanding before bob connects, because a mode 2 connection
    // that nobody asked for is judged as an ordinary one.
    ASSERT_TRUE(PumpUntil([&] { return waiting->IsReverseOutstanding(); }));

    // What bob's notice handler does with the server's reverse-connection notice.
    ConnectBackToContact(Bob(), kAliceId, false);
    ASSERT_TRUE(WaitForMessages(kBobId, 2));
    // Both messages were queued on the attempt that failed, and they must reach bob in their old
    // order over the connection he opened.
    EXPECT_EQ(MessagesFor(kBobId)[0].Text, "come to me");
    EXPECT_EQ(MessagesFor(kBobId)[1].Text, "and this");

    // The connection is looked up again, since the adopted one may have replaced the object that
    // was waiting.
    CDirectConnection* adopted = ConnectionOf(Alice(), kBobId);
    ASSERT_NE(adopted, nullptr);
    EXPECT_TRUE(adopted->IsConnected());
    EXPECT_EQ(adopted->GetRoute(), CDirectConnection::ROUTE_REVERSE);
    // The waiting attempt was superseded, not failed.
    EXPECT_TRUE(m_ConnectFailed.empty());
    EXPECT_TRUE(m_InfoShown.empty());

    Send(Bob(), kAliceId, "here I am", "3");
    ASSERT_TRUE(WaitForMessages(kAliceId, 1));
    EXPECT_EQ(MessagesFor(kAliceId)[0].Text, "here I am");

    for (const char* line : {"Outgoing connection failed", "Reverse connect request", "Incoming reverse connection success"})
        EXPECT_TRUE(HasLog(kAliceId, line)) << line;
    for (const char* line : {"Reverse connection attempt", "Reverse connection success"})
        EXPECT_TRUE(HasLog(kBobId, line)) << line;
    EXPECT_FALSE(HasLog(kAliceId, "Connection denied/failed"));
    // No relay request may have been made: the queue had to wait for the reverse connection and
    // not go to the server after the direct attempt failed.
    EXPECT_EQ(m_Server.CountHeaders(REQ_OFFLINE_MESSAGE_SEND), 0);
}

TEST_F(DirectConnectionTest, QuietConnectionClosesWhenIdleAndReconnectsOnDemand)
{
    // The idle time is shortened before the login, so that it is in force when the connection is
    // made.
    GetPeerNetworkSettings().IdleClose = std::chrono::milliseconds(400);
    LogInBoth();
    Send(Alice(), kBobId, "one", "1");
    ASSERT_TRUE(WaitForMessages(kBobId, 1));
    CDirectConnection* outgoing = ConnectionOf(Alice(), kBobId);
    ASSERT_NE(outgoing, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        // Bob's connection is looked up on every round, as it may not exist yet. Both ends must
        // also have ended their workers, which can happen later than the change to not connected.
        CDirectConnection* incoming = ConnectionOf(Bob(), kAliceId);
        return !outgoing->IsConnected() && incoming && !incoming->IsConnected() && !outgoing->HasWorker() &&
               !incoming->HasWorker();
    }));
    EXPECT_TRUE(HasLog(kAliceId, "Disconnected/dropped"));
    EXPECT_TRUE(HasLog(kBobId, "Disconnected/dropped"));
    EXPECT_NE(std::find(m_Disconnected.begin(), m_Disconnected.end(), std::make_pair(kAliceId, kBobId)),
              m_Disconnected.end());

    // No explicit connect is needed: sending on a closed connection opens it again.
    Send(Alice(), kBobId, "two", "2");
    ASSERT_TRUE(WaitForMessages(kBobId, 2));
    EXPECT_EQ(MessagesFor(kBobId)[1].Text, "two");
}

TEST_F(DirectConnectionTest, MessageToOneselfArrivesAtOnceWithoutASocket)
{
    LogInBoth();
    // Alice has to be in her own contact list, because messages are sent to contacts found by id.
    ASSERT_TRUE(AddContact(Alice(), "Alice", kAliceId, Address("127.0.0.2")));
    Send(Alice(), kAliceId, "note to self", "5");
    ASSERT_TRUE(WaitForMessages(kAliceId, 1));
    EXPECT_EQ(MessagesFor(kAliceId)[0].BuddyId, "101");
    EXPECT_EQ(MessagesFor(kAliceId)[0].Text, "note to self");
    CDirectConnection* self = ConnectionOf(Alice(), kAliceId);
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(self->IsLoopback());
    // The message is handed over inside the client: no worker runs, no attempt is logged, and
    // nothing reaches the listener.
    EXPECT_FALSE(self->HasWorker());
    EXPECT_FALSE(HasLog(kAliceId, "Connection attempt"));
    EXPECT_EQ(m_ListenerA->CountPending(), 0u);
}

TEST_F(DirectConnectionTest, AbortedContactIsRefusedUntilItsPresenceChanges)
{
    LogInBoth();
    ContactPtr bobAtAlice = Alice().GetContactList().FindContact(kBobId);
    AbortPeerConnection(&Alice(), bobAtAlice);
    CDirectConnection* aborted = ConnectionOf(Alice(), kBobId);
    ASSERT_NE(aborted, nullptr);
    EXPECT_TRUE(aborted->HasFailed());
    // Aborting leaves two marks, the failed state on the connection and the cleared retry flag on
    // the contact. The flag is what makes Alice refuse bob's connections. The information frame
    // stays shut, unlike after a failed attempt.
    EXPECT_FALSE(bobAtAlice->GetDirectRetryFlag());
    EXPECT_TRUE(m_InfoShown.empty());

    // Bob's connection is refused with answer 0; his message then goes to the server.
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGE_SEND,
                              RequestScript::Replying(TestSupport::Int32Bytes(1), 0, 2056));
    Send(Bob(), kAliceId, "let me in", "1");
    ASSERT_TRUE(PumpUntil([&] { return !OfflineResults().empty(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(HasTrace("Incoming DC Connection denied, connections to this contact were aborted"));
    EXPECT_TRUE(MessagesFor(kAliceId).empty());
    EXPECT_TRUE(ConnectionOf(Bob(), kAliceId)->HasFailed());

    // A presence change makes the connection usable again.
    bobAtAlice->SetDirectRetryFlag(true);
    aborted->NotifyClosed();
    EXPECT_FALSE(aborted->HasFailed());
    Send(Alice(), kBobId, "sorry", "2");
    ASSERT_TRUE(WaitForMessages(kBobId, 1));
}

TEST_F(DirectConnectionTest, ShutdownWaitsForQueuedMessagesAndRequests)
{
    LogInBoth();
    ASSERT_TRUE(AddContact(Alice(), "carol", kCarolId, 0));
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGE_SEND, RequestScript::Replying(TestSupport::Int32Bytes(1), 300, 2056));
    Send(Alice(), kCarolId, "one", "1");
    Send(Alice(), kCarolId, "two", "2");
    // Shutdown is tried once a request is under way, since with nothing outstanding it could
    // succeed at once and show nothing.
    ASSERT_TRUE(PumpUntil([&] {
        CDirectConnection* connection = ConnectionOf(Alice(), kCarolId);
        return connection && connection->CountRequests() > 0;
    }));
    CDirectConnection* connection = ConnectionOf(Alice(), kCarolId);
    EXPECT_FALSE(connection->Shutdown());
    // Shutdown does not block. It returns false while messages or requests remain, so it is called
    // again between rounds of events until it returns true, and by then both results must have
    // been reported.
    ASSERT_TRUE(PumpUntil([&] { return connection->Shutdown(); }));
    ASSERT_EQ(OfflineResults().size(), 2u);
    EXPECT_EQ(OfflineResults()[1].Result, 1);
    // Closing: a new message goes to the server at once.
    Send(Alice(), kCarolId, "three", "3");
    ASSERT_TRUE(PumpUntil([&] { return OfflineResults().size() == 3; }));
}
