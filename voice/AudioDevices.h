#pragma once
// The sound devices as PortAudio reports them (the platform layer behind
// CVoiceServices::m_QueryAudioDevices). Main thread.
//
// The sound libraries under PortAudio (ALSA, JACK) write every device they fail to open to
// standard error; QuietSoundLibraries turns that off for the whole program, once.
#include "voice/VoiceServices.h"

#include <optional>

// None when PortAudio could not start.
std::optional<CAudioDeviceInfo> QueryAudioDevices();
void QuietSoundLibraries();
