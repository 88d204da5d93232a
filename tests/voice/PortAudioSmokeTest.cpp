// The PortAudio streams of a call on a machine without sound hardware: ALSA's null device from
// an ".asoundrc" in a home of the test's own, and no device at all. Each runs in a process of its
// own, since ALSA reads its configuration once per process. Without a device, neither the voice
// path nor the alert player lets a sound library write to standard error.
#include "core/SoundPlayer.h"
#include "voice/AudioDevices.h"
#include "voice/AudioStreams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs `body` in a home whose ".asoundrc" holds the text and exits with its result; for the
// process that runs the test's body.
[[noreturn]] void ExitWithAsoundrc(const std::string& text, int (*body)())
{
    char pattern[] = "/tmp/talvera-alsa-home-XXXXXX";
    if (!::mkdtemp(pattern))
        std::exit(3);
    const std::string home = pattern;
    std::ofstream(home + "/.asoundrc") << text;
    ::setenv("HOME", home.c_str(), 1);
    const int result = body();
    std::remove((home + "/.asoundrc").c_str());
    ::rmdir(home.c_str());
    std::exit(result);
}

CAudioStreamRequest Request(int rate)
{
    CAudioStreamRequest request;
    request.m_SampleRate = rate;
    request.m_FrameSamples = rate / 50;
    request.m_BufferMs = 50;
    return request;
}

// 0 when the default devices take a call's streams at every rate.
int TalkOnTheDefaultDevices()
{
    const std::optional<CAudioDeviceInfo> devices = QueryAudioDevices();
    if (!devices || devices->m_DefaultInput < 0 || devices->m_DefaultOutput < 0)
        return 10;
    for (int rate : {8000, 16000, 32000}) {
        const CAudioStreamRequest request = Request(rate);
        std::unique_ptr<CAudioInput> input = OpenPortAudioInput(request);
        std::unique_ptr<CAudioOutput> output = OpenPortAudioOutput(request);
        if (!input || !output)
            return 11;
        std::vector<std::int16_t> frame(static_cast<std::size_t>(request.m_FrameSamples), 1);
        for (int i = 0; i < 3; ++i)
            if (!input->Read(frame.data(), frame.size()) || !output->Write(frame.data(), frame.size()))
                return 12;
    }
    return 0;
}

class PortAudioSmokeTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PortAudioSmokeTest, ACallsStreamsOpenOnTheNullDevice)
{
    EXPECT_EXIT(ExitWithAsoundrc("pcm.!default { type plug slave.pcm \"null\" }\n", TalkOnTheDefaultDevices),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(PortAudioSmokeTest, WithoutADeviceTheStreamsDoNotOpen)
{
    // The default device names hardware the machine does not have.
    EXPECT_EXIT(ExitWithAsoundrc("pcm.!default { type hw card 9 }\n",
                                 [] {
                                     const CAudioStreamRequest request = Request(16000);
                                     return !OpenPortAudioInput(request) && !OpenPortAudioOutput(request) ? 0 : 1;
                                 }),
                ::testing::ExitedWithCode(0), "");
}

// A default device on a card that no machine has: ALSA says so on standard error each time a
// library opens it, unless it was quieted.
constexpr char kMissingCard[] = "pcm.!default \"hw:TalveraNoCard\"\n";
constexpr char kOwnLine[] = "the program's own line\n";

bool IsModuleLoaded(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find(name) != std::string::npos;
}

// An alert through the program's player, on libcanberra's ALSA output whatever else is installed.
// It cannot play, but it must have reached the output module.
int PlayAlert()
{
    ::setenv("CANBERRA_DRIVER", "alsa", 1);
    if (GetSoundPlayer().Play(TALVERA_SOURCE_DIR "/tests/data/fuzz/WaveHeaderFuzz/pcm-16"))
        return 20;
    return IsModuleLoaded("/libcanberra-alsa.so") ? 0 : 21;
}

// The Voice page's device list and a call's speakers.
int UseVoiceDevices()
{
    if (!QueryAudioDevices())
        return 22;
    return OpenPortAudioOutput(Request(16000)) ? 23 : 0;
}

template <int (*First)(), int (*Second)()>
int InTurn()
{
    int result = First();
    if (result == 0)
        result = Second();
    std::fputs(kOwnLine, stderr);
    return result;
}

TEST_F(PortAudioSmokeTest, WithoutADeviceTheSoundLibrariesWriteNothing)
{
    struct Case
    {
        const char* m_Name;
        int (*m_Run)();
    };
    const Case kCases[] = {
        {"an alert first", InTurn<PlayAlert, UseVoiceDevices>},
        {"the voice path first", InTurn<UseVoiceDevices, PlayAlert>},
    };
    using ::testing::AllOf;
    using ::testing::ContainsRegex;
    using ::testing::HasSubstr;
    using ::testing::Not;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        EXPECT_EXIT(ExitWithAsoundrc(kMissingCard, c.m_Run), ::testing::ExitedWithCode(0),
                    AllOf(HasSubstr(kOwnLine), Not(HasSubstr("ALSA lib")), Not(ContainsRegex("[Jj]ack"))));
    }
}

} // namespace
