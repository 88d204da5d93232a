// CPersistentFrame under Xvfb: what is saved, what is restored, and what is refused.
#include "WindowTestSupport.h"

#include "core/PersistentFrame.h"
#include "support/WindowFocus.h"

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/splitter.h>

#include <gtest/gtest.h>

namespace {

using WindowTest::CAccountsFixture;
using WindowTest::CScreenScope;
using WindowTest::DestroyNow;

// The fixture registers this id under the user name alice, and Stored and Store spell out /alice
// in their paths, so id, name and paths have to change together.
constexpr std::int32_t kAccount = 501;

// Without a window manager nothing gets maximised, so the test frame plays that part.
class CTestFrame : public CPersistentFrame
{
public:
    // OffScreenPositionIsNotApplied takes the fixed place (40, 50) as its sign that
    // RestorePosition left the window alone, so a new default position here means a new
    // expectation there.
    CTestFrame(std::int32_t account, const wxString& key, long style = wxDEFAULT_FRAME_STYLE)
        : CPersistentFrame(account, key, nullptr, wxID_ANY, "Placement test", wxPoint(40, 50), wxSize(300, 200),
                           style)
    {
    }
    // Both overrides work on the flag alone and never touch the window's geometry. A restore that
    // maximises therefore leaves the frame's real position and size readable.
    bool IsMaximized() const override { return m_Maximised; }
    void Maximize(bool maximise) override { m_Maximised = maximise; }

    // Public, so a test can set or clear the state directly. Clearing it moves nothing, which is
    // how a test gets to see the normal place underneath.
    bool m_Maximised = false;
};

// Gives each test one logged-in account with an empty settings file and a fixed 1280 by 1024
// screen. m_Screen is declared after m_Accounts, so the screen source is taken away before the
// accounts are.
class PersistentFrameTest : public ::testing::Test
{
protected:
    PersistentFrameTest() : m_Screen(CScreenInfo{1280, 1024, 1}) { m_Accounts.AddAccount(kAccount, "alice"); }

    // Reads one number from the place stored under a window key. An absent entry yields the value
    // of missing, -99999 by default, which no test stores; a stored 0, as for "m" or "Top", thus
    // stays distinct from nothing written.
    long Stored(const wxString& key, const wxString& entry, long missing = -99999)
    {
        wxConfigBase& config = m_Accounts.Config();
        config.SetPath("/alice/WindowPositions/" + key);
        long value = missing;
        config.Read(entry, &value);
        // The config object is shared with the frames under test and keeps its current path
        // between calls, so the path goes back to the root after each use.
        config.SetPath("/");
        return value;
    }
    // Plants an entry as an earlier session would have left it. Call it after older frames with
    // the same key are gone, because a frame writes its own place when it is destroyed and would
    // overwrite the entry.
    void Store(const wxString& key, const wxString& entry, long value)
    {
        wxConfigBase& config = m_Accounts.Config();
        config.SetPath("/alice/WindowPositions/" + key);
        config.Write(entry, value);
        config.SetPath("/");
    }

    CAccountsFixture m_Accounts;
    CScreenScope m_Screen;
};

TEST_F(PersistentFrameTest, SavedPlaceComesBack)
{
    auto* frame = new CTestFrame(kAccount, "_Test");
    frame->Show();
    frame->SetSize(120, 130, 320, 240);
    ASSERT_TRUE(frame->SavePosition());
    EXPECT_TRUE(frame->SavePosition()) << "saving twice is harmless";
    // Compared with what the frame reports, not with the 320 by 240 asked for, since the toolkit
    // or display may settle on another size.
    EXPECT_EQ(Stored("_Test", "w"), frame->GetSize().x);
    EXPECT_EQ(Stored("_Test", "h"), frame->GetSize().y);
    EXPECT_EQ(Stored("_Test", "m"), 0);
    EXPECT_EQ(Stored("_Test", "Top"), 0);
    // Taken before DestroyNow, because the pointer is dead afterwards.
    const wxRect saved = frame->GetRect();
    DestroyNow(frame);

    auto* again = new CTestFrame(kAccount, "_Test");
    ASSERT_TRUE(again->RestorePosition(true, false));
    EXPECT_EQ(again->GetPosition(), saved.GetPosition());
    EXPECT_EQ(again->GetSize(), saved.GetSize());
    DestroyNow(again);
}

TEST_F(PersistentFrameTest, MaximisedSaveKeepsTheLastNormalPlace)
{
    Store("_Max", "x", 111);
    Store("_Max", "y", 122);
    Store("_Max", "w", 333);
    Store("_Max", "h", 244);
    auto* frame = new CTestFrame(kAccount, "_Max");
    frame->m_Maximised = true;
    // A maximised save that wrote its geometry would replace 111 with 0 and 333 with 900, so the
    // two checks below would notice.
    frame->SetSize(0, 0, 900, 700);
    ASSERT_TRUE(frame->SavePosition());
    EXPECT_EQ(Stored("_Max", "m"), 1);
    EXPECT_EQ(Stored("_Max", "x"), 111) << "normal place untouched by a maximised save";
    EXPECT_EQ(Stored("_Max", "w"), 333);
    DestroyNow(frame);

    auto* again = new CTestFrame(kAccount, "_Max");
    ASSERT_TRUE(again->RestorePosition(true, false));
    EXPECT_TRUE(again->m_Maximised) << "opens maximised";
    again->m_Maximised = false; // un-maximising shows the normal place
    EXPECT_EQ(again->GetPosition(), wxPoint(111, 122));
    EXPECT_EQ(again->GetSize(), wxSize(333, 244));
    // wx deletes a top-level window later, from its pending list, so the pointer must not be used
    // from here on. The idle processing in the DestroyNow at the end of the test works through
    // that list.
    again->Destroy();

    auto* sizeless = new CTestFrame(kAccount, "_Max");
    ASSERT_TRUE(sizeless->RestorePosition(false, false));
    EXPECT_FALSE(sizeless->m_Maximised) << "the maximised state belongs to restoring the size";
    DestroyNow(sizeless);
}

TEST_F(PersistentFrameTest, OffScreenPositionIsNotApplied)
{
    // Leaves 29 pixels of the window on the 1280-pixel screen, which is too little, while the 31
    // pixels of the second half are enough. y is 10 both times, so x alone decides.
    Store("_Off", "x", 1280 - 29);
    Store("_Off", "y", 10);
    auto* frame = new CTestFrame(kAccount, "_Off");
    // The result is true although the stored position is refused: success does not mean that the
    // window moved.
    ASSERT_TRUE(frame->RestorePosition(true, false));
    EXPECT_EQ(frame->GetPosition(), wxPoint(40, 50));
    DestroyNow(frame);

    Store("_Off", "x", 1280 - 31); // the window that went saved its own place
    Store("_Off", "y", 10);
    auto* near = new CTestFrame(kAccount, "_Off");
    ASSERT_TRUE(near->RestorePosition(true, false));
    EXPECT_EQ(near->GetPosition(), wxPoint(1280 - 31, 10));
    DestroyNow(near);
}

TEST_F(PersistentFrameTest, SecondDisplayPositionIsApplied)
{
    // Replaces the fixture's single display for this test; the last member goes from 1 to 2. A
    // 300-pixel window at x = -1000 ends at -700, wholly outside the first display, so it is
    // acceptable just because there is a second one.
    CScreenScope twoScreens(CScreenInfo{1280, 1024, 2});
    Store("_Two", "x", -1000);
    Store("_Two", "y", 10);
    auto* frame = new CTestFrame(kAccount, "_Two");
    ASSERT_TRUE(frame->RestorePosition(false, false));
    EXPECT_EQ(frame->GetPosition().x, -1000);
    DestroyNow(frame);
}

TEST_F(PersistentFrameTest, HugeWindowIsNotSaved)
{
    auto* frame = new CTestFrame(kAccount, "_Huge");
    frame->SetSize(10, 10, 12000, 300);
    // The refusal under test applies to widths above 10000. If the server has clamped the frame to
    // less, there is nothing to check and the test is skipped instead of failing.
    if (frame->GetSize().x <= 10000) {
        DestroyNow(frame);
        GTEST_SKIP() << "the display refused a 12000-pixel window";
    }
    EXPECT_FALSE(frame->SavePosition());
    EXPECT_EQ(Stored("_Huge", "w"), -99999) << "nothing written";
    EXPECT_EQ(Stored("_Huge", "Top"), -99999);
    // Brings the frame back under the limit before it goes. The save on destruction may now write
    // a place under _Huge, so the "nothing written" checks have to come before this.
    frame->SetSize(10, 10, 400, 300);
    DestroyNow(frame);
}

TEST_F(PersistentFrameTest, NothingWithoutKeyOrAccount)
{
    auto* keyless = new CTestFrame(kAccount, "");
    EXPECT_FALSE(keyless->RestorePosition(true, true));
    EXPECT_FALSE(keyless->SavePosition());
    DestroyNow(keyless);

    auto* orphan = new CTestFrame(kAccount, "_Orphan");
    // Logs off while the frame is still alive: the account lookup now finds nothing, so both calls
    // must fail, and the destruction after them must cope without an account too.
    m_Accounts.LogOff(kAccount);
    EXPECT_FALSE(orphan->SavePosition());
    EXPECT_FALSE(orphan->RestorePosition(true, true));
    DestroyNow(orphan);
}

TEST_F(PersistentFrameTest, DestructionSavesTheLastPlace)
{
    auto* frame = new CTestFrame(kAccount, "_Gone");
    // There is no SavePosition call in this test, so the entry found below can come from the
    // destruction alone.
    frame->SetSize(70, 80, 310, 210);
    const wxSize size = frame->GetSize();
    DestroyNow(frame);
    EXPECT_EQ(Stored("_Gone", "w"), size.x);
}

TEST_F(PersistentFrameTest, KeyCannotLeaveItsGroup)
{
    // Joined to /alice/WindowPositions/ as it stands, this key would climb two groups and end at
    // /Evil. The slashes become underscores, giving the single group name .._.._Evil below the
    // account's own node.
    auto* frame = new CTestFrame(kAccount, "../../Evil");
    ASSERT_TRUE(frame->SavePosition());
    EXPECT_FALSE(m_Accounts.Config().HasGroup("/Evil"));
    EXPECT_NE(Stored(".._.._Evil", "w"), -99999);
    DestroyNow(frame);
}

TEST_F(PersistentFrameTest, SplitterComesBackForBothDirections)
{
    for (const wxSplitMode mode : {wxSPLIT_HORIZONTAL, wxSPLIT_VERTICAL}) {
        // Each direction has its own key, so the split saved by the first frame on its destruction
        // cannot reach the second one.
        const wxString key = mode == wxSPLIT_HORIZONTAL ? "_SplitH" : "_SplitV";
        auto* frame = new CTestFrame(kAccount, key);
        // The id and the parent are all that ties the splitter to the frame, so the frame has to
        // find it by ID_FRAME_SPLITTER.
        auto* splitter = new wxSplitterWindow(frame, ID_FRAME_SPLITTER);
        auto* first = new wxPanel(splitter);
        auto* second = new wxPanel(splitter);
        if (mode == wxSPLIT_HORIZONTAL)
            splitter->SplitHorizontally(first, second, 60);
        else
            splitter->SplitVertically(first, second, 60);
        frame->SetSize(20, 20, 400, 400);
        frame->Show();
        // A sash is kept within its splitter's size, which the splitter has once the frame is up.
        ASSERT_TRUE(TestSupport::PumpUntil([&] {
            return TestSupport::IsShownAtServer(*frame) && splitter->GetSize() == frame->GetClientSize();
        }));
        splitter->SetSashPosition(90);
        // Read back instead of assuming 90, because the splitter may adjust the position it is
        // given.
        const int sash = splitter->GetSashPosition();
        ASSERT_TRUE(frame->SavePosition());
        const long split = Stored(key, "Split");
        // A horizontal split is stored as the distance from the bottom of the frame, a vertical
        // one as the sash position itself. In a frame 400 high with the sash at 90, that gives 310
        // and 90.
        EXPECT_EQ(split, mode == wxSPLIT_HORIZONTAL ? frame->GetSize().y - sash : sash);
        // Moves the sash away first, so the check after RestorePosition cannot pass on a sash that
        // never moved.
        splitter->SetSashPosition(150);
        ASSERT_TRUE(frame->RestorePosition(true, true));
        EXPECT_EQ(splitter->GetSashPosition(), sash) << key;
        DestroyNow(frame);
    }
}

TEST_F(PersistentFrameTest, AlwaysOnTopIsRememberedAndChecked)
{
    auto* frame = new CTestFrame(kAccount, "_Top");
    frame->SetAlwaysOnTop(true);
    EXPECT_TRUE(frame->GetWindowStyleFlag() & wxSTAY_ON_TOP);
    ASSERT_TRUE(frame->SavePosition());
    EXPECT_EQ(Stored("_Top", "Top"), 1);
    frame->SetAlwaysOnTop(false);
    EXPECT_FALSE(frame->GetWindowStyleFlag() & wxSTAY_ON_TOP);
    DestroyNow(frame);
    // The frame was switched back before it went, and its destruction saved that state. The 1 is
    // therefore planted afresh, after DestroyNow.
    Store("_Top", "Top", 1);

    auto* again = new CTestFrame(kAccount, "_Top");
    auto* bar = new wxMenuBar;
    auto* first = new wxMenu;
    first->AppendCheckItem(ID_MENU_ALWAYS_ON_TOP, "Al&ways on Top");
    bar->Append(first, "&File");
    // The menu bar has to be in place before RestorePosition, which ticks the item with this id as
    // well as setting the style. The frame owns the bar from here, and the bar owns its menu.
    again->SetMenuBar(bar);
    ASSERT_TRUE(again->RestorePosition(false, false));
    EXPECT_TRUE(again->IsAlwaysOnTop());
    EXPECT_TRUE(bar->IsChecked(ID_MENU_ALWAYS_ON_TOP));
    again->SetAlwaysOnTop(false);
    DestroyNow(again);
}

} // namespace

namespace {

// A frame as the windows make theirs: wherever the toolkit puts it, over an owner or none.
class CUnplacedFrame : public CPersistentFrame
{
public:
    CUnplacedFrame(std::int32_t account, const wxString& key, wxWindow* owner = nullptr)
        : CPersistentFrame(account, key, owner, wxID_ANY, "Unplaced", wxDefaultPosition, wxSize(240, 160))
    {
    }
};

// Halves are rounded down: the owner at (600, 500) sized 500 by 400 gives (850, 700). Callers
// allow 2 pixels of difference for such rounding.
wxPoint Middle(const wxRect& rect)
{
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
}

TEST_F(PersistentFrameTest, AWindowNoOnePlacedOpensOverTheMiddleOfItsOwner)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(600, 500), wxSize(500, 400));
    owner->Show();
    struct Case
    {
        const char* m_Name;
        const char* m_Key; // each its own: a window saves its place when it goes
        wxWindow* m_Owner;
        wxPoint m_Middle;
    };
    // The real display's size, not the fixture's 1280 by 1024: the window without an owner is
    // expected in the middle of the screen wx reports.
    const wxSize screen = wxGetDisplaySize();
    const Case kCases[] = {
        {"over its owner", "_Owned", owner, Middle(owner->GetRect())},
        {"without an owner, over the screen", "_Unowned", nullptr, wxPoint(screen.x / 2, screen.y / 2)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        auto* frame = new CUnplacedFrame(kAccount, c.m_Key, c.m_Owner);
        ASSERT_TRUE(frame->RestorePosition(true, false));
        const wxPoint middle = Middle(frame->GetRect());
        EXPECT_NEAR(middle.x, c.m_Middle.x, 2);
        EXPECT_NEAR(middle.y, c.m_Middle.y, 2);
        DestroyNow(frame);
    }
    // The owner goes last, since a window takes its children with it and the frames in the loop
    // name it as their parent.
    DestroyNow(owner);
}

// Two accounts' windows of one kind, neither with a place of its own or both with the same one,
// must not open exactly over each other: only one would seem to exist.
TEST_F(PersistentFrameTest, ASecondAccountsWindowStepsAsideFromTheFirst)
{
    constexpr std::int32_t kOther = 502;
    m_Accounts.AddAccount(kOther, "bob");
    // The pass without stored places has to run first: its windows save theirs under _Main when
    // they go, and the second pass overwrites x and y for both accounts.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "both stored the same place" : "no place stored");
        if (stored) {
            for (const char* node : {"/alice/WindowPositions/_Main", "/bob/WindowPositions/_Main"}) {
                m_Accounts.Config().SetPath(node);
                m_Accounts.Config().Write("x", 300L);
                m_Accounts.Config().Write("y", 200L);
                m_Accounts.Config().SetPath("/");
            }
        }
        auto* first = new CUnplacedFrame(kAccount, "_Main");
        ASSERT_TRUE(first->RestorePosition(false, false));
        // The first window is up before the second is restored, so that there is something to step
        // aside from.
        first->Show();
        auto* second = new CUnplacedFrame(kOther, "_Main");
        ASSERT_TRUE(second->RestorePosition(false, false));
        second->Show();
        const wxPoint apart = second->GetPosition() - first->GetPosition();
        // Adds the horizontal and vertical distance, so a step of 20 right and 20 down is just
        // enough.
        EXPECT_GE(std::abs(apart.x) + std::abs(apart.y), 40) << "first at " << first->GetPosition().x << ","
                                                          << first->GetPosition().y;
        // Another kind of window stays where it would be.
        auto* other = new CUnplacedFrame(kOther, "_Other");
        // It belongs to the same account as the second window but has another key, and it is still
        // centred: stepping aside goes by the kind of window.
        ASSERT_TRUE(other->RestorePosition(false, false));
        const wxSize screen = wxGetDisplaySize();
        EXPECT_NEAR(Middle(other->GetRect()).x, screen.x / 2, 2);
        DestroyNow(other);
        DestroyNow(second);
        DestroyNow(first);
    }
}

} // namespace
