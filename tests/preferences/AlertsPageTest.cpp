// "Alerts" with its real controls: which settings each of the fourteen events offers, every state
// of the group stored again unchanged after walking the list, the number boxes' bounds, the
// administrator's alert-sound feature, sound files that vanish, browsing and playing, and the
// defaults, with the sounds the build makes.
#include "preferences/AlertsPage.h"
#include "tests/preferences/ConversationPagesFixture.h"

#include <wx/choice.h>

#include <filesystem>

namespace {

// Works the alert page through the dialog's controls and compares what the user sees and does with
// the account's own alert settings. A test gets an account from Alice, fills the group that Alerts
// returns, opens the dialog at the page, then picks events and works the controls by id. The page
// shows one event at a time, so an edit reaches the group when another event is picked or the page
// is left, and the checks on the group follow one of these steps. The group has to be filled
// before the dialog opens, because opening loads the controls from it.
class AlertsPageTest : public ConversationPagesFixture
{
protected:
    // Rows of the list on the page. The tests use a row number as index into the group's arrays as
    // well, so row n has to stand for event n; loops that fill the group itself run to
    // ALERT_EVENT_COUNT instead.
    static constexpr int kEvents = 14;

    // With sounds false the account is made with a list in place of null, and the page then treats
    // the alert-sound feature as missing.
    CClientCore& Alice(bool sounds = true)
    {
        // Static because its address is passed on: the pointer stays valid after this method
        // returns.
        static const std::vector<int> kWithoutSounds = {23, 24, 29};
        return MakeAccount("alice", 7, 0, false, sounds ? nullptr : &kWithoutSounds);
    }
    // Gives the account's own group and not a copy, so a test that keeps the reference sees what
    // the page stores while the dialog is still open.
    static CAlertsPreferences& Alerts(CClientCore& account) { return account.GetPreferences().m_Alerts; }
    // Every event with a sound file of its own, playing.
    void GiveSounds(CAlertsPreferences& alerts)
    {
        for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
            // The names differ by event, event0.wav, event1.wav and so on, so a label or a played
            // file taken from the wrong event shows as a difference.
            alerts.m_Sound[event] = wxString::FromUTF8(MakeWave("event" + std::to_string(event) + ".wav"));
            alerts.m_PlaySound[event] = true;
        }
    }
    static std::string Label(CPreferencesDlg* dialog)
    {
        // Alerts must be the page shown: FindWindow gives null for an id it does not find, and the
        // result is used at once. The label holds the full path of the file, or nothing when there
        // is no sound.
        return Page(dialog)->FindWindow(ID_ALERTS_PAGE_SOUND)->GetLabel().utf8_string();
    }
    // Shows every event of the list once, as the user does.
    static void WalkTheList(CPreferencesDlg* dialog)
    {
        // Each pick makes the page store the event it leaves and load the one picked. The last
        // event is still on show afterwards, so callers let Leave follow before they compare the
        // group.
        for (int event = 0; event < kEvents; ++event)
            Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, event);
    }
};

// Every flag is set for every event, also for settings the event lacks. A box that is off or a
// number shown as 0 therefore comes from the page's own knowledge of the event and not from the
// group.
TEST_F(AlertsPageTest, EachEventOffersOnlyTheSettingsItHas)
{
    struct Case
    {
        const char* m_Text;
        bool m_Popup;
        bool m_Flash;
        bool m_Suppress;
    };
    // The place in the table is the event number and the order expected in the list. Event 2, the
    // conference message, has no pop-up: its group entry says on and 7 seconds, yet the page must
    // show the box off and greyed with 0 seconds, while its flash box is on with 12.
    const Case kCases[kEvents] = {
        {"New conversation started", true, false, false},
        {"Message received in a private conversation", true, true, true},
        {"Message received in a conference", false, true, true},
        {"Whiteboard changed or updated", false, true, true},
        {"Contact buzzes you", true, false, true},
        {"Message sent", false, false, false},
        {"Voice chat request", false, true, false},
        {"Conference invitation", false, true, false},
        {"Incoming file transfer (or share request)", false, true, false},
        {"Contact logs in", true, false, false},
        {"Contact logs off", true, false, false},
        {"Contact returns from away", true, false, false},
        {"Contact goes away", true, false, false},
        {"You become detached from the server", false, false, false},
    };
    CClientCore& alice = Alice();
    CAlertsPreferences& alerts = Alerts(alice);
    GiveSounds(alerts);
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        alerts.m_Popup[event] = alerts.m_Flash[event] = alerts.m_Suppress[event] = true;
        // 7 and 12 are neither 0 nor equal to each other, so a box filled from the wrong field, or
        // left at 0, is noticed.
        alerts.m_PopupSeconds[event] = 7;
        alerts.m_FlashTimes[event] = 12;
    }
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    std::vector<std::string> texts;
    for (const Case& test : kCases)
        texts.push_back(test.m_Text);
    EXPECT_EQ(Entries(Page(dialog), ID_ALERTS_PAGE_EVENTS), texts);
    for (int event = 0; event < kEvents; ++event) {
        const Case& test = kCases[event];
        Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, event);
        EXPECT_EQ(Enabled(dialog, ID_ALERTS_PAGE_POPUP), test.m_Popup) << test.m_Text;
        EXPECT_EQ(Checked(dialog, ID_ALERTS_PAGE_POPUP), test.m_Popup) << test.m_Text;
        // The whole pop-up row, its labels included, has to follow the event and not just the
        // check box.
        for (int id : {ID_ALERTS_PAGE_POPUP_LOCATION, ID_ALERTS_PAGE_POPUP_SECONDS, ID_ALERTS_PAGE_POPUP_FOR,
                       ID_ALERTS_PAGE_SECONDS})
            EXPECT_EQ(Enabled(dialog, id), test.m_Popup) << test.m_Text << " " << id;
        EXPECT_EQ(Text(dialog, ID_ALERTS_PAGE_POPUP_SECONDS), test.m_Popup ? "7" : "0") << test.m_Text;
        EXPECT_EQ(Enabled(dialog, ID_ALERTS_PAGE_FLASH), test.m_Flash) << test.m_Text;
        EXPECT_EQ(Checked(dialog, ID_ALERTS_PAGE_FLASH), test.m_Flash) << test.m_Text;
        EXPECT_EQ(Enabled(dialog, ID_ALERTS_PAGE_FLASH_TIMES), test.m_Flash) << test.m_Text;
        EXPECT_EQ(Text(dialog, ID_ALERTS_PAGE_FLASH_TIMES), test.m_Flash ? "12" : "0") << test.m_Text;
        EXPECT_EQ(Enabled(dialog, ID_ALERTS_PAGE_SUPPRESS), test.m_Suppress) << test.m_Text;
        EXPECT_EQ(Checked(dialog, ID_ALERTS_PAGE_SUPPRESS), test.m_Suppress) << test.m_Text;
        // Every event can have a sound.
        EXPECT_TRUE(Checked(dialog, ID_ALERTS_PAGE_PLAY_SOUND)) << test.m_Text;
        // The expected path is read from the group while the dialog is open, so this also fails if
        // walking the list has changed an event's sound before it is shown.
        EXPECT_EQ(Label(dialog), alerts.m_Sound[event].utf8_string()) << test.m_Text;
    }
}

// A round trip for each case: take the stored form, open the page, show each event, leave, and
// take the stored form again. Any rounding, mixing of events or lost field in loading or storing
// makes the two differ.
TEST_F(AlertsPageTest, EveryStateOfTheGroupIsStoredAgainUnchanged)
{
    struct Case
    {
        const char* m_Name;
        std::function<void(CAlertsPreferences&)> m_Change;
    };
    const Case kCases[] = {
        {"defaults", [](CAlertsPreferences&) {}},
        {"sounds, some off",
         [](CAlertsPreferences& a) {
             // Events 0, 3, 6 and so on are switched off but keep their file, so the page has to
             // store the path also when the sound is not played.
             for (int event = 0; event < ALERT_EVENT_COUNT; event += 3)
                 a.m_PlaySound[event] = false;
         }},
        {"every flag flipped",
         [](CAlertsPreferences& a) {
             a.m_EnableSounds = !a.m_EnableSounds;
             a.m_EnablePopups = !a.m_EnablePopups;
             a.m_SuppressWhenAway = !a.m_SuppressWhenAway;
             for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
                 a.m_PlaySound[event] = !a.m_PlaySound[event];
                 // Only settings the event has are flipped. The page offers no usable control for
                 // the others, so they stay at their defaults here and in the two cases below.
                 if (a.HasPopupSettings(event))
                     a.m_Popup[event] = !a.m_Popup[event];
                 if (a.HasSuppressSetting(event))
                     a.m_Suppress[event] = !a.m_Suppress[event];
                 if (a.HasFlashSettings(event))
                     a.m_Flash[event] = !a.m_Flash[event];
             }
         }},
        {"lowest numbers, each corner",
         [](CAlertsPreferences& a) {
             for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
                 // 1 second and 2 flashes are the lower bounds the page stores. The location runs
                 // through 0 to 3 by event number: event 1 gets 1, event 4 gets 0 again.
                 if (a.HasPopupSettings(event))
                     a.m_PopupSeconds[event] = 1, a.m_PopupLocation[event] = event % 4;
                 if (a.HasFlashSettings(event))
                     a.m_FlashTimes[event] = 2;
             }
         }},
        {"highest numbers",
         [](CAlertsPreferences& a) {
             for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
                 // 999 and 99 are the upper bounds, the largest numbers that fit the three-digit
                 // and two-digit boxes. The pop-up is switched on as well, so its number box is in
                 // use.
                 if (a.HasPopupSettings(event))
                     a.m_PopupSeconds[event] = 999, a.m_Popup[event] = true;
                 if (a.HasFlashSettings(event))
                     a.m_FlashTimes[event] = 99;
             }
         }},
    };
    CClientCore& alice = Alice();
    CAlertsPreferences& alerts = Alerts(alice);
    for (const Case& test : kCases) {
        // The cases share one account, so each must begin from the defaults or it would carry the
        // changes of the case before.
        alerts.ResetDefaults();
        // The first case is told apart by its name: it keeps the default sounds, while the others
        // get files that exist. A sound whose file is gone would be stored as none and break the
        // comparison.
        if (std::string(test.m_Name) != "defaults")
            GiveSounds(alerts);
        test.m_Change(alerts);
        // Taken before the dialog opens, because opening the page can already change the group, as
        // it does for an account without the sound feature.
        const std::string before = Stored(alerts);
        CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
        WalkTheList(dialog);
        Leave(dialog);
        // The next case changes the group directly and needs a dialog that loads it afresh.
        dialog->Destroy();
        EXPECT_EQ(Stored(alerts), before) << test.m_Name;
    }
}

TEST_F(AlertsPageTest, NumbersAreStoredWithinTheirBounds)
{
    CClientCore& alice = Alice();
    CAlertsPreferences& alerts = Alerts(alice);
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    struct Case
    {
        const char* m_Typed;
        int m_Seconds;
    };
    // Event 1 has a pop-up and flashes; moving to the next event stores it.
    for (const Case& test : {Case{"0", 1}, Case{"x", 1}, Case{"", 1}, Case{"250", 250}}) {
        Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 1);
        Type(Page(dialog), ID_ALERTS_PAGE_POPUP_SECONDS, test.m_Typed);
        // One flash is below the lower bound of 2, so 2 is expected in each round, whatever the
        // seconds are.
        Type(Page(dialog), ID_ALERTS_PAGE_FLASH_TIMES, "1");
        // This pick is the step that stores event 1; without it the group would still hold the old
        // numbers at the checks.
        Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 2);
        EXPECT_EQ(alerts.m_PopupSeconds[1], test.m_Seconds) << test.m_Typed;
        EXPECT_EQ(alerts.m_FlashTimes[1], 2) << "one flash";
    }
    // The boxes take at most three and two digits; what they hold is stored within the bounds.
    Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 1);
    // What remains of 5000 depends on how the box cuts the input, so the checks below ask only for
    // a length and a range and not for one number.
    Type(Page(dialog), ID_ALERTS_PAGE_POPUP_SECONDS, "5000");
    Type(Page(dialog), ID_ALERTS_PAGE_FLASH_TIMES, "100");
    EXPECT_LE(Text(dialog, ID_ALERTS_PAGE_POPUP_SECONDS).size(), 3u);
    EXPECT_LE(Text(dialog, ID_ALERTS_PAGE_FLASH_TIMES).size(), 2u);
    Leave(dialog);
    EXPECT_GE(alerts.m_PopupSeconds[1], 1);
    EXPECT_LE(alerts.m_PopupSeconds[1], 999);
    EXPECT_GE(alerts.m_FlashTimes[1], 2);
    EXPECT_LE(alerts.m_FlashTimes[1], 99);
}

// The clamping is tested by itself, without an account or a dialog, for both pairs of bounds the
// page uses.
TEST(PreferencesNumberTest, AFieldsNumberIsClampedAndNoNumberCountsAsZero)
{
    struct Case
    {
        const char* m_Text;
        int m_Seconds; // 1..999
        int m_Flashes; // 2..99
    };
    // Each text is clamped twice: 100 gives 100 seconds but 99 flashes, and 1 gives 1 second but 2
    // flashes. Text that is not wholly a number counts as 0 and so ends at the lower bound: 12a
    // gives 1 and 2, not 12. The twenty-digit number is treated the same way and does not become
    // 999.
    const Case kCases[] = {
        {"0", 1, 2},       {"1", 1, 2}, {"5", 5, 5}, {"99", 99, 99}, {"100", 100, 99}, {"999", 999, 99},
        {"5000", 999, 99}, {"x", 1, 2}, {"", 1, 2},  {"-4", 1, 2},   {"12a", 1, 2},    {"99999999999999999999", 1, 2},
    };
    for (const Case& test : kCases) {
        EXPECT_EQ(CPreferencesPage::ClampedNumber(test.m_Text, 1, 999), test.m_Seconds) << test.m_Text;
        EXPECT_EQ(CPreferencesPage::ClampedNumber(test.m_Text, 2, 99), test.m_Flashes) << test.m_Text;
    }
}

TEST_F(AlertsPageTest, MovingThroughTheListStoresEachEventAtOnce)
{
    CClientCore& alice = Alice();
    CAlertsPreferences& alerts = Alerts(alice);
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    // Opening the page must not count as a change, so there is nothing to undo yet.
    EXPECT_FALSE(dialog->GetUndoButton()->IsEnabled());
    EXPECT_TRUE(dialog->GetRestoreDefaultsButton()->IsEnabled());
    // Event 0 is shown first.
    EXPECT_EQ(Chosen(Page(dialog), ID_ALERTS_PAGE_EVENTS), std::optional<std::string>("New conversation started"));
    // Event 0 has its pop-up off by default; switching it on first makes the location and the
    // seconds available.
    Toggle(Page(dialog), ID_ALERTS_PAGE_POPUP);
    // SetSelection sends no event in wxWidgets, so the new location is stored only because the
    // page reads the control when the event is left.
    Control<wxChoice>(Page(dialog), ID_ALERTS_PAGE_POPUP_LOCATION)->SetSelection(2);
    Type(Page(dialog), ID_ALERTS_PAGE_POPUP_SECONDS, "42");
    Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 6);
    // The page is still open here: picking event 6 alone has stored event 0.
    EXPECT_TRUE(alerts.m_Popup[0]);
    EXPECT_EQ(alerts.m_PopupLocation[0], 2);
    EXPECT_EQ(alerts.m_PopupSeconds[0], 42);
    // Event 6 rings and flashes by default.
    Toggle(Page(dialog), ID_ALERTS_PAGE_FLASH);
    EXPECT_FALSE(Enabled(dialog, ID_ALERTS_PAGE_FLASH_TIMES));
    Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 0);
    // Going back to event 0 stored event 6, and the two checks below show that event 0 is loaded
    // again from what was stored.
    EXPECT_FALSE(alerts.m_Flash[6]);
    EXPECT_TRUE(Checked(dialog, ID_ALERTS_PAGE_POPUP));
    EXPECT_EQ(Text(dialog, ID_ALERTS_PAGE_POPUP_SECONDS), "42");
    // "Display" greys its row.
    Toggle(Page(dialog), ID_ALERTS_PAGE_POPUP);
    for (int id : {ID_ALERTS_PAGE_POPUP_LOCATION, ID_ALERTS_PAGE_POPUP_SECONDS, ID_ALERTS_PAGE_POPUP_FOR,
                   ID_ALERTS_PAGE_SECONDS})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    // The three switches reach the group when the page goes.
    Toggle(Page(dialog), ID_ALERTS_PAGE_ENABLE_POPUPS);
    Toggle(Page(dialog), ID_ALERTS_PAGE_SUPPRESS_AWAY);
    // The switches belong to no single event, so picking events does not store them: the group
    // still has the old value until the page is left.
    EXPECT_TRUE(alerts.m_EnablePopups);
    Leave(dialog);
    EXPECT_FALSE(alerts.m_EnablePopups);
    EXPECT_FALSE(alerts.m_SuppressWhenAway);
    // The last edit of event 0 was switching its pop-up off; leaving stores the event on show
    // together with the switches.
    EXPECT_FALSE(alerts.m_Popup[0]);
}

TEST_F(AlertsPageTest, WithoutTheAlertSoundFeatureNoEventHasASound)
{
    CClientCore& alice = Alice(false);
    CAlertsPreferences& alerts = Alerts(alice);
    // The group starts with files and sounds on, so the empty paths and cleared flags at the end
    // are the page's doing and not the state it began with.
    GiveSounds(alerts);
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    EXPECT_FALSE(alerts.m_EnableSounds); // switched off as the page opened
    EXPECT_FALSE(Checked(dialog, ID_ALERTS_PAGE_ENABLE_SOUNDS));
    EXPECT_FALSE(Enabled(dialog, ID_ALERTS_PAGE_ENABLE_SOUNDS));
    for (int event = 0; event < kEvents; ++event) {
        // Picking each event also makes the page store it, which is why the loop after Leave can
        // expect all fourteen to be without a sound.
        Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, event);
        EXPECT_FALSE(Checked(dialog, ID_ALERTS_PAGE_PLAY_SOUND)) << event;
        EXPECT_FALSE(Enabled(dialog, ID_ALERTS_PAGE_PLAY_SOUND)) << event;
        EXPECT_FALSE(Enabled(dialog, ID_ALERTS_PAGE_BROWSE)) << event;
    }
    Leave(dialog);
    EXPECT_FALSE(alerts.m_EnableSounds);
    for (int event = 0; event < kEvents; ++event) {
        EXPECT_FALSE(alerts.m_PlaySound[event]) << event;
        EXPECT_TRUE(alerts.m_Sound[event].empty()) << event;
    }
}

TEST_F(AlertsPageTest, AVanishedSoundShowsAsNoneAndIsStoredAsNone)
{
    CClientCore& alice = Alice();
    CAlertsPreferences& alerts = Alerts(alice);
    GiveSounds(alerts);
    // The file goes before the page opens while the group keeps its path and its play flag, so the
    // page must look for the file itself.
    ASSERT_TRUE(wxRemoveFile(alerts.m_Sound[1]));
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 1);
    EXPECT_EQ(Label(dialog), "");
    EXPECT_FALSE(Checked(dialog, ID_ALERTS_PAGE_PLAY_SOUND));
    Leave(dialog);
    // The group loses the path as well as the flag: leaving the page replaces the dead path by
    // none.
    EXPECT_FALSE(alerts.m_PlaySound[1]);
    EXPECT_TRUE(alerts.m_Sound[1].empty());
}

TEST_F(AlertsPageTest, PlayReachesThePlayerAlsoWithSoundsOff)
{
    CClientCore& alice = Alice();
    CAlertsPreferences& alerts = Alerts(alice);
    GiveSounds(alerts);
    const std::string notSound = Path("notes.wav");
    // The text begins with RIFF as a wave file does, so looking at the first four letters alone
    // would take it for a sound.
    WriteText(notSound, "RIFF but not really a wave file");
    alerts.m_Sound[4] = wxString::FromUTF8(notSound);
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    // Sounds are on by default, so this switches them off; trying out a sound must work all the
    // same.
    Toggle(Page(dialog), ID_ALERTS_PAGE_ENABLE_SOUNDS);
    Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 1);
    Click(Page(dialog), ID_ALERTS_PAGE_PLAY);
    EXPECT_EQ(m_Player->m_Played, std::vector<wxString>{alerts.m_Sound[1]});
    // A file that does not load as a sound plays nothing.
    Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 4);
    Click(Page(dialog), ID_ALERTS_PAGE_PLAY);
    // The count is still 1 from the first click, so the second click handed nothing to the player.
    EXPECT_EQ(m_Player->m_Played.size(), 1u);
    Leave(dialog);
    EXPECT_FALSE(alerts.m_EnableSounds);
}

TEST_F(AlertsPageTest, BrowsingStartsAtTheSoundsFolderAndPlayFollowsWhatLoads)
{
    CClientCore& alice = Alice();
    CAlertsPreferences& alerts = Alerts(alice);
    GiveSounds(alerts);
    // Only the flag is off; the path stays, so the row has a file to show once the box is ticked.
    alerts.m_PlaySound[9] = false;
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, 9);
    // "Play sound:" switches its row.
    for (int id : {ID_ALERTS_PAGE_SOUND, ID_ALERTS_PAGE_BROWSE, ID_ALERTS_PAGE_PLAY})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    Toggle(Page(dialog), ID_ALERTS_PAGE_PLAY_SOUND);
    for (int id : {ID_ALERTS_PAGE_SOUND, ID_ALERTS_PAGE_BROWSE, ID_ALERTS_PAGE_PLAY})
        EXPECT_TRUE(Enabled(dialog, id)) << id;

    // Cancelled: nothing changes.
    Click(Page(dialog), ID_ALERTS_PAGE_BROWSE);
    // No sound has been chosen for the fixture yet, so the request ends as a cancelled one. Its
    // recorded text is title, start folder and filter with bars between them, and the folder is
    // that of event 9's present file.
    ASSERT_EQ(m_FileRequests.size(), 1u);
    EXPECT_EQ(m_FileRequests[0], "Select Sound|" + m_Folder + "|WAV files (*.wav)|*.wav");
    EXPECT_EQ(Label(dialog), alerts.m_Sound[9].utf8_string());

    const std::string sounds = MakeFolder("Sounds");
    // The answer must be in place before the click, since the click asks for the file and takes
    // the answer at once.
    m_ChosenSound = sounds + "/chime.wav";
    MakeWave("Sounds/chime.wav");
    Click(Page(dialog), ID_ALERTS_PAGE_BROWSE);
    EXPECT_EQ(Label(dialog), m_ChosenSound);
    EXPECT_TRUE(Enabled(dialog, ID_ALERTS_PAGE_PLAY));

    // The name fits the filter but the content is no sound: the file may be chosen, yet Play must
    // go grey.
    m_ChosenSound = sounds + "/readme.wav";
    WriteText(m_ChosenSound, "not a sound");
    Click(Page(dialog), ID_ALERTS_PAGE_BROWSE);
    // The request began in the new folder because chime.wav, chosen just before, was the sound on
    // show.
    EXPECT_EQ(m_FileRequests.back(), "Select Sound|" + sounds + "|WAV files (*.wav)|*.wav");
    EXPECT_FALSE(Enabled(dialog, ID_ALERTS_PAGE_PLAY));
    // A start folder that is gone is no start folder.
    Toggle(Page(dialog), ID_ALERTS_PAGE_PLAY_SOUND);
    // The box is switched off before the folder goes and on again after it, so the page looks at
    // the file anew. The request that follows has nothing between its first two bars.
    wxFileName::Rmdir(wxString::FromUTF8(sounds), wxPATH_RMDIR_RECURSIVE);
    Toggle(Page(dialog), ID_ALERTS_PAGE_PLAY_SOUND);
    EXPECT_FALSE(Enabled(dialog, ID_ALERTS_PAGE_PLAY));
    Click(Page(dialog), ID_ALERTS_PAGE_BROWSE);
    EXPECT_EQ(m_FileRequests.back(), "Select Sound||WAV files (*.wav)|*.wav");
    Leave(dialog);
    // The file went with its folder, so the event is stored like one with a vanished sound,
    // although its box was ticked last.
    EXPECT_FALSE(alerts.m_PlaySound[9]);
    EXPECT_TRUE(alerts.m_Sound[9].empty());
}

TEST_F(AlertsPageTest, RestoreDefaultsShowsTheDefaults)
{
    CClientCore& alice = Alice();
    CAlertsPreferences& alerts = Alerts(alice);
    GiveSounds(alerts);
    // These three values differ from the defaults, as do the sounds, so the comparison below
    // cannot pass unless the button really resets the group.
    alerts.m_EnablePopups = false;
    alerts.m_Popup[0] = true;
    alerts.m_PopupSeconds[0] = 30;
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    // The answer to the question the button asks; it has to be set before the click.
    m_Answers = {true};
    Click(dialog, ID_PREFERENCES_RESTORE_DEFAULTS);
    // A fresh group from the same context serves as the measure, so the test need not repeat each
    // default.
    const CAlertsPreferences defaults(m_Context);
    EXPECT_EQ(Stored(alerts), Stored(defaults));
    EXPECT_TRUE(Checked(dialog, ID_ALERTS_PAGE_ENABLE_POPUPS));
    EXPECT_FALSE(Checked(dialog, ID_ALERTS_PAGE_POPUP));
    EXPECT_EQ(Text(dialog, ID_ALERTS_PAGE_POPUP_SECONDS), "5");
    EXPECT_EQ(Control<wxChoice>(Page(dialog), ID_ALERTS_PAGE_POPUP_LOCATION)->GetSelection(), POPUP_TOP_RIGHT);
    // Walking and leaving store what the controls hold, so a control that still had an old value
    // would bring it back into the group and fail the second comparison.
    WalkTheList(dialog);
    Leave(dialog);
    EXPECT_EQ(Stored(alerts), Stored(defaults));
}

TEST_F(AlertsPageTest, ANewUserFindsTheBuiltSoundsAndCanPlayEach)
{
    // The "Sounds" folder as the build lays it beside the program.
    const std::filesystem::path built = std::filesystem::path(TALVERA_PROGRAM).parent_path() / "Sounds";
    const std::string sounds = MakeFolder("Sounds");
    // The files have to be in place before the page opens, since a missing file shows as no sound.
    // If the build made no such folder, the iterator throws and the test fails here.
    for (const auto& entry : std::filesystem::directory_iterator(built))
        std::filesystem::copy_file(entry.path(), std::filesystem::path(sounds) / entry.path().filename());
    struct Case
    {
        const char* m_File;
        bool m_On;
    };
    // In the order of the events. False means that the event has its file by default but does not
    // play it: Whiteboard.wav is shown in the label with its box off.
    const Case kCases[kEvents] = {
        {"New.wav", true},       {"Received.wav", true},  {"Conf-Received.wav", true},
        {"Whiteboard.wav", false}, {"Buzz.wav", true},    {"Sent.wav", false},
        {"Ring.wav", true},      {"Conf-Invite.wav", true}, {"File Transfer.wav", true},
        {"Online.wav", true},    {"Offline.wav", true},   {"Return.wav", true},
        {"Away.wav", false},     {"Detached.wav", false},
    };
    CClientCore& alice = Alice();
    CPreferencesDlg* dialog = OpenAt(alice, "Alerts");
    EXPECT_TRUE(Checked(dialog, ID_ALERTS_PAGE_ENABLE_SOUNDS));
    // Grows by one file per event and is compared as a whole, so a click that plays nothing, plays
    // twice or plays another event's file is caught at that event.
    std::vector<wxString> expected;
    for (int event = 0; event < kEvents; ++event) {
        const Case& c = kCases[event];
        SCOPED_TRACE(c.m_File);
        Pick(Page(dialog), ID_ALERTS_PAGE_EVENTS, event);
        const std::string file = sounds + "/" + c.m_File;
        EXPECT_EQ(Label(dialog), file);
        EXPECT_EQ(Checked(dialog, ID_ALERTS_PAGE_PLAY_SOUND), c.m_On);
        // "Play" hands on only what loads as a sound.
        Click(Page(dialog), ID_ALERTS_PAGE_PLAY);
        expected.push_back(wxString::FromUTF8(file));
        EXPECT_EQ(m_Player->m_Played, expected);
    }
    Leave(dialog);
}

} // namespace
