/*
 * Keeps an account registered with the push service and passes on the notices it receives.
 * Reconnect opens a wx socket whose events reach OnSocket; OnInput feeds the bytes to CPushStream,
 * and TakeStep writes the replies, advances m_State and delivers records. In listener mode the
 * exchange runs in CPunchRegistration instead, and its result is posted back to the main thread.
 * Failures go through Disconnect, which leaves the retry timer running unless told otherwise.
 * CSessionPushChannels joins a notice channel and a listener channel and tells waiters when
 * neither is still settling.
 */
#include "session/PushChannel.h"

#include "session/ClientCore.h"
#include "session/ServerNotice.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/log.h>

#include <arpa/inet.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

wxDEFINE_EVENT(EVT_GET_ONLINE_CONTACTS, wxCommandEvent);

namespace {

const int ID_TIMER_LISTENER_RETRY = wxNewId();
const int ID_TIMER_LISTENER_WATCHDOG = wxNewId();
const int ID_TIMER_LISTENER_REGISTRATION = wxNewId();
constexpr std::size_t kReadChunk = 4096;
// Records are small and acknowledged one by one; more than this in one go is not the service.
constexpr std::size_t kMaxReadPerEvent = 1024 * 1024;

CPushChannelTimings& DefaultTimings()
{
    // Built on first use, so it does not depend on the order in which the statics of different
    // files are set up. Channels copy it when constructed, so a later change leaves existing ones
    // as they were.
    static CPushChannelTimings timings;
    return timings;
}

} // namespace

const CPushChannelTimings& CPushChannel::GetDefaultTimings()
{
    return DefaultTimings();
}

void CPushChannel::SetDefaultTimings(const CPushChannelTimings& timings)
{
    DefaultTimings() = timings;
}

CPushChannel::CPushChannel(CClientCore& account, bool listenerMode, std::int32_t punchPort,
                           const CPushChannelTimings& timings)
    : m_Account(account),
      m_RetryTimer(this, ID_TIMER_LISTENER_RETRY),
      m_Watchdog(this, ID_TIMER_LISTENER_WATCHDOG),
      m_RegistrationTimer(this, ID_TIMER_LISTENER_REGISTRATION),
      m_ListenerMode(listenerMode),
      m_PunchPort(punchPort),
      m_Timings(timings)
{
    Bind(wxEVT_SOCKET, &CPushChannel::OnSocket, this, ID_SOCKET_LISTENER);
    Bind(wxEVT_TIMER, &CPushChannel::OnRetryTimer, this, ID_TIMER_LISTENER_RETRY);
    Bind(wxEVT_TIMER, &CPushChannel::OnWatchdog, this, ID_TIMER_LISTENER_WATCHDOG);
    Bind(wxEVT_TIMER, &CPushChannel::OnRegistrationTimer, this, ID_TIMER_LISTENER_REGISTRATION);
}

CPushChannel::~CPushChannel()
{
    m_RetryTimer.Stop();
    m_Watchdog.Stop();
    m_RegistrationTimer.Stop();
    // Not Disconnect: that would run the settled handler of an owner that may itself be going
    // away.
    DropSocket();
}

void CPushChannel::NewSocket()
{
    DropSocket();
    m_Socket = new wxSocketClient(wxSOCKET_NOWAIT);
    m_Socket->SetEventHandler(*this, ID_SOCKET_LISTENER);
    m_Socket->SetNotify(wxSOCKET_CONNECTION_FLAG | wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
    m_Socket->Notify(true);
    m_Socket->SetTimeout(m_Timings.m_SocketTimeoutSeconds);
}

void CPushChannel::DropSocket()
{
    m_Stream.reset();
    // Destroying the registration joins its thread, so its callback can no longer be running after
    // this line.
    m_PunchRegistration.reset();
    if (!m_Socket)
        return;
    m_Socket->Notify(false);
    m_Socket->Destroy();
    m_Socket = nullptr;
}

void CPushChannel::Reconnect()
{
    if (m_State == STATE_RECEIVING || (m_State != STATE_CLOSED && m_ListenerMode))
        return;
    // An attempt still waiting on the service may never hear from it: this one replaces it,
    // registers with the account's values of now, and is the one whose end settles the channel.
    m_RegistrationTimer.Stop();
    m_State = STATE_CONNECTING;
    m_Settling = true;
    // Ticks count only while the channel is closed, so the timer may run through a healthy
    // connection. With 60000 ms, an attempt that fails after 20 s is repeated at the tick 40 s
    // later.
    m_RetryTimer.Start(std::max(1, m_Timings.m_RetryMs), wxTIMER_CONTINUOUS);
    if (m_ListenerMode) {
        StartPunchRegistration();
        return;
    }
    NewSocket();
    StartRegistrationTimer();
    wxIPV4address server;
    server.Hostname(static_cast<unsigned long>(m_Account.GetPushServerAddress()));
    server.Service(static_cast<unsigned short>(m_Account.GetPushServerPort()));
    m_Socket->Connect(server, false);
}

void CPushChannel::StartRegistrationTimer()
{
    // Restarted when the attempt begins, when the connection is up and when the hello has come, so
    // each step gets the full time: with 10 s, a registration may take almost 30 s. The clamp
    // keeps the value above zero and within StartOnce's int.
    const std::chrono::milliseconds timeout =
        m_Timings.m_RegistrationTimeout.value_or(CServerRequest::GetDefaultTimeout());
    m_RegistrationTimer.StartOnce(static_cast<int>(std::clamp<long long>(timeout.count(), 1, INT_MAX)));
}

void CPushChannel::StartPunchRegistration()
{
    CPunchRegistrationRequest request;
    request.m_Server.Address = htonl(m_Account.GetPushServerAddress());
    request.m_Server.Port = static_cast<std::uint16_t>(m_Account.GetPushServerPort());
    // Checked before the cast, which would wrap 70000 to 4464. Zero lets the connection leave from
    // any port.
    request.m_PunchPort = m_PunchPort > 0 && m_PunchPort <= 0xFFFF ? static_cast<std::uint16_t>(m_PunchPort) : 0;
    request.m_Registration.m_SessionValue = m_Account.GetSessionValue();
    request.m_Registration.m_LanAddress = m_Account.GetLanAddress();
    request.m_Registration.m_PunchPort = m_PunchPort;
    request.m_Registration.m_ListenerMode = true;
    request.m_Timeout = std::chrono::seconds(std::max(1, m_Timings.m_SocketTimeoutSeconds));
    // Numbered before the thread starts, because the result may be posted before make_unique
    // returns. The posted function runs later from the event loop, when m_PunchRegistration is
    // already set.
    const unsigned attempt = ++m_PunchAttempt;
    m_PunchRegistration = std::make_unique<CPunchRegistration>(
        request, [this, attempt](const CPunchRegistration::CResult& result) {
            CallAfter([this, attempt, result] {
                if (attempt == m_PunchAttempt && m_PunchRegistration)
                    OnPunchRegistration(result);
            });
        });
}

void CPushChannel::OnPunchRegistration(const CPunchRegistration::CResult& result)
{
    if (m_State == STATE_CLOSED)
        return;
    if (result.m_Outcome != CPunchRegistration::EOutcome::Registered) {
        Disconnect(false);
        return;
    }
    if (!result.m_FromPunchPort && m_PunchPort > 0)
        wxLogDebug("The punch port %d could not be shared: it was announced from another port.",
                   static_cast<int>(m_PunchPort));
    if (m_PunchPort > 0)
        m_Account.PostEventLogEntry(
            nullptr, wxString::Format("Registered secondary listener on port %d", static_cast<int>(m_PunchPort)),
            wxString());
    // Success also ends in the closed state, but with the timers stopped: the punch record is out
    // and this connection has no further use.
    Disconnect(true);
}

void CPushChannel::Settle()
{
    if (!m_Settling)
        return;
    // Cleared first, so that IsSettling is already false inside the handler and a second
    // Disconnect does not report the same attempt again. The handler is copied because it may
    // replace m_Settled while it runs.
    m_Settling = false;
    if (m_Settled) {
        const std::function<void()> settled = m_Settled;
        settled();
    }
}

void CPushChannel::Disconnect(bool stopTimers)
{
    m_State = STATE_CLOSED;
    m_RegistrationTimer.Stop();
    Settle();
    if (stopTimers) {
        m_RetryTimer.Stop();
        m_Watchdog.Stop();
        m_Reconnecting = false;
    }
    if (m_Socket && m_Socket->IsConnected())
        m_Socket->Discard();
    DropSocket();
}

void CPushChannel::OnRetryTimer(wxTimerEvent&)
{
    if (m_Account.IsDetached()) {
        m_RetryTimer.Stop();
        m_Watchdog.Stop();
        return;
    }
    if (m_State == STATE_CLOSED) {
        m_Reconnecting = true;
        Reconnect();
    }
}

void CPushChannel::OnWatchdog(wxTimerEvent&)
{
    // Clears m_Reconnecting, so the flag is set after it. It also closes the channel, without
    // which Reconnect would return at once in the receiving state.
    Disconnect(true);
    m_Reconnecting = true;
    Reconnect();
}

void CPushChannel::OnRegistrationTimer(wxTimerEvent&)
{
    // A timer event already queued when the timer was stopped must not close an accepted channel.
    if (m_State == STATE_CLOSED || m_State == STATE_RECEIVING)
        return;
    wxLogDebug("The push service did not answer the registration in time");
    Disconnect(false);
}

void CPushChannel::OnSocket(wxSocketEvent& event)
{
    // Events still queued for a socket that was replaced are stale.
    if (!m_Socket || event.GetSocket() != m_Socket)
        return;
    switch (event.GetSocketEvent()) {
    case wxSOCKET_CONNECTION:
        if (m_State == STATE_CONNECTING) {
            m_State = STATE_CONNECTED;
            StartRegistrationTimer();
        }
        break;
    case wxSOCKET_LOST:
        Disconnect(false);
        break;
    case wxSOCKET_INPUT:
        OnInput();
        break;
    default:
        break;
    }
}

void CPushChannel::OnInput()
{
    if (!m_Socket->IsConnected()) {
        Disconnect(false);
        return;
    }
    // Closed: whatever arrives belongs to no registration.
    if (m_State == STATE_CLOSED)
        return;
    if (!m_Stream) {
        CPushStream::CRegistration registration;
        registration.m_SessionValue = m_Account.GetSessionValue();
        registration.m_UserId = m_Account.GetUserId();
        m_Stream = std::make_unique<CPushStream>(registration);
    }
    // Reads only what is waiting: a read that meets the end of the stream makes wx treat the
    // socket as closed before the acknowledgements are out.
    std::uint8_t buffer[kReadChunk];
    // At most 256 full chunks per event (1048576 / 4096), so steady input cannot hold the main
    // thread in this loop.
    for (std::size_t total = 0; total < kMaxReadPerEvent;) {
        int waiting = 0;
        if (::ioctl(m_Socket->GetSocket(), FIONREAD, &waiting) != 0 || waiting <= 0)
            break;
        m_Socket->Read(buffer, std::min<wxUint32>(sizeof buffer, static_cast<wxUint32>(waiting)));
        const std::size_t got = m_Socket->LastReadCount();
        // After false the socket and stream may be gone, so the loop must not touch them. The step
        // is a separate value and outlives the stream that TakeStep may reset.
        if (got == 0 || !TakeStep(m_Stream->Receive(buffer, got)))
            break;
        total += got;
    }
}

bool CPushChannel::TakeStep(const CPushStream::CStep& step)
{
    if (!step.m_Write.empty())
        m_Socket->Write(step.m_Write.data(), static_cast<wxUint32>(step.m_Write.size()));
    // One read may carry hello, answer and records together; the state then passes through
    // registered to receiving within this call.
    if (m_State < STATE_REGISTERED) {
        m_State = STATE_REGISTERED; // the hello came and the registration went out
        StartRegistrationTimer();
    }
    if (step.m_Refused) {
        Disconnect(false);
        return false;
    }
    if (step.m_Registered) {
        m_State = STATE_RECEIVING;
        m_RegistrationTimer.Stop();
        Settle();
        m_Watchdog.Start(std::max(1, m_Timings.m_WatchdogMs), wxTIMER_CONTINUOUS);
        // Set by the retry timer and the watchdog; an attempt started by a direct Reconnect asks
        // for no refresh.
        if (m_Reconnecting) {
            m_Account.SetPresenceRefresh(true);
            if (wxEvtHandler* window = GetSessionMainFrame(&m_Account))
                PostSessionEvent(window, EVT_GET_ONLINE_CONTACTS);
        }
        m_Reconnecting = false;
    }
    if (step.m_RecordsRead > 0)
        m_Watchdog.Start(std::max(1, m_Timings.m_WatchdogMs), wxTIMER_CONTINUOUS);
    for (const ServerNotice& received : step.m_Records) {
        auto record = std::make_unique<ServerNotice>(received);
        record->ApplyClockOffset(m_Account.GetServerTimeOffset());
        Deliver(std::move(record));
        // The delivery function may close the channel; the remaining records are then not handed
        // on.
        if (!m_Socket || m_State != STATE_RECEIVING)
            return false;
    }
    return m_Socket && m_State != STATE_CLOSED;
}

void CPushChannel::Deliver(std::unique_ptr<ServerNotice> record)
{
    if (m_Delivery) {
        m_Delivery(std::move(record));
        return;
    }
    const std::int32_t userId = record->m_AccountId;
    auto event = std::make_unique<CSessionEvent>(EVT_SERVER_NOTIFY);
    event->SetPayload(std::move(record));
    PostToSessionById(userId, std::move(event));
}

namespace {

class CSessionPushChannels : public CPushChannelBase
{
public:
    explicit CSessionPushChannels(CClientCore& account) : m_Account(account), m_Notices(account, false)
    {
        m_Notices.SetSettledHandler([this] { CheckSettled(); });
    }

    // Replacing m_Registration destroys the old channel without running its settled handler, so
    // waiters then depend on the new attempt.
    void Reconnect() override
    {
        m_Notices.Reconnect();
        const auto& localPunchPort = GetSessionServices().m_LocalPunchPort;
        const std::uint16_t port = localPunchPort ? localPunchPort() : 0;
        if (port == 0)
            return;
        // A registration still under way is replaced: the newer one carries the current values.
        m_Registration = std::make_unique<CPushChannel>(m_Account, true, port);
        m_Registration->SetSettledHandler([this] { CheckSettled(); });
        m_Registration->Reconnect();
    }

    bool WhenSettled(std::function<void()> settled) override
    {
        // False means nothing is under way: the function is neither kept nor called, and the
        // caller goes on by itself.
        if (!IsSettling())
            return false;
        m_Waiting.push_back(std::move(settled));
        return true;
    }

    void Close() override
    {
        // If both are settling, the first Disconnect leaves the waiters alone because the
        // registration is still pending; the second runs them.
        m_Notices.Disconnect(true);
        if (m_Registration)
            m_Registration->Disconnect(true);
    }

private:
    bool IsSettling() const { return m_Notices.IsSettling() || (m_Registration && m_Registration->IsSettling()); }

    void CheckSettled()
    {
        if (IsSettling())
            return;
        std::vector<std::function<void()>> waiting;
        // Emptied before the calls, so each waiter runs once and a waiter that calls WhenSettled
        // adds to a fresh list, not the one being walked.
        waiting.swap(m_Waiting);
        for (const auto& settled : waiting)
            settled();
    }

    CClientCore& m_Account;
    CPushChannel m_Notices;
    std::unique_ptr<CPushChannel> m_Registration;
    std::vector<std::function<void()>> m_Waiting;
};

} // namespace

std::unique_ptr<CPushChannelBase> CreateNoticeChannel(CServerSession& session)
{
    CClientCore* account = session.GetClientCore();
    if (!account || !account->UsesPushChannel())
        return nullptr;
    return std::make_unique<CSessionPushChannels>(*account);
}
