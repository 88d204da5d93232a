// "Conversation" with its real controls: every state of the group survives being shown and stored
// again; the recent history follows conversation logging; focus and tray exclude each other, and
// the tray box is gone without a working tray; a changed "Grouped" closes the open conversations
// of the old mode; the password protection; the defaults.
#include "session/AppServices.h"
#include "tests/preferences/ConversationPagesFixture.h"

namespace {

// Drives the "Conversation" page through its real controls and compares the account's
// CChatPreferences before and after. Tests change the group or the controls, leave the page so
// that it commits, and then look at single fields or at the whole group in the form Stored gives.
// Conversations that the page closes are counted by mode in m_ConversationsClosed, and the counts
// add up within a test. The recent history boxes depend on the logging group, so most tests start
// from Alice(), which turns the logs on first.
class ConversationPageTest : public ConversationPagesFixture
{
protected:
    // Conversations are logged (all logs on, so that "Basic / Quick", where the window opens,
    // leaves them so).
    CClientCore& Alice()
    {
        CClientCore& alice = MakeAccount("alice", 7);
        CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
        logging.m_ChatLocation = wxString::FromUTF8(MakeFolder("Logs"));
        logging.m_ChatLogging = logging.m_RoomLogging = logging.m_URLHistory = true;
        return alice;
    }
    // The flag is the index: true counts closings of the grouped window, false those of the single
    // windows.
    int Closed(bool grouped) { return m_ConversationsClosed[grouped]; }
};

TEST_F(ConversationPageTest, EveryStateOfTheGroupIsStoredAgainUnchanged)
{
    struct Case
    {
        const char* m_Name;
        std::function<void(CChatPreferences&)> m_Change;
    };
    // Each row departs from the defaults in one or two keys, so a failure points at them by name.
    // Focus and tray have rows of their own because the page does not let both be on. The last row
    // makes sure that keys without a part in this page are kept and not written back as defaults.
    const Case kCases[] = {
        {"defaults", [](CChatPreferences&) {}},
        {"no timestamp", [](CChatPreferences& c) { c.m_TimestampEnabled = false; }},
        {"an empty timestamp", [](CChatPreferences& c) { c.m_Timestamp.clear(); }},
        {"another timestamp", [](CChatPreferences& c) { c.m_Timestamp = "%Y-%N-%D %H:%M:%S "; }},
        {"single windows", [](CChatPreferences& c) { c.m_Grouped = false; }},
        {"no typing notice", [](CChatPreferences& c) { c.m_SendType = false; }},
        {"no looking notice", [](CChatPreferences& c) { c.m_SendStatus = false; }},
        {"recent history", [](CChatPreferences& c) { c.m_LoadRecent = true; }},
        {"recent history in colour", [](CChatPreferences& c) { c.m_LoadRecentGray = false; }},
        {"steal focus", [](CChatPreferences& c) { c.m_StealFocus = true; }},
        {"tray", [](CChatPreferences& c) { c.m_Tray = true; }},
        {"auto-copy", [](CChatPreferences& c) { c.m_AutoCopy = true; }},
        {"no Send button", [](CChatPreferences& c) { c.m_ShowSend = false; }},
        {"whiteboard opens", [](CChatPreferences& c) { c.m_WhiteboardOpenAuto = true; }},
        {"right-aligned", [](CChatPreferences& c) { c.m_LeftAlign = false; }},
        {"password never", [](CChatPreferences& c) { c.m_PWProtect = CChatPreferences::PWProtectNever; }},
        {"password always", [](CChatPreferences& c) { c.m_PWProtect = CChatPreferences::PWProtectAlways; }},
        {"keys of other pages", [](CChatPreferences& c) { c.m_SendStatusEvenAway = true, c.m_ShowToolbar = false; }},
    };
    CClientCore& alice = Alice();
    CChatPreferences& chat = alice.GetPreferences().m_Chat;
    for (const Case& test : kCases) {
        // Takes back the change of the previous row; otherwise the changes would pile up and a
        // failure could not be tied to one key.
        chat.ResetDefaults();
        test.m_Change(chat);
        const std::string before = Stored(chat);
        OpenAndLeave(alice, "Conversation");
        EXPECT_EQ(Stored(chat), before) << test.m_Name;
    }
    // The "single windows" row and the reset after it change "Grouped" in the group itself, before
    // the page opens. That is no change made on the page, so nothing may close.
    EXPECT_EQ(Closed(false) + Closed(true), 0);
}

TEST_F(ConversationPageTest, ThePasswordChoiceShowsAnUnknownValueAsPrompt)
{
    struct Case
    {
        int m_Stored;
        int m_Radio;
        int m_StoredAgain;
    };
    // The stored 7 matches no radio button, so the page shows "prompt" and writes 1 on leaving. A
    // mere visit thus replaces an unknown value, while 0, 1 and 2 come back as they were.
    const Case kCases[] = {
        {0, ID_CONVERSATION_PAGE_PASSWORD_NEVER, 0},
        {1, ID_CONVERSATION_PAGE_PASSWORD_PROMPT, 1},
        {2, ID_CONVERSATION_PAGE_PASSWORD_ALWAYS, 2},
        {7, ID_CONVERSATION_PAGE_PASSWORD_PROMPT, 1},
    };
    CClientCore& alice = Alice();
    for (const Case& test : kCases) {
        alice.GetPreferences().m_Chat.m_PWProtect = test.m_Stored;
        CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
        EXPECT_TRUE(Selected(dialog, test.m_Radio)) << test.m_Stored;
        Leave(dialog);
        EXPECT_EQ(alice.GetPreferences().m_Chat.m_PWProtect, test.m_StoredAgain) << test.m_Stored;
        // Each row gets a window of its own, built after its value was put into the group.
        dialog->Destroy();
    }
    // A choice made on the page is what is stored.
    CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
    // Two choices from different radio groups: picking the alignment must not undo the choice of
    // the password.
    Choose(Page(dialog), ID_CONVERSATION_PAGE_PASSWORD_ALWAYS);
    Choose(Page(dialog), ID_CONVERSATION_PAGE_ALIGN_RIGHT);
    Leave(dialog);
    EXPECT_EQ(alice.GetPreferences().m_Chat.m_PWProtect, CChatPreferences::PWProtectAlways);
    EXPECT_FALSE(alice.GetPreferences().m_Chat.m_LeftAlign);
}

TEST_F(ConversationPageTest, WithoutConversationLogsTheRecentHistoryIsOffAndGreyed)
{
    // Made without Alice(), which would turn the conversation logs on.
    CClientCore& alice = MakeAccount("alice", 7);
    alice.GetPreferences().m_Logging.m_ChatLogging = false;
    CChatPreferences& chat = alice.GetPreferences().m_Chat;
    chat.m_LoadRecent = chat.m_LoadRecentGray = true;
    CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
    for (int id : {ID_CONVERSATION_PAGE_LOAD_RECENT, ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY}) {
        EXPECT_FALSE(Checked(dialog, id)) << id;
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    }
    EXPECT_TRUE(chat.m_LoadRecent); // not before the page goes
    Leave(dialog);
    // The greyed boxes are committed as they are shown, unchecked, so the stored true values are
    // replaced.
    EXPECT_FALSE(chat.m_LoadRecent);
    EXPECT_FALSE(chat.m_LoadRecentGray);

    // With logs, "Use plain font" follows its box.
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
    logging.m_ChatLocation = wxString::FromUTF8(MakeFolder("Logs"));
    logging.m_ChatLogging = logging.m_RoomLogging = logging.m_URLHistory = true;
    dialog = OpenAt(alice, "Conversation");
    // Logs are on now, but the commit above stored the recent history as off, and so the box that
    // depends on it is still grey.
    EXPECT_FALSE(Enabled(dialog, ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY));
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_LOAD_RECENT);
    EXPECT_TRUE(Enabled(dialog, ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY));
    // And the timestamp pattern follows "Message timestamp:".
    EXPECT_TRUE(Enabled(dialog, ID_CONVERSATION_PAGE_TIMESTAMP));
    // The timestamp is on by default, so this one toggle turns it off and greys the pattern.
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_TIMESTAMP_ENABLED);
    EXPECT_FALSE(Enabled(dialog, ID_CONVERSATION_PAGE_TIMESTAMP));
}

TEST_F(ConversationPageTest, FocusAndTrayExcludeEachOther)
{
    CClientCore& alice = Alice();
    CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
    EXPECT_TRUE(Enabled(dialog, ID_CONVERSATION_PAGE_TRAY));
    EXPECT_TRUE(Enabled(dialog, ID_CONVERSATION_PAGE_STEAL_FOCUS));
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_STEAL_FOCUS);
    EXPECT_FALSE(Enabled(dialog, ID_CONVERSATION_PAGE_TRAY));
    // Focus has to be turned off again first, because the tray box is grey as long as focus is on.
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_STEAL_FOCUS);
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_TRAY);
    EXPECT_FALSE(Enabled(dialog, ID_CONVERSATION_PAGE_STEAL_FOCUS));
    Leave(dialog);
    EXPECT_TRUE(alice.GetPreferences().m_Chat.m_Tray);
    EXPECT_FALSE(alice.GetPreferences().m_Chat.m_StealFocus);
}

TEST_F(ConversationPageTest, ImportedFocusAndTrayBothOnArriveWithTheTrayOff)
{
    // Both on cannot reach the page: reading the settings keeps only "StealFocus".
    CClientCore& alice = Alice();
    const std::string file = Path("both.txt");
    WriteText(file, "[Preferences/Chat Preferences]\nStealFocus=1\nTray=1\n");
    // Import takes its file from the chooser, so the answer must be ready before the call.
    m_ChosenFile = file;
    CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
    dialog->Import(EPreferencesImport::All);
    // The import keeps the window on this page, so the controls read below are those refreshed
    // from the imported group.
    ASSERT_EQ(dialog->GetSelectedPageName(), "Conversation");
    EXPECT_TRUE(Checked(dialog, ID_CONVERSATION_PAGE_STEAL_FOCUS));
    EXPECT_TRUE(Enabled(dialog, ID_CONVERSATION_PAGE_STEAL_FOCUS));
    EXPECT_FALSE(Checked(dialog, ID_CONVERSATION_PAGE_TRAY));
    // With focus on and tray off, only the tray box is locked. If both arrived on, each would lock
    // the other and the user could change neither.
    EXPECT_FALSE(Enabled(dialog, ID_CONVERSATION_PAGE_TRAY));
}

TEST_F(ConversationPageTest, WithoutAWorkingTrayTheTrayBoxIsGoneAndItsValueKept)
{
    // Set before the window opens, since the page decides while it is built whether to create the
    // tray box.
    m_TrayWorks = false;
    CClientCore& alice = Alice();
    CChatPreferences& chat = alice.GetPreferences().m_Chat;
    chat.m_Tray = true;
    CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
    EXPECT_EQ(Page(dialog)->FindWindow(ID_CONVERSATION_PAGE_TRAY), nullptr);
    // On, off and on again: the handler runs in both directions without a tray box to enable or
    // grey, and focus ends up on.
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_STEAL_FOCUS);
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_STEAL_FOCUS);
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_STEAL_FOCUS);
    // The group still has the tray on, but with no box to turn it off it must not lock focus.
    EXPECT_TRUE(Enabled(dialog, ID_CONVERSATION_PAGE_STEAL_FOCUS));
    Leave(dialog);
    EXPECT_TRUE(chat.m_StealFocus);
    // Without a box the page has nothing to write for the tray, so the stored value stays, even
    // next to an enabled focus. It applies again where a tray works.
    EXPECT_TRUE(chat.m_Tray);
}

TEST_F(ConversationPageTest, TheTrayTestFollowsTheCommandLineSwitchAndTheMainWindow)
{
    CClientCore& alice = Alice();
    CConversationPage::TrayTest() = nullptr; // the program's own test
    // This state belongs to the whole program, not to the account, so it is put back at the end
    // for the tests that follow.
    const bool was = GetApplicationState().m_TrayIconEnabled;
    for (bool enabled : {true, false}) {
        GetApplicationState().m_TrayIconEnabled = enabled;
        // These accounts have no main window, so no tray icon either.
        CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
        // With the switch on, the missing main window alone is enough to remove the box.
        EXPECT_EQ(Page(dialog)->FindWindow(ID_CONVERSATION_PAGE_TRAY), nullptr) << enabled;
        dialog->Destroy();
    }
    GetApplicationState().m_TrayIconEnabled = was;
}

TEST_F(ConversationPageTest, ChangingGroupedClosesTheConversationsOfTheOldModeOnce)
{
    CClientCore& alice = Alice();
    CChatPreferences& chat = alice.GetPreferences().m_Chat;
    chat.m_Grouped = true;

    // Switched and back: nothing closes.
    CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_GROUPED);
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_GROUPED);
    Leave(dialog);
    // The page compares modes when it goes, not at each click, so two toggles cancel out.
    EXPECT_EQ(Closed(true) + Closed(false), 0);

    // Switched: the grouped window closes while "Grouped" still names it.
    Select(*dialog, "Conversation");
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_GROUPED);
    Leave(dialog);
    // The count is kept under the mode that "Grouped" held at the moment of closing. A page that
    // stored the new value first would be counted under false.
    EXPECT_EQ(Closed(true), 1);
    EXPECT_FALSE(chat.m_Grouped);

    // Stored by an export first, then the page goes: once.
    Select(*dialog, "Conversation");
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_GROUPED);
    m_ChosenFile = Path("export.txt");
    dialog->Export();
    // Exporting commits the page while it stays open, so the group already holds the new mode when
    // the page goes. The page therefore has to remember the old mode: comparing with the group
    // alone would find no difference and leave the single windows open.
    EXPECT_TRUE(chat.m_Grouped);
    Leave(dialog);
    EXPECT_EQ(Closed(false), 1);
    EXPECT_EQ(Closed(true), 1);

    // Restoring the defaults changes "Grouped" back: the single windows close.
    chat.m_Grouped = false;
    // The page is entered after the group was set directly, so it starts out with single windows
    // as the mode in use.
    Select(*dialog, "Conversation");
    m_Answers = {true};
    Click(dialog, ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_TRUE(chat.m_Grouped);
    // The counts are running totals: one closing from the export round and one from this click. It
    // happens with the button itself, and leaving afterwards must not add a third.
    EXPECT_EQ(Closed(false), 2);
    Leave(dialog);
    EXPECT_EQ(Closed(false), 2);
    EXPECT_EQ(Closed(true), 1);
}

TEST_F(ConversationPageTest, RestoreDefaultsShowsTheDefaultsAndUndoTheGroup)
{
    CClientCore& alice = Alice();
    CChatPreferences& chat = alice.GetPreferences().m_Chat;
    // A separate group that no page writes to, used as the measure for restored defaults.
    CChatPreferences defaults(m_Context);
    chat.m_TimestampEnabled = false;
    chat.m_Timestamp = "%H";
    chat.m_SendType = chat.m_SendStatus = false;
    chat.m_StealFocus = true;
    chat.m_AutoCopy = chat.m_WhiteboardOpenAuto = true;
    chat.m_LeftAlign = false;
    chat.m_PWProtect = CChatPreferences::PWProtectNever;
    const std::string changed = Stored(chat);

    CPreferencesDlg* dialog = OpenAt(alice, "Conversation");
    EXPECT_TRUE(dialog->GetUndoButton()->IsEnabled());
    // An edit that is not stored yet: the box goes from on to off, and Undo has to bring back the
    // group's value, which is on.
    Toggle(Page(dialog), ID_CONVERSATION_PAGE_AUTO_COPY);
    m_Answers = {true};
    Click(dialog, ID_PREFERENCES_UNDO);
    EXPECT_TRUE(Checked(dialog, ID_CONVERSATION_PAGE_AUTO_COPY));

    // Refusing the question must leave both sides alone: the group still equals the changed state,
    // and the page still shows its values.
    m_Answers = {false};
    Click(dialog, ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(Stored(chat), changed);
    EXPECT_FALSE(Checked(dialog, ID_CONVERSATION_PAGE_SEND_TYPE));

    m_Answers = {true};
    Click(dialog, ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(Stored(chat), Stored(defaults));
    // The pattern was "%H" before, so this shows that the text field was refilled too and not only
    // the boxes.
    EXPECT_EQ(Text(dialog, ID_CONVERSATION_PAGE_TIMESTAMP), "[%h:%M %A] %C");
    EXPECT_TRUE(Checked(dialog, ID_CONVERSATION_PAGE_SEND_TYPE));
    EXPECT_TRUE(Selected(dialog, ID_CONVERSATION_PAGE_PASSWORD_PROMPT));
    EXPECT_TRUE(Selected(dialog, ID_CONVERSATION_PAGE_ALIGN_LEFT));
    Leave(dialog);
    // Leaving writes the controls back, so this also proves that the page shows the defaults
    // without altering them.
    EXPECT_EQ(Stored(chat), Stored(defaults));
}

} // namespace
