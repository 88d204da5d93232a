// The main contact-list window driven through its real menus, tool bar and status bar: items
// removed by network and administrator, the Status and Away menus, presence commands attached
// (locked, posted) and detached (at once, no request), closing with and without a tray, the
// state picture and the click on the status bar, the pending action of log-off and exit.
#include "MainWindowFixture.h"

#include "contacts/ContactWindowEvents.h"
#include "core/AwayMessageStore.h"
#include "session/PushChannel.h"
#include "session/ServerSession.h"
#include "session/ServerNotice.h"
#include "support/WindowFocus.h"

#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace {

// Bit n lives in byte n / 8, counted from the lowest bit. For {6, 33} byte 0 becomes 0x40 (1 << 6)
// and byte 4 becomes 0x02, since 33 / 8 is 4 and 33 % 8 is 1. Bits must lie between 0 and 127,
// because the array index is not checked.
std::array<std::uint8_t, 16> MaskWith(std::initializer_list<int> bits)
{
    std::array<std::uint8_t, 16> mask{};
    for (int bit : bits)
        mask[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1 << (bit % 8));
    return mask;
}

// Finds the menu by its title, not by a position, so that menus added before it do not matter. The
// menu bar owns the result, which must not be deleted or kept beyond the window.
wxMenu* StatusMenu(CBuddyListDlg* window)
{
    wxMenuBar* bar = window->GetMenuBar();
    return bar->GetMenu(static_cast<std::size_t>(bar->FindMenu("&Status")));
}

// Goes through the item's submenu. The tests call this again after UpdateStatusMenu, so that they
// look at the submenu as it is then and not at one fetched earlier.
wxMenu* AwayMenu(CBuddyListDlg* window)
{
    return StatusMenu(window)->FindItem(ID_MAIN_AWAY)->GetSubMenu();
}

// Collects by a lower bound on the id alone. Items past ID_MAIN_SAVED_AWAY_LAST are therefore
// included, which the count of 106 in the away menu test depends on.
std::vector<std::string> SavedLabels(wxMenu* away)
{
    std::vector<std::string> labels;
    for (wxMenuItem* item : away->GetMenuItems())
        if (item->GetId() >= ID_MAIN_SAVED_AWAY_FIRST)
            labels.push_back(item->GetItemLabel().utf8_string());
    return labels;
}

} // namespace

TEST_F(MainWindowFixture, NetworkAndAdministratorRemoveTheirItemsAndCtrlKBelongsToVoiceAlone)
{
    struct Case
    {
        std::int32_t network;
        bool userSearch;
        bool chatty;
    };
    // Networks 9 and 10 stand on either side of the limit: 9 still has the three chatty items, 10
    // has lost them. User search varies independently of the network.
    const Case kCases[] = {{0, true, true}, {10, true, false}, {0, false, true}, {9, false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.network);
        // Bit 6 is set in both masks, so bit 33 alone makes the difference for the user search
        // item.
        const auto mask = c.userSearch ? MaskWith({6, 33}) : MaskWith({6});
        CBuddyListDlg* window = Open(false, c.network, &mask);
        wxMenuBar* bar = window->GetMenuBar();
        EXPECT_EQ(bar->FindItem(ID_MAIN_CHATTY) != nullptr, c.chatty);
        EXPECT_EQ(bar->FindItem(ID_MAIN_CHATTY_USERS) != nullptr, c.chatty);
        EXPECT_EQ(bar->FindItem(ID_MAIN_FORUM) != nullptr, c.chatty);
        EXPECT_EQ(bar->FindItem(ID_MAIN_USER_SEARCH) != nullptr, c.userSearch);
        EXPECT_EQ(bar->FindItem(ID_MENU_HELP_DONATE), nullptr);
        EXPECT_TRUE(bar->FindItem(ID_MAIN_VOICE_INFO)->GetItemLabel().Contains("\tCtrl-K"));
        EXPECT_FALSE(bar->FindItem(ID_MAIN_EDIT_AWAY)->GetItemLabel().Contains("Ctrl-K"));
        // The tray menu loses chatty with the main window's.
        std::unique_ptr<wxMenu> tray(CTrayIcon(m_Account.get(), window).BuildMenu());
        EXPECT_EQ(tray->FindItem(ID_MAIN_CHATTY) != nullptr, c.chatty);
        // The window is closed before its account is dropped, and both are gone before the next
        // round opens a window for another network.
        CloseWindow();
        m_Account.reset();
    }
}

TEST_F(MainWindowFixture, FileMenuIsInItsFinalOrder)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    wxMenuBar* bar = window->GetMenuBar();
    std::vector<int> ids;
    // A separator is recorded as 0, so the comparison covers the grouping as well as the order:
    // four separators divide the menu into five groups, and a missing or extra one fails the test.
    for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
        ids.push_back(item->IsSeparator() ? 0 : item->GetId());
    const std::vector<int> expected = {ID_MAIN_PREFERENCES,   ID_MAIN_VOICE_INFO,   ID_MAIN_EDIT_DIRECTORY,
                                       ID_MAIN_CHECK_VERSION, 0,                    ID_MAIN_NEW_CONFERENCE,
                                       ID_MAIN_FILE_MANAGER,  ID_MAIN_URL_HISTORY,  0,
                                       ID_MAIN_EVENT_LOG,     ID_MAIN_LOG_VIEWER,   ID_MAIN_LOG_FOLDER,
                                       ID_MAIN_RECEIVED_FOLDER, 0,                  ID_MAIN_MASS_MESSAGE,
                                       ID_MAIN_WEB_SERVICES,  0,                    ID_MAIN_ALWAYS_ON_TOP,
                                       ID_MAIN_HIDE,          ID_MAIN_LOGIN_AGAIN,  ID_MAIN_LOG_OFF,
                                       ID_MAIN_EXIT};
    EXPECT_EQ(ids, expected);
}

TEST_F(MainWindowFixture, StatusMenuFollowsPresenceChattyInvisibleAndFeatureBitSix)
{
    struct Case
    {
        const char* name;
        std::int32_t presence;
        bool invisible;
        bool chatty;
        bool invisibleFeature;
        bool availableChecked;
        bool invisibleEnabled;
        bool chattyEnabled;
    };
    // Chatty and invisible exclude each other in the menu: while one is on, the other is greyed,
    // but the active one stays enabled so that it can be switched off. A missing bit 6 greys
    // invisible without touching chatty.
    const Case kCases[] = {
        {"available", 1, false, false, true, true, true, true},
        {"away", 2, false, false, true, false, true, true},
        {"chatty", 1, false, true, true, true, false, true},
        {"invisible", 1, true, false, true, true, true, false},
        {"no bit 6", 1, false, false, false, true, false, true},
    };
    // All rows share this one window, so each UpdateStatusMenu must also undo ticks and greying
    // left by the row before. The window is detached throughout, which is why that item is
    // expected to be ticked in every row.
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Account->SetPresenceState(c.presence);
        m_Account->SetInvisible(c.invisible);
        m_Account->SetChatty(c.chatty);
        m_Account->SetFeatureMask(c.invisibleFeature ? MaskWith({6, 33}) : MaskWith({33}));
        wxMenu* status = StatusMenu(window);
        window->UpdateStatusMenu(*status);
        EXPECT_EQ(status->IsChecked(ID_MAIN_AVAILABLE), c.availableChecked);
        EXPECT_TRUE(status->IsChecked(ID_MAIN_DETACHED));
        EXPECT_EQ(status->IsChecked(ID_MAIN_INVISIBLE), c.invisible);
        EXPECT_EQ(status->IsChecked(ID_MAIN_CHATTY), c.chatty);
        EXPECT_EQ(status->IsEnabled(ID_MAIN_INVISIBLE), c.invisibleEnabled);
        EXPECT_EQ(status->IsEnabled(ID_MAIN_CHATTY), c.chattyEnabled);
    }
}

TEST_F(MainWindowFixture, AwayMenuCutsTitlesAndLeavesLaterPositionsInert)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    CAwayMessageStore& store = m_Account->GetPreferences().m_AwayMessages;
    const std::string longTitle = "A title that goes on well beyond forty characters & more";
    ASSERT_TRUE(store.Add(wxString::FromUTF8(longTitle), "long"));
    // With the long title this makes 106 messages, at positions 0 to 105. Sorting by title puts "A
    // title..." at 0 and moves "Saved 000" to 1, so position 101 is "Saved 100".
    for (int i = 0; i < 105; ++i)
        ASSERT_TRUE(store.Add(wxString::Format("Saved %03d", i), wxString::Format("text %d", i)));

    window->UpdateStatusMenu(*StatusMenu(window));
    const std::vector<std::string> labels = SavedLabels(AwayMenu(window));
    ASSERT_EQ(labels.size(), 106u);
    EXPECT_EQ(labels.front(), "A title that goes on well beyond forty c") << "40 characters, the & shown as itself";
    // Opening the menu again makes the saved items anew rather than adding more.
    window->UpdateStatusMenu(*StatusMenu(window));
    EXPECT_EQ(SavedLabels(AwayMenu(window)).size(), 106u);

    // Positions 100 and later have items whose command does nothing; they are disabled, as in
    // the tray's menu their ids are its contacts'.
    EXPECT_TRUE(AwayMenu(window)->IsEnabled(ID_MAIN_SAVED_AWAY_LAST));
    EXPECT_FALSE(AwayMenu(window)->IsEnabled(ID_MAIN_SAVED_AWAY_LAST + 1));
    // RunCommand sends the command in spite of the greyed item, so this checks the handler's own
    // limit: the account must stay available although a message exists at that position.
    window->RunCommand(ID_MAIN_SAVED_AWAY_FIRST + 101);
    EXPECT_EQ(m_Account->GetPresenceState(), CClientCore::PRESENCE_AVAILABLE);
    // Position 1 (sorted by title): "Saved 000".
    window->RunCommand(ID_MAIN_SAVED_AWAY_FIRST + 1);
    EXPECT_EQ(m_Account->GetAwayTitle(), "Saved 000");
    EXPECT_EQ(m_Account->GetPresenceState(), CClientCore::PRESENCE_AWAY);
    window->UpdateStatusMenu(*StatusMenu(window));
    wxMenu* away = AwayMenu(window);
    // The tick follows the title of the current away message. Being away with a title also
    // explains the rest: the text can be edited, there is no previous message to return to, and
    // New is not ticked.
    EXPECT_TRUE(away->IsChecked(ID_MAIN_SAVED_AWAY_FIRST + 1));
    EXPECT_FALSE(away->IsChecked(ID_MAIN_SAVED_AWAY_FIRST));
    EXPECT_TRUE(away->IsEnabled(ID_MAIN_EDIT_AWAY));
    EXPECT_FALSE(away->IsEnabled(ID_MAIN_PREVIOUS_AWAY));
    EXPECT_FALSE(away->IsChecked(ID_MAIN_NEW_AWAY));
}

TEST_F(MainWindowFixture, DetachedCommandsChangeTheStateAtOnceWithoutARequest)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    // Counts what the server has received so far. The same count after the away, invisible and
    // chatty commands shows that none of them sent a request.
    const std::size_t headersBefore = m_Server.GetHeaders().size();
    EXPECT_EQ(window->GetTitle(), "alice");
    EXPECT_FALSE(window->GetToolBar()->GetToolEnabled(ID_TOOL_AVAILABLE)) << "already available";
    EXPECT_FALSE(window->GetToolBar()->GetToolEnabled(ID_TOOL_ADD_CONTACT)) << "detached";

    // An untitled text is what the command for the previous message falls back on. It is set by
    // hand because no away message has been used in this test yet.
    m_Account->SetAwayTitle("");
    m_Account->SetAwayMessage("Out for lunch");
    window->RunCommand(ID_MAIN_PREVIOUS_AWAY);
    EXPECT_EQ(m_Account->GetPresenceState(), CClientCore::PRESENCE_AWAY);
    EXPECT_EQ(window->GetTitle(), "alice (Away)");
    EXPECT_TRUE(window->IsContactListEnabled()) << "nothing waits for the server";
    EXPECT_TRUE(window->GetToolBar()->GetToolEnabled(ID_TOOL_AVAILABLE));

    // Neither toggle needs an answer from a session here: the account's flags are read straight
    // after each command, with no event loop turn between.
    window->RunCommand(ID_MAIN_INVISIBLE);
    EXPECT_TRUE(m_Account->IsInvisible());
    window->RunCommand(ID_MAIN_CHATTY);
    EXPECT_TRUE(m_Account->IsChatty());

    EXPECT_TRUE(m_Posted.empty());
    EXPECT_EQ(m_Server.GetHeaders().size(), headersBefore);

    // "&Available" while detached comes back from away and asks the session to connect once the
    // list is saved.
    window->RunCommand(ID_MAIN_AVAILABLE);
    EXPECT_EQ(m_Account->GetPresenceState(), CClientCore::PRESENCE_AVAILABLE);
    EXPECT_EQ(window->GetTitle(), "alice");
    // The connect request waits for the save to finish, so the loop has to be pumped; a check
    // right after RunCommand could come too early.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return CountPosted(EVT_SESSION_CONNECT) == 1; }));
    // So does "&Detached" (the reconnect timer's command) while detached.
    window->RunCommand(ID_MAIN_DETACHED);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return CountPosted(EVT_CONTACT_LIST_UPLOAD) == 1; }));
    EXPECT_EQ(window->GetPendingAction(), 0);
}

// The reconnect timer's "Detached" command only ever brings the account back: one that arrives
// after a login completed leaves the account on the server, and one for a detached account asks
// the session to connect, never to leave.
TEST_F(MainWindowFixture, TheReconnectTimersCommandOnlyEverAttaches)
{
    struct Case
    {
        const char* Name;
        bool Detached;
        std::vector<wxEventType> Posted;
    };
    // The attached row is the important one: the same command id without the timer's mark makes an
    // attached account upload its list on the way to detaching. With the mark it must post nothing
    // at all.
    const Case kCases[] = {
        {"attached", false, {}},
        {"detached", true, {EVT_SESSION_CONNECT}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CBuddyListDlg* window = c.Detached ? OpenDetached(Groups({{"Friends", {"bob"}}})) : Open(false);
        // Starts from an unlocked window with an empty record, so that the checks at the end speak
        // of this command and not of what opening the window did.
        window->UnlockControls();
        m_Posted.clear();
        // As the session's reconnect timer sends it.
        auto* command = new wxCommandEvent(wxEVT_MENU, ID_MAIN_DETACHED);
        // The mark in the extra long is what tells the timer's command from a user's choice of the
        // same menu item. Without it the attached row would take the user's path.
        command->SetExtraLong(CServerSession::ReconnectTimerCommand);
        // The event queue takes ownership of the event and deletes it after handling, so it must
        // be allocated with new and not touched afterwards.
        wxQueueEvent(window, command);
        if (c.Posted.empty())
            TestSupport::PumpFor(std::chrono::milliseconds(50));
        else
            ASSERT_TRUE(TestSupport::PumpUntil([&] { return !m_Posted.empty(); }));
        EXPECT_EQ(m_Posted, c.Posted);
        EXPECT_TRUE(window->IsContactListEnabled());
        EXPECT_EQ(m_Account->IsDetached(), c.Detached);
        CloseWindow();
    }
}

TEST_F(MainWindowFixture, AttachedCommandsLockTheWindowAndPostToTheSession)
{
    struct Case
    {
        int command;
        wxEventType posted;
    };
    // Each command must post exactly one event, and posts it before RunCommand returns: the
    // comparison below follows without pumping. Bit 6 in the mask is needed for the invisible row,
    // which would otherwise report a disabled feature.
    const Case kCases[] = {{ID_MAIN_DETACHED, EVT_CONTACT_LIST_UPLOAD},
                           {ID_MAIN_INVISIBLE, EVT_TOGGLE_INVISIBLE},
                           {ID_MAIN_CHATTY, EVT_TOGGLE_CHATTY},
                           {ID_MAIN_PREVIOUS_AWAY, EVT_SET_AWAY}};
    const auto mask = MaskWith({6, 33});
    CBuddyListDlg* window = Open(false, 0, &mask);
    for (const Case& c : kCases) {
        m_Posted.clear();
        // The row before left the window locked, as no session answers here. Without unlocking,
        // the check for a locked window could pass on the strength of the earlier command.
        window->UnlockControls();
        window->RunCommand(c.command);
        EXPECT_EQ(m_Posted, std::vector<wxEventType>{c.posted}) << c.command;
        EXPECT_FALSE(window->IsContactListEnabled());
        EXPECT_FALSE(window->GetMenuBar()->IsEnabledTop(0));
    }
    // The session's answer unlocks.
    wxQueueEvent(window, new wxCommandEvent(EVT_AWAY_SET));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->IsContactListEnabled(); }));

    // "&Available" while available and attached does nothing.
    m_Posted.clear();
    // Set explicitly, so that the check does not depend on what presence the commands above left
    // behind.
    m_Account->SetPresenceState(CClientCore::PRESENCE_AVAILABLE);
    window->RunCommand(ID_MAIN_AVAILABLE);
    EXPECT_TRUE(m_Posted.empty());
    EXPECT_TRUE(window->IsContactListEnabled());

    // Invisible without feature bit 6: the session reports "Feature Disabled", nothing else.
    m_Account->SetFeatureMask(MaskWith({33}));
    // A refused command must not lock the window: no request is under way, so no answer would come
    // to unlock it.
    window->RunCommand(ID_MAIN_INVISIBLE);
    EXPECT_EQ(m_Posted, std::vector<wxEventType>{EVT_FEATURE_DISABLED});
    EXPECT_TRUE(window->IsContactListEnabled());
}

TEST_F(MainWindowFixture, ClosingNeverDestroysTheWindow)
{
    // Iconised windows need a window manager, which the test display has not: the decision for
    // them is MainWindowRules::DecideClose's (MainWindowRulesTest).
    struct Case
    {
        const char* name;
        bool tray;
        bool toolWindow;
        bool shownAtStart;
        bool shownAfterClose;
    };
    // Only the row without a tray keeps the window shown after a close. Both tray rows end hidden,
    // with the tool window style making no difference to that.
    const Case kCases[] = {
        {"no tray", false, false, true, true},
        {"tray", true, false, false, false},
        {"tool window", true, true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_WithTray = c.tray;
        m_TrayWorks = c.tray;
        // The account is dropped and the preferences are written before OpenDetached, so that the
        // window is built from the new values. DisplayInTaskbar is the opposite of the tool window
        // flag.
        m_Account.reset();
        m_Config->Write("/alice/Preferences/Contact List Client Preferences/DisplayInTaskbar", !c.toolWindow);
        m_Config->Write("/alice/Preferences/Contact List Client Preferences/DisplayOnLogin", false);
        CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
        // Without a working tray the window always shows; with one it may stay in the tray.
        EXPECT_EQ(window->IsShown(), c.shownAtStart);
        EXPECT_EQ((window->GetWindowStyleFlag() & wxFRAME_NO_TASKBAR) != 0, c.toolWindow);
        // The tray rows start hidden. Showing the window first makes sure that it is the close
        // that hides it.
        window->Show();
        TestSupport::PumpFor(std::chrono::milliseconds(50));
        // With false the close can be vetoed, and Close returns false when the handler has done
        // so. A forced close would not give the window that choice.
        EXPECT_FALSE(window->Close(false)) << "a close is always refused";
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        // The fixture's m_Window turns null once the window is destroyed. It is tested before the
        // plain pointer is used again, after the pump has given a delayed destruction time to
        // happen.
        ASSERT_TRUE(m_Window);
        EXPECT_EQ(window->IsShown(), c.shownAfterClose);
        CloseWindow();
    }
}

TEST_F(MainWindowFixture, StatusBarShowsOneStatePictureAndOpensOnlyANoticeContact)
{
    std::vector<std::string> opened;
    // Replaces the service that opens conversations with a recorder, so that a click leaves an
    // alias in the list and no conversation window is needed.
    GetContactWindowServices().m_OpenConversation = [&](CClientCore&, const ContactPtr& contact, bool, bool,
                                                        wxWindow*) {
        opened.push_back(contact->GetAlias());
        return true;
    };
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    CBuddyListStatusBar* bar = window->GetBuddyStatusBar();
    struct Case
    {
        bool detached;
        bool invisible;
        bool chatty;
        int fields;
        const char* tip;
    };
    // Detached wins over the other states: with all three flags set there is still one picture and
    // the tip reads "Detached". With none set the picture's field goes away and one field remains.
    const Case kCases[] = {{true, false, true, 2, "Detached"},
                           {false, false, true, 2, "Chatty"},
                           {false, true, false, 2, "Invisible"},
                           {true, true, true, 2, "Detached"},
                           {false, false, false, 1, ""}};
    for (const Case& c : kCases) {
        m_Account->SetDetached(c.detached);
        m_Account->SetInvisible(c.invisible);
        m_Account->SetChatty(c.chatty);
        bar->UpdateIcons();
        EXPECT_EQ(bar->GetFieldsCount(), c.fields) << c.tip;
        EXPECT_EQ(bar->GetIconTip().utf8_string(), c.tip);
        // Counts the bitmap children themselves, because a field count of 2 would not reveal an
        // old picture left under the new one. The expected number is 1 for two fields and 0 for
        // one.
        int pictures = 0;
        for (wxWindow* child : bar->GetChildren())
            pictures += dynamic_cast<wxStaticBitmap*>(child) != nullptr;
        EXPECT_EQ(pictures, c.fields - 1) << "a replaced picture is gone";
    }

    // A click opens the notice contact only while its notice is the text shown.
    auto click = [&] {
        // The event is handed straight to the bar's handler, so neither a real pointer nor its
        // position plays a part.
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(down);
    };
    window->SetStatusText("Bob Logged In");
    bar->SetNoticeContact(Contact("bob"));
    click();
    EXPECT_EQ(opened, std::vector<std::string>{"bob"});
    // Only the text changes here; the test leaves the notice contact set. The second click must
    // still open nothing, so the number of opened conversations stays at 1.
    window->SetStatusText("Retrieving offline messages");
    click();
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(MainWindowFixture, DisplayFilterSearchBoxAndEnterOpenTheFirstShownContact)
{
    std::vector<std::string> opened;
    GetContactWindowServices().m_OpenConversation = [&](CClientCore&, const ContactPtr& contact, bool, bool,
                                                        wxWindow*) {
        opened.push_back(contact->GetAlias());
        return true;
    };
    // Written before the window opens, because the search bar is created with the window when this
    // preference is on.
    m_Config->Write("/alice/Preferences/Contact List Client Preferences/DisplaySearch", true);
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"anna", "joanna", "bob"}}}));
    wxTextCtrl* search = window->GetSearchBox();
    ASSERT_NE(search, nullptr);
    EXPECT_NE(window->FindWindow(ID_SEARCH_LABEL), nullptr);

    // Everyone offline: the stored flags (30) show them; "Show Offline" off hides them.
    EXPECT_TRUE(window->GetMenuBar()->IsChecked(ID_MAIN_SHOW_OFFLINE));
    // Check changes the tick but sends no command event, so the command is run separately with the
    // new state as its argument.
    window->GetMenuBar()->Check(ID_MAIN_SHOW_OFFLINE, false);
    window->RunCommand(ID_MAIN_SHOW_OFFLINE, false);
    // Removing offline from the stored flags leaves online and away. With all three contacts
    // offline, only the group's own row is left in the tree.
    EXPECT_EQ(Tree()->GetListStyle(), LIST_STYLE_ONLINE | LIST_STYLE_AWAY);
    EXPECT_EQ(Labels(), std::vector<std::string>{"G:Friends"});

    // The filter wins over the flags.
    search->SetValue("an jo");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"G:Friends", "joanna"}));
    // Enter carries the text of the box and opens the first contact shown, not the first in the
    // group, which would be "anna".
    wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_SEARCH_BOX);
    enter.SetString(search->GetValue());
    enter.SetEventObject(search);
    search->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(opened, std::vector<std::string>{"joanna"});
}

TEST_F(MainWindowFixture, WithoutDisplaySearchThereIsNoSearchBar)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    EXPECT_EQ(window->GetSearchBox(), nullptr);
    EXPECT_EQ(window->FindWindow(ID_SEARCH_LABEL), nullptr);
    // The preferences turn it on again.
    m_Account->GetPreferences().m_ContactListClient.m_DisplaySearch = true;
    wxQueueEvent(window, new wxCommandEvent(EVT_CONTACT_FILTER));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->GetSearchBox() != nullptr; }));
    EXPECT_NE(window->FindWindow(ID_SEARCH_LABEL), nullptr);
}

TEST_F(MainWindowFixture, CheckForNewVersionWithoutANewerOneSaysSoOnlyWhenItCouldCheck)
{
    struct Case
    {
        bool detached;
        const char* information; // the caption of the information box, or none
        const char* error;       // the caption of the error box, or none
    };
    // Exactly one kind of box is expected in each row; a null caption means that this kind must
    // not appear.
    const Case kCases[] = {
        {false, "No New Version Available", nullptr},
        // Without the server there is nothing to compare with: no "up to date" then.
        {true, nullptr, "Error: Could Not Check for a New Version"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.detached ? "detached" : "attached");
        m_Informations.clear();
        m_Errors.clear();
        // The first round has no window yet; later the old window and then its account go, so that
        // the attached and detached states are each opened afresh.
        CloseWindow();
        m_Account.reset();
        CBuddyListDlg* window = c.detached ? OpenDetached(Groups({{"Friends", {"bob"}}})) : Open(false);
        window->RunCommand(ID_MAIN_CHECK_VERSION);
        // The sizes are asserted before the first elements are read, since a failed ASSERT leaves
        // the test while EXPECT would go on to index an empty list.
        ASSERT_EQ(m_Informations.size(), c.information ? 1u : 0u);
        ASSERT_EQ(m_Errors.size(), c.error ? 1u : 0u);
        if (c.information) {
            EXPECT_EQ(m_Informations[0].Caption, c.information);
            EXPECT_EQ(m_Informations[0].Text, "Your version of Talvera is up to date!");
        } else {
            EXPECT_EQ(m_Errors[0].Caption, c.error);
            EXPECT_NE(m_Errors[0].Text.find("detached"), std::string::npos) << m_Errors[0].Text;
        }
    }
}

TEST_F(MainWindowFixture, LogOffAndExitUploadThenLogOffAndOnlyLogOffBringsTheLoginWindowBack)
{
    struct Case
    {
        int command;
        int loginWindows;
    };
    // Both commands take the same path and differ in two results: exit marks the window as
    // shutting down, and only log-off shows a login window afterwards.
    for (const Case& c : {Case{ID_MAIN_LOG_OFF, 1}, Case{ID_MAIN_EXIT, 0}}) {
        m_Posted.clear();
        m_LoginWindowsShown = 0;
        m_Account.reset();
        CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
        window->RunCommand(c.command);
        EXPECT_FALSE(window->IsContactListEnabled()) << "the session windows close and the window locks";
        // The log-off request follows the list's upload and so arrives only with pumping. The
        // window already has to be locked before that, straight after the command.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return CountPosted(EVT_SESSION_LOG_OFF) == 1; }));
        EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "Closing connections");
        EXPECT_EQ(window->IsShuttingDown(), c.command == ID_MAIN_EXIT);
        // The test answers for the session. Only this answer lets the window go, and the number of
        // login windows is read once it has been destroyed.
        wxQueueEvent(window, new wxCommandEvent(EVT_SESSION_LOGGED_OFF));
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return !m_Window; }));
        EXPECT_EQ(m_LoginWindowsShown, c.loginWindows);
    }
}

TEST_F(MainWindowFixture, AwayMessageFromTheEditorMakesTheAccountAway)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    auto* event = new CSessionEvent(EVT_AWAY_MESSAGES_CHANGED);
    // The payload belongs to the event, and the event to the queue, so nothing here is freed by
    // hand. The first two arguments are the title and the text that the account takes over.
    event->SetPayload(std::make_unique<CAwayMessage>("Lunch", "Back at two", 0, 0));
    wxQueueEvent(window, event);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return m_Account->GetPresenceState() == CClientCore::PRESENCE_AWAY; }));
    EXPECT_EQ(m_Account->GetAwayTitle(), "Lunch");
    EXPECT_EQ(m_Account->GetAwayMessage(), "Back at two");
    EXPECT_EQ(window->GetTitle(), "alice (Away)");
}

TEST_F(MainWindowFixture, PresenceNoticesRefreshTheTreeAndSayWhoCameAndWent)
{
    std::vector<std::string> alerts;
    GetContactWindowServices().m_DispatchContactAlert = [&](CClientCore&, const ContactPtr& contact, int kind) {
        alerts.push_back(contact->GetAlias() + ":" + std::to_string(kind));
    };
    // Pop-ups are switched off before the window opens; the test watches the status text, the tree
    // and the alerts instead.
    m_Config->Write("/alice/Preferences/Alerts Preferences/EnablePopups", false);
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob", "carol"}}}));
    // With only online contacts listed, a name appears in the tree just when a notice has made it
    // refresh after the contact came online.
    Controller()->SetListStyle(LIST_STYLE_ONLINE);
    // Delivers a notice as the session would, with quiet passed as the event's number 1. The short
    // pump lets the window handle it before the caller checks anything.
    const auto notify = [&](std::int32_t contactId, std::int32_t kind, bool quiet) {
        auto notice = std::make_unique<ServerNotice>();
        notice->m_Kind = kind;
        notice->m_AccountId = kAlice;
        notice->m_ContactId = contactId;
        PostPayloadEvent(window, EVT_SERVER_NOTIFY, std::move(notice), quiet ? 1 : 0);
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    };
    // The session applies the presence first; the window shows it.
    Contact("bob")->SetOnline(true, 1700000000);
    notify(1000, 1, false);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"G:Friends", "bob"}));
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "bob Logged In");
    EXPECT_EQ(window->GetBuddyStatusBar()->GetNoticeContact(), Contact("bob"));

    // Quiet: the tree only.
    Contact("carol")->SetOnline(true, 1700000000);
    notify(1001, 1, true);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"G:Friends", "bob", "carol"}));
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "bob Logged In");

    // Blocked: no text, but the alert dispatcher still hears it.
    Contact("carol")->SetVisibility('B');
    notify(1001, 2, false);
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "bob Logged In");
    // Carol's quiet login is missing from the list: it reached the tree but not the dispatcher.
    // Her blocked notice of type 2 is there.
    EXPECT_EQ(alerts, (std::vector<std::string>{"bob:1", "carol:2"}));

    // Someone who is no contact (or only a temporary one) changes nothing.
    notify(4242, 1, false);
    EXPECT_EQ(alerts.size(), 2u);
}

// At its start size the main window shows its whole tool bar (no overflow arrow) and the longest
// everyday status beside the detached picture ("Detached: Trying to rec..." once).
TEST_F(MainWindowFixture, AtItsStartSizeNothingIsCutOff)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    window->Show();
    // Widths are compared only once the window is really on the display, as sizes read earlier may
    // not be the final ones.
    ASSERT_TRUE(TestSupport::PumpUntil([window] { return TestSupport::IsShownAtServer(*window); }));
    EXPECT_LE(window->GetToolBar()->GetBestSize().GetWidth(), window->GetClientSize().GetWidth());
    wxStatusBar* bar = window->GetStatusBar();
    ASSERT_EQ(bar->GetFieldsCount(), 2) << "the detached picture";
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    // The text is measured by the status bar itself, hence in the font it draws with, and compared
    // with field 0, which has to share the bar with the picture's field.
    EXPECT_GE(field.GetWidth(), bar->GetTextExtent("Detached: Trying to reconnect").GetWidth());
}
