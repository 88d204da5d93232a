/*
 * Runs the two worker threads of a voice call, which share one CVoiceChatSession and its socket.
 * The connect thread opens the output device, agrees with the peer on the UDP ports by numbered
 * signals, then receives, decodes and plays. The audio thread opens the microphone and waits until
 * the session state passes STATE_NEGOTIATING, then encodes, encrypts and sends. They steer each
 * other through the session's state, error flags and requested bitrate. Both Run methods go on
 * after a device failure, so each still reaches its closing call, End or Finish.
 */
#include "voice/VoiceCallThreads.h"

#include "voice/VoiceChatSession.h"
#include "voice/VoiceCodec.h"
#include "voice/VoiceEvents.h"
#include "voice/VoicePlayback.h"

#include <wx/log.h>

#include <algorithm>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

CAudioStreamRequest MakeRequest(const CVoiceChatSession& session, int device)
{
    CAudioStreamRequest request;
    request.m_AccountId = session.GetAccountId();
    request.m_Device = device;
    request.m_SampleRate = session.GetSampleRate();
    // The frame length follows the session's Speex mode, as the encoder and decoder do, so one
    // device frame matches one codec frame.
    request.m_FrameSamples = GetVoiceFrameSamples(session.GetSpeexMode());
    request.m_BufferMs = session.GetBufferLength();
    return request;
}

bool SameSender(const CUdpAddress& a, const CUdpAddress& b)
{
    return a.m_Address == b.m_Address && a.m_Port == b.m_Port;
}

std::uint16_t ToPort(int port)
{
    // Clamped before the cast, which would otherwise wrap: 65537 would turn into port 1, while
    // here it becomes 65535.
    return static_cast<std::uint16_t>(std::clamp(port, 0, 65535));
}

void Trace(const char* format, int value)
{
    wxLogTrace("voice", format, value);
}

} // namespace

// ---- connect thread ----

CVoiceConnectThread::CVoiceConnectThread(std::shared_ptr<CVoiceChatSession> session)
    : CVoiceWorkerThread(std::move(session)),
      m_Network(GetVoiceNetworkSettings()),
      m_OpenOutput(GetVoiceServices().m_OpenAudioOutput)
{
}

CVoiceConnectThread::~CVoiceConnectThread() = default;

void CVoiceConnectThread::Run()
{
    CVoiceChatSession& session = Session();
    CUdpSocket& socket = *session.GetSocket();
    const CAudioStreamRequest request = MakeRequest(session, session.GetOutputDevice());
    // An opener installed in the voice services takes the place of PortAudio.
    m_Output = m_OpenOutput ? m_OpenOutput(request) : OpenPortAudioOutput(request);
    // No return here: the peer still has to be told, so the thread goes on to SendStunPort, which
    // then gets 1 instead of the port.
    if (!m_Output)
        session.SetLocalAudioError();
    m_Decoder = std::make_unique<CSpeexDecoder>(session.GetSpeexMode());
    m_Samples.resize(static_cast<std::size_t>(m_Decoder->GetFrameSize()));

    const int stunPort = session.FindOwnStunPort();
    Trace("STUN port open complete: %d", stunPort);
    session.SendStunPort(session.HasLocalAudioError() ? 1 : stunPort);
    // The peer's port arrives with its "VoiceChatSTUN" (state 3); a peer that never sends it
    // does not hold the call for ever.
    const bool peerKnown = session.WaitUntil(
        [&] { return session.GetState() >= CVoiceChatSession::STATE_NEGOTIATING || !socket.IsOpen(); },
        m_Network.PeerStunBound, m_Network.StatePoll);

    CUdpAddress peer;
    // The wait also ends when the socket closes or the state has already moved past negotiating,
    // so the state is tested again before any signal goes out.
    const bool confirmed = peerKnown && session.GetState() == CVoiceChatSession::STATE_NEGOTIATING && Negotiate(peer);
    // Replaces the SignalWait time-out that Negotiate leaves on the socket.
    socket.SetReceiveTimeout(m_Network.SilenceBound);
    // Cut short by a hang-up, the negotiation did not fail: the call ends as hung up.
    if (!confirmed && !session.WasHungUp())
        session.SetPathConfirmed(false);
    // SetTalking comes last in the chain, so it is called only when the path, the peer's audio and
    // the own output are all in order. ReceiveAudio and Play rely on m_Output being set.
    if (confirmed && !session.HasRemoteAudioError() && m_Output && session.SetTalking())
        ReceiveAudio(peer);

    m_Decoder.reset();
    m_Output.reset();
    session.End(false);
}

bool CVoiceConnectThread::Negotiate(CUdpAddress& confirmedBy)
{
    CVoiceChatSession& session = Session();
    CUdpSocket& socket = *session.GetSocket();
    socket.SetReceiveTimeout(m_Network.SignalWait);
    // Signal 0 opens the way through the own router.
    const CVoiceSignal opening;
    SendSignal(opening, session.GetSendPort());
    if (session.HasUsablePeerStunPort())
        SendSignal(opening, session.GetPeerStunPort());
    // Tested after the opening signals have gone out. DecideCallEndStatus looks at audio errors
    // before the path, so returning false does not hide them.
    if (!socket.IsOpen() || session.HasLocalAudioError() || session.HasRemoteAudioError())
        return false;
    return session.IsCaller() ? NegotiateAsCaller(confirmedBy) : NegotiateAsCallee(confirmedBy);
}

bool CVoiceConnectThread::NegotiateAsCaller(CUdpAddress& confirmedBy)
{
    CVoiceChatSession& session = Session();
    CUdpSocket& socket = *session.GetSocket();
    CVoiceSignal own;
    // The exchange is 1 from the caller, 2 from the callee, 3 from the caller. Signals 1 and 2
    // carry the port they were sent to, and the answer echoes the one that got through: if 1 goes
    // to ports 6000 and 5000 and only the second arrives, the callee's 2 echoes 5000 and the
    // caller sends there from then on.
    own.m_Number = 1;
    int failures = 0;
    // Two limits: failures counts the rounds without a valid signal, while round also counts those
    // that brought one of no use. With 5 attempts that is 5 failures or 100 rounds in all.
    for (int round = 0; socket.IsOpen() && failures < m_Network.SignalAttempts && round < MaxSignalRounds(); ++round) {
        SendToCandidates(own);
        CUdpAddress from;
        const std::optional<CVoiceSignal> received = ReceiveSignal(from);
        if (!received) {
            PauseAfterFailure();
            ++failures;
            continue;
        }
        Trace("Received signal %d", received->m_Number);
        // Another number, such as the peer's opening 0, is not a failure; the next round simply
        // repeats signal 1.
        if (received->m_Number != 2)
            continue;
        // An echoed port of 0 or 1 names no usable port, so the send port stays as it was.
        if (received->m_EchoedPort > 1)
            session.SelectPeerPort(received->m_EchoedPort);
        Trace("We have confirmed that we need to send to the other user on port: %d", session.GetSendPort());
        own.m_Number = 3;
        // Tells the callee which of its tries arrived, so that it can choose its own send port in
        // the same way.
        own.m_EchoedPort = received->m_SentToPort;
        own.m_SentToPort = session.GetSendPort();
        SendSignal(own, session.GetSendPort());
        Trace("We have told the other user to reach us on: %d", own.m_EchoedPort);
        // The sender's address and port as seen here, not the announced ones; ReceiveAudio later
        // accepts datagrams from this sender alone.
        confirmedBy = from;
        return true;
    }
    return false;
}

bool CVoiceConnectThread::NegotiateAsCallee(CUdpAddress& confirmedBy)
{
    CVoiceChatSession& session = Session();
    CUdpSocket& socket = *session.GetSocket();
    CVoiceSignal own;
    int failures = 0;
    for (int round = 0; socket.IsOpen() && failures < m_Network.SignalAttempts && round < MaxSignalRounds(); ++round) {
        // The callee stays quiet until a 1 has arrived, as it has no port to echo before that.
        // Then it repeats its 2 every round until the 3 comes.
        if (own.m_Number == 2)
            SendToCandidates(own);
        CUdpAddress from;
        const std::optional<CVoiceSignal> received = ReceiveSignal(from);
        if (!received) {
            PauseAfterFailure();
            ++failures;
            continue;
        }
        Trace("Received signal %d", received->m_Number);
        // The first 1 decides. The caller sends it to up to two ports and repeats it, and a later
        // copy must not change the port already echoed.
        if (received->m_Number == 1 && own.m_Number < 2) {
            // The port on which the caller reached this side.
            own.m_Number = 2;
            own.m_EchoedPort = received->m_SentToPort;
            Trace("We have told the other user to reach us on: %d", own.m_EchoedPort);
        } else if (received->m_Number == 3) {
            if (received->m_EchoedPort > 1)
                session.SelectPeerPort(received->m_EchoedPort);
            Trace("We have confirmed that we need to send to the other user on port: %d", session.GetSendPort());
            confirmedBy = from;
            return true;
        }
    }
    return false;
}

int CVoiceConnectThread::MaxSignalRounds() const
{
    // A peer whose signals never move the exchange on does not hold it for ever either.
    return m_Network.SignalAttempts * 20;
}

std::optional<CVoiceSignal> CVoiceConnectThread::ReceiveSignal(CUdpAddress& from)
{
    CVoiceChatSession& session = Session();
    std::array<std::uint8_t, VoiceReceiveCapacity> buffer;
    const int size = session.GetSocket()->Receive(buffer.data(), buffer.size(), &from);
    // The size test also catches the -1 of a time-out or a closed socket. Only the address is
    // compared, not the port, because the peer's real port is what the exchange has to find out.
    if (size != static_cast<int>(VoiceSignalSize) || from.m_Address != session.GetPeerAddress())
        return std::nullopt;
    const EVoiceHeaderCheck check = session.CheckPacketHeader(buffer.data(), VoiceSignalSize);
    if (check != EVoiceHeaderCheck::Passed) {
        wxLogTrace("voice", "%s", DescribeVoiceHeaderCheck(check));
        return std::nullopt;
    }
    // Set only after the header has passed, so stray datagrams do not count. At the end of the
    // call this separates "Remote UDP Error" from "No UDP Reception".
    session.SetHeardPeer();
    return ReadVoiceSignal(buffer.data(), VoiceSignalSize);
}

void CVoiceConnectThread::SendToCandidates(CVoiceSignal signal)
{
    CVoiceChatSession& session = Session();
    // The signal is a copy, so each datagram can name the very port it goes to; the peer echoes
    // that number back.
    if (session.HasUsablePeerStunPort()) {
        Trace("Sending signal %d on STUN port", signal.m_Number);
        signal.m_SentToPort = session.GetPeerStunPort();
        SendSignal(signal, signal.m_SentToPort);
    }
    Trace("Sending signal %d on regular port", signal.m_Number);
    signal.m_SentToPort = session.GetSendPort();
    SendSignal(signal, signal.m_SentToPort);
}

void CVoiceConnectThread::SendSignal(const CVoiceSignal& signal, int port)
{
    CVoiceChatSession& session = Session();
    const auto bytes = BuildVoiceSignal(session.GetOwnHeader(), signal);
    session.GetSocket()->Send(bytes.data(), bytes.size(), ToPort(port));
}

void CVoiceConnectThread::PauseAfterFailure()
{
    CVoiceChatSession& session = Session();
    CUdpSocket& socket = *session.GetSocket();
    // ReceiveSignal can fail at once, for instance on a foreign datagram; without this pause the
    // attempts could be used up in a moment. Closing the socket cuts the pause short.
    session.WaitUntil([&socket] { return !socket.IsOpen(); }, m_Network.SignalRetryPause, m_Network.StatePoll);
}

void CVoiceConnectThread::ReceiveAudio(const CUdpAddress& peer)
{
    CVoiceChatSession& session = Session();
    CUdpSocket& socket = *session.GetSocket();
    std::vector<std::uint8_t> newest(VoiceReceiveCapacity);
    std::vector<std::uint8_t> queued(VoiceReceiveCapacity);
    auto lastHeard = Clock::now();
    while (session.GetState() != CVoiceChatSession::STATE_ENDED) {
        // Silence is counted from the peer's last datagram: others' datagrams do not keep a call up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            lastHeard + m_Network.SilenceBound - Clock::now());
        // If the peer was last heard 4 s ago and the bound were 10 s, the next wait is at most 6
        // s. A foreign datagram leads back here without moving lastHeard, so the time left keeps
        // shrinking.
        if (left.count() <= 0)
            break;
        CUdpAddress from;
        const int size = socket.ReceiveWithin(newest.data(), newest.size(), left, &from);
        // Silence up to the bound, a socket error and a Close from another thread all end the call
        // here.
        if (size < 0)
            break;
        if (!SameSender(from, peer))
            continue;
        lastHeard = Clock::now();
        // Judged by length alone and before the header check: anything this short from the peer is
        // a goodbye.
        if (size <= static_cast<int>(VoiceGoodbyeSize))
            break;
        // A late signal or a packet with a wrong header is not played, but it has already renewed
        // lastHeard, so it still keeps the call up.
        if (size <= static_cast<int>(VoiceSignalSize) ||
            session.CheckPacketHeader(newest.data(), static_cast<std::size_t>(size)) != EVoiceHeaderCheck::Passed)
            continue;
        // Only the newest of what has queued up is played, by its own length; older packets
        // are dropped so that playback does not fall behind.
        std::size_t newestSize = static_cast<std::size_t>(size);
        bool goodbye = false;
        for (;;) {
            // A wait of 0 takes only what has already arrived. If packets A, B and C are queued, A
            // is read above, B and C here, and only C plays.
            const int more = socket.ReceiveWithin(queued.data(), queued.size(), std::chrono::milliseconds(0), &from);
            if (more < 0)
                break;
            if (!SameSender(from, peer))
                continue;
            if (more <= static_cast<int>(VoiceGoodbyeSize)) {
                // The goodbye ends the call only after the newest packet before it has been
                // played.
                goodbye = true;
                break;
            }
            if (more > static_cast<int>(VoiceSignalSize) &&
                session.CheckPacketHeader(queued.data(), static_cast<std::size_t>(more)) == EVoiceHeaderCheck::Passed) {
                // Swapping avoids a copy; the older packet now lies in queued, where the next
                // receive overwrites it. The size must change along with the buffer.
                newest.swap(queued);
                newestSize = static_cast<std::size_t>(more);
            }
        }
        Play(newest.data(), newestSize);
        if (goodbye)
            break;
    }
}

void CVoiceConnectThread::Play(std::uint8_t* datagram, std::size_t size)
{
    CVoiceChatSession& session = Session();
    const auto played = DecodeVoicePacket(
        datagram, size, *session.GetCipher(), *m_Decoder, m_Samples, session.GetIncomingVolume(),
        session.IsIncomingMuted(), [&](const std::int16_t* samples, std::size_t count, int level, const CPlayedPacket& packet) {
            session.SetIncomingLevel(level);
            m_Output->Write(samples, count);
            // The peer's request counts once the packet's first frame plays.
            if (packet.m_Frames == 1 && packet.m_AnnouncedBitrate >= 1)
                session.RequestBitrate(packet.m_AnnouncedBitrate);
        });
    // A packet that could not be decoded is left out of the received total.
    if (played)
        session.AddReceived(static_cast<int>(size));
}

// ---- audio thread ----

CVoiceAudioThread::CVoiceAudioThread(std::shared_ptr<CVoiceChatSession> session)
    : CVoiceWorkerThread(std::move(session)),
      m_Network(GetVoiceNetworkSettings()),
      m_OpenInput(GetVoiceServices().m_OpenAudioInput)
{
}

CVoiceAudioThread::~CVoiceAudioThread() = default;

void CVoiceAudioThread::Run()
{
    CVoiceChatSession& session = Session();
    const CAudioStreamRequest request = MakeRequest(session, session.GetInputDevice());
    std::unique_ptr<CAudioInput> input = m_OpenInput ? m_OpenInput(request) : OpenPortAudioInput(request);
    // No return here either: the thread waits for the state to move on, skips the audio loop
    // because input is null, and reaches Finish.
    if (!input)
        session.SetLocalAudioError();
    CSpeexEncoder encoder(session.GetSpeexMode());
    std::vector<std::int16_t> samples(static_cast<std::size_t>(encoder.GetFrameSize()));
    std::vector<std::uint8_t> encoded(VoiceMaxFrameData);
    CVoiceAudioPacket packet(session.GetOwnHeader());

    // Audio starts with state 4 (or the call ends first).
    while (session.GetState() <= CVoiceChatSession::STATE_NEGOTIATING)
        session.WaitUntil([&session] { return session.GetState() > CVoiceChatSession::STATE_NEGOTIATING; },
                          std::chrono::hours(1), m_Network.StatePoll);

    if (session.GetState() != CVoiceChatSession::STATE_ENDED && !session.HasRemoteAudioError() && input) {
        // Set only once audio really starts; DecideCallEndStatus reads a start time of 0 on a
        // confirmed path as "Hung Up".
        session.SetCallStartTime(std::time(nullptr));
        while (session.GetState() != CVoiceChatSession::STATE_ENDED) {
            // Settings are applied between two frames by the thread that owns the encoder, so the
            // encoder itself needs no lock.
            if (session.AreSettingsChanged()) {
                const int requested = session.GetRequestedBitrate();
                CVoiceEncoderSettings settings;
                // A rate the peer asked for goes before the own setting. The session counts in
                // kbit/s and the encoder in bit/s: 20 becomes 20000.
                settings.m_BitrateBps = (requested > 0 ? requested : session.GetBitrate()) * 1000;
                settings.m_Force = session.GetForce() != 0;
                settings.m_Vbr = session.GetVbr();
                settings.m_Complexity = session.GetComplexity();
                const int actual = encoder.Apply(settings);
                if (actual == session.GetActualBitrate()) {
                    session.ApplyRequestedBitrate();
                } else {
                    wxLogTrace("voice", "Sending new Bitrate, Old: %d, New: %d!", session.GetActualBitrate(), actual);
                    // Only a change of the own setting is announced. The peer's Play turns an
                    // announced rate into a request, so announcing a requested one would send it
                    // back and forth.
                    if (requested == 0)
                        packet.SetAnnouncedBitrate(session.GetBitrate());
                    session.SetActualBitrate(actual);
                }
            }
            if (!input->Read(samples.data(), samples.size()))
                break;
            // The level is taken before muting, so it still follows the voice while the microphone
            // is muted.
            session.SetMyLevel(ApplyVoiceGain(samples.data(), samples.size(), session.GetMyVolume()));
            // Muted frames are sent as silence instead of being skipped, so datagrams keep
            // reaching the peer, whose receive loop ends the call after too long a silence.
            if (session.IsMicrophoneMuted())
                std::fill(samples.begin(), samples.end(), 0);
            // The frames of one packet share VoiceMaxFrameData bytes, so each frame may use only
            // what the earlier ones left.
            const std::size_t room = VoiceMaxFrameData - packet.GetDataLength();
            packet.AppendFrame(encoded.data(), encoder.Encode(samples.data(), encoded.data(), room));
            // With 3 frames per packet, the first two go back for more samples and the third lets
            // the packet be sealed and sent.
            if (packet.GetFrameCount() < session.GetFramesPerPacket())
                continue;
            std::uint8_t* bytes = packet.Seal();
            // Only what left counts (a hang-up may have closed the socket meanwhile).
            if (ApplyVoicePacketCipher(*session.GetCipher(), bytes, packet.GetSize(), true) &&
                session.GetSocket()->Send(bytes, packet.GetSize(), ToPort(session.GetSendPort())) > 0)
                session.AddSent(static_cast<int>(packet.GetSize()));
            // Runs after a failed send too: that packet is dropped, and the next one starts empty.
            packet.Reset();
            session.PostNotice(ID_VOICE_PACKET_SENT);
        }
    }
    // The microphone is released before the session is told that this thread is done.
    input.reset();
    session.Finish();
}

// Registers how the two threads are made, so code that starts a call needs only CVoiceServices and
// not these classes. Install them before the first call asks for its threads.
void InstallVoiceCallThreads(CVoiceServices& services)
{
    services.m_MakeConnectThread = [](const std::shared_ptr<CVoiceChatSession>& session) {
        return std::make_unique<CVoiceConnectThread>(session);
    };
    services.m_MakeAudioThread = [](const std::shared_ptr<CVoiceChatSession>& session) {
        return std::make_unique<CVoiceAudioThread>(session);
    };
}
