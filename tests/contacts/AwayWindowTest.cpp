// The away status window under Xvfb with Alice logged in: its contents, the senders reported
// while away, the three switches, hiding and showing it again, returning, and its links.
#include "PresenceWindowFixture.h"

#include "contacts/AwayDlg.h"
#include "contacts/ContactWindowServices.h"
#include "core/ChatTextCtrl.h"
#include "layouts/PresenceLayouts.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>

// Fixture for the away window tests. Two process-wide service hooks are swapped for recorders, so
// a test reads m_ShownConversations and m_Opened instead of looking for conversation windows. Each
// test starts with the account away and a message that has a link in its middle.
class AwayWindowTest : public PresenceWindowFixture
{
protected:
    void SetUp() override
    {
        PresenceWindowFixture::SetUp();
        // The services are one shared object, so a copy is taken before the hooks are replaced and
        // is put back in TearDown.
        m_SavedServices = GetContactWindowServices();
        GetContactWindowServices().m_ShowConversationWindows = [this](CClientCore&, bool show) {
            m_ShownConversations.push_back(show);
        };
        // Stands in for opening a conversation. It notes the contact's id and also fails the
        // running test if the call does not ask to show the window or is not marked as opened by
        // the user.
        GetContactWindowServices().m_OpenConversation = [this](CClientCore&, const ContactPtr& contact, bool show,
                                                               bool userOpened, wxWindow*) {
            m_Opened.push_back(contact->GetUserId());
            EXPECT_TRUE(show && userOpened);
            return true;
        };
        Account().SetAwayMessage("Sailing, see http://talvera.example/route until Sunday");
        Account().SetPresenceState(CClientCore::PRESENCE_AWAY);
    }
    void TearDown() override
    {
        // Has to happen before this object goes: both lambdas capture this, and left in the shared
        // services they would refer to a destroyed fixture in later tests.
        GetContactWindowServices() = m_SavedServices;
        PresenceWindowFixture::TearDown();
    }

    // Shows the window, lets pending events run, then looks it up, so callers get the window in
    // its settled state.
    CAwayDlg* Open()
    {
        ShowAwayDlg(&Account(), true, true);
        Settle();
        return GetAwayDlg(&Account(), false);
    }
    std::vector<std::string> Entries(CAwayDlg* window)
    {
        std::vector<std::string> entries;
        for (const wxString& entry : window->GetSenderList()->GetStrings())
            entries.push_back(entry.utf8_string());
        return entries;
    }
    bool Checked(CAwayDlg* window, int id) { return wxDynamicCast(window->FindWindow(id), wxCheckBox)->GetValue(); }
    // Imitates a user's click. SetValue sends no wxEVT_CHECKBOX, so the event is built by hand.
    // The value is changed first, so a handler sees the new state whether it reads the box or the
    // event.
    void Toggle(CAwayDlg* window, int id)
    {
        auto* box = wxDynamicCast(window->FindWindow(id), wxCheckBox);
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(box);
        event.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(event);
    }
    // Formats a time as the sender entries are expected to show it. %X depends on the locale, so
    // expected text is built here rather than written out as fixed strings.
    std::string At(std::time_t time) { return wxDateTime(time).Format("%X").utf8_string(); }

    CContactWindowServices m_SavedServices;
    // One element per call of the hook: true for show, false for hide. Empty means the hook was
    // not called.
    std::vector<bool> m_ShownConversations;
    std::vector<std::int32_t> m_Opened;
};

TEST_F(AwayWindowTest, ContentsFollowTheAccount)
{
    // The switches get mixed values before opening, so a suppress box tied to one of the other two
    // preferences would fail the checks below.
    Account().GetPreferences().m_Away.SetHideWhenAway(true);
    Account().GetPreferences().m_Alerts.SetSuppressWhenAway(false);
    Account().GetPreferences().m_Away.SetComeOutOfAway(true);
    CAwayDlg* window = Open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetTitle(), "Away (Alice)");
    EXPECT_EQ(window->GetPositionKey(), "_AwayDlg");
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(dynamic_cast<CChatTextCtrl*>(window->FindWindow(ID_AWAY_WINDOW_MESSAGE)));
    EXPECT_EQ(TextOf(window, ID_AWAY_WINDOW_MESSAGE), "Sailing, see http://talvera.example/route until Sunday");
    EXPECT_TRUE(Checked(window, ID_AWAY_WINDOW_HIDE));
    EXPECT_FALSE(Checked(window, ID_AWAY_WINDOW_SUPPRESS));
    EXPECT_TRUE(Checked(window, ID_AWAY_WINDOW_COME_OUT));
    EXPECT_TRUE(window->GetSenderList()->IsEmpty());
    EXPECT_EQ(wxWindow::FindFocus(), window->FindWindow(ID_AWAY_WINDOW_RETURN));

    // Shown again later: the message as it is then, the switches as stored then.
    Account().SetAwayMessage("Back at five");
    // The hide box was ticked at the first opening, so finding it clear proves that showing an
    // existing window reads the preferences again. There is no Settle before the checks: the
    // refresh must be done when ShowAwayDlg returns.
    Account().GetPreferences().m_Away.SetHideWhenAway(false);
    ShowAwayDlg(&Account(), false, false);
    EXPECT_EQ(TextOf(window, ID_AWAY_WINDOW_MESSAGE), "Back at five");
    EXPECT_FALSE(Checked(window, ID_AWAY_WINDOW_HIDE));
}

// Carol is reported before Bob but listed after him, which separates sorting by text from order of
// arrival.
TEST_F(AwayWindowTest, SendersOneEntryEachSortedByText)
{
    CAwayDlg* window = Open();
    PostAwayMessageReceived(&Account(), kCarol);
    // An id without a contact must leave no entry; the lists compared below hold two names.
    PostAwayMessageReceived(&Account(), 999); // not a contact
    Settle();
    // Carol's time is kept before the clock moves. Settle has already run, so her notice is not
    // handled with Bob's time.
    const std::time_t first = m_Now;
    m_Now += 125;
    PostAwayMessageReceived(&Account(), kBob);
    Settle();
    EXPECT_EQ(Entries(window), (std::vector<std::string>{"Bobby (Last Received At: " + At(m_Now) + ")",
                                                          "Carol (Last Received At: " + At(first) + ")"}));
    // A second notice from Carol must replace her time, not add a row. The clock is now 185
    // seconds past first, and Bob's entry stays at 125, which is m_Now - 60.
    m_Now += 60;
    PostAwayMessageReceived(&Account(), kCarol);
    Settle();
    EXPECT_EQ(Entries(window), (std::vector<std::string>{"Bobby (Last Received At: " + At(m_Now - 60) + ")",
                                                          "Carol (Last Received At: " + At(m_Now) + ")"}));

    // Row 1 is Carol after sorting, though she was reported first. A window that matched rows to
    // senders by arrival would open Bob here.
    window->GetSenderList()->SetSelection(1);
    wxCommandEvent doubleClick(wxEVT_LISTBOX_DCLICK, ID_AWAY_WINDOW_SENDERS);
    doubleClick.SetEventObject(window->GetSenderList());
    doubleClick.SetInt(1);
    window->GetSenderList()->GetEventHandler()->ProcessEvent(doubleClick);
    EXPECT_EQ(m_Opened, (std::vector<std::int32_t>{kCarol}));
}

// With no window open, a sender notice, a show call with a false last argument and a null account
// must all pass quietly: no window appears and no error box is raised.
TEST_F(AwayWindowTest, NoWindowNoSenderAndNoWindowMade)
{
    PostAwayMessageReceived(&Account(), kBob);
    ShowAwayDlg(&Account(), true, false);
    ShowAwayDlg(nullptr, true, true);
    Settle();
    EXPECT_EQ(CountWindows<CAwayDlg>(), 0);
    EXPECT_TRUE(m_ErrorBoxes.empty());
}

// Toggling the box flips the stored preference in all three cases, but conversation windows are
// touched only while the account is away. With HiddenBefore false the box starts clear, Toggle
// ticks it, the preference becomes true and the hook receives false, meaning hide.
TEST_F(AwayWindowTest, HideConversationsFollowsTheStoredPreference)
{
    struct Case
    {
        const char* Name;
        bool Away;
        bool HiddenBefore;
        std::vector<bool> Shown;
    };
    const Case kCases[] = {
        {"away, not hidden: hide them", true, false, {false}},
        {"away, hidden: show them", true, true, {true}},
        {"not away: only the preference", false, false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The recorder belongs to the fixture, so calls from the previous case would otherwise
        // count in this one.
        m_ShownConversations.clear();
        Account().SetPresenceState(c.Away ? CClientCore::PRESENCE_AWAY : CClientCore::PRESENCE_AVAILABLE);
        CAwayPreferences& away = Account().GetPreferences().m_Away;
        // Set before opening because the box takes its starting value from the preference when the
        // window is shown.
        away.SetHideWhenAway(c.HiddenBefore);
        CAwayDlg* window = Open();
        Toggle(window, ID_AWAY_WINDOW_HIDE);
        EXPECT_EQ(m_ShownConversations, c.Shown);
        EXPECT_EQ(away.IsHideWhenAway(), !c.HiddenBefore);
        EXPECT_EQ(Checked(window, ID_AWAY_WINDOW_HIDE), !c.HiddenBefore);
        // Removes the window so that the next case opens a new one; Settle lets the removal finish
        // first.
        DestroyAwayDlg(&Account());
        Settle();
    }
}

TEST_F(AwayWindowTest, SuppressAndComeOutSwitchesStoreTheirState)
{
    CAwayDlg* window = Open();
    CPreferenceStore& preferences = Account().GetPreferences();
    // The starting values are read rather than set, so the test holds whatever the defaults are
    // and only requires each one to be inverted.
    const bool suppress = preferences.m_Alerts.GetSuppressWhenAway();
    const bool comeOut = preferences.m_Away.IsComeOutOfAway();
    Toggle(window, ID_AWAY_WINDOW_SUPPRESS);
    Toggle(window, ID_AWAY_WINDOW_COME_OUT);
    EXPECT_EQ(preferences.m_Alerts.GetSuppressWhenAway(), !suppress);
    EXPECT_EQ(preferences.m_Away.IsComeOutOfAway(), !comeOut);
}

// Closing only hides: the pointer from Open stays valid through both closings, and the sender list
// is kept. Only DestroyAwayDlg ends the window and its list.
TEST_F(AwayWindowTest, ClosingHidesAndTheSameWindowComesBack)
{
    CAwayDlg* window = Open();
    PostAwayMessageReceived(&Account(), kBob);
    Settle();
    Click(window, ID_PRESENCE_CLOSE);
    EXPECT_FALSE(window->IsShown());
    ShowAwayDlg(&Account(), true, false);
    EXPECT_TRUE(window->IsShown());
    Settle();
    // The second way to close, through the window's close event instead of the button; it must
    // hide as well.
    window->Close();
    Settle();
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(GetAwayDlg(&Account(), false), window);
    ShowAwayDlg(&Account(), true, false);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetSenderList()->GetCount(), 1u);

    // The account returns: the window goes, and the next absence starts empty.
    DestroyAwayDlg(&Account());
    Settle();
    EXPECT_EQ(CountWindows<CAwayDlg>(), 0);
    EXPECT_TRUE(Open()->GetSenderList()->IsEmpty());
}

TEST_F(AwayWindowTest, ReturnSavesThePlaceAsksToGoOnlineAndCloses)
{
    CAwayDlg* window = Open();
    window->SetSize(40, 50, 420, 460);
    Settle();
    // Counted beforehand because the sink may already hold menu events; the click must add exactly
    // one.
    const int menus = m_Status.Count(wxEVT_MENU);
    Click(window, ID_AWAY_WINDOW_RETURN);
    Settle();
    EXPECT_EQ(m_Status.Count(wxEVT_MENU), menus + 1);
    EXPECT_EQ(CountWindows<CAwayDlg>(), 0);
    // The default of -1 would come back if no place had been stored, so 420, the width set above,
    // proves that returning saved it.
    EXPECT_EQ(m_Config.Read(Account().GetUserNodePath() + "/WindowPositions/_AwayDlg/w", -1L), 420);
}

TEST_F(AwayWindowTest, LinkInTheAwayMessageOpensOnALeftClick)
{
    CAwayDlg* window = Open();
    auto* text = wxDynamicCast(window->FindWindow(ID_AWAY_WINDOW_MESSAGE), wxTextCtrl);
    // The link starts at offset 13, after "Sailing, see ", and is 28 characters long, so end is
    // 41, just past its last character.
    const long start = text->GetValue().Find("http://");
    const long end = start + static_cast<long>(wxString("http://talvera.example/route").length());
    // The right button goes first, while the list of opened addresses is still empty. The left
    // click must then add one address without the words that follow it in the message.
    ClickLink(text, start, end, wxEVT_RIGHT_UP);
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty());
    ClickLink(text, start, end);
    EXPECT_EQ(m_Launcher.m_OpenedUrls, (std::vector<wxString>{"http://talvera.example/route"}));
}
