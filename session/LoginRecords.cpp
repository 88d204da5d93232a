/*
 * Turns the login exchange into plain values and back, without keeping state. A login passes
 * through in order: ClassifyGreeting decides whether to go on, BuildLoginRequest fills the
 * fixed-size record with the enciphered secrets, CLoginReply::Parse decodes the answer, and
 * TakeLoginValues merges that answer with what the account held before. The merge returns a new
 * set of values and changes neither input.
 */
#include "session/LoginRecords.h"

#include "core/CryptoKeys.h"
#include "core/ServerClock.h"
#include "session/RequestHeader.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t kUsernameField = 16;
constexpr std::size_t kCipherField = 128;
// OAEP with SHA-1 under a 512-bit key takes at most 22 bytes.
constexpr std::size_t kPlainLimit = 22;

// Writes no terminator and leaves the rest of the field alone, so the padding relies on the record
// starting out zeroed.
void PutText(std::uint8_t* out, const std::string& text, std::size_t size)
{
    std::memcpy(out, text.data(), std::min(text.size(), size));
}

} // namespace

CGreeting ClassifyGreeting(char first, char second)
{
    CGreeting greeting;
    // Bytes from 0x80 up count as negative here, so they never pass either limit: '-' (45) exceeds
    // '+' (43) and stops the login, while 0xFF is -1 and lets it proceed.
    const auto signedFirst = static_cast<signed char>(first);
    const auto signedSecond = static_cast<signed char>(second);
    if (first == '!' && second == '!')
        greeting.m_Verdict = EGreetingVerdict::ServerUpgrading;
    else if (signedFirst > static_cast<signed char>('+'))
        greeting.m_Verdict = EGreetingVerdict::MajorUpgrade;
    else
        greeting.m_NewerMinorVersion = signedSecond > static_cast<signed char>('L');
    return greeting;
}

std::string CutUtf8(const std::string& text, std::size_t maxCharacters, std::size_t maxBytes)
{
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < text.size() && characters < maxCharacters) {
        std::size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        // The byte limit is tested on whole characters: 20 two-byte characters under a 22-byte
        // limit stop after 11, and a three-byte character starting at offset 20 is left out
        // entirely.
        if (next > maxBytes)
            break;
        end = next;
        ++characters;
    }
    return text.substr(0, end);
}

std::int32_t LocalTimeZoneMinutes(std::int64_t when)
{
    const std::time_t moment = static_cast<std::time_t>(when);
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return 0;
    // tm_gmtoff is in seconds east of UTC: 19800 gives 330 minutes, -12600 gives -210.
    return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

std::optional<CLoginRequest> BuildLoginRequest(const CLoginRequestInput& input)
{
    const auto password =
        CCryptoKeys::EncryptForPeer(CutUtf8(input.m_Password, 20, kPlainLimit), input.m_ServerPublicKeyHex);
    const auto sessionKey =
        CCryptoKeys::EncryptForPeer(CutUtf8(input.m_SessionKey, 16, kPlainLimit), input.m_ServerPublicKeyHex);
    if (!password || !sessionKey || password->size() != kCipherField || sessionKey->size() != kCipherField)
        return std::nullopt;

    CLoginRequest request;
    std::uint8_t* bytes = request.m_Bytes.data();
    // The limit of 15 bytes keeps byte 15 zero, so even a full name stays terminated.
    PutText(bytes, CutUtf8(input.m_Username, 15, kUsernameField - 1), kUsernameField - 1);
    PutText(bytes + 16, *password, kCipherField);
    PutLittleInt32(bytes + 144, input.m_Network);

    std::int32_t flags = LOGIN_FLAG_PUSH_CHANNEL;
    if (input.m_Invisible)
        flags |= LOGIN_FLAG_INVISIBLE;
    if (input.m_Chatty) {
        if (input.m_Network > 9 || input.m_Invisible)
            request.m_ChattyCleared = true;
        else
            flags |= LOGIN_FLAG_CHATTY;
    }
    PutLittleInt32(bytes + 148, flags);
    PutLittleInt32(bytes + 156, input.m_LanAddress);
    PutText(bytes + 160, *sessionKey, kCipherField);
    PutText(bytes + 288, LOGIN_PROTOCOL_MARKER, 3);
    bytes[291] = static_cast<std::uint8_t>(input.m_OsLetter);
    PutLittleInt32(bytes + 292, input.m_TimeZoneMinutes);
    return request;
}

std::optional<CLoginReply> CLoginReply::Parse(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length < Size)
        return std::nullopt;
    CLoginReply reply;
    reply.m_UserId = GetLittleInt32(bytes);
    reply.m_SessionValue = GetLittleInt32(bytes + 4);
    // Unlike the other numbers, this address comes most significant byte first: 10, 0, 0, 5
    // becomes 0x0A000005.
    reply.m_PushAddress = (std::uint32_t(bytes[8]) << 24) | (std::uint32_t(bytes[9]) << 16) |
                          (std::uint32_t(bytes[10]) << 8) | std::uint32_t(bytes[11]);
    reply.m_PushPort = GetLittleInt32(bytes + 12);
    reply.m_ExternalAddress = GetLittleInt32(bytes + 16);
    reply.m_OtherSessionAddress = GetLittleInt32(bytes + 20);
    reply.m_ListTimestamp = GetLittleInt32(bytes + 24);
    reply.m_GroupsTimestamp = GetLittleInt32(bytes + 28);
    reply.m_ServerClock = GetLittleInt32(bytes + 32);
    const auto* name = reinterpret_cast<const char*>(bytes + 36);
    reply.m_Username.assign(name, strnlen(name, 16));
    reply.m_Status = bytes[52];
    std::copy(bytes + 53, bytes + 69, reply.m_FeatureMask.begin());
    std::copy(bytes + 69, bytes + 73, reply.m_Marks.begin());
    reply.m_Whitelist = static_cast<std::int8_t>(bytes[73]);
    reply.m_RsaKeyLevel = static_cast<std::int8_t>(bytes[74]);
    reply.m_SessionKeyLevel = static_cast<std::int8_t>(bytes[75]);
    return reply;
}

bool IsFeatureBitEnabled(const std::array<std::uint8_t, 16>& mask, int bit)
{
    if (mask[0] & 1)
        return true;
    if (bit < 0 || bit >= 128)
        return false;
    // Bits count from the low end of each byte: bit 3 is value 8 in byte 0, bit 127 is value 128
    // in byte 15.
    return (mask[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1;
}

CLoginValues TakeLoginValues(const CLoginReply& reply, const CLoginAccountBefore& before, std::int64_t localNow)
{
    CLoginValues values;
    values.m_UserId = reply.m_UserId;
    values.m_SessionValue = reply.m_SessionValue;
    values.m_Username = reply.m_Username;
    values.m_PushAddress = reply.m_PushAddress;
    values.m_PushPort = reply.m_PushPort;
    values.m_ListTimestamp = reply.m_ListTimestamp;
    values.m_GroupsTimestamp = reply.m_GroupsTimestamp;
    values.m_ExternalAddress = reply.m_ExternalAddress;
    values.m_Whitelist = reply.m_Whitelist > 0;
    values.m_FeatureMask = reply.m_FeatureMask;
    // A level of zero or below in the reply keeps the account's earlier one; a reply of 9 is cut
    // to 4.
    values.m_RsaKeyLevel = std::min(reply.m_RsaKeyLevel > 0 ? reply.m_RsaKeyLevel : before.m_RsaKeyLevel, 4);
    values.m_SessionKeyLevel =
        std::min(reply.m_SessionKeyLevel > 0 ? reply.m_SessionKeyLevel : before.m_SessionKeyLevel, 7);
    values.m_NewerMinorVersion = before.m_NewerMinorVersion && reply.m_FeatureMask[15] != 1;
    // The zero test keeps an account with no earlier address from matching a zero field in the
    // reply. Earlier address A, other session A and new address B give true; a new address still
    // at A gives false.
    values.m_AutomaticAnswer = before.m_ExternalAddress != 0 && before.m_ExternalAddress == reply.m_OtherSessionAddress &&
                               before.m_ExternalAddress != reply.m_ExternalAddress;
    // Widened to 64 bits before adding, so a clock near the 32-bit limit does not overflow; the
    // results are clamped instead. A server clock of 1000 at local time 1010 gives server time
    // 1002 and offset 8.
    const std::int64_t serverTime = std::int64_t(reply.m_ServerClock) + 2;
    values.m_ServerTime = ClampToInt32(serverTime);
    values.m_ServerTimeOffset = ClampToInt32(localNow - serverTime);
    // A zero byte keeps the default mark '*'.
    for (std::size_t i = 0; i < 4; ++i)
        if (reply.m_Marks[i] != 0)
            values.m_Marks[i] = static_cast<char>(reply.m_Marks[i]);
    values.m_Invisible = before.m_Invisible && IsFeatureBitEnabled(reply.m_FeatureMask, FEATURE_INVISIBLE_LOGIN);
    return values;
}
