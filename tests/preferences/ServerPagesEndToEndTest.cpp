// The three server pages against the test server with a real login from the login window: a
// password changed on the page is the one the next login needs (the old one refused), the login
// window's remembered entry takes it, and detached login accepts it; the contact settings and the
// offline e-mail record reach the server byte for byte (the server's own decoding) and are there
// again when their pages open anew.
#include "tests/contacts/LoginSessionFixture.h"

#include "layouts/ContactLayouts.h"
#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/PreferencesDlg.h"
#include "preferences/PreferencesPrompts.h"
#include "session/LoginWindowRules.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <fstream>
#include <iterator>

using TestSupport::CTestContactService;
using TestSupport::PumpUntil;
using TestSupport::ServerContactSettings;
using TestSupport::ServerOfflineEmail;

namespace {

// The id robin is registered under in the fixture; the account, its main window and its records on
// the server are all looked up by it.
constexpr std::int32_t kRobin = 1201;
// The text both fetching pages show once the server's answer has arrived. The tests wait for it
// before they read or change a control, because until then the boxes and fields do not hold the
// server's values.
constexpr char kMakeChanges[] = "Please make any changes and press \"Send to Server\" when finished";

// Works the pages through their real controls, found by id under m_Host. OpenPage must therefore
// run before any helper that reads, types or clicks, and again after the window has been closed.
class ServerPagesEndToEndTest : public LoginSessionFixture
{
protected:
    ServerPagesEndToEndTest() : LoginSessionFixture({{"robin", kRobin}}) {}

    void SetUp() override
    {
        LoginSessionFixture::SetUp();
        InstallPreferencesWindow();
        m_Config->Write("/ShowDetachedLogin", true);
        // The prompts are shared by the whole program, so they are kept here before one is
        // replaced and TearDown can put them back.
        m_SavedPrompts = GetPreferencesPrompts();
        // Answers No to each question instead of opening a modal dialog that nobody would close.
        // For a page with changes not sent, No means it is left and the changes are dropped.
        GetPreferencesPrompts().m_AskYesNo = [](wxWindow*, const wxString&, const wxString&, long) { return false; };
    }
    void TearDown() override
    {
        // A test may end with robin logged off, so the account is looked up and not assumed. The
        // window goes before the base class takes down the session it shows.
        if (CClientCore* account = FindClientCore(kRobin))
            ClosePreferencesDlg(account);
        // Restored after the window has closed, so that a question raised by closing still gets
        // the test's answer.
        GetPreferencesPrompts() = m_SavedPrompts;
        LoginSessionFixture::TearDown();
    }

    // Logs in from the login window with the password given, remembering it.
    void StartLoginWith(const std::string& password, bool detached = false)
    {
        // Both the attached and the detached login start from here. The call only begins a login
        // over the network, so callers pump events until the main window or a refusal shows.
        CLoginFrame* frame = ShowLoginFrame(false, true);
        frame->GetUsernameBox()->SetValue("robin");
        frame->GetPasswordField()->SetValue(wxString::FromUTF8(password));
        // Without the tick there would be no remembered entry for a password change to update, nor
        // one for the detached login to check against.
        frame->GetRememberBox()->SetValue(true);
        // A missing box is passed over without a failure, so a detached login would then run as an
        // ordinary one; the IsDetached checks in the test tell the two apart.
        if (frame->GetDetachedBox())
            frame->GetDetachedBox()->SetValue(detached);
        frame->StartLogin();
    }
    void LogOff()
    {
        Window(kRobin)->RunCommand(ID_MAIN_LOG_OFF);
        // Waits for both halves: the account must be gone, or a later wait for a new login could
        // be met by the old one, and the login window must be back for the next attempt.
        ASSERT_TRUE(PumpUntil([] { return FindClientCore(kRobin) == nullptr && GetLoginFrame() != nullptr; }));
    }

    CPreferencesDlg* OpenPage(const wxString& name)
    {
        CClientCore* account = FindClientCore(kRobin);
        CPreferencesDlg* dialog = ShowPreferencesDlg(account, Window(kRobin));
        dialog->GetTree()->SelectItem(dialog->FindItem(name));
        // Fetched on each call, because a window that was closed and opened again has a new host
        // panel and the old pointer would be stale.
        m_Host = dialog->GetHostPanel();
        return dialog;
    }
    std::string StatusLine() const
    {
        auto* status = wxDynamicCast(m_Host->FindWindow(ID_SERVER_PAGE_STATUS), wxStaticText);
        // A missing label reads as empty text, so a wait on it runs out and reports a failure
        // instead of crashing.
        return status ? status->GetLabel().utf8_string() : std::string();
    }
    bool WaitForStatus(const std::string& text)
    {
        const bool shown = PumpUntil([&] { return StatusLine() == text; });
        // Adds what the line really said to the failure. It is an EXPECT because an ASSERT cannot
        // be used in a function that returns a value; callers that must stop wrap the result in
        // ASSERT_TRUE.
        EXPECT_TRUE(shown) << "the status line says: " << StatusLine();
        return shown;
    }
    void Type(int id, const std::string& text)
    {
        auto* field = wxDynamicCast(m_Host->FindWindow(id), wxTextCtrl);
        ASSERT_TRUE(field) << id;
        // SetValue sends the text event that typing would, which the pages rely on to check input;
        // ChangeValue would not.
        field->SetValue(wxString::FromUTF8(text));
    }
    std::string Text(int id) const
    {
        auto* field = wxDynamicCast(m_Host->FindWindow(id), wxTextCtrl);
        return field ? field->GetValue().utf8_string() : std::string();
    }
    wxCheckBox* Box(int id) const { return wxDynamicCast(m_Host->FindWindow(id), wxCheckBox); }
    void Tick(int id, bool on)
    {
        wxCheckBox* box = Box(id);
        ASSERT_TRUE(box) << id;
        box->SetValue(on);
        // SetValue on a check box sends no event, so the click is built by hand and processed at
        // once, letting the page react before the helper returns.
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetEventObject(box);
        click.SetInt(on);
        box->GetEventHandler()->ProcessEvent(click);
    }
    void Choose(int id, int choice)
    {
        auto* radio = wxDynamicCast(m_Host->FindWindow(id), wxRadioBox);
        ASSERT_TRUE(radio) << id;
        // SetSelection sends no event either; the choice counts when the page reads the box to
        // build its record.
        radio->SetSelection(choice);
    }
    void Click(int id)
    {
        wxWindow* button = m_Host->FindWindow(id);
        // An event given straight to the handler would be processed for a disabled button too, so
        // the check keeps the test to clicks a user could make.
        ASSERT_TRUE(button && button->IsEnabled()) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    void ChangePassword(const std::string& current, const std::string& next)
    {
        OpenPage("Password");
        // The current password has to come first: the page opens the two new fields once it
        // matches the account's.
        Type(ID_PASSWORD_PAGE_CURRENT, current);
        Type(ID_PASSWORD_PAGE_NEW, next);
        Type(ID_PASSWORD_PAGE_CONFIRM, next);
        Click(ID_PASSWORD_PAGE_SEND);
        // Typing replaces the status line, so the success text of an earlier change cannot satisfy
        // this wait. The reply must be in before a second change starts, as that one gives the new
        // password as the current one.
        WaitForStatus("Password Change Successful");
    }

    std::string Stored(const std::string& key) const { return m_Config->Read(wxString::FromUTF8(key)).utf8_string(); }

    // Belongs to the preferences window; null until OpenPage has run.
    wxWindow* m_Host = nullptr;
    CPreferencesPrompts m_SavedPrompts;
};

TEST_F(ServerPagesEndToEndTest, ThePasswordChangedOnThePageIsTheOneTheNextLoginNeeds)
{
    StartLoginWith("pw");
    ASSERT_TRUE(PumpUntil([] { return Window(kRobin) && Window(kRobin)->IsContactListEnabled(); }));
    // Exactly 20 characters, the most a password field holds, so its record has no room for
    // filling zeros.
    const std::string twenty = "Twenty-Characters-20";
    ChangePassword("pw", "birch");
    // Naming birch as the current password also shows that the page now checks against the changed
    // password, not the one used at login.
    ChangePassword("birch", twenty);

    // The server deciphered what it was sent with the session key of this login.
    std::vector<std::uint8_t> five = {'b', 'i', 'r', 'c', 'h'};
    // Five letters followed by 15 zeros make the fixed 20-byte record.
    five.resize(20, 0);
    EXPECT_EQ(m_Service.GetPasswordRecords(kRobin),
              (std::vector<std::vector<std::uint8_t>>{five, std::vector<std::uint8_t>(twenty.begin(), twenty.end())}));
    EXPECT_EQ(FindClientCore(kRobin)->GetPassword(), twenty);
    // Where the login window remembers the user, its entry holds the new password.
    EXPECT_TRUE(LoginRules::CheckPasswordVerifier(Stored("/_UserList/robin"), twenty));
    EXPECT_FALSE(LoginRules::CheckPasswordVerifier(Stored("/_UserList/robin"), "pw"));
    // The user id entry is checked with the password too, so it has to be rewritten along with the
    // password entry.
    EXPECT_TRUE(LoginRules::CheckUserIdVerifier(Stored("/_IDList/robin"), twenty, kRobin));
    EXPECT_EQ(GetSecretStore().Lookup("robin"), twenty);
    // The settings file never holds the password itself.
    m_Config->Flush();
    std::ifstream file(m_Path);
    const std::string settings((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Proves the file was written and read. Without this, an empty or missing file would pass the
    // next check.
    EXPECT_NE(settings.find("_UserList"), std::string::npos);
    EXPECT_EQ(settings.find(twenty), std::string::npos);

    LogOff();
    // The old password is refused now.
    StartLoginWith("pw");
    ASSERT_TRUE(PumpUntil([] {
        return GetLoginFrame() && GetLoginFrame()->GetStatusBar()->GetStatusText() == "Invalid user or password";
    }));
    // The message can appear before the attempt has wound up, and the next login must not start
    // while this one is under way.
    EXPECT_TRUE(PumpUntil([] { return !GetLoginFrame()->IsLoginUnderWay(); }));
    EXPECT_EQ(FindClientCore(kRobin), nullptr);
    // The new one logs in.
    StartLoginWith(twenty);
    ASSERT_TRUE(PumpUntil([] { return Window(kRobin) && Window(kRobin)->IsContactListEnabled(); }));
    EXPECT_FALSE(FindClientCore(kRobin)->IsDetached());
    LogOff();

    // Detached login checks what is typed against the stored entry: the old one fails, the new one passes.
    m_Errors.clear();
    // The callback below holds this string by reference, so assigning to it later changes the
    // answer without installing another callback.
    std::string typed = "pw";
    GetLoginFrameServices().m_AskVerifyPassword = [&typed](wxWindow*) { return wxString::FromUTF8(typed); };
    StartLoginWith(twenty, true);
    // Checked without pumping events, since the verification is done inside StartLogin. The
    // password field held the right password; what failed was the one given to the verification
    // prompt.
    EXPECT_EQ(m_Errors, std::vector<std::string>{"Error: Password Verification Failed"});
    typed = twenty;
    // Emptied so that the next check sees errors of the second attempt alone.
    m_Errors.clear();
    StartLoginWith(twenty, true);
    EXPECT_TRUE(m_Errors.empty());
    ASSERT_TRUE(PumpUntil([] { return FindClientCore(kRobin) != nullptr && Window(kRobin) != nullptr; }));
    EXPECT_TRUE(FindClientCore(kRobin)->IsDetached());
}

TEST_F(ServerPagesEndToEndTest, ContactSettingsReachTheServerAndAreThereWhenThePageOpensAgain)
{
    ASSERT_TRUE(LogIn("robin", kRobin));
    CPreferencesDlg* dialog = OpenPage("Contacts");
    ASSERT_TRUE(WaitForStatus(kMakeChanges));
    // The server's defaults: no super buddy, notifications on; the account is not whitelisted.
    EXPECT_FALSE(Box(ID_CONTACTS_PAGE_SUPER_BUDDY)->GetValue());
    EXPECT_TRUE(Box(ID_CONTACTS_PAGE_NOTIFY)->GetValue());
    EXPECT_FALSE(Box(ID_CONTACTS_PAGE_WHITELIST)->GetValue());
    // All three boxes are turned away from their defaults, so a setting that was not sent could
    // not pass for one that was.
    Tick(ID_CONTACTS_PAGE_SUPER_BUDDY, true);
    Tick(ID_CONTACTS_PAGE_NOTIFY, false);
    Tick(ID_CONTACTS_PAGE_WHITELIST, true);
    Click(ID_SERVER_PAGE_SEND);
    ASSERT_TRUE(WaitForStatus("Updating contact list preferences succeeded"));

    // The status line is the client's view; what the server has noted down is waited for
    // separately.
    ASSERT_TRUE(PumpUntil([this] { return !m_Service.GetWrites(1620).empty(); }));
    // Three records of 12 bytes in sending order: super buddy, notification, whitelist. The number
    // stands low byte first at offset 4, so 0x02, 0x02 is 2 + 2 * 256 = 514, and the others are
    // 516 and 517; the letter is at offset 8.
    const std::vector<std::uint8_t> expected = {
        0, 0, 0, 0, 0x02, 0x02, 0, 0, 'Y', 0, 0, 0, //
        0, 0, 0, 0, 0x04, 0x02, 0, 0, 'N', 0, 0, 0, //
        0, 0, 0, 0, 0x05, 0x02, 0, 0, 'Y', 0, 0, 0,
    };
    EXPECT_EQ(m_Service.GetWrites(1620).back(), expected);
    const ServerContactSettings settings = m_Service.GetContactSettings(kRobin);
    EXPECT_EQ(settings.SuperBuddy, 'Y');
    EXPECT_EQ(settings.AddNotification, 'N');
    EXPECT_TRUE(settings.Whitelist);
    EXPECT_TRUE(FindClientCore(kRobin)->IsWhitelist());

    // Another page and back, then the window closed and opened again.
    dialog->GetTree()->SelectItem(dialog->FindItem("Server"));
    OpenPage("Contacts");
    ASSERT_TRUE(WaitForStatus(kMakeChanges));
    EXPECT_TRUE(Box(ID_CONTACTS_PAGE_SUPER_BUDDY)->GetValue());
    EXPECT_FALSE(Box(ID_CONTACTS_PAGE_NOTIFY)->GetValue());
    // The fetch brings two letters, for super buddy and notification, so this tick comes from the
    // account and not from the reply.
    EXPECT_TRUE(Box(ID_CONTACTS_PAGE_WHITELIST)->GetValue());
    ClosePreferencesDlg(FindClientCore(kRobin));
    // Closing saved the account's settings, the whitelist among them.
    EXPECT_TRUE(m_Config->ReadBool("/robin/Whitelist", false));
    OpenPage("Contacts");
    ASSERT_TRUE(WaitForStatus(kMakeChanges));
    EXPECT_TRUE(Box(ID_CONTACTS_PAGE_SUPER_BUDDY)->GetValue());
    EXPECT_TRUE(Box(ID_CONTACTS_PAGE_WHITELIST)->GetValue());
}

TEST_F(ServerPagesEndToEndTest, ARefusedSettingEndsTheUpdateAndOnlyWhatWasAcceptedIsKnown)
{
    // The server takes the super-buddy record and refuses the add notification.
    m_Service.SetSettingStatuses({0, 5});
    ASSERT_TRUE(LogIn("robin", kRobin));
    CPreferencesDlg* dialog = OpenPage("Contacts");
    ASSERT_TRUE(WaitForStatus(kMakeChanges));
    Tick(ID_CONTACTS_PAGE_SUPER_BUDDY, true);
    Tick(ID_CONTACTS_PAGE_NOTIFY, false);
    Tick(ID_CONTACTS_PAGE_WHITELIST, true);
    Click(ID_SERVER_PAGE_SEND);
    ASSERT_TRUE(WaitForStatus("Updating contact list preferences is disabled by your Talvera Administrator"));
    EXPECT_FALSE(m_Host->FindWindow(ID_SERVER_PAGE_SEND)->IsEnabled());
    // The record for super buddy was answered 0 and the notification 5, and a further record goes
    // out only after a 0. That leaves two records of 12 bytes, 24 in all.
    ASSERT_TRUE(PumpUntil([this] { return !m_Service.GetWrites(1620).empty(); }));
    EXPECT_EQ(m_Service.GetWrites(1620).back().size(), 24u); // the whitelist record never went out
    const ServerContactSettings settings = m_Service.GetContactSettings(kRobin);
    EXPECT_EQ(settings.SuperBuddy, 'Y');
    // Still the server's default, as the refused record changed nothing.
    EXPECT_EQ(settings.AddNotification, 'Y');
    EXPECT_FALSE(settings.Whitelist);
    // The account takes the whitelist over when all three records have been accepted, so it stays
    // off although the box was ticked.
    EXPECT_FALSE(FindClientCore(kRobin)->IsWhitelist());
    // Nothing can be sent from here, so leaving asks nothing.
    dialog->GetTree()->SelectItem(dialog->FindItem("Server"));
    EXPECT_EQ(dialog->GetSelectedPageName(), "Server");
}

TEST_F(ServerPagesEndToEndTest, TheOfflineEmailRecordReachesTheServerAndIsThereWhenThePageOpensAgain)
{
    ASSERT_TRUE(LogIn("robin", kRobin));
    CPreferencesDlg* dialog = OpenPage("Offline E-mail");
    ASSERT_TRUE(WaitForStatus(kMakeChanges));
    EXPECT_FALSE(Box(ID_OFFLINE_EMAIL_ENABLE)->GetValue());
    const std::string recipient = std::string(48, 'r') + "@example.org.uk"; // 63 + 1
    const std::string longest = recipient + "x";
    // Guards the arithmetic above: 48 letters, 15 characters from the @ on and the x make 64, the
    // longest recipient the field takes.
    ASSERT_EQ(longest.size(), 64u);
    Tick(ID_OFFLINE_EMAIL_ENABLE, true);
    Choose(ID_OFFLINE_EMAIL_WHOSE, 1);
    Choose(ID_OFFLINE_EMAIL_FORMAT, 1);
    Type(ID_OFFLINE_EMAIL_RECIPIENT, longest);
    Type(ID_OFFLINE_EMAIL_SENDER, "talvera@harbour.example");
    Type(ID_OFFLINE_EMAIL_SUBJECT, "Messages while you were out");
    Type(ID_OFFLINE_EMAIL_MAX_DAILY, "20");
    // Not a number, so it is sent as 0; the reopened page shows that 0 and not the letters.
    Type(ID_OFFLINE_EMAIL_COUNT, "abc");
    Click(ID_SERVER_PAGE_SEND);
    ASSERT_TRUE(WaitForStatus("Updating your offline email preferences succeeded"));

    const std::vector<std::uint8_t> stored = m_Service.GetOfflineEmail(kRobin);
    ASSERT_EQ(stored.size(), 144u);
    const ServerOfflineEmail seen = CTestContactService::DecodeOfflineEmail(stored);
    EXPECT_EQ(seen.Enabled, 'Y');
    // The second choice of each radio box, index 1, travels as a letter: B here and D for the
    // format.
    EXPECT_EQ(seen.Whose, 'B');
    EXPECT_EQ(seen.Format, 'D');
    EXPECT_EQ(seen.Recipient, longest);
    // 64 characters and the closing zero take 65 bytes, so the recipient runs from offset 69 to
    // 133.
    EXPECT_EQ(stored[133], 0); // its zero in the field's last byte
    EXPECT_EQ(seen.Sender, "talvera@harbour.example");
    EXPECT_EQ(seen.Subject, "Messages while you were out");
    EXPECT_EQ(seen.MaxPerDay, 20);
    EXPECT_EQ(seen.Count, 0);

    dialog->GetTree()->SelectItem(dialog->FindItem("Contacts"));
    OpenPage("Offline E-mail");
    ASSERT_TRUE(WaitForStatus(kMakeChanges));
    EXPECT_TRUE(Box(ID_OFFLINE_EMAIL_ENABLE)->GetValue());
    EXPECT_EQ(wxDynamicCast(m_Host->FindWindow(ID_OFFLINE_EMAIL_WHOSE), wxRadioBox)->GetSelection(), 1);
    EXPECT_EQ(wxDynamicCast(m_Host->FindWindow(ID_OFFLINE_EMAIL_FORMAT), wxRadioBox)->GetSelection(), 1);
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_RECIPIENT), longest);
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_SUBJECT), "Messages while you were out");
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_MAX_DAILY), "20");
    // Shows that the page was filled from the server's record and not from what had been typed.
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_COUNT), "0");
}

} // namespace
