// Placement rules of remembered windows and the flashing sequence, without windows.
#include "core/FlashSequence.h"
#include "core/WindowGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowGeometry, ScreenBoundsSpanAllDisplays)
{
    struct Case {
        CScreenInfo m_Screen;
        int m_LowX, m_LowY, m_HighX, m_HighY;
    };
    // Further displays may lie on either side of the primary one, so the bounds reach out both
    // ways. Two displays 1280 wide give -(2 - 1) * 1280 = -1280 up to 2 * 1280 = 2560. A count of
    // 0 is treated like a single display.
    const Case kCases[] = {
        {{1280, 1024, 1}, 0, 0, 1280, 1024},
        {{1280, 1024, 2}, -1280, -1024, 2560, 2048},
        {{1920, 1080, 3}, -3840, -2160, 5760, 3240},
        {{1280, 1024, 0}, 0, 0, 1280, 1024},
    };
    for (const Case& c : kCases) {
        const CScreenBounds b = ComputeScreenBounds(c.m_Screen);
        EXPECT_EQ(b.m_LowestX, c.m_LowX) << c.m_Screen.m_DisplayCount;
        EXPECT_EQ(b.m_LowestY, c.m_LowY);
        EXPECT_EQ(b.m_HighestX, c.m_HighX);
        EXPECT_EQ(b.m_HighestY, c.m_HighY);
    }
}

TEST(WindowGeometry, StoredPositionMustLeaveTheWindowOnScreen)
{
    const CScreenBounds one = ComputeScreenBounds({1280, 1024, 1});
    const CScreenBounds two = ComputeScreenBounds({1280, 1024, 2});
    struct Case {
        const CScreenBounds* m_Bounds;
        int m_X, m_Y;
        bool m_Applied;
    };
    // The upper limits are exclusive and keep a strip of the window reachable: 30 pixels across
    // and 20 down. On 1280x1024, x = 1249 passes and 1250 fails, y = 1003 passes and 1004 fails.
    // The lower limits are inclusive, so 0 passes and -1 fails unless a second display extends the
    // bounds.
    const Case kCases[] = {
        {&one, 1280 - 29, 100, false}, // 29 pixels short of the right edge
        {&one, 1280 - 31, 100, true},
        {&one, 1280 - 30, 100, false},
        {&one, 100, 1024 - 21, true},
        {&one, 100, 1024 - 20, false},
        {&one, -1, 0, false},
        {&two, -1000, 0, true}, // on the second display of a 1280-wide primary
        {&two, -1281, 0, false},
        {&one, 0, 0, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsRestorablePosition(c.m_X, c.m_Y, *c.m_Bounds), c.m_Applied) << c.m_X << "," << c.m_Y;

    // Unknown screens (highest 0) skip the upper tests.
    EXPECT_TRUE(IsRestorablePosition(50000, 50000, CScreenBounds{}));
}

TEST(WindowGeometry, ImplausibleGeometryIsNotSaved)
{
    const CScreenBounds bounds = ComputeScreenBounds({1280, 1024, 1});
    struct Case {
        int m_X, m_Y, m_W, m_H;
        bool m_Saved;
    };
    // A size of 10000 still passes while 12000 and a width of 0 don't. The screen edge itself is
    // accepted here, so 1280,1024 may be saved, although restoring already refuses x = 1250 on the
    // same screen. The two checks have different limits and can't replace each other.
    const Case kCases[] = {
        {10, 10, 400, 300, true},     {10, 10, 12000, 300, false}, {10, 10, 400, 12000, false},
        {10, 10, 10000, 10000, true}, {10, 10, 0, 300, false},     {-5, 10, 400, 300, false},
        {1280, 1024, 10, 10, true},   {1281, 10, 10, 10, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsPlausibleGeometry(c.m_X, c.m_Y, c.m_W, c.m_H, bounds), c.m_Saved) << c.m_W << "x" << c.m_H;
}

TEST(WindowGeometry, RestorePlanTakesOnlyCompleteValues)
{
    const CScreenBounds bounds = ComputeScreenBounds({1280, 1024, 1});
    CStoredPlacement stored;
    stored.m_X = 100;
    stored.m_Width = 300;
    stored.m_Height = 200;
    // m_Y is left unset on purpose. Position and size are judged separately, so the incomplete
    // position is dropped while the 300x200 size is still planned.
    CRestorePlan plan = PlanRestore(stored, bounds, true, std::nullopt);
    EXPECT_FALSE(plan.m_MoveX) << "x without y is no position";
    ASSERT_TRUE(plan.m_Width);
    EXPECT_EQ(*plan.m_Width, 300);

    plan = PlanRestore(stored, bounds, false, std::nullopt);
    EXPECT_FALSE(plan.m_Width) << "size only when asked for";

    stored.m_Maximised = true;
    // Maximising depends on the same flag as the size: a caller that doesn't want the size
    // restored doesn't get a maximised window either.
    EXPECT_TRUE(PlanRestore(stored, bounds, true, std::nullopt).m_Maximise);
    EXPECT_FALSE(PlanRestore(stored, bounds, false, std::nullopt).m_Maximise);

    // A stored width of 0 counts as no width, just like a missing one, so a window can't come back
    // with nothing to see.
    stored.m_Width = 0;
    EXPECT_FALSE(PlanRestore(stored, bounds, true, std::nullopt).m_Width);
}

TEST(WindowGeometry, SplitterValueCountsFromTheBottomWhenPanesAreStacked)
{
    // Stacked panes store the distance from the bottom edge: 400 - 150 = 250. Side by side, the
    // sash position is stored unchanged.
    EXPECT_EQ(StoredSplitValue(150, 400, true), 250);
    EXPECT_EQ(StoredSplitValue(150, 400, false), 150);

    CStoredPlacement stored;
    stored.m_Height = 400;
    stored.m_Split = 250;
    // Restoring undoes the same sum with the stored height, 400 - 250 = 150, which gives the sash
    // position from above. The last argument says whether the panes are stacked, and an empty one
    // means the window has no splitter.
    EXPECT_EQ(PlanRestore(stored, {}, true, true).m_Sash, 150);
    EXPECT_EQ(PlanRestore(stored, {}, true, false).m_Sash, 250);
    EXPECT_FALSE(PlanRestore(stored, {}, true, std::nullopt).m_Sash) << "no splitter to restore";
}

// Runs ticks until the timer stops; counts taskbar flashes (the start's included).
struct CFlashRun
{
    int m_Flashes = 0;
    int m_Ticks = 0;
    bool m_EndsOnFlashIcons = false;
};

CFlashRun RunToEnd(CFlashSequence& sequence, const CFlashSteps& start)
{
    CFlashRun run;
    // The flash made by Start is counted here, so a caller that wants the flashes on ticks has to
    // subtract one.
    run.m_Flashes = start.m_FlashTaskbar ? 1 : 0;
    bool flashIcons = start.m_ShowFlashIcons;
    // The limit of 1000 ticks ends the loop even if the sequence keeps running; the tick count
    // then fails the test.
    while (sequence.IsRunning() && run.m_Ticks < 1000) {
        const CFlashSteps steps = sequence.Tick();
        ++run.m_Ticks;
        run.m_Flashes += steps.m_FlashTaskbar ? 1 : 0;
        // A step may ask for neither icon set, which leaves the current one showing. The state is
        // therefore carried from tick to tick, and the last request decides the result.
        if (steps.m_ShowFlashIcons)
            flashIcons = true;
        if (steps.m_ShowNormalIcons)
            flashIcons = false;
    }
    run.m_EndsOnFlashIcons = flashIcons;
    return run;
}

TEST(FlashSequence, CountGivesFlashesEverySecondTick)
{
    struct Case {
        int m_FlashesLeft;
        int m_TickFlashes;
        int m_Ticks;
    };
    // A plain attention request leaves 5: five flashes on ticks, ten ticks (about twelve
    // seconds at 1180 ms), then the tick that stops the timer.
    const Case kCases[] = {{5, 5, 11}, {0, 0, 1}, {2, 2, 5}};
    // The ticks follow from the count n as 2n + 1: two per flash and one to stop, so 2 gives 5. A
    // count of 0 still starts the timer and flashes once at the start, and the first tick then
    // ends it.
    for (const Case& c : kCases) {
        CFlashSequence sequence;
        const CFlashSteps start = sequence.Start(c.m_FlashesLeft);
        EXPECT_TRUE(start.m_StartTimer);
        const CFlashRun run = RunToEnd(sequence, start);
        EXPECT_EQ(run.m_Flashes - 1, c.m_TickFlashes) << c.m_FlashesLeft;
        EXPECT_EQ(run.m_Ticks, c.m_Ticks) << c.m_FlashesLeft;
        EXPECT_TRUE(run.m_EndsOnFlashIcons) << "the flash icon stays until activation";
    }
}

TEST(FlashSequence, FlashSettingOffShowsIconOnly)
{
    CFlashSequence sequence;
    // In the sequence -1 is a count that means no flashing, unlike 0, which still runs the timer.
    // It is not the -1 given to the frame's StartFlashing, where it stands in place of an alert.
    const CFlashSteps start = sequence.Start(-1);
    EXPECT_TRUE(start.m_ShowFlashIcons);
    EXPECT_FALSE(start.m_StartTimer);
    EXPECT_FALSE(start.m_FlashTaskbar);
    EXPECT_FALSE(sequence.IsRunning());
}

TEST(FlashSequence, SecondStartOnlyResetsTheCount)
{
    CFlashSequence sequence;
    sequence.Start(5);
    // Six ticks use up three of the five flashes, which leaves 2. The second Start must replace
    // that with 4, not add to it, and must not ask for another timer or an immediate flash.
    for (int i = 0; i < 6; ++i)
        sequence.Tick();
    EXPECT_EQ(sequence.GetFlashesLeft(), 2);
    const CFlashSteps again = sequence.Start(4);
    EXPECT_FALSE(again.m_StartTimer);
    EXPECT_FALSE(again.m_FlashTaskbar);
    EXPECT_EQ(sequence.GetFlashesLeft(), 4);
}

TEST(FlashSequence, ActivationStopsAndShowsNormalIcons)
{
    CFlashSequence sequence;
    sequence.Start(5);
    sequence.Tick();
    const CFlashSteps steps = sequence.Activate();
    // The sequence touches no timer or window itself. It returns the steps for its caller to carry
    // out, so the three steps of an activation have to arrive together in one result.
    EXPECT_TRUE(steps.m_StopTimer);
    EXPECT_TRUE(steps.m_ShowNormalIcons);
    EXPECT_TRUE(steps.m_ResetTaskbar);
    EXPECT_FALSE(sequence.IsRunning());
    // A timer event may already be waiting when the timer is stopped, so Tick has to be harmless
    // on a sequence that no longer runs.
    EXPECT_FALSE(sequence.Tick().m_FlashTaskbar) << "a late tick after activation does nothing";
}

} // namespace
