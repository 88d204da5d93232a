#include "session/Heartbeat.h"

#include "session/ServerRequest.h"
#include "session/SessionEvents.h"

#include <algorithm>
#include <ctime>

CHeartbeat::CHeartbeat(CHeartbeatLinks links) : m_Links(std::move(links)), m_Timer(this)
{
    Bind(wxEVT_TIMER, &CHeartbeat::OnTimer, this);
    Bind(wxEVT_SOCKET, &CHeartbeat::OnSocket, this, ID_SOCKET_REQUEST);
}

CHeartbeat::~CHeartbeat()
{
    m_Timer.Stop();
    CloseRequestsForReceiver(this);
}

int CHeartbeat::IntervalFor(int lastDelay, int previousDelay)
{
    // 0.6 * sum, cut toward zero, in integers so that no rounding creeps in.
    const long long sum = static_cast<long long>(lastDelay) + previousDelay;
    const long long interval = (70 - (6 * sum) / 10) * 1000;
    return static_cast<int>(std::clamp<long long>(interval, MinimumIntervalMs, 3600LL * 1000));
}

bool CHeartbeat::ComputeInterval()
{
    m_Interval = IntervalFor(m_LastDelay, m_PreviousDelay);
    const int scaled = std::max(1, static_cast<int>(m_Interval * m_TimeScale));
    m_Timer.Start(scaled, wxTIMER_CONTINUOUS);
    return true;
}

void CHeartbeat::Stop()
{
    m_Timer.Stop();
    // A loss belongs to its run: the next run (after a reattach) starts with none lost.
    m_LostOnce = false;
    // Beats still on their way belong to the run that stopped: a loss among them would report the
    // server lost once more, and an answer would start the timer again.
    for (CServerRequest* request : ListOpenRequests())
        if (request->GetReceiver() == this)
            request->Close();
}

std::int64_t CHeartbeat::Now() const
{
    return m_Clock ? m_Clock() : static_cast<std::int64_t>(std::time(nullptr));
}

void CHeartbeat::OnTimer(wxTimerEvent&)
{
    Beat();
}

void CHeartbeat::Beat()
{
    m_SendTime = Now();
    if (m_Links.m_SendHeartbeat)
        m_Links.m_SendHeartbeat(this);
}

void CHeartbeat::OnSocket(wxSocketEvent& event)
{
    CServerRequest* request = RequestOf(event);
    if (!request)
        return;
    if (event.GetSocketEvent() == wxSOCKET_LOST) {
        request->Close();
        if (m_LostOnce) {
            m_LastDelay = m_PreviousDelay = InitialDelay;
            Stop();
            if (m_Links.m_ServerLost)
                m_Links.m_ServerLost();
            return;
        }
        m_LostOnce = true;
        m_LastDelay = m_PreviousDelay = LostOnceDelay;
        ComputeInterval();
        return;
    }
    if (request->GetAvailable() < 4)
        return;
    m_ReceiveTime = Now();
    m_PreviousDelay = m_LastDelay;
    m_LastDelay = static_cast<int>(m_ReceiveTime - m_SendTime);
    const std::int32_t code = request->ReadStatus(false, false, 0);
    request->Close();
    m_LostOnce = false;
    switch (code) {
    case 5:
    case 6:
        // The session detaches or logs off; the interval is not recomputed.
        if (m_Links.m_ServerLost)
            m_Links.m_ServerLost();
        return;
    case 8:
        if (m_Links.m_OfflineMessagesWait)
            m_Links.m_OfflineMessagesWait();
        ComputeInterval();
        return;
    default:
        ComputeInterval();
        return;
    }
}
