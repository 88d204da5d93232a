#pragma once
// CFlashingFrame: a CPersistentFrame that gets the user's attention. StartFlashing swaps the
// window's icons for the flash icons and flashes its taskbar entry on a 1180 ms timer until the
// count runs out or the window is activated (the flash icons stay until activation);
// PlayAlertSound plays the sound the user chose for an alert event.
//
// The alert settings are the account's "Alerts Preferences" (event indexes of
// core/AlertsPreferences.h); after the account has logged off, alert events do nothing. The
// timer is replaceable (SetFlashTimer) so tests tick it by hand (OnFlashTick).

#include "core/FlashSequence.h"
#include "core/PersistentFrame.h"

#include <wx/iconbndl.h>

#include <memory>

class wxTimer;
class wxTimerEvent;

// The repeating timer of a flashing frame; the frame is told of each tick through OnFlashTick.
class CFlashTimer
{
public:
    virtual ~CFlashTimer() = default;
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

class CFlashingFrame : public CPersistentFrame
{
public:
    static constexpr int ID_TIMER_FLASH = 7200;

    CFlashingFrame();
    CFlashingFrame(std::int32_t accountId, const wxString& positionKey, wxWindow* parent, wxWindowID id,
                   const wxString& title, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxASCII_STR(wxFrameNameStr));
    ~CFlashingFrame() override;

    bool Create(std::int32_t accountId, const wxString& positionKey, wxWindow* parent, wxWindowID id,
                const wxString& title, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxASCII_STR(wxFrameNameStr));

    virtual wxIconBundle GetFlashIcons() const = 0;
    virtual wxIconBundle GetNormalIcons() const = 0;
    // The window is the desktop's active window or was last told it is active.
    virtual bool IsForeground() const;
    // True when a sound was due (also when its file does not play); false without playing when
    // the event is suppressed while the window is in front and it is.
    virtual bool PlayAlertSound(int alertEvent);

    // alertEvent -1: a plain attention request (five flashes). Nothing while the window is in
    // front or hidden.
    void StartFlashing(int alertEvent);
    // Shows the window minimised without activating it.
    void MinimizeNoActivate();
    // A window that asks the user something (an invitation, an offer), shown as the chat
    // preferences say: with "Tray" it stays hidden (the Window menu reaches it); otherwise it goes
    // behind the others and comes to the front with "StealFocus", else shows minimised without
    // activation, and flashes. In both cases the alert's sound plays (unless the caller played it
    // already).
    void ShowForAttention(bool tray, bool stealFocus, int alertEvent, bool playSound = true);

    // Replaces the timer (the frame owns it); the old one is stopped.
    void SetFlashTimer(std::unique_ptr<CFlashTimer> timer);
    // One timer tick.
    void OnFlashTick();
    bool IsFlashing() const { return m_Sequence.IsRunning(); }
    // The taskbar entry asks for attention (until the window is activated).
    bool HasUrgencyHint() const;
    int GetFlashesLeft() const { return m_Sequence.GetFlashesLeft(); }

protected:
    // Flashes the taskbar entry once.
    virtual void RequestAttention();

private:
    void OnFlashTimer(wxTimerEvent& event);
    void OnActivate(wxActivateEvent& event);
    void Apply(const CFlashSteps& steps);
    void SetUrgencyHint(bool urgent);

    std::unique_ptr<CFlashTimer> m_Timer;
    CFlashSequence m_Sequence;
    bool m_Active = false;

    wxDECLARE_EVENT_TABLE();
};
