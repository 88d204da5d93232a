/*
 * Runs CIdentityKeyHandshake over connected socket pairs and checks what an end reports and which
 * session key it holds afterwards. The RSA pairs are generated once and shared, while each
 * handshake gets its own sockets, key holders and a known first session key, so a replaced key can
 * be told from an untouched one. Where two real ends talk, one runs on a second thread, because
 * each waits for bytes from the other. Elsewhere the test plays the peer itself, with bytes
 * written up front or sent step by step in protocol order. The last two tests check the length and
 * text helpers without a socket.
 */
#include "peer/IdentityKeyHandshake.h"

#include "core/CryptoKeys.h"
#include "core/KeyFiles.h"
#include "peer/BlockCodec.h"
#include "peer/SocketTransport.h"
#include "FramingTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// 1024 bits are 128 bytes, and a cipher text travels as two characters per byte: hence the 256
// characters that the hand-written peers below send and read. A change here must be carried into
// those sizes and into Inputs().
constexpr int kBits = 1024; // RSA key level 1 without a network number
// At 19 characters it cannot be mistaken for a negotiated key, which has 32 bytes with the lengths
// from Inputs().
constexpr const char* kFirstSessionKey = "first handshake key";
// Socket bounds of the exchanges: they only end a failing test, and RSA is slow under a sanitizer.
constexpr std::chrono::seconds kSocketBound(30);

struct KeyPair
{
    std::string PublicText;
    std::string PrivateText;
};

class IdentityKeyHandshakeTest : public ::testing::Test
{
protected:
    // Generating RSA pairs is slow, so it happens once for the suite and the tests only read the
    // results.
    static void SetUpTestSuite()
    {
        // The private text is the first output and the public text the second, the reverse of the
        // member order in KeyPair. Both are strings, so a swap would still compile.
        for (KeyPair* pair : {&s_A, &s_B, &s_Other})
            ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(kBits, pair->PrivateText, pair->PublicText));
    }

    // The flags are seen from the side that runs the handshake: peerHasKey speaks of the other
    // end, and outgoing is true only for the end that made the connection.
    static CIdentityKeyInputs Inputs(bool peerTakesPart, bool peerHasKey, bool outgoing)
    {
        CIdentityKeyInputs inputs;
        inputs.m_PeerTakesPart = peerTakesPart;
        inputs.m_PeerHasKey = peerHasKey;
        inputs.m_Outgoing = outgoing;
        // The two lengths deliberately use different levels: level 2 gives a 32-byte session key,
        // while level 1 gives the cipher text length that fits the kBits pairs.
        inputs.m_SessionKeyLength = IdentitySessionKeyLength(2, 0);
        inputs.m_CipherTextLength = IdentityCipherTextLength(1, 0);
        return inputs;
    }

    static KeyPair s_A;
    static KeyPair s_B;
    static KeyPair s_Other;
};

KeyPair IdentityKeyHandshakeTest::s_A;
KeyPair IdentityKeyHandshakeTest::s_B;
KeyPair IdentityKeyHandshakeTest::s_Other;

// One end of a connection: its account keys, its connection keys and what it stores for the peer.
struct Side
{
    explicit Side(int socket) : Transport(socket, true, kSocketBound)
    {
        // Both ends start from the same key, so the pairing without any identity key can expect it
        // unchanged on both.
        Connection.SetSessionKey(kFirstSessionKey);
    }
    // An empty privateOverride means the pair's own private key. Any other text yields a side that
    // presents a public key it cannot prove.
    void GiveKeys(const KeyPair& pair, const std::string& privateOverride = std::string())
    {
        Account.SetPublicKey(pair.PublicText);
        Account.SetPrivateKey(privateOverride.empty() ? pair.PrivateText : privateOverride);
    }
    CSocketTransport Transport;
    CCryptoKeys Account;
    CCryptoKeys Connection;
    std::string Stored;
};

// Expects text with plain LF ends: "AB\nCD\n" becomes "AB\r\nCD\r\n", but an existing CR LF would
// end up with two CRs.
std::string WithCrLf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// What a side has stored for its peer, relative to the key the peer would present. It is chosen
// independently of whether the peer presents one at all.
enum class EStored
{
    None,
    Equal,
    CrLfEqual,
    Different
};

std::string StoredText(EStored stored, const std::string& peerKey, const std::string& otherKey)
{
    switch (stored) {
    case EStored::None:
        return std::string();
    case EStored::Equal:
        return peerKey;
    case EStored::CrLfEqual:
        return WithCrLf(peerKey);
    // The key of a third pair: well formed, so only the comparison can tell it from the peer's
    // key.
    case EStored::Different:
        return otherKey;
    }
    return std::string();
}

// What a side reports for a received key, by its store.
std::int32_t ReceivedStatus(EStored stored)
{
    switch (stored) {
    case EStored::None:
        return PEER_KEY_RECEIVED;
    case EStored::Equal:
    case EStored::CrLfEqual:
        return PEER_KEY_MATCHES;
    case EStored::Different:
        return PEER_KEY_MISMATCH;
    }
    return -1;
}

struct Expected
{
    std::int32_t Status;
    EPeerKeyEvent Event;
    bool Verified;
};

// The statuses and events of one side, by its own key, the peer's key and its store.
Expected Expect(bool ownKey, bool peerKey, EStored stored)
{
    // When no key arrives, the store decides whether that is worth a notice: a side that stored
    // something must be told that the key is missing.
    const bool storedSomething = stored != EStored::None;
    if (!ownKey && !peerKey)
        return storedSomething ? Expected{PEER_KEY_NOT_RECEIVED, EPeerKeyEvent::Check, false}
                               : Expected{PEER_KEY_NONE, EPeerKeyEvent::None, false};
    // The own key alone is enough for Verified. With a key at A only and a different key stored
    // there, A expects PEER_KEY_NOT_RECEIVED, Check and true, while B goes to the last return and
    // is judged by its own store.
    if (ownKey && !peerKey)
        return storedSomething ? Expected{PEER_KEY_NOT_RECEIVED, EPeerKeyEvent::Check, true}
                               : Expected{PEER_KEY_OWN_USED, EPeerKeyEvent::None, true};
    // Once the peer's key has arrived, it makes no difference to the result whether this side has
    // a key too.
    return {ReceivedStatus(stored), EPeerKeyEvent::Received, true};
}

TEST_F(IdentityKeyHandshakeTest, EveryPairingGivesTheStatusesAndEventsOfBothEnds)
{
    // Two key choices per end and four stores per end give 2 * 2 * 4 * 4 = 64 handshakes.
    const EStored stores[] = {EStored::None, EStored::Equal, EStored::CrLfEqual, EStored::Different};
    for (bool aKey : {false, true})
        for (bool bKey : {false, true})
            for (EStored aStore : stores)
                for (EStored bStore : stores) {
                    SCOPED_TRACE(::testing::Message() << "A key " << aKey << ", B key " << bKey << ", A store "
                                                      << static_cast<int>(aStore) << ", B store "
                                                      << static_cast<int>(bStore));
                    const auto sockets = FramingTest::SocketPair();
                    Side a(sockets.first);
                    Side b(sockets.second);
                    if (aKey)
                        a.GiveKeys(s_A);
                    if (bKey)
                        b.GiveKeys(s_B);
                    // The store is filled even when the peer has no key, which is what produces
                    // the PEER_KEY_NOT_RECEIVED cases.
                    a.Stored = StoredText(aStore, s_B.PublicText, s_Other.PublicText);
                    b.Stored = StoredText(bStore, s_A.PublicText, s_Other.PublicText);

                    // A made the connection; both sides run the exchange.
                    auto bResult = std::async(std::launch::async, [&] {
                        // The async policy matters: a deferred call would start B only at get(),
                        // after A had already waited in vain for its bytes. The lambda uses a and
                        // b by reference; they are declared before the future, so they outlive the
                        // thread even if an assertion returns early.
                        CIdentityKeyHandshake handshake(b.Transport, b.Account, b.Connection, [&] { return b.Stored; });
                        return handshake.Run(Inputs(true, aKey, false));
                    });
                    CIdentityKeyHandshake handshake(a.Transport, a.Account, a.Connection, [&] { return a.Stored; });
                    const CIdentityKeyOutcome aOutcome = handshake.Run(Inputs(true, bKey, true));
                    // Waiting here also makes it sound to read b.Connection below, since B's
                    // thread is done with it.
                    const CIdentityKeyOutcome bOutcome = bResult.get();

                    ASSERT_TRUE(aOutcome.m_Ok);
                    ASSERT_TRUE(bOutcome.m_Ok);
                    const Expected aExpected = Expect(aKey, bKey, aStore);
                    const Expected bExpected = Expect(bKey, aKey, bStore);
                    EXPECT_EQ(aOutcome.m_Status, aExpected.Status);
                    EXPECT_EQ(aOutcome.m_Event, aExpected.Event);
                    EXPECT_EQ(aOutcome.m_Verified, aExpected.Verified);
                    EXPECT_EQ(bOutcome.m_Status, bExpected.Status);
                    EXPECT_EQ(bOutcome.m_Event, bExpected.Event);
                    EXPECT_EQ(bOutcome.m_Verified, bExpected.Verified);
                    EXPECT_EQ(aOutcome.m_PeerKey, bKey ? s_B.PublicText : std::string());
                    EXPECT_EQ(bOutcome.m_PeerKey, aKey ? s_A.PublicText : std::string());
                    // The missing-key check carries the stored text with LF line ends.
                    EXPECT_EQ(aOutcome.m_StoredKey, CrLfToLf(a.Stored));

                    // Both ends hold the same session key, a new one whenever a key was used.
                    const std::string aSession = a.Connection.GetSessionKey();
                    // Comparing the two ends shows that the key one side chose is the key the
                    // other deciphered; the size check alone would not.
                    EXPECT_EQ(aSession, b.Connection.GetSessionKey());
                    if (aKey || bKey)
                        EXPECT_EQ(aSession.size(), 32u);
                    else
                        EXPECT_EQ(aSession, kFirstSessionKey);
                    // Nothing is left unread on either side.
                    EXPECT_FALSE(a.Transport.WaitForInput(std::chrono::milliseconds(0)));
                    // A leftover byte would be taken for the start of whatever is read next from
                    // the stream.
                    EXPECT_FALSE(b.Transport.WaitForInput(std::chrono::milliseconds(0)));
                }
}

// B presents its public key but holds another private key: it cannot answer the challenge.
TEST_F(IdentityKeyHandshakeTest, AWrongChallengeAnswerTakesTheKeyBack)
{
    for (bool storedAtA : {false, true}) {
        SCOPED_TRACE(storedAtA ? "A stores a key for B" : "A stores nothing");
        const auto sockets = FramingTest::SocketPair();
        Side a(sockets.first);
        Side b(sockets.second);
        a.GiveKeys(s_A);
        // B can still send a session key, because that takes only A's public key. It fails later,
        // when it has to decipher A's challenge with the wrong private key.
        b.GiveKeys(s_B, s_Other.PrivateText);
        // The stored key equals the one B presents, so a comparison made without the proof would
        // report a match.
        a.Stored = storedAtA ? s_B.PublicText : std::string();

        auto bResult = std::async(std::launch::async, [&] {
            CIdentityKeyHandshake handshake(b.Transport, b.Account, b.Connection, [&] { return b.Stored; });
            return handshake.Run(Inputs(true, true, false));
        });
        CIdentityKeyHandshake handshake(a.Transport, a.Account, a.Connection, [&] { return a.Stored; });
        const CIdentityKeyOutcome aOutcome = handshake.Run(Inputs(true, true, true));
        bResult.get();

        EXPECT_TRUE(aOutcome.m_Ok);
        // Verified stays true because the session key came under A's own key. The rest of the
        // outcome is what Expect() gives for a peer without a key.
        EXPECT_TRUE(aOutcome.m_Verified);
        EXPECT_TRUE(aOutcome.m_PeerKey.empty());
        EXPECT_EQ(aOutcome.m_Status, storedAtA ? PEER_KEY_NOT_RECEIVED : PEER_KEY_OWN_USED);
        EXPECT_EQ(aOutcome.m_Event, storedAtA ? EPeerKeyEvent::Check : EPeerKeyEvent::None);
    }
}

// A peer that writes `prefix` and then stays silent but connected.
struct ScriptedPeer
{
    explicit ScriptedPeer(const std::string& prefix)
    {
        const auto sockets = FramingTest::SocketPair();
        Own = std::make_unique<CSocketTransport>(sockets.first, true, kSocketBound);
        Peer = sockets.second;
        // The prefix is small enough for the socket buffer, so it can be written before anyone
        // reads and the peer needs no thread.
        EXPECT_EQ(::write(Peer, prefix.data(), prefix.size()), static_cast<ssize_t>(prefix.size()));
    }
    ~ScriptedPeer() { ::close(Peer); }
    // Takes only what is already buffered: MSG_DONTWAIT makes recv return -1 instead of waiting,
    // and that or an end of stream ends the loop.
    std::string ReadAvailable()
    {
        std::string bytes;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(Peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0)
                return bytes;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    std::unique_ptr<CSocketTransport> Own;
    int Peer = -1;
};

std::string Int32Bytes(std::int32_t value)
{
    std::uint8_t bytes[4];
    // Uses the framing code's own writer, so the byte order matches what the handshake reads. A
    // value of -1 becomes four 0xFF bytes.
    PeerFraming::PutInt32(bytes, static_cast<std::uint32_t>(value));
    return std::string(reinterpret_cast<const char*>(bytes), 4);
}

TEST_F(IdentityKeyHandshakeTest, KeyLengthsOutOfBoundsFailAtOnce)
{
    struct Case
    {
        std::int32_t Length;
        const char* Name;
    };
    // Covers both sides of the allowed range; the last case is the smallest length that must be
    // refused.
    const Case kCases[] = {{0, "zero"}, {-1, "minus one"}, {1000000000, "10^9"}, {CIdentityKeyHandshake::MaxKeyTextLength + 1, "just over the bound"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Only 14 bytes follow the length. A handshake that accepted 10^9 would wait for the rest
        // from a peer that stays connected, and so run into the time check below.
        ScriptedPeer peer(Int32Bytes(c.Length) + "some key bytes");
        CCryptoKeys account;
        CCryptoKeys connection;
        connection.SetSessionKey(kFirstSessionKey);
        CIdentityKeyHandshake handshake(*peer.Own, account, connection, [] { return std::string(); });
        const auto started = std::chrono::steady_clock::now();
        const CIdentityKeyOutcome outcome = handshake.Run(Inputs(true, true, false));
        // Well before the silent peer's bound: the length alone ended it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, kSocketBound / 2);
        EXPECT_FALSE(outcome.m_Ok);
        EXPECT_FALSE(outcome.m_Verified);
        EXPECT_EQ(connection.GetSessionKey(), kFirstSessionKey);
        // The refusal sends nothing: this side was still reading the peer's key and had not
        // written yet.
        EXPECT_TRUE(peer.ReadAvailable().empty());
    }
}

TEST_F(IdentityKeyHandshakeTest, BrokenStepsFailTheExchangeInsteadOfReportingSuccess)
{
    struct Case
    {
        const char* Name;
        bool OwnKey;       // this side holds A's pair
        std::string Bytes; // what the peer sends before it closes
    };
    const std::string keyText = s_B.PublicText;
    // The first two cases run without an own key and break while the peer's key is read or used;
    // the last two hold A's pair and break on the session key. The 256 characters are a full
    // cipher text, so the read succeeds and only deciphering can fail, while 100 leave it short.
    const Case kCases[] = {
        // The peer's key text ends early.
        {"short key text", false, Int32Bytes(static_cast<std::int32_t>(keyText.size())) + keyText.substr(0, 40)},
        // A key text that is no key cannot carry a session key.
        {"key text that is no key", false, Int32Bytes(11) + "not a key!!"},
        // A cipher text that does not decipher under A's key (B offers: A sent its key first).
        {"session key that does not decipher", true, std::string(256, 'A')},
        // The cipher text ends early.
        {"short cipher text", true, std::string(100, '0')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const auto sockets = FramingTest::SocketPair();
        CSocketTransport own(sockets.first, true, std::chrono::milliseconds(2000));
        // Everything is written before the handshake starts, and the write side is then shut down.
        // A short read therefore meets the end of the stream at once rather than waiting out the
        // 2000 ms.
        ASSERT_EQ(::write(sockets.second, c.Bytes.data(), c.Bytes.size()), static_cast<ssize_t>(c.Bytes.size()));
        ::shutdown(sockets.second, SHUT_WR);
        CCryptoKeys account;
        if (c.OwnKey) {
            account.SetPublicKey(s_A.PublicText);
            account.SetPrivateKey(s_A.PrivateText);
        }
        CCryptoKeys connection;
        connection.SetSessionKey(kFirstSessionKey);
        CIdentityKeyHandshake handshake(own, account, connection, [] { return std::string(); });
        // Own key: the peer has none (this side offers); else the peer has one (this side accepts).
        const CIdentityKeyOutcome outcome = handshake.Run(Inputs(true, !c.OwnKey, false));
        EXPECT_FALSE(outcome.m_Ok);
        EXPECT_TRUE(outcome.m_PeerKey.empty());
        // The session key must not be touched by an exchange that failed part way.
        EXPECT_EQ(connection.GetSessionKey(), kFirstSessionKey);
        ::close(sockets.second);
    }
}

// A challenge is answered only when it deciphers to exactly 16 bytes: a longer plain text (such
// as a session key sent under this user's key) never comes back.
TEST_F(IdentityKeyHandshakeTest, OnlyAChallengeOfSixteenBytesIsAnswered)
{
    struct Case
    {
        std::size_t PlainLength;
        bool Answered;
    };
    // One byte too few, the exact size, and 32, the session key length that Inputs() sets.
    const Case kCases[] = {{16, true}, {15, false}, {32, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.PlainLength);
        const auto sockets = FramingTest::SocketPair();
        Side answering(sockets.first);
        answering.GiveKeys(s_B);
        CSocketTransport challenger(sockets.second, true, kSocketBound);
        CCryptoKeys challengerAccount;
        challengerAccount.SetPublicKey(s_A.PublicText);
        challengerAccount.SetPrivateKey(s_A.PrivateText);

        auto answeringResult = std::async(std::launch::async, [&] {
            CIdentityKeyHandshake handshake(answering.Transport, answering.Account, answering.Connection,
                                            [] { return std::string(); });
            return handshake.Run(Inputs(true, true, false));
        });
        // The challenger's side by hand: its key, the session key back, the peer's key, a challenge.
        const std::string own = Int32Bytes(static_cast<std::int32_t>(s_A.PublicText.size())) + s_A.PublicText;
        ASSERT_TRUE(challenger.WriteAll(own.data(), own.size()));
        // Reads must follow the order in which the answering side writes: the session key under
        // A's key, then its own key as a length word and text. Nothing marks the parts, so a wrong
        // size here would shift all later reads.
        std::string cipher(256, '\0');
        ASSERT_TRUE(challenger.ReadExactly(&cipher[0], cipher.size()));
        std::uint8_t word[4];
        ASSERT_TRUE(challenger.ReadExactly(word, 4));
        std::string peerKey(PeerFraming::GetInt32(word), '\0');
        ASSERT_TRUE(challenger.ReadExactly(&peerKey[0], peerKey.size()));
        EXPECT_EQ(peerKey, s_B.PublicText);
        // Fresh random bytes keep an unrelated answer from matching except by negligible chance.
        const std::string plain = CCryptoKeys::RandomNonZeroBytes(c.PlainLength);
        const auto challenge = CCryptoKeys::EncryptWithKey(plain, peerKey);
        ASSERT_TRUE(challenge);
        ASSERT_TRUE(challenger.WriteAll(challenge->data(), challenge->size()));
        // Sixteen bytes come back in all three cases, and the handshake still succeeds. A refusal
        // therefore shows only in the content of the answer, not in its length or a closed
        // connection.
        std::string answer(16, '\0');
        ASSERT_TRUE(challenger.ReadExactly(&answer[0], answer.size()));
        EXPECT_TRUE(answeringResult.get().m_Ok);
        // For 32 bytes this compares with the first 16, so a truncated answer would be noticed
        // too. For 15 bytes the sizes already differ, so the comparison is false whatever came
        // back.
        EXPECT_EQ(answer == plain.substr(0, 16), c.Answered);
    }
}

TEST(IdentityKeyLengths, FollowTheAccountsKeyLevels)
{
    struct Case
    {
        int Level;
        int Network;
        int SessionKeyLength;
        int CipherTextLength;
    };
    // Level 2 gives 32 and 512 on network 0 but drops to 16 and 256 on network 12, the same as
    // level 1. Cipher lengths count two characters per byte, so 512 belongs to a 2048-bit key and
    // 896 to a 3584-bit one.
    const Case kCases[] = {{2, 0, 32, 512}, {2, 12, 16, 256}, {1, -1, 16, 256}, {4, 0, 56, 1024}, {7, 3, 56, 896}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.Level << "/" << c.Network);
        EXPECT_EQ(IdentitySessionKeyLength(c.Level, c.Network), c.SessionKeyLength);
        EXPECT_EQ(IdentityCipherTextLength(c.Level, c.Network), c.CipherTextLength);
    }
}

TEST(IdentityKeyTexts, CrLfAndLfFormsCompareEqual)
{
    EXPECT_TRUE(PeerKeyTextsEqual("AB\nCD\n", "AB\r\nCD\r\n"));
    // Line ends may be mixed within one text; each is normalised on its own.
    EXPECT_TRUE(PeerKeyTextsEqual("AB\r\nCD\n", "AB\nCD\n"));
    // A CR without an LF is not a line end and counts as a difference.
    EXPECT_FALSE(PeerKeyTextsEqual("AB\nCD\n", "AB\rCD\n"));
    EXPECT_FALSE(PeerKeyTextsEqual("AB\nCD\n", "AB\nCE\n"));
}

} // namespace
