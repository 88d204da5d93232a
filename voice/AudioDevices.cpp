#include "voice/AudioDevices.h"

#include <portaudio.h>

#include <dlfcn.h>

#include <mutex>

namespace {

// Only looked up: the program links neither library itself.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
void IgnoreJackText(const char*) {}

} // namespace

void QuietSoundLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using AlsaHandlerSetter = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
        using JackHandlerSetter = void (*)(void (*)(const char*));
        if (auto alsa = reinterpret_cast<AlsaHandlerSetter>(::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
            alsa(IgnoreAlsaError);
        for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
            if (auto jack = reinterpret_cast<JackHandlerSetter>(::dlsym(RTLD_DEFAULT, name)))
                jack(IgnoreJackText);
    });
}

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
        devices.m_Devices.push_back(entry);
    }
    Pa_Terminate();
    if (devices.m_Count < 0)
        return std::nullopt;
    return devices;
}
