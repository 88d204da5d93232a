/*
 * Turns the facts of a call into the texts and figures its window shows, without keeping any
 * state. The order of the tests in DecideCallEndStatus matters, since several facts can hold at
 * once and the first match decides.
 */
#include "voice/VoiceCallStatus.h"

#include "voice/VoiceCallRules.h"

#include <algorithm>

namespace {

constexpr int LevelPerMeterStep = 100000;
constexpr int MaxEncryptionBits = 448;

} // namespace

CCallEndStatus DecideCallEndStatus(const CCallEndFacts& facts)
{
    CCallEndStatus end;
    if (facts.m_RemoteAudioError) {
        end.m_Status = "Remote Audio Error";
    } else if (facts.m_LocalAudioError) {
        end.m_Status = "Local Audio Error";
    } else if (facts.m_PathConfirmed) {
        // With audio started and any other status text, neither branch applies and m_Status stays
        // empty, which keeps the duration on display.
        if (facts.m_CallStartTime == 0)
            end.m_Status = "Hung Up";
        else if (facts.m_CurrentStatus == "Confirming UDP")
            end.m_Status = "No UDP Reception";
    } else if (facts.m_HeardPeer) {
        end.m_Status = "Remote UDP Error";
    } else {
        end.m_Status = "No UDP Reception";
        end.m_NoUdpReception = true;
    }
    return end;
}

std::string DescribeConnectionType(int speexMode)
{
    switch (speexMode) {
    case SpeexNarrowband:
        return "Dial-up (8 kHz)";
    case SpeexWideband:
        return "Broadband (16 kHz)";
    case SpeexUltraWideband:
        return "LAN (32 kHz)";
    default:
        return "Unknown";
    }
}

int LevelToMeter(int level)
{
    // Integer division drops the rest: 250000 gives 2 and 99999 gives 0.
    return level / LevelPerMeterStep;
}

int CallEncryptionBits(int sessionKeyLevel, bool peerSecure, std::int32_t network)
{
    // For a secure peer with network 0, level 3 gives 192, doubled to 384; level 4 gives 256,
    // doubled to 512 and cut to 448.
    int bits = sessionKeyLevel * 64;
    if (peerSecure) {
        if (network == 0)
            bits *= 2;
        bits = std::min(bits, MaxEncryptionBits);
    }
    return bits;
}
