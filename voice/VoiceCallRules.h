#pragma once
// The rules of a voice call that need neither a socket nor a window: the call's names, its
// codec figures and the mode a started call takes.
#include <cstdint>
#include <ctime>
#include <string>

// Speex modes of a call.
constexpr int SpeexNarrowband = 0;    // 8 kHz
constexpr int SpeexWideband = 1;      // 16 kHz
constexpr int SpeexUltraWideband = 2; // 32 kHz
// The caller's mode until the peer accepts.
constexpr int SpeexModeUnknown = -1;

// Own username, the contact's username and the time in seconds since 1970, without separators:
// two calls between the same two users within one second get the same CallID.
std::string MakeCallId(const std::string& ownUsername, const std::string& contactUsername, std::time_t now);
// The weighted character sum that ends every voice datagram header: each character's code as a
// signed byte times its position from 0, in 32-bit wrap-around arithmetic ("abc" → 296).
std::int32_t ComputeCallIdInt(const std::string& callId);

// 32000, 16000 or 8000 (any other mode).
int GetSampleRate(int speexMode);
// kbit/s: 40, 20 or 12 (any other mode).
int GetInitialBitrate(int speexMode);
// The mode a call runs in once accepted. The caller's session takes the answer's mode (above 2:
// narrowband); the callee keeps its own. A call never starts without a mode: an answer that
// brought none is narrowband.
int ChooseStartMode(int sessionMode, int answeredMode);
