/*
 * Start keeps the callback only when it succeeds and Stop drops it, so a stored callback is what
 * marks the source as running for Report.
 */
#include "support/FakeNetworkStateSource.h"

bool CFakeNetworkStateSource::Start(std::function<void(bool networkUp)> changed)
{
    ++m_StartCalls;
    if (m_StartResult)
        m_Changed = std::move(changed);
    return m_StartResult;
}

void CFakeNetworkStateSource::Stop()
{
    ++m_StopCalls;
    m_Changed = nullptr;
}

bool CFakeNetworkStateSource::Report(bool networkUp)
{
    if (!m_Changed)
        return false;
    m_Changed(networkUp);
    return true;
}
