/*
 * Answers whether the screen saver is on, through one lazily opened X connection kept in a
 * function-local static. A query opens the connection if needed and then reuses its info block;
 * closing frees both and resets the state.
 */
#include "session/ScreenSaverProbe.h"

#include "session/IdleCheck.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

struct CProbeDisplay
{
    Display* m_Display = nullptr;
    XScreenSaverInfo* m_Info = nullptr;
    // A display that failed once is not asked for again on every tick.
    bool m_Tried = false;
};

CProbeDisplay& Probe()
{
    static CProbeDisplay probe;
    return probe;
}

bool OpenProbe()
{
    CProbeDisplay& probe = Probe();
    if (probe.m_Info || probe.m_Tried)
        return probe.m_Info != nullptr;
    // Set before the attempt, so each failing exit below leaves it set.
    probe.m_Tried = true;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    XScreenSaverInfo* info = XScreenSaverQueryExtension(display, &eventBase, &errorBase) ? XScreenSaverAllocInfo()
                                                                                         : nullptr;
    if (!info) {
        XCloseDisplay(display);
        return false;
    }
    // Stored only once both parts exist, so a non-null m_Info implies an open display.
    probe.m_Display = display;
    probe.m_Info = info;
    return true;
}

} // namespace

bool IsScreenSaverRunning()
{
    if (!OpenProbe())
        return false;
    CProbeDisplay& probe = Probe();
    if (!XScreenSaverQueryInfo(probe.m_Display, DefaultRootWindow(probe.m_Display), probe.m_Info))
        return false;
    return probe.m_Info->state == ScreenSaverOn;
}

void InstallScreenSaverProbe()
{
    SetScreenSaverProbe(&IsScreenSaverRunning);
}

void CloseScreenSaverProbe()
{
    CProbeDisplay& probe = Probe();
    if (probe.m_Info)
        XFree(probe.m_Info);
    if (probe.m_Display)
        XCloseDisplay(probe.m_Display);
    // Also clears m_Tried, which lets a later query try again even after a failed open.
    probe = CProbeDisplay();
}
