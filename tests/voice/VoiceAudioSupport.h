#pragma once
// Sound for the voice tests: a tone with a little speech-like movement, its loudness, and a
// playback stream that keeps what a call plays (and can hold the call's thread in a write).
#include "voice/VoiceServices.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace VoiceTest {

// A 440 Hz tone with a 1100 Hz overtone, its loudness rising and falling four times a second.
inline std::vector<std::int16_t> MakeTone(int sampleRate, double seconds, double amplitude = 8000.0)
{
    const double pi = std::acos(-1.0);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(sampleRate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double envelope = 0.6 + 0.4 * std::sin(2 * pi * 4 * t);
        const double value = amplitude * envelope * (std::sin(2 * pi * 440 * t) + 0.3 * std::sin(2 * pi * 1100 * t));
        samples[i] = static_cast<std::int16_t>(std::lround(value));
    }
    return samples;
}

inline double Rms(const std::int16_t* samples, std::size_t count)
{
    if (count == 0)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

inline double Rms(const std::vector<std::int16_t>& samples)
{
    return Rms(samples.data(), samples.size());
}

// What a call's playback stream was given, shared with the test.
struct CPlayed
{
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<std::int16_t> m_Samples;
    int m_Frames = 0;
    // While closed, a write waits (the call's connect thread stands still in it).
    bool m_Open = true;

    int Frames()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Frames;
    }
    std::vector<std::int16_t> Samples()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Samples;
    }
    void SetOpen(bool open)
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Open = open;
        }
        m_Changed.notify_all();
    }
    // The opener of playback streams into this record.
    CAudioOutputOpener Opener()
    {
        return [this](const CAudioStreamRequest&) -> std::unique_ptr<CAudioOutput> {
            return std::make_unique<COutput>(*this);
        };
    }

private:
    class COutput : public CAudioOutput
    {
    public:
        explicit COutput(CPlayed& played) : m_Played(played) {}
        bool Write(const std::int16_t* samples, std::size_t count) override
        {
            std::unique_lock<std::mutex> lock(m_Played.m_Lock);
            // Bounded: a test that forgets to open it again does not hang the thread.
            m_Played.m_Changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_Played.m_Open; });
            m_Played.m_Samples.insert(m_Played.m_Samples.end(), samples, samples + count);
            ++m_Played.m_Frames;
            return true;
        }

    private:
        CPlayed& m_Played;
    };
};

} // namespace VoiceTest
