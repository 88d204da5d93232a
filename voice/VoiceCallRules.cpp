/*
 * Works out a call's identifiers, codec figures and starting mode from the arguments alone, with
 * no state kept between calls.
 */
#include "voice/VoiceCallRules.h"

std::string MakeCallId(const std::string& ownUsername, const std::string& contactUsername, std::time_t now)
{
    return ownUsername + contactUsername + std::to_string(static_cast<long long>(now));
}

std::int32_t ComputeCallIdInt(const std::string& callId)
{
    std::uint32_t sum = 0;
    // The cast to a signed byte gives the same sum where plain char is unsigned: byte 0xE9 counts
    // as -23, so at position 2 it adds -46.
    for (std::size_t i = 0; i < callId.size(); ++i)
        sum += static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(static_cast<std::int32_t>(
                                                   static_cast<std::int8_t>(callId[i])));
    return static_cast<std::int32_t>(sum);
}

int GetSampleRate(int speexMode)
{
    return speexMode == SpeexUltraWideband ? 32000 : speexMode == SpeexWideband ? 16000 : 8000;
}

int GetInitialBitrate(int speexMode)
{
    return speexMode == SpeexUltraWideband ? 40 : speexMode == SpeexWideband ? 20 : 12;
}

int ChooseStartMode(int sessionMode, int answeredMode)
{
    int mode = sessionMode;
    // Only an unknown session mode looks at the answer: (-1, 1) gives 1, (-1, 5) and (-1, -1) give
    // 0, and (1, 2) stays 1.
    if (mode == SpeexModeUnknown && answeredMode >= 0)
        mode = answeredMode > SpeexUltraWideband ? SpeexNarrowband : answeredMode;
    return mode < SpeexNarrowband || mode > SpeexUltraWideband ? SpeexNarrowband : mode;
}
