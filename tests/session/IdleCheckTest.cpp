// The idle rule by its table, and the check applied to an account with a fake idle source.
#include "core/IdleTracker.h"
#include "session/ClientCore.h"
#include "session/IdleCheck.h"
#include "session/SessionEvents.h"
#include "support/EventPump.h"
#include "support/FakeIdleTracker.h"

#include <gtest/gtest.h>
#include <wx/memconf.h>

#include <memory>
#include <vector>

// Checks when an account goes idle and when it comes back. The first two tests hand filled-in
// CIdleInputs to DecideIdleChange and DecideActivityReturn and look at the answer alone. The third
// runs RunIdleCheck on a CClientCore: the idle time comes from a fake installed with
// SetIdleTracker, and the result shows in the return value, in IsIdle and in the events that reach
// a window handler. The tracker is not set per account, so that test puts the former one back at
// its end.
TEST(IdleRule, Table)
{
    struct Case
    {
        bool IdleFlag, Away, AwayIdle;
        int Minutes;
        bool ScreenSaverSetting;
        unsigned long Seconds;
        bool ScreenSaver;
        EIdleChange Expected;
    };
    const Case kCases[] = {
        // Going idle: by idle time, at the limit exactly, or by the screen saver alone.
        {false, false, true, 10, false, 600, false, EIdleChange::IdleOut},
        {false, false, true, 10, false, 599, false, EIdleChange::None},
        {false, false, false, 10, false, 9000, false, EIdleChange::None},
        {false, false, false, 10, true, 0, true, EIdleChange::IdleOut},
        {false, false, false, 10, false, 0, true, EIdleChange::None},
        // Already away by hand: never goes idle.
        {false, true, true, 10, true, 9000, true, EIdleChange::None},
        // Returning needs both fewer seconds than the limit and no screen saver.
        {true, true, true, 10, false, 5, false, EIdleChange::IdleReturn},
        {true, true, true, 10, true, 5, true, EIdleChange::None},
        {true, true, true, 10, false, 600, false, EIdleChange::None},
        // Idle but no longer away (the user came back by hand): nothing.
        {true, false, true, 10, false, 5, false, EIdleChange::None},
    };
    for (const Case& c : kCases) {
        CIdleInputs inputs;
        inputs.m_IdleFlag = c.IdleFlag;
        inputs.m_Away = c.Away;
        inputs.m_AwayIdle = c.AwayIdle;
        inputs.m_AwayIdleMinutes = c.Minutes;
        inputs.m_AwayScreenSaver = c.ScreenSaverSetting;
        inputs.m_IdleSeconds = c.Seconds;
        inputs.m_ScreenSaverRunning = c.ScreenSaver;
        // The streamed values tell which row failed, since the comparison by itself would print
        // just the two results.
        EXPECT_EQ(DecideIdleChange(inputs), c.Expected) << c.IdleFlag << c.Away << c.Seconds << c.ScreenSaver;
    }
}

TEST(IdleRule, ActivityReturnsOnlyUnderAMinute)
{
    CIdleInputs inputs;
    inputs.m_IdleFlag = true;
    inputs.m_Away = true;
    // The setting is ten minutes, yet 60 seconds is already too long here. DecideIdleChange would
    // still count 60 as a return, because it compares with 10 * 60 = 600.
    inputs.m_AwayIdleMinutes = 10;
    inputs.m_IdleSeconds = 59;
    EXPECT_EQ(DecideActivityReturn(inputs), EIdleChange::IdleReturn);
    inputs.m_IdleSeconds = 60;
    EXPECT_EQ(DecideActivityReturn(inputs), EIdleChange::None);
}

TEST(IdleCheck, GoesOutAndReturnsWithTheIdleSource)
{
    auto fake = std::make_unique<CFakeIdleTracker>();
    // Moving the unique_ptr changes the owner and not the address, so this pointer can set the
    // idle time until the fake is replaced at the end.
    CFakeIdleTracker* idle = fake.get();
    std::unique_ptr<IIdleTracker> previous = SetIdleTracker(std::move(fake));

    wxMemoryConfig config;
    CClientCoreEnvironment environment;
    environment.m_Config = &config;
    environment.m_Resolve = [](const std::string&, wxIPV4address& address) { return address.Hostname("127.0.0.1"); };
    CClientCore account("alice", "secret", false, false, "login.test", 0, true, 10, 120, environment);
    account.GetPreferences().m_Away.m_AwayIdle = true;
    account.GetPreferences().m_Away.m_AwayIdleMinutes = 5;

    std::vector<wxEventType> seen;
    wxEvtHandler window;
    window.Bind(EVT_IDLE_OUT, [&](wxCommandEvent& event) { seen.push_back(event.GetEventType()); });
    window.Bind(EVT_IDLE_RETURN, [&](wxCommandEvent& event) { seen.push_back(event.GetEventType()); });

    // Exactly the limit: 5 minutes * 60 = 300 seconds, which already counts as idle.
    idle->m_IdleSeconds = 300;
    EXPECT_EQ(RunIdleCheck(account, &window), EIdleChange::IdleOut);
    EXPECT_TRUE(account.IsIdle());
    // The check marks the account idle but leaves the presence state to the window. Without this
    // line the check at 3 seconds would see an account that is idle but not away, and would answer
    // None.
    account.SetPresenceState(CClientCore::PRESENCE_AWAY); // what the status window does
    EXPECT_EQ(RunIdleCheck(account, &window), EIdleChange::None);
    idle->m_IdleSeconds = 3;
    EXPECT_EQ(RunIdleCheck(account, &window), EIdleChange::IdleReturn);
    EXPECT_FALSE(account.IsIdle());
    // The handlers run from the event loop, so the events are awaited before their order is
    // compared.
    TestSupport::PumpUntil([&] { return seen.size() == 2; });
    EXPECT_EQ(seen, (std::vector<wxEventType>{EVT_IDLE_OUT, EVT_IDLE_RETURN}));

    SetIdleTracker(std::move(previous));
}
