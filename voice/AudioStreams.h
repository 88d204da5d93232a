#pragma once
// Where a call's sound comes from and goes to: one input (capture) and one output (playback)
// stream per call, each used by one worker thread. Reading blocks until a whole frame was
// captured; writing blocks until there is room, so both loops run at the pace of the sound.
//
// Kinds:
//  - PortAudio (the program's): the chosen device, 16-bit mono at the call's rate, 256 frames per
//    device buffer, a latency of the call's buffer length; playback starts with that much silence.
//    Debian's PortAudio has no ring-buffer layer of its own, so the blocking read and write of a
//    stream without callback stand in for it.
//  - WAV file: a 16-bit PCM mono file read at the pace of the sound (played again from its start
//    at its end), or written as it comes.
//  - Null: silence at the pace of the sound, and a sink that takes samples at that pace.
// Which kind a call uses is CVoiceServices::m_OpenAudioInput and m_OpenAudioOutput
// (VoiceServices.h); empty: PortAudio.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CAudioStreamRequest
{
    // The account whose call it is.
    std::int32_t m_AccountId = 0;
    // A device number of the sound library; -1: its default device.
    int m_Device = -1;
    int m_SampleRate = 8000;
    int m_FrameSamples = 160;
    // Milliseconds of sound held between the program and the device.
    int m_BufferMs = 25;
};

class CAudioInput
{
public:
    virtual ~CAudioInput() = default;
    // One frame of `count` samples; false when the stream failed (the call then sends nothing).
    virtual bool Read(std::int16_t* samples, std::size_t count) = 0;
};

class CAudioOutput
{
public:
    virtual ~CAudioOutput() = default;
    // False when the stream failed.
    virtual bool Write(const std::int16_t* samples, std::size_t count) = 0;
};

// Null when the device cannot be opened (no sound library, no such device, in use).
std::unique_ptr<CAudioInput> OpenPortAudioInput(const CAudioStreamRequest& request);
std::unique_ptr<CAudioOutput> OpenPortAudioOutput(const CAudioStreamRequest& request);

// Null when the file is not a 16-bit PCM mono WAV file with samples. A file of another rate is
// played at the call's rate by taking the nearest sample.
std::unique_ptr<CAudioInput> OpenWaveFileInput(const std::string& path, const CAudioStreamRequest& request);
// Writes 16-bit mono at the call's rate; the sizes in the header are set when the output goes.
std::unique_ptr<CAudioOutput> OpenWaveFileOutput(const std::string& path, const CAudioStreamRequest& request);

// The null device's clock and its hook: `played` is told when each written frame starts to play
// (after the sound queued before it), which the latency benchmark measures.
struct CNullAudioHooks
{
    std::function<void(std::chrono::steady_clock::time_point captureStart)> m_Captured;
    std::function<void(std::chrono::steady_clock::time_point playStart)> m_Played;
};
std::unique_ptr<CAudioInput> MakeNullAudioInput(const CAudioStreamRequest& request, CNullAudioHooks hooks = {});
std::unique_ptr<CAudioOutput> MakeNullAudioOutput(const CAudioStreamRequest& request, CNullAudioHooks hooks = {});

// 16-bit mono samples of a WAV file as OpenWaveFileInput reads it (its rate in `sampleRate`);
// false for anything else. For tests and tools.
bool ReadWaveSamples(const std::string& path, std::vector<std::int16_t>& samples, int& sampleRate);
bool WriteWaveSamples(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate);
