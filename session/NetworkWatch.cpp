/*
 * Filters up/down readings from a network state source so that a handler hears of a change once it
 * has outlasted a settle interval. OnReading compares a reading with the last reported state and
 * starts or stops a one-shot timer; OnSettled then reports the latest reading. The free functions
 * keep one program-wide watch, whose handler passes the state on as a wxDialUpEvent.
 */
#include "session/NetworkWatch.h"

#include "session/AppServices.h"

#include <wx/dialup.h>

namespace {

std::unique_ptr<CNetworkWatch>& ProgramWatch()
{
    static std::unique_ptr<CNetworkWatch> watch;
    return watch;
}

} // namespace

CNetworkWatch::CNetworkWatch(std::unique_ptr<INetworkStateSource> source, Handler handler,
                             std::chrono::milliseconds settle)
    : m_Source(std::move(source)), m_Handler(std::move(handler)), m_Settle(settle), m_SettleTimer(this)
{
    Bind(wxEVT_TIMER, &CNetworkWatch::OnSettled, this, m_SettleTimer.GetId());
}

CNetworkWatch::~CNetworkWatch()
{
    Stop();
}

bool CNetworkWatch::Start()
{
    m_Known.reset();
    return m_Source && m_Source->Start([this](bool networkUp) { OnReading(networkUp); });
}

void CNetworkWatch::Stop()
{
    m_SettleTimer.Stop();
    if (m_Source)
        m_Source->Stop();
}

void CNetworkWatch::OnReading(bool networkUp)
{
    m_Latest = networkUp;
    if (!m_Known) {
        m_Known = networkUp;
        return;
    }
    // With 3000 ms to settle, a link that drops and returns after 2000 ms stops the timer here,
    // and the handler hears nothing.
    if (networkUp == *m_Known) {
        m_SettleTimer.Stop();
        return;
    }
    // The interval counts from the first reading of the new state, not from repeats of it.
    if (!m_SettleTimer.IsRunning())
        m_SettleTimer.StartOnce(static_cast<int>(m_Settle.count()));
}

void CNetworkWatch::OnSettled(wxTimerEvent& /*event*/)
{
    if (!m_Known || m_Latest == *m_Known)
        return;
    // Updated before the handler runs, so a reading that arrives during the call is compared with
    // the new state.
    m_Known = m_Latest;
    if (m_Handler)
        m_Handler(m_Latest);
}

void ReportNetworkState(bool networkUp)
{
    wxDialUpEvent event(networkUp, false);
    OnNetworkStateChange(event);
}

bool StartNetworkWatch(std::unique_ptr<INetworkStateSource> source, std::chrono::milliseconds settle)
{
    StopNetworkWatch();
    auto watch = std::make_unique<CNetworkWatch>(std::move(source), &ReportNetworkState, settle);
    if (!watch->Start())
        return false;
    ProgramWatch() = std::move(watch);
    return true;
}

void StopNetworkWatch()
{
    if (ProgramWatch()) {
        ProgramWatch()->Stop();
        ProgramWatch().reset();
    }
}
