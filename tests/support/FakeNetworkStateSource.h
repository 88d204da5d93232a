#pragma once
// A network-state source the test drives: Report hands a reading to the watcher at once, on the
// calling (main) thread, as the real source's posted readings arrive.
#include "core/NetworkStateSource.h"

class CFakeNetworkStateSource : public INetworkStateSource
{
public:
    bool Start(std::function<void(bool networkUp)> changed) override;
    void Stop() override;

    // False when the source is not running (never started, stopped, or its start refused).
    bool Report(bool networkUp);

    bool m_StartResult = true;
    int m_StartCalls = 0;
    int m_StopCalls = 0;

private:
    std::function<void(bool)> m_Changed;
};
