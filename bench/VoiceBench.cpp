// A call's cost and delay, beside baselines of the same run.
//
// CPU: what one 20 ms frame costs on one core on each side of a call, for each mode at
// complexity 4 and 10 (10 frames per packet, the default), as a share of the frame's own 20 ms:
//  - send: gain, Speex encoding, and a tenth of a packet's cipher; beside the bare encoder;
//  - receive: a tenth of a packet's decipher and frame-table check, Speex decoding and gain
//    (DecodeVoicePacket, as the connect thread plays); beside the bare decoder.
// The goal is below 15 % of a core at complexity 4. Every figure is the best of five rounds.
//
// Latency: two calls' worth of threads over loopback (alice on 127.0.0.2, bob on 127.0.0.3),
// the real connect and audio threads with null sound devices that keep the pace of the sound:
// from the start of a frame's capture at alice to the start of its playing at bob, beside what
// the call's settings ask for by themselves, the packetisation (frames per packet × 20 ms) plus
// the buffer length (goal: at most 1.1 times that).
//
// Usage: xvfb-run -a voice_bench [scale]   (scale < 1 shortens the run, e.g. 0.2 for a smoke run;
// without a display the latency is left out)
#include "bench/BenchWindows.h"
#include "core/CryptoKeys.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/ContactList.h"
#include "voice/AudioStreams.h"
#include "voice/UdpSocket.h"
#include "voice/VoiceCallRules.h"
#include "voice/VoiceCallThreads.h"
#include "voice/VoiceChatSession.h"
#include "voice/VoiceCodec.h"
#include "voice/VoicePacket.h"
#include "voice/VoicePlayback.h"
#include "voice/VoiceServices.h"
#include "voice/VoiceWorkerThread.h"

#include <arpa/inet.h>
#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FrameMicroseconds = 20000.0;
constexpr int FramesPerPacket = 10;
constexpr char Key[] = "0123456789abcdef";

double ThreadCpuMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Speech-like sound: a tone with overtones whose loudness moves.
std::vector<std::int16_t> MakeSound(int rate, double seconds)
{
    const double pi = std::acos(-1.0);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double value = 6000 * (0.6 + 0.4 * std::sin(2 * pi * 3 * t)) *
                             (std::sin(2 * pi * 220 * t) + 0.5 * std::sin(2 * pi * 660 * t) + 0.25 * std::sin(2 * pi * 1700 * t));
        samples[i] = static_cast<std::int16_t>(value);
    }
    return samples;
}

struct CCpuFigures
{
    double m_Send = 1e30;
    double m_Encoder = 1e30;
    double m_Receive = 1e30;
    double m_Decoder = 1e30;
};

// One round of each: microseconds of CPU per frame.
void MeasureCpuRound(int mode, int complexity, const std::vector<std::int16_t>& sound, CCpuFigures& best)
{
    CCryptoKeys keys;
    keys.SetSessionKey(Key);
    CVoiceEncoderSettings settings;
    settings.m_BitrateBps = GetInitialBitrate(mode) * 1000;
    settings.m_Complexity = complexity;
    const std::size_t frameSamples = static_cast<std::size_t>(GetVoiceFrameSamples(mode));
    const std::size_t frames = sound.size() / frameSamples;
    std::vector<std::int16_t> samples(frameSamples);
    std::uint8_t encoded[VoiceMaxFrameData];

    // The bare encoder.
    {
        CSpeexEncoder encoder(mode);
        encoder.Apply(settings);
        const double start = ThreadCpuMicroseconds();
        for (std::size_t f = 0; f < frames; ++f) {
            std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(f * frameSamples), frameSamples, samples.begin());
            encoder.Encode(samples.data(), encoded, sizeof encoded);
        }
        best.m_Encoder = std::min(best.m_Encoder, (ThreadCpuMicroseconds() - start) / static_cast<double>(frames));
    }
    // The send path, keeping its packets for the receive path.
    std::vector<std::vector<std::uint8_t>> packets;
    {
        CSpeexEncoder encoder(mode);
        encoder.Apply(settings);
        CVoiceAudioPacket packet(CVoicePacketHeader{101, 202, 0, VoiceProtocolVersion, 296});
        packets.reserve(frames / FramesPerPacket + 1);
        const double start = ThreadCpuMicroseconds();
        for (std::size_t f = 0; f < frames; ++f) {
            std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(f * frameSamples), frameSamples, samples.begin());
            ApplyVoiceGain(samples.data(), samples.size(), 25);
            const std::size_t room = VoiceMaxFrameData - packet.GetDataLength();
            packet.AppendFrame(encoded, encoder.Encode(samples.data(), encoded, room));
            if (packet.GetFrameCount() < FramesPerPacket)
                continue;
            std::uint8_t* bytes = packet.Seal();
            ApplyVoicePacketCipher(keys, bytes, packet.GetSize(), true);
            packets.emplace_back(bytes, bytes + packet.GetSize());
            packet.Reset();
        }
        best.m_Send = std::min(best.m_Send, (ThreadCpuMicroseconds() - start) / static_cast<double>(frames));
    }
    // The bare decoder, on the frames of the same packets.
    {
        CSpeexDecoder decoder(mode);
        std::size_t decoded = 0;
        std::vector<std::vector<std::uint8_t>> plain = packets;
        for (auto& bytes : plain)
            ApplyVoicePacketCipher(keys, bytes.data(), bytes.size(), false);
        const double start = ThreadCpuMicroseconds();
        for (const auto& bytes : plain) {
            const auto audio = ReadVoiceAudio(bytes.data(), bytes.size());
            for (int k = 1; audio && k <= audio->m_FrameCount; ++k, ++decoded)
                decoder.Decode(audio->FrameData(k), audio->FrameSize(k), samples.data());
        }
        best.m_Decoder = std::min(best.m_Decoder, (ThreadCpuMicroseconds() - start) / static_cast<double>(decoded));
    }
    // The receive path.
    {
        CSpeexDecoder decoder(mode);
        std::size_t played = 0;
        const double start = ThreadCpuMicroseconds();
        for (auto& bytes : packets)
            DecodeVoicePacket(bytes.data(), bytes.size(), keys, decoder, samples, 25, false,
                              [&played](const std::int16_t*, std::size_t, int, const CPlayedPacket&) { ++played; });
        best.m_Receive = std::min(best.m_Receive, (ThreadCpuMicroseconds() - start) / static_cast<double>(played));
    }
}

void RunCpu(double scale)
{
    const char* names[] = {"narrowband", "wideband", "ultra-wide"};
    std::printf("CPU per 20 ms frame, one core, %d frames per packet (best of 5)\n", FramesPerPacket);
    std::printf("%-11s %5s | %9s %7s %9s %7s | %9s %7s %9s %7s\n", "mode", "cplx", "send us", "cpu %", "encoder",
                "cpu %", "recv us", "cpu %", "decoder", "cpu %");
    bool withinGoal = true;
    for (int mode : {SpeexNarrowband, SpeexWideband, SpeexUltraWideband}) {
        const std::vector<std::int16_t> sound = MakeSound(GetSampleRate(mode), std::max(1.0, 10.0 * scale));
        for (int complexity : {4, 10}) {
            CCpuFigures best;
            for (int round = 0; round < 5; ++round)
                MeasureCpuRound(mode, complexity, sound, best);
            const auto share = [](double microseconds) { return 100.0 * microseconds / FrameMicroseconds; };
            std::printf("%-11s %5d | %9.1f %7.2f %9.1f %7.2f | %9.1f %7.2f %9.1f %7.2f\n", names[mode], complexity,
                        best.m_Send, share(best.m_Send), best.m_Encoder, share(best.m_Encoder), best.m_Receive,
                        share(best.m_Receive), best.m_Decoder, share(best.m_Decoder));
            if (complexity == 4)
                withinGoal = withinGoal && share(best.m_Send) + share(best.m_Receive) < 15.0;
        }
    }
    std::printf("goal: send and receive together below 15 %% of a core at complexity 4: %s\n\n",
                withinGoal ? "met" : "MISSED");
}

// ---- latency ----

std::uint32_t Address(const char* text)
{
    return ::inet_addr(text);
}

// When alice's frames began to be captured and bob's began to play, in order.
struct CTimeline
{
    std::mutex m_Lock;
    std::vector<Clock::time_point> m_Captured;
    std::vector<Clock::time_point> m_Played;
};

std::unique_ptr<CClientCore> MakeAccount(const std::string& name, std::int32_t id, int framesPerPacket, int buffer)
{
    CClientCoreEnvironment environment;
    environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
    auto account = std::make_unique<CClientCore>(name, "secret", true, false, "login.invalid", 0, true, 10, 120,
                                                 environment);
    account->SetUserId(id);
    CVoicePreferences& voice = account->GetPreferences().m_Voice;
    voice.m_StunServer.clear();
    voice.m_FramesPerPacket = framesPerPacket;
    voice.m_Latency = buffer;
    return account;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct CLatency
{
    double m_Mean = 0;
    double m_Max = 0;
    std::size_t m_Frames = 0;
    bool m_Aligned = false;
};

// One call of `seconds` in wideband; the delay of each frame that bob played.
CLatency MeasureLatency(int framesPerPacket, int buffer, double seconds)
{
    CTimeline timeline;
    // Alice's capture and bob's playing are timed; the other two streams are plain null ones.
    const auto timeOf = [&timeline](std::int32_t timedAccount, std::vector<Clock::time_point> CTimeline::*times,
                                    std::int32_t account) {
        std::function<void(Clock::time_point)> hook;
        if (account == timedAccount)
            hook = [&timeline, times](Clock::time_point start) {
                std::lock_guard<std::mutex> lock(timeline.m_Lock);
                (timeline.*times).push_back(start);
            };
        return hook;
    };
    CVoiceServices& services = GetVoiceServices();
    services.m_OpenAudioInput = [timeOf](const CAudioStreamRequest& request) {
        CNullAudioHooks hooks;
        hooks.m_Captured = timeOf(101, &CTimeline::m_Captured, request.m_AccountId);
        return MakeNullAudioInput(request, hooks);
    };
    services.m_OpenAudioOutput = [timeOf](const CAudioStreamRequest& request) {
        CNullAudioHooks hooks;
        hooks.m_Played = timeOf(202, &CTimeline::m_Played, request.m_AccountId);
        return MakeNullAudioOutput(request, hooks);
    };

    auto alice = MakeAccount("alice", 101, framesPerPacket, buffer);
    auto bob = MakeAccount("bob", 202, framesPerPacket, buffer);
    alice->GetContactList().AddContact("bob", 202, "Friends", "Bob", false, 'D', 0, false, 'D', 'D', -1, 0);
    bob->GetContactList().AddContact("alice", 101, "Friends", "Alice", false, 'D', 0, false, 'D', 'D', -1, 0);
    alice->GetContactList().FindContact(202)->SetAddress(Address("127.0.0.3"), false);
    bob->GetContactList().FindContact(101)->SetAddress(Address("127.0.0.2"), false);

    const std::string callId = "alicebob1700000000";
    auto caller = std::make_shared<CVoiceChatSession>(*alice, alice->GetContactList().FindContact(202), callId,
                                                      SpeexModeUnknown, nullptr);
    auto callee = std::make_shared<CVoiceChatSession>(*bob, bob->GetContactList().FindContact(101), callId,
                                                      SpeexWideband, nullptr);
    caller->Start(Key, SpeexWideband);
    callee->Start(Key, SpeexModeUnknown);
    // Both have sent their (empty) STUN port by now; each hears the other's.
    caller->SetPeerStunPort(0);
    callee->SetPeerStunPort(0);
    CLatency latency;
    if (!WaitFor([&] { return caller->GetState() == 4 && callee->GetState() == 4; }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "the path was not confirmed\n");
        caller->HangUp();
        callee->HangUp();
        WaitForVoiceThreads(std::chrono::seconds(20));
        return latency;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    caller->HangUp();
    WaitFor([&] { return caller->GetState() == 5 && callee->GetState() == 5; }, std::chrono::seconds(20));
    WaitForVoiceThreads(std::chrono::seconds(20));

    // Bob plays alice's frames in the order she captured them; every packet sent arrived.
    const CVoiceChatSession::CStatistics sent = caller->GetStatistics();
    const CVoiceChatSession::CStatistics received = callee->GetStatistics();
    latency.m_Aligned = received.m_PacketsReceived == sent.m_PacketsSent;
    std::lock_guard<std::mutex> lock(timeline.m_Lock);
    latency.m_Frames = std::min(timeline.m_Played.size(), timeline.m_Captured.size());
    double sum = 0;
    for (std::size_t i = 0; i < latency.m_Frames; ++i) {
        const double milliseconds =
            std::chrono::duration<double, std::milli>(timeline.m_Played[i] - timeline.m_Captured[i]).count();
        sum += milliseconds;
        latency.m_Max = std::max(latency.m_Max, milliseconds);
    }
    latency.m_Mean = latency.m_Frames ? sum / static_cast<double>(latency.m_Frames) : 0;
    return latency;
}

bool RunLatency(double scale)
{
    // A port free on both addresses, the voice port of both.
    for (int attempt = 0; attempt < 20; ++attempt) {
        CUdpSocket first(0, Address("127.0.0.2"), 0);
        CUdpSocket second(0, Address("127.0.0.3"), first.GetLocalPort());
        if (first.IsOpen() && second.IsOpen()) {
            GetVoiceNetworkSettings().VoicePort = first.GetLocalPort();
            break;
        }
    }
    CPeerNetworkSettings& network = GetPeerNetworkSettings();
    network.AccountAddresses[101] = Address("127.0.0.2");
    network.AccountAddresses[202] = Address("127.0.0.3");
    CVoiceServices& services = GetVoiceServices();
    services.m_QueryAudioDevices = [] { return CAudioDeviceInfo{1, 0, 0, {{"null", 1, 1}}}; };
    InstallVoiceCallThreads(services);

    std::printf("one-way latency over loopback, wideband, null sound devices\n");
    std::printf("%6s %7s | %9s %9s %7s | %11s | %6s\n", "frames", "buffer", "mean ms", "max ms", "frames",
                "asked ms", "ratio");
    bool withinGoal = true;
    const double seconds = std::max(1.0, 4.0 * scale);
    for (int framesPerPacket : {5, 10, 20})
        for (int buffer : {25, 100}) {
            const CLatency latency = MeasureLatency(framesPerPacket, buffer, seconds);
            const double asked = framesPerPacket * 20.0 + buffer;
            const double ratio = asked > 0 ? latency.m_Mean / asked : 0;
            withinGoal = withinGoal && latency.m_Frames > 0 && latency.m_Aligned && ratio <= 1.1;
            std::printf("%6d %7d | %9.1f %9.1f %7zu | %11.0f | %6.2f%s\n", framesPerPacket, buffer, latency.m_Mean,
                        latency.m_Max, latency.m_Frames, asked, ratio,
                        latency.m_Aligned ? "" : "  (a packet was dropped: frames not matched)");
        }
    std::printf("goal: mean at most 1.1 times packetisation plus buffer: %s\n", withinGoal ? "met" : "MISSED");
    return withinGoal;
}

} // namespace

int main(int argc, char** argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    RunCpu(scale);
    // The accounts' preferences (their fonts) need the desktop.
    if (!StartWindowToolkit(argv[0])) {
        std::printf("latency left out: no display (run under xvfb-run -a)\n");
        return 0;
    }
    const bool met = RunLatency(scale);
    wxEntryCleanup();
    return met ? 0 : 1;
}
