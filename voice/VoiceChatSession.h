#pragma once
// CVoiceChatSession: one voice call, from the request to the end.
//
// States: 0 the caller waits for the direct connection; 1 the request is out (caller) or the
// invitation was accepted (callee) and the answer or confirmation is awaited; 2 accepted: the UDP
// socket and the worker threads run and the peer's "VoiceChatSTUN" is awaited; 3 the peer's STUN
// port is known and the UDP path is being confirmed; 4 audio flows; 5 ended. Only the holder
// (VoiceChat.h) makes sessions and moves them on the main thread; the worker threads poll the
// state and the flags, which are atomic, and may wait for a change with WaitUntil.
//
// Ownership: sessions are shared. The holder keeps the current one, the call window keeps its own
// until it is destroyed, and each worker thread keeps it while it runs; the session owns its UDP
// socket and its cipher, and neither deletes nor is deleted by the threads or the window.
//
// Threads: the lock guards the closing of the socket together with the end of the call, the
// encoder settings, the requested bitrate and the statistics counters; it is never held while a
// thread waits. Notices to the window are queued under a lock of their own, so a window that
// lets go while the threads run is never posted to afterwards. The end of a call tells the
// conversation windows on the main thread, whichever thread ends it.
//
// Nothing that the threads read touches the account or the contact: what they need is copied
// when the session is made (names, ids, the STUN server text, where to bind) or started.
#include "session/Contact.h"
#include "voice/StunClient.h"
#include "voice/VoicePacket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CClientCore;
class CCryptoKeys;
class CUdpSocket;
class CVoiceCallHolder;
class CVoiceCallWindow;
class CVoiceWorkerThread;
class wxEvtHandler;

class CVoiceChatSession : public std::enable_shared_from_this<CVoiceChatSession>
{
public:
    enum EState : int
    {
        STATE_CONNECTING = 0,
        STATE_CALLING = 1,
        STATE_ACCEPTED = 2,
        STATE_NEGOTIATING = 3,
        STATE_TALKING = 4,
        STATE_ENDED = 5
    };

    // Main thread, through the holder. A mode of -1 or lower is an outgoing call (state 1 when
    // the direct connection is already up, else 0); otherwise the accepted invitation (state 1).
    CVoiceChatSession(CClientCore& account, ContactPtr contact, std::string callId, int speexMode,
                      CVoiceCallHolder* holder);
    ~CVoiceChatSession();
    CVoiceChatSession(const CVoiceChatSession&) = delete;
    CVoiceChatSession& operator=(const CVoiceChatSession&) = delete;

    // ---- main thread ----
    // Both sides, when the call is accepted (state 1): the mode, the initial bitrate, the cipher
    // under the direct connection's session key, the socket, the threads; state 2, ID_VOICE_STARTED.
    void Start(const std::string& sessionKey, int speexMode);
    bool IsWith(const CClientCore& account, std::int32_t contactId) const;
    // The direct connection came up: state 0 moves to 1 (ID_VOICE_CALLING). Later states stay as
    // they are; their threads would wait for a state that never came back.
    bool OnDirectConnection(const CClientCore& account, std::int32_t contactId);
    // Ends the call (ID_VOICE_NO_DIRECT_CONNECTION), closing the socket without a goodbye.
    bool OnConnectFailed(const CClientCore& account, std::int32_t contactId);
    // Ends the call (ID_VOICE_VERSION_MISMATCH) likewise.
    bool OnVersionMismatch(const CClientCore& account, std::int32_t userId);
    // End of the call, and the window's end handling with "Busy" or "Declined".
    void OnBusy();
    void OnDeclined();
    // State 3; port 1 means the peer's sound device failed; any other is its STUN port.
    void SetPeerStunPort(int port);
    void HangUp() { End(true); }
    // The window comes and goes (the holder's make and release).
    void AttachWindow(CVoiceCallWindow* window);
    void DetachWindow();
    CVoiceCallWindow* GetWindow() const { return m_Window; }
    CClientCore* GetAccount() const { return m_Account; }
    const ContactPtr& GetContact() const { return m_Contact; }
    CVoiceCallHolder* GetHolder() const { return m_Holder; }

    // ---- any thread ----
    // Closes the socket (after the goodbye datagram when notifying). Not notifying, in state 0
    // or 1, or without a connect thread: the call ends here (state 5, ID_VOICE_ENDED); otherwise
    // the connect thread notices the closed socket and ends it with End(false).
    void End(bool notifyPeer);
    // The audio thread's last step: closes the socket silently and ends the call.
    void Finish();
    // Only in state 3: state 4 and ID_VOICE_TALKING.
    bool SetTalking();
    // State 5; the conversation windows are told on the main thread.
    void SetEnded();
    // Queues EVT_VOICE_NOTICE with the id to the window, while it holds on.
    void PostNotice(int id);
    // Waits until `done` holds (checked at every change of state, ports, flags, socket or
    // threads, and at least every `poll`), or the bound passes; returns `done()`.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound,
                   std::chrono::milliseconds poll = std::chrono::milliseconds(20));
    // Sends "VoiceChatSTUN" with the port to the peer (1: own sound device failed).
    void SendStunPort(int port) const;
    // The own STUN port through the call's socket (0: none), by the "STUNServer" copied when the
    // session was made; blocks up to the STUN bound. Connect thread.
    int FindOwnStunPort();
    void AddSent(int bytes);
    void AddReceived(int bytes);

    // ---- datagrams and ports (connect thread) ----
    // The header this side writes: From = the own user id, To = the contact's.
    CVoicePacketHeader GetOwnHeader() const;
    // The header this side accepts: To = the own user id, From = the contact's.
    CVoicePacketHeader GetPeerHeader() const;
    // The check of a received datagram's header (Passed, or the first field that failed).
    EVoiceHeaderCheck CheckPacketHeader(const std::uint8_t* data, std::size_t size) const;
    // The port on which the peer confirmed that it heard this side: the send port clears the
    // peer STUN port; the peer STUN port becomes the send port; any other changes nothing.
    void SelectPeerPort(int confirmedPort);
    // A peer STUN port counts when it is above 0 and not the voice port.
    bool HasUsablePeerStunPort() const;

    // ---- encoder settings ----
    // VBR and force (-1: unchanged), complexity (kept when below 0), bitrate in kbit/s (kept
    // unless above 5), frames per packet (kept unless above 0); settings changed in any case.
    // Main thread (the call window).
    void SetCallSettings(int vbr, int force, int complexity, int bitrate, int framesPerPacket);
    // The peer asked for a bitrate (kept unless above 5); settings changed in any case.
    void RequestBitrate(int kbps);
    // Settings changed clears; a pending request becomes the bitrate.
    void ApplyRequestedBitrate();
    // The encoder's bitrate (bit/s) changed: stored, the request applied, ID_VOICE_BITRATE_CHANGED.
    void SetActualBitrate(int bps);

    // The worker threads register themselves (VoiceWorkerThread.cpp).
    void OnThreadStarted(CVoiceWorkerThread* thread);
    void OnThreadEnded(CVoiceWorkerThread* thread);
    bool HasRunningThreads() const { return m_RunningThreads.load() > 0; }

    // ---- the call's fields ----
    int GetState() const { return m_State.load(); }
    bool IsActive() const { return GetState() != STATE_ENDED; }
    bool IsCaller() const { return m_Caller; }
    const std::string& GetCallId() const { return m_CallId; }
    std::int32_t GetCallIdInt() const { return m_CallIdInt; }
    std::int32_t GetAccountId() const { return m_AccountId; }
    std::int32_t GetAccountNetwork() const { return m_AccountNetwork; }
    std::int32_t GetContactId() const { return m_ContactId; }
    // The peer's IPv4 address (network order) as the socket was aimed.
    std::uint32_t GetPeerAddress() const { return m_PeerAddress; }
    bool IsPeerBehindSameAddress() const { return m_SameExternalAddress; }
    const std::string& GetStunServerText() const { return m_StunServer; }
    // The socket and the cipher exist from Start on; the socket may be closed by then.
    CUdpSocket* GetSocket() const { return m_Socket.get(); }
    const CCryptoKeys* GetCipher() const { return m_Cipher.get(); }

    int GetSendPort() const { return m_SendPort.load(); }
    void SetSendPort(int port) { m_SendPort = port; }
    int GetPeerStunPort() const { return m_PeerStunPort.load(); }
    void SetPeerStunPortValue(int port) { m_PeerStunPort = port; }
    bool HasHeardPeer() const { return m_HeardPeer.load(); }
    void SetHeardPeer() { m_HeardPeer = true; }
    bool IsPathConfirmed() const { return m_PathConfirmed.load(); }
    // The user hung up (End with notification): a negotiation that stops then did not fail.
    bool WasHungUp() const { return m_HungUp.load(); }
    void SetPathConfirmed(bool confirmed) { m_PathConfirmed = confirmed; }
    bool HasLocalAudioError() const { return m_LocalAudioError.load(); }
    void SetLocalAudioError() { m_LocalAudioError = true; }
    bool HasRemoteAudioError() const { return m_RemoteAudioError.load(); }

    int GetSpeexMode() const { return m_SpeexMode.load(); }
    int GetSampleRate() const;
    int GetBufferLength() const { return m_BufferLength; }
    // Sound devices as resolved when the call was made (-1: the system's default).
    int GetInputDevice() const { return m_InputDevice; }
    int GetOutputDevice() const { return m_OutputDevice; }
    int GetFramesPerPacket() const;
    int GetComplexity() const;
    int GetBitrate() const;
    int GetVbr() const;
    int GetForce() const;
    int GetActualBitrate() const;
    int GetRequestedBitrate() const;
    bool AreSettingsChanged() const;
    bool IsMicrophoneMuted() const { return m_MuteMicrophone.load(); }
    void SetMicrophoneMuted(bool muted) { m_MuteMicrophone = muted; }
    bool IsIncomingMuted() const { return m_MuteIncoming.load(); }
    void SetIncomingMuted(bool muted) { m_MuteIncoming = muted; }
    int GetMyVolume() const { return m_MyVolume.load(); }
    void SetMyVolume(int volume) { m_MyVolume = volume; }
    int GetIncomingVolume() const { return m_IncomingVolume.load(); }
    void SetIncomingVolume(int volume) { m_IncomingVolume = volume; }
    int GetMyLevel() const { return m_MyLevel.load(); }
    void SetMyLevel(int level) { m_MyLevel = level; }
    int GetIncomingLevel() const { return m_IncomingLevel.load(); }
    void SetIncomingLevel(int level) { m_IncomingLevel = level; }
    std::time_t GetCallStartTime() const { return m_CallStartTime.load(); }
    void SetCallStartTime(std::time_t time) { m_CallStartTime = time; }

    struct CStatistics
    {
        int m_PacketsSent = 0;
        int m_PacketsReceived = 0;
        int m_BytesSent = 0;
        int m_BytesReceived = 0;
    };
    CStatistics GetStatistics() const;

private:
    void SetState(int state);
    // Ends a call from outside its threads: closes the socket silently, state 5, the notice.
    void EndWith(int notice);
    void NotifyChanged();
    template <class T>
    T Locked(const T& field) const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return field;
    }

    mutable std::mutex m_Lock;
    std::atomic<CVoiceWorkerThread*> m_ConnectThread{nullptr};
    std::atomic<CVoiceWorkerThread*> m_AudioThread{nullptr};
    std::atomic<int> m_RunningThreads{0};
    std::unique_ptr<CUdpSocket> m_Socket;
    std::unique_ptr<CCryptoKeys> m_Cipher;

    // Main thread only.
    CClientCore* m_Account;
    ContactPtr m_Contact;
    CVoiceCallHolder* m_Holder;
    CVoiceCallWindow* m_Window = nullptr;

    std::mutex m_NoticeLock;
    wxEvtHandler* m_NoticeHandler = nullptr;

    std::mutex m_ChangeLock;
    std::condition_variable m_Changed;

    // Copied when made, read by any thread.
    const bool m_Caller;
    const std::string m_CallId;
    const std::int32_t m_CallIdInt;
    const std::int32_t m_AccountId;
    const std::int32_t m_AccountNetwork;
    const std::int32_t m_ContactId;
    const bool m_SameExternalAddress;
    const std::string m_StunServer;
    const std::uint32_t m_LocalAddress;
    const std::uint16_t m_VoicePort;
    const CHostResolver m_ResolveHost;
    const std::chrono::milliseconds m_StunBound;
    std::uint32_t m_PeerAddress = 0; // set by Start, before the threads

    std::atomic<int> m_State{STATE_CONNECTING};
    std::atomic<int> m_SendPort;
    std::atomic<int> m_PeerStunPort{0};
    std::atomic<bool> m_HeardPeer{false};
    std::atomic<bool> m_PathConfirmed{true};
    std::atomic<bool> m_HungUp{false};
    std::atomic<bool> m_LocalAudioError{false};
    std::atomic<bool> m_RemoteAudioError{false};
    std::atomic<int> m_SpeexMode;
    const int m_BufferLength;
    int m_InputDevice = -1;
    int m_OutputDevice = -1;
    std::atomic<bool> m_MuteMicrophone{false};
    std::atomic<bool> m_MuteIncoming{false};
    std::atomic<int> m_MyVolume;
    std::atomic<int> m_IncomingVolume;
    std::atomic<int> m_MyLevel{0};
    std::atomic<int> m_IncomingLevel{0};
    std::atomic<std::time_t> m_CallStartTime{0};

    // Under the lock.
    int m_Vbr = 1;
    int m_Force = 0;
    int m_Complexity;
    int m_Bitrate = 0;
    int m_FramesPerPacket;
    int m_ActualBitrate = 0;
    int m_RequestedBitrate = 0;
    bool m_SettingsChanged = false;
    CStatistics m_Statistics;
};
