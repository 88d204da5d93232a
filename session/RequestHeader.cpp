/*
 * Converts the request header between its fields and the 20 bytes on the wire. Both directions go
 * through the two int32 helpers, so their field offsets must stay the same.
 */
#include "session/RequestHeader.h"

void PutLittleInt32(std::uint8_t* out, std::int32_t value)
{
    // Shifting the unsigned form gives the same bytes on any host: 0x612 becomes 12 06 00 00.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t GetLittleInt32(const std::uint8_t* bytes)
{
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    return static_cast<std::int32_t>(bits);
}

std::array<std::uint8_t, CRequestHeader::Size> CRequestHeader::Write() const
{
    // Zero-filled first, because bytes 17 to 19 are not assigned below.
    std::array<std::uint8_t, Size> bytes{};
    PutLittleInt32(&bytes[0], m_Code);
    PutLittleInt32(&bytes[4], m_UserId);
    PutLittleInt32(&bytes[8], m_Argument);
    PutLittleInt32(&bytes[12], m_Network);
    bytes[16] = m_Flag;
    return bytes;
}

std::optional<CRequestHeader> CRequestHeader::Parse(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length < Size)
        return std::nullopt;
    CRequestHeader header;
    header.m_Code = GetLittleInt32(bytes);
    header.m_UserId = GetLittleInt32(bytes + 4);
    header.m_Argument = GetLittleInt32(bytes + 8);
    header.m_Network = GetLittleInt32(bytes + 12);
    header.m_Flag = bytes[16];
    return header;
}
