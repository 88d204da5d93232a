/*
 * Reads a picture's width and height from the first 24 bytes of a PNG and checks them against
 * limits without decoding. Both checks rest on ReadPngHeader, so bytes it rejects fail them too.
 */
#include "core/PngHeader.h"

#include <cstring>

namespace {

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes)
{
    // Widened before the shift: a first byte of 0x80 or more would not fit a signed int.
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

} // namespace

std::optional<CPngHeader> ReadPngHeader(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 covers signature (8), length (4), type (4), width (4) and height (4), which puts the type
    // at 12 and the sizes at 16 and 20.
    if (!data || size < 24 || std::memcmp(data, kSignature, sizeof kSignature) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return std::nullopt;
    CPngHeader header;
    header.m_Width = ReadBigEndian32(data + 16);
    header.m_Height = ReadBigEndian32(data + 20);
    return header;
}

bool IsPngSizeWithin(const std::uint8_t* data, std::size_t size, std::uint32_t maxSide, std::uint64_t maxPixels)
{
    const std::optional<CPngHeader> header = ReadPngHeader(data, size);
    if (!header)
        return false;
    // Multiplied in 64 bits, as 65536 × 65536 would wrap to 0 in 32.
    return header->m_Width > 0 && header->m_Height > 0 && header->m_Width <= maxSide && header->m_Height <= maxSide &&
           std::uint64_t(header->m_Width) * header->m_Height <= maxPixels;
}

bool IsPeerPicturePng(const std::uint8_t* data, std::size_t size)
{
    return IsPngSizeWithin(data, size, MaxPeerPictureSide, MaxPeerPicturePixels);
}
