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
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        DispatchOnce(loop);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
}

} // namespace TestSupport
