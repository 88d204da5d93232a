// "Away / Idle" with its real controls: the settings stored again unchanged, the idle minutes'
// bounds, the automatic away without a message, the saved messages edited in place (the three
// discard questions, renaming and removing the chosen automatic message), sorting, new messages
// from the New Away Message window, and the defaults.
#include "contacts/AwayMessageDlg.h"
#include "layouts/PresenceLayouts.h"
#include "preferences/AwayIdlePage.h"
#include "tests/preferences/ConversationPagesFixture.h"

#include <wx/choice.h>

namespace {

// Works the page's two views of the saved messages, the list with its editor and the choice of the
// automatic message, and compares them with the account's message store and away settings. An
// edited message reaches the store when another message is picked, while the settings reach their
// group when the page is left, so the checks come after these steps. Questions are answered from
// m_Answers, which must be set before the click or the leaving that asks, and they are recorded in
// m_Asked. Changes in the list have to show in the choice too, so many tests compare the two.
class AwayIdlePageTest : public ConversationPagesFixture
{
protected:
    // Three messages made at times 100, 200 and 300 (their update times too); the clock then
    // stands at 1000.
    CClientCore& Alice()
    {
        CClientCore& alice = MakeAccount("alice", 7);
        CAwayMessageStore& messages = Messages(alice);
        // The clock reads m_Now at each call, so edits made through the page get time 1000, later
        // than the three messages below. The lambda holds the fixture's address and must not be
        // called after the fixture is gone.
        messages.SetClock([this] { return m_Now; });
        // Added neither by title nor by time, so each order can be told from the others: as added
        // Lunch, busy, Gone home; by title busy, Gone home, Lunch; by creation busy, Lunch, Gone
        // home.
        messages.Add("Lunch", "Out to lunch", 200, 200);
        messages.Add("busy", "In a meeting", 100, 100);
        messages.Add("Gone home", "See you tomorrow", 300, 300);
        // Set here so that the tests start from a known order.
        alice.GetPreferences().m_Away.m_Sorting = CAwayMessageStore::SortByTitle;
        return alice;
    }
    static CAwayMessageStore& Messages(CClientCore& account) { return account.GetPreferences().m_AwayMessages; }
    static CAwayPreferences& Away(CClientCore& account) { return account.GetPreferences().m_Away; }
    static std::vector<std::string> List(CPreferencesDlg* dialog) { return Entries(Page(dialog), ID_AWAY_PAGE_LIST); }
    // Titles offered for the automatic message. This is a control apart from the list, so it has
    // to be kept up to date separately.
    static std::vector<std::string> Choices(CPreferencesDlg* dialog)
    {
        return Entries(Page(dialog), ID_AWAY_PAGE_MESSAGE);
    }
    // No value when no message is chosen, which the tests keep apart from a chosen title.
    static std::optional<std::string> Automatic(CPreferencesDlg* dialog)
    {
        return Chosen(Page(dialog), ID_AWAY_PAGE_MESSAGE);
    }
    static void ChooseAutomatic(CPreferencesDlg* dialog, const std::string& title)
    {
        auto* choice = Control<wxChoice>(Page(dialog), ID_AWAY_PAGE_MESSAGE);
        // True makes the search heed case. A title that is not there gives wxNOT_FOUND, and
        // selecting that clears the choice. No event is sent, so the page has to read the control
        // when it stores.
        choice->SetSelection(choice->FindString(wxString::FromUTF8(title), true));
    }
    static void PickMessage(CPreferencesDlg* dialog, const std::string& title)
    {
        const int at = Control<wxListBox>(Page(dialog), ID_AWAY_PAGE_LIST)->FindString(wxString::FromUTF8(title), true);
        // A failed ASSERT leaves only this helper; the calling test goes on with the message that
        // was shown before.
        ASSERT_NE(at, wxNOT_FOUND) << title;
        Pick(Page(dialog), ID_AWAY_PAGE_LIST, at);
    }
    void SortBy(CPreferencesDlg* dialog, int id)
    {
        // Emptied first so that the comparison sees only the menu of this click, also when a test
        // sorts more than once.
        m_PoppedUp.clear();
        Click(Page(dialog), ID_AWAY_PAGE_SORT);
        EXPECT_EQ(m_PoppedUp, (std::vector<std::pair<int, std::string>>{{ID_AWAY_SORT_BY_NAME, "Sort by &Name"},
                                                                        {ID_AWAY_SORT_BY_CREATION, "Sort by &Creation"},
                                                                        {ID_AWAY_SORT_BY_UPDATE, "Sort by &Update"}}));
        // Showing the menu chooses nothing in the test, so the command is sent separately after
        // the entries have been checked.
        Menu(Page(dialog), id);
    }

    wxInt32 m_Now = 1000;
};

// Each case is set in the group, shown, left and compared in its stored form, so a setting that
// the page loads or writes wrongly shows up under the case's name.
TEST_F(AwayIdlePageTest, EveryStateOfTheSettingsIsStoredAgainUnchanged)
{
    struct Case
    {
        const char* m_Name;
        std::function<void(CAwayPreferences&)> m_Change;
    };
    // Going away after idle time appears only together with a message: without one, leaving would
    // store it as off and the round trip could not match. The screen saver's setting has no such
    // rule and stands here without a message.
    const Case kCases[] = {
        {"defaults", [](CAwayPreferences&) {}},
        {"away after idle time with a message",
         [](CAwayPreferences& a) { a.m_AwayIdle = true, a.m_AwayIdleMessage = "Lunch"; }},
        {"the screen saver without a message", [](CAwayPreferences& a) { a.m_AwayScreenSaver = true; }},
        {"a message without going away", [](CAwayPreferences& a) { a.m_AwayIdleMessage = "Gone home"; }},
        {"no idle time shown", [](CAwayPreferences& a) { a.m_TellIdle = false; }},
        {"no away window", [](CAwayPreferences& a) { a.m_ShowAwayDlg = false; }},
        {"one minute", [](CAwayPreferences& a) { a.m_AwayIdleMinutes = 1; }},
        {"999 minutes", [](CAwayPreferences& a) { a.m_AwayIdleMinutes = 999; }},
        {"by creation", [](CAwayPreferences& a) { a.m_Sorting = CAwayMessageStore::SortByCreated; }},
        {"by update", [](CAwayPreferences& a) { a.m_Sorting = CAwayMessageStore::SortByUpdated; }},
        {"an order of its own", [](CAwayPreferences& a) { a.m_Sorting = 7; }},
        {"keys of the away window", [](CAwayPreferences& a) { a.m_HideWhenAway = a.m_ComeOutofAway = true; }},
    };
    CClientCore& alice = Alice();
    // Taken once before the loop and compared after it: none of the visits may touch the saved
    // messages.
    const std::string messages = Stored(Messages(alice));
    // Leaving with the screen saver's away and no message asks; No lets the page go.
    m_DefaultAnswer = false;
    for (const Case& test : kCases) {
        // The cases share one account, so the settings of the case before must be cleared first.
        Away(alice).ResetDefaults();
        test.m_Change(Away(alice));
        const std::string before = Stored(Away(alice));
        OpenAndLeave(alice, "Away / Idle");
        EXPECT_EQ(Stored(Away(alice)), before) << test.m_Name;
    }
    EXPECT_EQ(Stored(Messages(alice)), messages);
}

TEST_F(AwayIdlePageTest, IdleMinutesAreStoredWithinTheirBounds)
{
    CClientCore& alice = Alice();
    struct Case
    {
        const char* m_Typed;
        int m_Stored;
    };
    // Values outside 1 to 999 go to the nearer bound, 0 to 1 and 1500 to 999. Text without a
    // number and an empty box end at 1 and do not keep the old minutes.
    for (const Case& test : {Case{"0", 1}, Case{"1500", 999}, Case{"x", 1}, Case{"", 1}, Case{"45", 45}}) {
        // A new dialog for each text; the minutes are stored on leaving, so they are checked after
        // that.
        CPreferencesDlg* dialog = OpenAt(alice, "Away / Idle");
        Type(Page(dialog), ID_AWAY_PAGE_MINUTES, test.m_Typed);
        Leave(dialog);
        dialog->Destroy();
        EXPECT_EQ(Away(alice).m_AwayIdleMinutes, test.m_Stored) << test.m_Typed;
    }
}

TEST_F(AwayIdlePageTest, AutomaticAwayWithoutAMessageAsksAndIsStoredOff)
{
    CClientCore& alice = Alice();
    CPreferencesDlg* dialog = OpenAt(alice, "Away / Idle");
    // The fresh account names no message, which is what makes leaving ask once one of the two
    // boxes is on.
    EXPECT_EQ(Automatic(dialog), std::nullopt);
    Toggle(Page(dialog), ID_AWAY_PAGE_AWAY_IDLE);
    Toggle(Page(dialog), ID_AWAY_PAGE_SCREEN_SAVER);
    // Yes: the user stays to choose one.
    m_Answers = {true};
    Leave(dialog);
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Error: Automatic Away Message Not Specified");
    EXPECT_EQ(m_Asked[0].Text, "You have enabled setting an away message automatically, but did not specify an away "
                               "message. Do you want to specify one now?");
    EXPECT_EQ(m_Asked[0].Icon, wxICON_ERROR);
    // The page is still selected: with Yes the change of page was refused, and both boxes stay as
    // the user set them for the next attempt.
    EXPECT_EQ(dialog->GetSelectedPageName(), "Away / Idle");
    // No: the user leaves; going away after idle time is off, the screen saver's stays.
    m_Answers = {false};
    Leave(dialog);
    EXPECT_EQ(dialog->GetSelectedPageName(), "Client");
    EXPECT_FALSE(Away(alice).m_AwayIdle);
    EXPECT_TRUE(Away(alice).m_AwayScreenSaver);
    EXPECT_TRUE(Away(alice).m_AwayIdleMessage.empty());

    // Only the screen saver on also asks; with a message chosen nothing is asked.
    m_Asked.clear();
    Select(*dialog, "Away / Idle");
    m_Answers = {false};
    // Going away after idle time was stored as off by the last leaving, so only the screen saver's
    // box can cause this question.
    Leave(dialog);
    EXPECT_EQ(m_Asked.size(), 1u);
    Select(*dialog, "Away / Idle");
    // Switches the idle box on again, so both boxes are on and only the chosen message keeps the
    // question away.
    Toggle(Page(dialog), ID_AWAY_PAGE_AWAY_IDLE);
    ChooseAutomatic(dialog, "busy");
    Leave(dialog);
    // Still the one question from before, since m_Asked was not cleared in between.
    EXPECT_EQ(m_Asked.size(), 1u);
    EXPECT_TRUE(Away(alice).m_AwayIdle);
    EXPECT_EQ(Away(alice).m_AwayIdleMessage, "busy");
}

TEST_F(AwayIdlePageTest, MessagesAreEditedInPlaceAndLeavingAsksAboutAnEditThatCannotBeStored)
{
    CClientCore& alice = Alice();
    CPreferencesDlg* dialog = OpenAt(alice, "Away / Idle");
    // By title, without regard to case.
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"busy", "Gone home", "Lunch"}));
    EXPECT_EQ(Choices(dialog), List(dialog));
    // No message is picked when the page opens, so there is nothing to remove.
    EXPECT_FALSE(Enabled(dialog, ID_AWAY_PAGE_REMOVE));
    PickMessage(dialog, "Lunch");
    EXPECT_EQ(Text(dialog, ID_AWAY_PAGE_TITLE), "Lunch");
    EXPECT_EQ(Text(dialog, ID_AWAY_PAGE_TEXT), "Out to lunch");
    EXPECT_TRUE(Enabled(dialog, ID_AWAY_PAGE_REMOVE));

    struct Case
    {
        const char* m_Title;
        const char* m_Text;
        const char* m_Caption;
        const char* m_Question;
    };
    // Each case breaks one rule only. A title of one space counts as empty. In the second case the
    // title Lunch is the message's own and is no duplicate; in the third, busy belongs to another
    // message.
    const Case kCases[] = {
        {" ", "Out to lunch", "Error: Away Message Missing Title",
         "An away message cannot be saved with an empty title.\nDo you want to discard your changes?"},
        {"Lunch", "", "Error: Away Message Missing Body",
         "An away message cannot be saved with an empty body.\nDo you want to discard your changes?"},
        {"busy", "Out to lunch", "Error: Away Message Duplicate Name",
         "An away message cannot be saved with the same name as another away message.\nDo you want to discard "
         "your changes?"},
    };
    for (const Case& test : kCases) {
        // Both boxes are typed anew in each round, because the No of the round before has left its
        // edit in the editor.
        Type(Page(dialog), ID_AWAY_PAGE_TITLE, test.m_Title);
        Type(Page(dialog), ID_AWAY_PAGE_TEXT, test.m_Text);
        // While the edit cannot be stored the list is locked, so the user cannot move to another
        // message and lose it without being asked.
        EXPECT_FALSE(Enabled(dialog, ID_AWAY_PAGE_LIST)) << test.m_Caption;
        EXPECT_FALSE(Enabled(dialog, ID_AWAY_PAGE_REMOVE)) << test.m_Caption;
        m_Asked.clear();
        m_Answers = {false};
        Leave(dialog);
        ASSERT_EQ(m_Asked.size(), 1u);
        EXPECT_EQ(m_Asked[0].Caption, test.m_Caption);
        EXPECT_EQ(m_Asked[0].Text, test.m_Question);
        EXPECT_EQ(dialog->GetSelectedPageName(), "Away / Idle");
    }
    // Yes drops the edit.
    m_Answers = {true};
    Leave(dialog);
    // The last edit was the title busy on the message Lunch; both messages must be as they were,
    // neither renamed nor overwritten.
    EXPECT_EQ(Messages(alice).Find("Lunch")->GetMessage(), "Out to lunch");
    EXPECT_EQ(Messages(alice).Find("busy")->GetMessage(), "In a meeting");

    // A storable edit reaches the store when another message is chosen.
    Select(*dialog, "Away / Idle");
    PickMessage(dialog, "Lunch");
    Type(Page(dialog), ID_AWAY_PAGE_TEXT, "  Out to lunch, back at two ");
    PickMessage(dialog, "busy");
    // The spaces at both ends are gone: the text is trimmed before it is stored.
    EXPECT_EQ(Messages(alice).Find("Lunch")->GetMessage(), "Out to lunch, back at two");
    // The edit takes its time from the clock at 1000, in place of the 200 the message was made
    // with.
    EXPECT_EQ(Messages(alice).Find("Lunch")->GetUpdated(), 1000);
    EXPECT_EQ(Chosen(Page(dialog), ID_AWAY_PAGE_LIST), std::optional<std::string>("busy"));
}

TEST_F(AwayIdlePageTest, TheAutomaticMessageFollowsItsRenameAndGoesWithItsRemoval)
{
    CClientCore& alice = Alice();
    Away(alice).m_AwayIdle = true;
    Away(alice).m_AwayIdleMessage = "Lunch";
    // Kept only to compare addresses: after the rename the store must hold the same message under
    // the new title, not a new one in place of a removed one.
    const CAwayMessage* lunch = Messages(alice).Find("Lunch");
    CPreferencesDlg* dialog = OpenAt(alice, "Away / Idle");
    EXPECT_EQ(Automatic(dialog), std::optional<std::string>("Lunch"));

    // Renamed: chosen under its new title, in its new place.
    PickMessage(dialog, "Lunch");
    Type(Page(dialog), ID_AWAY_PAGE_TITLE, "At lunch");
    // Picking another message stores the new title. The list is sorted anew at that moment, and
    // the pick must still end on Gone home although the rows have moved: At lunch goes from last
    // to first.
    PickMessage(dialog, "Gone home");
    EXPECT_EQ(Messages(alice).Find("At lunch"), lunch);
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"At lunch", "busy", "Gone home"}));
    EXPECT_EQ(Choices(dialog), List(dialog));
    EXPECT_EQ(Automatic(dialog), std::optional<std::string>("At lunch"));
    EXPECT_EQ(Chosen(Page(dialog), ID_AWAY_PAGE_LIST), std::optional<std::string>("Gone home"));

    // Another message removed: gone from the choice too, the chosen one stays.
    m_Answers = {true};
    // Acts on the message picked last, Gone home, which is the third of three rows.
    Click(Page(dialog), ID_AWAY_PAGE_REMOVE);
    ASSERT_FALSE(m_Asked.empty());
    EXPECT_EQ(m_Asked.back().Text, "Are you sure you want to remove Gone home?");
    EXPECT_EQ(Choices(dialog), (std::vector<std::string>{"At lunch", "busy"}));
    EXPECT_EQ(Automatic(dialog), std::optional<std::string>("At lunch"));
    // The last went: the one before it is shown.
    EXPECT_EQ(Chosen(Page(dialog), ID_AWAY_PAGE_LIST), std::optional<std::string>("busy"));
    EXPECT_EQ(Text(dialog, ID_AWAY_PAGE_TITLE), "busy");

    // The chosen one removed: the choice has none, and leaving asks.
    PickMessage(dialog, "At lunch");
    m_Answers = {true};
    Click(Page(dialog), ID_AWAY_PAGE_REMOVE);
    // At lunch was the first row, so this time the message after it takes its place in the editor.
    EXPECT_EQ(Choices(dialog), std::vector<std::string>{"busy"});
    EXPECT_EQ(Automatic(dialog), std::nullopt);
    EXPECT_EQ(Chosen(Page(dialog), ID_AWAY_PAGE_LIST), std::optional<std::string>("busy"));
    // Cleared because the questions about removing are recorded in the same list.
    m_Asked.clear();
    m_Answers = {false};
    Leave(dialog);
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Error: Automatic Away Message Not Specified");
    // The box was on from the start, but without a message it is stored as off, as when the user
    // never chose one.
    EXPECT_FALSE(Away(alice).m_AwayIdle);

    // The only one removed: the editor is empty and off.
    Select(*dialog, "Away / Idle");
    PickMessage(dialog, "busy");
    m_Answers = {true};
    Click(Page(dialog), ID_AWAY_PAGE_REMOVE);
    EXPECT_TRUE(List(dialog).empty());
    // With no message left there is nothing to type into, so the title and the text are greyed
    // along with Remove.
    for (int id : {ID_AWAY_PAGE_TITLE, ID_AWAY_PAGE_TEXT, ID_AWAY_PAGE_REMOVE})
        EXPECT_FALSE(Enabled(dialog, id)) << id;

    // A removal the store refuses changes nothing.
    Messages(alice).Add("Back soon", "Back soon");
    // Leaving the page and coming back makes it load the message just added to the store behind
    // it.
    Select(*dialog, "Client");
    Select(*dialog, "Away / Idle");
    PickMessage(dialog, "Back soon");
    // Taken from the store while the page still lists it, so the removal the user asks for finds
    // no such message and fails.
    Messages(alice).Remove("Back soon");
    m_Answers = {true};
    Click(Page(dialog), ID_AWAY_PAGE_REMOVE);
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].Caption, "Error: Away Message Could Not Be Removed");
    EXPECT_EQ(m_Errors[0].Text, "The specified away message could not be removed for an unknown reason.  Please "
                                "submit a bug report.");
    // The row stays after the failure: the page takes a message off its list only when the store
    // has removed it.
    EXPECT_EQ(List(dialog), std::vector<std::string>{"Back soon"});
}

TEST_F(AwayIdlePageTest, SortingOrdersTheListAndTheChoiceAndIsStored)
{
    CClientCore& alice = Alice();
    Away(alice).m_AwayIdleMessage = "busy";
    CPreferencesDlg* dialog = OpenAt(alice, "Away / Idle");
    PickMessage(dialog, "busy");
    SortBy(dialog, ID_AWAY_SORT_BY_CREATION);
    // By the creation times 100, 200 and 300. The picked message and the automatic one are both
    // busy and must stay chosen by title, as its row changes.
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"busy", "Lunch", "Gone home"}));
    EXPECT_EQ(Choices(dialog), List(dialog));
    EXPECT_EQ(Chosen(Page(dialog), ID_AWAY_PAGE_LIST), std::optional<std::string>("busy"));
    EXPECT_EQ(Automatic(dialog), std::optional<std::string>("busy"));

    // The edited message moves to the end by update.
    Type(Page(dialog), ID_AWAY_PAGE_TEXT, "In a long meeting");
    // Stores the new text of busy before the sorting, which gives it the update time 1000 that the
    // next order rests on.
    PickMessage(dialog, "Lunch");
    SortBy(dialog, ID_AWAY_SORT_BY_UPDATE);
    // Update times 200, 300 and 1000.
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"Lunch", "Gone home", "busy"}));
    EXPECT_EQ(Chosen(Page(dialog), ID_AWAY_PAGE_LIST), std::optional<std::string>("Lunch"));
    // Sorting changes only what is shown; the order is stored with the other settings on leaving.
    Leave(dialog);
    EXPECT_EQ(Away(alice).m_Sorting, CAwayMessageStore::SortByUpdated);

    // Shown in the stored order; by name, case does not count.
    Select(*dialog, "Away / Idle");
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"Lunch", "Gone home", "busy"}));
    SortBy(dialog, ID_AWAY_SORT_BY_NAME);
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"busy", "Gone home", "Lunch"}));
    // Undo brings the stored order back.
    m_Answers = {true};
    // The order by name was not stored, so undoing goes back to the order by update saved at the
    // last leaving.
    Click(dialog, ID_PREFERENCES_UNDO);
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"Lunch", "Gone home", "busy"}));
}

TEST_F(AwayIdlePageTest, ANewMessageSavedInTheAwayMessageWindowIsListedAtOnce)
{
    CClientCore& alice = Alice();
    // By creation, the new message with time 1000 belongs at the end, after 100, 200 and 300.
    Away(alice).m_Sorting = CAwayMessageStore::SortByCreated;
    Away(alice).m_AwayIdleMessage = "busy";
    CPreferencesDlg* dialog = OpenAt(alice, "Away / Idle");
    PickMessage(dialog, "Lunch");
    // Counted before the click, so that exactly one new window can be expected after it.
    const auto before = wxTopLevelWindows.GetCount();
    Click(Page(dialog), ID_AWAY_PAGE_ADD);
    CAwayMessageDlg* editor = nullptr;
    // The page does not hand out the window it opens, so it is looked up by its type in the list
    // wxWidgets keeps of top-level windows.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<CAwayMessageDlg*>(window))
            editor = found;
    ASSERT_TRUE(editor);
    EXPECT_EQ(wxTopLevelWindows.GetCount(), before + 1);
    EXPECT_TRUE(editor->IsSaveMode());
    Type(editor, ID_AWAY_EDITOR_TITLE, "Dentist");
    Type(editor, ID_AWAY_EDITOR_MESSAGE, "At the dentist until three");
    Click(editor, ID_AWAY_EDITOR_SET);
    // The list is filled in the course of event handling after the save, so the test runs events
    // until the fourth title appears and stops if it does not.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return List(dialog).size() == 4; }));
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"busy", "Lunch", "Gone home", "Dentist"}));
    EXPECT_EQ(Choices(dialog), List(dialog));
    // Filling the list anew must not move the user's pick or change the automatic message.
    EXPECT_EQ(Chosen(Page(dialog), ID_AWAY_PAGE_LIST), std::optional<std::string>("Lunch"));
    EXPECT_EQ(Automatic(dialog), std::optional<std::string>("busy"));
    EXPECT_EQ(Messages(alice).Find("Dentist")->GetMessage(), "At the dentist until three");
}

TEST_F(AwayIdlePageTest, RestoreDefaultsShowsTheDefaultsButKeepsTheMessages)
{
    CClientCore& alice = Alice();
    CAwayPreferences& away = Away(alice);
    // This and the lines below set values that differ from the defaults, so that a field the
    // button leaves out shows in the comparison.
    away.m_AwayIdle = away.m_AwayScreenSaver = true;
    away.m_AwayIdleMessage = "Lunch";
    away.m_AwayIdleMinutes = 3;
    away.m_TellIdle = away.m_ShowAwayDlg = false;
    away.m_Sorting = CAwayMessageStore::SortByCreated;
    // The messages are kept apart from the settings; their stored form must be the same at the
    // end.
    const std::string messages = Stored(Messages(alice));
    CPreferencesDlg* dialog = OpenAt(alice, "Away / Idle");
    m_Answers = {true};
    Click(dialog, ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(Stored(away), Stored(CAwayPreferences()));
    EXPECT_EQ(Text(dialog, ID_AWAY_PAGE_MINUTES), "10");
    EXPECT_FALSE(Checked(dialog, ID_AWAY_PAGE_AWAY_IDLE));
    EXPECT_TRUE(Checked(dialog, ID_AWAY_PAGE_TELL_IDLE));
    EXPECT_TRUE(Checked(dialog, ID_AWAY_PAGE_SHOW_WINDOW));
    EXPECT_EQ(Automatic(dialog), std::nullopt);
    // The order by title is back as well, so the list is sorted again at once and not only on the
    // next visit.
    EXPECT_EQ(List(dialog), (std::vector<std::string>{"busy", "Gone home", "Lunch"}));
    Leave(dialog);
    // Leaving stores what the controls hold; the group stays at the defaults only if the controls
    // show them too.
    EXPECT_EQ(Stored(away), Stored(CAwayPreferences()));
    EXPECT_EQ(Stored(Messages(alice)), messages);
}

} // namespace
