#pragma once
// The sound devices as PortAudio reports them (the platform layer behind
// CVoiceServices::m_QueryAudioDevices). Main thread. The sound libraries under PortAudio are
// quieted first (core/SoundLibraries.h).
#include "voice/VoiceServices.h"

#include <mutex>
#include <optional>

// None when PortAudio could not start.
std::optional<CAudioDeviceInfo> QueryAudioDevices();
// PortAudio's set-up, tear-down and device lists are not safe from two threads at once: held
// around each (never across a read or a write of a stream).
std::mutex& PortAudioLock();
