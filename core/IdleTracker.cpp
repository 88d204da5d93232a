/*
 * Measures idle time by asking the X screen-saver extension over a private display connection. The
 * free functions forward to one replaceable tracker, created on first use, and answer false or 0
 * when it is null. Init must succeed before a query gives anything but 0.
 */
#include "core/IdleTracker.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

std::unique_ptr<IIdleTracker>& Tracker()
{
    static std::unique_ptr<IIdleTracker> tracker = std::make_unique<CX11IdleTracker>();
    return tracker;
}

} // namespace

CX11IdleTracker::~CX11IdleTracker()
{
    Term();
}

bool CX11IdleTracker::Init()
{
    // A repeated Init keeps the open connection instead of leaking it.
    if (m_Display)
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    XScreenSaverInfo* info = nullptr;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        info = XScreenSaverAllocInfo();
    // Null covers both a missing extension and a failed allocation.
    if (!info) {
        XCloseDisplay(display);
        return false;
    }
    m_Display = display;
    m_Info = info;
    return true;
}

void CX11IdleTracker::Term()
{
    if (m_Info)
        XFree(m_Info);
    if (m_Display)
        XCloseDisplay(static_cast<Display*>(m_Display));
    // Clearing both pointers makes Term repeatable and lets Init start again.
    m_Info = nullptr;
    m_Display = nullptr;
}

unsigned long CX11IdleTracker::GetIdleSeconds()
{
    if (!m_Display)
        return 0;
    Display* display = static_cast<Display*>(m_Display);
    auto* info = static_cast<XScreenSaverInfo*>(m_Info);
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        return 0;
    // The extension reports milliseconds; 59999 gives 59 seconds.
    return info->idle / 1000;
}

std::unique_ptr<IIdleTracker> SetIdleTracker(std::unique_ptr<IIdleTracker> tracker)
{
    std::unique_ptr<IIdleTracker> previous = std::move(Tracker());
    Tracker() = std::move(tracker);
    return previous;
}

bool IdleTrackerInit()
{
    return Tracker() ? Tracker()->Init() : false;
}

void IdleTrackerTerm()
{
    if (Tracker())
        Tracker()->Term();
}

unsigned long IdleTrackerGetIdleSeconds()
{
    return Tracker() ? Tracker()->GetIdleSeconds() : 0;
}
