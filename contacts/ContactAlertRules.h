#pragma once
// The decisions behind a contact's own alerts, without windows: what a presence notice does to
// the contact's alert window and whether it plays the contact's sound, and which controls of the
// alert settings window are enabled. No wx.
#include "session/Contact.h"

#include <cstdint>
#include <string>

namespace ContactAlertRules {

// What happens to the contact's alert window.
enum class EAlertWindow
{
    Nothing,
    Create,      // a new window, which shows "available"
    ShowOnline,  // the open window shows "available"
    ShowAway,    // the open window shows "went away"
    ShowOffline, // the open window shows "logged off"
    Destroy      // the open window closes
};

struct CAlertDecision
{
    EAlertWindow m_Window = EAlertWindow::Nothing;
    // The file to play when it loads as a sound; empty: none.
    std::string m_Sound;
};

// `kind` is the presence notice's type: 1 and 10 came online, 4 returned, 2, 9 and -1 went
// offline, 3 went away. `allowed`: alerts are not suppressed (the account is not away with
// "SuppressWhenAway"); suppression stops new windows and sounds, never changes to an open one.
CAlertDecision DecideContactAlert(std::int32_t kind, const CContactAlertSettings& settings, bool allowed,
                                  bool windowOpen);

// The check boxes of the settings window as they stand.
struct CAlertSetFacts
{
    bool m_Online = false;
    bool m_Returns = false;
    bool m_Window = false;
    bool m_Sound = false;
    // The path names a file that loads as a sound.
    bool m_SoundLoads = false;
};

struct CAlertSetEnables
{
    bool m_Window = false;    // "Showing contact alert window"
    bool m_Sound = false;     // "Playing a custom sound"
    bool m_Choices = false;   // "Update window" and "Remove window"
    bool m_Path = false;      // the path label and "&Browse..."
    bool m_Preview = false;   // "&Preview"
};

// Without an event to alert on, the two ways of alerting are off and count as unchecked (their
// check marks stay as they are, and are saved so).
CAlertSetEnables PlanAlertSetControls(const CAlertSetFacts& facts);

} // namespace ContactAlertRules
