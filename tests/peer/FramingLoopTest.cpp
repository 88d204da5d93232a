// Both message loops between two endpoints on their own threads, over a socketpair and over
// loopback TCP, and against a scripted peer for the turns the loops must not misread.
#include "FramingTestSupport.h"

#include "core/XmlMessage.h"
#include "peer/MemoryTransport.h"
#include "peer/MessageReceiver.h"
#include "peer/MessageSender.h"
#include "peer/PeerMessageCodec.h"

#include <gtest/gtest.h>

#include <thread>

using namespace FramingTest;

namespace {

constexpr std::int32_t kIdOfA = 1001; // what B knows A as
constexpr std::int32_t kIdOfB = 2002; // what A knows B as

std::string MessageText(const CXmlDocument& document)
{
    CXmlMessage message(document);
    return message.TakeChildText("Msg");
}

std::string MessageTextOf(const CXmlNode& node)
{
    CXmlMessage message(const_cast<CXmlNode*>(&node));
    return message.TakeChildText("Msg");
}

struct Pair
{
    // `backlog`: what awaits display at B.
    Pair(ELoopKind kind, bool loopback = false, bool utf8 = false, std::shared_ptr<CDisplayBacklog> backlog = nullptr)
    {
        const auto sockets = loopback ? LoopbackPair() : SocketPair();
        EXPECT_GE(sockets.first, 0);
        A = std::make_unique<Endpoint>(sockets.first, kind, true, kIdOfB, utf8);
        B = std::make_unique<Endpoint>(sockets.second, kind, false, kIdOfA, utf8, std::move(backlog));
    }
    void Start()
    {
        A->Start();
        B->Start();
    }
    std::unique_ptr<Endpoint> A; // made the connection
    std::unique_ptr<Endpoint> B; // accepted it
};

class FramingLoopTest : public ::testing::TestWithParam<ELoopKind>
{
};

std::string KindName(const ::testing::TestParamInfo<ELoopKind>& info)
{
    return info.param == ELoopKind::TurnTaking ? "TurnTaking" : "Duplex";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Loops, FramingLoopTest, ::testing::Values(ELoopKind::TurnTaking, ELoopKind::Duplex), KindName);

TEST_P(FramingLoopTest, MessagesArriveInOrderWithTheContactAsSender)
{
    Pair pair(GetParam());
    pair.Start();
    const char* texts[] = {"first", "second", "third"};
    for (const char* text : texts)
        pair.A->Queue.Append(TextMessage(text));
    // Not sent by a contact: the BuddyID attribute is missing altogether.
    CXmlMessage bare("ConvStat");
    bare.AddTextChild("styp", "typing");
    pair.B->Queue.Append(bare.ReleaseElement(), false);

    ASSERT_TRUE(pair.B->Host.WaitForMessages(3));
    ASSERT_TRUE(pair.A->Host.WaitForMessages(1));
    auto atB = pair.B->Host.TakeMessages();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i], MessageText(*atB[i]));
        // The message claims BuddyID 999; the receiver knows better.
        EXPECT_EQ("1001", atB[i]->GetRoot()->GetPropVal("BuddyID", ""));
    }
    auto atA = pair.A->Host.TakeMessages();
    EXPECT_EQ("ConvStat", atA[0]->GetRoot()->GetName());
    EXPECT_EQ("2002", atA[0]->GetRoot()->GetPropVal("BuddyID", ""));
    EXPECT_TRUE(pair.A->Host.WaitForSending(3));
    EXPECT_EQ(3, pair.A->Host.GetSendingCount());
}

TEST_P(FramingLoopTest, MultiBlockMessagesCrossBothWays)
{
    Pair pair(GetParam());
    // Queued before either loop runs, so both sides start at once.
    for (unsigned i = 0; i < 3; ++i) {
        pair.A->Queue.Append(MessageOfSize(50000 + i, false, 10 + i));
        pair.B->Queue.Append(MessageOfSize(70000 + i, false, 20 + i));
    }
    pair.Start();
    ASSERT_TRUE(pair.A->Host.WaitForMessages(3));
    ASSERT_TRUE(pair.B->Host.WaitForMessages(3));
    auto atA = pair.A->Host.TakeMessages();
    auto atB = pair.B->Host.TakeMessages();
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(MessageTextOf(*MessageOfSize(70000 + i, false, 20 + i)), MessageText(*atA[i]));
        EXPECT_EQ(MessageTextOf(*MessageOfSize(50000 + i, false, 10 + i)), MessageText(*atB[i]));
    }
    EXPECT_TRUE(pair.A->Socket.IsOpen());
    EXPECT_TRUE(pair.B->Socket.IsOpen());
}

TEST_P(FramingLoopTest, BlockBoundarySizes)
{
    Pair pair(GetParam());
    pair.Start();
    const std::size_t sizes[] = {1 + 48 + 100, 16383, 16384, 16385, 32768, 32769};
    for (std::size_t size : sizes) {
        auto message = MessageOfSize(size, false, static_cast<unsigned>(size));
        ASSERT_EQ(size, WrittenForm(*message, false).size());
        pair.A->Queue.Append(std::move(message));
    }
    ASSERT_TRUE(pair.B->Host.WaitForMessages(std::size(sizes)));
    auto atB = pair.B->Host.TakeMessages();
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(MessageTextOf(*MessageOfSize(sizes[i], false, static_cast<unsigned>(sizes[i]))), MessageText(*atB[i])) << sizes[i];
}

TEST_P(FramingLoopTest, EightMebibyteMessagesAndTheOneByteTooMany)
{
    Pair pair(GetParam());
    pair.A->Queue.Append(MessageOfSize(PeerFraming::MaxMessageLength + 1, false, 3));
    pair.A->Queue.Append(MessageOfSize(PeerFraming::MaxMessageLength, false, 4));
    pair.B->Queue.Append(MessageOfSize(PeerFraming::MaxMessageLength, false, 5));
    pair.Start();
    ASSERT_TRUE(pair.B->Host.WaitForMessages(1, std::chrono::seconds(120)));
    ASSERT_TRUE(pair.A->Host.WaitForMessages(1, std::chrono::seconds(120)));
    EXPECT_EQ(MessageTextOf(*MessageOfSize(PeerFraming::MaxMessageLength, false, 4)), MessageText(*pair.B->Host.TakeMessages()[0]));
    EXPECT_EQ(MessageTextOf(*MessageOfSize(PeerFraming::MaxMessageLength, false, 5)), MessageText(*pair.A->Host.TakeMessages()[0]));
    // The oversized one was dropped by its sender, not sent to make the peer close.
    EXPECT_TRUE(pair.B->Socket.IsOpen());
    EXPECT_EQ(1, pair.A->Host.GetSendingCount());
}

TEST_P(FramingLoopTest, TextEncodings)
{
    struct Case
    {
        const char* name;
        bool utf8;
        std::string text;
        std::string declaration;
        std::string wireText;
    };
    const Case cases[] = {
        {"UTF-8 (encoding byte 1)", true, "caf\xC3\xA9 \xE2\x82\xAC", "encoding=\"utf-8\"", "caf\xC3\xA9 \xE2\x82\xAC"},
        // A character outside Latin-1 travels as a character reference.
        {"ISO-8859-1 (encoding byte 0)", false, "caf\xC3\xA9 \xC3\xBC \xE2\x82\xAC", "encoding=\"ISO-8859-1\"", "caf\xE9 \xFC &#8364;"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string written = WrittenForm(*TextMessage(item.text), item.utf8);
        EXPECT_NE(std::string::npos, written.find(item.declaration));
        EXPECT_NE(std::string::npos, written.find("<Msg>" + item.wireText + "</Msg>"));
        EXPECT_EQ("\r\n", written.substr(written.size() - 2));

        Pair pair(GetParam(), false, item.utf8);
        pair.Start();
        pair.A->Queue.Append(TextMessage(item.text));
        ASSERT_TRUE(pair.B->Host.WaitForMessages(1));
        EXPECT_EQ(item.text, MessageText(*pair.B->Host.TakeMessages()[0]));
    }
}

TEST_P(FramingLoopTest, LoopbackTcp)
{
    Pair pair(GetParam(), true);
    pair.Start();
    for (unsigned i = 0; i < 20; ++i) {
        pair.A->Queue.Append(MessageOfSize(100 + i * 3000, false, i));
        pair.B->Queue.Append(MessageOfSize(200 + i * 2000, false, i));
    }
    ASSERT_TRUE(pair.A->Host.WaitForMessages(20));
    ASSERT_TRUE(pair.B->Host.WaitForMessages(20));
    auto atB = pair.B->Host.TakeMessages();
    for (unsigned i = 0; i < 20; ++i)
        EXPECT_EQ(MessageTextOf(*MessageOfSize(100 + i * 3000, false, i)), MessageText(*atB[i]));
}

TEST_P(FramingLoopTest, AnIdleLoopWaitsWithoutLookingFirst)
{
    // Messages one at a time each way, both loops idle in between. A wait for input goes straight
    // to the wait, never after a look that found nothing (a receive that fails on every wake).
    // Only work done meanwhile is looked before: in turns, a message written ahead of its turn.
    Pair pair(GetParam(), true);
    pair.Start();
    const int kMessages = 6;
    for (int i = 1; i <= kMessages; ++i) {
        pair.A->Queue.Append(TextMessage("to B " + std::to_string(i)));
        ASSERT_TRUE(pair.B->Host.WaitForMessages(static_cast<std::size_t>(i)));
        pair.B->Queue.Append(MessageOfSize(3000 + static_cast<std::size_t>(i), false, static_cast<unsigned>(i)));
        ASSERT_TRUE(pair.A->Host.WaitForMessages(static_cast<std::size_t>(i)));
    }
    const int allowed = GetParam() == ELoopKind::TurnTaking ? kMessages : 0;
    EXPECT_LE(pair.A->Tap.GetLooksBeforeWaits(), allowed);
    EXPECT_LE(pair.B->Tap.GetLooksBeforeWaits(), allowed);
}

TEST_P(FramingLoopTest, ThePeerWaitsWhileMoreThanTheBoundAwaitsDisplay)
{
    // B's windows take nothing for a while: every message it received stays held.
    constexpr std::size_t kBound = 100000;
    constexpr std::size_t kSize = 50000;
    constexpr std::size_t kCount = 20;
    auto backlog = std::make_shared<CDisplayBacklog>(kBound);
    Pair pair(GetParam(), false, false, backlog);
    pair.Start();
    for (unsigned i = 0; i < kCount; ++i)
        pair.A->Queue.Append(MessageOfSize(kSize, false, i));

    // Past the bound B takes no more: A's next message waits for its first acknowledgement.
    const std::size_t taken = kBound / kSize + 1;
    ASSERT_TRUE(pair.B->Host.WaitForMessages(taken));
    EXPECT_TRUE(pair.A->Host.WaitForConfirmed(static_cast<int>(taken)));
    EXPECT_FALSE(pair.A->Host.WaitForConfirmed(static_cast<int>(taken) + 1, std::chrono::milliseconds(500)));
    std::vector<std::unique_ptr<CXmlDocument>> held = pair.B->Host.TakeMessages();
    EXPECT_EQ(held.size(), taken);
    EXPECT_EQ(backlog->GetHeld(), taken * kSize);

    // The windows take them: the rest come, each held until its document goes.
    held.clear();
    std::size_t received = taken;
    while (received < kCount) {
        ASSERT_TRUE(pair.B->Host.WaitForMessages(1));
        received += pair.B->Host.TakeMessages().size();
        EXPECT_LE(received, kCount);
    }
    EXPECT_EQ(backlog->GetHeld(), 0u);
    EXPECT_TRUE(pair.A->Host.WaitForConfirmed(static_cast<int>(kCount)));

    // A loop waiting for room still stops at once.
    for (unsigned i = 0; i < 5; ++i)
        pair.A->Queue.Append(MessageOfSize(kSize, false, i));
    ASSERT_TRUE(pair.B->Host.WaitForMessages(taken));
    const auto start = std::chrono::steady_clock::now();
    pair.B->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_P(FramingLoopTest, StopEndsAnIdleLoopPromptly)
{
    Pair pair(GetParam());
    pair.Start();
    const auto start = std::chrono::steady_clock::now();
    pair.A->Stop();
    pair.B->Stop();
    // Well short of the transports' 10 s read bound, which a stop must not wait out, and long
    // enough for a busy machine to join two threads.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_P(FramingLoopTest, PeerGoneEndsTheLoop)
{
    Pair pair(GetParam());
    pair.Start();
    pair.B->Socket.Shutdown();
    EXPECT_TRUE(pair.A->WaitUntilEnded(std::chrono::seconds(5)));
    EXPECT_TRUE(pair.B->WaitUntilEnded(std::chrono::seconds(5)));
}

TEST(FramingLoopTurnTest, CollisionLetsTheConnectingSideSendFirst)
{
    Pair pair(ELoopKind::TurnTaking);
    pair.A->Queue.Append(TextMessage("from A"));
    pair.B->Queue.Append(TextMessage("from B"));
    pair.Start();
    ASSERT_TRUE(pair.A->Host.WaitForMessages(1));
    ASSERT_TRUE(pair.B->Host.WaitForMessages(1));
    EXPECT_EQ("from A", MessageText(*pair.B->Host.TakeMessages()[0]));
    EXPECT_EQ("from B", MessageText(*pair.A->Host.TakeMessages()[0]));
    // Both asked (1) and both answered the other's request with 2.
    EXPECT_EQ(std::string("\x01\x02", 2), pair.A->Tap.GetWritten().substr(0, 2));
    EXPECT_EQ(std::string("\x01\x02", 2), pair.B->Tap.GetWritten().substr(0, 2));
    EXPECT_LT(pair.B->Host.GetArrivalOrder()[0], pair.A->Host.GetArrivalOrder()[0]);
}

TEST(FramingLoopTurnTest, RequestIsGrantedWithThree)
{
    Pair pair(ELoopKind::TurnTaking);
    pair.Start();
    pair.B->Queue.Append(TextMessage("hello"));
    ASSERT_TRUE(pair.A->Host.WaitForMessages(1));
    EXPECT_EQ('\x01', pair.B->Tap.GetWritten()[0]);
    EXPECT_EQ('\x03', pair.A->Tap.GetWritten()[0]);
    // After the grant: one acknowledgement byte 1 for the one block.
    EXPECT_EQ(std::string("\x03\x01", 2), pair.A->Tap.GetWritten());
}

namespace {

// The far side of a loop under test, driven by hand with the same key.
struct ScriptedPeer
{
    explicit ScriptedPeer(int socket)
        : Transport(socket, true, std::chrono::seconds(10))
        , Keys(MakeKeys())
        , Codec(*Keys)
        , Sender(Codec)
    {
    }
    std::string Read(std::size_t size)
    {
        std::string bytes(size, '\0');
        return Transport.ReadExactly(&bytes[0], size) ? bytes : std::string();
    }
    void Write(const std::string& bytes) { Transport.WriteAll(bytes.data(), bytes.size()); }
    CSocketTransport Transport;
    std::unique_ptr<CCryptoKeys> Keys;
    CBlockCodec Codec;
    CMessageSender Sender;
};

} // namespace

TEST(FramingTransportTest, UnitsArrivingInPiecesAreReadWhole)
{
    // The reader drains the socket between the pieces and must wait before its next receive,
    // through the read buffer and past it (large units).
    struct Case
    {
        const char* name;
        std::vector<std::size_t> pieces; // as the peer writes them, a pause after each
        std::vector<std::size_t> units;  // as the reader takes them
    };
    const Case kCases[] = {
        {"small units split anywhere", {1, 3, 1, 7, 100, 2}, {4, 4, 4, 100, 2}},
        {"a large unit in pieces", {4, 20000, 20000, 30000}, {4, 70000}},
        {"a large unit beside small ones", {70000, 9, 1}, {3, 65536, 4461, 10}},
        {"the buffer's size exactly", {65536, 65536, 4}, {65536, 65536, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto sockets = LoopbackPair();
        CSocketTransport reader(sockets.first, true, std::chrono::seconds(10));
        std::string sent;
        for (std::size_t piece : c.pieces)
            for (std::size_t i = 0; i < piece; ++i)
                sent += static_cast<char>('a' + (sent.size() * 7 + sent.size() / 251) % 26);
        std::thread writer([&sent, &c, socket = sockets.second] {
            CSocketTransport transport(socket, true, std::chrono::seconds(10));
            std::size_t offset = 0;
            for (std::size_t piece : c.pieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                transport.WriteAll(sent.data() + offset, piece);
                offset += piece;
            }
        });
        std::string received;
        for (std::size_t unit : c.units) {
            std::string bytes(unit, '\0');
            ASSERT_TRUE(reader.ReadExactly(&bytes[0], unit)) << received.size();
            received += bytes;
        }
        writer.join();
        EXPECT_TRUE(received == sent);
        char more = 0;
        EXPECT_FALSE(reader.ReadExactly(&more, 1)) << "the peer has ended the stream";
        EXPECT_FALSE(reader.IsOpen());
    }
}

TEST(FramingLoopDuplexTest, SplitAcknowledgementIsNotTakenForALength)
{
    const auto sockets = SocketPair();
    Endpoint loop(sockets.first, ELoopKind::Duplex, true, kIdOfB);
    ScriptedPeer peer(sockets.second);
    loop.Queue.Append(MessageOfSize(40000, false, 8)); // three blocks
    loop.Start();

    // Block 1 (T, n, m, payload), read by hand so that the acknowledgement can be split.
    std::string header = peer.Read(12);
    ASSERT_EQ(12u, header.size());
    const std::uint32_t m = PeerFraming::GetInt32(reinterpret_cast<const std::uint8_t*>(header.data()) + 8);
    ASSERT_FALSE(peer.Read(m).empty());
    // The acknowledgement in two pieces, far apart.
    peer.Write("_ ");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    peer.Write(" _");
    // Block 2 follows: n = 16384.
    std::string next = peer.Read(8);
    ASSERT_EQ(8u, next.size());
    EXPECT_EQ(16384u, PeerFraming::GetInt32(reinterpret_cast<const std::uint8_t*>(next.data())));

    // Now our own message starts while the loop waits for its second acknowledgement, and the total
    // (8287 = bytes 5F 20 00 00) begins like an acknowledgement; it arrives in two pieces too.
    const std::uint32_t m2 = PeerFraming::GetInt32(reinterpret_cast<const std::uint8_t*>(next.data()) + 4);
    ASSERT_FALSE(peer.Read(m2).empty());
    auto message = MessageOfSize(8287, false, 9);
    auto bytes = SerialisePeerMessage(std::move(message), false);
    ASSERT_TRUE(peer.Sender.Begin(*bytes));
    CMemoryTransport staged;
    ASSERT_TRUE(peer.Sender.WriteNextBlock(staged));
    const std::string frame = staged.GetOutput();
    ASSERT_EQ('_', frame[0]);
    ASSERT_EQ(' ', frame[1]);
    peer.Write(frame.substr(0, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    peer.Write(frame.substr(2));
    ASSERT_TRUE(loop.Host.WaitForMessages(1, std::chrono::seconds(5)));
    EXPECT_EQ(MessageTextOf(*MessageOfSize(8287, false, 9)), MessageText(*loop.Host.TakeMessages()[0]));
    // The loop acknowledged our block, and is still waiting for the acknowledgement of its own.
    EXPECT_EQ("_  _", peer.Read(4));
    peer.Write("_  _");
    // Last block of its message: n = 40000 - 32768.
    std::string last = peer.Read(8);
    EXPECT_EQ(40000u - 32768u, PeerFraming::GetInt32(reinterpret_cast<const std::uint8_t*>(last.data())));
    EXPECT_TRUE(loop.Socket.IsOpen());
}

namespace {

// A loop that accepted the connection, and the scripted peer on the other end holding the turn to
// send (granted in the turn-taking loop).
struct PeerSendingToLoop
{
    explicit PeerSendingToLoop(ELoopKind kind)
        : Sockets(SocketPair())
        , Loop(Sockets.first, kind, false, kIdOfA)
        , Peer(Sockets.second)
    {
        Loop.Start();
        if (kind == ELoopKind::TurnTaking) {
            Peer.Write("\x01");
            EXPECT_EQ("\x03", Peer.Read(1));
        }
    }
    std::pair<int, int> Sockets;
    Endpoint Loop;
    ScriptedPeer Peer;
};

struct UnparsableCase
{
    const char* name;
    ELoopKind kind;
    const char* trace;
};

const UnparsableCase kUnparsable[] = {
    {"turn-taking", ELoopKind::TurnTaking, "**Closing b/c the XML failed to parse"},
    {"duplex", ELoopKind::Duplex, "*Closing b/c the XML failed to parse"},
};

} // namespace

TEST(FramingLoopFaultTest, UnparsableMessageClosesTheConnection)
{
    // The message is parsed block by block as it comes, but a failure in an early block still
    // closes only once the whole message is in, each block acknowledged as before.
    const std::string bodies[] = {
        "<?xml version=\"1.0\"?>\n<ConvMsg><Msg>unclosed</ConvMsg>\r\n",
        "<?xml version=\"1.0\"?>\n<ConvMsg><Msg></x>" + std::string(40000, 'a') + "</Msg></ConvMsg>\r\n",
    };
    for (const auto& item : kUnparsable) {
        for (const std::string& body : bodies) {
            SCOPED_TRACE(item.name + std::string(", ") + std::to_string(body.size()) + " bytes");
            PeerSendingToLoop connection(item.kind);
            Endpoint& loop = connection.Loop;
            ScriptedPeer& peer = connection.Peer;
            ASSERT_TRUE(peer.Sender.Begin(body));
            const std::string acknowledgement = item.kind == ELoopKind::TurnTaking ? "\x01" : "_  _";
            while (peer.Sender.HasMoreBlocks()) {
                ASSERT_TRUE(peer.Sender.WriteNextBlock(peer.Transport));
                EXPECT_EQ(acknowledgement, peer.Read(acknowledgement.size()));
            }
            EXPECT_TRUE(loop.WaitUntilEnded(std::chrono::seconds(5)));
            EXPECT_TRUE(loop.Host.HasTrace(item.trace));
            EXPECT_TRUE(loop.Host.HasTrace(">Less than 0 incoming bytes to go, wrapping up"));
            EXPECT_FALSE(loop.Socket.IsOpen());
            EXPECT_TRUE(loop.Host.TakeMessages().empty());
        }
    }
}

TEST(FramingLoopDuplexTest, MessagePushedInFrontOfOneWrittenAheadGoesFirst)
{
    const auto sockets = SocketPair();
    Endpoint loop(sockets.first, ELoopKind::Duplex, true, kIdOfB);
    ScriptedPeer peer(sockets.second);
    loop.Queue.Append(TextMessage("first"));
    loop.Queue.Append(TextMessage("second"));
    loop.Start();

    // The first message, one block (T, n, m, payload), left unacknowledged for a while: meanwhile
    // the loop writes the second ahead.
    const std::string header = peer.Read(12);
    ASSERT_EQ(12u, header.size());
    ASSERT_FALSE(peer.Read(PeerFraming::GetInt32(reinterpret_cast<const std::uint8_t*>(header.data()) + 8)).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop.Queue.PushFront(TextMessage("relay"));
    peer.Write("_  _");

    for (const char* expected : {"relay", "second"}) {
        CMessageReceiver receiver(peer.Codec, EAcknowledgement::Duplex);
        std::uint8_t total[4];
        ASSERT_TRUE(peer.Transport.ReadExactly(total, 4));
        ASSERT_TRUE(receiver.Begin(PeerFraming::GetInt32(total)));
        EBlockResult result;
        while ((result = receiver.ReadBlock(peer.Transport)) == EBlockResult::Partial) {
        }
        ASSERT_EQ(EBlockResult::Complete, result);
        auto message = ParsePeerMessage(receiver.TakeMessage(), kIdOfA);
        ASSERT_TRUE(message);
        EXPECT_EQ(expected, MessageText(*message));
    }
    // The receiver acknowledged both; the loop takes them off its queue once it reads that.
    EXPECT_TRUE(loop.Host.WaitForConfirmed(3));
    EXPECT_FALSE(loop.Queue.HasPending());
}

TEST(FramingLoopFaultTest, BadTotalsCloseWithTheirTrace)
{
    struct Case
    {
        const char* name;
        ELoopKind kind;
        std::uint32_t total;
        const char* trace;
    };
    const Case cases[] = {
        {"turn-taking zero", ELoopKind::TurnTaking, 0, "**Closing b/c the length is 0"},
        {"turn-taking above 8 MiB", ELoopKind::TurnTaking, 8388609, "**Closing b/c the length is 0"},
        {"duplex zero", ELoopKind::Duplex, 0, "Closing connection because the length is 0"},
        {"duplex acknowledgement without a message", ELoopKind::Duplex, PeerFraming::DuplexAcknowledgementWord,
            "Closing connection because the length is 0"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        PeerSendingToLoop connection(item.kind);
        Endpoint& loop = connection.Loop;
        ScriptedPeer& peer = connection.Peer;
        std::uint8_t word[4];
        PeerFraming::PutInt32(word, item.total);
        peer.Write(std::string(reinterpret_cast<char*>(word), 4));
        EXPECT_TRUE(loop.WaitUntilEnded(std::chrono::seconds(5)));
        EXPECT_TRUE(loop.Host.HasTrace(item.trace));
    }
}

TEST(FramingLoopFaultTest, PeerStallingInsideABlockIsBoundedByTheTimeOut)
{
    const auto sockets = SocketPair();
    Endpoint loop(sockets.first, ELoopKind::Duplex, false, kIdOfA);
    loop.Socket.SetTimeout(std::chrono::milliseconds(200));
    ScriptedPeer peer(sockets.second);
    loop.Start();
    ASSERT_TRUE(peer.Sender.Begin(std::string(1000, 'a')));
    CMemoryTransport staged;
    ASSERT_TRUE(peer.Sender.WriteNextBlock(staged));
    peer.Write(staged.GetOutput().substr(0, 20)); // and nothing more
    EXPECT_TRUE(loop.WaitUntilEnded(std::chrono::seconds(30)));
    EXPECT_FALSE(loop.Socket.IsOpen());
}
