#pragma once
// A source of the machine's network state: whether the network leads anywhere (true, "up") or not
// ("down"). The program's source reads the kernel's routing (NetlinkRouteWatch.h); tests drive a
// fake (tests/support/FakeNetworkStateSource.h).
//
// The answering rule: `changed` runs on the main thread only, first with the reading at start and
// then with every reading that differs from the one before. A source that cannot watch says so
// from Start and never calls. Once Stop has returned, `changed` is never called again.

#include <functional>

class INetworkStateSource
{
public:
    virtual ~INetworkStateSource() = default;
    virtual bool Start(std::function<void(bool networkUp)> changed) = 0;
    // Bounded; does nothing when the source does not run.
    virtual void Stop() = 0;
};
