/*
 * Decides the flashing steps without touching a window or timer: Start, Tick and Activate change
 * the state and return what the caller must carry out.
 */
#include "core/FlashSequence.h"

CFlashSteps CFlashSequence::Start(int flashesLeft)
{
    CFlashSteps steps;
    steps.m_ShowFlashIcons = true;
    if (flashesLeft < 0)
        return steps;
    // A running sequence takes the new count but keeps its timer and phase.
    m_FlashesLeft = flashesLeft;
    if (m_Running)
        return steps;
    m_Running = true;
    m_ShowingNormalIcons = false;
    steps.m_StartTimer = true;
    steps.m_FlashTaskbar = true;
    return steps;
}

CFlashSteps CFlashSequence::Tick()
{
    CFlashSteps steps;
    if (!m_Running)
        return steps;
    // Start(1) flashes at once; tick 1 shows normal icons, tick 2 flashes, tick 3 stops.
    if (m_FlashesLeft <= 0) {
        m_Running = false;
        steps.m_StopTimer = true;
        return steps;
    }
    if (m_ShowingNormalIcons) {
        steps.m_ShowFlashIcons = true;
        --m_FlashesLeft;
        steps.m_FlashTaskbar = true;
    } else {
        steps.m_ShowNormalIcons = true;
    }
    m_ShowingNormalIcons = !m_ShowingNormalIcons;
    return steps;
}

CFlashSteps CFlashSequence::Activate()
{
    CFlashSteps steps;
    steps.m_ResetTaskbar = m_Running;
    steps.m_StopTimer = true;
    steps.m_ShowNormalIcons = true;
    m_Running = false;
    return steps;
}
