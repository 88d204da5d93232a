// The main window in its account's session, driven by scripted session events: the states of
// the login, presence-change, detached, attaching and log-off flow; idling out and back; the
// tray icon's unread windows; the preferences applied to the tree.
#include "MainWindowFixture.h"

#include "core/AwayMessageStore.h"
#include "session/DetachedModeInfoDlg.h"
#include "session/PushChannel.h"

#include <wx/frame.h>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// Gives the scripted tests a way to play the session's part: the fixture records what the window
// sends to the session, and Post sends the window what the session would answer.
class MainWindowFlowTest : public MainWindowFixture
{
protected:
    // Needs a live window. The value travels as the event's int: EVT_DETACHED with 0 ends in
    // "Detached from server", with 1 in "Detached for other login".
    void Post(wxEventType type, int value = 0)
    {
        // wxQueueEvent takes ownership of the event, so it must come from the heap and is not
        // deleted here.
        auto* event = new wxCommandEvent(type);
        event->SetInt(value);
        wxQueueEvent(m_Window.get(), event);
        // A queued event is handled only when the loop runs; without this the caller's next check
        // would see the state from before the event.
        PumpFor(std::chrono::milliseconds(10));
    }

    std::string Status() { return m_Window->GetStatusBar()->GetStatusText().utf8_string(); }
    // Stricter than the fixture's Open, which waits for the contact list alone: here the first
    // menu must be enabled as well.
    bool Unlocked() { return m_Window->IsContactListEnabled() && m_Window->GetMenuBar()->IsEnabledTop(0); }
};

} // namespace

// One window goes through all the states, and each step starts from what the step before left
// behind, so the blocks cannot be reordered or taken out singly.
TEST_F(MainWindowFlowTest, ScriptedSessionEventsWalkTheStates)
{
    CBuddyListDlg* window = Open(false);
    m_Account->SetDisplayDetachedInfo(false);

    // Ready: the login sequence ended with the offline messages asked for.
    ASSERT_TRUE(PumpUntil([&] { return CountPosted(EVT_GET_OFFLINE_MESSAGES) == 1; }));
    EXPECT_TRUE(Unlocked());
    EXPECT_EQ(Status(), "Retrieving offline messages");

    // Presence change: locked until the session answers, or detaches.
    window->RunCommand(ID_MAIN_PREVIOUS_AWAY);
    EXPECT_FALSE(Unlocked());
    EXPECT_EQ(CountPosted(EVT_SET_AWAY), 1);
    // No real session runs behind the window, so the test sets the account's state itself, before
    // the event that announces it.
    m_Account->SetDetached(true);
    // Removed so that finding the entry again below proves that detaching wrote it, not an earlier
    // save.
    m_Config->DeleteEntry("/alice/ContactListTimestamp");
    Post(EVT_DETACHED);
    EXPECT_TRUE(Unlocked()) << "detached, the window is usable";
    EXPECT_EQ(Status(), "Detached from server");
    EXPECT_EQ(m_Window->GetBuddyStatusBar()->GetFieldsCount(), 2) << "the detached picture";
    long stored = 0;
    EXPECT_TRUE(m_Config->Read("/alice/ContactListTimestamp", &stored)) << "the list is saved";
    EXPECT_TRUE(m_Config->GetPath().empty()) << "the settings path is back at the root";

    // Detached: reconnection failures only change the text.
    Post(EVT_CONNECT_FAILED);
    EXPECT_EQ(Status(), "Detached: Trying to reconnect");
    EXPECT_TRUE(Unlocked());
    Post(EVT_CONNECT_GAVE_UP);
    EXPECT_EQ(Status(), "Detached: Unable to connect");
    EXPECT_TRUE(Unlocked());

    // While detached the online contacts are not asked for.
    m_Account->SetForcedOnlineRefresh(true);
    // The baseline for two checks: it is compared only after the next login, where exactly one
    // more request is expected. A request sent here while detached would make it two.
    const int onlineRequests = m_Server.CountHeaders(1072);
    Post(EVT_GET_ONLINE_CONTACTS);
    EXPECT_FALSE(m_Account->IsForcedOnlineRefresh());
    EXPECT_TRUE(Unlocked());

    // Attaching: "&Available" saves the list, then asks the session to connect.
    window->RunCommand(ID_MAIN_AVAILABLE);
    // Waited for rather than checked at once, because the connection is asked for only after the
    // list is saved.
    ASSERT_TRUE(PumpUntil([&] { return CountPosted(EVT_SESSION_CONNECT) == 1; }));
    EXPECT_TRUE(Unlocked());

    // The session logged in again: fetching the list, locked, then ready again.
    m_Account->SetDetached(false);
    Post(EVT_LOGGED_IN);
    EXPECT_EQ(m_Window->GetBuddyStatusBar()->GetFieldsCount(), 1) << "no picture while attached";
    // m_Posted is not cleared in this test, so the counts add up: one from the first login, two
    // after this one.
    ASSERT_TRUE(PumpUntil([&] { return CountPosted(EVT_GET_OFFLINE_MESSAGES) == 2; }));
    EXPECT_TRUE(Unlocked());
    EXPECT_EQ(m_Server.CountHeaders(1072), onlineRequests + 1);

    // Logged in elsewhere.
    m_Account->SetDetached(true);
    Post(EVT_DETACHED, 1);
    EXPECT_EQ(Status(), "Detached for other login");

    // Logging off: locked until the session reports the log-off, which destroys the window.
    window->RunCommand(ID_MAIN_LOG_OFF);
    EXPECT_FALSE(Unlocked());
    ASSERT_TRUE(PumpUntil([&] { return CountPosted(EVT_SESSION_LOG_OFF) == 1; }));
    Post(EVT_SESSION_LOGGED_OFF);
    // m_Window is a weak reference that turns null when the window is destroyed. The local pointer
    // dangles from then on and must not be used.
    ASSERT_TRUE(PumpUntil([&] { return !m_Window; }));
    EXPECT_EQ(m_LoginWindowsShown, 1);
}

TEST_F(MainWindowFlowTest, DetachingShowsTheDetachedModeInformationWhenWanted)
{
    // The unwanted round comes first, so no dialog left by the wanted round can be found in it.
    for (bool wanted : {false, true}) {
        // The old account goes before Open builds the next one; assigning alone would keep both
        // alive for a moment. The window that points to the account is already closed by then, at
        // the end of the previous round.
        m_Account.reset();
        Open(false);
        m_Account->SetDisplayDetachedInfo(wanted);
        m_Account->SetDetached(true);
        Post(EVT_DETACHED);
        EXPECT_EQ(CDetachedModeInfoDlg::Find(kAlice) != nullptr, wanted) << wanted;
        CloseWindow();
    }
}

TEST_F(MainWindowFlowTest, IdlingOutTakesTheIdleMessageAndReturningComesBack)
{
    struct Case
    {
        const char* name;
        bool detached;
        const char* idleTitle;
        const char* title;
        const char* text;
    };
    // Only "Coffee" is stored below, so "Lunch" finds nothing and falls back to an empty title
    // with the standard text, just as an empty name does.
    const Case kCases[] = {
        {"saved message, attached", false, "Coffee", "Coffee", "Back in five"},
        {"no such message, attached", false, "Lunch", "", "I am currently away from the computer."},
        {"no such message, detached", true, "Lunch", "", "I am currently away from the computer."},
        {"none named, detached", true, "", "", "I am currently away from the computer."},
    };
    int awayWindows = 0;
    for (const Case& c : kCases) {
        // Makes the counts of posted events start at zero for each case, so they can be compared
        // with exactly 1 or 0.
        m_Posted.clear();
        m_Account.reset();
        GetContactWindowServices().m_ShowAwayWindow = [&](CClientCore&, bool, bool) { ++awayWindows; };
        CBuddyListDlg* window = c.detached ? OpenDetached(Groups({{"Friends", {"bob"}}})) : Open(false);
        // A detached account has no login sequence to wait for, so the condition holds at once for
        // it.
        ASSERT_TRUE(PumpUntil([&] { return c.detached || CountPosted(EVT_GET_OFFLINE_MESSAGES) == 1; }));
        CPreferenceStore& preferences = m_Account->GetPreferences();
        preferences.m_AwayMessages.Add("Coffee", "Back in five");
        preferences.m_Away.m_AwayIdleMessage = wxString::FromUTF8(c.idleTitle);

        m_Account->SetIdle(true);
        Post(EVT_IDLE_OUT);
        EXPECT_EQ(m_Account->GetIdleAwayTitle(), c.title) << c.name;
        EXPECT_EQ(m_Account->GetIdleAwayMessage(), c.text) << c.name;
        EXPECT_EQ(awayWindows, 0) << c.name << ": no away window while idle";
        // Detached, the window changes the presence by itself. Attached, it only posts a request,
        // and the test then answers as the session would, with the new state first and
        // EVT_AWAY_SET after it.
        if (c.detached) {
            EXPECT_EQ(m_Account->GetPresenceState(), CClientCore::PRESENCE_AWAY) << c.name;
            EXPECT_EQ(window->GetTitle(), "alice (Away)") << c.name;
        } else {
            EXPECT_EQ(CountPosted(EVT_SET_AWAY), 1) << c.name;
            m_Account->SetPresenceState(CClientCore::PRESENCE_AWAY);
            Post(EVT_AWAY_SET);
        }

        m_Account->SetIdle(false);
        Post(EVT_IDLE_RETURN);
        if (c.detached) {
            EXPECT_EQ(m_Account->GetPresenceState(), CClientCore::PRESENCE_AVAILABLE) << c.name;
            // Nothing is expected to happen, so the loop gets extra time in which a late
            // connection request would show up.
            PumpFor(std::chrono::milliseconds(30));
            EXPECT_EQ(CountPosted(EVT_SESSION_CONNECT), 0) << c.name << ": returning does not attach";
            EXPECT_EQ(window->GetPendingAction(), 0) << c.name;
        } else {
            EXPECT_EQ(CountPosted(EVT_SET_AVAILABLE), 1) << c.name;
        }
        CloseWindow();
    }
}

TEST_F(MainWindowFlowTest, UnreadWindowsAreListedRemovedAndReleased)
{
    struct Case
    {
        const char* name;
        bool trayPreference;
        bool trayWorks;
        bool listed;
    };
    const Case kCases[] = {
        {"listed", true, true, true},
        {"\"Tray\" off", false, true, false},
        {"no working tray", true, false, false},
    };
    for (const Case& c : kCases) {
        // Set before the window opens, since the fixture's tray check reads it at each call,
        // whenever the window makes that call.
        m_TrayWorks = c.trayWorks;
        m_Account.reset();
        CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
        m_Account->GetPreferences().m_Chat.m_Tray = c.trayPreference;
        auto* first = new wxFrame(nullptr, wxID_ANY, "first");
        auto* second = new wxFrame(nullptr, wxID_ANY, "second");
        // Both frames are still hidden, as a new wxFrame is until it is shown. The events carry
        // bare pointers, so the frames stay the test's to destroy.
        for (wxFrame* frame : {first, second}) {
            auto* opened = new wxCommandEvent(EVT_WINDOW_OPENED);
            opened->SetClientData(frame);
            wxQueueEvent(window, opened);
        }
        PumpFor(std::chrono::milliseconds(10));
        CTrayIcon* tray = window->GetTrayIcon();
        ASSERT_NE(tray, nullptr);
        // The tray icon exists in all the cases; only whether windows are listed in it differs.
        EXPECT_EQ(tray->GetUnreadCount(), c.listed ? 2 : 0) << c.name;
        if (c.listed) {
            auto* notify = new wxCommandEvent(EVT_WINDOW_NOTIFY);
            notify->SetClientData(first);
            wxQueueEvent(window, notify);
            PumpFor(std::chrono::milliseconds(10));
            EXPECT_FALSE(tray->IsUnreadWindow(first)) << c.name;
            EXPECT_TRUE(tray->IsUnreadWindow(second)) << c.name;
            // Releases what is still listed. The first window left the list with its notification,
            // so it stays hidden, and only the second is shown.
            Post(EVT_CLOSE_ALL_CONVERSATIONS);
            EXPECT_EQ(tray->GetUnreadCount(), 0) << c.name;
            EXPECT_TRUE(second->IsShown()) << c.name << ": released windows are shown";
            EXPECT_FALSE(first->IsShown()) << c.name;
        }
        first->Destroy();
        second->Destroy();
        CloseWindow();
    }
}

TEST_F(MainWindowFlowTest, PreferencesAppliedRebuildTheTreeAndTheBars)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob", "carol"}}}));
    // Online and offline contacts are both included, so the comparison of labels does not hang on
    // anyone's presence.
    Controller()->SetListStyle(LIST_STYLE_ONLINE | LIST_STYLE_OFFLINE);
    const std::vector<std::string> labels = Labels();
    CContactListClientPreferences& client = m_Account->GetPreferences().m_ContactListClient;
    // The search box and the toolbar are switched in opposite directions, so a window that showed
    // or hid both together would fail.
    client.m_DisplaySearch = true;
    client.m_DisplayToolbar = false;
    Post(EVT_CONTACT_LIST_REFRESH);
    EXPECT_EQ(Labels(), labels) << "rebuilt with the same contacts";
    ASSERT_NE(window->GetSearchBox(), nullptr);
    EXPECT_NE(window->FindWindow(ID_SEARCH_LABEL), nullptr);
    EXPECT_EQ(window->GetToolBar(), nullptr);

    client.m_DisplaySearch = false;
    client.m_DisplayToolbar = true;
    // Flips both settings back through a different event, so each of the two events is seen to
    // apply the preferences.
    Post(EVT_CONTACT_FILTER);
    EXPECT_EQ(window->GetSearchBox(), nullptr);
    EXPECT_EQ(window->FindWindow(ID_SEARCH_LABEL), nullptr);
    EXPECT_NE(window->GetToolBar(), nullptr);
}

// The presence of contacts is fetched again after the push channel came back and on "&Refresh
// Statuses"; a contact who never left must not get a new "logged in." line in its conversation
// each time, only a real change does.
TEST_F(MainWindowFlowTest, ARefreshThatChangesNothingWritesNoPresenceLine)
{
    constexpr std::int32_t kBob = 202;
    m_Service.SetGroups(kAlice, {"Friends"});
    m_Service.SetContacts(kAlice, {{kBob, "bob", "Bob", 'D', 0, 0}});
    TestSupport::ServerPresence online;
    online.Online = true;
    online.OnlineSince = 1700000000;
    m_Service.SetPresence(kBob, online);
    std::vector<std::pair<std::string, bool>> lines; // alias, with a line
    // Installed before the window opens, because the first fetch of presences during login already
    // reports Bob.
    GetContactWindowServices().m_NotifyConversationPresence = [&](CClientCore&, const ContactPtr& contact,
                                                                   bool withText) {
        lines.emplace_back(contact->GetAlias(), withText);
    };
    CBuddyListDlg* window = Open(false);
    ASSERT_TRUE(PumpUntil([&] { return CountPosted(EVT_GET_OFFLINE_MESSAGES) == 1; }));
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{{"Bob", true}})) << "Bob came online";

    struct Case
    {
        const char* m_Name;
        bool m_Away;    // Bob's presence on the server before the refresh
        bool m_Line;    // a line is written
    };
    // The order matters, as each case is measured against the presence the one before left. "Bob
    // went away" changes it and gives a line; "still away" sends the same away time again and
    // gives none.
    const Case kCases[] = {
        {"nothing changed", false, false},
        {"nothing changed again", false, false},
        {"Bob went away", true, true},
        {"still away", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        lines.clear();
        TestSupport::ServerPresence presence = online;
        presence.Away = c.m_Away;
        presence.AwaySince = c.m_Away ? 1700000100 : 0;
        m_Service.SetPresence(kBob, presence);
        const int asked = m_Server.CountHeaders(1072);
        window->RunCommand(ID_MAIN_REFRESH_STATUSES);
        // The request count rises as soon as the server is asked, before the answer is taken in.
        // Waiting for the notification and the unlocked window too means the refresh is over
        // before the next one starts.
        ASSERT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(1072) > asked && !lines.empty() && Unlocked(); }));
        // An unchanged contact is still notified once, but with false, so the list holds one entry
        // in every case and only the flag differs.
        EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{{"Bob", c.m_Line}}));
    }
}
