/*
 * Decides when an account goes idle or comes back, and carries the change out. InputsOf gathers
 * the account's state, its away preferences, the idle seconds and the screen-saver probe into one
 * CIdleInputs; a rule without side effects picks the change; Apply sets the idle flag and posts
 * the matching event. RunIdleCheck takes this path with the timer's rule for one account,
 * ReturnFromIdleOnActivity with the activity rule for registered sessions whose account is idle.
 */
#include "session/IdleCheck.h"

#include "core/IdleTracker.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

namespace {

std::function<bool()>& ScreenSaverProbe()
{
    static std::function<bool()> probe;
    return probe;
}

CIdleInputs InputsOf(CClientCore& account)
{
    const CAwayPreferences& away = account.GetPreferences().m_Away;
    CIdleInputs inputs;
    inputs.m_IdleFlag = account.IsIdle();
    inputs.m_Away = account.GetPresenceState() == CClientCore::PRESENCE_AWAY;
    inputs.m_AwayIdle = away.m_AwayIdle;
    inputs.m_AwayIdleMinutes = away.m_AwayIdleMinutes;
    inputs.m_AwayScreenSaver = away.m_AwayScreenSaver;
    inputs.m_IdleSeconds = IdleTrackerGetIdleSeconds();
    inputs.m_ScreenSaverRunning = ScreenSaverProbe() && ScreenSaverProbe()();
    return inputs;
}

void Apply(CClientCore& account, wxEvtHandler* statusWindow, EIdleChange change)
{
    if (change == EIdleChange::IdleOut) {
        account.SetIdle(true);
        PostSessionEvent(statusWindow, EVT_IDLE_OUT);
    } else if (change == EIdleChange::IdleReturn) {
        account.SetIdle(false);
        PostSessionEvent(statusWindow, EVT_IDLE_RETURN);
    }
}

} // namespace

EIdleChange DecideIdleChange(const CIdleInputs& inputs)
{
    // Minutes to seconds, a negative setting counting as 0. With 10 the limit is 600: 599 idle
    // seconds change nothing, 600 send the account idle.
    const unsigned long limit = static_cast<unsigned long>(inputs.m_AwayIdleMinutes < 0 ? 0 : inputs.m_AwayIdleMinutes) * 60;
    if (!inputs.m_IdleFlag && !inputs.m_Away) {
        const bool idle = (inputs.m_AwayIdle && inputs.m_IdleSeconds >= limit) ||
                          (inputs.m_AwayScreenSaver && inputs.m_ScreenSaverRunning);
        return idle ? EIdleChange::IdleOut : EIdleChange::None;
    }
    // Both flags are needed, so an away state that was set without the idle flag is not undone
    // here.
    if (inputs.m_IdleFlag && inputs.m_Away && inputs.m_IdleSeconds < limit && !inputs.m_ScreenSaverRunning)
        return EIdleChange::IdleReturn;
    return EIdleChange::None;
}

EIdleChange DecideActivityReturn(const CIdleInputs& inputs)
{
    if (inputs.m_IdleFlag && inputs.m_Away && inputs.m_IdleSeconds < 60 && !inputs.m_ScreenSaverRunning)
        return EIdleChange::IdleReturn;
    return EIdleChange::None;
}

void SetScreenSaverProbe(std::function<bool()> probe)
{
    ScreenSaverProbe() = std::move(probe);
}

EIdleChange RunIdleCheck(CClientCore& account, wxEvtHandler* statusWindow)
{
    const EIdleChange change = DecideIdleChange(InputsOf(account));
    Apply(account, statusWindow, change);
    return change;
}

void ReturnFromIdleOnActivity()
{
    ForEachSession([](CServerSession& session) {
        CClientCore* account = session.GetClientCore();
        if (account && account->IsIdle())
            Apply(*account, session.GetMainFrame(), DecideActivityReturn(InputsOf(*account)));
    });
}
