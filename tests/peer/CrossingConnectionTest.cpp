// Both clients start to send to each other at the same moment, so their connections cross: each
// session adopts the contact's incoming connection in place of its own, whose queue (with a
// message cut off before its acknowledgement) moves over. Every message arrives, in order, and a
// message written again after its acknowledgement was lost is not delivered twice.
#include "peer/PeerSendQueue.h"
#include "support/TestServerPeer.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <set>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

class CrossingConnectionTest : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        CDirectConnection::SetPendingRetryDelay(std::chrono::milliseconds(20), std::chrono::milliseconds(300));
    }

    void TearDown() override
    {
        CDirectConnection::SetPendingRetryDelay(std::chrono::milliseconds(100), std::chrono::milliseconds(600));
        DirectConnectionFixture::TearDown();
    }

    std::multiset<int> Numbers(std::int32_t accountId)
    {
        std::multiset<int> numbers;
        for (const CReceivedMessage& message : MessagesFor(accountId))
            numbers.insert(std::stoi(message.Number));
        return numbers;
    }

    std::string Describe(CClientCore& account, std::int32_t contactId, int first)
    {
        std::string text;
        const std::multiset<int> numbers = Numbers(account.GetUserId());
        int missing = 0;
        for (int number = first; number < first + 60; ++number)
            if (!numbers.count(number)) {
                if (missing++ < 5)
                    text += std::to_string(number) + " ";
            }
        text += "missing " + std::to_string(missing);
        if (CDirectConnection* connection = ConnectionOf(account, contactId))
            text += " connected " + std::to_string(connection->IsConnected()) + " worker " +
                    std::to_string(connection->HasWorker()) + " connecting " + std::to_string(connection->IsConnecting()) +
                    " queued " + std::to_string(connection->HasQueuedMessages()) + " route " +
                    std::to_string(connection->GetRoute());
        return text;
    }

    bool IsIdle(CClientCore& account, std::int32_t contactId)
    {
        CDirectConnection* connection = ConnectionOf(account, contactId);
        return !connection || (!connection->IsConnected() && !connection->HasWorker());
    }
};

struct LoopCase
{
    const char* Name;
    bool Duplex;
};

const LoopCase kLoopCases[] = {{"duplex", true}, {"turn-taking", false}};

} // namespace

TEST_F(CrossingConnectionTest, CrossingConnectionsUnderLoadLoseNoMessage)
{
    constexpr int kRounds = 3;
    constexpr int kPerRound = 60;
    LogInBoth();
    const std::string longText(30000, 'x'); // two blocks: long enough to be cut off mid-way
    int next = 0;
    int duplicates = 0;
    for (const LoopCase& loop : kLoopCases) {
        SCOPED_TRACE(loop.Name);
        GetPeerNetworkSettings().DuplexFraming = loop.Duplex;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // Nothing connected on either side: the next sends connect at the same moment.
            ASSERT_TRUE(PumpUntil([&] { return IsIdle(Alice(), kBobId) && IsIdle(Bob(), kAliceId); },
                                  std::chrono::seconds(20)));
            const int first = next;
            for (int index = 0; index < kPerRound; ++index, ++next) {
                const std::string& text = index % 7 == 3 ? longText : std::string("short");
                Send(Alice(), kBobId, text, std::to_string(next));
                Send(Bob(), kAliceId, text, std::to_string(next));
                if (index % 10 == 9)
                    PumpFor(std::chrono::milliseconds(1));
            }
            auto hasAll = [&](std::int32_t receiver) {
                const std::multiset<int> numbers = Numbers(receiver);
                for (int number = first; number < next; ++number)
                    if (!numbers.count(number))
                        return false;
                return true;
            };
            ASSERT_TRUE(PumpUntil([&] { return hasAll(kAliceId) && hasAll(kBobId); }, std::chrono::seconds(30)))
                << "at Alice: " << Describe(Alice(), kBobId, first) << "\nat bob: " << Describe(Bob(), kAliceId, first);
            for (std::int32_t receiver : {kAliceId, kBobId}) {
                const std::multiset<int> numbers = Numbers(receiver);
                for (int number = first; number < next; ++number)
                    duplicates += static_cast<int>(numbers.count(number)) - 1;
            }
            // Settle, then close both sides so that the next round crosses again.
            ASSERT_TRUE(PumpUntil([&] {
                CDirectConnection* atAlice = ConnectionOf(Alice(), kBobId);
                CDirectConnection* atBob = ConnectionOf(Bob(), kAliceId);
                return atAlice && atBob && !atAlice->HasQueuedMessages() && !atBob->HasQueuedMessages();
            }));
            DropPeerConnection(&Alice(), Alice().GetContactList().FindContact(kBobId).get());
            DropPeerConnection(&Bob(), Bob().GetContactList().FindContact(kAliceId).get());
        }
    }
    // In the order first sent, per receiver.
    for (std::int32_t receiver : {kAliceId, kBobId}) {
        std::set<int> seen;
        std::vector<int> order;
        for (const CReceivedMessage& message : MessagesFor(receiver))
            if (seen.insert(std::stoi(message.Number)).second)
                order.push_back(std::stoi(message.Number));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << (receiver == kAliceId ? "at Alice" : "at bob");
        EXPECT_EQ(static_cast<int>(order.size()), next);
    }
    EXPECT_EQ(m_Server.CountHeaders(REQ_OFFLINE_MESSAGE_SEND), 0);
    EXPECT_EQ(duplicates, 0);
}

TEST_F(CrossingConnectionTest, LogOffWithAMessageOnTheWireRelaysItAndFinishes)
{
    LogInBoth();
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGE_SEND,
                              TestSupport::RequestScript::Replying(TestSupport::Int32Bytes(1), 0, 2056));
    Send(Alice(), kBobId, "hello", "1");
    ASSERT_TRUE(WaitForMessages(kBobId, 1));
    CDirectConnection* connection = ConnectionOf(Alice(), kBobId);
    ASSERT_NE(connection, nullptr);

    // Some hundred blocks, each waiting for its acknowledgement: long enough to be cut off.
    Send(Alice(), kBobId, std::string(6000000, 'z'), "2");
    ASSERT_TRUE(PumpUntil([&] { return connection->IsSendingMessage(); }));
    EXPECT_FALSE(connection->Shutdown());
    ASSERT_TRUE(PumpUntil([&] { return connection->Shutdown(); }, std::chrono::seconds(20)));
    // Either it got through after all, or it went to the server; never neither. Bob acknowledges
    // the last block before his session takes the message, so it may still be on its way. (The
    // first may go to the server as well, when its acknowledgement had not been read yet.)
    const auto delivered = [&] {
        for (const CReceivedMessage& message : MessagesFor(kBobId))
            if (message.Number == "2")
                return true;
        return false;
    };
    const auto relayed = [&] {
        for (const OfflineSendResult& result : OfflineResults())
            if (result.Number == "2")
                return true;
        return false;
    };
    EXPECT_TRUE(PumpUntil([&] { return delivered() || relayed(); }));
}

TEST_F(CrossingConnectionTest, MessageTheContactKeepsClosingOnIsReportedNotSentAndTheNextOneArrives)
{
    // Long enough a pause before each new connection to see the previous one end.
    CDirectConnection::SetPendingRetryDelay(std::chrono::milliseconds(200), std::chrono::milliseconds(300));
    LogInBoth();
    Send(Alice(), kBobId, "hello", "1");
    ASSERT_TRUE(WaitForMessages(kBobId, 1));
    CDirectConnection* connection = ConnectionOf(Alice(), kBobId);
    ASSERT_NE(connection, nullptr);
    const ContactPtr alice = Bob().GetContactList().FindContact(kAliceId);

    // Some hundred blocks, each waiting for its acknowledgement: bob closes while it is on the wire.
    Send(Alice(), kBobId, std::string(6000000, 'z'), "2");
    Send(Alice(), kBobId, "after it", "3");
    auto givenUp = [&] {
        for (const OfflineSendResult& result : OfflineResults())
            if (result.Number == "2")
                return true;
        return false;
    };
    // Bob's end of the connection the message is on: adopted by his session only a moment after
    // Alice's side may have started to send.
    auto onTheWire = [&] {
        CDirectConnection* atBob = ConnectionOf(Bob(), kAliceId);
        return connection->IsSendingMessage() && atBob && atBob->IsConnected();
    };
    int cuts = 0;
    while (cuts < 2 * CPeerSendQueue::MaxReturns && !givenUp()) {
        ASSERT_TRUE(PumpUntil([&] { return givenUp() || onTheWire(); }, std::chrono::seconds(20)))
            << "after " << cuts << " cuts";
        if (givenUp())
            break;
        DropPeerConnection(&Bob(), alice.get());
        ++cuts;
        ASSERT_TRUE(PumpUntil([&] { return !connection->IsSendingMessage(); }, std::chrono::seconds(20)));
    }
    EXPECT_EQ(cuts, CPeerSendQueue::MaxReturns);
    ASSERT_TRUE(givenUp());
    EXPECT_EQ(OfflineResults().front().Result, 0);
    ASSERT_TRUE(PumpUntil([&] {
        for (const CReceivedMessage& message : MessagesFor(kBobId))
            if (message.Number == "3")
                return true;
        return false;
    }, std::chrono::seconds(20)));
    for (const CReceivedMessage& message : MessagesFor(kBobId))
        EXPECT_NE(message.Number, "2");
    EXPECT_EQ(m_Server.CountHeaders(REQ_OFFLINE_MESSAGE_SEND), 0);
}

TEST_F(CrossingConnectionTest, NextLoginTakesTheFirstMessageAgainAfterALogOff)
{
    LogInBoth();
    Send(Bob(), kAliceId, "same words", "1");
    ASSERT_TRUE(WaitForMessages(kAliceId, 1));

    // Alice logs off the ordinary way: her connections end while her session is still there.
    m_Server.SetRequestScript(REQ_LOG_OFF, TestSupport::RequestScript::Closing());
    m_Alice->SetTimeScale(0.001);
    m_Alice->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
    ASSERT_TRUE(PumpUntil([&] { return m_StatusA.Count(EVT_SESSION_LOGGED_OFF) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return IsIdle(Bob(), kAliceId); }));
    std::unique_ptr<CClientCore> previous = UnregisterSession(&Alice());
    Forget(m_Alice);
    previous.reset();
    PumpFor(std::chrono::milliseconds(20));

    CStatusRecorder status;
    m_Alice = MakeSession("Alice", "wonderland", status);
    ASSERT_TRUE(Login(m_Alice, status));
    ASSERT_EQ(status.Count(EVT_LOGGED_IN), 1);
    ASSERT_TRUE(AddContact(Alice(), "bob", kBobId, Address("127.0.0.3")));
    // The same bytes, first on a new stream within the resend window: a message of the new login,
    // not a copy of one the previous login already took.
    Send(Bob(), kAliceId, "same words", "1");
    EXPECT_TRUE(WaitForMessages(kAliceId, 2));
}
