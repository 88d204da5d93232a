#pragma once
// The 36-byte hello that opens every outgoing peer connection, in the clear (little-endian); the
// routing-server registration uses the same record.
//   0 kind (1) · 1-3 reserved · 4 sender id · 8 receiver id · 12 network id
//   16 user name, 16 bytes NUL-padded (at most 15) · 32 '+' · 33-35 reserved
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct PeerHello
{
    static constexpr std::size_t Size = 36;
    static constexpr std::size_t UserNameSize = 16;

    std::uint8_t Kind = 1;
    std::int32_t SenderId = 0;
    std::int32_t ReceiverId = 0;
    std::int32_t NetworkId = 0;
    std::string UserName;       // UTF-8, cut to 15 bytes on writing
    std::uint8_t Marker = '+';  // first byte of the protocol marker "+L1"

    // Nothing when fewer than 36 bytes are given. The fields are not judged here.
    static std::optional<PeerHello> Parse(const std::uint8_t* data, std::size_t size);
    std::array<std::uint8_t, Size> Write() const;
};

namespace PeerRecordText {
// Up to `size` - 1 bytes of a UTF-8 text into a NUL-padded field, never ending inside a character.
void PutName(std::uint8_t* field, std::size_t size, const std::string& text);
// The text of a NUL-padded field, up to its first NUL (or the whole field).
std::string GetName(const std::uint8_t* field, std::size_t size);
// The longest prefix of `text` of at most `limit` bytes that does not split a UTF-8 character.
std::size_t Utf8Prefix(const std::string& text, std::size_t limit);
} // namespace PeerRecordText
