#pragma once
// The heartbeat of one attached session: a REQ_HEARTBEAT request on a repeating timer, telling the
// login server that the client is still there. The interval follows the server's response time:
//   interval = (70 - trunc(0.6 * (last delay + previous delay))) * 1000 ms, never under 1500 ms,
// with both delays in whole seconds, 15 at the start (so the first interval is 52 s).
// Reply codes: 5 or 6 (also a reply that never came) mean the session is no longer valid; 8 means
// offline messages wait; anything else (0 is normal) just schedules the next beat. A connection
// lost without a reply once shortens the next interval to 31 s (delays 33); twice in a row is the
// loss of the server.
//
// The session wires the three links; the heartbeat touches nothing else of it. Main thread only.
#include <wx/event.h>
#include <wx/socket.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>

class CServerRequest;

struct CHeartbeatLinks
{
    // Starts a REQ_HEARTBEAT request (argument 0, flag 0) with the given receiver; null when no
    // request can be made (detached, no server address).
    std::function<CServerRequest*(wxEvtHandler* receiver)> m_SendHeartbeat;
    // The session's connection-lost handling, without a message box.
    std::function<void()> m_ServerLost;
    // Offline messages wait on the server.
    std::function<void()> m_OfflineMessagesWait;
};

class CHeartbeat : public wxEvtHandler
{
public:
    static constexpr int InitialDelay = 15;
    static constexpr int LostOnceDelay = 33;
    static constexpr int MinimumIntervalMs = 1500;

    explicit CHeartbeat(CHeartbeatLinks links);
    ~CHeartbeat() override;
    CHeartbeat(const CHeartbeat&) = delete;
    CHeartbeat& operator=(const CHeartbeat&) = delete;

    // The interval in milliseconds for two reply delays in seconds.
    static int IntervalFor(int lastDelay, int previousDelay);

    // Computes the interval from the two delays and (re)starts the repeating timer; true.
    bool ComputeInterval();
    // Ends the run, with the beats still on their way and a loss it had counted.
    void Stop();

    bool IsRunning() const { return m_Timer.IsRunning(); }
    int GetInterval() const { return m_Interval; }
    int GetLastDelay() const { return m_LastDelay; }
    int GetPreviousDelay() const { return m_PreviousDelay; }
    bool IsLostOnce() const { return m_LostOnce; }

    // Tests: the timer runs at interval * scale (the computed interval is unchanged), and the
    // clock (seconds since 1970) that measures the delays.
    void SetTimeScale(double scale) { m_TimeScale = scale; }
    void SetClock(std::function<std::int64_t()> clock) { m_Clock = std::move(clock); }

    // Sends one heartbeat now, as the timer does.
    void Beat();

private:
    void OnTimer(wxTimerEvent& event);
    void OnSocket(wxSocketEvent& event);
    std::int64_t Now() const;

    int m_LastDelay = InitialDelay;
    int m_PreviousDelay = InitialDelay;
    bool m_LostOnce = false;
    std::int64_t m_SendTime = 0;
    std::int64_t m_ReceiveTime = 0;
    CHeartbeatLinks m_Links;
    wxTimer m_Timer;
    int m_Interval = 0;
    double m_TimeScale = 1.0;
    std::function<std::int64_t()> m_Clock;
};
