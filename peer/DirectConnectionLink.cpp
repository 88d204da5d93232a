/*
 * Carries sockets, wake-ups, answers and posted work between a connection's worker and the main
 * thread. The worker sleeps on one condition variable; signals, answers and a stop change their
 * fields under the lock and then notify it, so each wait rechecks its own condition. A stop is
 * permanent and also shuts down a transport that is set later.
 */
#include "peer/DirectConnectionLink.h"

#include "peer/SocketTransport.h"

#include <wx/app.h>

std::shared_ptr<CDirectConnectionLink> CDirectConnectionLink::Create()
{
    std::shared_ptr<CDirectConnectionLink> link(new CDirectConnectionLink());
    // Posted work holds only this weak reference, so a waiting event does not keep the link alive.
    link->m_Weak = link;
    return link;
}

void CDirectConnectionLink::SetTransport(std::shared_ptr<CSocketTransport> transport)
{
    // Declared before the lock, so it is destroyed after the unlock: closing the old socket never
    // happens with the lock held.
    std::shared_ptr<CSocketTransport> previous;
    std::lock_guard<std::mutex> lock(m_Lock);
    previous = std::move(m_Transport);
    m_Transport = std::move(transport);
    // A stop asked for before the socket existed still applies to it.
    if (m_Stop && m_Transport)
        m_Transport->Shutdown();
}

std::shared_ptr<CSocketTransport> CDirectConnectionLink::GetTransport() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Transport;
}

void CDirectConnectionLink::CloseSocket()
{
    if (auto transport = GetTransport())
        transport->Shutdown();
}

bool CDirectConnectionLink::HasOpenSocket() const
{
    auto transport = GetTransport();
    return transport && transport->IsOpen();
}

void CDirectConnectionLink::Signal(bool superseded)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_SignalCount;
        // Once superseded, the link stays so; a later plain signal does not clear it.
        m_Superseded = m_Superseded || superseded;
    }
    m_Changed.notify_all();
}

std::uint64_t CDirectConnectionLink::GetSignalCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SignalCount;
}

bool CDirectConnectionLink::IsSuperseded() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Superseded;
}

bool CDirectConnectionLink::WaitForSignal(std::chrono::milliseconds wait, std::uint64_t base)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // A worker that noted count 3 wakes at 4, even if that signal came before the wait began.
    return m_Changed.wait_for(lock, wait, [this, base] { return m_SignalCount > base || m_Stop; });
}

void CDirectConnectionLink::RequestStop()
{
    std::shared_ptr<CSocketTransport> transport;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Setting the flag and copying the pointer under one lock leaves no gap: a transport set
        // earlier is shut down here, a later one by SetTransport.
        m_Stop = true;
        transport = m_Transport;
    }
    m_Changed.notify_all();
    if (transport)
        transport->Shutdown();
}

bool CDirectConnectionLink::IsStopRequested() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Stop;
}

bool CDirectConnectionLink::WaitForAnswer(const std::shared_ptr<Answer>& answer, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Changed.wait_for(lock, wait, [&] { return answer->Done || m_Stop; });
    // An answer that arrives together with a stop is discarded.
    return answer->Done && !m_Stop;
}

void CDirectConnectionLink::CompleteAnswer(const std::shared_ptr<Answer>& answer, std::shared_ptr<void> value)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        answer->Value = std::move(value);
        answer->Done = true;
    }
    m_Changed.notify_all();
}

void CDirectConnectionLink::RunOnMainThread(std::function<void()> work)
{
    if (wxTheApp)
        wxTheApp->CallAfter(std::move(work));
}

void CDirectConnectionLink::PostToFront(std::function<void(CDirectConnection&)> work)
{
    std::weak_ptr<CDirectConnectionLink> weak = m_Weak;
    RunOnMainThread([weak, work = std::move(work)] {
        auto link = weak.lock();
        // Checked when the work runs, not when it is posted, because m_Front belongs to the main
        // thread.
        if (link && link->m_Front)
            work(*link->m_Front);
    });
}
