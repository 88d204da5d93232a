#pragma once
// The audio path of a call without sockets or devices: the volume gain with its level, and the
// Speex encoder and decoder of a call's mode (narrowband 8 kHz, wideband 16 kHz, ultra-wideband
// 32 kHz; 20 ms frames of 160, 320 or 640 samples). Each object belongs to one thread.
#include <cstddef>
#include <cstdint>
#include <vector>

// Volumes are 1..100 with 25 unity gain: a sample becomes sample × volume / 25, cut towards zero
// and held at the 16-bit limits (it never wraps). Returns the level: the sum of the absolute
// values of the scaled samples.
int ApplyVoiceGain(std::int16_t* samples, std::size_t count, int volume);

// Samples per 20 ms frame of a mode (160, 320 or 640; any other mode counts as narrowband).
int GetVoiceFrameSamples(int speexMode);

struct CVoiceEncoderSettings
{
    int m_BitrateBps = 0;
    // Speex's plain bitrate request instead of the average-bitrate one.
    bool m_Force = false;
    int m_Vbr = 1;
    int m_Complexity = 4;
};

class CSpeexEncoder
{
public:
    // Discontinuous transmission on, as calls have it.
    explicit CSpeexEncoder(int speexMode);
    ~CSpeexEncoder();
    CSpeexEncoder(const CSpeexEncoder&) = delete;
    CSpeexEncoder& operator=(const CSpeexEncoder&) = delete;

    int GetFrameSize() const { return m_FrameSize; }
    // Applies the settings and returns the bitrate (bit/s) the encoder chose.
    int Apply(const CVoiceEncoderSettings& settings);
    // One frame of GetFrameSize() samples into `out`; the number of bytes written (cut to the
    // capacity).
    std::size_t Encode(const std::int16_t* samples, std::uint8_t* out, std::size_t capacity);

private:
    void* m_State = nullptr;
    void* m_Bits = nullptr;
    int m_FrameSize = 0;
    std::vector<std::int16_t> m_Input;
};

class CSpeexDecoder
{
public:
    // Perceptual enhancement on.
    explicit CSpeexDecoder(int speexMode);
    ~CSpeexDecoder();
    CSpeexDecoder(const CSpeexDecoder&) = delete;
    CSpeexDecoder& operator=(const CSpeexDecoder&) = delete;

    int GetFrameSize() const { return m_FrameSize; }
    // One frame from its bytes into GetFrameSize() samples. Bytes that do not decode (none at
    // all, or damaged) give the decoder's own fill-in for a lost frame.
    void Decode(const std::uint8_t* data, std::size_t size, std::int16_t* samples);

private:
    void* m_State = nullptr;
    void* m_Bits = nullptr;
    int m_FrameSize = 0;
};
