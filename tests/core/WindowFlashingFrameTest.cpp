// CFlashingFrame under Xvfb with a hand-ticked timer and the recording sound player.
#include "WindowTestSupport.h"

#include "core/FlashingFrame.h"
#include "support/FakeSoundPlayer.h"

#include <wx/bitmap.h>

#include <gtest/gtest.h>

namespace {

using WindowTest::CAccountsFixture;
using WindowTest::DestroyNow;

// The frame and the account fixture must use the same id, since the frame's alert settings are
// found through it.
constexpr std::int32_t kAccount = 601;

// It has no clock behind it. Start and Stop just record state, and a tick happens when a test
// calls OnFlashTick, so the tests take no real time and the tick counts are exact.
class CManualTimer : public CFlashTimer
{
public:
    explicit CManualTimer(int& starts) : m_Starts(starts) {}
    void Start(int intervalMs) override
    {
        m_Running = true;
        m_Interval = intervalMs;
        ++m_Starts;
    }
    void Stop() override { m_Running = false; }
    bool IsRunning() const override { return m_Running; }

    bool m_Running = false;
    int m_Interval = 0;
    // Refers to the frame's counter, so starts are counted where the tests can read them, apart
    // from the running flag that Stop clears.
    int& m_Starts;
};

wxIconBundle BundleOfSize(int size)
{
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(size, size));
    return wxIconBundle(icon);
}

// The flash icons are 16 pixels, the normal ones 32, so the frame's icons tell which are shown.
// Without a window manager nothing becomes active, so "in front" is set by the test.
class CTestFlashingFrame : public CFlashingFrame
{
public:
    CTestFlashingFrame()
        : CFlashingFrame(kAccount, "_Flash", nullptr, wxID_ANY, "Flashing test", wxPoint(10, 10), wxSize(200, 100))
    {
        auto timer = std::make_unique<CManualTimer>(m_TimerStarts);
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr
        // empty. It stays usable for as long as the frame keeps this timer.
        m_Timer = timer.get();
        SetFlashTimer(std::move(timer));
    }
    wxIconBundle GetFlashIcons() const override { return BundleOfSize(16); }
    wxIconBundle GetNormalIcons() const override { return BundleOfSize(32); }
    bool IsForeground() const override { return m_InFront; }
    bool ShowsFlashIcons() const
    {
        const wxIconBundle icons = GetIcons();
        // A frame whose icons were not set yet has an empty bundle, which counts as not flashing.
        // The emptiness test must come first, as there is no icon 0 to measure then.
        return !icons.IsEmpty() && icons.GetIconByIndex(0).GetWidth() == 16;
    }
    // Sends the event straight to the frame's handlers, since no window manager will. It leaves
    // m_InFront alone, so a test that needs both must set both.
    void Activate(bool active)
    {
        wxActivateEvent event(wxEVT_ACTIVATE, active, GetId());
        event.SetEventObject(this);
        GetEventHandler()->ProcessEvent(event);
    }
    // Ticks until the timer stops; the number of ticks.
    int TickToEnd()
    {
        int ticks = 0;
        // The cap of 100 ticks makes a sequence that fails to end show up as a wrong count instead
        // of a hanging test.
        while (m_Timer->m_Running && ticks < 100) {
            OnFlashTick();
            ++ticks;
        }
        return ticks;
    }

    int m_Attention = 0;
    // Also asks the desktop, as the program does.
    bool m_RealAttention = false;
    int m_TimerStarts = 0;
    bool m_InFront = false;
    CManualTimer* m_Timer = nullptr;

protected:
    // Requests are counted before the optional call to the base class, so m_Attention is right
    // whether or not the desktop is really asked.
    void RequestAttention() override
    {
        ++m_Attention;
        if (m_RealAttention)
            CFlashingFrame::RequestAttention();
    }
};

class FlashingFrameTest : public ::testing::Test
{
protected:
    // m_Account is a reference to what AddAccount returns, so m_Accounts must be declared before
    // it; members are initialised in declaration order.
    FlashingFrameTest() : m_Account(m_Accounts.AddAccount(kAccount, "bob"))
    {
        // One expression creates the fake, keeps a raw pointer for the checks and hands over
        // ownership. The player that was installed before comes back and is held until the
        // destructor.
        m_PreviousPlayer = SetSoundPlayer(std::unique_ptr<CSoundPlayer>(m_Sound = new CFakeSoundPlayer));
        m_Frame = new CTestFlashingFrame;
    }
    ~FlashingFrameTest() override
    {
        // The frame goes first, while the fake player and the account are still in place. Only
        // then is the earlier player put back, after which m_Sound must not be used.
        DestroyNow(m_Frame);
        SetSoundPlayer(std::move(m_PreviousPlayer));
    }
    CAlertsPreferences& Alerts() { return m_Account.m_Preferences.m_Alerts; }

    CAccountsFixture m_Accounts;
    WindowTest::CTestAccount& m_Account;
    CFakeSoundPlayer* m_Sound = nullptr;
    std::unique_ptr<CSoundPlayer> m_PreviousPlayer;
    CTestFlashingFrame* m_Frame = nullptr;
};

TEST_F(FlashingFrameTest, HiddenOrFrontWindowDoesNotFlash)
{
    // An argument of -1 asks for attention without naming an alert, so no alert setting plays a
    // part. Here the frame has not been shown yet, and that alone must prevent the flashing.
    m_Frame->StartFlashing(-1);
    EXPECT_FALSE(m_Frame->IsFlashing());
    EXPECT_EQ(m_Frame->m_Attention, 0);

    m_Frame->Show();
    m_Frame->m_InFront = true;
    m_Frame->StartFlashing(-1);
    EXPECT_FALSE(m_Frame->IsFlashing());
    EXPECT_FALSE(m_Frame->ShowsFlashIcons());
}

TEST_F(FlashingFrameTest, PlainRequestFlashesFiveTimesAndKeepsTheFlashIcon)
{
    m_Frame->Show();
    m_Frame->StartFlashing(-1);
    EXPECT_TRUE(m_Frame->IsFlashing());
    EXPECT_EQ(m_Frame->m_Timer->m_Interval, 1180);
    EXPECT_EQ(m_Frame->m_Attention, 1) << "one flash at the start";
    const int ticks = m_Frame->TickToEnd();
    EXPECT_EQ(m_Frame->m_Attention, 1 + 5);
    // A flash falls on every second tick, so five flashes take 10 ticks, or 11.8 seconds at 1180
    // ms. The eleventh tick finds nothing left and stops the timer.
    EXPECT_EQ(ticks, 11) << "ten ticks of 1180 ms, about twelve seconds, then the stop";
    EXPECT_TRUE(m_Frame->ShowsFlashIcons());
    m_Frame->Activate(true);
    EXPECT_FALSE(m_Frame->ShowsFlashIcons());
}

TEST_F(FlashingFrameTest, TheTaskbarEntryAsksForAttentionUntilTheWindowIsActivated)
{
    m_Frame->m_RealAttention = true;
    m_Frame->Show();
    EXPECT_FALSE(m_Frame->HasUrgencyHint());
    m_Frame->StartFlashing(-1);
    EXPECT_TRUE(m_Frame->HasUrgencyHint());
    m_Frame->TickToEnd();
    // The timer has stopped by now, yet the hint must remain. Running out of flashes doesn't count
    // as the user having noticed; activation does.
    EXPECT_TRUE(m_Frame->HasUrgencyHint());
    m_Frame->Activate(true);
    EXPECT_FALSE(m_Frame->HasUrgencyHint());
}

TEST_F(FlashingFrameTest, EventFlashCountComesFromTheAlertSettings)
{
    Alerts().m_Flash[ALERT_MESSAGE_RECEIVED] = true;
    Alerts().m_FlashTimes[ALERT_MESSAGE_RECEIVED] = 3;
    m_Frame->Show();
    m_Frame->StartFlashing(ALERT_MESSAGE_RECEIVED);
    m_Frame->TickToEnd();
    // The configured number includes the flash at the start: 3 means one at once and two on ticks.
    // The plain request differs, with five on ticks after the first.
    EXPECT_EQ(m_Frame->m_Attention, 3);
}

TEST_F(FlashingFrameTest, FlashSettingOffSwitchesTheIconOnly)
{
    Alerts().m_Flash[ALERT_WHITEBOARD] = false;
    m_Frame->Show();
    m_Frame->StartFlashing(ALERT_WHITEBOARD);
    EXPECT_TRUE(m_Frame->ShowsFlashIcons());
    EXPECT_FALSE(m_Frame->IsFlashing());
    // Checking the number of starts as well as IsFlashing rules out a timer that was started and
    // stopped again at once.
    EXPECT_EQ(m_Frame->m_TimerStarts, 0);
    EXPECT_EQ(m_Frame->m_Attention, 0);
}

TEST_F(FlashingFrameTest, SecondStartOnlyResetsTheCount)
{
    m_Frame->Show();
    m_Frame->StartFlashing(-1);
    // Four ticks use up two of the five flashes, so three are left when the second request
    // arrives. That request puts the count back to 5 while the running timer carries on, hence
    // still one start.
    for (int i = 0; i < 4; ++i)
        m_Frame->OnFlashTick();
    m_Frame->StartFlashing(-1);
    EXPECT_EQ(m_Frame->m_TimerStarts, 1);
    EXPECT_EQ(m_Frame->GetFlashesLeft(), 5);
}

TEST_F(FlashingFrameTest, ActivationStopsFlashing)
{
    m_Frame->Show();
    m_Frame->StartFlashing(-1);
    m_Frame->OnFlashTick();
    m_Frame->Activate(true);
    // Both the timer and the frame's own state are checked, as a timer left running would go on
    // calling OnFlashTick.
    EXPECT_FALSE(m_Frame->m_Timer->m_Running);
    EXPECT_FALSE(m_Frame->IsFlashing());
}

TEST_F(FlashingFrameTest, AlertSoundHonoursSuppression)
{
    const wxString sound = "/sounds/buzz.wav";
    Alerts().m_EnableSounds = true;
    Alerts().m_PlaySound[ALERT_BUZZ] = true;
    Alerts().m_Sound[ALERT_BUZZ] = sound;
    Alerts().m_Suppress[ALERT_BUZZ] = true;
    Alerts().m_SuppressWhenAway = true;

    struct Case {
        const char* m_Name;
        bool m_InFront;
        bool m_Away;
        bool m_Suppress;
        bool m_Due;
        bool m_Played;
    };
    // m_Due is the expected return value and m_Played tells whether the player was reached. With
    // m_Suppress set, the sound is dropped when the window is in front, and also when the user is
    // away because m_SuppressWhenAway is on. The background row shows that the flag alone doesn't
    // silence it.
    const Case kCases[] = {
        {"background", false, false, true, true, true},
        {"suppressed in front", true, false, true, false, false},
        {"in front, not suppressed", true, false, false, true, true},
        {"away", false, true, true, false, false},
    };
    for (const Case& c : kCases) {
        // The fake collects sounds across calls, so it is emptied for each row to make the size
        // count that row alone.
        m_Sound->m_Played.clear();
        m_Frame->m_InFront = c.m_InFront;
        m_Account.m_Away = c.m_Away;
        Alerts().m_Suppress[ALERT_BUZZ] = c.m_Suppress;
        EXPECT_EQ(m_Frame->PlayAlertSound(ALERT_BUZZ), c.m_Due) << c.m_Name;
        EXPECT_EQ(m_Sound->m_Played.size(), c.m_Played ? 1u : 0u) << c.m_Name;
    }

    // Away and in front are cleared to return to the state of the background row, which did play.
    // The master switch is then the one thing that can make the result false.
    m_Account.m_Away = false;
    m_Frame->m_InFront = false;
    Alerts().m_EnableSounds = false;
    EXPECT_FALSE(m_Frame->PlayAlertSound(ALERT_BUZZ)) << "the master switch";
}

TEST_F(FlashingFrameTest, NothingAfterLogOff)
{
    Alerts().m_PlaySound[ALERT_BUZZ] = true;
    Alerts().m_Sound[ALERT_BUZZ] = "/sounds/buzz.wav";
    Alerts().m_Flash[ALERT_MESSAGE_RECEIVED] = true;
    // The settings are written before the log-off, and m_Account is not used after it. From here
    // the frame must cope with an id that has no account.
    m_Accounts.LogOff(kAccount);
    // The frame is shown so that the missing flash can't be put down to a hidden window.
    m_Frame->Show();
    EXPECT_FALSE(m_Frame->PlayAlertSound(ALERT_BUZZ));
    m_Frame->StartFlashing(ALERT_MESSAGE_RECEIVED);
    EXPECT_FALSE(m_Frame->IsFlashing());
    EXPECT_TRUE(m_Sound->m_Played.empty());
}

} // namespace
