#pragma once
// What the call window shows, decided without a window: the status at the end of a call, the
// connection type, the meters and the encryption figure.
#include <cstdint>
#include <ctime>
#include <string>

struct CCallEndFacts
{
    bool m_RemoteAudioError = false;
    bool m_LocalAudioError = false;
    bool m_PathConfirmed = true;
    bool m_HeardPeer = false;
    // 0: audio never started.
    std::time_t m_CallStartTime = 0;
    // What the status line reads now.
    std::string m_CurrentStatus;
};

struct CCallEndStatus
{
    // Empty: the status keeps what it reads (the call's last duration).
    std::string m_Status;
    // "No UDP Reception" without anything heard: the UDP help window may open.
    bool m_NoUdpReception = false;
};

// The first rule that holds: the peer's sound device failed ("Remote Audio Error"); the own did
// ("Local Audio Error"); confirmed but audio never started ("Hung Up"); confirmed, audio started,
// status still "Confirming UDP" ("No UDP Reception"), else the duration stays; not confirmed
// after hearing the peer ("Remote UDP Error"); nothing heard ("No UDP Reception", the help window).
CCallEndStatus DecideCallEndStatus(const CCallEndFacts& facts);

// "Dial-up (8 kHz)", "Broadband (16 kHz)", "LAN (32 kHz)", or "Unknown".
std::string DescribeConnectionType(int speexMode);

// A level (the sum of a frame's absolute samples) as a meter value.
int LevelToMeter(int level);

// The tool tip's figure: 64 bits per session-key level, doubled for a secure peer of an account
// without a network number, at most 448.
int CallEncryptionBits(int sessionKeyLevel, bool peerSecure, std::int32_t network);
