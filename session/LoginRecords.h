#pragma once
// Records of the login exchange on a REQ_LOGIN connection, after the 20-byte request header:
//
// 1. The server greets with two characters. "!!": the server is being upgraded. A first
//    character above '+' (compared as signed characters): a major upgrade is required. Otherwise
//    the login goes on, and a second character above 'L' announces a newer minor version.
// 2. The client writes the 296-byte login request, little-endian:
//      0 16  username, first 15 characters, zero-padded
//     16 128 password (first 20 characters), RSA-OAEP/SHA-1 under the server's public key, hex
//    144 4   network number          148 4  flags: 1 invisible, 2 push channel (always), 4 chatty
//    152 4   zero                    156 4  LAN address as kept in the account data
//    160 128 16-character session key, enciphered like the password, hex
//    288 3   "+L1"                   291 1  OS code letter
//    292 4   local time minus UTC in minutes (daylight saving included)
// 3. The server answers with the 76-byte reply (CLoginReply); status 12 asks for a 4-byte answer
//    (1 replace the other session, 0 keep it).
//
// The server's key is a 512-bit RSA public key given as hex of its DER encoding (184 characters);
// it comes from the installation configuration. Nothing here touches the network or wx.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum class EGreetingVerdict
{
    ServerUpgrading, // "!!"
    MajorUpgrade,    // first character above '+'
    Proceed
};

struct CGreeting
{
    EGreetingVerdict m_Verdict = EGreetingVerdict::Proceed;
    bool m_NewerMinorVersion = false;
};

CGreeting ClassifyGreeting(char first, char second);

enum ELoginStatus : int
{
    LOGIN_STATUS_OK = 0,
    LOGIN_STATUS_LOCKED = 3,
    LOGIN_STATUS_AUTHENTICATION_FAILED = 5,
    LOGIN_STATUS_ELSEWHERE_NO_REPLACEMENT = 11,
    LOGIN_STATUS_ELSEWHERE_REPLACEABLE = 12
};

constexpr std::int32_t LOGIN_FLAG_INVISIBLE = 1;
constexpr std::int32_t LOGIN_FLAG_PUSH_CHANNEL = 2;
constexpr std::int32_t LOGIN_FLAG_CHATTY = 4;
constexpr const char* LOGIN_PROTOCOL_MARKER = "+L1";
constexpr std::int32_t LOGIN_ANSWER_REPLACE = 1;
constexpr std::int32_t LOGIN_ANSWER_KEEP = 0;

struct CLoginRequestInput
{
    std::string m_Username;
    std::string m_Password;
    std::string m_SessionKey;
    std::string m_ServerPublicKeyHex;
    std::int32_t m_Network = 0;
    bool m_Invisible = false;
    bool m_Chatty = false;
    std::int32_t m_LanAddress = 0;
    char m_OsLetter = 'U';
    std::int32_t m_TimeZoneMinutes = 0;
};

struct CLoginRequest
{
    static constexpr std::size_t Size = 296;
    std::array<std::uint8_t, Size> m_Bytes{};
    // A chatty account that logs in invisibly, or on a network above 9, stops being chatty
    // instead of announcing it; the caller clears the account's flag.
    bool m_ChattyCleared = false;
};

// Null when the password or session key cannot be enciphered under the server's key (no key,
// an unreadable key, or a key other than 512 bits, whose cipher text would not fit 128 characters).
std::optional<CLoginRequest> BuildLoginRequest(const CLoginRequestInput& input);

// At most `maxCharacters` UTF-8 characters and at most `maxBytes` bytes, never cutting a character.
std::string CutUtf8(const std::string& text, std::size_t maxCharacters, std::size_t maxBytes);

// Local time minus UTC at `when` (seconds since 1970), in minutes, daylight saving included.
std::int32_t LocalTimeZoneMinutes(std::int64_t when);

struct CLoginReply
{
    static constexpr std::size_t Size = 76;

    std::int32_t m_UserId = 0;
    std::int32_t m_SessionValue = 0;
    std::uint32_t m_PushAddress = 0; // host order (the wire has network order)
    std::int32_t m_PushPort = 0;
    std::int32_t m_ExternalAddress = 0;
    std::int32_t m_OtherSessionAddress = 0;
    std::int32_t m_ListTimestamp = 0;
    std::int32_t m_GroupsTimestamp = 0;
    std::int32_t m_ServerClock = 0;
    std::string m_Username; // up to its terminator, at most 16 bytes
    std::uint8_t m_Status = 0;
    std::array<std::uint8_t, 16> m_FeatureMask{};
    std::array<std::uint8_t, 4> m_Marks{}; // peer files, peer chats, own files, own chats
    std::int8_t m_Whitelist = 0;
    std::int8_t m_RsaKeyLevel = 0;
    std::int8_t m_SessionKeyLevel = 0;

    // Null when fewer than 76 bytes are given.
    static std::optional<CLoginReply> Parse(const std::uint8_t* bytes, std::size_t length);
};

// Feature bit test of an administrator mask: bit 0 of byte 0 enables everything.
bool IsFeatureBitEnabled(const std::array<std::uint8_t, 16>& mask, int bit);
constexpr int FEATURE_EVERYTHING = 0;
constexpr int FEATURE_INVISIBLE_LOGIN = 3;

// The account values before a reply is taken, as far as taking it depends on them.
struct CLoginAccountBefore
{
    std::int32_t m_ExternalAddress = 0;
    std::int32_t m_RsaKeyLevel = 1;
    std::int32_t m_SessionKeyLevel = 2;
    bool m_NewerMinorVersion = false;
    bool m_Invisible = false;
};

// The account values after a reply of status 0 or 12 was taken.
struct CLoginValues
{
    std::int32_t m_UserId = 0;
    std::int32_t m_SessionValue = 0;
    std::string m_Username;
    std::uint32_t m_PushAddress = 0;
    std::int32_t m_PushPort = 0;
    std::int32_t m_ListTimestamp = 0;
    std::int32_t m_GroupsTimestamp = 0;
    std::int32_t m_ExternalAddress = 0;
    bool m_Whitelist = false;
    std::array<std::uint8_t, 16> m_FeatureMask{};
    std::int32_t m_RsaKeyLevel = 1;     // at most 4
    std::int32_t m_SessionKeyLevel = 2; // at most 7
    bool m_NewerMinorVersion = false;
    // Status 12 answered without asking: the other session is this client's own from before its
    // external address changed, so the other session is kept.
    bool m_AutomaticAnswer = false;
    std::int32_t m_ServerTime = 0;
    std::int32_t m_ServerTimeOffset = 0; // local clock minus server time
    std::array<char, 4> m_Marks{{'*', '*', '*', '*'}};
    bool m_Invisible = false;
};

CLoginValues TakeLoginValues(const CLoginReply& reply, const CLoginAccountBefore& before, std::int64_t localNow);
