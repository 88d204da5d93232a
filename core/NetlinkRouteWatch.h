#pragma once
// The network state from the kernel's routing (RouteTable.h says what counts as up), followed
// through an rtnetlink socket that hears of link, IPv4 address and IPv4 route changes. A worker
// thread waits on that socket; after each batch of notices it dumps links and routes afresh on a
// second socket (a dump cannot be misread the way a missed notice can) and posts the reading to
// the main thread when it changed. Nothing is sent anywhere: the kernel is asked, not the network.
#include "core/NetworkStateSource.h"

#include <wx/event.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

class CNetlinkRouteWatch : public INetworkStateSource
{
public:
    CNetlinkRouteWatch() = default;
    ~CNetlinkRouteWatch() override;
    CNetlinkRouteWatch(const CNetlinkRouteWatch&) = delete;
    CNetlinkRouteWatch& operator=(const CNetlinkRouteWatch&) = delete;

    bool Start(std::function<void(bool networkUp)> changed) override;
    void Stop() override;

    // How long one dump may keep the worker waiting for the kernel's answer.
    static constexpr std::chrono::milliseconds DumpBound{2000};

private:
    void Run();
    // The state from a fresh pair of dumps; nothing when the kernel's answer could not be read.
    std::optional<bool> ReadState();
    void CloseSockets();

    std::function<void(bool)> m_Changed;
    // Receives the worker's readings on the main thread; what it still holds at Stop is dropped.
    wxEvtHandler m_Poster;
    std::thread m_Thread;
    int m_NoticeSocket = -1;
    int m_DumpSocket = -1;
    int m_Wake = -1; // eventfd that ends the worker's wait
    std::uint32_t m_Sequence = 0;
};
