// A contact's own alerts with real windows: presence notices reach the dispatcher through the
// main window, which opens, updates and closes the alert window and plays the contact's sound
// through a recording player; the alert window's buttons and "Disable this alert"; the settings
// window's enable rules, "Select Sound", "&Preview" and "&Save" for a contact and for a group.
#include "MainWindowFixture.h"

#include "contacts/ContactAlertDlg.h"
#include "contacts/ContactAlertSetDlg.h"
#include "core/PathLabel.h"
#include "layouts/ContactAlertLayouts.h"
#include "session/ServerNotice.h"
#include "support/FakeSoundPlayer.h"

#include <wx/checkbox.h>
#include <wx/ffile.h>
#include <wx/radiobut.h>

#include <cstring>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// A short, valid 8-bit mono sound.
std::vector<std::uint8_t> SoundBytes()
{
    // The lengths written in this header count the 8 sample bytes that are appended to its 44.
    // Another number of samples needs a changed header, or the file would describe more or less
    // data than it holds.
    const std::uint8_t header[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,
                                   0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a',
                                   8, 0, 0, 0};
    std::vector<std::uint8_t> bytes(std::begin(header), std::end(header));
    bytes.resize(bytes.size() + 8, 0x80);
    return bytes;
}

// Connects the alert code to the fixture's single account and main window and swaps the sound
// player for a recording one. Tests set a contact's alert settings, send presence with Notify,
// then look at the alert through AlertOf and at the sounds through Played. SetAlertSettings takes,
// in this order, the log-in event, the return event, the window, the update mark and the sound
// path.
class ContactAlertWindowsTest : public MainWindowFixture
{
protected:
    // The base comes first because it provides the config written to here. Popups are switched off
    // before the alerts are installed. Both lookups capture this and read m_Account and m_Window
    // when called, so they answer for what the fixture holds at that moment.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_Config->Write("/alice/Preferences/Alerts Preferences/EnablePopups", false);
        InstallContactAlerts();
        ContactAlertEnvironment().m_FindAccount = [this](std::int32_t id) {
            return m_Account && m_Account->GetUserId() == id ? m_Account.get() : nullptr;
        };
        ContactAlertEnvironment().m_FindMainWindow = [this](CClientCore&) -> wxWindow* { return m_Window.get(); };
        auto player = std::make_unique<CFakeSoundPlayer>();
        // The raw pointer is taken before the move, because SetSoundPlayer takes the ownership. It
        // is valid only while the fake is the installed player.
        m_Player = player.get();
        m_PreviousPlayer = SetSoundPlayer(std::move(player));

        // CreateTempFileName reserves a unique name by creating a file there. That file has to go
        // before a folder can take the name.
        m_Folder = wxFileName::CreateTempFileName("talvera-sounds");
        wxRemoveFile(m_Folder);
        ASSERT_TRUE(wxFileName::Mkdir(m_Folder));
        std::vector<std::uint8_t> cut = SoundBytes();
        // Dropping 4 of the 8 sample bytes leaves a correct header that promises more data than
        // the file holds.
        cut.resize(cut.size() - 4);
        const std::string text = "no sound at all";
        m_Good = Write("bob.wav", SoundBytes());
        m_Empty = Write("empty.wav", {});
        m_Cut = Write("cut.wav", cut);
        // The name ends like a sound's, so only the content can show that it is none.
        m_Text = Write("text.WAV", std::vector<std::uint8_t>(text.begin(), text.end()));
        m_Missing = m_Folder + "/missing.wav";
    }

    // The base is taken down first, while the fake player and the lookups are still in place for
    // whatever it closes. Putting the previous player back releases the fake, so m_Player must not
    // be used afterwards. The environment is replaced by a fresh one because its functions capture
    // this fixture and, in one test, locals of the test body.
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        SetSoundPlayer(std::move(m_PreviousPlayer));
        ContactAlertEnvironment() = CContactAlertEnvironment();
        wxFileName::Rmdir(m_Folder, wxPATH_RMDIR_RECURSIVE);
    }

    // Returns the full path in the form the tests compare with later. An empty vector still
    // creates the file, with length 0, which is different from m_Missing, a path that is never
    // written. The file is closed when the local wxFFile goes out of scope.
    wxString Write(const char* name, const std::vector<std::uint8_t>& bytes)
    {
        const wxString path = m_Folder + "/" + name;
        wxFFile file(path, "wb");
        file.Write(bytes.data(), bytes.size());
        return path;
    }

    // All three style flags are set so that contacts have a tree item whether they are online,
    // away or offline. The tests that select bob or a group in the tree rely on it.
    CBuddyListDlg* OpenWithFriends()
    {
        CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob", "carol"}}, {"Work", {"dave"}}}));
        Controller()->SetListStyle(LIST_STYLE_ONLINE | LIST_STYLE_AWAY | LIST_STYLE_OFFLINE);
        return window;
    }

    // The session applies the presence first; the window hears of it.
    void Notify(const std::string& alias, std::int32_t kind)
    {
        // A failed assertion here only leaves Notify, and the calling test runs on.
        const ContactPtr contact = Contact(alias);
        ASSERT_TRUE(contact);
        // Every kind except PRESENCE_LOGGED_OFF leaves the contact online, PRESENCE_DETACHED
        // included. Away is set for PRESENCE_AWAY and cleared for the other online kinds.
        const bool online = kind != ServerNotice::PRESENCE_LOGGED_OFF;
        contact->SetOnline(online, 1700000000);
        if (online)
            contact->SetAway(kind == ServerNotice::PRESENCE_AWAY, 1700000000, 1700000000);
        auto notice = std::make_unique<ServerNotice>();
        notice->m_Kind = kind;
        notice->m_AccountId = kAlice;
        notice->m_ContactId = contact->GetUserId();
        // The notice is only posted, with 0 as the last argument for one that is not quiet. The
        // short pump lets the main window handle it before Notify returns, so callers can check
        // the result at once.
        PostPayloadEvent(m_Window.get(), EVT_SERVER_NOTIFY, std::move(notice), 0);
        PumpFor(std::chrono::milliseconds(10));
    }

    // Asks the registry of open alerts, so null means that no alert is registered for the contact,
    // even if a closed window has not been deleted yet. The alias must belong to an existing
    // contact, since the result of Contact is used unchecked.
    CContactAlertDlg* AlertOf(const std::string& alias)
    {
        return FindContactAlertDlg(kAlice, Contact(alias)->GetUserId());
    }

    std::vector<wxString> Played() const { return m_Player->m_Played; }

    // Stands in for a mouse click by calling the handlers directly, so they have run when this
    // returns. SetValue sends no event in wxWidgets, so the check box gets its event by hand; a
    // radio button is only marked and no handler hears of it. Anything else is treated as a
    // button. The enabled state is not looked at, so a disabled control's handler runs too.
    static void Click(wxWindow* control)
    {
        if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
            box->SetValue(!box->GetValue());
            wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
            event.SetInt(box->GetValue() ? 1 : 0);
            event.SetEventObject(box);
            box->GetEventHandler()->ProcessEvent(event);
            return;
        }
        if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
            radio->SetValue(true);
            return;
        }
        wxCommandEvent event(wxEVT_BUTTON, control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }

    // Not owned: the fake belongs to the sound player slot until TearDown exchanges it.
    CFakeSoundPlayer* m_Player = nullptr;
    // Holds the player that was installed before the test, so that TearDown can put it back.
    std::unique_ptr<CSoundPlayer> m_PreviousPlayer;
    wxString m_Folder;
    wxString m_Good;
    wxString m_Empty;
    wxString m_Cut;
    wxString m_Text;
    wxString m_Missing;
};

} // namespace

TEST_F(ContactAlertWindowsTest, OneWindowFollowsTheContactFromLogInToLogOff)
{
    OpenWithFriends();
    // Both events, the window and the update mark are on, so each later notice has a reason to
    // touch the window.
    Contact("bob")->SetAlertSettings(true, true, true, true, m_Good.utf8_string());

    Notify("bob", ServerNotice::PRESENCE_LOGGED_IN);
    CContactAlertDlg* alert = AlertOf("bob");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->IsShown());
    EXPECT_EQ(alert->GetTitle(), "bob (Contact Alert)");
    EXPECT_EQ(alert->GetParent(), m_Window.get());
    EXPECT_FALSE(alert->FindWindow(ID_ALERT_TIME)->GetLabel().empty());
    EXPECT_EQ(Played(), std::vector<wxString>{m_Good});

    struct Step
    {
        std::int32_t kind;
        const char* text;
    };
    // The chatty log-in gives the same text as a return, and a detached contact the same text as a
    // log-off. Neighbouring steps always differ in text, so a notice that was ignored would show
    // up as the previous step's text.
    const Step kSteps[] = {{ServerNotice::PRESENCE_AWAY, "bob went away."},
                           {ServerNotice::PRESENCE_RETURNED, "bob is available."},
                           {ServerNotice::PRESENCE_LOGGED_OFF, "bob logged off."},
                           {ServerNotice::PRESENCE_LOGGED_IN_CHATTY, "bob is available."},
                           {ServerNotice::PRESENCE_DETACHED, "bob logged off."}};
    for (const Step& step : kSteps) {
        Notify("bob", step.kind);
        // Comparing the pointers shows that the window was updated in place and not closed and
        // opened again. A failure stops the test, because alert could then point to a deleted
        // window.
        ASSERT_EQ(AlertOf("bob"), alert) << step.text << ": the same window";
        EXPECT_EQ(alert->GetAlertText(), step.text);
    }
    // Six notices have arrived by now, the log-in and five steps. Only the first one, which opened
    // the window, played bob.wav.
    EXPECT_EQ(Played().size(), 1u) << "an open window is only updated";

    // A quiet notice reaches no alert.
    auto notice = std::make_unique<ServerNotice>();
    notice->m_Kind = ServerNotice::PRESENCE_LOGGED_IN;
    notice->m_ContactId = Contact("bob")->GetUserId();
    // The last argument is 1 where Notify passes 0, and this marks the notice as quiet. The text
    // of the last step, set by PRESENCE_DETACHED, therefore stays although the notice reports a
    // log-in.
    PostPayloadEvent(m_Window.get(), EVT_SERVER_NOTIFY, std::move(notice), 1);
    PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(alert->GetAlertText(), "bob logged off.");
}

TEST_F(ContactAlertWindowsTest, WithoutUpdateTheOfflineNoticeClosesTheWindow)
{
    OpenWithFriends();
    // The fourth argument is off: the window is to be removed, not updated, when bob goes offline.
    Contact("bob")->SetAlertSettings(true, true, true, false, "");
    Notify("bob", ServerNotice::PRESENCE_LOGGED_IN);
    // The weak reference turns null when the window is really deleted. Deletion happens later in
    // the event loop, while the registry entry is gone straight after the notice; the two checks
    // below keep these moments apart.
    wxWeakRef<CContactAlertDlg> alert(AlertOf("bob"));
    ASSERT_TRUE(alert);
    Notify("bob", ServerNotice::PRESENCE_LOGGED_OFF);
    EXPECT_EQ(AlertOf("bob"), nullptr) << "out of the registry at once";
    ASSERT_TRUE(PumpUntil([&] { return !alert; }));
    // Going away or offline never opens one.
    Notify("bob", ServerNotice::PRESENCE_AWAY);
    // Both event marks are still on, yet neither of these notices is one that may open a window.
    Notify("bob", ServerNotice::PRESENCE_LOGGED_OFF);
    EXPECT_EQ(AlertOf("bob"), nullptr);
    // A login does again.
    Notify("bob", ServerNotice::PRESENCE_LOGGED_IN);
    EXPECT_NE(AlertOf("bob"), nullptr);
}

TEST_F(ContactAlertWindowsTest, SoundsPlayOnlyForFilesThatAreSounds)
{
    OpenWithFriends();
    struct Case
    {
        const char* name;
        wxString sound;
        bool window;
        bool played;
    };
    // The first case shows that the sound does not depend on the window. In the other four the
    // file cannot be played, and the window must open all the same.
    const Case kCases[] = {
        {"a sound without a window", m_Good, false, true},
        {"missing", m_Missing, true, false},
        {"empty", m_Empty, true, false},
        {"truncated", m_Cut, true, false},
        {"not a sound", m_Text, true, false},
    };
    for (const Case& c : kCases) {
        // The fake keeps adding to its list, so it is emptied for each case to make the count
        // below belong to one log-in.
        m_Player->m_Played.clear();
        Contact("carol")->SetAlertSettings(true, false, c.window, true, c.sound.utf8_string());
        Notify("carol", ServerNotice::PRESENCE_LOGGED_IN);
        EXPECT_EQ(AlertOf("carol") != nullptr, c.window) << c.name;
        EXPECT_EQ(Played().size(), c.played ? 1u : 0u) << c.name;
        // The update mark is on, so the log-off below would only change an open window's text and
        // leave it standing. The next case would then meet an open window, which is updated
        // without a sound, and would test nothing new.
        if (CContactAlertDlg* alert = AlertOf("carol"))
            alert->Destroy();
        Notify("carol", ServerNotice::PRESENCE_LOGGED_OFF);
    }
}

TEST_F(ContactAlertWindowsTest, WhileAwayWithSuppressionOnlyAnOpenWindowChanges)
{
    OpenWithFriends();
    // Set before any presence changes. It has no effect on bob's first log-in, because alice is
    // not away yet.
    m_Account->GetPreferences().m_Alerts.SetSuppressWhenAway(true);
    Contact("bob")->SetAlertSettings(true, true, true, true, m_Good.utf8_string());
    Contact("carol")->SetAlertSettings(true, true, true, true, m_Good.utf8_string());
    Notify("bob", ServerNotice::PRESENCE_LOGGED_IN);
    ASSERT_NE(AlertOf("bob"), nullptr);
    // Forgets the sound of bob's log-in, so the check for silence below covers only what happens
    // while alice is away.
    m_Player->m_Played.clear();

    // From here on alice herself is away. Bob's window was opened before and keeps following him,
    // while carol's log-in finds no open window and may neither open one nor play her sound.
    m_Window->RunCommand(ID_MAIN_PREVIOUS_AWAY);
    ASSERT_EQ(m_Account->GetPresenceState(), CClientCore::PRESENCE_AWAY);
    Notify("bob", ServerNotice::PRESENCE_AWAY);
    EXPECT_EQ(AlertOf("bob")->GetAlertText(), "bob went away.");
    Notify("bob", ServerNotice::PRESENCE_RETURNED);
    EXPECT_EQ(AlertOf("bob")->GetAlertText(), "bob is available.");
    Notify("carol", ServerNotice::PRESENCE_LOGGED_IN);
    EXPECT_EQ(AlertOf("carol"), nullptr);
    EXPECT_TRUE(Played().empty());

    // Without "SuppressWhenAway" the same login alerts.
    m_Account->GetPreferences().m_Alerts.SetSuppressWhenAway(false);
    // Alice is still away, so the preference is the only thing that has changed. Carol logs off
    // first so that the next notice is again a log-in from offline.
    Notify("carol", ServerNotice::PRESENCE_LOGGED_OFF);
    Notify("carol", ServerNotice::PRESENCE_LOGGED_IN);
    EXPECT_NE(AlertOf("carol"), nullptr);
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(ContactAlertWindowsTest, DisableThisAlertKeepsTheEventsButEndsWindowAndSound)
{
    OpenWithFriends();
    const ContactPtr bob = Contact("bob");
    bob->SetAlertSettings(true, true, true, true, m_Good.utf8_string());
    Notify("bob", ServerNotice::PRESENCE_LOGGED_IN);
    wxWeakRef<CContactAlertDlg> alert(AlertOf("bob"));
    ASSERT_TRUE(alert);
    // The box is ticked first and the window closed after it; the settings are checked once the
    // window is gone.
    Click(alert->GetDisableBox());
    Click(alert->FindWindow(ID_ALERT_CLOSE));
    ASSERT_TRUE(PumpUntil([&] { return !alert; }));
    // The window mark and the sound path are cleared, while the two events and the update mark
    // keep their values. The events then have nothing left to carry out.
    const CContactAlertSettings& settings = bob->GetAlertSettings();
    EXPECT_TRUE(settings.m_AlertOnline);
    EXPECT_TRUE(settings.m_AlertReturns);
    EXPECT_TRUE(settings.m_AlertUpdate);
    EXPECT_FALSE(settings.m_AlertWindow);
    EXPECT_TRUE(settings.m_AlertSound.empty());

    m_Player->m_Played.clear();
    Notify("bob", ServerNotice::PRESENCE_AWAY);
    // Bob's return is still a marked event, so this notice would alert if either the window or the
    // sound had survived.
    Notify("bob", ServerNotice::PRESENCE_RETURNED);
    EXPECT_EQ(AlertOf("bob"), nullptr);
    EXPECT_TRUE(Played().empty());
}

TEST_F(ContactAlertWindowsTest, SendMessageOpensTheConversationAndEscapeCloses)
{
    std::vector<std::string> opened;
    // Replaces the opening of a conversation by a record of how it was asked for. The text is
    // built from the arguments: show, userOpened and the main window as owner each add their own
    // words, so one comparison covers all of them.
    GetContactWindowServices().m_OpenConversation = [&](CClientCore&, const ContactPtr& contact, bool show,
                                                        bool userOpened, wxWindow* owner) {
        opened.push_back(contact->GetAlias() + (show ? " shown" : "") + (userOpened ? " by the user" : "") +
                         (owner == m_Window.get() ? " from the main window" : ""));
        return true;
    };
    OpenWithFriends();
    Contact("bob")->SetAlertSettings(true, false, true, false, "");
    Notify("bob", ServerNotice::PRESENCE_LOGGED_IN);
    wxWeakRef<CContactAlertDlg> alert(AlertOf("bob"));
    ASSERT_TRUE(alert);
    Click(alert->FindWindow(ID_ALERT_SEND_MESSAGE));
    EXPECT_EQ(opened, std::vector<std::string>{"bob shown by the user from the main window"});
    // Sending a message also closes the alert. It is deleted later, so the test has to pump for
    // it.
    ASSERT_TRUE(PumpUntil([&] { return !alert; }));

    // Bob goes offline and comes back to get a second alert window for the Escape part.
    Notify("bob", ServerNotice::PRESENCE_LOGGED_OFF);
    Notify("bob", ServerNotice::PRESENCE_LOGGED_IN);
    alert = AlertOf("bob");
    ASSERT_TRUE(alert);
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    // The key starts at the close button, as it would with the focus there. A wxEVT_CHAR_HOOK
    // event travels up through the parents, so the alert window can act on it.
    escape.SetEventObject(alert->FindWindow(ID_ALERT_CLOSE));
    alert->FindWindow(ID_ALERT_CLOSE)->GetEventHandler()->ProcessEvent(escape);
    ASSERT_TRUE(PumpUntil([&] { return !alert; }));
}

TEST_F(ContactAlertWindowsTest, SettingsWindowEnablesChoosesPreviewsAndSavesForAContact)
{
    std::vector<std::string> asked;
    // Plays the part of the file dialog's result. As long as it is empty the choice counts as
    // cancelled; the hook captures it by reference, so later assignments change the next answer.
    wxString answer;
    ContactAlertEnvironment().m_ChooseFile = [&](wxWindow*, const wxString& title, const wxString& folder,
                                                 const wxString& filter) {
        asked.push_back((title + " | " + folder + " | " + filter).utf8_string());
        return answer;
    };
    OpenWithFriends();
    Select(Contact("bob"));
    wxCommandEvent command(wxEVT_MENU, ID_CONTACT_CUSTOM_ALERT);
    Tree()->GetEventHandler()->ProcessEvent(command);
    CContactAlertSetDlg* settings = FindContactAlertSetDlg(kAlice, Contact("bob")->GetUserId());
    ASSERT_NE(settings, nullptr) << "the tree's item opens it";
    EXPECT_EQ(settings->GetTitle(), "Custom Alerts for bob (alice)");
    EXPECT_EQ(settings->FindWindow(ID_ALERT_SET_WHEN)->GetLabel(), "When bob...");
    EXPECT_EQ(settings->FindWindow(ID_ALERT_SET_OFFLINE_TEXT)->GetLabel(), "If bob goes offline...");
    EXPECT_EQ(wxDynamicCast(settings->FindWindow(ID_ALERT_SET_PATH), CPathLabel)->GetShownText(), "None specified");

    const auto enabled = [&](int id) { return settings->FindWindow(id)->IsEnabled(); };
    const auto control = [&](int id) { return settings->FindWindow(id); };
    // Bob has no event marked yet, so neither way of alerting can be chosen.
    EXPECT_FALSE(enabled(ID_ALERT_SET_WINDOW));
    EXPECT_FALSE(enabled(ID_ALERT_SET_SOUND));
    // The controls depend on each other in steps: an event enables the window and sound boxes, the
    // window box enables the choice between update and remove, and the sound box enables the path
    // and the browse button.
    Click(control(ID_ALERT_SET_ONLINE));
    EXPECT_TRUE(enabled(ID_ALERT_SET_WINDOW));
    EXPECT_TRUE(enabled(ID_ALERT_SET_SOUND));
    EXPECT_FALSE(enabled(ID_ALERT_SET_UPDATE));
    EXPECT_FALSE(enabled(ID_ALERT_SET_BROWSE));
    Click(control(ID_ALERT_SET_WINDOW));
    EXPECT_TRUE(enabled(ID_ALERT_SET_UPDATE));
    EXPECT_TRUE(enabled(ID_ALERT_SET_REMOVE));
    Click(control(ID_ALERT_SET_SOUND));
    EXPECT_TRUE(enabled(ID_ALERT_SET_BROWSE));
    EXPECT_TRUE(enabled(ID_ALERT_SET_PATH));
    EXPECT_FALSE(enabled(ID_ALERT_SET_PREVIEW)) << "no file yet";

    // Cancelled: nothing changes. A file that is no sound cannot be previewed; a sound can.
    Click(control(ID_ALERT_SET_BROWSE));
    EXPECT_EQ(settings->GetSoundPath(), "");
    // The path is accepted although the file is no sound. Only the preview stays disabled, so
    // choosing a file and being able to play it are separate checks.
    answer = m_Text;
    Click(control(ID_ALERT_SET_BROWSE));
    EXPECT_EQ(settings->GetSoundPath(), m_Text);
    EXPECT_FALSE(enabled(ID_ALERT_SET_PREVIEW));
    // Click runs the handler even though the button is disabled. The list of played sounds below
    // holds only bob.wav, so the handler itself refuses the text file.
    Click(control(ID_ALERT_SET_PREVIEW));
    answer = m_Good;
    Click(control(ID_ALERT_SET_BROWSE));
    EXPECT_TRUE(enabled(ID_ALERT_SET_PREVIEW));
    Click(control(ID_ALERT_SET_PREVIEW));
    EXPECT_EQ(Played(), std::vector<wxString>{m_Good});
    // One entry for each use of the browse button: the cancelled one, text.WAV and bob.wav.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "Select Sound |  | WAV files (*.wav)|*.wav;*.WAV");
    EXPECT_EQ(asked[2], ("Select Sound | " + m_Folder + " | WAV files (*.wav)|*.wav;*.WAV").utf8_string())
        << "it starts in the folder of the current file";

    // Turning the only event off disables both ways but keeps their marks.
    Click(control(ID_ALERT_SET_ONLINE));
    EXPECT_FALSE(enabled(ID_ALERT_SET_WINDOW));
    EXPECT_FALSE(enabled(ID_ALERT_SET_PREVIEW));
    // A marked event makes the kept marks usable again, and the remove choice then turns the
    // update mark off. Saving should thus give returns, window and sound without online and
    // update.
    Click(control(ID_ALERT_SET_RETURNS));
    Click(control(ID_ALERT_SET_REMOVE));

    // A second request raises the same window.
    ShowContactAlertSetDlg(m_Window.get(), *m_Account, Contact("bob"), std::string());
    EXPECT_EQ(FindContactAlertSetDlg(kAlice, Contact("bob")->GetUserId()), settings);

    // Saving deletes the window, so settings and the two lambdas that use it must not be touched
    // after the wait below.
    wxWeakRef<CContactAlertSetDlg> alive(settings);
    Click(control(ID_ALERT_SET_SAVE));
    ASSERT_TRUE(PumpUntil([&] { return !alive; }));
    const CContactAlertSettings& saved = Contact("bob")->GetAlertSettings();
    EXPECT_FALSE(saved.m_AlertOnline);
    EXPECT_TRUE(saved.m_AlertReturns);
    EXPECT_TRUE(saved.m_AlertWindow);
    EXPECT_FALSE(saved.m_AlertUpdate);
    EXPECT_EQ(saved.m_AlertSound, m_Good.utf8_string());
    // The registry entry is gone too, so another request would build a new window from the saved
    // settings.
    EXPECT_EQ(FindContactAlertSetDlg(kAlice, Contact("bob")->GetUserId()), nullptr);
}

TEST_F(ContactAlertWindowsTest, SaveStoresDisabledMarksAndNoSoundWhenUnchecked)
{
    OpenWithFriends();
    // No event is marked, but the window and update marks are, and the sound path leads to no
    // file. Such a record shows which marks survive being disabled.
    Contact("bob")->SetAlertSettings(false, false, true, true, m_Missing.utf8_string());
    ShowContactAlertSetDlg(m_Window.get(), *m_Account, Contact("bob"), std::string());
    CContactAlertSetDlg* settings = FindContactAlertSetDlg(kAlice, Contact("bob")->GetUserId());
    ASSERT_NE(settings, nullptr);
    auto* window = wxDynamicCast(settings->FindWindow(ID_ALERT_SET_WINDOW), wxCheckBox);
    EXPECT_TRUE(window->GetValue());
    EXPECT_FALSE(window->IsEnabled());
    EXPECT_FALSE(wxDynamicCast(settings->FindWindow(ID_ALERT_SET_SOUND), wxCheckBox)->GetValue())
        << "the file does not exist";
    EXPECT_TRUE(wxDynamicCast(settings->FindWindow(ID_ALERT_SET_UPDATE), wxRadioButton)->GetValue());
    Click(settings->FindWindow(ID_ALERT_SET_SAVE));
    // The settings can be read without pumping, because Click calls the save handler directly.
    const CContactAlertSettings& saved = Contact("bob")->GetAlertSettings();
    EXPECT_TRUE(saved.m_AlertWindow) << "saved as it stands";
    EXPECT_TRUE(saved.m_AlertUpdate);
    // The sound box was unticked when the window opened, so saving drops the path of the missing
    // file even though nobody touched the box.
    EXPECT_TRUE(saved.m_AlertSound.empty());
}

TEST_F(ContactAlertWindowsTest, GroupSettingsShowWhatTheMembersShareAndSaveToAll)
{
    OpenWithFriends();
    // Bob and carol agree on everything except the return event. Dave is in the other group and
    // has nothing set.
    Contact("bob")->SetAlertSettings(true, true, false, true, m_Good.utf8_string());
    Contact("carol")->SetAlertSettings(true, false, false, true, m_Good.utf8_string());
    Contact("dave")->SetAlertSettings(false, false, false, false, "");

    Select(Group("Friends"));
    wxCommandEvent command(wxEVT_MENU, ID_CONTACT_CUSTOM_ALERT);
    Tree()->GetEventHandler()->ProcessEvent(command);
    // A null contact together with a group name asks for the group's settings. The tree command
    // above has already opened one such window, so this makes a second.
    ShowContactAlertSetDlg(m_Window.get(), *m_Account, nullptr, "Friends");
    std::vector<CContactAlertSetDlg*> windows;
    for (wxWindow* child : m_Window->GetChildren())
        if (auto* settings = dynamic_cast<CContactAlertSetDlg*>(child))
            windows.push_back(settings);
    ASSERT_EQ(windows.size(), 2u) << "group windows are not registered: each request opens one";
    // Children are kept in the order they were created, so this is the window opened by the tree
    // command.
    CContactAlertSetDlg* settings = windows.front();
    EXPECT_EQ(settings->GetGroupName(), "Friends");
    EXPECT_EQ(settings->GetTitle(), "Custom Alerts for Friends (alice)");
    EXPECT_EQ(settings->FindWindow(ID_ALERT_SET_WHEN)->GetLabel(), "When someone in group Friends...");
    EXPECT_EQ(settings->FindWindow(ID_ALERT_SET_OFFLINE_TEXT)->GetLabel(), "If that person goes offline...");
    const auto checked = [&](int id) { return wxDynamicCast(settings->FindWindow(id), wxCheckBox)->GetValue(); };
    EXPECT_TRUE(checked(ID_ALERT_SET_ONLINE));
    // Bob has this mark and carol has not. A value that is not shared is shown as off, and saving
    // writes that to both: bob loses his return event below.
    EXPECT_FALSE(checked(ID_ALERT_SET_RETURNS)) << "the members differ";
    EXPECT_TRUE(checked(ID_ALERT_SET_SOUND));
    EXPECT_EQ(settings->GetSoundPath(), m_Good);

    // Only the window mark is changed by hand. The rest is saved as the window showed it, online
    // and bob.wav being on for both members.
    Click(settings->FindWindow(ID_ALERT_SET_WINDOW));
    Click(settings->FindWindow(ID_ALERT_SET_SAVE));
    for (const char* member : {"bob", "carol"}) {
        const CContactAlertSettings& saved = Contact(member)->GetAlertSettings();
        EXPECT_TRUE(saved.m_AlertOnline) << member;
        EXPECT_FALSE(saved.m_AlertReturns) << member;
        EXPECT_TRUE(saved.m_AlertWindow) << member;
        EXPECT_EQ(saved.m_AlertSound, m_Good.utf8_string()) << member;
    }
    EXPECT_TRUE(Contact("dave")->GetAlertSettings().IsCleared()) << "another group";
}
