#pragma once
// CPushChannel: the account's push channel to the server's notice service.
//
// The server cannot call a client, so each logged-in account keeps one TCP connection open on
// which the server pushes 72-byte notice records (ServerNotice.h). The exchange, and which
// records are handed on, is CPushStream's (PushStream.h); the channel feeds it what the socket
// receives. Delivery is an EVT_SERVER_NOTIFY carrying the record (owned, times moved to the
// local clock) to that account's session.
//
// A lost, refused or silent channel (no record within the watchdog interval) returns to
// "closed" and the retry timer brings it back; so does a registration whose connect, hello or
// answer takes longer than a server request may wait (event-mode sockets do not time out by
// themselves). While the account is detached the retry timer stops itself and the session's
// reattachment restarts the channel. Main thread only.
//
// In listener mode the channel only announces the punch port and closes; that exchange leaves
// from the punch port itself and runs in a CPunchRegistration (PunchRegistration.h).
#include "session/PunchRegistration.h"
#include "session/PushStream.h"
#include "session/SessionServices.h"

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CClientCore;
struct ServerNotice;

// → main window: fetch the online contacts again (the channel came back after a loss).
wxDECLARE_EVENT(EVT_GET_ONLINE_CONTACTS, wxCommandEvent);

struct CPushChannelTimings
{
    int m_RetryMs = 60000;
    int m_WatchdogMs = 200000;
    int m_SocketTimeoutSeconds = 15;
    // Notice mode: how long the connect, the server's hello and its answer to the registration
    // may each take; unset: as long as a server request may (CServerRequest::GetDefaultTimeout).
    std::optional<std::chrono::milliseconds> m_RegistrationTimeout;
};

class CPushChannel : public wxEvtHandler, public CPushChannelBase
{
public:
    enum EState
    {
        STATE_CLOSED = 0,
        STATE_CONNECTING = 1,
        STATE_CONNECTED = 2,  // waiting for the hello
        STATE_REGISTERED = 3, // waiting for the answer
        STATE_RECEIVING = 4
    };
    static constexpr int ID_SOCKET_LISTENER = 8005;

    using Delivery = std::function<void(std::unique_ptr<ServerNotice> record)>;

    // Notice mode when listenerMode is false. In listener mode the local side binds to the punch
    // port (0: any; any port too when the punch port cannot be shared) and the punch record
    // announces it. Does not connect.
    CPushChannel(CClientCore& account, bool listenerMode, std::int32_t punchPort = 0,
                 const CPushChannelTimings& timings = GetDefaultTimings());
    ~CPushChannel() override;
    CPushChannel(const CPushChannel&) = delete;
    CPushChannel& operator=(const CPushChannel&) = delete;

    // Starts a connection attempt unless the channel is registered; in notice mode an attempt
    // still waiting on the service is given up for the new one.
    void Reconnect() override;
    // Closes the channel; with stopTimers the retry and watchdog stop too.
    void Disconnect(bool stopTimers);
    void Close() override { Disconnect(true); }

    int GetState() const { return m_State; }
    // A connection attempt is under way and has been neither accepted nor lost yet.
    bool IsSettling() const { return m_Settling; }
    // Runs whenever an attempt stops settling (accepted, refused or lost).
    void SetSettledHandler(std::function<void()> settled) { m_Settled = std::move(settled); }
    bool IsReconnecting() const { return m_Reconnecting; }
    bool IsRetryTimerRunning() const { return m_RetryTimer.IsRunning(); }
    bool IsWatchdogRunning() const { return m_Watchdog.IsRunning(); }
    // Tests: where accepted records go instead of the account's session.
    void SetDelivery(Delivery delivery) { m_Delivery = std::move(delivery); }

    // The timings of channels made from now on (tests shorten them).
    static const CPushChannelTimings& GetDefaultTimings();
    static void SetDefaultTimings(const CPushChannelTimings& timings);

private:
    void OnSocket(wxSocketEvent& event);
    void OnRetryTimer(wxTimerEvent& event);
    void OnWatchdog(wxTimerEvent& event);
    void OnRegistrationTimer(wxTimerEvent& event);
    void StartRegistrationTimer();
    void OnInput();
    // Writes and hands on what the stream asked for; false when the channel closed meanwhile.
    bool TakeStep(const CPushStream::CStep& step);
    void Deliver(std::unique_ptr<ServerNotice> record);
    void StartPunchRegistration();
    void OnPunchRegistration(const CPunchRegistration::CResult& result);
    void NewSocket();
    void DropSocket();
    void Settle();

    CClientCore& m_Account;
    // Destroyed (not deleted): wx may still hold queued events for it.
    wxSocketClient* m_Socket = nullptr;
    // The exchange on the current socket; made when its first bytes arrive.
    std::unique_ptr<CPushStream> m_Stream;
    // Listener mode: the registration under way, and its number (a result of an older one that
    // was still queued is dropped).
    std::unique_ptr<CPunchRegistration> m_PunchRegistration;
    unsigned m_PunchAttempt = 0;
    int m_State = STATE_CLOSED;
    bool m_Reconnecting = false;
    wxTimer m_RetryTimer;
    wxTimer m_Watchdog;
    // Notice mode: bounds each step of the registration (connect, hello, answer).
    wxTimer m_RegistrationTimer;
    bool m_ListenerMode;
    std::int32_t m_PunchPort;
    CPushChannelTimings m_Timings;
    Delivery m_Delivery;
    bool m_Settling = false;
    std::function<void()> m_Settled;
};

// The session service that makes an account's push channels (install in CSessionServices): the
// notice channel and, when the peer listener has a punch port (CSessionServices::m_LocalPunchPort),
// a listener-mode channel that announces that port and the LAN address each time the notice
// channel is started (login, reattachment), since the server keeps them per session.
std::unique_ptr<CPushChannelBase> CreateNoticeChannel(CServerSession& session);
