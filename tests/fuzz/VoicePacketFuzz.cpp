// The path of a datagram that reaches a call's socket, from arbitrary bytes: the header check,
// the signal reader, the cipher, the frame table and the Speex decoder (DecodeVoicePacket, as the
// connect thread plays it). Nothing is read past the datagram, only a table that fits its length
// is decoded, and a decoded packet built again frame by frame reads the same.
//
// Input: one byte of choices, then the datagram. Bits 0-1 of the choices: the call's mode (3
// counts as 0); bits 2-5: the incoming volume; bit 6: incoming muted; bit 7: the datagram's body
// is plain, and is enciphered under the fuzz session key first (so that the fuzzer reaches the
// frame table). The call's header is VoiceFuzzHeader (the seeds of tests/tools/FuzzSeeds.cpp
// carry it).
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzSessionKey.h"
#include "voice/VoiceCodec.h"
#include "voice/VoicePacket.h"
#include "voice/VoicePlayback.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* kTarget = "VoicePacketFuzz";

// What this side expects of the peer's datagrams: from 202 to 101, no network, the call "abc".
CVoicePacketHeader VoiceFuzzHeader()
{
    return CVoicePacketHeader{202, 101, 0, VoiceProtocolVersion, 296};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = (data[0] & 3) == 3 ? 0 : data[0] & 3;
    const bool plain = (data[0] & 0x80) != 0;
    const int volume = ((data[0] >> 2) & 0xF) * 6 + 1;
    // A copy on the heap of exactly the datagram, so that a read past it is seen.
    std::vector<std::uint8_t> datagram(data + 1, data + size);

    const EVoiceHeaderCheck check = CheckVoiceHeader(datagram.data(), datagram.size(), VoiceFuzzHeader());
    if (check == EVoiceHeaderCheck::Passed) {
        const CVoicePacketHeader read = ReadVoiceHeader(datagram.data());
        FuzzCheck(kTarget, read.m_From == 202 && read.m_To == 101 && read.m_CallIdInt == 296, "passed a foreign header");
    }
    FuzzCheck(kTarget, ReadVoiceSignal(datagram.data(), datagram.size()).has_value() == (datagram.size() == VoiceSignalSize),
              "a signal of the wrong size");
    if (check != EVoiceHeaderCheck::Passed || datagram.size() <= VoiceSignalSize)
        return 0;

    const CCryptoKeys& keys = FuzzSessionKeys();
    if (plain)
        ApplyVoicePacketCipher(keys, datagram.data(), datagram.size(), true);
    CSpeexDecoder decoder(mode);
    std::vector<std::int16_t> samples;
    int frames = 0;
    const auto played = DecodeVoicePacket(
        datagram.data(), datagram.size(), keys, decoder, samples, volume, (data[0] & 0x40) != 0,
        [&](const std::int16_t*, std::size_t count, int level, const CPlayedPacket& packet) {
            ++frames;
            FuzzCheck(kTarget, count == static_cast<std::size_t>(GetVoiceFrameSamples(mode)), "a frame of the wrong size");
            FuzzCheck(kTarget, level >= 0, "a negative level");
            FuzzCheck(kTarget, packet.m_Frames == frames, "frames out of order");
        });
    if (!played) {
        FuzzCheck(kTarget, frames == 0, "decoded a packet that does not play");
        return 0;
    }
    FuzzCheck(kTarget, played->m_Frames == frames && frames >= 1 && frames <= VoiceMaxFrames, "frame count");

    // The deciphered packet, built again from its frames, reads the same.
    const std::optional<CVoiceAudioView> audio = ReadVoiceAudio(datagram.data(), datagram.size());
    FuzzCheck(kTarget, audio.has_value(), "played but does not read");
    CVoiceAudioPacket again(ReadVoiceHeader(datagram.data()));
    for (int k = 1; k <= audio->m_FrameCount; ++k)
        again.AppendFrame(audio->FrameData(k), audio->FrameSize(k));
    again.SetAnnouncedBitrate(audio->m_AnnouncedBitrate);
    const std::uint8_t* sealed = again.Seal();
    // Bytes after the last frame belong to no frame; they are not built again.
    const auto framed = static_cast<std::size_t>(audio->m_FrameEnds[static_cast<std::size_t>(audio->m_FrameCount)]);
    FuzzCheck(kTarget, again.GetSize() == VoiceAudioHeadSize + framed, "built again to another size");
    const std::optional<CVoiceAudioView> reread = ReadVoiceAudio(sealed, again.GetSize());
    FuzzCheck(kTarget, reread && reread->m_FrameCount == audio->m_FrameCount &&
                           std::memcmp(reread->m_FrameEnds.data(), audio->m_FrameEnds.data(),
                                       sizeof(std::int32_t) * static_cast<std::size_t>(audio->m_FrameCount + 1)) == 0 &&
                           std::memcmp(sealed + VoiceAudioHeadSize, datagram.data() + VoiceAudioHeadSize, framed) == 0,
              "built again it reads otherwise");
    return 0;
}
