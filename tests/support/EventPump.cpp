#include "support/EventPump.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <algorithm>

namespace TestSupport {

namespace {
using Clock = std::chrono::steady_clock;

// A round handles what is pending, though not past `until`: events that never stop coming (one
// handler posting the next) must not hold the pump beyond its bound.
void DispatchOnce(wxEventLoopBase& loop, Clock::time_point until)
{
    loop.DispatchTimeout(5);
    while (loop.Pending() && Clock::now() < until)
        loop.Dispatch();
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}
} // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    wxGUIEventLoop own;
    wxEventLoopBase& loop = active ? *active : own;
    wxEventLoopActivator activate(&loop);
    // One round at least, whatever the clock says: on a loaded machine the bound of a short pump
    // can pass before the first round, and the events already queued must still be handled.
    while (!done()) {
        DispatchOnce(loop, std::max(deadline, Clock::now() + std::chrono::seconds(1)));
        if (Clock::now() >= deadline)
            return done();
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
}

} // namespace TestSupport
