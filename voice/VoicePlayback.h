#pragma once
// What a call does with an audio packet of the peer's that passed the header check: decipher it,
// check its frame table against its own length, and decode its frames one by one through the
// incoming volume. The connect thread plays what comes out; the fuzz target runs the same path.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CCryptoKeys;
class CSpeexDecoder;

struct CPlayedPacket
{
    int m_Frames = 0;
    // kbit/s the peer asks for; 0: none.
    int m_AnnouncedBitrate = 0;
};

// `frame` gets each decoded frame (the decoder's frame size in samples) after the gain, its level
// (taken before a mute silences the samples) and the packet so far (m_Frames counts this frame).
// None, and nothing decoded, when the datagram does not decipher or its table does not fit.
// `samples` is the frame buffer, sized here to the decoder's frames.
using CPlayedFrame =
    std::function<void(const std::int16_t* samples, std::size_t count, int level, const CPlayedPacket& packet)>;
std::optional<CPlayedPacket> DecodeVoicePacket(std::uint8_t* datagram, std::size_t size, const CCryptoKeys& cipher,
                                               CSpeexDecoder& decoder, std::vector<std::int16_t>& samples,
                                               int volume, bool muted,
                                               const CPlayedFrame& frame);
