/*
 * Turns one received audio datagram into samples, handing them to a callback frame by frame. The
 * datagram is deciphered in place, its table is checked, and each frame then passes through the
 * decoder and the gain. Because the buffer is overwritten, the same datagram must not be passed in
 * twice.
 */
#include "voice/VoicePlayback.h"

#include "voice/VoiceCodec.h"
#include "voice/VoicePacket.h"

#include <algorithm>

std::optional<CPlayedPacket> DecodeVoicePacket(std::uint8_t* datagram, std::size_t size, const CCryptoKeys& cipher,
                                               CSpeexDecoder& decoder, std::vector<std::int16_t>& samples,
                                               int volume, bool muted,
                                               const CPlayedFrame& frame)
{
    if (!ApplyVoicePacketCipher(cipher, datagram, size, false))
        return std::nullopt;
    const std::optional<CVoiceAudioView> audio = ReadVoiceAudio(datagram, size);
    if (!audio)
        return std::nullopt;
    CPlayedPacket played;
    played.m_AnnouncedBitrate = audio->m_AnnouncedBitrate;
    samples.resize(static_cast<std::size_t>(decoder.GetFrameSize()));
    for (int k = 1; k <= audio->m_FrameCount; ++k) {
        decoder.Decode(audio->FrameData(k), audio->FrameSize(k), samples.data());
        // Decoding and gain run even when muted, which keeps the decoder's state and the level
        // current.
        const int level = ApplyVoiceGain(samples.data(), samples.size(), volume);
        if (muted)
            std::fill(samples.begin(), samples.end(), 0);
        played.m_Frames = k;
        // The next frame reuses this buffer, so the callback must copy samples it wants to keep.
        frame(samples.data(), samples.size(), level, played);
    }
    return played;
}
