#pragma once
// The two worker threads of a call, made by CVoiceChatSession::Start through the thread seams
// (InstallVoice puts these in).
//
// CVoiceConnectThread: opens the playback stream and the decoder, finds the own STUN port, tells
// the peer ("VoiceChatSTUN"), waits (bounded) for the peer's, confirms a UDP path with numbered
// signals, then receives and plays audio until the goodbye, the silence bound, the closed socket
// or the end of the call; its last step ends the call (End(false)).
//
// CVoiceAudioThread: opens the capture stream and the encoder, waits for the audio to start
// (state 4), then reads, amplifies, encodes, enciphers and sends frames until the call ends; its
// last step is Finish().
//
// What counts from the network: during the negotiation only signals from the contact's address;
// once a signal confirmed the path, only datagrams from that signal's address and port (the
// goodbye too). Everything the threads need of the program is copied when they are made, on the
// main thread: the network figures and the sound streams' openers.
#include "voice/AudioStreams.h"
#include "voice/UdpSocket.h"
#include "voice/VoicePacket.h"
#include "voice/VoiceServices.h"
#include "voice/VoiceWorkerThread.h"

#include <array>
#include <memory>
#include <vector>

class CSpeexDecoder;

class CVoiceConnectThread : public CVoiceWorkerThread
{
public:
    explicit CVoiceConnectThread(std::shared_ptr<CVoiceChatSession> session);
    ~CVoiceConnectThread() override;

protected:
    void Run() override;

private:
    // The first phase; true with the confirming signal's sender when the path is confirmed.
    bool Negotiate(CUdpAddress& confirmedBy);
    bool NegotiateAsCaller(CUdpAddress& confirmedBy);
    bool NegotiateAsCallee(CUdpAddress& confirmedBy);
    // Rounds of the exchange at most, failed or not.
    int MaxSignalRounds() const;
    // A signal of the peer's from the contact's address (none for anything else).
    std::optional<CVoiceSignal> ReceiveSignal(CUdpAddress& from);
    // To the peer STUN port when it counts, then to the send port, each copy with its sent-to port.
    void SendToCandidates(CVoiceSignal signal);
    void SendSignal(const CVoiceSignal& signal, int port);
    // The pause after a failed attempt; ends early when the socket closes.
    void PauseAfterFailure();
    // The second phase.
    void ReceiveAudio(const CUdpAddress& peer);
    void Play(std::uint8_t* datagram, std::size_t size);

    CVoiceNetworkSettings m_Network;
    CAudioOutputOpener m_OpenOutput;
    std::unique_ptr<CAudioOutput> m_Output;
    std::unique_ptr<CSpeexDecoder> m_Decoder;
    std::vector<std::int16_t> m_Samples;
};

class CVoiceAudioThread : public CVoiceWorkerThread
{
public:
    explicit CVoiceAudioThread(std::shared_ptr<CVoiceChatSession> session);
    ~CVoiceAudioThread() override;

protected:
    void Run() override;

private:
    CVoiceNetworkSettings m_Network;
    CAudioInputOpener m_OpenInput;
};

// The thread seams filled with these two.
void InstallVoiceCallThreads(CVoiceServices& services);
