// The accept side of the set-up: the decision rules, the name a stranger may get, and hand-made
// peers (hellos that are refused without an answer, hostile claims that are answered 0).
#include "core/CryptoKeys.h"
#include "peer/BlockCodec.h"
#include "peer/ConnectionSetup.h"
#include "peer/RecordFraming.h"
#include "peer/SocketTransport.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <future>
#include <poll.h>
#include <sys/socket.h>

using namespace PeerSetup;
using TestSupport::PumpUntil;

namespace {

// Checks how an incoming connection is judged, first as plain rules and then over real sockets.
// The rule tests feed tables to DecideIncoming and SafeContactName without any network. The socket
// tests play the connecting peer by hand against Alice's listener: hello and public key go out,
// the enciphered session key comes back, then the session record is sent and a one-byte answer is
// read. That blocking work runs on a second thread while the test thread keeps pumping events.
// Between cases the tests wait until the listener has no pending connection, so that one case
// cannot disturb the next.
struct DecisionCase
{
    const char* Name;
    AcceptFacts Facts;
    // 0 refuses. Among the accepting values the table shows 10 as the usual one, 14 (4 more) when
    // identity keys are held, and 2 (8 less) when the peer uses the older framing.
    std::uint8_t Answer;
    // The mode the connection was judged as, which can differ from the mode claimed. It is
    // compared just for accepted rows, so its value in a row with answer 0 has no effect.
    int JudgedMode;
};

AcceptFacts Facts(int mode, char visibility)
{
    AcceptFacts facts;
    facts.Mode = mode;
    facts.Visibility = visibility;
    // A visibility of 0 stands for a sender who is not in the contact list, so such facts are
    // marked temporary as well.
    facts.Temporary = visibility == 0;
    return facts;
}

// Changes a copy of the facts and returns it, so a table row can be written as one expression that
// names just what differs from the plain case.
template <class Change>
AcceptFacts With(AcceptFacts facts, Change change)
{
    change(facts);
    return facts;
}

// Mode 2 gets past blocking and invisibility only when a reverse connection is outstanding.
// Without one the claim is judged as mode 1, so Facts(2, 'B') is refused just like Facts(1, 'B').
// The account's own id is excused from the retry flag, but not from whitelisting or invisibility,
// so claiming to be the user opens no way around those two.
const DecisionCase kDecisionCases[] = {
    {"plain conversation", Facts(1, 'D'), 10, 1},
    {"holding identity keys", With(Facts(1, 'D'), [](AcceptFacts& f) { f.HoldsIdentityKeys = true; }), 14, 1},
    {"older framing", With(Facts(1, 'D'), [](AcceptFacts& f) { f.Duplex = false; }), 2, 1},
    {"blocked", Facts(1, 'B'), 0, 1},
    {"always invisible", Facts(1, 'I'), 0, 1},
    {"blocked, reverse asked for", With(Facts(2, 'B'), [](AcceptFacts& f) { f.ReverseOutstanding = true; }), 10, 2},
    {"blocked, reverse not asked for", Facts(2, 'B'), 0, 1},
    {"invisible, default contact", With(Facts(1, 'D'), [](AcceptFacts& f) { f.AccountInvisible = true; }), 0, 1},
    {"invisible, visible contact", With(Facts(1, 'V'), [](AcceptFacts& f) { f.AccountInvisible = true; }), 10, 1},
    {"invisible, reverse asked for",
     With(Facts(2, 'D'), [](AcceptFacts& f) { f.AccountInvisible = true; f.ReverseOutstanding = true; }), 10, 2},
    {"invisible, reverse not asked for", With(Facts(2, 'D'), [](AcceptFacts& f) { f.AccountInvisible = true; }), 0, 1},
    {"stranger", Facts(1, 0), 10, 1},
    {"stranger, whitelisting", With(Facts(1, 0), [](AcceptFacts& f) { f.Whitelist = true; }), 0, 1},
    {"own user, whitelisting",
     With(Facts(1, 0), [](AcceptFacts& f) { f.Whitelist = true; f.SenderIsAccount = true; }), 0, 1},
    {"own user, invisible",
     With(Facts(1, 'D'), [](AcceptFacts& f) { f.AccountInvisible = true; f.SenderIsAccount = true; }), 0, 1},
    {"own user, retry flag clear",
     With(Facts(1, 'D'), [](AcceptFacts& f) { f.DirectRetry = false; f.SenderIsAccount = true; }), 10, 1},
    {"retry flag clear", With(Facts(1, 'D'), [](AcceptFacts& f) { f.DirectRetry = false; }), 0, 1},
    {"peer chat scope", With(Facts(1, 'D'), [](AcceptFacts& f) { f.PeerChatScope = false; }), 0, 1},
    {"own chat scope on reverse",
     With(Facts(2, 'D'), [](AcceptFacts& f) { f.ReverseOutstanding = true; f.OwnChatScope = false; }), 0, 2},
    {"file without transfers", Facts(3, 'D'), 0, 3},
    {"file with transfers", With(Facts(3, 'D'), [](AcceptFacts& f) { f.FileTransfersAvailable = true; }), 10, 3},
    {"unknown mode", Facts(9, 'D'), 0, 1},
    {"receiver is someone else", With(Facts(1, 'D'), [](AcceptFacts& f) { f.ReceiverIsAccount = false; }), 0, 1},
};

struct NameCase
{
    const char* Claimed;
    const char* Kept;
};

// Separators and other characters with a meaning in paths become "_", while control characters
// such as the tab are dropped. Dots stay inside a longer name, but ".." alone and the empty name
// both turn into "_". In the last row the two accented letters take two bytes each, so 2 + 1 + 2 +
// 10 = 15 bytes are kept.
const NameCase kNameCases[] = {
    {"carol", "carol"},
    {"../../etc", ".._.._etc"},
    {"a\\b:c*d?e", "a_b_c_d_e"},
    {"..", "_"},
    {"", "_"},
    {"tab\there", "tabhere"},
    {"\xC3\xA9l\xC3\xA8ve-with-long-name", "\xC3\xA9l\xC3\xA8ve-with-lo"}, // 15 bytes, whole characters
};

} // namespace

TEST(DirectConnectionSetupRules, AcceptDecision)
{
    for (const DecisionCase& test : kDecisionCases) {
        SCOPED_TRACE(test.Name);
        const AcceptDecision decision = DecideIncoming(test.Facts);
        EXPECT_EQ(decision.Answer, test.Answer);
        if (test.Answer != 0) {
            EXPECT_EQ(decision.JudgedMode, test.JudgedMode);
        }
        // A refusal must leave a trace text that gives its reason, and an accepted connection must
        // leave none.
        EXPECT_EQ(decision.Trace.empty(), test.Answer != 0);
    }
}

TEST(DirectConnectionSetupRules, StrangerNamesAreSafeForFileNames)
{
    for (const NameCase& test : kNameCases) {
        SCOPED_TRACE(test.Claimed);
        EXPECT_EQ(SafeContactName(test.Claimed), test.Kept);
    }
}

namespace {

class DirectConnectionSetupTest : public DirectConnectionFixture
{
protected:
    // Runs the work on its own thread and pumps events here until it is done, because blocking on
    // the sockets in this thread would stop the pumping. The 20 seconds limit the pumping and not
    // the work: get() still waits for the thread to end, then hands on its result.
    template <class Work>
    auto WhilePumping(Work work)
    {
        auto future = std::async(std::launch::async, work);
        PumpUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                  std::chrono::seconds(20));
        return future.get();
    }

    int ConnectToAlice()
    {
        PeerConnectOptions options;
        options.LocalAddress = Address("127.0.0.4");
        return ConnectPeerSocket({Address("127.0.0.2"), m_Port}, options, nullptr);
    }

    // Bytes the listener wrote before it closed; -1 when it did not close within the wait.
    static int ReadUntilClosed(int descriptor, std::chrono::milliseconds wait)
    {
        int total = 0;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            // Waiting in steps of 50 ms lets the loop look at the deadline again while the
            // listener stays quiet.
            pollfd fd{descriptor, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
            // 0 is an orderly close. An error such as a reset is also taken as closed, so the
            // bytes counted so far are returned in both cases.
            if (got <= 0)
                return total;
            total += static_cast<int>(got);
        }
        return -1;
    }

    struct Outcome
    {
        bool Answered = false;
        // 0xFF keeps a missing answer apart from 0, which is a real answer meaning refused.
        std::uint8_t Answer = 0xFF;
    };

    // A peer made by hand: hello, session key exchange, the record, then the answer byte.
    Outcome HandMadePeer(const PeerHello& hello, const PeerSessionRecord& record)
    {
        // Two key objects are needed: this one holds the key pair that opens the session key sent
        // by the listener, and the later one holds that session key for the record and the answer.
        // Any step that fails returns an Outcome that is not answered.
        CCryptoKeys own;
        if (!own.GenerateSessionKeyPair(512))
            return {};
        const int descriptor = ConnectToAlice();
        if (descriptor < 0)
            return {};
        CSocketTransport transport(descriptor, true, kGenerousBound);
        const auto helloBytes = hello.Write();
        const std::string publicKey = own.GetSessionPublicKey();
        if (!transport.WriteAll(helloBytes.data(), helloBytes.size()) ||
            !transport.WriteAll(publicKey.data(), publicKey.size()))
            return {};
        std::string cipher(128, '\0');
        if (!transport.ReadExactly(cipher.data(), cipher.size()))
            return {};
        const auto key = own.DecryptWithSessionPrivateKey(cipher);
        CCryptoKeys connection;
        if (!key || !connection.SetSessionKey(*key))
            return {};
        CBlockCodec codec(connection);
        const auto recordBytes = record.Write();
        if (!WritePeerRecord(transport, codec, recordBytes.data(), recordBytes.size()))
            return {};
        // When the listener closes without answering, there is no record to read and Answered
        // stays false.
        const auto answer = ReadPeerRecord(transport, codec, 1);
        Outcome outcome;
        if (answer) {
            outcome.Answered = true;
            outcome.Answer = (*answer)[0];
        }
        return outcome;
    }
};

struct HelloCase
{
    const char* Name;
    std::size_t Length;
    char Marker;
    std::int32_t Network;
};

// A row breaks one thing and leaves the rest right: one byte too few, another marker, or another
// network. A refusal can then be put down to that one fault.
const HelloCase kHelloCases[] = {
    {"35 bytes", 35, '+', 0},
    {"wrong marker", 36, '-', 0},
    {"other network", 36, '+', 7},
};

struct HostileCase
{
    const char* Name;
    std::int32_t Sender;       // of hello and record
    std::int32_t RecordSender; // 0: the same as the hello's
    int Mode;
    char Visibility;           // Alice's letter for the sender; 0: not in her list
    bool Invisible;
    bool Whitelist;
    bool Answered;
    std::uint8_t Answer;
};

// The sender ids differ from row to row, so a contact left by one row cannot decide another. The
// exception is 101, Alice's own id, which appears twice to try both rules on someone posing as
// her.
const HostileCase kHostileCases[] = {
    {"stranger", 404, 0, 1, 0, false, false, true, 10},
    {"stranger while whitelisting", 405, 0, 1, 0, false, true, true, 0},
    {"blocked contact", 406, 0, 1, 'B', false, false, true, 0},
    {"blocked contact claiming reverse", 407, 0, 2, 'B', false, false, true, 0},
    {"invisible user, default contact", 408, 0, 1, 'D', true, false, true, 0},
    {"invisible user, contact claiming reverse", 409, 0, 2, 'D', true, false, true, 0},
    {"invisible user, visible contact", 410, 0, 1, 'V', true, false, true, 10},
    {"claiming to be the user while invisible", 101, 0, 1, 0, true, false, true, 0},
    {"claiming to be the user while whitelisting", 101, 0, 1, 0, false, true, true, 0},
    {"record names another sender", 411, 412, 1, 'D', false, false, false, 0},
    {"file transfer", 413, 0, 3, 'D', false, false, true, 0},
};

} // namespace

TEST_F(DirectConnectionSetupTest, BrokenHellosAreRefusedWithoutAnswer)
{
    // In the 35-byte case the peer sends no more but keeps its socket open, so the listener learns
    // that the hello is short just by waiting. A short timeout keeps that wait to half a second.
    GetPeerNetworkSettings().SocketTimeout = std::chrono::milliseconds(500);
    LogInBoth();
    for (const HelloCase& test : kHelloCases) {
        SCOPED_TRACE(test.Name);
        PeerHello hello;
        // The sender is bob, whom Alice knows, so the refusal cannot come from his being a
        // stranger.
        hello.SenderId = kBobId;
        hello.ReceiverId = kAliceId;
        hello.NetworkId = test.Network;
        hello.UserName = "bob";
        hello.Marker = static_cast<std::uint8_t>(test.Marker);
        const auto bytes = hello.Write();
        const int written = WhilePumping([&] {
            const int descriptor = ConnectToAlice();
            // -2 means that no connection was made and -1 that the listener did not close in time.
            // The expected 0 is therefore reached only by a close without a single byte written.
            if (descriptor < 0)
                return -2;
            ::send(descriptor, bytes.data(), test.Length, MSG_NOSIGNAL);
            const int read = ReadUntilClosed(descriptor, kGenerousBound);
            ::close(descriptor);
            return read;
        });
        EXPECT_EQ(written, 0);
        ASSERT_TRUE(PumpUntil([&] { return m_ListenerA->CountPending() == 0; }));
    }
    // The refusals are logged under account 0 and not under Alice's id. At least three are
    // expected, one for each hello.
    EXPECT_GE(CountLog(0, "Incoming connection denied/failed"), 3);
}

TEST_F(DirectConnectionSetupTest, HostileClaimsAreAnsweredZero)
{
    LogInBoth();
    for (const HostileCase& test : kHostileCases) {
        SCOPED_TRACE(test.Name);
        if (test.Visibility != 0) {
            ASSERT_TRUE(AddContact(Alice(), "peer" + std::to_string(test.Sender), test.Sender, Address("127.0.0.4"),
                                   test.Visibility));
        }
        // Both flags are set for every row, so a value from the row before cannot carry over.
        Alice().SetInvisible(test.Invisible);
        Alice().SetWhitelist(test.Whitelist);
        PeerHello hello;
        hello.SenderId = test.Sender;
        hello.ReceiverId = kAliceId;
        hello.UserName = "../ev:il";
        PeerSessionRecord record;
        record.Mode = static_cast<std::uint8_t>(test.Mode);
        // With RecordSender 0 the record repeats the hello's sender. In the row with 411 and 412
        // the two disagree, and the listener must close without giving any answer.
        record.SenderId = test.RecordSender ? test.RecordSender : test.Sender;
        record.ReceiverId = kAliceId;
        record.Address = Address("127.0.0.4");
        record.UserName = "../ev:il";
        record.CanExchangeIdentity = false;
        const Outcome outcome = WhilePumping([&] { return HandMadePeer(hello, record); });
        EXPECT_EQ(outcome.Answered, test.Answered);
        if (test.Answered) {
            EXPECT_EQ(outcome.Answer, test.Answer);
        }
        // The listener has to be done with the connection before the contact list is checked, as
        // accepting a stranger changes that list.
        ASSERT_TRUE(PumpUntil([&] { return m_ListenerA->CountPending() == 0; }));
        ContactPtr contact = Alice().GetContactList().FindContact(test.Sender);
        // Sender 404 is accepted and must now be in the list, while 405 is refused and must have
        // left nothing behind. Alice's own id is skipped, because it is not a stranger's.
        if (test.Visibility == 0 && test.Sender != kAliceId) {
            // A stranger becomes a temporary contact only when accepted, under a safe name.
            EXPECT_EQ(contact != nullptr, test.Answer != 0);
            if (contact) {
                EXPECT_TRUE(contact->IsTemporary());
                EXPECT_EQ(contact->GetUsername(), ".._ev_il");
            }
        }
    }
    Alice().SetInvisible(false);
    Alice().SetWhitelist(false);
}
