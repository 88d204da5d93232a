/*
 * Provides blocking capture and playback streams over PortAudio devices, WAV files or plain
 * silence, behind the interfaces CAudioInput and CAudioOutput. The factories at the end build a
 * stream and give null when its opening fails, so no caller gets a half-open one. PortAudio
 * streams take their pace from the device's blocking calls, while the WAV input and the null
 * streams sleep until times computed from the steady clock. The WAV output does not wait. Opening
 * and closing PortAudio streams happens under PortAudioLock, reading and writing outside it.
 */
#include "voice/AudioStreams.h"

#include "core/SoundLibraries.h"
#include "voice/AudioDevices.h"

#include <portaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned long PortAudioBufferFrames = 256;
// A WAV file larger than this is not read (a call's test tone is seconds long).
constexpr std::uint32_t WaveFileLimit = 64u * 1024u * 1024u;

// The playing time of one frame in clock ticks: 160 samples at 8000 per second give 20 ms.
Clock::duration FrameDuration(const CAudioStreamRequest& request)
{
    // A rate of zero or less counts as 1, which keeps the division below defined.
    const int rate = std::max(request.m_SampleRate, 1);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(request.m_FrameSamples) / rate));
}

// Frames follow each other at the pace of the sound from the first one on.
class CSoundPace
{
public:
    explicit CSoundPace(const CAudioStreamRequest& request) : m_Frame(FrameDuration(request)) {}
    // The start of frame k, counting from the first call.
    Clock::time_point Next()
    {
        // The clock starts at the first call and not at construction, so time spent between
        // opening and the first read does not make frames overdue.
        if (m_Count == 0)
            m_Start = Clock::now();
        // Computed from the start and not from the previous frame, so delays do not add up: with
        // 20 ms frames, frame 3 is due at 60 ms however late frame 2 was taken.
        return m_Start + m_Frame * m_Count++;
    }
    Clock::duration GetFrame() const { return m_Frame; }

private:
    Clock::duration m_Frame;
    Clock::time_point m_Start;
    long long m_Count = 0;
};

// ---- PortAudio ----

class CPortAudioStream
{
public:
    // Also cleans up after an Open that failed halfway; the two members tell how far it got.
    // PortAudio counts its initializations, so this Pa_Terminate balances only this object's own
    // and leaves other open streams working.
    ~CPortAudioStream()
    {
        std::lock_guard<std::mutex> lock(PortAudioLock());
        if (m_Stream) {
            // Aborting drops the sound still queued, where Pa_StopStream would wait until it has
            // played.
            Pa_AbortStream(m_Stream);
            Pa_CloseStream(m_Stream);
        }
        if (m_Initialized)
            Pa_Terminate();
    }

    // On false, whatever was already set up stays for the destructor to undo, so a failed object
    // must be destroyed and not opened again.
    bool Open(const CAudioStreamRequest& request, bool input)
    {
        QuietSoundLibraries();
        std::lock_guard<std::mutex> lock(PortAudioLock());
        m_Initialized = Pa_Initialize() == paNoError;
        if (!m_Initialized)
            return false;
        PaStreamParameters parameters{};
        // Any negative number selects the default device of the wanted direction.
        parameters.device = request.m_Device >= 0 ? request.m_Device
                                                  : (input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice());
        // paNoDevice comes back when there is no default device, and a requested number may lie
        // past the end of the present list.
        if (parameters.device == paNoDevice || parameters.device >= Pa_GetDeviceCount())
            return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(parameters.device);
        // Refuses a device that lacks the direction, such as a loudspeaker asked to capture.
        if (!info || (input ? info->maxInputChannels : info->maxOutputChannels) < 1)
            return false;
        parameters.channelCount = 1;
        parameters.sampleFormat = paInt16;
        // PortAudio takes seconds: 25 ms become 0.025.
        parameters.suggestedLatency = std::max(request.m_BufferMs, 0) / 1000.0;
        // The two null pointers at the end mean no callback, which makes this a blocking stream;
        // Pa_ReadStream and Pa_WriteStream need one. Only the wanted direction gets parameters.
        if (Pa_OpenStream(&m_Stream, input ? &parameters : nullptr, input ? nullptr : &parameters,
                          request.m_SampleRate, PortAudioBufferFrames, paNoFlag, nullptr, nullptr) != paNoError) {
            // Keeps the destructor from aborting and closing a stream that was not opened.
            m_Stream = nullptr;
            return false;
        }
        return Pa_StartStream(m_Stream) == paNoError;
    }

    PaStream* m_Stream = nullptr;
    // True while this object owes PortAudio a Pa_Terminate.
    bool m_Initialized = false;
};

class CPortAudioInput : public CAudioInput
{
public:
    bool Open(const CAudioStreamRequest& request) { return m_Stream.Open(request, true); }
    bool Read(std::int16_t* samples, std::size_t count) override
    {
        // PortAudio counts in frames of all channels; with one channel that equals the number of
        // samples.
        const PaError result = Pa_ReadStream(m_Stream.m_Stream, samples, count);
        // A frame lost to a late reader is no reason to stop.
        return result == paNoError || result == paInputOverflowed;
    }

private:
    CPortAudioStream m_Stream;
};

class CPortAudioOutput : public CAudioOutput
{
public:
    bool Open(const CAudioStreamRequest& request)
    {
        if (!m_Stream.Open(request, false))
            return false;
        // Playback runs the buffer length behind: it starts with that much silence.
        const std::vector<std::int16_t> silence(
            static_cast<std::size_t>(std::max(request.m_BufferMs, 0)) * static_cast<std::size_t>(request.m_SampleRate) / 1000);
        // A 25 ms buffer at 8000 per second gives 200 zero samples. A buffer length of zero or
        // less gives none, and the write is skipped.
        return silence.empty() || Write(silence.data(), silence.size());
    }
    bool Write(const std::int16_t* samples, std::size_t count) override
    {
        const PaError result = Pa_WriteStream(m_Stream.m_Stream, samples, count);
        // An underflow says that the device ran dry before this write; these samples are still
        // taken, so the call goes on.
        return result == paNoError || result == paOutputUnderflowed;
    }

private:
    CPortAudioStream m_Stream;
};

// ---- WAV files ----

std::uint32_t Get32(const std::uint8_t* p)
{
    // WAV numbers are stored lowest byte first: 40 1F 00 00 reads as 8000. The casts come before
    // the shifts because shifting a promoted int by 24 could reach its sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Lowest byte first, the inverse of Get32.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The result is 44 bytes long whatever the arguments, which lets CWaveFileOutput overwrite its
// first header in place.
std::vector<std::uint8_t> WaveHeader(std::uint32_t dataBytes, int sampleRate)
{
    std::vector<std::uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // This size counts everything after itself: the 44 header bytes less the first 8, plus the
    // samples.
    Put32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The length of the format block, which is the next six values.
    Put32(header, 16);
    Put16(header, 1); // PCM
    Put16(header, 1); // mono
    Put32(header, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, two for each mono sample: 8000 samples give 16000.
    Put32(header, static_cast<std::uint32_t>(sampleRate) * 2);
    // Bytes per sample across all channels, then bits per sample.
    Put16(header, 2);
    Put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    Put32(header, dataBytes);
    return header;
}

// Loops over the samples, converting from the file's rate to the request's. Read divides by m_Rate
// and by the number of samples, so neither may be zero; OpenWaveFileInput checks both beforehand.
class CWaveFileInput : public CAudioInput
{
public:
    CWaveFileInput(std::vector<std::int16_t> samples, int fileRate, const CAudioStreamRequest& request)
        : m_Samples(std::move(samples)), m_FileRate(fileRate), m_Rate(request.m_SampleRate), m_Pace(request)
    {
    }

    bool Read(std::int16_t* samples, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i, ++m_Position) {
            // Multiplying before dividing keeps the fraction, and the division rounds down: an
            // 8000 file read at 16000 uses samples 0, 0, 1, 1, and a 16000 file read at 8000 uses
            // 0, 2, 4. The remainder wraps to the start at the file's end.
            const auto index = static_cast<std::size_t>(m_Position * m_FileRate / m_Rate) % m_Samples.size();
            samples[i] = m_Samples[index];
        }
        // Returns at the end of the frame's time, as a microphone has a frame only once it is
        // complete. The wait follows the request's frame length and not `count`, so the pace is
        // right only when the two agree.
        std::this_thread::sleep_until(m_Pace.Next() + m_Pace.GetFrame());
        return true;
    }

private:
    std::vector<std::int16_t> m_Samples;
    long long m_FileRate;
    long long m_Rate;
    // Samples delivered since the stream began; it is not reset when the file starts over.
    long long m_Position = 0;
    CSoundPace m_Pace;
};

// Writes a header with zero sizes, then the samples, and the real header on destruction. Until
// then the file describes itself as empty.
class CWaveFileOutput : public CAudioOutput
{
public:
    CWaveFileOutput(const std::string& path, int sampleRate) : m_File(path, std::ios::binary | std::ios::trunc), m_Rate(sampleRate)
    {
        // Reserves the header's room, so the destructor need not move any samples.
        const std::vector<std::uint8_t> header = WaveHeader(0, m_Rate);
        m_File.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    ~CWaveFileOutput() override
    {
        // The sizes are known now.
        const std::vector<std::uint8_t> header = WaveHeader(m_DataBytes, m_Rate);
        m_File.seekp(0);
        m_File.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    bool IsOpen() const { return m_File.good(); }

    bool Write(const std::int16_t* samples, std::size_t count) override
    {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(count * 2);
        for (std::size_t i = 0; i < count; ++i)
            Put16(bytes, static_cast<std::uint16_t>(samples[i]));
        // Beyond the limit frames are dropped but still reported as written, so a long call goes
        // on without its recording. At 8000 samples per second that is after about 70 minutes.
        if (m_DataBytes + bytes.size() > WaveFileLimit)
            return true;
        m_File.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_DataBytes += static_cast<std::uint32_t>(bytes.size());
        return m_File.good();
    }

private:
    std::ofstream m_File;
    int m_Rate;
    std::uint32_t m_DataBytes = 0;
};

// ---- null ----

class CNullAudioInput : public CAudioInput
{
public:
    CNullAudioInput(const CAudioStreamRequest& request, CNullAudioHooks hooks) : m_Pace(request), m_Hooks(std::move(hooks)) {}

    bool Read(std::int16_t* samples, std::size_t count) override
    {
        std::fill(samples, samples + count, 0);
        // The hook gets the time at which the frame began, though it is called only after the
        // frame has ended.
        const Clock::time_point start = m_Pace.Next();
        std::this_thread::sleep_until(start + m_Pace.GetFrame());
        // Hooks are optional, and calling an empty std::function would throw. They run on the
        // thread that reads or writes.
        if (m_Hooks.m_Captured)
            m_Hooks.m_Captured(start);
        return true;
    }

private:
    CSoundPace m_Pace;
    CNullAudioHooks m_Hooks;
};

// A device that plays at the pace of the sound and holds the buffer length ahead of it: it
// starts full of silence, and a write waits until a frame's room has played.
class CNullAudioOutput : public CAudioOutput
{
public:
    CNullAudioOutput(const CAudioStreamRequest& request, CNullAudioHooks hooks)
        : m_Frame(FrameDuration(request)), m_Hooks(std::move(hooks))
    {
        const auto buffer = std::chrono::milliseconds(std::max(request.m_BufferMs, 0));
        // Room for at least one frame. With less, each write would wait past the end of the queued
        // sound and leave a gap.
        m_Capacity = std::max<Clock::duration>(buffer, m_Frame);
        // Counts as a queue already holding the buffer length of silence.
        m_PlayEnd = Clock::now() + buffer;
    }

    bool Write(const std::int16_t* /*samples*/, std::size_t /*count*/) override
    {
        // After a late write the queue has run dry, so this frame starts now and not in the past.
        m_PlayEnd = std::max(m_PlayEnd, Clock::now());
        // Waits until the queued sound and this frame fit the capacity together. With a 25 ms
        // buffer and 20 ms frames, a write into a full queue sleeps 20 ms, until 5 ms are left.
        std::this_thread::sleep_until(m_PlayEnd + m_Frame - m_Capacity);
        // Must come before the addition below: the old end of the queue is where this frame
        // starts.
        if (m_Hooks.m_Played)
            m_Hooks.m_Played(m_PlayEnd);
        m_PlayEnd += m_Frame;
        return true;
    }

private:
    Clock::duration m_Frame;
    Clock::duration m_Capacity;
    // When the sound queued so far will have finished playing.
    Clock::time_point m_PlayEnd;
    CNullAudioHooks m_Hooks;
};

} // namespace

std::unique_ptr<CAudioInput> OpenPortAudioInput(const CAudioStreamRequest& request)
{
    auto input = std::make_unique<CPortAudioInput>();
    // Returning null destroys the object, which releases whatever Open had acquired.
    if (!input->Open(request))
        return nullptr;
    return input;
}

std::unique_ptr<CAudioOutput> OpenPortAudioOutput(const CAudioStreamRequest& request)
{
    auto output = std::make_unique<CPortAudioOutput>();
    if (!output->Open(request))
        return nullptr;
    return output;
}

// Walks the file's chunks up to the first data chunk. `sampleRate` may have been changed even when
// the result is false.
bool ReadWaveSamples(const std::string& path, std::vector<std::int16_t>& samples, int& sampleRate)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // The last block is usually short, which fails the read, but gcount still tells how many bytes
    // arrived. The following read gives none and ends the loop.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        if (bytes.size() > WaveFileLimit)
            return false;
    }
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    bool format = false;
    // The first chunk follows RIFF, a size that is not used, and WAVE.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint8_t* head = bytes.data() + at;
        const std::size_t size = Get32(head + 4);
        const std::size_t body = at + 8;
        // Written as a subtraction because it cannot wrap: the loop condition ensures that `body`
        // is within the file.
        if (size > bytes.size() - body)
            return false;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // Format 1 (PCM), one channel and 16 bits. The size test comes first, since the fields
            // lie within the block's first 16 bytes.
            if (size < 16 || Get16(head + 8) != 1 || Get16(head + 10) != 1 || Get16(head + 22) != 16)
                return false;
            sampleRate = static_cast<int>(Get32(head + 12));
            // Zero, or a rate so large that it turns negative as an int, leaves the format unset,
            // and the data chunk is then refused.
            format = sampleRate > 0;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!format || size < 2)
                return false;
            // An odd last byte is dropped: 5 bytes give 2 samples.
            samples.resize(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<std::int16_t>(Get16(bytes.data() + body + 2 * i));
            return true;
        }
        // Chunks start at even offsets: one of 5 bytes is followed by a padding byte that its size
        // leaves out.
        at = body + size + (size & 1);
    }
    return false;
}

bool WriteWaveSamples(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate)
{
    std::vector<std::uint8_t> bytes = WaveHeader(static_cast<std::uint32_t>(samples.size() * 2), sampleRate);
    for (std::int16_t sample : samples)
        Put16(bytes, static_cast<std::uint16_t>(sample));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened fails the write as well, so this covers both.
    return file.good();
}

std::unique_ptr<CAudioInput> OpenWaveFileInput(const std::string& path, const CAudioStreamRequest& request)
{
    std::vector<std::int16_t> samples;
    int rate = 0;
    if (!ReadWaveSamples(path, samples, rate) || samples.empty() || request.m_SampleRate <= 0)
        return nullptr;
    return std::make_unique<CWaveFileInput>(std::move(samples), rate, request);
}

std::unique_ptr<CAudioOutput> OpenWaveFileOutput(const std::string& path, const CAudioStreamRequest& request)
{
    // An existing file is emptied here, before any sound is written.
    auto output = std::make_unique<CWaveFileOutput>(path, request.m_SampleRate);
    if (!output->IsOpen())
        return nullptr;
    return output;
}

std::unique_ptr<CAudioInput> MakeNullAudioInput(const CAudioStreamRequest& request, CNullAudioHooks hooks)
{
    return std::make_unique<CNullAudioInput>(request, std::move(hooks));
}

std::unique_ptr<CAudioOutput> MakeNullAudioOutput(const CAudioStreamRequest& request, CNullAudioHooks hooks)
{
    return std::make_unique<CNullAudioOutput>(request, std::move(hooks));
}
