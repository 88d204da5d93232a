// The pop-up notice under Xvfb: placement per corner on a fake work area, sliding and showing
// time, stacking and reuse of places, clicks, and an account that logs off meanwhile. The test
// drives the ticks itself; the timers are set so long that they never fire.
#include "WindowTestSupport.h"

#include "core/AlertsPreferences.h"
#include "core/NotifyPopup.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <vector>

namespace
{

using WindowTest::CAccountsFixture;

constexpr std::int32_t kAccount = 7;
constexpr std::int32_t kContact = 42;
constexpr int kAlert = ALERT_MESSAGE_RECEIVED;
const wxRect kWorkArea(100, 50, 800, 600); // right 899, bottom 649

// One call of the environment's m_OpenConversation hook, recorded in place of opening a window.
struct OpenedConversation
{
    std::int32_t m_Account;
    std::int32_t m_Contact;
    wxWindow* m_Notify;
};

// Swaps the program-wide popup environment for a controlled one and puts it back afterwards. A
// test sets the alert, makes notices, drives them with Tick and Click, and finally lets wx delete
// the closed ones.
class PopupNoticeTest : public ::testing::Test
{
protected:
    PopupNoticeTest()
    {
        // Copied before anything is changed. The hook installed below captures this fixture, so
        // the destructor must write the copy back, or a later notice would call into a destroyed
        // object.
        m_Saved = CNotifyPopup::Environment();
        CNotifyPopup::CEnvironment& environment = CNotifyPopup::Environment();
        environment.m_WorkArea = [] { return kWorkArea; };
        // A million milliseconds is over sixteen minutes, far longer than a test runs, so phases
        // advance only through explicit Tick calls.
        environment.m_SlideMilliseconds = 1000000;
        environment.m_SecondMilliseconds = 1000000;
        environment.m_OpenConversation = [this](std::int32_t account, std::int32_t contact, wxWindow* notify) {
            m_Opened.push_back({account, contact, notify});
        };
        m_Account = &m_Accounts.AddAccount(kAccount, "erin");
        m_Parent = new wxFrame(nullptr, wxID_ANY, "Contacts", wxPoint(300, 300), wxSize(200, 200));
    }
    ~PopupNoticeTest() override
    {
        WindowTest::DestroyNow(m_Parent);
        CNotifyPopup::Environment() = m_Saved;
    }

    // Called before Make in each test, because a new notice takes its corner and showing time from
    // these preferences.
    void SetAlert(int corner, int seconds)
    {
        m_Account->m_Preferences.m_Alerts.m_PopupLocation[kAlert] = corner;
        m_Account->m_Preferences.m_Alerts.m_PopupSeconds[kAlert] = seconds;
    }
    // The caller does not delete the result: a notice closes itself, and wx deletes it later. The
    // default, invalid wxImage selects the built-in picture.
    CNotifyPopup* Make(const wxString& text = "Hello there", const wxImage& picture = wxImage())
    {
        return new CNotifyPopup(kAccount, kContact, m_Parent, kAlert, "Erin", text, false, picture);
    }
    // Ticks until the notice is fully shown; the number of slide ticks it took.
    static int SlideIn(CNotifyPopup* notice)
    {
        int ticks = 0;
        // Phase 0 means still sliding in. The limit of 200 keeps a notice that never finishes from
        // hanging the test; the checks that follow then fail instead.
        while (notice->GetPhase() == 0 && ticks < 200) {
            notice->Tick();
            ++ticks;
        }
        return ticks;
    }
    // Runs the handler at once, and the click may close the notice. The pointer stays usable until
    // LetWxDeleteClosedWindows.
    static void Click(CNotifyPopup* notice, wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetEventObject(notice);
        notice->GetEventHandler()->ProcessEvent(event);
    }
    static void LetWxDeleteClosedWindows()
    {
        wxTheApp->ProcessIdle();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }

    CAccountsFixture m_Accounts;
    WindowTest::CTestAccount* m_Account = nullptr;
    wxFrame* m_Parent = nullptr;
    CNotifyPopup::CEnvironment m_Saved;
    std::vector<OpenedConversation> m_Opened;
};

TEST(PopupGeometry, BasePositionPerCorner)
{
    struct Case
    {
        int m_Corner;
        wxPoint m_Base;
    };
    // Corners 0 to 3 are top left, top right, bottom left and bottom right. With width 170 the
    // left ones start at 100 + 10 = 110, the right ones at 899 - 170 - 10 = 719. The top is 50 + 5
    // = 55 and the bottom 649 - 35 = 614.
    const Case kCases[] = {
        {0, wxPoint(110, 55)},
        {1, wxPoint(899 - 170 - 10, 55)},
        {2, wxPoint(110, 649 - 35)},
        {3, wxPoint(899 - 170 - 10, 649 - 35)},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CNotifyPopup::ComputeBasePosition(c.m_Corner, kWorkArea, 170), c.m_Base) << c.m_Corner;
}

// Follows one notice per corner through its whole life: sliding in, two seconds shown, sliding
// back and closing.
TEST_F(PopupNoticeTest, SlidesOutOfItsCornerAndBackAfterItsSeconds)
{
    for (int corner = 0; corner < 4; ++corner) {
        SetAlert(corner, 2);
        CNotifyPopup* notice = Make();
        const bool bottom = corner >= 2;
        const int width = notice->GetSize().x;
        EXPECT_EQ(width, CNotifyPopup::MinimumWidth) << corner;
        EXPECT_EQ(notice->GetCorner(), corner);
        const wxPoint base = CNotifyPopup::ComputeBasePosition(corner, kWorkArea, width);
        EXPECT_EQ(notice->GetPosition(), base) << corner;
        // Taken before the first tick. A notice at the bottom grows upwards, so its y shrinks
        // while this edge must not move.
        const int bottomEdge = base.y + notice->GetSize().y;

        const int slideTicks = SlideIn(notice);
        EXPECT_GE(notice->GetClientSize().y, CNotifyPopup::FullHeight) << corner;
        EXPECT_LE(slideTicks, CNotifyPopup::FullHeight / 2 + 1) << "2 pixels a tick";
        // Once fully shown, the phase is the number of seconds plus 2, so two seconds give 4.
        EXPECT_EQ(notice->GetPhase(), 2 + 2) << corner;
        EXPECT_FALSE(notice->IsSliding());
        EXPECT_EQ(notice->GetPosition().x, base.x);
        if (bottom)
            EXPECT_EQ(notice->GetPosition().y + notice->GetSize().y, bottomEdge) << "the bottom edge stays put";
        else
            EXPECT_EQ(notice->GetPosition().y, base.y) << "the top edge stays put";

        const int shownHeight = notice->GetSize().y;
        // A tick now counts as one second, not as a slide step. The height is unchanged after
        // both, but the notice is already marked as sliding.
        notice->Tick();
        notice->Tick(); // two seconds shown; sliding back starts
        EXPECT_EQ(notice->GetSize().y, shownHeight);
        EXPECT_TRUE(notice->IsSliding());
        int ticks = 0;
        // The live count drops when the notice closes, before wx deletes it, so the loop stops
        // ticking while the pointer is still valid.
        while (CNotifyPopup::CountLiveNotices(corner) > 0 && ticks < 200) {
            notice->Tick();
            ++ticks;
        }
        EXPECT_EQ(CNotifyPopup::CountLiveNotices(corner), 0) << corner;
        EXPECT_GT(ticks, 20) << "slides back before it closes";
        LetWxDeleteClosedWindows();
    }
}

// A negative time counts as zero: for 0 and for -5 the phase after sliding in is 0 + 2 = 2, and
// further ticks must still close the notice.
TEST_F(PopupNoticeTest, NoOrNegativeSecondsStillSlideBackAndClose)
{
    for (int seconds : {0, -5}) {
        SetAlert(1, seconds);
        CNotifyPopup* notice = Make();
        SlideIn(notice);
        EXPECT_EQ(notice->GetPhase(), 2) << seconds;
        int ticks = 0;
        while (CNotifyPopup::CountLiveNotices(1) > 0 && ticks < 200) {
            notice->Tick();
            ++ticks;
        }
        EXPECT_EQ(CNotifyPopup::CountLiveNotices(1), 0) << seconds;
        LetWxDeleteClosedWindows();
    }
}

// In a bottom corner the stack grows upwards: place 1 lies 96 pixels above place 0.
TEST_F(PopupNoticeTest, NoticesStack96PixelsApartAndMoveUpWhenOneCloses)
{
    SetAlert(3, 5);
    CNotifyPopup* lower = Make();
    CNotifyPopup* upper = Make();
    SlideIn(lower);
    SlideIn(upper);
    EXPECT_EQ(lower->GetStackPlace(), 0);
    EXPECT_EQ(upper->GetStackPlace(), 1);
    const wxPoint lowerAt = lower->GetPosition();
    EXPECT_EQ(upper->GetPosition().y, lowerAt.y - 96);
    EXPECT_EQ(upper->GetPosition().x, lowerAt.x);

    Click(lower, wxEVT_RIGHT_UP);
    // Closing the lower notice renumbers the other at once, but the window itself moves only with
    // its next tick.
    EXPECT_EQ(upper->GetStackPlace(), 0);
    EXPECT_EQ(upper->GetPosition().y, lowerAt.y - 96) << "moves at its next tick";
    upper->Tick();
    EXPECT_EQ(upper->GetPosition().y, lowerAt.y);
    LetWxDeleteClosedWindows();

    // The other way round: when the upper one closes first, the lower one stays where it is.
    CNotifyPopup* second = Make();
    SlideIn(second);
    EXPECT_EQ(second->GetPosition().y, lowerAt.y - 96);
    Click(second, wxEVT_RIGHT_UP);
    upper->Tick();
    EXPECT_EQ(upper->GetPosition().y, lowerAt.y);
    EXPECT_EQ(upper->GetStackPlace(), 0);
    Click(upper, wxEVT_RIGHT_UP);
    LetWxDeleteClosedWindows();
}

// A corner has four places, so the places run 0, 1, 2, 3, 0 and the tops 55, 151, 247, 343 and 55
// again. The fifth notice covers the first, as all five are alive together.
TEST_F(PopupNoticeTest, AFifthNoticeTakesThePlaceOfTheFirst)
{
    SetAlert(0, 5);
    std::vector<CNotifyPopup*> notices;
    for (int i = 0; i < 5; ++i)
        notices.push_back(Make());
    for (CNotifyPopup* notice : notices)
        SlideIn(notice);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(notices[i]->GetStackPlace(), i % 4) << i;
        EXPECT_EQ(notices[i]->GetPosition().y, 55 + (i % 4) * 96) << i;
    }
    for (CNotifyPopup* notice : notices)
        Click(notice, wxEVT_RIGHT_UP);
    EXPECT_EQ(CNotifyPopup::CountLiveNotices(0), 0);
    LetWxDeleteClosedWindows();
}

TEST_F(PopupNoticeTest, LeftClickOpensTheConversationOnceAndCloses)
{
    SetAlert(3, 5);
    CNotifyPopup* notice = Make();
    SlideIn(notice);
    Click(notice, wxEVT_LEFT_DOWN);
    // The first press has closed the notice, but its window exists until idle time and can still
    // receive a second press, which must not open the conversation again.
    Click(notice, wxEVT_LEFT_DOWN);
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0].m_Account, kAccount);
    EXPECT_EQ(m_Opened[0].m_Contact, kContact);
    EXPECT_EQ(m_Opened[0].m_Notify, m_Parent);
    EXPECT_EQ(CNotifyPopup::CountLiveNotices(3), 0);
    LetWxDeleteClosedWindows();

    notice = Make();
    // Clicked without SlideIn, so this also shows that a notice can be closed while still in phase
    // 0.
    Click(notice, wxEVT_RIGHT_UP);
    EXPECT_EQ(m_Opened.size(), 1u) << "a right click only closes";
    EXPECT_EQ(CNotifyPopup::CountLiveNotices(3), 0);
    LetWxDeleteClosedWindows();
}

// There are two ways to notice that the account is gone: one notice finds out when clicked, the
// other at its next tick. Both must close.
TEST_F(PopupNoticeTest, ANoticeOfALoggedOffAccountClosesAndOpensNothing)
{
    SetAlert(2, 5);
    CNotifyPopup* clicked = Make();
    CNotifyPopup* ticking = Make();
    m_Accounts.LogOff(kAccount);
    Click(clicked, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(m_Opened.empty());
    ticking->Tick();
    EXPECT_EQ(CNotifyPopup::CountLiveNotices(2), 0);
    LetWxDeleteClosedWindows();
}

TEST_F(PopupNoticeTest, PictureAndALongTextCutToTheWindow)
{
    SetAlert(3, 5);
    CNotifyPopup* plain = Make();
    EXPECT_EQ(plain->GetPicture().GetSize(), wxSize(48, 48)) << "the built-in picture without one of its own";
    Click(plain, wxEVT_RIGHT_UP);

    wxImage own(30, 30);
    own.SetRGB(wxRect(0, 0, 30, 30), 10, 200, 10);
    const wxString longText(wxT('W'), 400);
    CNotifyPopup* notice = Make(longText, own);
    // A picture of one's own keeps its size and is not stretched to the 48x48 of the built-in one.
    EXPECT_EQ(notice->GetPicture().GetSize(), wxSize(30, 30));
    // At most 800 - 20 = 780 pixels, which leaves the 10 pixel margin of the base position on both
    // sides.
    EXPECT_LE(notice->GetSize().x, kWorkArea.width - 20) << "never wider than the work area";
    SlideIn(notice);
    notice->Refresh();
    notice->Update();
    // The text is shortened while the window is painted, so the test forces a repaint and waits
    // for GetText to change.
    TestSupport::PumpUntil([notice, &longText] { return notice->GetText() != longText; });
    EXPECT_LT(notice->GetText().length(), longText.length());
    EXPECT_TRUE(longText.StartsWith(notice->GetText())) << "cut at its end";
    Click(notice, wxEVT_RIGHT_UP);
    LetWxDeleteClosedWindows();
}

} // namespace
