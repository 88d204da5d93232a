/*
 * Holds two process-wide objects, the start-up state and the handler table, and forwards the
 * application's events to whichever handlers are installed. A setter replaces the earlier handler,
 * and setting an empty function removes it.
 */
#include "session/AppServices.h"

#include "session/LoginFrame.h"

namespace {

CAppHandlers& Handlers()
{
    // Made on first use, so a handler can be set at any point of start-up. Its functions start
    // empty, and calling an empty std::function throws, hence the test before each call.
    static CAppHandlers handlers;
    return handlers;
}

} // namespace

const CAppHandlers& GetAppHandlers()
{
    return Handlers();
}

CApplicationState& GetApplicationState()
{
    static CApplicationState state;
    return state;
}

void NotifyUserActivity()
{
    if (Handlers().m_UserActivity)
        Handlers().m_UserActivity();
}

void LogOffAllSessions(bool atSystemShutdown)
{
    if (Handlers().m_LogOffAllSessions)
        Handlers().m_LogOffAllSessions(atSystemShutdown);
    CloseLoginFrame();
}

void OnNetworkStateChange(wxDialUpEvent& event)
{
    if (Handlers().m_NetworkStateChange)
        Handlers().m_NetworkStateChange(event);
}

void CloseDialUpWindow()
{
    if (Handlers().m_CloseDialUpWindow)
        Handlers().m_CloseDialUpWindow();
}

void SetUserActivityHandler(std::function<void()> handler)
{
    Handlers().m_UserActivity = std::move(handler);
}

void SetLogOffAllSessionsHandler(std::function<void(bool atSystemShutdown)> handler)
{
    Handlers().m_LogOffAllSessions = std::move(handler);
}

void SetNetworkStateChangeHandler(std::function<void(wxDialUpEvent&)> handler)
{
    Handlers().m_NetworkStateChange = std::move(handler);
}

void SetCloseDialUpWindowHandler(std::function<void()> handler)
{
    Handlers().m_CloseDialUpWindow = std::move(handler);
}
