// When no direct connection can be made: the fall-back from a silent peer to the reverse route,
// and the offline relay of conversation messages through the server (request 1136), checked in
// the bytes the server deciphers with its own code.
#include "support/TestServerPeer.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <atomic>
#include <poll.h>
#include <thread>
#include <unistd.h>

using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// Lets a logged-in Alice write to carol, who cannot be reached directly, and checks what ends up
// at the test server. A message enters through Send, the direct routes fail, the text travels to
// the server in an enciphered block, and the outcome comes back through OfflineResults. The
// request script decides how the server answers, so a test sets it before sending. Results are
// awaited with PumpUntil, because they arrive while events are pumped and not when Send returns.
// These two strings are the wrapping expected around the relayed text after deciphering.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ConvMsg>\r\n  <OffMsg>";
const std::string kTail = "</OffMsg>\r\n</ConvMsg>";

class DirectConnectionOfflineTest : public DirectConnectionFixture
{
protected:
    // Carol is not logged in and has no address: every attempt fails at once.
    void SetUpCarol(std::uint32_t address = 0)
    {
        LogInBoth();
        ASSERT_TRUE(AddContact(Alice(), "carol", kCarolId, address));
    }

    std::vector<std::vector<std::uint8_t>> Blocks() { return m_Server.GetBodies(REQ_OFFLINE_MESSAGE_SEND); }

    // Deciphers the block with the given index, counted from 0 in order of arrival, using the key
    // of Alice's session as the server would. An index past the last block gives nullopt, so
    // callers assert on the result before they read it.
    std::optional<TestSupport::OfflineBlockSeen> Deciphered(std::size_t index)
    {
        const auto blocks = Blocks();
        if (index >= blocks.size())
            return std::nullopt;
        std::vector<std::uint8_t> block = blocks[index];
        // The body can hold 2060 bytes when a four-byte answer follows the block, so anything past
        // 2056 is cut off before deciphering. The minimum keeps a shorter body at its own length
        // instead of padding it with zeros.
        block.resize(std::min<std::size_t>(block.size(), 2056));
        return TestSupport::DecipherOfflineBlock(block, SessionKeyOf("Alice"));
    }
};

struct RelayCase
{
    const char* Name;
    std::string Text;
    std::string Relayed;
};

// The limit of 950 applies to the text after escaping. In the last row 947 characters plus "&" are
// just 948, but the escaped "&amp;" takes five, and 947 + 5 = 952 is too long, so the entity is
// dropped whole. In the escapes row an "&amp;" typed by the user is escaped again, so that the
// reader gets back exactly what was typed.
const RelayCase kRelayCases[] = {
    {"plain", "hi carol", "hi carol"},
    {"escapes", "a<b & c>d &amp;", "a&lt;b &amp; c&gt;d &amp;amp;"},
    {"951 characters", std::string(951, 'x'), std::string(950, 'x')},
    {"cut never splits an entity", std::string(947, 'x') + "&", std::string(947, 'x')},
};

struct LostCase
{
    const char* Name;
    RequestScript Script;
};

RequestScript ReplyingAndClosing(std::vector<std::uint8_t> reply)
{
    // 2056 is the size of one relayed block, the same size the tests below expect in the request
    // body.
    return RequestScript::Replying(std::move(reply), 0, 2056);
}

} // namespace

TEST_F(DirectConnectionOfflineTest, RelayedBlockHasTheExactFormAndTheResultIsReported)
{
    SetUpCarol();
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGE_SEND, ReplyingAndClosing(TestSupport::Int32Bytes(1)));
    int number = 10;
    for (const RelayCase& test : kRelayCases) {
        SCOPED_TRACE(test.Name);
        const std::size_t before = OfflineResults().size();
        Send(Alice(), kCarolId, test.Text, std::to_string(++number));
        // Waiting for one more result before the next send keeps results and blocks in step, so
        // "before" also serves as the index of this message's block.
        ASSERT_TRUE(PumpUntil([&] { return OfflineResults().size() == before + 1; }));
        const OfflineSendResult result = OfflineResults().back();
        EXPECT_EQ(result.ContactId, kCarolId);
        EXPECT_EQ(result.Result, 1);
        EXPECT_EQ(result.Number, std::to_string(number));
        ASSERT_EQ(Blocks().size(), before + 1);
        // The size is the same for 8 characters as for 950: the text sits in a fixed field, and
        // the part behind it must be zero.
        EXPECT_EQ(Blocks().back().size(), 2056u);
        const auto seen = Deciphered(before);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->UserId, kCarolId);
        EXPECT_EQ(seen->Zero, 0);
        EXPECT_EQ(seen->Text, kHead + test.Relayed + kTail);
        EXPECT_TRUE(seen->RestOfFieldZero);
    }
    for (const auto& header : m_Server.GetHeaders())
        if (header.Code == REQ_OFFLINE_MESSAGE_SEND) {
            EXPECT_EQ(header.UserId, kAliceId);
            EXPECT_EQ(header.Argument, kCarolId);
        }
    EXPECT_TRUE(ConnectionOf(Alice(), kCarolId)->HasFailed());
    // The information frame opens for the failure (once: later messages go offline at once).
    EXPECT_EQ(m_InfoShown, std::vector<std::int32_t>{kCarolId});
    // Four messages were sent but one failure is reported, because the later ones find the
    // connection already failed and make no new attempt.
    EXPECT_EQ(m_ConnectFailed.size(), 1u);
}

TEST_F(DirectConnectionOfflineTest, InformationFrameStaysShutWhenTheUserSaidSo)
{
    SetUpCarol();
    wxConfigBase* config = Alice().GetUserConfig();
    // The setting has to be written before the first message, as that message causes the failure
    // that would open the frame.
    config->Write("DCInfo", false);
    // The current path is state of the config object and outlasts this write, so it is put back to
    // the root.
    config->SetPath("/");
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGE_SEND, ReplyingAndClosing(TestSupport::Int32Bytes(1)));
    Send(Alice(), kCarolId, "hi", "1");
    ASSERT_TRUE(PumpUntil([&] { return OfflineResults().size() == 1; }));
    EXPECT_TRUE(m_InfoShown.empty());
}

TEST_F(DirectConnectionOfflineTest, LongAwayTextIsFetchedOncePerPeriod)
{
    SetUpCarol();
    // The reply is the result -2 followed directly by a block holding the away text. The client
    // has to read past the four result bytes to find it.
    std::vector<std::uint8_t> reply = TestSupport::Int32Bytes(-2);
    const auto away = TestSupport::PlainOfflineBlock(kCarolId, "Gone fishing");
    reply.insert(reply.end(), away.begin(), away.end());
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGE_SEND, RequestScript::Collecting(reply, false));

    Send(Alice(), kCarolId, "first", "1");
    ASSERT_TRUE(PumpUntil([&] { return MessagesFor(kAliceId).size() == 1 && Blocks().size() == 1; }));
    const CReceivedMessage awayMessage = MessagesFor(kAliceId)[0];
    EXPECT_EQ(awayMessage.Name, "ConvMsg");
    EXPECT_EQ(awayMessage.BuddyId, "303");
    EXPECT_EQ(awayMessage.Away, "Gone fishing");
    // The block, then our "yes, send it".
    const auto first = Blocks()[0];
    // 2060 is the block of 2056 bytes plus a four-byte answer, which is 1 when the client wants
    // the away text.
    ASSERT_EQ(first.size(), 2060u);
    EXPECT_EQ(std::vector<std::uint8_t>(first.begin() + 2056, first.end()), TestSupport::Int32Bytes(1));

    Send(Alice(), kCarolId, "second", "2");
    ASSERT_TRUE(PumpUntil([&] { return Blocks().size() == 2; }));
    const auto second = Blocks()[1];
    ASSERT_EQ(second.size(), 2060u);
    // The answer is now 0: the away text was already fetched in this period, so the server is told
    // not to send it, and Alice's message count stays at one.
    EXPECT_EQ(std::vector<std::uint8_t>(second.begin() + 2056, second.end()), TestSupport::Int32Bytes(0));
    EXPECT_EQ(MessagesFor(kAliceId).size(), 1u);
    ASSERT_EQ(OfflineResults().size(), 2u);
    EXPECT_EQ(OfflineResults()[0].Result, -2);
    EXPECT_EQ(OfflineResults()[1].Number, "2");
    EXPECT_TRUE(ConnectionOf(Alice(), kCarolId)->IsOfflineRelayUsed());
}

TEST_F(DirectConnectionOfflineTest, DetachedAccountReportsEveryMessageUnsent)
{
    SetUpCarol();
    Alice().SetDetached(true);
    Send(Alice(), kCarolId, "one", "1");
    Send(Alice(), kCarolId, "two", "2");
    ASSERT_TRUE(PumpUntil([&] { return OfflineResults().size() == 2; }));
    // Result 0 means not sent. Both messages get their own result with their own number, though
    // the server sees no request at all.
    EXPECT_EQ(OfflineResults()[0].Result, 0);
    EXPECT_EQ(OfflineResults()[0].Number, "1");
    EXPECT_EQ(OfflineResults()[1].Result, 0);
    EXPECT_EQ(OfflineResults()[1].Number, "2");
    EXPECT_EQ(m_Server.CountHeaders(REQ_OFFLINE_MESSAGE_SEND), 0);
    Alice().SetDetached(false);
}

TEST_F(DirectConnectionOfflineTest, LostOrShortReplyReportsNotSent)
{
    // The reply breaks off at three points: after the whole block, in the middle of the result,
    // and before the block is taken. The second row starts with a 1, so a client that accepted a
    // partial result could mistake it for success.
    const LostCase cases[] = {
        {"closed after the block", ReplyingAndClosing({})},
        {"two bytes of four", ReplyingAndClosing({1, 0})},
        {"closed at the header", RequestScript::Closing()},
    };
    SetUpCarol();
    int number = 0;
    for (const LostCase& test : cases) {
        SCOPED_TRACE(test.Name);
        m_Server.SetRequestScript(REQ_OFFLINE_MESSAGE_SEND, test.Script);
        const std::size_t before = OfflineResults().size();
        Send(Alice(), kCarolId, "lost", std::to_string(++number));
        ASSERT_TRUE(PumpUntil([&] { return OfflineResults().size() == before + 1; }));
        EXPECT_EQ(OfflineResults().back().Result, 0);
        EXPECT_EQ(OfflineResults().back().Number, std::to_string(number));
        // The result can be reported before the request is gone. Waiting for a count of zero keeps
        // this request out of the next case, and the check after it shows that a lost message is
        // not queued for another try.
        ASSERT_TRUE(PumpUntil([&] { return ConnectionOf(Alice(), kCarolId)->CountRequests() == 0; }));
        EXPECT_FALSE(ConnectionOf(Alice(), kCarolId)->HasQueuedMessages());
    }
}

TEST_F(DirectConnectionOfflineTest, SilentPeerFallsBackToTheReverseRouteThenRelays)
{
    // Something takes TCP at carol's address but never says a word.
    CPeerListenSocket silent;
    ASSERT_TRUE(silent.Listen(Address("127.0.0.4"), m_Port, false));
    std::atomic<bool> stop{false};
    std::vector<int> held;
    std::thread acceptor([&] {
        while (!stop.load()) {
            // The 50 ms limit on the poll lets the thread notice the stop flag even when nobody
            // connects.
            pollfd fd{silent.GetDescriptor(), POLLIN, 0};
            if (::poll(&fd, 1, 50) > 0) {
                const int descriptor = silent.Accept();
                // Accepted sockets stay open until the thread has been joined. Closing one here
                // would show Alice a closed connection instead of a silent one, and the key
                // exchange would not run into its timeout.
                if (descriptor >= 0)
                    held.push_back(descriptor);
            }
        }
    });
    // Both waits run out in this test, one for the key exchange and one for carol connecting back,
    // so they are shortened to 300 ms.
    GetPeerNetworkSettings().KeyExchangeTimeout = std::chrono::milliseconds(300);
    GetPeerNetworkSettings().ReverseWait = std::chrono::milliseconds(300);
    SetUpCarol(Address("127.0.0.4"));
    m_Server.SetRequestScript(REQ_REVERSE_CONNECT, RequestScript::Replying(TestSupport::ContactRecord(
                                                       256, kAliceId, kCarolId, Address("127.0.0.4"), 0)));
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGE_SEND, ReplyingAndClosing(TestSupport::Int32Bytes(1)));

    Send(Alice(), kCarolId, "anyone there?", "1");
    ASSERT_TRUE(PumpUntil([&] { return OfflineResults().size() == 1; }));
    stop = true;
    acceptor.join();
    for (int descriptor : held)
        ::close(descriptor);

    EXPECT_EQ(OfflineResults()[0].Result, 1);
    EXPECT_EQ(m_Server.CountHeaders(REQ_REVERSE_CONNECT), 1);
    CDirectConnection* connection = ConnectionOf(Alice(), kCarolId);
    EXPECT_TRUE(connection->HasFailed());
    std::vector<std::string> order;
    for (const CLogLine& line : m_Log)
        if (line.AccountId == kAliceId)
            order.push_back(line.Text);
    // "Outgoing connection success" belongs here although the peer stays silent: it stands for the
    // TCP connection, and the failure follows when the key exchange gets no answer.
    const std::vector<std::string> expected = {"Connection attempt",         "Outgoing connection attempt",
                                               "Outgoing connection success", "Outgoing connection failed",
                                               "Reverse connection request",  "Reverse connection timed out",
                                               "Connection denied/failed"};
    auto position = order.begin();
    for (const std::string& line : expected) {
        // The search goes on from the last match, so other log lines may lie between the expected
        // ones but the order must hold. After one missing line the position is at the end, and the
        // lines after it are reported too.
        position = std::find(position, order.end(), line);
        EXPECT_NE(position, order.end()) << "missing or out of order: " << line;
    }
    const auto seen = Deciphered(0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Text, kHead + "anyone there?" + kTail);
}
