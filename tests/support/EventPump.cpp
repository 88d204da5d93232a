#include "support/EventPump.h"

#include <wx/app.h>
#include <wx/evtloop.h>

namespace TestSupport {

namespace {
void DispatchOnce(wxEventLoopBase& loop)
{
    loop.DispatchTimeout(5);
    while (loop.Pending())
        loop.Dispatch();
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}
} // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    wxGUIEventLoop own;
    wxEventLoopBase& loop = active ? *active : own;
    wxEventLoopActivator activate(&loop);
    // One round at least, whatever the clock says: on a loaded machine the bound of a short pump
    // can pass before the first round, and the events already queued must still be handled.
    while (!done()) {
        DispatchOnce(loop);
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
}

} // namespace TestSupport
