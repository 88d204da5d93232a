/*
 * Scales 16-bit samples by a volume and wraps Speex encoding and decoding of single 20 ms frames.
 * Both classes build their codec state from the mode, ask Speex for the frame size and free
 * everything in the destructor. Apply tunes the encoder and Encode turns one frame into bytes;
 * Decode turns bytes back into one frame. Speex state carries over between frames, so a stream's
 * frames must pass through one object in order.
 */
#include "voice/VoiceCodec.h"

#include "voice/VoiceCallRules.h"

#include <speex/speex.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

const SpeexMode* ModeOf(int speexMode)
{
    switch (speexMode) {
    case SpeexUltraWideband:
        return speex_lib_get_mode(SPEEX_MODEID_UWB);
    case SpeexWideband:
        return speex_lib_get_mode(SPEEX_MODEID_WB);
    default:
        return speex_lib_get_mode(SPEEX_MODEID_NB);
    }
}

SpeexBits* BitsOf(void* bits)
{
    return static_cast<SpeexBits*>(bits);
}

} // namespace

// At volume 30 a sample of 1001 becomes 30030 / 25 = 1201; at volume 50 a sample of 20000 would be
// 40000 and is held at 32767. A 640-sample frame adds at most 640 × 32768 = 20,971,520 to the
// level, which fits an int.
int ApplyVoiceGain(std::int16_t* samples, std::size_t count, int volume)
{
    constexpr std::int32_t Low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t High = std::numeric_limits<std::int16_t>::max();
    int level = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Integer arithmetic: volume × 0.04 in floating point would cut some exact products short.
        const std::int32_t scaled = std::clamp(samples[i] * volume / 25, Low, High);
        samples[i] = static_cast<std::int16_t>(scaled);
        level += std::abs(scaled);
    }
    return level;
}

int GetVoiceFrameSamples(int speexMode)
{
    return GetSampleRate(speexMode) / 50;
}

CSpeexEncoder::CSpeexEncoder(int speexMode) : m_State(speex_encoder_init(ModeOf(speexMode))), m_Bits(new SpeexBits)
{
    speex_bits_init(BitsOf(m_Bits));
    spx_int32_t on = 1;
    speex_encoder_ctl(m_State, SPEEX_SET_DTX, &on);
    spx_int32_t frameSize = 0;
    speex_encoder_ctl(m_State, SPEEX_GET_FRAME_SIZE, &frameSize);
    m_FrameSize = frameSize;
    // Encode copies a whole frame in here without resizing, so the size must be set now.
    m_Input.resize(static_cast<std::size_t>(m_FrameSize));
}

CSpeexEncoder::~CSpeexEncoder()
{
    speex_bits_destroy(BitsOf(m_Bits));
    // The buffer inside the struct has to be freed by speex_bits_destroy before the struct itself
    // goes.
    delete BitsOf(m_Bits);
    speex_encoder_destroy(m_State);
}

int CSpeexEncoder::Apply(const CVoiceEncoderSettings& settings)
{
    spx_int32_t bitrate = settings.m_BitrateBps;
    speex_encoder_ctl(m_State, settings.m_Force ? SPEEX_SET_BITRATE : SPEEX_SET_ABR, &bitrate);
    spx_int32_t vbr = settings.m_Vbr;
    speex_encoder_ctl(m_State, SPEEX_SET_VBR, &vbr);
    spx_int32_t complexity = settings.m_Complexity;
    speex_encoder_ctl(m_State, SPEEX_SET_COMPLEXITY, &complexity);
    // Read back last, so that the result reflects all the settings above.
    spx_int32_t actual = 0;
    speex_encoder_ctl(m_State, SPEEX_GET_BITRATE, &actual);
    return actual;
}

std::size_t CSpeexEncoder::Encode(const std::int16_t* samples, std::uint8_t* out, std::size_t capacity)
{
    // The encoder may work in its input buffer: a copy keeps the caller's samples.
    std::copy(samples, samples + m_FrameSize, m_Input.begin());
    SpeexBits* bits = BitsOf(m_Bits);
    // Without the reset the previous frame's bits would be written out again ahead of this one's.
    speex_bits_reset(bits);
    speex_encode_int(m_State, m_Input.data(), bits);
    // Speex takes an int, so a larger capacity is capped before the cast.
    const int room = static_cast<int>(std::min<std::size_t>(capacity, std::numeric_limits<int>::max()));
    const int written = speex_bits_write(bits, reinterpret_cast<char*>(out), room);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

CSpeexDecoder::CSpeexDecoder(int speexMode) : m_State(speex_decoder_init(ModeOf(speexMode))), m_Bits(new SpeexBits)
{
    speex_bits_init(BitsOf(m_Bits));
    spx_int32_t on = 1;
    speex_decoder_ctl(m_State, SPEEX_SET_ENH, &on);
    spx_int32_t frameSize = 0;
    speex_decoder_ctl(m_State, SPEEX_GET_FRAME_SIZE, &frameSize);
    m_FrameSize = frameSize;
}

CSpeexDecoder::~CSpeexDecoder()
{
    speex_bits_destroy(BitsOf(m_Bits));
    delete BitsOf(m_Bits);
    speex_decoder_destroy(m_State);
}

void CSpeexDecoder::Decode(const std::uint8_t* data, std::size_t size, std::int16_t* samples)
{
    SpeexBits* bits = BitsOf(m_Bits);
    // Stays nonzero for an empty frame, which then takes the same path as a damaged one.
    int result = -1;
    if (size > 0) {
        speex_bits_read_from(bits, reinterpret_cast<const char*>(data), static_cast<int>(size));
        result = speex_decode_int(m_State, bits, samples);
    }
    // A null bits pointer tells Speex that the frame was lost, and it extrapolates from earlier
    // ones.
    if (result != 0)
        speex_decode_int(m_State, nullptr, samples);
}
