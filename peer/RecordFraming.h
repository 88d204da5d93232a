#pragma once
// Handshake records (the 104-byte session record, the one-byte answers, the short records of the
// file exchange): both sides know the length n, so no total, no plain length and no
// acknowledgement travel. n ≤ 48: the n bytes enciphered. n > 48: m (int32, clear), then the
// enciphered zlib stream of the record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CByteTransport;
class CBlockCodec;

bool WritePeerRecord(CByteTransport& transport, CBlockCodec& codec, const void* data, std::size_t length);

// The record, or nothing when the stream ends, m is out of bounds or the payload does not restore
// exactly `length` bytes (the stream is then unusable).
std::optional<std::vector<std::uint8_t>> ReadPeerRecord(CByteTransport& transport, CBlockCodec& codec, std::size_t length);
