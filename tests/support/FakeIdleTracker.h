#pragma once
// An idle source whose idle time the test sets; counts start and stop calls.
#include "core/IdleTracker.h"

class CFakeIdleTracker : public IIdleTracker
{
public:
    bool Init() override;
    void Term() override;
    unsigned long GetIdleSeconds() override;

    unsigned long m_IdleSeconds = 0;
    bool m_InitResult = true;
    int m_InitCalls = 0;
    int m_TermCalls = 0;
};
