/*
 * Turns a notice type, the contact's settings and two flags into a decision, without keeping any
 * state. Coming online and returning share CameBack and may open a window or name a sound; going
 * offline or away can only affect a window already open. PlanAlertSetControls works separately,
 * for the settings window.
 */
#include "contacts/ContactAlertRules.h"

#include "session/ServerNotice.h"

namespace ContactAlertRules {

namespace {

// A contact that comes online or returns: the open window shows it; else a new window and the
// sound when the user asked for this event.
CAlertDecision CameBack(bool asked, const CContactAlertSettings& settings, bool allowed, bool windowOpen)
{
    CAlertDecision decision;
    // No sound is set on this path, so a contact that goes away and returns while its window is
    // open stays silent.
    if (windowOpen) {
        decision.m_Window = EAlertWindow::ShowOnline;
    } else if (asked && allowed) {
        if (settings.m_AlertWindow)
            decision.m_Window = EAlertWindow::Create;
        decision.m_Sound = settings.m_AlertSound;
    }
    return decision;
}

} // namespace

CAlertDecision DecideContactAlert(std::int32_t kind, const CContactAlertSettings& settings, bool allowed,
                                  bool windowOpen)
{
    switch (kind) {
    case ServerNotice::PRESENCE_LOGGED_IN:
    case ServerNotice::PRESENCE_LOGGED_IN_CHATTY:
        return CameBack(settings.m_AlertOnline, settings, allowed, windowOpen);
    case ServerNotice::PRESENCE_RETURNED:
        return CameBack(settings.m_AlertReturns, settings, allowed, windowOpen);
    case ServerNotice::PRESENCE_LOGGED_OFF:
    case ServerNotice::PRESENCE_DETACHED:
    case ServerNotice::PRESENCE_OFFLINE: {
        CAlertDecision decision;
        if (windowOpen)
            decision.m_Window = settings.m_AlertUpdate ? EAlertWindow::ShowOffline : EAlertWindow::Destroy;
        return decision;
    }
    case ServerNotice::PRESENCE_AWAY: {
        CAlertDecision decision;
        if (windowOpen)
            decision.m_Window = EAlertWindow::ShowAway;
        return decision;
    }
    // Other notice types leave the window alone and play nothing.
    default:
        return {};
    }
}

CAlertSetEnables PlanAlertSetControls(const CAlertSetFacts& facts)
{
    CAlertSetEnables enables;
    const bool anyEvent = facts.m_Online || facts.m_Returns;
    enables.m_Window = anyEvent;
    enables.m_Sound = anyEvent;
    // A tick counts only with an event chosen. With Online and Sound ticked and a path that does
    // not load, m_Path is true, so the user can browse for another file, but m_Preview is false.
    const bool window = anyEvent && facts.m_Window;
    const bool sound = anyEvent && facts.m_Sound;
    enables.m_Choices = window;
    enables.m_Path = sound;
    enables.m_Preview = sound && facts.m_SoundLoads;
    return enables;
}

} // namespace ContactAlertRules
