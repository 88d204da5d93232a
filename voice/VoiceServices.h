#pragma once
// The seams of voice chat: what the call window, the invitation window and the call's two
// worker threads plug in (they are built on top of this folder), the platform layers behind
// which the lookups, the sound devices and the clock sit, and the call's network settings.
// Everything is installed on the main thread before any login; tests install fakes. An absent
// entry means: nothing of that kind exists yet, and the call goes on without it (no window, no
// threads: a call then rests in state 2 once accepted until it is hung up).
//
// The call window (main thread only):
//  - m_CreateCallWindow makes the window of a new session, parented to the account's main
//    window, hidden. The window keeps the session (a std::shared_ptr share) until it is
//    destroyed; its destructor calls ReleaseVoiceChatSession and then drops its share. It may
//    only be closed for good once the session's state is 5 (before, a close hides it).
//  - The session queues EVT_VOICE_NOTICE (VoiceEvents.h) to GetNoticeHandler() from any thread,
//    until ReleaseVoiceChatSession lets the window go; and calls OnCallEndedWith("Busy") or
//    ("Declined") directly, on the main thread, when the peer answered so.
//
// The worker threads (CVoiceWorkerThread, VoiceWorkerThread.h): CVoiceChatSession::Start makes
// the audio thread, then the connect thread, and launches each. A thread holds the session until
// it returns. The connect thread's last step is CVoiceChatSession::End(false) and the audio
// thread's is CVoiceChatSession::Finish; a hang-up in state 2 or later only closes the socket
// (which wakes any Receive at once) and leaves the end of the call to the connect thread.
//
// The invitation window (main thread): m_OpenInvitationWindow shows "Voice Invitation" for a
// request the callee may take; the window answers with AcceptVoiceInvitation or
// DeclineVoiceInvitation (VoiceInvitation.h), which also covers "AutoAccept".
#include "session/Contact.h"
#include "voice/AudioStreams.h"
#include "voice/StunClient.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CClientCore;
class CVoiceCallHolder;
class CVoiceChatSession;
class CVoiceWorkerThread;
class wxEvtHandler;
class wxWindow;

// What a session needs of its call window.
class CVoiceCallWindow
{
public:
    virtual ~CVoiceCallWindow() = default;
    // Where the session's notices go; the window's own handler.
    virtual wxEvtHandler* GetNoticeHandler() = 0;
    virtual void ShowAndRaise() = 0;
    // The peer answered "Busy" or refused: the session has ended; show why.
    virtual void OnCallEndedWith(const std::string& status) = 0;
};

// One sound device as the sound library names it (its number is its place in the list).
struct CAudioDeviceEntry
{
    std::string m_Name;
    int m_InputChannels = 0;
    int m_OutputChannels = 0;
};

// What the sound library reports.
struct CAudioDeviceInfo
{
    int m_Count = 0;
    int m_DefaultInput = -1;
    int m_DefaultOutput = -1;
    std::vector<CAudioDeviceEntry> m_Devices;
};

using CAudioInputOpener = std::function<std::unique_ptr<CAudioInput>(const CAudioStreamRequest& request)>;
using CAudioOutputOpener = std::function<std::unique_ptr<CAudioOutput>(const CAudioStreamRequest& request)>;

using CVoiceThreadMaker =
    std::function<std::unique_ptr<CVoiceWorkerThread>(const std::shared_ptr<CVoiceChatSession>& session)>;

struct CVoiceServices
{
    // ---- windows (the next layer) ----
    std::function<CVoiceCallWindow*(const std::shared_ptr<CVoiceChatSession>& session, wxWindow* parent)>
        m_CreateCallWindow;
    std::function<void(wxEvtHandler* statusWindow, CClientCore& account, const ContactPtr& contact,
                       const std::string& callId, int mode)>
        m_OpenInvitationWindow;

    // ---- worker threads (the next layer) ----
    CVoiceThreadMaker m_MakeAudioThread;
    CVoiceThreadMaker m_MakeConnectThread;

    // ---- platform ----
    // Host names of STUN servers; empty: the system's lookup.
    CHostResolver m_ResolveHost;
    // The sound devices; empty: PortAudio. None: the library could not start.
    std::function<std::optional<CAudioDeviceInfo>()> m_QueryAudioDevices;
    // A call's capture and playback streams (AudioStreams.h); empty: PortAudio. Null: the device
    // could not be opened. Called on the call's worker threads.
    CAudioInputOpener m_OpenAudioInput;
    CAudioOutputOpener m_OpenAudioOutput;
    // Seconds since 1970 (CallIDs); empty: the system clock.
    std::function<std::time_t()> m_Now;
    // The call holder that serves an account; empty: the program's one holder for every account.
    // The two-client tests give each account a holder of its own, as two programs would have.
    std::function<CVoiceCallHolder&(const CClientCore& account)> m_FindCallHolder;
};

CVoiceServices& GetVoiceServices();

// Network figures of a call; tests move the port and shorten the bounds.
struct CVoiceNetworkSettings
{
    // Every client receives on this UDP port, and sends to the peer's at first.
    std::uint16_t VoicePort = 4137;
    std::chrono::milliseconds StunBound = StunQueryBound;
    // How long the end of the program waits for the call's threads.
    std::chrono::milliseconds ThreadEndBound{3000};
    // The connect thread: how long it waits for the peer's "VoiceChatSTUN" (the peer's own STUN
    // query takes up to StunBound), for one signal, between attempts, how many attempts, and how
    // long a call may go without a datagram from the peer.
    std::chrono::milliseconds PeerStunBound{40000};
    std::chrono::milliseconds SignalWait{1000};
    std::chrono::milliseconds SignalRetryPause{1000};
    int SignalAttempts = 10;
    std::chrono::milliseconds SilenceBound{10000};
    // How often the threads look at the call's state while they wait for it.
    std::chrono::milliseconds StatePoll{20};
};

CVoiceNetworkSettings& GetVoiceNetworkSettings();
