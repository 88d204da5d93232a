// The login records on their own: greetings, the request layout and what a reply gives.
#include "session/LoginRecords.h"
#include "session/RequestHeader.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// The first character picks the verdict and the second, on a login that proceeds, tells whether a
// newer minor version exists. A first character above '+' means a major upgrade, so ',' (one past
// '+') stops the login while '*' (one below) does not. '!' is also below '+', so only the pair
// "!!" means an upgrading server and "!L" proceeds.
TEST(LoginGreeting, Classification)
{
    struct Case
    {
        char First, Second;
        EGreetingVerdict Verdict;
        // True only when the login proceeds and the second character is above 'L': 'M' and 'Z' set
        // it, 'L' and 'A' do not, and ",x" leaves it false although 'x' is above 'L'.
        bool NewerMinor;
    };
    const Case kCases[] = {
        {'+', 'L', EGreetingVerdict::Proceed, false},
        {'+', 'M', EGreetingVerdict::Proceed, true},
        {'+', 'A', EGreetingVerdict::Proceed, false},
        {'*', 'Z', EGreetingVerdict::Proceed, true},
        {',', 'x', EGreetingVerdict::MajorUpgrade, false},
        {'z', 'L', EGreetingVerdict::MajorUpgrade, false},
        {'!', '!', EGreetingVerdict::ServerUpgrading, false},
        {'!', 'L', EGreetingVerdict::Proceed, false},
        // Compared as signed characters: bytes from 0x80 are below '+' and 'L'.
        {static_cast<char>(0xC8), static_cast<char>(0xC8), EGreetingVerdict::Proceed, false},
    };
    for (const Case& c : kCases) {
        const CGreeting greeting = ClassifyGreeting(c.First, c.Second);
        EXPECT_EQ(greeting.m_Verdict, c.Verdict) << c.First << c.Second;
        EXPECT_EQ(greeting.m_NewerMinorVersion, c.NewerMinor) << c.First << c.Second;
    }
}

// The flags start from 2; being invisible adds 1 and being chatty adds 4, so a plain chatty login
// sends 6. The chatty bit is dropped when the login is invisible or the network is 10, while 9
// still keeps it.
TEST(LoginRequestRecord, ChattyFlagAndItsClearing)
{
    TestSupport::CTestServer server; // only for its key
    struct Case
    {
        bool Chatty, Invisible;
        int32_t Network, Flags;
        // Reports that a requested chatty bit was dropped, not just that it is absent: the last
        // row has network 12 but never asked for chatty, so it stays false.
        bool Cleared;
    };
    const Case kCases[] = {
        {false, false, 0, 2, false}, {true, false, 0, 6, false},  {true, false, 9, 6, false},
        {true, false, 10, 2, true},  {true, true, 0, 3, true},    {false, true, 12, 3, false},
    };
    for (const Case& c : kCases) {
        CLoginRequestInput input;
        input.m_Username = "u";
        input.m_Password = "p";
        input.m_SessionKey = "0123456789abcdef";
        input.m_ServerPublicKeyHex = server.GetPublicKeyHex();
        input.m_Chatty = c.Chatty;
        input.m_Invisible = c.Invisible;
        input.m_Network = c.Network;
        const auto request = BuildLoginRequest(input);
        ASSERT_TRUE(request);
        EXPECT_EQ(GetLittleInt32(&request->m_Bytes[148]), c.Flags) << c.Chatty << c.Invisible << c.Network;
        EXPECT_EQ(request->m_ChattyCleared, c.Cleared);
        // The network goes out unchanged even where it cost the login its chatty bit.
        EXPECT_EQ(GetLittleInt32(&request->m_Bytes[144]), c.Network);
    }
}

// The name takes bytes 0 to 15 of the record and the enciphered password the 128 from byte 16, up
// to the network at 144. Text that is too long must lose whole UTF-8 characters, as a cut inside
// one would leave an invalid sequence.
TEST(LoginRequestRecord, TextsAreCutOnCharacterBoundaries)
{
    TestSupport::CTestServer server;
    CLoginRequestInput input;
    input.m_Username = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"; // eight "é"
    input.m_Password = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82"
                       "\xAC"; // eight "€", 24 bytes: more than the key takes
    input.m_SessionKey = "0123456789abcdef";
    input.m_ServerPublicKeyHex = server.GetPublicKeyHex();
    const auto request = BuildLoginRequest(input);
    ASSERT_TRUE(request);
    // Read as a C string, so the result also depends on a zero following the shortened name.
    const std::string name(reinterpret_cast<const char*>(request->m_Bytes.data()));
    EXPECT_EQ(name, input.m_Username.substr(0, 14)); // seven "é" fit in 15 bytes
    const auto password =
        server.Decipher(std::string(reinterpret_cast<const char*>(&request->m_Bytes[16]), 128));
    EXPECT_EQ(password, std::optional<std::string>(input.m_Password.substr(0, 21))); // seven "€"
    // The last byte of the name's slot stays zero however long the name is, so reading it can't
    // run on into the password.
    EXPECT_EQ(request->m_Bytes[15], 0);
}

// "zz" is not hexadecimal, and "00112233" is but gives just four bytes. The builder answers with
// an empty result, which callers have to test before using the record.
TEST(LoginRequestRecord, UnusableKeyGivesNoRequest)
{
    CLoginRequestInput input;
    input.m_Password = "p";
    input.m_SessionKey = "k";
    for (const char* key : {"", "zz", "00112233"}) {
        input.m_ServerPublicKeyHex = key;
        EXPECT_FALSE(BuildLoginRequest(input)) << key;
    }
}

// A full 76-byte reply shared by the tests below. Nearly every field has its own value, so that a
// wrong offset shows up as a wrong number; bytes not set here stay zero.
std::vector<uint8_t> ReplyBytes()
{
    std::vector<uint8_t> bytes(76, 0);
    TestSupport::CTestServer::PutInt32(bytes, 0, 101);
    TestSupport::CTestServer::PutInt32(bytes, 4, -7);
    // The address is read with its first byte highest: 10, 1, 2, 3 becomes 0x0A010203.
    bytes[8] = 10;
    bytes[9] = 1;
    bytes[10] = 2;
    bytes[11] = 3;
    TestSupport::CTestServer::PutInt32(bytes, 12, 4040);
    TestSupport::CTestServer::PutInt32(bytes, 16, 0x11111111);
    TestSupport::CTestServer::PutInt32(bytes, 20, 0x22222222);
    TestSupport::CTestServer::PutInt32(bytes, 24, 1234);
    TestSupport::CTestServer::PutInt32(bytes, 28, 5678);
    TestSupport::CTestServer::PutInt32(bytes, 32, 1000000);
    std::memcpy(&bytes[36], "ExactlySixteen!!", 16); // no terminator
    bytes[52] = 12;
    // First byte of the 16-byte feature mask; its last one is byte 68, set below.
    bytes[53] = 0x08;
    bytes[68] = 1;
    // First of four marks. The two between 'A' and 'C' stay zero, which later tests the
    // replacement by '*'.
    bytes[69] = 'A';
    bytes[72] = 'C';
    bytes[73] = 0xFF; // -1: whitelist off
    bytes[74] = 2;
    bytes[75] = 0x80; // -128
    return bytes;
}

TEST(LoginReplyRecord, FieldsAtTheirOffsets)
{
    const auto bytes = ReplyBytes();
    // One byte short of the full record is refused.
    EXPECT_FALSE(CLoginReply::Parse(bytes.data(), 75));
    const auto reply = CLoginReply::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_UserId, 101);
    EXPECT_EQ(reply->m_SessionValue, -7);
    EXPECT_EQ(reply->m_PushAddress, 0x0A010203u);
    EXPECT_EQ(reply->m_PushPort, 4040);
    EXPECT_EQ(reply->m_ExternalAddress, 0x11111111);
    EXPECT_EQ(reply->m_OtherSessionAddress, 0x22222222);
    EXPECT_EQ(reply->m_ListTimestamp, 1234);
    EXPECT_EQ(reply->m_GroupsTimestamp, 5678);
    EXPECT_EQ(reply->m_ServerClock, 1000000);
    EXPECT_EQ(reply->m_Username, "ExactlySixteen!!");
    EXPECT_EQ(reply->m_Status, 12);
    EXPECT_EQ(reply->m_FeatureMask[0], 0x08);
    EXPECT_EQ(reply->m_FeatureMask[15], 1);
    EXPECT_EQ(reply->m_Marks, (std::array<uint8_t, 4>{'A', 0, 0, 'C'}));
    EXPECT_EQ(reply->m_Whitelist, -1);
    EXPECT_EQ(reply->m_SessionKeyLevel, -128);
}

TEST(LoginReplyRecord, TakingTheValues)
{
    // The byte vector lives only until the end of this statement, so the parsed reply is copied
    // out. The length must match ReplyBytes, since an empty result is dereferenced unchecked.
    const auto reply = *CLoginReply::Parse(ReplyBytes().data(), 76);
    CLoginAccountBefore before;
    before.m_SessionKeyLevel = 5;
    before.m_NewerMinorVersion = true;
    before.m_Invisible = true;
    const CLoginValues values = TakeLoginValues(reply, before, 1000100);
    // The server's clock plus 2: 1000000 gives 1000002. The offset is local time minus that sum,
    // 1000100 - 1000002 = 98.
    EXPECT_EQ(values.m_ServerTime, 1000002);
    EXPECT_EQ(values.m_ServerTimeOffset, 98);
    EXPECT_EQ(values.m_RsaKeyLevel, 2);
    EXPECT_EQ(values.m_SessionKeyLevel, 5); // -128 keeps the previous level
    EXPECT_FALSE(values.m_Whitelist);
    EXPECT_FALSE(values.m_NewerMinorVersion); // mask byte 15 is 1
    EXPECT_TRUE(values.m_Invisible);          // bit 3 is set
    EXPECT_EQ(values.m_Marks, (std::array<char, 4>{'A', '*', '*', 'C'}));
}

// The offset comes from the unclamped sum, then is clamped itself. With the clock at kMax the time
// stops at kMax, yet the offset still subtracts kMax + 2. With kMax - 1 the sum is 2^31, so a
// local time of 0 gives exactly kMin.
TEST(LoginReplyRecord, ServerClockAtTheEndsOfItsRangeIsClampedNotWrapped)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case
    {
        int32_t ServerClock;
        int64_t LocalNow;
        int32_t ServerTime, Offset;
    };
    const Case kCases[] = {
        {kMax, 1'700'000'000, kMax, 1'700'000'000 - (int64_t(kMax) + 2)},
        {kMax - 1, 0, kMax, kMin},
        {kMax - 2, 0, kMax, -kMax},
        {kMin, 1'700'000'000, kMin + 2, kMax},
        {1'000'000, int64_t(1) << 33, 1'000'002, kMax}, // a local clock far past 2038
        {1'000'000, -(int64_t(1) << 33), 1'000'002, kMin},
    };
    auto reply = *CLoginReply::Parse(ReplyBytes().data(), 76);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ServerClock);
        reply.m_ServerClock = c.ServerClock;
        const CLoginValues values = TakeLoginValues(reply, CLoginAccountBefore(), c.LocalNow);
        EXPECT_EQ(values.m_ServerTime, c.ServerTime);
        EXPECT_EQ(values.m_ServerTimeOffset, c.Offset);
    }
}

// The answer is automatic when the previous address is not zero, the other session has that
// address, and the current external address differs from it. Each false row breaks just one of
// these conditions.
TEST(LoginReplyRecord, AutomaticReplacementAnswer)
{
    struct Case
    {
        int32_t Previous, Other, External;
        bool Automatic;
    };
    const Case kCases[] = {
        {5, 5, 6, true},   // the other session is this client's own, before its address changed
        {0, 0, 6, false},  // never had an address
        {5, 4, 6, false},  // another client
        {5, 5, 5, false},  // same address: a real second login
    };
    auto reply = *CLoginReply::Parse(ReplyBytes().data(), 76);
    for (const Case& c : kCases) {
        reply.m_OtherSessionAddress = c.Other;
        reply.m_ExternalAddress = c.External;
        CLoginAccountBefore before;
        before.m_ExternalAddress = c.Previous;
        EXPECT_EQ(TakeLoginValues(reply, before, 0).m_AutomaticAnswer, c.Automatic)
            << c.Previous << " " << c.Other << " " << c.External;
    }
}

} // namespace
