#pragma once
// The user's idle time: seconds since the last keyboard or mouse input anywhere on the desktop.
// Start-up calls IdleTrackerTerm then IdleTrackerInit, shutdown IdleTrackerTerm; the idle check
// of the sessions calls IdleTrackerGetIdleSeconds on the main thread. The program-wide tracker
// reads the X screen-saver extension; tests install a fake with SetIdleTracker.

#include <memory>

class IIdleTracker
{
public:
    virtual ~IIdleTracker() = default;
    // Results are informational: a tracker that could not start reports 0 seconds.
    virtual bool Init() = 0;
    virtual void Term() = 0;
    virtual unsigned long GetIdleSeconds() = 0;
};

// Through libXss's XScreenSaverQueryInfo on its own display connection; 0 seconds when there is
// no X display (a Wayland session without Xwayland, a console) or no screen-saver extension.
class CX11IdleTracker : public IIdleTracker
{
public:
    CX11IdleTracker() = default;
    ~CX11IdleTracker() override;
    CX11IdleTracker(const CX11IdleTracker&) = delete;
    CX11IdleTracker& operator=(const CX11IdleTracker&) = delete;

    bool Init() override;
    void Term() override;
    unsigned long GetIdleSeconds() override;

private:
    void* m_Display = nullptr; // Display*, kept opaque so that Xlib's macros stay out of headers
    void* m_Info = nullptr;    // XScreenSaverInfo*
};

// Replaces the program-wide tracker (a CX11IdleTracker until then); returns the previous one.
std::unique_ptr<IIdleTracker> SetIdleTracker(std::unique_ptr<IIdleTracker> tracker);

bool IdleTrackerInit();
void IdleTrackerTerm();
unsigned long IdleTrackerGetIdleSeconds();
