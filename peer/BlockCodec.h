#pragma once
// The payload of one framed unit (a message block or a handshake record): n plain bytes, deflated
// (zlib header, level 9) when n > 48, then enciphered with the connection's Blowfish-CFB as one run
// from the zero IV. The receiver deciphers the same unit as one run and inflates it. Lengths travel
// beside the payload in the clear; they are the caller's business, but the bounds live here.
#include "peer/SessionCipher.h"

#include <cstddef>
#include <cstdint>

#include <zlib.h>

class CCryptoKeys;

namespace PeerFraming {

constexpr std::size_t BlockSize = 16384;        // plain bytes per message block at most
constexpr std::size_t CompressThreshold = 48;   // payloads of more bytes are deflated
constexpr std::uint32_t MaxMessageLength = 8388608;
constexpr std::uint8_t TurnAcknowledgement = 1; // after each block in the turn-taking loop
constexpr char DuplexAcknowledgement[4] = {'_', ' ', ' ', '_'};
constexpr std::uint32_t DuplexAcknowledgementWord = 0x5F20205F; // the same four bytes read as int32

// Room for the stored form of n plain bytes: ceil(n × 1.01) + 12 (zlib's worst case fits).
constexpr std::size_t StoredBound(std::size_t n)
{
    return (n * 101 + 99) / 100 + 12;
}

inline void PutInt32(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}

inline std::uint32_t GetInt32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8
        | static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

} // namespace PeerFraming

class CBlockCodec
{
public:
    // `keys` must outlive the codec. Compression off stores blocks at level 0 (still a zlib stream).
    explicit CBlockCodec(const CCryptoKeys& keys, bool compress = true);
    ~CBlockCodec();
    CBlockCodec(const CBlockCodec&) = delete;
    CBlockCodec& operator=(const CBlockCodec&) = delete;

    // Writes the stored form of `plain` (n bytes) to `out`, which has room for StoredBound(n) bytes.
    // Returns the stored length m (n when n ≤ 48), 0 on failure.
    std::size_t Encode(const std::uint8_t* plain, std::size_t n, std::uint8_t* out);

    // Deciphers `stored` (m bytes, in place) and restores exactly n plain bytes into `plain`; for
    // n ≤ 48 m must equal n and `plain` may be `stored`. False when the payload does not inflate to
    // exactly n bytes or m is out of bounds.
    bool Decode(std::uint8_t* stored, std::size_t m, std::uint8_t* plain, std::size_t n);

    // Whether a stored length read from the peer may belong to n plain bytes.
    static bool IsStoredLengthValid(std::size_t n, std::int64_t m);

private:
    CSessionCipher m_Cipher;
    int m_Level;
    z_stream m_Deflate{};
    z_stream m_Inflate{};
    bool m_DeflateReady = false;
    bool m_InflateReady = false;
};
