// A call's two worker threads against a peer played by the test over loopback: alice's call (the
// real connect and audio threads, the account of the dispatcher bench) on 127.0.0.2 and bob's
// side, a plain UDP socket on 127.0.0.3 that speaks the datagrams by hand. Covered: the path
// negotiation as caller and callee, its failures, what counts as the peer, and the audio both
// ways (mutes, bitrate announcements, bad packets, the newest packet first, goodbye, silence).
#include "VoiceAudioSupport.h"
#include "VoiceTestSupport.h"

#include "core/CryptoKeys.h"
#include "peer/DirectConnectionServices.h"
#include "tests/session/DispatcherFixture.h"
#include "voice/VoiceCallRules.h"
#include "voice/VoiceCallThreads.h"
#include "voice/VoiceCodec.h"
#include "voice/VoicePacket.h"
#include "voice/VoiceSeams.h"

#include <arpa/inet.h>

#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using namespace VoiceTest;
using DispatchTest::kBob;
using DispatchTest::kOwnId;
using TestSupport::PumpUntil;
using Clock = std::chrono::steady_clock;

constexpr char kKey[] = "key202";
constexpr auto kWait = 20s;

std::uint32_t Address(const char* text)
{
    return ::inet_addr(text);
}

// Bob's end: a socket and the datagrams of his side of the call, written by hand.
class CFakePeer
{
public:
    CFakePeer(std::uint32_t address, std::uint16_t port) : m_Socket(0, address, port) {}

    bool IsOpen() const { return m_Socket.IsOpen(); }
    std::uint16_t GetPort() const { return m_Socket.GetLocalPort(); }
    void SetCall(std::int32_t callIdInt) { m_Header.m_CallIdInt = callIdInt; }
    CVoicePacketHeader& Header() { return m_Header; }

    void SendSignal(const CVoiceSignal& signal, std::uint16_t port)
    {
        const auto bytes = BuildVoiceSignal(m_Header, signal);
        Send(bytes.data(), bytes.size(), port);
    }
    void Send(const void* data, std::size_t size, std::uint16_t port)
    {
        m_Socket.SendTo(data, size, {Address("127.0.0.2"), port});
    }
    // The next datagram within the wait; empty on none.
    std::vector<std::uint8_t> Receive(std::chrono::milliseconds wait, CUdpAddress* from = nullptr)
    {
        std::vector<std::uint8_t> bytes(VoiceReceiveCapacity);
        const int size = m_Socket.ReceiveWithin(bytes.data(), bytes.size(), wait, from);
        bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return bytes;
    }

    // An audio packet of `frames` frames of the tone (at the mode's rate), announcing `announced`.
    std::vector<std::uint8_t> MakeAudio(int mode, int frames, int announced = 0)
    {
        if (!m_Encoder || m_EncoderMode != mode) {
            m_Encoder = std::make_unique<CSpeexEncoder>(mode);
            CVoiceEncoderSettings settings;
            settings.m_BitrateBps = GetInitialBitrate(mode) * 1000;
            m_Encoder->Apply(settings);
            m_EncoderMode = mode;
            m_Tone = MakeTone(GetSampleRate(mode), 1.0);
            m_ToneAt = 0;
        }
        CVoiceAudioPacket packet(m_Header);
        const std::size_t frameSamples = static_cast<std::size_t>(m_Encoder->GetFrameSize());
        std::uint8_t frame[VoiceMaxFrameData];
        for (int k = 0; k < frames; ++k) {
            if (m_ToneAt + frameSamples > m_Tone.size())
                m_ToneAt = 0;
            packet.AppendFrame(frame, m_Encoder->Encode(m_Tone.data() + m_ToneAt, frame, sizeof frame));
            m_ToneAt += frameSamples;
        }
        packet.SetAnnouncedBitrate(announced);
        std::vector<std::uint8_t> bytes(packet.Seal(), packet.Seal() + packet.GetSize());
        CCryptoKeys keys;
        keys.SetSessionKey(kKey);
        ApplyVoicePacketCipher(keys, bytes.data(), bytes.size(), true);
        return bytes;
    }

private:
    CUdpSocket m_Socket;
    CVoicePacketHeader m_Header{kBob, kOwnId, 0, VoiceProtocolVersion, 0};
    std::unique_ptr<CSpeexEncoder> m_Encoder;
    int m_EncoderMode = -1;
    std::vector<std::int16_t> m_Tone;
    std::size_t m_ToneAt = 0;
};

// What bob's side heard of alice's audio.
struct CHeardAudio
{
    int m_Packets = 0;
    std::vector<int> m_Announced;
    std::vector<std::int16_t> m_Samples;
};

class VoiceThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_StandIns.Install();
        CVoiceServices& services = GetVoiceServices();
        services.m_FindCallHolder = [this](const CClientCore&) -> CVoiceCallHolder& { return m_Holder; };
        services.m_MakeConnectThread = nullptr;
        services.m_MakeAudioThread = nullptr;
        InstallVoiceCallThreads(services);
        services.m_OpenAudioOutput = m_Played.Opener();
        services.m_OpenAudioInput = [this](const CAudioStreamRequest& request) {
            return OpenWaveFileInput(m_TonePath, request);
        };
        InstallVoice();
        GetDispatchHandlers().m_GetSessionKeyText = [](CDirectConnectionBase&) { return std::string(kKey); };
        Account().GetPreferences().m_Voice.m_StunServer.clear();

        char pattern[] = "/tmp/talvera-voice-tone-XXXXXX";
        const int file = ::mkstemp(pattern);
        ASSERT_GE(file, 0);
        ::close(file);
        m_TonePath = pattern;
        ASSERT_TRUE(WriteWaveSamples(m_TonePath, MakeTone(8000, 2.0), 8000));

        m_SavedPeerNetwork = GetPeerNetworkSettings();
        GetPeerNetworkSettings().AccountAddresses[kOwnId] = Address("127.0.0.2");
        Bob()->SetAddress(Address("127.0.0.3"), false);
        for (int attempt = 0; attempt < 20 && !m_Peer; ++attempt) {
            CUdpSocket probe(0, Address("127.0.0.2"), 0);
            auto peer = std::make_unique<CFakePeer>(Address("127.0.0.3"), probe.GetLocalPort());
            if (probe.IsOpen() && peer->IsOpen()) {
                m_Port = probe.GetLocalPort();
                m_Peer = std::move(peer);
            }
        }
        ASSERT_TRUE(m_Peer) << "no UDP port free on both addresses";
        CVoiceNetworkSettings& network = GetVoiceNetworkSettings();
        network.VoicePort = m_Port;
        network.SignalRetryPause = 20ms;
    }

    void TearDown() override
    {
        m_Holder.HangUp();
        if (m_Script.joinable())
            m_Script.join();
        m_StandIns.Clear({&m_Holder});
        GetPeerNetworkSettings() = m_SavedPeerNetwork;
        std::remove(m_TonePath.c_str());
    }

    CClientCore& Account() { return *m_Bench.m_Account; }
    ContactPtr Bob() { return m_Bench.Contact(kBob); }
    std::shared_ptr<CVoiceChatSession> Session() { return m_Holder.GetSession(); }
    int State() { return Session() ? Session()->GetState() : -1; }
    bool WaitForState(int state) { return PumpUntil([&] { return State() == state; }, kWait); }
    bool StunPortSent()
    {
        for (const std::string& sent : m_Bench.SentTexts())
            if (sent.find("VoiceChatSTUN") != std::string::npos)
                return true;
        return false;
    }

    // Alice calls (or, as callee, has accepted) in the mode; the threads run until her STUN port
    // is out, then bob's port arrives: the path is being confirmed.
    void StartCall(bool caller, int mode, int peerStunPort)
    {
        m_Bench.Connect(kBob);
        if (caller) {
            ASSERT_TRUE(m_Holder.StartVoiceChat(Account(), Bob(), nullptr));
            ASSERT_TRUE(m_Holder.OnAccepted(kKey, mode));
        } else {
            ASSERT_TRUE(m_Holder.AcceptVoiceChat(Account(), Bob(), "bobalice1700000000", mode));
            ASSERT_TRUE(m_Holder.OnAccepted(kKey, -1));
        }
        m_Peer->SetCall(Session()->GetCallIdInt());
        ASSERT_TRUE(PumpUntil([this] { return StunPortSent(); }, kWait));
        ASSERT_TRUE(m_Holder.OnStunPort(peerStunPort));
    }

    // Bob's side runs in a thread of its own while the test pumps the main thread.
    void RunPeer(std::function<void()> script)
    {
        m_ScriptDone = false;
        m_Script = std::thread([this, script = std::move(script)] {
            script();
            m_ScriptDone = true;
        });
    }
    bool WaitForPeer()
    {
        const bool done = PumpUntil([this] { return m_ScriptDone.load(); }, kWait);
        if (m_Script.joinable())
            m_Script.join();
        return done;
    }

    // Bob as callee: answers signals 1 with signal 2 (from the socket they reached) until signal 3.
    // Returns signal 3's echoed port, 0 when none came.
    static int AnswerAsCallee(std::vector<CFakePeer*> sockets, std::uint16_t alicePort)
    {
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline) {
            for (CFakePeer* socket : sockets) {
                const std::vector<std::uint8_t> bytes = socket->Receive(20ms);
                const auto signal = ReadVoiceSignal(bytes.data(), bytes.size());
                if (!signal)
                    continue;
                if (signal->m_Number == 1)
                    socket->SendSignal({2, alicePort, signal->m_SentToPort}, alicePort);
                else if (signal->m_Number == 3)
                    return signal->m_EchoedPort;
            }
        }
        return 0;
    }

    // Alice talks to bob, who answers as callee on his voice port (the call may end soon after,
    // when the test makes silence short).
    void Talk(int mode)
    {
        StartCall(true, mode, 0);
        RunPeer([this] { m_EchoedToAlice = AnswerAsCallee({m_Peer.get()}, m_Port); });
        ASSERT_TRUE(WaitForPeer());
        ASSERT_TRUE(PumpUntil([this] { return State() >= CVoiceChatSession::STATE_TALKING; }, kWait));
    }

    // Whatever waits at bob's socket is read away.
    static void Drain(CFakePeer& bob)
    {
        while (!bob.Receive(0ms).empty()) {
        }
    }

    // Alice's audio as bob hears it on the socket, for a while.
    static CHeardAudio Hear(CFakePeer& bob, int mode, int packets)
    {
        CHeardAudio heard;
        CCryptoKeys keys;
        keys.SetSessionKey(kKey);
        CSpeexDecoder decoder(mode);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(decoder.GetFrameSize()));
        const auto deadline = Clock::now() + kWait;
        while (heard.m_Packets < packets && Clock::now() < deadline) {
            std::vector<std::uint8_t> bytes = bob.Receive(100ms);
            if (bytes.size() <= VoiceSignalSize)
                continue;
            if (!ApplyVoicePacketCipher(keys, bytes.data(), bytes.size(), false))
                continue;
            const auto audio = ReadVoiceAudio(bytes.data(), bytes.size());
            if (!audio)
                continue;
            ++heard.m_Packets;
            heard.m_Announced.push_back(audio->m_AnnouncedBitrate);
            for (int k = 1; k <= audio->m_FrameCount; ++k) {
                decoder.Decode(audio->FrameData(k), audio->FrameSize(k), samples.data());
                heard.m_Samples.insert(heard.m_Samples.end(), samples.begin(), samples.end());
            }
        }
        return heard;
    }

    // Declared first: the bench's account outlives every session and window.
    DispatchTest::CDispatchBench m_Bench;
    CVoiceStandIns m_StandIns;
    CVoiceCallHolder m_Holder;
    CPlayed m_Played;
    std::string m_TonePath;
    CPeerNetworkSettings m_SavedPeerNetwork;
    std::uint16_t m_Port = 0;
    std::unique_ptr<CFakePeer> m_Peer;
    std::thread m_Script;
    std::atomic<bool> m_ScriptDone{false};
    int m_EchoedToAlice = 0;
    std::atomic<bool> m_GaveUpUnderFlood{true};
    std::atomic<int> m_SignalsTaken{0}; // signals of alice that a peer script read itself
};

TEST_F(VoiceThreadTest, TheCallerConfirmsThePathAndTalks)
{
    // A port of bob's router that nothing answers on (bound for a moment, then let go).
    const std::uint16_t deadPort = [] {
        CUdpSocket taken(0, Address("127.0.0.3"), 0);
        return taken.GetLocalPort();
    }();
    struct Case
    {
        const char* Label;
        bool Mapped;   // bob's router maps his voice socket to a port of its own
        bool DeadStun; // bob announces a STUN port where nothing answers
    };
    const Case kCases[] = {
        {"no STUN port", false, false},
        {"a dead STUN port", false, true},
        {"only the STUN port gets through", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        // Bob's mapped port: a second socket of his; his voice port then stays silent.
        CFakePeer mapped(Address("127.0.0.3"), 0);
        const int stunPort = c.Mapped ? mapped.GetPort() : c.DeadStun ? deadPort : 0;
        StartCall(true, SpeexWideband, stunPort);
        mapped.SetCall(Session()->GetCallIdInt());
        CFakePeer* answering = c.Mapped ? &mapped : m_Peer.get();
        RunPeer([&] { m_EchoedToAlice = AnswerAsCallee({answering}, m_Port); });
        ASSERT_TRUE(WaitForPeer());
        ASSERT_TRUE(WaitForState(CVoiceChatSession::STATE_TALKING));
        // Alice told bob the port he reached her on, and sends where he answered from.
        EXPECT_EQ(m_EchoedToAlice, m_Port);
        EXPECT_EQ(Session()->GetSendPort(), answering->GetPort());
        EXPECT_EQ(Session()->GetPeerStunPort(), 0);
        EXPECT_TRUE(Session()->IsPathConfirmed());
        EXPECT_TRUE(Session()->HasHeardPeer());

        // Her audio reaches that port: the tone, loud, and her first packet tells her bitrate.
        CHeardAudio heard;
        RunPeer([&] { heard = Hear(*answering, SpeexWideband, 3); });
        ASSERT_TRUE(WaitForPeer());
        ASSERT_EQ(heard.m_Packets, 3);
        EXPECT_EQ(heard.m_Announced.front(), GetInitialBitrate(SpeexWideband));
        EXPECT_GT(Rms(heard.m_Samples), 1000.0);

        // Her hang-up sends the goodbye there, and her call ends.
        ASSERT_TRUE(m_Holder.HangUp());
        std::vector<std::uint8_t> last;
        RunPeer([&] {
            for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
                last = answering->Receive(100ms);
                if (!last.empty() && last.size() <= VoiceGoodbyeSize)
                    break;
            }
        });
        ASSERT_TRUE(WaitForPeer());
        EXPECT_EQ(last, std::vector<std::uint8_t>(4, 0));
        ASSERT_TRUE(WaitForState(CVoiceChatSession::STATE_ENDED));
        ASSERT_TRUE(PumpUntil([] { return CountVoiceThreads() == 0; }, kWait));
        Drain(*m_Peer);
        m_StandIns.m_Now += 1;
    }
}

TEST_F(VoiceThreadTest, TheCalleeConfirmsThePath)
{
    StartCall(false, SpeexNarrowband, 0);
    int echoed = 0;
    RunPeer([&] {
        // Bob calls: signal 1 until alice answers with 2, then 3 with the port he reached her on.
        for (auto deadline = Clock::now() + 10s; Clock::now() < deadline && echoed == 0;) {
            m_Peer->SendSignal({1, m_Port, 0}, m_Port);
            const std::vector<std::uint8_t> bytes = m_Peer->Receive(100ms);
            const auto signal = ReadVoiceSignal(bytes.data(), bytes.size());
            if (signal && signal->m_Number == 2) {
                echoed = signal->m_EchoedPort;
                m_Peer->SendSignal({3, m_Port, signal->m_SentToPort}, m_Port);
            }
        }
    });
    ASSERT_TRUE(WaitForPeer());
    EXPECT_EQ(echoed, m_Port);
    ASSERT_TRUE(WaitForState(CVoiceChatSession::STATE_TALKING));
    EXPECT_EQ(Session()->GetSendPort(), m_Port);
}

TEST_F(VoiceThreadTest, APathThatIsNotConfirmedEndsTheCall)
{
    CVoiceNetworkSettings& network = GetVoiceNetworkSettings();
    network.SignalWait = 30ms;
    network.SignalRetryPause = 5ms;
    // Bob's answers from somewhere else than his own address.
    CFakePeer stranger(Address("127.0.0.4"), 0);
    struct Case
    {
        const char* Label;
        std::function<void(CFakePeer& bob, CFakePeer& stranger, std::int32_t callIdInt, std::uint16_t alicePort)> Answer;
        bool Heard;
    };
    const auto answerEverySignal = [](CFakePeer& from, std::uint16_t alicePort) {
        for (auto deadline = Clock::now() + 1s; Clock::now() < deadline;) {
            from.SendSignal({2, alicePort, alicePort}, alicePort);
            std::this_thread::sleep_for(5ms);
        }
    };
    const Case kCases[] = {
        {"nobody answers", [](CFakePeer&, CFakePeer&, std::int32_t, std::uint16_t) {}, false},
        {"bob is heard once, then no more",
         [this](CFakePeer& bob, CFakePeer&, std::int32_t, std::uint16_t alicePort) {
             // Once alice is trying: a peer thread that a busy machine starts late would answer
             // after she gave up. The signal read here still counts.
             const std::vector<std::uint8_t> first = bob.Receive(kWait);
             m_SignalsTaken = ReadVoiceSignal(first.data(), first.size()) ? 1 : 0;
             bob.SendSignal({0, 0, 0}, alicePort);
         },
         true},
        {"bob's signals never move the exchange on",
         [this](CFakePeer& bob, CFakePeer&, std::int32_t callIdInt, std::uint16_t alicePort) {
             // Until alice gives up: she must, while he still goes on.
             bob.SetCall(callIdInt);
             const auto deadline = Clock::now() + 20s;
             while (Session()->GetState() != CVoiceChatSession::STATE_ENDED && Clock::now() < deadline) {
                 bob.SendSignal({1, alicePort, 0}, alicePort);
                 std::this_thread::sleep_for(2ms);
             }
             m_GaveUpUnderFlood = Clock::now() < deadline;
         },
         true},
        {"the answers are for another call",
         [&](CFakePeer& bob, CFakePeer&, std::int32_t callIdInt, std::uint16_t alicePort) {
             bob.SetCall(callIdInt + 1);
             answerEverySignal(bob, alicePort);
         },
         false},
        {"the answers come from another address",
         [&](CFakePeer&, CFakePeer& other, std::int32_t callIdInt, std::uint16_t alicePort) {
             other.SetCall(callIdInt);
             answerEverySignal(other, alicePort);
         },
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        StartCall(true, SpeexNarrowband, 0);
        const std::int32_t callIdInt = Session()->GetCallIdInt();
        m_GaveUpUnderFlood = true;
        m_SignalsTaken = 0;
        RunPeer([&] { c.Answer(*m_Peer, stranger, callIdInt, m_Port); });
        ASSERT_TRUE(WaitForState(CVoiceChatSession::STATE_ENDED));
        ASSERT_TRUE(WaitForPeer());
        EXPECT_FALSE(Session()->IsPathConfirmed());
        EXPECT_EQ(Session()->HasHeardPeer(), c.Heard);
        EXPECT_TRUE(m_GaveUpUnderFlood);
        EXPECT_EQ(Session()->GetCallStartTime(), 0);

        // Alice tried ten times: signal 0 once, then signal 1 once per attempt.
        int signals = m_SignalsTaken;
        for (std::vector<std::uint8_t> bytes = m_Peer->Receive(0ms); !bytes.empty(); bytes = m_Peer->Receive(0ms))
            signals += ReadVoiceSignal(bytes.data(), bytes.size()) ? 1 : 0;
        if (c.Heard)
            EXPECT_GE(signals, 11);
        else
            EXPECT_EQ(signals, 11);
        ASSERT_TRUE(PumpUntil([] { return CountVoiceThreads() == 0; }, kWait));
        m_Peer->SetCall(0);
        m_StandIns.m_Now += 1;
    }
}

TEST_F(VoiceThreadTest, AHangUpWhileThePathIsConfirmedIsNoFailure)
{
    // Bob never answers; alice hangs up in the middle of her attempts.
    StartCall(true, SpeexNarrowband, 0);
    ASSERT_TRUE(PumpUntil([this] { return !m_Peer->Receive(100ms).empty(); }, kWait));
    ASSERT_TRUE(m_Holder.HangUp());
    ASSERT_TRUE(WaitForState(CVoiceChatSession::STATE_ENDED));
    EXPECT_TRUE(Session()->IsPathConfirmed());
    EXPECT_FALSE(Session()->HasHeardPeer());
    EXPECT_EQ(Session()->GetCallStartTime(), 0);
}

TEST_F(VoiceThreadTest, APeerThatNeverTellsItsPortDoesNotHoldTheCall)
{
    GetVoiceNetworkSettings().PeerStunBound = 100ms;
    m_Bench.Connect(kBob);
    ASSERT_TRUE(m_Holder.StartVoiceChat(Account(), Bob(), nullptr));
    ASSERT_TRUE(m_Holder.OnAccepted(kKey, SpeexNarrowband));
    ASSERT_TRUE(WaitForState(CVoiceChatSession::STATE_ENDED));
    EXPECT_FALSE(Session()->IsPathConfirmed());
    EXPECT_FALSE(Session()->HasHeardPeer());
}

TEST_F(VoiceThreadTest, MutedMicrophoneStillSendsAndShowsItsLevel)
{
    Talk(SpeexWideband);
    CHeardAudio loud;
    RunPeer([&] { loud = Hear(*m_Peer, SpeexWideband, 2); });
    ASSERT_TRUE(WaitForPeer());
    Session()->SetMicrophoneMuted(true);
    CHeardAudio muted;
    RunPeer([&] {
        // What was sent before the mute, and the packet begun before it.
        Drain(*m_Peer);
        Hear(*m_Peer, SpeexWideband, 1);
        muted = Hear(*m_Peer, SpeexWideband, 3);
    });
    ASSERT_TRUE(WaitForPeer());
    ASSERT_EQ(muted.m_Packets, 3);
    EXPECT_GT(Rms(loud.m_Samples), 1000.0);
    EXPECT_LT(Rms(muted.m_Samples), 100.0);
    EXPECT_GT(Session()->GetMyLevel(), 0);
    // The audio thread counts a packet once its send has returned, which may be after bob heard it.
    EXPECT_TRUE(PumpUntil([this] { return Session()->GetStatistics().m_PacketsSent >= 6; }, kWait))
        << Session()->GetStatistics().m_PacketsSent;
}

TEST_F(VoiceThreadTest, IncomingAudioPlaysAndMutingKeepsItsLevel)
{
    Talk(SpeexWideband);
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "heard");
        Session()->SetIncomingMuted(muted);
        const int before = m_Played.Frames();
        const std::size_t from = m_Played.Samples().size();
        for (int i = 0; i < 3; ++i) {
            const std::vector<std::uint8_t> packet = m_Peer->MakeAudio(SpeexWideband, 10);
            m_Peer->Send(packet.data(), packet.size(), m_Port);
            ASSERT_TRUE(PumpUntil([&] { return m_Played.Frames() >= before + 10 * (i + 1); }, kWait));
        }
        const std::vector<std::int16_t> samples = m_Played.Samples();
        const double rms = Rms(samples.data() + from, samples.size() - from);
        if (muted)
            EXPECT_EQ(rms, 0.0);
        else
            EXPECT_GT(rms, 1000.0);
        EXPECT_GT(Session()->GetIncomingLevel(), 0);
    }
    // A packet counts once its last frame has been played, after the write the test saw.
    ASSERT_TRUE(PumpUntil([this] { return Session()->GetStatistics().m_PacketsReceived >= 6; }, kWait));
    EXPECT_EQ(Session()->GetStatistics().m_PacketsReceived, 6);
}

TEST_F(VoiceThreadTest, PacketsThatDoNotCountAreNotPlayed)
{
    Talk(SpeexNarrowband);
    CFakePeer stranger(Address("127.0.0.4"), 0);
    stranger.SetCall(Session()->GetCallIdInt());
    CFakePeer otherPort(Address("127.0.0.3"), 0);
    otherPort.SetCall(Session()->GetCallIdInt());

    struct Case
    {
        const char* Label;
        std::function<void()> Send;
    };
    const Case kCases[] = {
        {"a frame table past its data",
         [&] {
             std::vector<std::uint8_t> packet = m_Peer->MakeAudio(SpeexNarrowband, 2);
             // Deciphered, the frame count would read 21.
             CCryptoKeys keys;
             keys.SetSessionKey(kKey);
             ApplyVoicePacketCipher(keys, packet.data(), packet.size(), false);
             packet[108] = 21;
             ApplyVoicePacketCipher(keys, packet.data(), packet.size(), true);
             m_Peer->Send(packet.data(), packet.size(), m_Port);
         }},
        {"cut short",
         [&] {
             std::vector<std::uint8_t> packet = m_Peer->MakeAudio(SpeexNarrowband, 2);
             m_Peer->Send(packet.data(), packet.size() - 1, m_Port);
         }},
        {"from another address",
         [&] {
             const std::vector<std::uint8_t> packet = stranger.MakeAudio(SpeexNarrowband, 2);
             stranger.Send(packet.data(), packet.size(), m_Port);
         }},
        {"from bob's address but not the port that confirmed",
         [&] {
             const std::vector<std::uint8_t> packet = otherPort.MakeAudio(SpeexNarrowband, 2);
             otherPort.Send(packet.data(), packet.size(), m_Port);
         }},
        {"for another call",
         [&] {
             m_Peer->SetCall(Session()->GetCallIdInt() + 1);
             const std::vector<std::uint8_t> packet = m_Peer->MakeAudio(SpeexNarrowband, 2);
             m_Peer->SetCall(Session()->GetCallIdInt());
             m_Peer->Send(packet.data(), packet.size(), m_Port);
         }},
        {"a signal", [&] { m_Peer->SendSignal({3, m_Port, m_Port}, m_Port); }},
        {"a goodbye from another address", [&] { stranger.Send("\0\0\0\0", 4, m_Port); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        c.Send();
        // A good packet after it: the only one played.
        const int before = m_Played.Frames();
        const int received = Session()->GetStatistics().m_PacketsReceived;
        const std::vector<std::uint8_t> good = m_Peer->MakeAudio(SpeexNarrowband, 1);
        m_Peer->Send(good.data(), good.size(), m_Port);
        ASSERT_TRUE(PumpUntil([&] { return m_Played.Frames() > before; }, kWait));
        ASSERT_TRUE(PumpUntil([&] { return Session()->GetStatistics().m_PacketsReceived > received; }, kWait));
        TestSupport::PumpFor(20ms);
        EXPECT_EQ(m_Played.Frames(), before + 1);
        EXPECT_EQ(Session()->GetStatistics().m_PacketsReceived, received + 1);
        EXPECT_EQ(State(), CVoiceChatSession::STATE_TALKING);
    }
}

TEST_F(VoiceThreadTest, OnlyTheNewestOfQueuedPacketsPlays)
{
    Talk(SpeexNarrowband);
    // Alice's thread stands in its write of a first packet while three more queue up.
    m_Played.SetOpen(false);
    const std::vector<std::uint8_t> first = m_Peer->MakeAudio(SpeexNarrowband, 1);
    m_Peer->Send(first.data(), first.size(), m_Port);
    ASSERT_TRUE(PumpUntil([&] { return Session()->GetIncomingLevel() > 0; }, kWait));
    for (int frames : {5, 7, 3}) {
        const std::vector<std::uint8_t> packet = m_Peer->MakeAudio(SpeexNarrowband, frames);
        m_Peer->Send(packet.data(), packet.size(), m_Port);
    }
    TestSupport::PumpFor(50ms);
    m_Played.SetOpen(true);
    // The first packet's frame, then the newest packet's three frames, each by its own length.
    ASSERT_TRUE(PumpUntil([&] { return m_Played.Frames() >= 4; }, kWait));
    ASSERT_TRUE(PumpUntil([this] { return Session()->GetStatistics().m_PacketsReceived >= 2; }, kWait));
    TestSupport::PumpFor(50ms);
    EXPECT_EQ(m_Played.Frames(), 4);
    EXPECT_EQ(Session()->GetStatistics().m_PacketsReceived, 2);
}

TEST_F(VoiceThreadTest, AnAnnouncedBitrateCountsFromSix)
{
    Talk(SpeexWideband);
    const int initial = GetInitialBitrate(SpeexWideband);
    ASSERT_TRUE(PumpUntil([&] { return Session()->GetActualBitrate() > 0 && !Session()->AreSettingsChanged(); }, kWait));
    struct Case
    {
        int Announced;
        int Bitrate;
    };
    for (const Case c : {Case{3, initial}, Case{6, 6}, Case{0, 6}, Case{30, 30}}) {
        SCOPED_TRACE(c.Announced);
        const int before = m_Played.Frames();
        const std::vector<std::uint8_t> packet = m_Peer->MakeAudio(SpeexWideband, 2, c.Announced);
        m_Peer->Send(packet.data(), packet.size(), m_Port);
        ASSERT_TRUE(PumpUntil([&] { return m_Played.Frames() >= before + 2; }, kWait));
        // The audio thread takes it over at its next frame.
        ASSERT_TRUE(PumpUntil([&] { return !Session()->AreSettingsChanged(); }, kWait));
        EXPECT_EQ(Session()->GetBitrate(), c.Bitrate);
        EXPECT_EQ(Session()->GetRequestedBitrate(), 0);
    }
}

TEST_F(VoiceThreadTest, TheGoodbyeAndSilenceEndTheCall)
{
    struct Case
    {
        const char* Label;
        bool Goodbye;
    };
    for (const Case c : {Case{"goodbye", true}, Case{"silence", false}}) {
        SCOPED_TRACE(c.Label);
        GetVoiceNetworkSettings().SilenceBound = c.Goodbye ? 60s : 500ms;
        Talk(SpeexNarrowband);
        if (c.Goodbye) {
            ASSERT_TRUE(PumpUntil([this] { return Session()->GetCallStartTime() != 0; }, kWait));
            m_Peer->Send("\0\0\0\0", 4, m_Port);
        }
        ASSERT_TRUE(WaitForState(CVoiceChatSession::STATE_ENDED));
        EXPECT_TRUE(Session()->IsPathConfirmed());
        ASSERT_TRUE(PumpUntil([] { return CountVoiceThreads() == 0; }, kWait));
        // Alice's audio went on until then; what is left is read away.
        Drain(*m_Peer);
        m_StandIns.m_Now += 1;
    }
}

} // namespace
