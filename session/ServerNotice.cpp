/*
 * Translates the 72-byte server record to and from a ServerNotice, byte by byte at fixed offsets,
 * so neither struct layout nor host byte order matters. Parsing leaves the times on the server's
 * clock; moving them is a separate step for the caller.
 */
#include "session/ServerNotice.h"

#include "core/ServerClock.h"

#include <algorithm>

namespace {

std::uint32_t ReadUnsigned(const std::uint8_t* data, std::size_t offset)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a byte of 128 or more
    // shifted by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(data[offset]) | static_cast<std::uint32_t>(data[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data[offset + 2]) << 16 | static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

std::int32_t ReadSigned(const std::uint8_t* data, std::size_t offset)
{
    return static_cast<std::int32_t>(ReadUnsigned(data, offset));
}

void WriteUnsigned(std::uint8_t* data, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteSigned(std::uint8_t* data, std::size_t offset, std::int32_t value)
{
    WriteUnsigned(data, offset, static_cast<std::uint32_t>(value));
}

std::int32_t ShiftTime(std::int32_t time, std::int32_t offset)
{
    // The markers pass through: 0 stays 0, while 1000 with an offset of -30 goes to AddSeconds.
    return time <= 2 ? time : AddSeconds(time, offset);
}

} // namespace

std::optional<ServerNotice> ServerNotice::Parse(const std::uint8_t* data, std::size_t size)
{
    // This one check covers each fixed offset read below, the last byte being 71.
    if (data == nullptr || size < Size)
        return std::nullopt;
    ServerNotice notice;
    notice.m_Kind = ReadSigned(data, 0);
    notice.m_AccountId = ReadSigned(data, 4);
    notice.m_ContactId = ReadSigned(data, 8);
    notice.m_Status = static_cast<char>(data[12]);
    notice.m_OnlineSince = ReadSigned(data, 16);
    notice.m_Address = ReadUnsigned(data, 20);
    notice.m_LanAddress = ReadUnsigned(data, 24);
    notice.m_AwaySince = ReadSigned(data, 28);
    notice.m_UtcOffsetMinutes = ReadSigned(data, 32);
    notice.m_ChattyMode = data[36];
    notice.m_ChattyValue = ReadSigned(data, 40);
    notice.m_PunchPort = ReadSigned(data, 44);
    // Copies exactly 24 bytes, the size of m_Unread; changing Size alone would overrun that array.
    std::copy(data + 48, data + Size, notice.m_Unread.begin());
    return notice;
}

std::array<std::uint8_t, ServerNotice::Size> ServerNotice::Write() const
{
    // The zero fill supplies the padding, which Parse does not keep.
    std::array<std::uint8_t, Size> bytes{};
    WriteSigned(bytes.data(), 0, m_Kind);
    WriteSigned(bytes.data(), 4, m_AccountId);
    WriteSigned(bytes.data(), 8, m_ContactId);
    bytes[12] = static_cast<std::uint8_t>(m_Status);
    WriteSigned(bytes.data(), 16, m_OnlineSince);
    WriteUnsigned(bytes.data(), 20, m_Address);
    WriteUnsigned(bytes.data(), 24, m_LanAddress);
    WriteSigned(bytes.data(), 28, m_AwaySince);
    WriteSigned(bytes.data(), 32, m_UtcOffsetMinutes);
    bytes[36] = m_ChattyMode;
    WriteSigned(bytes.data(), 40, m_ChattyValue);
    WriteSigned(bytes.data(), 44, m_PunchPort);
    std::copy(m_Unread.begin(), m_Unread.end(), bytes.begin() + 48);
    return bytes;
}

// Adds the offset on each call, so a record must go through here once only; a second call would
// shift it twice.
void ServerNotice::ApplyClockOffset(std::int32_t offsetSeconds)
{
    m_OnlineSince = ShiftTime(m_OnlineSince, offsetSeconds);
    m_AwaySince = ShiftTime(m_AwaySince, offsetSeconds);
}
