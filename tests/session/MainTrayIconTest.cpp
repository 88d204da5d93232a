// The account's tray icon: image and tooltip per state, the left click, blinking while windows
// wait, the popup menu's items and where its commands go.
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/TrayIcon.h"
#include "session/TrayIconRules.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/memconf.h>
#include <wx/menu.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace TrayRules;

namespace {

// LookFor is a pure function from account state to picture and tooltip, so a table covers it. The
// rows set two rules against each other, such as detached against chatty or last event against
// away text, so a change in precedence shows up as a failing row.
TEST(TrayIconRules, LookPerState)
{
    struct Case {
        // In these rows 1 gives the online picture, 2 the away picture and 3, logged off, no new
        // picture.
        std::int32_t State;
        // ShowLastEvent alone does not replace the text: the first row sets it with an empty last
        // event and still gets "is online". The reverse also holds: an event with the flag off is
        // ignored.
        bool Chatty, Detached, ShowLastEvent;
        const char* LastEvent;
        ETrayImage Image;
        const char* Tooltip;
    };
    const Case kCases[] = {
        {1, false, false, true, "", ETrayImage::Online, "Talvera: alice is online."},
        {1, true, false, false, "", ETrayImage::Chatty, "Talvera: alice is chatty."},
        {2, false, false, false, "", ETrayImage::Away, "Talvera: alice is away: at lunch."},
        // Detached wins over whatever the presence state says.
        {2, false, true, false, "", ETrayImage::Detached, "Talvera: alice is detached."},
        {1, true, true, false, "", ETrayImage::Detached, "Talvera: alice is detached."},
        {3, false, true, false, "", ETrayImage::Detached, "Talvera: alice is detached."},
        // The last event replaces the text only; the picture stays.
        {2, false, false, true, "Bob is online", ETrayImage::Away, "Talvera: Bob is online"},
        {1, false, false, false, "Bob is online", ETrayImage::Online, "Talvera: alice is online."},
        // No tray picture for a logged-off state: the icon keeps the one it has.
        {3, false, false, false, "", ETrayImage::Unchanged, ""},
        // A '%' from outside is text, not a format.
        {1, false, false, true, "%s%n went away", ETrayImage::Online, "Talvera: %s%n went away"},
    };
    for (const Case& c : kCases) {
        // A new state per row, so nothing set for one row can leak into the next.
        CTrayState state;
        state.m_Username = "alice";
        state.m_PresenceState = c.State;
        state.m_Chatty = c.Chatty;
        state.m_Detached = c.Detached;
        // Set on every row, including online and detached ones, which checks that the away text
        // stays out of their tooltips.
        state.m_AwayMessage = "at lunch";
        state.m_LastEvent = c.LastEvent;
        state.m_ShowLastEvent = c.ShowLastEvent;
        const CTrayLook look = LookFor(state);
        // The expected tooltip serves as the row's name in a failure message. Only the logged-off
        // row has an empty one.
        EXPECT_EQ(look.m_Image, c.Image) << c.Tooltip;
        EXPECT_EQ(look.m_Tooltip, c.Tooltip);
    }
}

// Waiting windows come first: the first row has an active main window and an away account, yet the
// answer is just to show the two windows. With none waiting, the click toggles the main window,
// hiding it when it is shown and active and showing it otherwise.
TEST(TrayIconRules, LeftClickAnswers)
{
    struct Case {
        int Unread;
        bool ShownAndActive, Idle, ShowAwayDlg;
        std::int32_t State;
        ETrayClick Action;
        // Asking for the away window is separate from showing or hiding the main one, so both
        // kinds of row have it true. It needs state 2, the dialog preference, an account that is
        // not idle and no waiting windows; the last three rows each take away one of the first
        // three conditions.
        bool AwayWindow;
    };
    const Case kCases[] = {
        {2, true, false, true, 2, ETrayClick::ShowUnreadWindows, false},
        {0, true, false, false, 1, ETrayClick::HideMainWindow, false},
        {0, false, false, false, 1, ETrayClick::ShowMainWindow, false},
        {0, false, false, true, 2, ETrayClick::ShowMainWindow, true},
        {0, true, false, true, 2, ETrayClick::HideMainWindow, true},
        {0, false, true, true, 2, ETrayClick::ShowMainWindow, false},
        {0, false, false, false, 2, ETrayClick::ShowMainWindow, false},
        {0, false, false, true, 1, ETrayClick::ShowMainWindow, false},
    };
    for (const Case& c : kCases) {
        CTrayClickFacts facts;
        facts.m_UnreadCount = c.Unread;
        facts.m_MainShownAndActive = c.ShownAndActive;
        facts.m_Idle = c.Idle;
        facts.m_ShowAwayDlg = c.ShowAwayDlg;
        facts.m_PresenceState = c.State;
        const CTrayClickAnswer answer = DecideLeftClick(facts);
        // The facts print as a run of digits: "00012" means none waiting, not shown and active,
        // not idle, away dialog wanted, state 2.
        EXPECT_EQ(answer.m_Action, c.Action) << c.Unread << c.ShownAndActive << c.Idle << c.ShowAwayDlg << c.State;
        EXPECT_EQ(answer.m_ShowAwayWindow, c.AwayWindow) << c.Unread << c.ShownAndActive << c.Idle << c.State;
    }
}

// PlanMenu answers two questions: whether the chatty item is taken out, and which ids are greyed.
// An item that is taken out must not be listed as greyed too, since there would be nothing left in
// the menu to grey.
TEST(TrayIconRules, MenuPlan)
{
    // The ids greyed while the contact list is disabled. 10539 and 10526 can also be greyed on
    // their own, for a missing invisible feature and a missing received-files folder.
    const std::set<int> kLocked = {10531, 10532, 10529, 10540, 10538, 10539, 10635, 5019, 10686, 10541, 10524, 10526};
    struct Case {
        std::int32_t Network;
        bool Enabled, Invisible, Folder;
        bool RemoveChatty;
        std::set<int> Disabled;
    };
    std::set<int> lockedWithoutChatty = kLocked;
    // 10540 is the chatty item. On network 10 it is removed from the menu, so it drops out of the
    // greyed set.
    lockedWithoutChatty.erase(10540);
    // Networks 9 and 10 sit on either side of the limit: 9 keeps the chatty item and 10 loses it.
    const Case kCases[] = {
        {0, true, true, true, false, {}},
        {9, true, true, true, false, {}},
        {10, true, true, true, true, {}},
        {0, true, false, true, false, {10539}},
        {0, true, true, false, false, {10526}},
        {0, false, true, true, false, kLocked},
        {0, false, false, false, false, kLocked},
        {10, false, true, true, true, lockedWithoutChatty},
    };
    for (const Case& c : kCases) {
        CTrayMenuFacts facts;
        facts.m_Network = c.Network;
        facts.m_ContactListEnabled = c.Enabled;
        facts.m_InvisibleFeature = c.Invisible;
        facts.m_ReceivedFolderExists = c.Folder;
        const CTrayMenuPlan plan = PlanMenu(facts);
        EXPECT_EQ(plan.m_RemoveChatty, c.RemoveChatty) << c.Network;
        // Compared as sets, because the order in which the plan lists the ids does not matter.
        EXPECT_EQ(std::set<int>(plan.m_Disabled.begin(), plan.m_Disabled.end()), c.Disabled) << c.Network << c.Enabled;
        // A set drops duplicates, so equal sizes mean no id was listed twice. The row with
        // everything false tests this: 10539 and 10526 each have two reasons to be greyed there
        // but may appear once.
        EXPECT_EQ(std::set<int>(plan.m_Disabled.begin(), plan.m_Disabled.end()).size(), plan.m_Disabled.size());
    }
}

// Chatty and invisible exclude each other: while one is on, the other's item cannot be chosen, but
// the active one stays enabled so it can be switched off. The same facts object runs through all
// three steps, so each step builds on the settings of the one before.
TEST(TrayIconRules, StatusMarksKeepChattyAndInvisibleApart)
{
    CTrayStatusFacts facts;
    facts.m_InvisibleFeature = true;
    facts.m_Chatty = true;
    CTrayStatusMarks marks = StatusMarksFor(facts);
    // Available and chatty are ticked together: chatty is shown in addition to being online, not
    // in place of it.
    EXPECT_TRUE(marks.m_Available);
    EXPECT_TRUE(marks.m_Chatty);
    EXPECT_FALSE(marks.m_InvisibleEnabled);
    EXPECT_TRUE(marks.m_ChattyEnabled);

    facts.m_Chatty = false;
    facts.m_Invisible = true;
    facts.m_PresenceState = PresenceAway;
    marks = StatusMarksFor(facts);
    EXPECT_FALSE(marks.m_Available);
    EXPECT_TRUE(marks.m_Invisible);
    EXPECT_FALSE(marks.m_ChattyEnabled);
    EXPECT_TRUE(marks.m_InvisibleEnabled);

    // Invisible and away are still set from the step before. Without the feature the invisible
    // item is disabled even though the account is invisible, and on network 12 a chatty account
    // gets no tick.
    facts.m_InvisibleFeature = false;
    facts.m_Network = 12;
    facts.m_Chatty = true;
    marks = StatusMarksFor(facts);
    EXPECT_FALSE(marks.m_InvisibleEnabled);
    EXPECT_FALSE(marks.m_Chatty);
}

// Ids are split between commands passed on to the main window and contact ids that the icon
// resolves itself. The forwarded block 12000 to 12099 ends exactly where the contact ids begin, so
// no id in either block belongs to both.
TEST(TrayIconRules, CommandRanges)
{
    for (int id : {5013, 10635, 10531, 10529, 10539, 10540, 10538, 10533, 10535, 10536, 10534, 10537, 5019, 10523,
                   10521, 10520, 10522, 10524, 10526, 12000, 12099})
        EXPECT_TRUE(IsForwardedCommand(id)) << id;
    // The first three are menu items that are not forwarded. 11999 and 12100 lie just outside the
    // forwarded block, and 10525 sits between two forwarded ids, so the 105xx ids cannot be
    // treated as one range.
    for (int id : {10686, 10541, 10532, 11999, 12100, 10525})
        EXPECT_FALSE(IsForwardedCommand(id)) << id;
    // The index is the id minus 12100 and is valid for 200 contacts: 12100 gives 0 and 12299 gives
    // 199. Ids on either side give -1, which must not be used as an index.
    EXPECT_EQ(ContactIndexOf(12099), -1);
    EXPECT_EQ(ContactIndexOf(12100), 0);
    EXPECT_EQ(ContactIndexOf(12299), 199);
    EXPECT_EQ(ContactIndexOf(12300), -1);
}

// Only the id and name matter to these tests; the other arguments are fixed. The contact lives as
// long as somebody holds the pointer, which RemovedContactOpensNothing depends on.
ContactPtr MakeContact(std::int32_t userId, const std::string& name)
{
    return std::make_shared<CContact>(userId, name, "", 'D', 0, false, 'D', 'D', -1, 0);
}

// An account, a hidden main window and the icon with recording services.
class MainTrayIconTest : public ::testing::Test
{
protected:
    // The main frame is created but not shown, so tests start with a hidden main window and the
    // first click has something to bring up.
    void SetUp() override
    {
        MakeAccount(0);
        m_Main = new wxFrame(nullptr, wxID_ANY, "alice");
        // Records the ids that reach the frame. The handler captures the fixture, so the frame has
        // to be gone before the fixture is.
        m_Main->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_Forwarded.push_back(event.GetId()); });
    }

    void TearDown() override
    {
        // The icon goes first because it was given raw pointers to the account and the main frame,
        // and may still list waiting windows.
        m_Icon.reset();
        for (wxFrame* frame : m_Waiting)
            frame->Destroy();
        m_Main->Destroy();
        // Destroy only marks a top-level window for deletion; the event loop deletes it later.
        // Pumping lets that happen while the fixture is still there.
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }

    // Replaces the account and deletes the previous one. An icon built on the old account would be
    // left with a dangling pointer, so a test calling this again must reset m_Icon first.
    void MakeAccount(std::int32_t network)
    {
        CClientCoreEnvironment environment;
        environment.m_Config = &m_Config;
        // Answers every host name with the loopback address, so no name lookup leaves the machine.
        environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        m_Account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.test", network, true, 10,
                                                  120, environment);
        std::array<std::uint8_t, 16> all;
        // Turns every feature bit on. A test about a missing feature has to clear the mask itself.
        all.fill(0xff);
        m_Account->SetFeatureMask(all);
    }

    // Services that count or record calls instead of opening real windows. They read the fixture's
    // flags when called, so a test can change m_ContactListEnabled or m_FolderExists after the
    // icon exists.
    CTrayIconServices Recorders()
    {
        CTrayIconServices services;
        services.m_NotifyUserActivity = [this] { ++m_Activity; };
        services.m_ShowAwayWindow = [this](CClientCore&) { ++m_AwayShown; };
        services.m_IsContactListEnabled = [this] { return m_ContactListEnabled; };
        services.m_DirectoryExists = [this](const wxString&) { return m_FolderExists; };
        // Ids and contacts must be handed out in the same order, because the icon gets from a
        // chosen id back to a contact by position. With bob and carol and a first id of 12100,
        // carol has id 12101 and index 1.
        services.m_BuildContactMenu = [this](std::vector<ContactPtr>& contacts, int firstId) {
            auto* menu = new wxMenu;
            auto* group = new wxMenu;
            int id = firstId;
            for (const ContactPtr& contact : m_Contacts) {
                group->Append(id++, wxString::FromUTF8(contact->GetUsername()));
                contacts.push_back(contact);
            }
            // The parent menu takes ownership of the group, so deleting the returned menu frees
            // both.
            menu->AppendSubMenu(group, "Friends");
            return menu;
        };
        services.m_OpenConversation = [this](CClientCore&, const ContactPtr& contact) {
            m_Opened.push_back(contact->GetUsername());
        };
        return services;
    }

    CTrayIcon& MakeIcon()
    {
        m_Icon.reset(new CTrayIcon(m_Account.get(), m_Main, Recorders()));
        // The first update gives the icon its picture and tooltip, so tests can read both straight
        // away.
        m_Icon->UpdateIcon();
        return *m_Icon;
    }

    // The window stays hidden until the icon shows it, and TearDown destroys it. A window that a
    // test deletes itself must not be made here, or TearDown would use a dead pointer.
    wxFrame* MakeWaitingWindow()
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "conversation");
        m_Waiting.push_back(frame);
        return frame;
    }

    void Click(wxEventType type)
    {
        wxTaskBarIconEvent event(type, m_Icon.get());
        // ProcessEvent runs the handler before it returns, so its direct effects can be checked
        // right after the call and no real tray click is needed.
        m_Icon->ProcessEvent(event);
    }

    // Like Click, this calls the handler directly. A forwarded command still needs the event loop
    // before the main frame sees it, so tests on m_Forwarded have to pump.
    void Choose(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        m_Icon->ProcessEvent(event);
    }

    // Declared before the account, which holds a pointer to it: members are destroyed in reverse
    // order, so the configuration outlives the account.
    wxMemoryConfig m_Config;
    std::unique_ptr<CClientCore> m_Account;
    // Not a smart pointer, because wxWidgets deletes top-level windows itself after Destroy.
    wxFrame* m_Main = nullptr;
    std::vector<wxFrame*> m_Waiting;
    TrayIconPtr m_Icon;
    std::vector<ContactPtr> m_Contacts;
    std::vector<int> m_Forwarded;
    std::vector<std::string> m_Opened;
    int m_Activity = 0;
    int m_AwayShown = 0;
    bool m_ContactListEnabled = true;
    bool m_FolderExists = true;
};

// Setting something on the account does not by itself repaint the icon in this test; each step
// calls UpdateIcon before reading the result. The steps share one account, so later ones start
// from the state left behind.
TEST_F(MainTrayIconTest, ImageAndTooltipFollowTheAccount)
{
    CTrayIcon& icon = MakeIcon();
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Online);
    EXPECT_EQ(icon.GetTooltip(), "Talvera: alice is online.");

    m_Account->SetPresenceState(CClientCore::PRESENCE_AWAY);
    m_Account->SetAwayMessage("out");
    icon.UpdateIcon();
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Away);
    EXPECT_EQ(icon.GetTooltip(), "Talvera: alice is away: out.");

    // The account is still away underneath, so this checks that detached wins on the real icon as
    // well as in the rules table.
    m_Account->SetDetached(true);
    icon.UpdateIcon();
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Detached);
    EXPECT_EQ(icon.GetTooltip(), "Talvera: alice is detached.");

    m_Account->SetDetached(false);
    m_Account->GetPreferences().m_ContactListClient.m_ShowLastEvent = true;
    icon.SetLastEvent("bob is online");
    icon.UpdateIcon();
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Away);
    EXPECT_EQ(icon.GetTooltip(), "Talvera: bob is online");

    // Logged off has no picture of its own: the last one stays.
    m_Account->SetPresenceState(CClientCore::PRESENCE_LOGGED_OFF);
    // Clears the event text set above, so the logged-off state alone decides the look.
    icon.SetLastEvent("");
    icon.UpdateIcon();
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Away);
}

// The blink timer's Notify is called by hand, so every tick happens at a known point without
// waiting. Odd ticks show the message picture and even ticks the normal one.
TEST_F(MainTrayIconTest, BlinksWhileWindowsWaitAndStopsWhenTheLastLeaves)
{
    CTrayIcon& icon = MakeIcon();
    wxFrame* chat = MakeWaitingWindow();
    icon.AddUnreadWindow(chat);
    ASSERT_TRUE(icon.IsBlinking());
    EXPECT_EQ(icon.GetBlinkTimer().GetInterval(), BlinkIntervalMs);
    icon.GetBlinkTimer().Notify();
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Message);
    // Only the picture blinks; the tooltip keeps describing the account.
    EXPECT_EQ(icon.GetTooltip(), "Talvera: alice is online.");

    // The same window again neither counts nor restarts the blinking phase.
    icon.AddUnreadWindow(chat);
    EXPECT_EQ(icon.GetUnreadCount(), 1);
    // If the repeated add had restarted the phase, this tick would show the message picture again
    // instead of the online one.
    icon.GetBlinkTimer().Notify();
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Online);
    // Leaves the message picture up, so the removal below has to restore the normal one and not
    // just stop the timer.
    icon.GetBlinkTimer().Notify();
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Message);

    icon.RemoveUnreadWindow(MakeWaitingWindow()); // not listed: nothing
    EXPECT_TRUE(icon.IsBlinking());
    icon.RemoveUnreadWindow(chat);
    EXPECT_EQ(icon.GetUnreadCount(), 0);
    EXPECT_FALSE(icon.IsBlinking());
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Online);
    EXPECT_FALSE(chat->IsShown()) << "taking a window off the list does not show it";
}

TEST_F(MainTrayIconTest, ClickWithWaitingWindowsShowsThemAndLeavesTheMainWindow)
{
    CTrayIcon& icon = MakeIcon();
    wxFrame* first = MakeWaitingWindow();
    wxFrame* second = MakeWaitingWindow();
    icon.AddUnreadWindow(first);
    icon.AddUnreadWindow(second);
    // One tick puts the message picture up, so the check after the click shows that it was
    // replaced.
    icon.GetBlinkTimer().Notify();

    Click(wxEVT_TASKBAR_LEFT_DOWN);
    EXPECT_EQ(m_Activity, 1);
    EXPECT_TRUE(first->IsShown());
    EXPECT_TRUE(second->IsShown());
    EXPECT_EQ(icon.GetUnreadCount(), 0);
    EXPECT_FALSE(icon.IsBlinking());
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Online);
    // A click with windows waiting is used up by them. The main window was hidden and stays
    // hidden, although the same click with none waiting would show it.
    EXPECT_FALSE(m_Main->IsShown());
}

TEST_F(MainTrayIconTest, ClickBringsBackAHiddenOrMinimisedMainWindow)
{
    MakeIcon();
    Click(wxEVT_TASKBAR_LEFT_DOWN);
    EXPECT_TRUE(m_Main->IsShown());
    EXPECT_EQ(m_AwayShown, 0);

    // A minimised window must not count as shown and active, or the click would hide it instead of
    // restoring it.
    m_Main->Iconize(true);
    m_Account->SetPresenceState(CClientCore::PRESENCE_AWAY);
    Click(wxEVT_TASKBAR_LEFT_DOWN);
    EXPECT_FALSE(m_Main->IsIconized());
    EXPECT_TRUE(m_Main->IsShown());
    // The account is now away and not idle, so the click also asks for the away window. The test
    // leaves the dialog preference at its default, which allows it.
    EXPECT_EQ(m_AwayShown, 1);

    // An idle account comes back through the activity notice, not through the away window.
    m_Account->SetIdle(true);
    // Hidden again so that this click shows the window, as the earlier ones did. Being idle is
    // what keeps the count at 1.
    m_Main->Hide();
    Click(wxEVT_TASKBAR_LEFT_DOWN);
    EXPECT_EQ(m_AwayShown, 1);
}

// The double-click event is handled as one more click, so the two events report user activity
// twice.
TEST_F(MainTrayIconTest, DoubleClickRunsTheClickTwice)
{
    MakeIcon();
    Click(wxEVT_TASKBAR_LEFT_DOWN);
    Click(wxEVT_TASKBAR_LEFT_DCLICK);
    EXPECT_EQ(m_Activity, 2);
}

TEST_F(MainTrayIconTest, DestroyedWaitingWindowDropsOut)
{
    CTrayIcon& icon = MakeIcon();
    wxFrame* kept = MakeWaitingWindow();
    // Made directly and not through MakeWaitingWindow, because the test deletes it itself.
    auto* gone = new wxFrame(nullptr, wxID_ANY, "gone");
    icon.AddUnreadWindow(gone);
    icon.AddUnreadWindow(kept);
    // Deleted outright instead of through Destroy, so the window is gone before the next line. The
    // icon must drop it from its list, or the click below would touch freed memory.
    delete gone;
    EXPECT_EQ(icon.GetUnreadCount(), 1);
    Click(wxEVT_TASKBAR_LEFT_DOWN);
    EXPECT_TRUE(kept->IsShown());

    auto* alone = new wxFrame(nullptr, wxID_ANY, "alone");
    icon.AddUnreadWindow(alone);
    ASSERT_TRUE(icon.IsBlinking());
    delete alone;
    // No RemoveUnreadWindow call announced that the list became empty, so the next tick has to
    // notice it, stop the timer and put the normal picture back.
    icon.GetBlinkTimer().Notify();
    EXPECT_FALSE(icon.IsBlinking());
    EXPECT_EQ(icon.GetShownImage(), ETrayImage::Online);
}

TEST_F(MainTrayIconTest, MenuItemsAndTheirStates)
{
    struct Case {
        std::int32_t Network;
        bool ContactListEnabled;
        bool FolderExists;
        bool HasChatty;
    };
    const Case kCases[] = {{0, true, true, true}, {10, true, true, false}, {0, false, false, true},
                           {10, false, true, false}};
    const std::set<int> kLocked = {10531, 10532, 10529, 10540, 10538, 10539, 10635, 5019, 10686, 10541, 10524, 10526};
    // None of these ids is in the locked set, so they stay usable while the contact list is
    // disabled.
    const int kAlwaysEnabled[] = {10533, 10534, 10535, 10536, 10537, 10520, 10521, 10522, 10523};
    for (const Case& c : kCases) {
        // The icon must go before MakeAccount deletes the account it points to.
        m_Icon.reset();
        MakeAccount(c.Network);
        m_ContactListEnabled = c.ContactListEnabled;
        m_FolderExists = c.FolderExists;
        // Gives the received-files item a path to ask about. The recorder ignores the path and
        // answers with m_FolderExists.
        m_Account->GetPreferences().m_FileTransfer.SetDefaultReceivePath("/some/folder");
        CTrayIcon& icon = MakeIcon();
        // The caller owns the built menu, so it is held in a unique_ptr and freed at the end of
        // each case.
        std::unique_ptr<wxMenu> menu(icon.BuildMenu());
        EXPECT_EQ(menu->FindItem(10540) != nullptr, c.HasChatty) << c.Network;
        ASSERT_NE(menu->FindItem(10541), nullptr);
        ASSERT_NE(menu->FindItem(10529), nullptr);
        ASSERT_NE(menu->FindItem(10635), nullptr);
        EXPECT_EQ(menu->FindItem(10635)->GetItemLabel(), "E&xit");
        EXPECT_EQ(menu->FindItem(10529)->GetItemLabel(), "Log &off");
        for (int id : kLocked) {
            wxMenuItem* item = menu->FindItem(id);
            // The chatty item is absent on network 10, so there is no state to check.
            if (!item)
                continue;
            // Every locked item needs the contact list enabled; 10526 needs the folder as well. In
            // the last case the folder exists but the list is disabled, so 10526 is still greyed.
            const bool expected = c.ContactListEnabled && (id != 10526 || c.FolderExists);
            EXPECT_EQ(item->IsEnabled(), expected) << id << " network " << c.Network;
        }
        for (int id : kAlwaysEnabled) {
            ASSERT_NE(menu->FindItem(id), nullptr) << id;
            EXPECT_TRUE(menu->FindItem(id)->IsEnabled()) << id;
        }
    }
}

TEST_F(MainTrayIconTest, InvisibleNeedsItsFeatureBitAndStatusIsTicked)
{
    // An empty initialiser clears every bit of the mask that MakeAccount had filled, and with them
    // the invisible feature.
    m_Account->SetFeatureMask({});
    m_Account->SetChatty(true);
    CTrayIcon& icon = MakeIcon();
    std::unique_ptr<wxMenu> menu(icon.BuildMenu());
    EXPECT_FALSE(menu->FindItem(10539)->IsEnabled());
    EXPECT_TRUE(menu->FindItem(10531)->IsChecked());
    EXPECT_TRUE(menu->FindItem(10540)->IsChecked());
    EXPECT_FALSE(menu->FindItem(10538)->IsChecked());
}

TEST_F(MainTrayIconTest, CommandsGoToTheMainWindowAndContactsOpenConversations)
{
    m_Contacts = {MakeContact(7, "bob"), MakeContact(8, "carol")};
    CTrayIcon& icon = MakeIcon();
    std::unique_ptr<wxMenu> menu(icon.BuildMenu());
    // FindItem also searches submenus, so it finds carol inside the "Friends" group.
    ASSERT_NE(menu->FindItem(12101), nullptr);

    for (int id : {10529, 10635, 12003, 10526})
        Choose(id);
    // Forwarded commands arrive at the frame through the event queue, not during Choose, so the
    // test waits for all four before comparing their order.
    ASSERT_TRUE(TestSupport::PumpUntil([this] { return m_Forwarded.size() == 4; }));
    EXPECT_EQ(m_Forwarded, (std::vector<int>{10529, 10635, 12003, 10526}));

    Choose(12101);
    EXPECT_EQ(m_Opened, std::vector<std::string>{"carol"});
    // Past the end of the list, or a contact that went away meanwhile: nothing opens.
    Choose(12102);
    m_Contacts.clear();
    // Building again replaces the contact list the icon kept from the previous menu. It is now
    // empty, so even the first contact id opens nothing.
    menu.reset(icon.BuildMenu());
    Choose(12100);
    EXPECT_EQ(m_Opened, std::vector<std::string>{"carol"});
    // Gives a wrongly forwarded contact command time to arrive. The count staying at 4 shows that
    // contact ids do not reach the main window.
    TestSupport::PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(m_Forwarded.size(), 4u);
}

// Here the index is in range, unlike the ids past the end in the test before. Nothing opens
// because the icon does not keep the contact alive once its other holders let go.
TEST_F(MainTrayIconTest, RemovedContactOpensNothing)
{
    m_Contacts = {MakeContact(7, "bob")};
    CTrayIcon& icon = MakeIcon();
    std::unique_ptr<wxMenu> menu(icon.BuildMenu());
    m_Contacts.clear(); // the contact list let go of bob while the menu was open
    Choose(12100);
    EXPECT_TRUE(m_Opened.empty());
}

TEST_F(MainTrayIconTest, NoIconWithoutTray)
{
    // The flag is global and shared with other tests, so it is saved and put back. The check in
    // between is an EXPECT, which does not leave the test early and skip the restore.
    const bool was = GetApplicationState().m_TrayIconEnabled;
    GetApplicationState().m_TrayIconEnabled = false;
    EXPECT_EQ(MakeTrayIcon(*m_Account, m_Main), nullptr);
    GetApplicationState().m_TrayIconEnabled = was;
    // Where the platform has no tray, the result is null whatever the flag says.
    if (!wxTaskBarIcon::IsAvailable()) {
        EXPECT_EQ(MakeTrayIcon(*m_Account, m_Main), nullptr);
    }
}

} // namespace
