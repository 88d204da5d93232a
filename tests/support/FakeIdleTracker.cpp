/*
 * Calls are only counted, a failing Init included; answers come from plain fields.
 */
#include "support/FakeIdleTracker.h"

bool CFakeIdleTracker::Init()
{
    ++m_InitCalls;
    return m_InitResult;
}

void CFakeIdleTracker::Term()
{
    ++m_TermCalls;
}

unsigned long CFakeIdleTracker::GetIdleSeconds()
{
    return m_IdleSeconds;
}
