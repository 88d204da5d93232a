/*
 * Checks the key holder: RSA session and identity keys, their text forms, the Blowfish session
 * cipher, and the codes that report unusable key texts. Helpers turn bytes, hex and Base64 into
 * one another, and generated RSA pairs are kept for reuse, so most tests share keys and must not
 * alter them for good. The last group runs a Python script as a child process and passes keys,
 * plain text and cipher text as hex in both directions. That shows the formats agree with another
 * implementation and not merely with themselves.
 */
#include "core/CryptoKeys.h"
#include "core/TextConversions.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this. It is handed to the child process, which so gets
// the same environment.
extern char** environ;

namespace {

std::string Bytes(const std::vector<std::uint8_t>& data)
{
    return std::string(data.begin(), data.end());
}

std::string LowerHex(const std::string& bytes)
{
    return HexEncode(bytes.data(), bytes.size());
}

// Reads hex in either case by turning it to lower case first, as session key texts are in upper
// case. The cast to unsigned char is needed because tolower is undefined for negative values other
// than EOF.
std::string FromAnyHex(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Bytes(HexDecode(text));
}

std::string FromBase64(const std::string& text)
{
    std::string bytes;
    // Passing true runs all the input through within the constructor, so the result is complete on
    // the next line. The source owns the decoder and the sink attached to it and deletes them.
    CryptoPP::StringSource source(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

std::string ToBase64(const std::string& bytes)
{
    std::string text;
    // Breaks lines after 72 characters, the form the identity key texts have.
    CryptoPP::StringSource source(bytes, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), true, 72));
    return text;
}

// An empty text counts as wrong, so a missing key or cipher cannot pass as valid hex.
bool IsUpperHex(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// One generated pair per size for the whole file: generation is the slow part.
struct KeyPairTexts
{
    std::string PrivateText;
    std::string PublicText;
};

// Makes a pair at the first request and returns the same one afterwards. A different value of
// which gives a second, unrelated pair of the same size. The references stay valid as more pairs
// are added, because a std::map does not move its entries.
const KeyPairTexts& IdentityPair(int bits, int which = 0)
{
    static std::map<std::pair<int, int>, KeyPairTexts> pairs;
    auto found = pairs.find({bits, which});
    if (found == pairs.end())
    {
        KeyPairTexts texts;
        EXPECT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(bits, texts.PrivateText, texts.PublicText));
        found = pairs.emplace(std::make_pair(bits, which), texts).first;
    }
    return found->second;
}

// One holder with a 512-bit session pair, made on first use and shared by several tests. A test
// may add identity keys but has to remove them again, and must not make a new session pair.
std::shared_ptr<CCryptoKeys> SessionHolder512()
{
    static std::shared_ptr<CCryptoKeys> keys = [] {
        auto made = std::make_shared<CCryptoKeys>();
        EXPECT_TRUE(made->GenerateSessionKeyPair(512));
        return made;
    }();
    return keys;
}

TEST(CryptoKeys, PeerKeyTextLengthByLevel)
{
    struct Case
    {
        int Level;
        int Length;
    };
    // Levels below 1 have no key text, and levels above 4 count as 4. The lengths are hex digits,
    // so 184 stands for 92 bytes.
    const Case kCases[] = {{-3, 0}, {0, 0}, {1, 184}, {2, 320}, {3, 448}, {4, 584}, {9, 584}};
    for (const Case& c : kCases)
        EXPECT_EQ(PeerKeyTextLength(c.Level), c.Length) << "level " << c.Level;
}

TEST(CryptoKeys, SessionKeyTextLengthFollowsKeySize)
{
    for (int level = 1; level <= 4; ++level)
    {
        CCryptoKeys keys;
        // Levels 1 to 4 stand for 512, 1024, 1536 and 2048 bits.
        ASSERT_TRUE(keys.GenerateSessionKeyPair(level * 512)) << level * 512;
        const std::string text = keys.GetSessionPublicKey();
        EXPECT_EQ(static_cast<int>(text.size()), PeerKeyTextLength(level)) << level * 512;
        EXPECT_EQ(keys.GetSessionPublicKeyLength(), text.size());
        EXPECT_TRUE(IsUpperHex(text));
        // Exponent 17 closes the DER: INTEGER 0x11.
        EXPECT_EQ(text.substr(text.size() - 6), "020111");
    }
}

TEST(CryptoKeys, KeyGenerationRefusesUnusableSizes)
{
    CCryptoKeys keys;
    // 511 is just below the smallest size that works, and 1 << 20 is a size far too large. After a
    // refusal the private text must be as it was, so a caller does not lose a key it already had.
    for (int bits : {-512, 0, 100, 511, 1 << 20})
    {
        EXPECT_FALSE(keys.GenerateSessionKeyPair(bits)) << bits;
        std::string privateText = "unchanged";
        std::string publicText = "unchanged";
        EXPECT_FALSE(CCryptoKeys::GenerateIdentityKeyPair(bits, privateText, publicText)) << bits;
        EXPECT_EQ(privateText, "unchanged");
    }
    EXPECT_FALSE(keys.HasSessionKeyPair());
    EXPECT_TRUE(keys.GetSessionPublicKey().empty());
}

TEST(CryptoKeys, OaepPlainTextLimitAt512Bits)
{
    const auto keys = SessionHolder512();
    const std::string publicKey = keys->GetSessionPublicKey();
    // A 512-bit key works on 64 bytes, and OAEP takes up 42 of them, two 20-byte hashes and 2
    // more, which leaves 22 for the text. One byte more is refused below.
    const std::string fits(22, 'k');
    const std::optional<std::string> cipher = CCryptoKeys::EncryptForPeer(fits, publicKey);
    ASSERT_TRUE(cipher.has_value());
    // The cipher text is always as long as the key, 64 bytes, written as 128 hex digits.
    EXPECT_EQ(cipher->size(), 128u);
    EXPECT_TRUE(IsUpperHex(*cipher));
    EXPECT_EQ(keys->DecryptWithSessionPrivateKey(*cipher), fits);

    EXPECT_FALSE(CCryptoKeys::EncryptForPeer(std::string(23, 'k'), publicKey).has_value());
    EXPECT_FALSE(CCryptoKeys::EncryptForPeer(fits, "").has_value());
}

TEST(CryptoKeys, OaepRoundTripKeepsZeroBytesAndEmptyText)
{
    const auto keys = SessionHolder512();
    // The length given with "a\0b" keeps the zero byte in the string; without it the text would
    // end after the "a". An empty text must come back as an empty result, which is not the same as
    // no result.
    for (const std::string& plain : {std::string(), std::string("a\0b", 3), std::string(16, '\xFF')})
    {
        const std::optional<std::string> cipher = CCryptoKeys::EncryptForPeer(plain, keys->GetSessionPublicKey());
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(keys->DecryptWithSessionPrivateKey(*cipher), plain);
    }
    // Lower-case hex is read as well.
    std::string cipher = *CCryptoKeys::EncryptForPeer("abc", keys->GetSessionPublicKey());
    for (char& c : cipher)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(keys->DecryptWithSessionPrivateKey(cipher), "abc");
}

TEST(CryptoKeys, BadRsaInputGivesNoResult)
{
    const auto keys = SessionHolder512();
    const std::string publicKey = keys->GetSessionPublicKey();
    const std::string goodCipher = *CCryptoKeys::EncryptForPeer("secret", publicKey);
    std::string flipped = goodCipher;
    // Changes one digit to another valid one, so the text still reads as hex of the right length
    // and only the decryption can notice.
    flipped[10] = flipped[10] == '0' ? '1' : '0';

    struct KeyCase
    {
        const char* Name;
        std::string KeyText;
    };
    // None of these may throw or give a cipher text. Some fail as hex, the others are hex or text
    // that does not hold a public key.
    const KeyCase kKeyCases[] = {
        {"odd length", publicKey.substr(1)},
        {"not hex", std::string(publicKey.size(), 'G')},
        {"cut short", publicKey.substr(0, 100)},
        {"zeros", std::string(184, '0')},
        {"private key instead", LowerHex(FromBase64(IdentityPair(512).PrivateText))},
        {"Base64 instead of hex", IdentityPair(512).PublicText},
    };
    for (const KeyCase& c : kKeyCases)
        EXPECT_FALSE(CCryptoKeys::EncryptForPeer("x", c.KeyText).has_value()) << c.Name;

    struct CipherCase
    {
        const char* Name;
        std::string CipherText;
    };
    // Each case breaks one thing. "not hex" keeps the right length of 128 digits, and 128 times F
    // is a number larger than a 512-bit modulus can be.
    const CipherCase kCipherCases[] = {
        {"empty", ""},
        {"odd length", goodCipher.substr(1)},
        {"not hex", goodCipher.substr(0, 126) + "ZZ"},
        {"too short", goodCipher.substr(0, 126)},
        {"too long", goodCipher + "00"},
        {"altered", flipped},
        {"above the modulus", std::string(128, 'F')},
    };
    for (const CipherCase& c : kCipherCases)
        EXPECT_FALSE(keys->DecryptWithSessionPrivateKey(c.CipherText).has_value()) << c.Name;

    // A new holder has neither kind of key, so even a good cipher text gives no result.
    CCryptoKeys empty;
    EXPECT_FALSE(empty.DecryptWithSessionPrivateKey(goodCipher).has_value());
    EXPECT_FALSE(empty.DecryptWithIdentityKey(goodCipher).has_value());
}

TEST(CryptoKeys, IdentityKeyTextsAreBase64InLinesOf72)
{
    const KeyPairTexts& pair = IdentityPair(1024);
    for (const std::string& text : {pair.PrivateText, pair.PublicText})
    {
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        std::size_t start = 0;
        while (start < text.size())
        {
            const std::size_t end = text.find('\n', start);
            ASSERT_NE(end, std::string::npos);
            const std::size_t length = end - start;
            // Only the last line may be shorter than 72 characters. If more text follows this line
            // break, the line must be full.
            if (end + 1 < text.size())
                EXPECT_EQ(length, 72u);
            else
                EXPECT_LE(length, 72u);
            start = end + 1;
        }
    }
}

TEST(CryptoKeys, IdentityKeysEncryptAndDecrypt)
{
    const KeyPairTexts& pair = IdentityPair(1024);
    CCryptoKeys keys;
    EXPECT_FALSE(keys.HasIdentityKeys());
    keys.SetPublicKey(pair.PublicText);
    // One key is not enough: the holder reports identity keys only once both are set.
    EXPECT_FALSE(keys.HasIdentityKeys());
    keys.SetPrivateKey(pair.PrivateText);
    EXPECT_TRUE(keys.HasIdentityKeys());
    EXPECT_EQ(keys.GetPublicKey(), pair.PublicText);
    EXPECT_EQ(keys.GetPublicKeyLength(), pair.PublicText.size());

    // 56 bytes would not fit a 512-bit key, whose limit is 22. A 1024-bit key leaves 128 - 42 =
    // 86.
    const std::string sessionKey = CCryptoKeys::RandomNonZeroBytes(56);
    // Line breaks written as CR LF by another system are ignored like any non-alphabet character.
    std::string crlfKey;
    // Puts CR LF in place of each line feed and leaves all other characters alone.
    for (char c : pair.PublicText)
        crlfKey += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::optional<std::string> cipher = CCryptoKeys::EncryptWithKey(sessionKey, crlfKey);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(cipher->size(), 256u);
    EXPECT_EQ(keys.DecryptWithIdentityKey(*cipher), sessionKey);

    // Clears the identity keys, so the cipher text that could be read a moment ago no longer can.
    keys.FreeKeyBuffers();
    EXPECT_FALSE(keys.HasIdentityKeys());
    EXPECT_FALSE(keys.DecryptWithIdentityKey(*cipher).has_value());

    for (const char* broken : {"", "====", "!!!not base64 at all!!!", "QUJD"})
        EXPECT_FALSE(CCryptoKeys::EncryptWithKey("x", broken).has_value()) << broken;
    EXPECT_FALSE(CCryptoKeys::EncryptWithKey("x", pair.PublicText.substr(0, 100)).has_value());
}

TEST(CryptoKeys, KeyCheckCodes)
{
    const KeyPairTexts& small = IdentityPair(512);
    const KeyPairTexts& other = IdentityPair(512, 1);
    const KeyPairTexts& large = IdentityPair(1024);
    // Cut in the middle, the text still begins like a proper key, but the structure it announces
    // is incomplete.
    const std::string truncated = small.PrivateText.substr(0, small.PrivateText.size() / 2);

    struct SingleCase
    {
        const char* Name;
        bool PrivateKey;
        std::string Text;
        int Bits;
        int Expected;
    };
    // A key that can be read but has another size than expected is told apart from one that cannot
    // be read. The right key of the wrong kind counts as unreadable.
    const SingleCase kSingle[] = {
        {"private, right size", true, small.PrivateText, 512, KEY_CHECK_OK},
        {"private, other size", true, large.PrivateText, 512, KEY_CHECK_WRONG_SIZE},
        {"private, truncated", true, truncated, 512, KEY_CHECK_UNREADABLE},
        {"private, empty", true, "", 512, KEY_CHECK_UNREADABLE},
        {"private, given a public key", true, small.PublicText, 512, KEY_CHECK_UNREADABLE},
        {"public, right size", false, large.PublicText, 1024, KEY_CHECK_OK},
        {"public, other size", false, large.PublicText, 2048, KEY_CHECK_WRONG_SIZE},
        {"public, garbage", false, "not a key\n", 512, KEY_CHECK_UNREADABLE},
        {"public, given a private key", false, small.PrivateText, 512, KEY_CHECK_UNREADABLE},
    };
    for (const SingleCase& c : kSingle)
    {
        const int result = c.PrivateKey ? ValidatePrivateKey(c.Text, c.Bits) : ValidatePublicKey(c.Text, c.Bits);
        EXPECT_EQ(result, c.Expected) << c.Name;
    }

    struct PairCase
    {
        const char* Name;
        std::string PublicText;
        std::string PrivateText;
        int Bits;
        int Expected;
    };
    // An unreadable half is reported as such. Two halves that do not belong together are a
    // mismatch even when one of them also has the wrong size, as in "keys of two sizes". The wrong
    // size is reported when the pair fits together but is not of the expected length.
    const PairCase kPairs[] = {
        {"matching pair", small.PublicText, small.PrivateText, 512, KEY_CHECK_OK},
        {"empty private", small.PublicText, "", 512, KEY_CHECK_UNREADABLE},
        {"empty public", "", small.PrivateText, 512, KEY_CHECK_UNREADABLE},
        {"1024-bit pair, 512 expected", large.PublicText, large.PrivateText, 512, KEY_CHECK_WRONG_SIZE},
        {"keys of two pairs", small.PublicText, other.PrivateText, 512, KEY_CHECK_MISMATCH},
        {"keys of two sizes", small.PublicText, large.PrivateText, 512, KEY_CHECK_MISMATCH},
        {"broken private", small.PublicText, truncated, 512, KEY_CHECK_UNREADABLE},
        {"broken public", "QUJDRA==", small.PrivateText, 512, KEY_CHECK_UNREADABLE},
    };
    for (const PairCase& c : kPairs)
        EXPECT_EQ(ValidateKeyPair(c.PublicText, c.PrivateText, c.Bits), c.Expected) << c.Name;
}

TEST(CryptoKeys, RandomBytesAndSessionKeys)
{
    EXPECT_TRUE(CCryptoKeys::RandomBytes(0).empty());
    EXPECT_EQ(CCryptoKeys::RandomBytes(4096).size(), 4096u);
    EXPECT_NE(CCryptoKeys::RandomBytes(32), CCryptoKeys::RandomBytes(32));
    // Over 4096 bytes a zero byte is practically certain: RandomBytes must not exclude it.
    EXPECT_NE(CCryptoKeys::RandomBytes(4096).find('\0'), std::string::npos);

    CCryptoKeys keys;
    std::string previous;
    // A single key of 16 bytes seldom has a zero in it by chance, so many rounds are needed to
    // notice one that gets through.
    for (int round = 0; round < 200; ++round)
    {
        keys.NewSessionKey(16);
        const std::string key = keys.GetSessionKey();
        ASSERT_EQ(key.size(), 16u);
        // strlen stops at the first zero byte, so a count of 16 means that the key contains none.
        ASSERT_EQ(std::strlen(key.c_str()), 16u);
        EXPECT_EQ(keys.GetSessionKeyLength(), 16);
        EXPECT_NE(key, previous);
        previous = key;
    }
    EXPECT_EQ(CCryptoKeys::RandomNonZeroBytes(4096).find('\0'), std::string::npos);
}

TEST(CryptoKeys, BlowfishRestartsFromZeroIvEveryCall)
{
    CCryptoKeys keys;
    keys.SetSessionKey(std::string("0123456789abcdef"));
    const std::string plain = "ten bytes!";

    const auto cipher = keys.EncryptBuffer(plain.data(), plain.size());
    ASSERT_TRUE(cipher.has_value());
    // The cipher text is as long as the plain text, without padding, although 10 bytes is no
    // multiple of Blowfish's 8-byte block.
    ASSERT_EQ(cipher->size(), plain.size());
    EXPECT_NE(Bytes(*cipher), plain);
    const auto restored = keys.DecryptBuffer(cipher->data(), cipher->size());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(Bytes(*restored), plain);

    // Two calls over the same five bytes give the same cipher bytes: no state carries over.
    const auto first = keys.EncryptBuffer(plain.data(), 5);
    const auto second = keys.EncryptBuffer(plain.data(), 5);
    EXPECT_EQ(*first, *second);
    // Both calls start from the same state, so the first five bytes do not depend on what follows
    // them.
    EXPECT_EQ(Bytes(*first), Bytes(*cipher).substr(0, 5));
    // The second half of the text enciphered alone is not the tail of the one-call run.
    const auto tail = keys.EncryptBuffer(plain.data() + 5, 5);
    // In the one-call run these bytes are enciphered from position 5 on, but alone they start at
    // position 0 again. A receiver must therefore decipher data in the same pieces in which it was
    // enciphered.
    EXPECT_NE(Bytes(*tail), Bytes(*cipher).substr(5));

    std::string inPlace = plain;
    ASSERT_TRUE(keys.EncryptInPlace(&inPlace[0], inPlace.size()));
    EXPECT_EQ(inPlace, Bytes(*cipher));
    ASSERT_TRUE(keys.DecryptInPlace(&inPlace[0], inPlace.size()));
    EXPECT_EQ(inPlace, plain);
}

TEST(CryptoKeys, BlowfishRefusesUnusableKeys)
{
    struct Case
    {
        const char* Name;
        std::size_t KeyLength;
        bool Works;
    };
    // Keys of 4 to 56 bytes work; the cases lie on both sides of each limit. With length 0 no key
    // is set at all.
    const Case kCases[] = {{"none", 0, false}, {"3 bytes", 3, false}, {"4 bytes", 4, true}, {"56 bytes", 56, true},
        {"57 bytes", 57, false}};
    for (const Case& c : kCases)
    {
        CCryptoKeys keys;
        if (c.KeyLength > 0)
            keys.SetSessionKey(std::string(c.KeyLength, 'k'));
        std::string data = "payload";
        EXPECT_EQ(keys.EncryptBuffer(data.data(), data.size()).has_value(), c.Works) << c.Name;
        EXPECT_EQ(keys.EncryptInPlace(&data[0], data.size()), c.Works) << c.Name;
        if (!c.Works)
        {
            // A refused call must leave the caller's buffer as it was, not partly enciphered.
            EXPECT_EQ(data, "payload") << c.Name;
        }
    }
}

TEST(CryptoKeys, PassTextKey)
{
    struct Case
    {
        const char* Text;
        int Length;
        bool Made;
        std::string Key;
    };
    // The text is repeated to fill the key and cut at its length: "abc" gives "abcabcab" for 8
    // bytes. For 12 bytes it is repeated three times and the last three bytes are zero, which is
    // why that key is written with its length. An empty text, a length below 8 and one above 56
    // give no holder.
    const Case kCases[] = {
        {"abc", 8, true, "abcabcab"},
        {"abcdefgh", 8, true, "abcdefgh"},
        {"abcdefghijkl", 8, true, "abcdefgh"},
        {"x", 8, true, "xxxxxxxx"},
        {"abc", 12, true, std::string("abcabcabc\0\0\0", 12)},
        {"", 8, false, ""},
        {"abc", 7, false, ""},
        {"abc", 57, false, ""},
    };
    for (const Case& c : kCases)
    {
        const std::unique_ptr<CCryptoKeys> keys = CCryptoKeys::FromPassText(c.Text, c.Length);
        ASSERT_EQ(keys != nullptr, c.Made) << c.Text << " " << c.Length;
        if (keys)
        {
            EXPECT_EQ(keys->GetSessionKey(), c.Key) << c.Text;
            EXPECT_EQ(keys->GetSessionKeyLength(), c.Length);
            EXPECT_FALSE(keys->HasIdentityKeys());
            EXPECT_FALSE(keys->HasSessionKeyPair());
        }
    }
}

// Connection threads read the account's holder while the settings thread replaces identity keys.
TEST(CryptoKeys, SharedHolderUsedFromSeveralThreads)
{
    const auto keys = SessionHolder512();
    const KeyPairTexts& pair = IdentityPair(512);
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value, because the loop goes on changing t while the
        // threads run.
        workers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
            {
                // Each thread and round has its own text, such as "key307" for thread 3 in round
                // 7, so a result mixed up between threads shows as a failure. All are well within
                // the 22-byte limit.
                const std::string secret = "key" + std::to_string(t * 100 + i);
                const auto cipher = CCryptoKeys::EncryptForPeer(secret, keys->GetSessionPublicKey());
                if (!cipher || keys->DecryptWithSessionPrivateKey(*cipher) != secret)
                    ++failures;
                // The results do not matter. These calls are here to overlap with the changes the
                // main thread makes below.
                keys->GetPublicKey();
                keys->HasIdentityKeys();
            }
        });
    }
    for (int i = 0; i < 50; ++i)
    {
        keys->SetPublicKey(pair.PublicText);
        keys->SetPrivateKey(pair.PrivateText);
        // Each round ends with the identity keys removed, so the shared holder goes back to the
        // other tests with only its session pair.
        keys->FreeKeyBuffers();
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);
}

// ---- Interoperability with an independent implementation (Python's cryptography module) ----

struct ProcessResult
{
    // Stays at -1 unless the program ends normally; one ended by a signal also reads as -1.
    int ExitCode = -1;
    std::string Output;
};

// Starts a program from an argument vector and collects its output, within a time bound.
std::optional<ProcessResult> RunProgram(const std::vector<std::string>& arguments, std::chrono::seconds timeLimit)
{
    // No result means that the pipe or the program could not be started, or that time ran out. A
    // program that ran and failed does give a result, with its exit code and what it printed.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's normal output and its error output both go into the pipe, so messages about a
    // failure are part of the result. The child then closes its copies of the two pipe ends.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> argv;
    // posix_spawn wants pointers to non-const characters but does not change them. They point into
    // the arguments, which outlive the call.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The program is not searched for in PATH, so the first argument has to be its full path.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end. While it stays open, the read below would never
    // see the end of the output.
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool timedOut = false;
    while (true)
    {
        // Worked out afresh on each turn, so the limit covers the whole run and a child that keeps
        // printing cannot extend it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            timedOut = true;
            break;
        }
        pollfd descriptor{pipeEnds[0], POLLIN, 0};
        // Nothing to read yet, or a signal interrupted the wait. The loop goes back to the top,
        // where the deadline decides whether to go on.
        if (poll(&descriptor, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        // Zero means that all write ends are closed, so the output is complete.
        if (count <= 0)
            break;
        result.Output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    // Has to come before waitpid, which would otherwise wait for a child that is still running.
    // waitpid is needed in both cases, since the child would stay behind as a zombie without it.
    if (timedOut)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (timedOut)
        return std::nullopt;
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs the tests that compare results with the Python script. SetUp tries the script first:
// without Python or its module the tests are skipped, while a script that fails for another reason
// makes them fail.
class CryptoInterop : public ::testing::Test
{
protected:
    static constexpr const char* Python = "/usr/bin/python3";
    // The exit code by which the script says that the module is not there, as opposed to an error.
    static constexpr int ModuleMissing = 77;

    // Skipping or failing in here also keeps the body of the test from running.
    void SetUp() override
    {
        if (access(Python, X_OK) != 0)
            GTEST_SKIP() << "skipped: " << Python << " is not installed";
        const auto check = RunScript({"check"});
        ASSERT_TRUE(check.has_value()) << "the interop script did not run";
        if (check->ExitCode == ModuleMissing)
            GTEST_SKIP() << "skipped: Python's cryptography module is missing (" << check->Output << ")";
        ASSERT_EQ(check->ExitCode, 0) << check->Output;
    }

    // Runs the script from the source tree with the given arguments and allows it 60 seconds.
    static std::optional<ProcessResult> RunScript(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {Python, std::string(TALVERA_SOURCE_DIR) + "/tests/data/crypto/interop.py"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProgram(argv, std::chrono::seconds(60));
    }

    // The script's result lines as bytes.
    static std::vector<std::string> Script(const std::vector<std::string>& arguments)
    {
        const auto result = RunScript(arguments);
        EXPECT_TRUE(result.has_value());
        if (!result)
            return {};
        EXPECT_EQ(result->ExitCode, 0) << result->Output;
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < result->Output.size())
        {
            std::size_t end = result->Output.find('\n', start);
            // A last line without a line feed still counts. A line feed at the very end adds no
            // empty line, so "a\nb\n" and "a\nb" both give two lines.
            if (end == std::string::npos)
                end = result->Output.size();
            lines.push_back(result->Output.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
};

TEST_F(CryptoInterop, TheirOaepTextDecipheredHere)
{
    const auto keys = SessionHolder512();
    const std::string publicDer = FromAnyHex(keys->GetSessionPublicKey());
    // One text of 16 bytes and one of 22, the most a 512-bit key can take.
    for (const std::string& plain : {std::string("16-char session!"), std::string(22, 'z')})
    {
        const auto lines = Script({"oaep-encrypt", LowerHex(publicDer), LowerHex(plain)});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(keys->DecryptWithSessionPrivateKey(lines[0]), plain);
    }
}

TEST_F(CryptoInterop, OurOaepTextDecipheredThere)
{
    const auto lines = Script({"keypair", "512"});
    // The public key comes first and the private key second, both as hex.
    ASSERT_EQ(lines.size(), 2u);
    const std::string plain = "password of 20 chars";
    const auto cipher = CCryptoKeys::EncryptForPeer(plain, lines[0]);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(cipher->size(), 128u);
    const auto decrypted = Script({"oaep-decrypt", lines[1], *cipher});
    ASSERT_EQ(decrypted.size(), 1u);
    EXPECT_EQ(FromAnyHex(decrypted[0]), plain);
    // The text has 20 bytes, and three more make 23, one above the limit. The limit holds for a
    // key made elsewhere too.
    EXPECT_FALSE(CCryptoKeys::EncryptForPeer(plain + "123", lines[0]).has_value());
}

TEST_F(CryptoInterop, KeyTextsRoundTrip)
{
    // Our key texts read there and written again are byte for byte what we wrote.
    CCryptoKeys keys;
    ASSERT_TRUE(keys.GenerateSessionKeyPair(512));
    const std::string sessionPublic = keys.GetSessionPublicKey();
    const KeyPairTexts& identity = IdentityPair(512);
    const std::string identityPublic = LowerHex(FromBase64(identity.PublicText));
    const std::string identityPrivate = LowerHex(FromBase64(identity.PrivateText));
    auto lines = Script({"reencode", sessionPublic, identityPrivate});
    ASSERT_EQ(lines.size(), 2u);
    // Compared as text, so the script has to write the same upper-case digits. The identity keys
    // below are compared as bytes, where the case of the digits makes no difference.
    EXPECT_EQ(lines[0], sessionPublic);
    EXPECT_EQ(FromAnyHex(lines[1]), FromAnyHex(identityPrivate));
    lines = Script({"reencode", identityPublic, identityPrivate});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FromAnyHex(lines[0]), FromAnyHex(identityPublic));

    // A pair made there works here as identity keys.
    const auto theirs = Script({"keypair", "512"});
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_EQ(theirs[0].size(), 188u) << "exponent 65537 takes two more bytes than 17";
    // The script's keys are plain hex, while identity keys are read as Base64 in lines, so they
    // are converted before the checks.
    const std::string publicText = ToBase64(FromAnyHex(theirs[0]));
    const std::string privateText = ToBase64(FromAnyHex(theirs[1]));
    EXPECT_EQ(ValidatePublicKey(publicText, 512), KEY_CHECK_OK);
    EXPECT_EQ(ValidatePrivateKey(privateText, 512), KEY_CHECK_OK);
    EXPECT_EQ(ValidateKeyPair(publicText, privateText, 512), KEY_CHECK_OK);
}

TEST_F(CryptoInterop, BlowfishCfbBytesIdentical)
{
    struct Case
    {
        std::size_t KeyLength;
        std::size_t DataLength;
    };
    // The data lengths cover less than one 8-byte block, exactly one, a broken last block and a
    // long run of 257 blocks. Keys of 4 and 56 bytes are the shortest and longest allowed.
    const Case kCases[] = {{8, 1}, {8, 8}, {16, 13}, {16, 2056}, {56, 100}, {4, 20}};
    for (const Case& c : kCases)
    {
        CCryptoKeys keys;
        keys.NewSessionKey(static_cast<int>(c.KeyLength));
        const std::string data = CCryptoKeys::RandomBytes(c.DataLength);
        const auto ours = keys.EncryptBuffer(data.data(), data.size());
        ASSERT_TRUE(ours.has_value());
        const auto theirs = Script({"blowfish-cfb-encrypt", LowerHex(keys.GetSessionKey()), LowerHex(data)});
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_EQ(FromAnyHex(theirs[0]), Bytes(*ours)) << c.KeyLength << "/" << c.DataLength;
        // The other direction: what was enciphered here must be readable there.
        const auto back = Script({"blowfish-cfb-decrypt", LowerHex(keys.GetSessionKey()), LowerHex(Bytes(*ours))});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(FromAnyHex(back[0]), data);
    }
    // Without a length the key has 8 bytes, so "abc" becomes "abcabcab", the key the script is
    // given below.
    const auto passKeys = CCryptoKeys::FromPassText("abc");
    const std::string password = "my password";
    const auto ours = passKeys->EncryptBuffer(password.data(), password.size());
    const auto theirs = Script({"blowfish-cfb-encrypt", LowerHex("abcabcab"), LowerHex(password)});
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(FromAnyHex(theirs[0]), Bytes(*ours));
}

} // namespace
