#pragma once
// The meeting point of the application object and the subsystems it drives, so that code below
// the program (session and later folders) needs no wxGetApp().
//
// - CApplicationState: what start-up decided (command-line switches, the dial-up manager, where
//   settings live). The application fills it during start-up; the Server Setup dialog may change
//   the two settings-location flags. Main thread only.
// - Program-wide walks the application calls (user activity, log-off at the end of the desktop
//   session, network state changes, the dial-up window). The subsystems that own sessions and
//   windows install their handlers here; until then each call does nothing, except that
//   LogOffAllSessions always closes the login window after its handler ran.

#include <functional>

class wxDialUpEvent;
class wxDialUpManager;

struct CApplicationState
{
    bool m_TrayIconEnabled = true;
    // Nothing in the program consults it yet.
    bool m_LargeTrayIcons = true;
    // Owned by the application; null with "-d" or when the manager is not usable.
    wxDialUpManager* m_DialUpManager = nullptr;
    // Settings are kept in "Talvera.ini" beside the program ("WithProgram").
    bool m_WithProgram = false;
    // Settings are kept in "Talvera.ini" in the home folder ("ForceFile").
    bool m_ForceFile = false;
};

CApplicationState& GetApplicationState();

// For every event of user input the application sees (mouse, key, menu, close): lets every
// logged-in session count the user as active. Must stay cheap.
void NotifyUserActivity();
// Logs every session off at once (atSystemShutdown: the desktop session is ending), then closes
// the login window.
void LogOffAllSessions(bool atSystemShutdown);
// The dial-up manager reported that the network came up or went down.
void OnNetworkStateChange(wxDialUpEvent& event);
// Closes the "connecting" dial-up window when one is open.
void CloseDialUpWindow();

// The handlers of the walks above, as the Set functions below left them.
struct CAppHandlers
{
    std::function<void()> m_UserActivity;
    std::function<void(bool atSystemShutdown)> m_LogOffAllSessions;
    std::function<void(wxDialUpEvent&)> m_NetworkStateChange;
    std::function<void()> m_CloseDialUpWindow;
};

const CAppHandlers& GetAppHandlers();

void SetUserActivityHandler(std::function<void()> handler);
void SetLogOffAllSessionsHandler(std::function<void(bool atSystemShutdown)> handler);
void SetNetworkStateChangeHandler(std::function<void(wxDialUpEvent&)> handler);
void SetCloseDialUpWindowHandler(std::function<void()> handler);
