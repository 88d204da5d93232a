#pragma once
// The attention sequence of a flashing window as plain state: which icons to show, when to flash
// the taskbar entry and when the timer runs. CFlashingFrame carries out the steps it returns.
//
// Start shows the flash icons and, when flashes are asked for, starts a repeating timer and
// flashes once. Every second tick after that shows the flash icons again and flashes, the ticks
// between show the normal icons; a count of k (k > 0 remaining) thus gives k more flashes. The
// flash icons stay after the last flash until the window is activated.

struct CFlashSteps
{
    bool m_ShowFlashIcons = false;
    bool m_ShowNormalIcons = false;
    bool m_FlashTaskbar = false;
    bool m_StartTimer = false;
    bool m_StopTimer = false;
    bool m_ResetTaskbar = false;
};

class CFlashSequence
{
public:
    static constexpr int IntervalMs = 1180;
    // Flashes of a plain attention request (no alert event).
    static constexpr int PlainAttentionFlashes = 5;

    // flashesLeft < 0: show the flash icons but start no flashing (the event's flash setting is
    // off). A running sequence only takes the new count.
    CFlashSteps Start(int flashesLeft);
    CFlashSteps Tick();
    // The window became active.
    CFlashSteps Activate();

    bool IsRunning() const { return m_Running; }
    int GetFlashesLeft() const { return m_FlashesLeft; }

private:
    bool m_Running = false;
    bool m_ShowingNormalIcons = false;
    int m_FlashesLeft = 0;
};
