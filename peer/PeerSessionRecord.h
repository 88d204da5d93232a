#pragma once
// The 104-byte session record, sent enciphered once the session key is agreed (little-endian):
//   0 mode (1 conversation, 2 reverse conversation, 3 file, 4 reverse file) · 1-3 reserved
//   4 sender id · 8 receiver id · 12 sender's IPv4 address as the receiver should see it (first
//   octet in the lowest byte) · 16 user name, 16 bytes NUL-padded · 32 "+L1" · 35-36 zero
//   37 can run the identity-key exchange · 38 holds an identity key pair · 39 made to the
//   receiver's punch port · 40 speaks duplex framing · 41-100 zero · 101-103 reserved
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct PeerSessionRecord
{
    static constexpr std::size_t Size = 104;

    std::uint8_t Mode = 1;
    std::int32_t SenderId = 0;
    std::int32_t ReceiverId = 0;
    std::uint32_t Address = 0;
    std::string UserName;                   // UTF-8, cut to 15 bytes on writing
    std::array<char, 3> Marker{'+', 'L', '1'};
    bool CanExchangeIdentity = true;        // byte 37
    bool HoldsIdentityKeys = false;         // byte 38
    bool Punched = false;                   // byte 39
    bool DuplexFraming = true;              // byte 40

    // Nothing when fewer than 104 bytes are given. A flag byte counts as set when it is not zero.
    static std::optional<PeerSessionRecord> Parse(const std::uint8_t* data, std::size_t size);
    std::array<std::uint8_t, Size> Write() const;
};
