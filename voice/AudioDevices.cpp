/*
 * Takes a snapshot of PortAudio's device list between one Pa_Initialize and its Pa_Terminate,
 * under a process-wide lock that the streams in voice/AudioStreams.cpp take too.
 */
#include "voice/AudioDevices.h"

#include "core/SoundLibraries.h"

#include <portaudio.h>

#include <mutex>

std::mutex& PortAudioLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<CAudioDeviceInfo> QueryAudioDevices()
{
    QuietSoundLibraries();
    std::lock_guard<std::mutex> lock(PortAudioLock());
    if (Pa_Initialize() != paNoError)
        return std::nullopt;
    CAudioDeviceInfo devices;
    devices.m_Count = Pa_GetDeviceCount();
    devices.m_DefaultInput = Pa_GetDefaultInputDevice();
    devices.m_DefaultOutput = Pa_GetDefaultOutputDevice();
    for (int device = 0; device < devices.m_Count; ++device) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        CAudioDeviceEntry entry;
        if (info) {
            entry.m_Name = info->name ? info->name : "";
            entry.m_InputChannels = info->maxInputChannels;
            entry.m_OutputChannels = info->maxOutputChannels;
        }
        // Added even without info, so an entry's index remains PortAudio's device number.
        devices.m_Devices.push_back(entry);
    }
    Pa_Terminate();
    // A negative count is a PortAudio error code, for which the loop above ran zero times.
    if (devices.m_Count < 0)
        return std::nullopt;
    return devices;
}
