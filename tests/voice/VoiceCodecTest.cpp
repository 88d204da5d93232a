// The audio path without sockets or threads: the volume gain, the Speex encoder's bytes for each
// mode, a tone through gain, encoder, cipher, decipher and decoder, and the WAV file streams.
#include "VoiceAudioSupport.h"

#include "core/CryptoKeys.h"
#include "voice/AudioStreams.h"
#include "voice/VoiceCallRules.h"
#include "voice/VoiceCodec.h"
#include "voice/VoicePacket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

using namespace VoiceTest;

// Takes sound through the voice path on a single thread, first stage by stage and then as a chain
// of gain, encoder, packet, cipher and decoder. The gain and encoder tests pin exact figures,
// while the chain test compares loudness only, because a lossy codec does not give the samples
// back. The file stream tests run in a fixture that makes a temporary folder for each test and
// removes the files whose paths were handed out by File().
TEST(VoiceCodecTest, GainScalesByAQuarterOfTheVolumeAndHoldsTheLimits)
{
    struct Case
    {
        std::int16_t Sample;
        int Volume;
        std::int16_t Expected;
    };
    // The factor is the volume divided by 25, cut off toward zero and then clamped to 16 bits. For
    // example 999 at 1 is 39.96 and gives 39, 7 at 3 is 0.84 and gives 0, and 20000 at 50 would be
    // 40000 and gives 32767.
    const Case kCases[] = {
        {1000, 25, 1000},     {-1000, 25, -1000},   {1000, 50, 2000},    {-1000, 50, -2000},
        {1000, 100, 4000},    {1000, 1, 40},        {-999, 1, -39},      {999, 1, 39},
        {7, 3, 0},            {32767, 25, 32767},   {-32768, 25, -32768}, {32767, 100, 32767},
        {-32768, 100, -32768}, {20000, 50, 32767},  {-20000, 50, -32768}, {16384, 50, 32767},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.Sample) + " at " + std::to_string(c.Volume));
        std::int16_t sample = c.Sample;
        const int level = ApplyVoiceGain(&sample, 1, c.Volume);
        EXPECT_EQ(sample, c.Expected);
        // The level is an int, so the lowest sample counts as 32768, which a 16-bit value could
        // not hold.
        EXPECT_EQ(level, std::abs(static_cast<int>(c.Expected)));
    }
    // The level sums the whole frame after the gain.
    std::vector<std::int16_t> frame = {100, -200, 300, -32768};
    // Volume 50 doubles the samples; the last one is already at the lower limit and stays there,
    // so the sum is 33968.
    EXPECT_EQ(ApplyVoiceGain(frame.data(), frame.size(), 50), 200 + 400 + 600 + 32768);
}

// The bytes each mode's encoder gives for the same sound, as a call's first settings make them.
TEST(VoiceCodecTest, EachModeEncodesToItsKnownBytes)
{
    struct Case
    {
        int Mode;
        int FrameSamples;
        int ActualBitrate;
        std::size_t Bytes;
        unsigned long Crc;
    };
    // The 0.2 seconds of tone make ten whole frames in each mode: 1600 / 160, 3200 / 320 and 6400
    // / 640 samples.
    const Case kCases[] = {
        {SpeexNarrowband, 160, 11000, 404, 0x9428c8a7},
        {SpeexWideband, 320, 16800, 520, 0x647401ac},
        {SpeexUltraWideband, 640, 36000, 1100, 0xad89e492},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("mode " + std::to_string(c.Mode));
        CSpeexEncoder encoder(c.Mode);
        // The loop below steps by this size, so a mismatch ends the test here.
        ASSERT_EQ(encoder.GetFrameSize(), c.FrameSamples);
        EXPECT_EQ(GetVoiceFrameSamples(c.Mode), c.FrameSamples);
        CVoiceEncoderSettings settings;
        // The call rules count in thousands of bits, the settings in bits: 12 becomes 12000. Apply
        // returns the rate the encoder really settles on, which is lower, 11000 in that case.
        settings.m_BitrateBps = GetInitialBitrate(c.Mode) * 1000;
        settings.m_Complexity = 4;
        const int actual = encoder.Apply(settings);
        const std::vector<std::int16_t> tone = MakeTone(GetSampleRate(c.Mode), 0.2);
        std::vector<std::uint8_t> all;
        std::uint8_t frame[VoiceMaxFrameData];
        for (std::size_t at = 0; at + static_cast<std::size_t>(c.FrameSamples) <= tone.size(); at += static_cast<std::size_t>(c.FrameSamples)) {
            const std::size_t size = encoder.Encode(tone.data() + at, frame, sizeof frame);
            all.insert(all.end(), frame, frame + size);
        }
        // The checksum runs over all frames joined together, so a change in any one of them shows,
        // even when the total size stays the same.
        const unsigned long crc = crc32(0, all.data(), static_cast<uInt>(all.size()));
        EXPECT_EQ(actual, c.ActualBitrate);
        EXPECT_EQ(all.size(), c.Bytes);
        EXPECT_EQ(crc, c.Crc);
    }
}

// A tone through everything a datagram goes through, for each mode: what comes out is as loud
// as what went in, within a factor.
TEST(VoiceCodecTest, AToneSurvivesGainEncoderCipherAndDecoder)
{
    // Two key objects with the same text stand for the two ends, so nothing but the key is shared
    // between enciphering and deciphering.
    CCryptoKeys sender;
    sender.SetSessionKey("shared key of the call");
    CCryptoKeys receiver;
    receiver.SetSessionKey("shared key of the call");
    for (int mode : {SpeexNarrowband, SpeexWideband, SpeexUltraWideband}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        CSpeexEncoder encoder(mode);
        CVoiceEncoderSettings settings;
        settings.m_BitrateBps = GetInitialBitrate(mode) * 1000;
        encoder.Apply(settings);
        CSpeexDecoder decoder(mode);
        const std::size_t frameSamples = static_cast<std::size_t>(encoder.GetFrameSize());
        const std::vector<std::int16_t> tone = MakeTone(GetSampleRate(mode), 1.0);
        CVoiceAudioPacket packet(CVoicePacketHeader{});
        std::vector<std::int16_t> played;
        std::vector<std::int16_t> samples(frameSamples);
        std::uint8_t frame[VoiceMaxFrameData];
        for (std::size_t at = 0; at + frameSamples <= tone.size(); at += frameSamples) {
            std::copy(tone.begin() + static_cast<std::ptrdiff_t>(at),
                      tone.begin() + static_cast<std::ptrdiff_t>(at + frameSamples), samples.begin());
            // Volume 25 is a factor of one, so the loudness going in can be compared directly with
            // what comes out.
            ApplyVoiceGain(samples.data(), samples.size(), 25);
            // The first argument is only the buffer's address. Encode fills the buffer while the
            // arguments are evaluated, so its bytes are there before AppendFrame runs.
            packet.AppendFrame(frame, encoder.Encode(samples.data(), frame, sizeof frame));
            // One second is 50 frames in each mode, which fills exactly five packets of ten. With
            // a frame count that is not a multiple of ten the rest would never be sent, and the
            // size check after the loop would fail.
            if (packet.GetFrameCount() < 10)
                continue;
            // Seal is called twice for one range, so both calls must return the same start. The
            // copy is made before Reset empties the packet for the next ten frames.
            std::vector<std::uint8_t> datagram(packet.Seal(), packet.Seal() + packet.GetSize());
            packet.Reset();
            // The cipher works in place on the copy; the last argument is true to encipher and
            // false to decipher.
            ASSERT_TRUE(ApplyVoicePacketCipher(sender, datagram.data(), datagram.size(), true));
            ASSERT_TRUE(ApplyVoicePacketCipher(receiver, datagram.data(), datagram.size(), false));
            const auto view = ReadVoiceAudio(datagram.data(), datagram.size());
            ASSERT_TRUE(view);
            // Frames in a view are numbered from 1, so the last index is the count itself.
            for (int k = 1; k <= view->m_FrameCount; ++k) {
                decoder.Decode(view->FrameData(k), view->FrameSize(k), samples.data());
                played.insert(played.end(), samples.begin(), samples.end());
            }
        }
        ASSERT_EQ(played.size(), tone.size());
        // The codec needs a few frames to settle.
        const std::size_t settle = frameSamples * 5;
        const double in = Rms(tone.data() + settle, tone.size() - settle);
        const double out = Rms(played.data() + settle, played.size() - settle);
        std::printf("mode %d: rms in %.0f, out %.0f\n", mode, in, out);
        EXPECT_GT(out, in / 2);
        EXPECT_LT(out, in * 2);
    }
}

TEST(VoiceCodecTest, AFrameWithoutBytesStillGivesAFrame)
{
    CSpeexDecoder decoder(SpeexWideband);
    // The value 1234 marks the buffer, which shows whether Decode wrote to it.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(decoder.GetFrameSize()), 1234);
    decoder.Decode(nullptr, 0, samples.data());
    const std::uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    decoder.Decode(garbage, sizeof garbage, samples.data());
    // Filled in by the decoder (silence or its guess), never left as it was.
    EXPECT_NE(samples[0], 1234);
}

class VoiceWaveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/talvera-voice-wave-XXXXXX";
        // mkdtemp writes the folder's real name over the X characters, so the pattern has to be a
        // writable array.
        ASSERT_TRUE(::mkdtemp(pattern));
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files have to go first.
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
        ::rmdir(m_Folder.c_str());
    }
    std::string File(const std::string& name)
    {
        // The path is noted before the file exists, so TearDown also removes it when a later
        // assertion stops the test.
        m_Files.push_back(m_Folder + "/" + name);
        return m_Files.back();
    }

    std::string m_Folder;
    std::vector<std::string> m_Files;
};

TEST_F(VoiceWaveFileTest, AWrittenToneReadsBackAndPlaysAtTheCallsRate)
{
    const std::vector<std::int16_t> tone = MakeTone(8000, 0.1);
    const std::string path = File("tone.wav");
    ASSERT_TRUE(WriteWaveSamples(path, tone, 8000));
    std::vector<std::int16_t> read;
    int rate = 0;
    ASSERT_TRUE(ReadWaveSamples(path, read, rate));
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(read, tone);

    // At twice the rate every sample comes twice; at the end the file starts again.
    CAudioStreamRequest request;
    request.m_SampleRate = 16000;
    request.m_FrameSamples = 320;
    auto input = OpenWaveFileInput(path, request);
    ASSERT_TRUE(input);
    std::vector<std::int16_t> frame(320);
    ASSERT_TRUE(input->Read(frame.data(), frame.size()));
    EXPECT_EQ(frame[0], tone[0]);
    EXPECT_EQ(frame[1], tone[0]);
    EXPECT_EQ(frame[3], tone[1]);
    // The tone has 800 samples and each read of 320 at the doubled rate uses up 160 of them. Five
    // reads reach the end of the file, so the sixth, the last of this loop, begins with the first
    // sample again.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(input->Read(frame.data(), frame.size()));
    EXPECT_EQ(frame[0], tone[0]);

    // What an output takes is a WAV file of the call's rate once the output goes.
    const std::string written = File("out.wav");
    {
        // The inner scope destroys the output before the file is read back, because the file is
        // complete only then.
        auto output = OpenWaveFileOutput(written, request);
        ASSERT_TRUE(output);
        ASSERT_TRUE(output->Write(tone.data(), tone.size()));
    }
    ASSERT_TRUE(ReadWaveSamples(written, read, rate));
    EXPECT_EQ(rate, 16000);
    EXPECT_EQ(read, tone);
}

TEST_F(VoiceWaveFileTest, FilesOfAnotherKindAreRefused)
{
    CAudioStreamRequest request;
    const std::string missing = m_Folder + "/missing.wav";
    EXPECT_FALSE(OpenWaveFileInput(missing, request));
    struct Case
    {
        const char* Label;
        std::string Bytes;
    };
    // A valid header for one sample, spoilt in one place each.
    const std::string riff("RIFF\x26\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x02\0\0\0\x01\0", 46);
    // The cuts follow the WAV header: format tag at byte 20, channel count at 22, bits per sample
    // at 34 and data size at 40. Each replacement is as long as what it replaces, so the later
    // fields keep their places.
    const Case kCases[] = {
        {"valid", riff},
        {"not RIFF", "RIFX" + riff.substr(4)},
        {"stereo", riff.substr(0, 22) + std::string("\x02\0", 2) + riff.substr(24)},
        {"8-bit", riff.substr(0, 34) + std::string("\x08\0", 2) + riff.substr(36)},
        {"floating point", riff.substr(0, 20) + std::string("\x03\0", 2) + riff.substr(22)},
        {"data larger than the file", riff.substr(0, 40) + std::string("\xFF\0\0\0", 4) + riff.substr(44)},
        {"no data", riff.substr(0, 36)},
        {"empty", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        const std::string path = File(std::string("case") + std::to_string(&c - kCases) + ".wav");
        std::ofstream(path, std::ios::binary) << c.Bytes;
        // Only the first entry may open, which is told by its address, so the valid file must stay
        // first in the table. This needs c to be a reference into the array, as does the index in
        // the file name.
        EXPECT_EQ(OpenWaveFileInput(path, request) != nullptr, &c == kCases);
    }
}

} // namespace
