#include "core/SoundLibraries.h"

#include <dlfcn.h>

#include <mutex>

namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
void IgnoreJackText(const char*) {}

// A handler counts only in the instance of the library it was given to. libcanberra and ALSA load
// their output modules privately, where a global look-up cannot see the libraries those modules
// bring in; loaded here first and never closed, a library is the very instance they get later.
// Null when it is not installed.
void* KeepLibrary(const char* name)
{
    return ::dlopen(name, RTLD_LAZY | RTLD_LOCAL);
}

} // namespace

void QuietSoundLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using AlsaHandlerSetter = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
        using JackHandlerSetter = void (*)(void (*)(const char*));
        if (void* alsa = KeepLibrary("libasound.so.2"))
            if (auto set = reinterpret_cast<AlsaHandlerSetter>(::dlsym(alsa, "snd_lib_error_set_handler")))
                set(IgnoreAlsaError);
        if (void* jack = KeepLibrary("libjack.so.0"))
            for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
                if (auto set = reinterpret_cast<JackHandlerSetter>(::dlsym(jack, name)))
                    set(IgnoreJackText);
    });
}
