// A message leaves the send queue only when the peer has acknowledged its last block: a loop whose
// stream ends before that hands it back to the head of the queue, and a take-over carries it
// along, ahead of the messages still waiting.
#include "FramingTestSupport.h"

#include "core/XmlMessage.h"
#include "peer/MemoryTransport.h"
#include "peer/PeerMessageCodec.h"
#include "peer/ResentMessageFilter.h"

#include <gtest/gtest.h>

using namespace FramingTest;

namespace {

std::string TextOf(const CXmlNode& node)
{
    CXmlMessage message(const_cast<CXmlNode*>(&node));
    return message.TakeChildText("Msg");
}

std::vector<std::string> Texts(std::deque<CPeerSendQueue::Message> messages)
{
    std::vector<std::string> texts;
    for (const auto& message : messages)
        texts.push_back(message ? TextOf(*message) : std::string("(null)"));
    return texts;
}

class CQuietHost : public CMessageLoopHost
{
public:
    void OnMessageReceived(std::unique_ptr<CXmlDocument>) override {}
};

const std::string kDuplexAck = "_  _";
const std::string kGrant(1, '\x03');
const std::string kByteAck(1, '\x01');

// One outgoing connection over the peer's bytes, run until the stream ends; false when the
// transport is still open afterwards.
bool RunConnection(ELoopKind kind, CCryptoKeys& keys, CPeerSendQueue& queue, const std::string& peerBytes,
                   std::string* written = nullptr)
{
    CMemoryTransport transport(peerBytes.data(), peerBytes.size());
    CQuietHost host;
    PeerLoopSettings settings;
    settings.Outgoing = true;
    settings.IdleWait = std::chrono::milliseconds(1);
    {
        std::unique_ptr<CPeerMessageLoop> loop;
        if (kind == ELoopKind::Duplex)
            loop = std::make_unique<CDuplexMessageLoop>(transport, keys, queue, host, settings);
        else
            loop = std::make_unique<CMessageLoop>(transport, keys, queue, host, settings);
        for (int pass = 0; pass < 100 && loop->RunPass(); ++pass) {
        }
    }
    if (written)
        *written = transport.GetOutput();
    return !transport.IsOpen();
}

struct CParsed
{
    std::string Text;
    std::string Bytes; // as the filter of resent messages compares them
};

// What our end of a connection parses from the bytes the contact wrote on it.
std::vector<CParsed> Parsed(const CCryptoKeys& keys, const std::string& wire)
{
    CMemoryTransport transport(wire.data(), wire.size());
    CCollectingHost host;
    CPeerSendQueue nothing;
    PeerLoopSettings settings;
    settings.ContactId = 202;
    settings.IdleWait = std::chrono::milliseconds(1);
    {
        CDuplexMessageLoop loop(transport, keys, nothing, host, settings);
        for (int pass = 0; pass < 100 && loop.RunPass(); ++pass) {
        }
    }
    std::vector<CParsed> messages;
    for (const auto& document : host.TakeMessages()) {
        const CXmlNode& root = *document->GetRoot();
        messages.push_back({TextOf(root), SerialisePeerMessage(root, true).value_or("")});
    }
    return messages;
}

} // namespace

TEST(FramingRequeueTest, UnacknowledgedMessageGoesBackToTheHeadWhenTheStreamEnds)
{
    struct Case
    {
        const char* Name;
        ELoopKind Kind;
        std::string PeerBytes; // everything the peer sends before its end of stream
        std::vector<std::string> Left;
    };
    const Case kCases[] = {
        {"duplex, no acknowledgement", ELoopKind::Duplex, "", {"one", "two", "three"}},
        {"duplex, first acknowledged", ELoopKind::Duplex, kDuplexAck, {"two", "three"}},
        {"duplex, all acknowledged", ELoopKind::Duplex, kDuplexAck + kDuplexAck + kDuplexAck, {}},
        {"turns, granted but not acknowledged", ELoopKind::TurnTaking, kGrant, {"one", "two", "three"}},
        {"turns, first acknowledged", ELoopKind::TurnTaking, kGrant + kByteAck, {"two", "three"}},
        {"turns, second granted, not acknowledged", ELoopKind::TurnTaking, kGrant + kByteAck + kGrant,
         {"two", "three"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        auto keys = MakeKeys();
        CPeerSendQueue queue;
        for (const char* text : {"one", "two", "three"})
            queue.Append(TextMessage(text));
        std::string written;
        EXPECT_TRUE(RunConnection(c.Kind, *keys, queue, c.PeerBytes, &written));
        EXPECT_FALSE(written.empty());
        EXPECT_FALSE(queue.HasUnconfirmed());
        EXPECT_EQ(Texts(queue.TakeAll()), c.Left);
    }
}

TEST(FramingRequeueTest, MessageThePeerNeverAcknowledgesIsGivenUpAndTheRestGoesOn)
{
    struct Case
    {
        const char* Name;
        ELoopKind Kind;
        std::string Cut;  // the peer's bytes on a connection that ends on the first message
        std::string Sent; // the peer's bytes when the next message gets through
    };
    const Case kCases[] = {
        {"duplex", ELoopKind::Duplex, "", kDuplexAck},
        {"turns", ELoopKind::TurnTaking, kGrant, kGrant + kByteAck},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        auto keys = MakeKeys();
        CPeerSendQueue queue;
        for (const char* text : {"never acknowledged", "two", "three"})
            queue.Append(TextMessage(text));
        auto runConnection = [&](const std::string& peerBytes) { RunConnection(c.Kind, *keys, queue, peerBytes); };
        for (int round = 1; round < CPeerSendQueue::MaxReturns; ++round) {
            runConnection(c.Cut);
            EXPECT_TRUE(queue.TakeGivenUp().empty()) << "round " << round;
        }
        runConnection(c.Cut);
        EXPECT_EQ(Texts(queue.TakeGivenUp()), std::vector<std::string>{"never acknowledged"});
        EXPECT_TRUE(queue.TakeGivenUp().empty());
        // The next connection carries the message behind it.
        runConnection(c.Sent);
        EXPECT_EQ(Texts(queue.TakeAll()), std::vector<std::string>{"three"});
    }
}

TEST(FramingRequeueTest, OnlyReturnsInARowCount)
{
    CPeerSendQueue queue;
    for (const char* text : {"one", "two"})
        queue.Append(TextMessage(text));
    // "one" comes back twice, then gets through: "two" starts with a clean count.
    for (int round = 1; round < CPeerSendQueue::MaxReturns; ++round) {
        ASSERT_TRUE(queue.BeginNext());
        queue.ReturnUnconfirmed();
    }
    ASSERT_TRUE(queue.BeginNext());
    queue.ConfirmSent();
    ASSERT_TRUE(queue.BeginNext());
    queue.ReturnUnconfirmed();
    EXPECT_TRUE(queue.TakeGivenUp().empty());
    // A message pushed in front is another message: its count starts at zero too.
    queue.PushFront(TextMessage("relay"));
    for (int round = 1; round < CPeerSendQueue::MaxReturns; ++round) {
        ASSERT_TRUE(queue.BeginNext());
        queue.ReturnUnconfirmed();
    }
    EXPECT_TRUE(queue.TakeGivenUp().empty());
    ASSERT_TRUE(queue.BeginNext());
    queue.ReturnUnconfirmed();
    EXPECT_EQ(Texts(queue.TakeGivenUp()), std::vector<std::string>{"relay"});
    EXPECT_EQ(Texts(queue.TakeAll()), std::vector<std::string>{"two"});
}

TEST(FramingRequeueTest, TakeOverCarriesTheUnconfirmedMessageFirstAndOnlyOnce)
{
    CPeerSendQueue old;
    for (const char* text : {"sent, not confirmed", "waiting"})
        old.Append(TextMessage(text));
    const auto copy = old.BeginNext();
    ASSERT_TRUE(copy);
    EXPECT_EQ(TextOf(*copy), "sent, not confirmed");
    EXPECT_TRUE(old.HasUnconfirmed());
    EXPECT_TRUE(old.HasPending());

    CPeerSendQueue survivor;
    survivor.AppendAll(old.TakeAll());
    // The old loop reads its acknowledgement after all, or ends: neither touches the moved message.
    old.ConfirmSent();
    old.ReturnUnconfirmed();
    EXPECT_FALSE(old.HasPending());
    EXPECT_EQ(Texts(survivor.TakeAll()), (std::vector<std::string>{"sent, not confirmed", "waiting"}));

    // A drop deletes the unconfirmed message too; nothing comes back afterwards.
    CPeerSendQueue dropped;
    dropped.Append(TextMessage("dropped"));
    ASSERT_TRUE(dropped.BeginNext());
    dropped.Clear();
    dropped.ReturnUnconfirmed();
    EXPECT_FALSE(dropped.HasPending());
}

TEST(FramingRequeueTest, TheWorkerWritesTheQueuedMessageItselfAndOthersNeverPullItAway)
{
    // The loop reads a message where it lies. Whatever another thread does meanwhile (a
    // take-over, a relay taking the head, a drop) leaves what the loop reads alive and unchanged:
    // what leaves the queue then is a copy, and nothing is left behind once the lease ends.
    struct Case
    {
        const char* name;
        bool peeked; // leased by the look-ahead, not as the unconfirmed message
        std::vector<std::string> (*during)(CPeerSendQueue& queue);
        std::vector<std::string> handedOut;
    };
    const Case kCases[] = {
        {"taken over", false, [](CPeerSendQueue& queue) { return Texts(queue.TakeAll()); }, {"leased", "next"}},
        {"taken over while written ahead", true, [](CPeerSendQueue& queue) { return Texts(queue.TakeAll()); },
            {"first", "leased", "next"}},
        {"head taken for a relay", true,
            [](CPeerSendQueue& queue) {
                std::deque<CPeerSendQueue::Message> taken;
                taken.push_back(queue.TakeNext());
                return Texts(std::move(taken));
            },
            {"leased"}},
        {"confirmed", false,
            [](CPeerSendQueue& queue) {
                queue.ConfirmSent();
                return std::vector<std::string>();
            },
            {}},
        {"cleared", false,
            [](CPeerSendQueue& queue) {
                queue.Clear();
                return std::vector<std::string>();
            },
            {}},
        {"cleared while written ahead", true,
            [](CPeerSendQueue& queue) {
                queue.Clear();
                return std::vector<std::string>();
            },
            {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPeerSendQueue queue;
        CPeerSendQueue::CLease first;
        if (c.peeked) {
            queue.Append(TextMessage("first"));
            first = queue.BeginNext();
        }
        auto leasedMessage = TextMessage("leased");
        const CXmlNode* queued = leasedMessage.get();
        queue.Append(std::move(leasedMessage));
        queue.Append(TextMessage("next"));
        CPeerSendQueue::CLease lease = c.peeked ? queue.PeekNext() : queue.BeginNext();
        ASSERT_EQ(lease.get(), queued) << "the queued message itself, not a copy";
        EXPECT_EQ(c.during(queue), c.handedOut);
        EXPECT_EQ(TextOf(*lease), "leased");
    }

    // Without a lease nothing is copied: a take-over hands on the very message.
    CPeerSendQueue queue;
    auto message = TextMessage("moved");
    const CXmlNode* queued = message.get();
    queue.Append(std::move(message));
    EXPECT_EQ(queue.BeginNext().get(), queued);
    const auto taken = queue.TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken.front().get(), queued);
}

TEST(FramingRequeueTest, AMessageWrittenAheadIsTakenOnlyIfStillNext)
{
    // The loop copies the head while the message before it waits for its last acknowledgement,
    // and takes the message so copied only if the queue still has it at the head when its turn
    // comes; else BeginNext takes whatever is next, as without the look-ahead.
    struct Case
    {
        const char* name;
        void (*between)(CPeerSendQueue& queue); // after the look-ahead, before the turn
        bool peekedTaken;
        std::vector<std::string> sentAfter; // what BeginNext then gives, in order
    };
    const Case kCases[] = {
        {"nothing changed", [](CPeerSendQueue&) {}, true, {"three"}},
        {"more appended", [](CPeerSendQueue& queue) { queue.Append(TextMessage("four")); }, true, {"three", "four"}},
        {"a message pushed in front", [](CPeerSendQueue& queue) { queue.PushFront(TextMessage("relay")); }, false,
            {"relay", "two", "three"}},
        // A take-over carries the unconfirmed message along, ahead of the rest.
        {"taken over and given back",
            [](CPeerSendQueue& queue) { queue.AppendAll(queue.TakeAll()); }, false, {"one", "two", "three"}},
        {"the head taken", [](CPeerSendQueue& queue) { queue.TakeNext(); }, false, {"three"}},
        {"cleared", [](CPeerSendQueue& queue) { queue.Clear(); }, false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPeerSendQueue queue;
        for (const char* text : {"one", "two", "three"})
            queue.Append(TextMessage(text));
        const bool hadOne = queue.BeginNext() != nullptr;
        ASSERT_TRUE(hadOne);
        const auto ahead = queue.PeekNext();
        ASSERT_TRUE(ahead);
        EXPECT_EQ(TextOf(*ahead), "two");
        EXPECT_FALSE(queue.BeginPeeked()) << "not while a message is unconfirmed";
        c.between(queue);
        queue.ConfirmSent();
        EXPECT_EQ(c.peekedTaken, queue.BeginPeeked());
        if (c.peekedTaken) {
            EXPECT_TRUE(queue.HasUnconfirmed());
            queue.ConfirmSent();
            EXPECT_FALSE(queue.BeginPeeked()) << "taken once only";
        }
        std::vector<std::string> sent;
        while (auto next = queue.BeginNext()) {
            sent.push_back(TextOf(*next));
            queue.ConfirmSent();
        }
        EXPECT_EQ(c.sentAfter, sent);
    }
}

TEST(FramingRequeueTest, RecognisesTheResendAndItsLateTwinOnly)
{
    using Clock = CResentMessageFilter::Clock;
    const Clock::time_point start = Clock::now();
    struct Step
    {
        std::int32_t Contact;
        std::uint64_t Stream;
        std::uint64_t Latest; // the stream begun last when it was read
        const char* Bytes;
        int Seconds; // after the start
        bool Resent;
    };
    const Step kSteps[] = {
        {7, 1, 1, "a", 0, false},
        {7, 1, 1, "b", 0, false},
        {7, 1, 1, "b", 0, false},   // the same bytes twice on one stream: meant so
        {7, 2, 2, "b", 1, true},    // the last of stream 1 again, first on stream 2: a copy
        {7, 2, 2, "b", 1, false},   // after that, on the same stream: meant so
        {7, 3, 3, "c", 2, false},   // another message first on a new stream
        {8, 4, 4, "c", 2, false},   // another contact's stream is its own
        {7, 5, 5, "c", 200, false}, // too late to be a resend
        // Crossing: the new stream 11 carries the resend of m1 and goes on; the old stream 10's
        // own write of m1 arrives after them.
        {9, 10, 10, "m0", 0, false},
        {9, 11, 11, "m1", 1, false},
        {9, 11, 11, "m2", 1, false},
        {9, 10, 11, "m1", 1, true},
        {9, 10, 11, "m1", 1, false}, // one copy only
        {9, 12, 12, "m3", 1, false},
        // Crossing before either stream carried anything: 30 had begun when 31's first message
        // was read, so the same bytes heading 30 are the old connection's write.
        {4, 31, 31, "n1", 0, false},
        {4, 31, 31, "n2", 0, false},
        {4, 30, 31, "n1", 0, true},
        // Crossing, the old stream's write read first: the new stream's copy is dropped, and the
        // same bytes sent again later on the surviving stream are meant so.
        {5, 40, 41, "p1", 0, false},
        {5, 41, 41, "p1", 0, true},
        {5, 41, 41, "p2", 0, false},
        {5, 41, 41, "p1", 5, false},
        // A stream that began after another's first message was read may begin as that one did.
        {6, 20, 20, "hello", 0, false},
        {6, 20, 20, "more", 0, false},
        {6, 21, 21, "hello", 1, false},
    };
    CResentMessageFilter filter;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(std::string(step.Bytes) + " on stream " + std::to_string(step.Stream));
        EXPECT_EQ(filter.IsResent(1, step.Contact, {step.Stream, step.Latest}, step.Bytes,
                                  start + std::chrono::seconds(step.Seconds)),
                  step.Resent);
    }
}

TEST(FramingRequeueTest, TheQueueHeadWrittenOnTwoCrossingConnectionsIsShownOnce)
{
    // The contact's side. Its connection A writes the queue head X, under its lease, as the first
    // message of a new connection; before the acknowledgement comes, its session adopts the
    // connection we made meanwhile (B), which takes the queue over and writes X again, then Y.
    auto keys = MakeKeys();
    CPeerSendQueue replaced;
    replaced.Append(TextMessage("X"));
    replaced.Append(TextMessage("Y"));
    CPeerSendQueue survivor;
    std::string wireA;
    {
        CMemoryTransport transport;
        CQuietHost host;
        PeerLoopSettings settings;
        settings.Outgoing = true;
        CDuplexMessageLoop loop(transport, *keys, replaced, host, settings);
        ASSERT_TRUE(loop.RunPass());
        ASSERT_TRUE(replaced.HasUnconfirmed());
        survivor.AppendAll(replaced.TakeAll());
        wireA = transport.GetOutput();
    }
    std::string wireB;
    RunConnection(ELoopKind::Duplex, *keys, survivor, kDuplexAck + kDuplexAck, &wireB);
    const std::vector<CParsed> parsedA = Parsed(*keys, wireA);
    const std::vector<CParsed> parsedB = Parsed(*keys, wireB);
    ASSERT_EQ(parsedA.size(), 1u);
    ASSERT_EQ(parsedB.size(), 2u);
    ASSERT_EQ(parsedA[0].Bytes, parsedB[0].Bytes) << "the same bytes head both connections";

    // Our side: our ends of A and B both began before either carried anything, in either order;
    // each connection's worker hands its messages on in order, but the two workers race.
    struct Heard
    {
        char Connection;
        std::size_t Index;
    };
    struct Case
    {
        const char* Name;
        std::vector<Heard> Order;
    };
    const Case kCases[] = {
        {"B's copy and the message behind it first", {{'B', 0}, {'B', 1}, {'A', 0}}},
        {"A's copy between", {{'B', 0}, {'A', 0}, {'B', 1}}},
        {"A's copy first", {{'A', 0}, {'B', 0}, {'B', 1}}},
    };
    const auto now = CResentMessageFilter::Clock::now();
    for (const Case& c : kCases) {
        for (const bool aBeganFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (aBeganFirst ? ", A began first" : ", B began first"));
            const CResentMessageFilter::CArrival onA{aBeganFirst ? 1u : 2u, 2};
            const CResentMessageFilter::CArrival onB{aBeganFirst ? 2u : 1u, 2};
            CResentMessageFilter filter;
            std::vector<std::string> shown;
            for (const Heard& heard : c.Order) {
                const CParsed& message = heard.Connection == 'A' ? parsedA[heard.Index] : parsedB[heard.Index];
                if (!filter.IsResent(1, 202, heard.Connection == 'A' ? onA : onB, message.Bytes, now))
                    shown.push_back(message.Text);
            }
            EXPECT_EQ(shown, (std::vector<std::string>{"X", "Y"}));
        }
    }
}

TEST(FramingRequeueTest, AnEndedSessionLeavesNoRecordForTheNextLogin)
{
    const auto now = CResentMessageFilter::Clock::now();
    CResentMessageFilter filter;
    EXPECT_FALSE(filter.IsResent(1, 7, {1, 1}, "hello", now));
    EXPECT_FALSE(filter.IsResent(2, 7, {2, 2}, "hello", now));
    filter.ForgetAccount(1);
    EXPECT_FALSE(filter.IsResent(1, 7, {3, 3}, "hello", now));
    EXPECT_TRUE(filter.IsResent(2, 7, {4, 4}, "hello", now));
}
