#pragma once
// Sound for the voice tests: a tone with a little speech-like movement, and its loudness.
#include <cmath>
#include <cstdint>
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

} // namespace VoiceTest
