#pragma once
// The idle check: on the session's idle timer, and on user activity, an account goes idle
// (EVT_IDLE_OUT to its status window, which sets it away) or returns (EVT_IDLE_RETURN).
// The rule is a plain function of its inputs; the screen-saver probe and the idle source
// (IdleTrackerGetIdleSeconds) are replaceable for tests. Main thread only.
#include <cstdint>
#include <functional>

class CClientCore;
class wxEvtHandler;

enum class EIdleChange
{
    None,
    IdleOut,
    IdleReturn
};

struct CIdleInputs
{
    bool m_IdleFlag = false;
    bool m_Away = false; // presence state away
    bool m_AwayIdle = false;
    int m_AwayIdleMinutes = 10;
    bool m_AwayScreenSaver = false;
    unsigned long m_IdleSeconds = 0;
    bool m_ScreenSaverRunning = false;
};

// The timer's rule.
EIdleChange DecideIdleChange(const CIdleInputs& inputs);
// The rule on user activity: only a return, and only under a minute of idle time.
EIdleChange DecideActivityReturn(const CIdleInputs& inputs);

// Whether the screen saver runs; the default knows none and says false.
void SetScreenSaverProbe(std::function<bool()> probe);

// Applies the timer's rule to the account and tells the status window.
EIdleChange RunIdleCheck(CClientCore& account, wxEvtHandler* statusWindow);
// User activity: the return rule for every registered session (install with
// SetUserActivityHandler, AppServices.h).
void ReturnFromIdleOnActivity();
