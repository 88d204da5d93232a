#pragma once
// A conversation message that cannot travel directly is handed to the server as an offline
// message: the 2056-byte block below (little-endian), enciphered as a whole - user id included -
// with the account's Blowfish-CFB key as one run from the zero IV. The server answers a long away
// message in the same layout, not enciphered.
//   0 recipient's user id · 4 zero · 8 text, 2048 bytes, at most 2047 of them, NUL-padded
//
// The text is the relay form of the message (BuildOfflineRelayText):
//   <?xml version="1.0" encoding="utf-8"?> CR LF <ConvMsg> CR LF, two blanks, <OffMsg>text</OffMsg>
//   CR LF </ConvMsg>
// with the message text escapes ("&" "<" ">", every ampersand, entities included) cut to at most
// 950 characters. The cut falls only between whole escapes and whole UTF-8 characters, and earlier
// still when the UTF-8 form would not leave room in the field for the closing tags.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class CCryptoKeys;

struct OfflineMessageBlock
{
    static constexpr std::size_t Size = 2056;
    static constexpr std::size_t TextOffset = 8;
    static constexpr std::size_t TextFieldSize = 2048;

    std::int32_t UserId = 0;
    std::string Text; // UTF-8; at most 2047 bytes are written, never half a character

    // Nothing when fewer than 2056 bytes are given; the text ends at its first NUL.
    static std::optional<OfflineMessageBlock> Parse(const std::uint8_t* data, std::size_t size);
    std::array<std::uint8_t, Size> Write() const;
    // Write, enciphered with the account's key holder; nothing when it has no usable key.
    std::optional<std::array<std::uint8_t, Size>> WriteEnciphered(const CCryptoKeys& accountKeys) const;
};

namespace OfflineRelay {
constexpr std::size_t TextCharacterLimit = 950;
// The relay text of a message text (the "Msg" of a "ConvMsg").
std::string BuildText(const std::string& messageText);
} // namespace OfflineRelay
