/*
 * Moves one voice call through its states and shares its data between the main thread and the
 * worker threads. The constructor copies what the threads need from the account and the contact;
 * Start then makes the cipher and the socket and launches the audio and connect threads. Later
 * state changes go through NotifyChanged, which wakes threads blocked in WaitUntil, while
 * PostNotice queues events for the attached window. m_Lock is the outer lock: End and EndWith hold
 * it while taking m_ChangeLock and m_NoticeLock, so code holding either of those must not ask for
 * m_Lock.
 */
#include "voice/VoiceChatSession.h"

#include "conversations/ConversationFacade.h"
#include "core/CryptoKeys.h"
#include "core/XmlMessage.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "voice/AudioDevices.h"
#include "voice/UdpSocket.h"
#include "voice/VoiceCallRules.h"
#include "voice/VoiceChat.h"
#include "voice/VoiceEvents.h"
#include "voice/VoiceServices.h"
#include "voice/VoiceWorkerThread.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <algorithm>

namespace {

// Runs `work` now on the main thread, else queues it there (dropped without an application).
void OnMainThread(std::function<void()> work)
{
    // Queued work can run after the session is gone, so it must own what it uses; SendStunPort
    // captures ids instead of the session for this reason.
    if (wxIsMainThread())
        work();
    else if (wxTheApp)
        wxTheApp->CallAfter(std::move(work));
}

const CVoicePreferences& VoicePreferencesOf(CClientCore& account)
{
    return account.GetPreferences().m_Voice;
}

} // namespace

// Members are initialized in the order the class declares them. m_CallIdInt, m_ContactId,
// m_SendPort and m_SpeexMode read members declared before them, and the first two cannot use the
// parameters, which have been moved from by then.
CVoiceChatSession::CVoiceChatSession(CClientCore& account, ContactPtr contact, std::string callId, int speexMode,
                                     CVoiceCallHolder* holder)
    : m_Account(&account),
      m_Contact(std::move(contact)),
      m_Holder(holder),
      m_Caller(speexMode <= SpeexModeUnknown),
      m_CallId(std::move(callId)),
      m_CallIdInt(ComputeCallIdInt(m_CallId)),
      m_AccountId(account.GetUserId()),
      m_AccountNetwork(account.GetNetwork()),
      m_ContactId(m_Contact ? m_Contact->GetUserId() : 0),
      m_SameExternalAddress(m_Contact && m_Contact->IsSameExternal()),
      m_StunServer(VoicePreferencesOf(account).GetStunServer().utf8_string()),
      m_LocalAddress(GetPeerNetworkSettings().AddressFor(account.GetUserId())),
      m_VoicePort(GetVoiceNetworkSettings().VoicePort),
      m_ResolveHost(GetVoiceServices().m_ResolveHost ? GetVoiceServices().m_ResolveHost : CHostResolver(ResolveHostIPv4)),
      m_StunBound(GetVoiceNetworkSettings().StunBound),
      m_SendPort(m_VoicePort),
      m_SpeexMode(m_Caller ? SpeexModeUnknown : speexMode),
      m_BufferLength(VoicePreferencesOf(account).GetLatency()),
      m_MyVolume(VoicePreferencesOf(account).GetMyVolume()),
      m_IncomingVolume(VoicePreferencesOf(account).GetIncomingVolume()),
      m_Complexity(VoicePreferencesOf(account).GetComplexity()),
      m_FramesPerPacket(VoicePreferencesOf(account).GetFramesPerPacket())
{
    // The test groups as (callee or peer connected): a callee starts in STATE_CALLING without a
    // look at the connection, a caller only when the direct connection is up.
    m_State = !m_Caller || IsPeerConnected(&account, m_Contact.get()) ? STATE_CALLING : STATE_CONNECTING;
    NotifyVoiceCallChanged();
    // Sound devices that are gone are replaced by the system's defaults before the call uses them.
    const auto& query = GetVoiceServices().m_QueryAudioDevices;
    if (const std::optional<CAudioDeviceInfo> devices = query ? query() : QueryAudioDevices())
        account.GetPreferences().m_Voice.ResolveDevices(devices->m_Count, devices->m_DefaultInput,
                                                        devices->m_DefaultOutput);
    // Read after ResolveDevices, which may have replaced the stored choices.
    m_InputDevice = VoicePreferencesOf(account).GetInputDevice();
    m_OutputDevice = VoicePreferencesOf(account).GetOutputDevice();
}

// Defined here because the header only forward-declares CUdpSocket and CCryptoKeys, and unique_ptr
// needs the complete types to delete them.
CVoiceChatSession::~CVoiceChatSession() = default;

// The session must already be owned by a shared_ptr, or shared_from_this throws. Mode, bitrate,
// cipher, peer address, socket and state are all set before the first launch, so the threads find
// them ready.
void CVoiceChatSession::Start(const std::string& sessionKey, int speexMode)
{
    m_SpeexMode = ChooseStartMode(m_SpeexMode.load(), speexMode);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Bitrate = GetInitialBitrate(m_SpeexMode.load());
        m_SettingsChanged = true;
    }
    m_Cipher = std::make_unique<CCryptoKeys>();
    m_Cipher->SetSessionKey(sessionKey);
    m_PeerAddress = m_Contact->GetAddress();
    {
        // End and EndWith look at m_Socket under this lock, so it is also filled under it.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Socket = std::make_unique<CUdpSocket>(m_PeerAddress, m_LocalAddress, m_VoicePort);
    }
    SetState(STATE_ACCEPTED);

    const CVoiceServices& services = GetVoiceServices();
    const std::shared_ptr<CVoiceChatSession> self = shared_from_this();
    const auto launch = [&self](const CVoiceThreadMaker& make, std::atomic<CVoiceWorkerThread*>& slot) {
        std::unique_ptr<CVoiceWorkerThread> thread = make ? make(self) : nullptr;
        if (!thread)
            return;
        // Known before it runs: a thread that ends at once clears its own slot.
        slot = thread.get();
        // Ownership of the thread object passes on here; the slot keeps a plain pointer that
        // OnThreadEnded clears.
        CVoiceWorkerThread::Launch(std::move(thread));
    };
    launch(services.m_MakeAudioThread, m_AudioThread);
    launch(services.m_MakeConnectThread, m_ConnectThread);
    PostNotice(ID_VOICE_STARTED);
}

bool CVoiceChatSession::IsWith(const CClientCore& account, std::int32_t contactId) const
{
    // An id of 0 is what a session without a contact stores, so 0 must not count as a match.
    return &account == m_Account && contactId != 0 && contactId == m_ContactId;
}

bool CVoiceChatSession::OnDirectConnection(const CClientCore& account, std::int32_t contactId)
{
    // The compare and the move are one atomic step, so a call that has ended meanwhile is not
    // revived.
    int connecting = STATE_CONNECTING;
    if (!IsWith(account, contactId) || !m_State.compare_exchange_strong(connecting, STATE_CALLING))
        return false;
    NotifyChanged();
    PostNotice(ID_VOICE_CALLING);
    return true;
}

bool CVoiceChatSession::OnConnectFailed(const CClientCore& account, std::int32_t contactId)
{
    if (!IsWith(account, contactId))
        return false;
    EndWith(ID_VOICE_NO_DIRECT_CONNECTION);
    return true;
}

bool CVoiceChatSession::OnVersionMismatch(const CClientCore& account, std::int32_t userId)
{
    if (!IsWith(account, userId))
        return false;
    EndWith(ID_VOICE_VERSION_MISMATCH);
    return true;
}

void CVoiceChatSession::OnBusy()
{
    // The window is called directly, without a queued notice, which is possible because this runs
    // on the main thread.
    SetEnded();
    if (m_Window)
        m_Window->OnCallEndedWith("Busy");
}

void CVoiceChatSession::OnDeclined()
{
    SetEnded();
    if (m_Window)
        m_Window->OnCallEndedWith("Declined");
}

void CVoiceChatSession::SetPeerStunPort(int port)
{
    // The flag or the port is stored before the state moves, so a thread that wakes on
    // STATE_NEGOTIATING already sees it.
    if (port == 1)
        m_RemoteAudioError = true;
    else
        m_PeerStunPort = port;
    SetState(STATE_NEGOTIATING);
}

void CVoiceChatSession::AttachWindow(CVoiceCallWindow* window)
{
    m_Window = window;
    std::lock_guard<std::mutex> lock(m_NoticeLock);
    m_NoticeHandler = window ? window->GetNoticeHandler() : nullptr;
}

void CVoiceChatSession::DetachWindow()
{
    AttachWindow(nullptr);
}

void CVoiceChatSession::End(bool notifyPeer)
{
    // Set before the socket closes, so a thread that notices the closed socket can tell a hang-up
    // from a failure.
    if (notifyPeer)
        m_HungUp = true;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The port is clamped to fit 16 bits, so 70000 would become 65535; port 0 closes without a
        // goodbye.
        if (m_Socket)
            m_Socket->Close(notifyPeer ? static_cast<std::uint16_t>(std::clamp(m_SendPort.load(), 0, 65535)) : 0);
        const int state = m_State.load();
        // Without a connect thread nobody else would notice the closed socket.
        if (!notifyPeer || state <= STATE_CALLING || !m_ConnectThread.load()) {
            SetEnded();
            PostNotice(ID_VOICE_ENDED);
        }
    }
    NotifyChanged();
}

void CVoiceChatSession::Finish()
{
    EndWith(ID_VOICE_ENDED);
}

void CVoiceChatSession::EndWith(int notice)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Socket)
            m_Socket->Close(0);
        SetEnded();
        PostNotice(notice);
    }
    NotifyChanged();
}

bool CVoiceChatSession::SetTalking()
{
    int negotiating = STATE_NEGOTIATING;
    if (!m_State.compare_exchange_strong(negotiating, STATE_TALKING))
        return false;
    NotifyChanged();
    PostNotice(ID_VOICE_TALKING);
    return true;
}

// End and EndWith call this with m_Lock held, and on the main thread NotifyVoiceCallChanged runs
// at once under it. Nothing it reaches may use a getter built on Locked, since std::mutex is not
// recursive.
void CVoiceChatSession::SetEnded()
{
    SetState(STATE_ENDED);
    // The conversation windows are walked on the main thread only.
    OnMainThread(NotifyVoiceCallChanged);
}

void CVoiceChatSession::PostNotice(int id)
{
    std::lock_guard<std::mutex> lock(m_NoticeLock);
    // wxQueueEvent takes ownership of the event. Holding m_NoticeLock across the call keeps
    // AttachWindow from swapping the handler in between.
    if (m_NoticeHandler)
        wxQueueEvent(m_NoticeHandler, new wxCommandEvent(EVT_VOICE_NOTICE, id));
}

void CVoiceChatSession::SetState(int state)
{
    m_State = state;
    NotifyChanged();
}

void CVoiceChatSession::NotifyChanged()
{
    {
        // Taken so that a waiter between its check and its wait cannot miss the change.
        std::lock_guard<std::mutex> lock(m_ChangeLock);
    }
    m_Changed.notify_all();
}

// `done` runs with m_ChangeLock held, so it should read atomics only: a getter that takes m_Lock
// could deadlock against End. Setters such as SetHeardPeer store without notifying, and `poll`
// limits how long such a change goes unseen.
bool CVoiceChatSession::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound,
                                  std::chrono::milliseconds poll)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock<std::mutex> lock(m_ChangeLock);
    // `done` is tested before the deadline, so even a bound of 0 checks once. With a bound of 50
    // ms, a poll of 20 ms and no notification, the checks come at about 0, 20, 40 and 50 ms.
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        m_Changed.wait_until(lock, std::min(deadline, now + poll));
    }
    return true;
}

void CVoiceChatSession::SendStunPort(int port) const
{
    // std::function needs a copyable callable, and a lambda holding a unique_ptr is not; the
    // shared_ptr around it makes the capture copyable.
    auto message = std::make_shared<std::unique_ptr<CXmlMessage>>(
        std::make_unique<CXmlMessage>("VoiceChatSTUN", "CallID", m_CallId));
    (*message)->SetText(std::to_string(port));
    // Looked up on the main thread: the account may have logged off meanwhile.
    OnMainThread([accountId = m_AccountId, contactId = m_ContactId, message] {
        if (CClientCore* account = FindClientCore(accountId))
            SendToContactById(account, contactId, std::move(*message), true);
    });
}

int CVoiceChatSession::FindOwnStunPort()
{
    CUdpSocket* socket = GetSocket();
    return socket ? ::FindOwnStunPort(m_StunServer, m_SameExternalAddress, *socket, m_ResolveHost, m_StunBound) : 0;
}

void CVoiceChatSession::AddSent(int bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_Statistics.m_PacketsSent;
    m_Statistics.m_BytesSent += bytes;
}

void CVoiceChatSession::AddReceived(int bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_Statistics.m_PacketsReceived;
    m_Statistics.m_BytesReceived += bytes;
}

CVoicePacketHeader CVoiceChatSession::GetOwnHeader() const
{
    CVoicePacketHeader header;
    header.m_From = m_AccountId;
    header.m_To = m_ContactId;
    header.m_Group = m_AccountNetwork;
    header.m_CallIdInt = m_CallIdInt;
    return header;
}

CVoicePacketHeader CVoiceChatSession::GetPeerHeader() const
{
    // Only the direction is swapped: if the own header goes from 100 to 200, the peer's must go
    // from 200 to 100, with the same group and call id.
    CVoicePacketHeader header = GetOwnHeader();
    std::swap(header.m_From, header.m_To);
    return header;
}

EVoiceHeaderCheck CVoiceChatSession::CheckPacketHeader(const std::uint8_t* data, std::size_t size) const
{
    return CheckVoiceHeader(data, size, GetPeerHeader());
}

void CVoiceChatSession::SelectPeerPort(int confirmedPort)
{
    // With send port 5000 and peer STUN port 40000, a confirmed 40000 becomes the send port, while
    // a confirmed 5000 keeps it; both reset the STUN port to 0.
    if (confirmedPort == m_SendPort.load()) {
        m_PeerStunPort = 0;
    } else if (confirmedPort == m_PeerStunPort.load()) {
        m_SendPort = confirmedPort;
        m_PeerStunPort = 0;
    }
    NotifyChanged();
}

bool CVoiceChatSession::HasUsablePeerStunPort() const
{
    const int port = m_PeerStunPort.load();
    return port > 0 && port != m_VoicePort;
}

void CVoiceChatSession::SetCallSettings(int vbr, int force, int complexity, int bitrate, int framesPerPacket)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (vbr != -1)
        m_Vbr = vbr;
    if (force != -1)
        m_Force = force;
    if (complexity >= 0)
        m_Complexity = complexity;
    if (bitrate > 5)
        m_Bitrate = bitrate;
    if (framesPerPacket > 0)
        m_FramesPerPacket = framesPerPacket;
    // Raised in the same locked section as the values, so a thread that sees the flag also reads
    // these settings or newer ones.
    m_SettingsChanged = true;
}

void CVoiceChatSession::RequestBitrate(int kbps)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Kept apart from m_Bitrate until ApplyRequestedBitrate: a request for 16 waits here, then
    // becomes m_Bitrate, and the request returns to 0, meaning none.
    if (kbps > 5)
        m_RequestedBitrate = kbps;
    m_SettingsChanged = true;
}

void CVoiceChatSession::ApplyRequestedBitrate()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_SettingsChanged = false;
    if (m_RequestedBitrate > 0)
        m_Bitrate = m_RequestedBitrate;
    m_RequestedBitrate = 0;
}

void CVoiceChatSession::SetActualBitrate(int bps)
{
    {
        // This scope must end before ApplyRequestedBitrate, which takes m_Lock itself.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_ActualBitrate = bps;
    }
    ApplyRequestedBitrate();
    PostNotice(ID_VOICE_BITRATE_CHANGED);
}

void CVoiceChatSession::OnThreadStarted(CVoiceWorkerThread* /*thread*/)
{
    ++m_RunningThreads;
    NotifyChanged();
}

void CVoiceChatSession::OnThreadEnded(CVoiceWorkerThread* thread)
{
    CVoiceWorkerThread* expected = thread;
    m_ConnectThread.compare_exchange_strong(expected, nullptr);
    // A failed exchange overwrites `expected` with the slot's content. When the audio thread ends,
    // the first exchange fails that way, and without this reset the second would not recognize its
    // slot.
    expected = thread;
    m_AudioThread.compare_exchange_strong(expected, nullptr);
    // Lowered after the slots are cleared, so whoever sees no running threads finds no stale
    // pointer to this one.
    --m_RunningThreads;
    NotifyChanged();
}

int CVoiceChatSession::GetSampleRate() const
{
    return ::GetSampleRate(m_SpeexMode.load());
}

int CVoiceChatSession::GetFramesPerPacket() const
{
    // Each getter built on Locked takes m_Lock for one field, so two calls in a row are not a
    // common snapshot, and none may be made with m_Lock held.
    return Locked(m_FramesPerPacket);
}

int CVoiceChatSession::GetComplexity() const
{
    return Locked(m_Complexity);
}

int CVoiceChatSession::GetBitrate() const
{
    return Locked(m_Bitrate);
}

int CVoiceChatSession::GetVbr() const
{
    return Locked(m_Vbr);
}

int CVoiceChatSession::GetForce() const
{
    return Locked(m_Force);
}

int CVoiceChatSession::GetActualBitrate() const
{
    return Locked(m_ActualBitrate);
}

int CVoiceChatSession::GetRequestedBitrate() const
{
    return Locked(m_RequestedBitrate);
}

bool CVoiceChatSession::AreSettingsChanged() const
{
    return Locked(m_SettingsChanged);
}

CVoiceChatSession::CStatistics CVoiceChatSession::GetStatistics() const
{
    // The whole structure is copied under one lock, so packet and byte counts belong together.
    return Locked(m_Statistics);
}
