/*
 * Sends and receives handshake records whose length both ends already know. Writer and reader
 * choose between the bare and the length-prefixed form by the same threshold test, so the two must
 * change together.
 */
#include "peer/RecordFraming.h"

#include "peer/BlockCodec.h"
#include "peer/ByteTransport.h"

bool WritePeerRecord(CByteTransport& transport, CBlockCodec& codec, const void* data, std::size_t length)
{
    if (length == 0)
        return true;
    const bool compressed = length > PeerFraming::CompressThreshold;
    const std::size_t header = compressed ? 4 : 0;
    // Sized for the codec's upper bound, while only header + stored bytes are sent. A 104-byte
    // record reserves 4 bytes in front for the stored length, which is known only after encoding.
    std::vector<std::uint8_t> frame(header + PeerFraming::StoredBound(length));
    const std::size_t stored = codec.Encode(static_cast<const std::uint8_t*>(data), length, frame.data() + header);
    if (stored == 0)
        return false;
    if (compressed)
        PeerFraming::PutInt32(frame.data(), static_cast<std::uint32_t>(stored));
    return transport.WriteAll(frame.data(), header + stored);
}

std::optional<std::vector<std::uint8_t>> ReadPeerRecord(CByteTransport& transport, CBlockCodec& codec, std::size_t length)
{
    std::vector<std::uint8_t> record(length);
    if (length == 0)
        return record;
    if (length <= PeerFraming::CompressThreshold) {
        if (!transport.ReadExactly(record.data(), length) || !codec.Decode(record.data(), length, record.data(), length))
            return std::nullopt;
        return record;
    }
    std::uint8_t word[4];
    if (!transport.ReadExactly(word, 4))
        return std::nullopt;
    const auto stored = static_cast<std::int32_t>(PeerFraming::GetInt32(word));
    // Checked while still signed and before it sizes a buffer: four 0xFF bytes give -1, which the
    // cast below would turn into an enormous size.
    if (!CBlockCodec::IsStoredLengthValid(length, stored)) {
        transport.Shutdown();
        return std::nullopt;
    }
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(stored));
    if (!transport.ReadExactly(payload.data(), payload.size())
        || !codec.Decode(payload.data(), payload.size(), record.data(), length)) {
        transport.Shutdown();
        return std::nullopt;
    }
    return record;
}
