#pragma once
// The size a PNG file states in its header, read before any decoder sees the file: decoders
// allocate the whole picture up front, so a header that claims 100000 × 100000 pixels would ask
// for tens of gigabytes. The limits on pictures that come from outside are stated here.
//
// Layout: the 8-byte signature, then the first chunk, which must be IHDR: length (13), "IHDR",
// width and height as big-endian 32-bit values.
#include <cstddef>
#include <cstdint>
#include <optional>

struct CPngHeader
{
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
};

// Pictures from peers (contact icons, whiteboard pictures): each side and the area.
constexpr std::uint32_t MaxPeerPictureSide = 8192;
constexpr std::uint64_t MaxPeerPicturePixels = 4096ull * 4096ull;
// Theme pictures are 16, 24 or 32 pixels square (ThemeSlots.h gives each slot its size).
constexpr std::uint32_t MaxThemePictureSide = 32;

// Null unless the bytes begin with the signature and an IHDR chunk.
std::optional<CPngHeader> ReadPngHeader(const std::uint8_t* data, std::size_t size);
// A PNG file whose stated size is within both bounds (and not zero).
bool IsPngSizeWithin(const std::uint8_t* data, std::size_t size, std::uint32_t maxSide, std::uint64_t maxPixels);
// A PNG file of a size a peer may send.
bool IsPeerPicturePng(const std::uint8_t* data, std::size_t size);
