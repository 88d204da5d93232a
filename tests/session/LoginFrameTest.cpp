// The login window against the test server: logging in by hand, completion, remembered
// passwords (never in the settings file), automatic login, detached login and its refusals, a
// second login of the same user, failures and the tray menu.
#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "core/ErrorMessage.h"
#include "core/ModalWindows.h"
#include "core/PersistentFrame.h"
#include "core/SecretStore.h"
#include "layouts/SessionLayouts.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/DialUpDlg.h"
#include "session/DialUpService.h"
#include "session/LoginFrame.h"
#include "session/LoginTrayIcon.h"
#include "session/LoginWindowRules.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"
#include "support/EventPump.h"
#include "support/FakeSecretStore.h"
#include "support/TestServer.h"
#include "support/WindowFocus.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialup.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Answers the session prompts without opening a window, so a test cannot block on a box nobody is
// there to close: titles of plain messages are collected as UTF-8, yes/no questions get yes, and
// the version and timed messages are dropped.
class CSilentPrompts : public CSessionPrompts
{
public:
    void ShowMessage(wxEvtHandler*, const wxString& title, const wxString&, EIcon) override
    {
        m_Titles.push_back(title.utf8_string());
    }
    bool AskYesNo(wxEvtHandler*, const wxString&, const wxString&) override { return true; }
    void ShowNewVersion(wxEvtHandler*, const CClientCore&, const wxString&, const wxString&) override {}
    void ShowTimedMessage(wxEvtHandler*, const wxString&, const wxString&, int) override {}
    std::vector<std::string> m_Titles;
};

// Swaps process-wide state for test doubles around each test: the server port, the global
// configuration, the secret store, the prompts, the error handler, the login window's services and
// the tray flag. SetUp keeps what it needs to put back and TearDown restores it, so anything new
// replaced in SetUp needs its counterpart there. A test that needs other behaviour changes one
// service after SetUp and before it makes the frame or starts the login.
class LoginFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server has to run before the rest of SetUp, because its port and its public key are
        // read from it below.
        ASSERT_TRUE(m_Server.Start());
        m_Server.AddUser({"Alice", "wonderland", 101, {}});
        m_Server.AddUser({"albatross", "lantern", 303, {}});
        SetLoginServerPortOverride(m_Server.GetPort());

        // A real file on disk is needed rather than a configuration in memory, since FileBytes
        // reads back what was actually written.
        m_Path = wxFileName::CreateTempFileName("talvera-login").utf8_string();
        m_Config = new wxFileConfig(wxString(), wxString(), wxString::FromUTF8(m_Path), wxString(),
                                    wxCONFIG_USE_LOCAL_FILE);
        m_Config->Write("/TalveraServer", "127.0.0.1");
        m_Config->Flush();
        // wxConfigBase::Set hands back the former object without deleting it, so the fixture now
        // owns both: the former one is put back in TearDown and m_Config is deleted there.
        m_PreviousConfig = wxConfigBase::Set(m_Config);

        auto secrets = std::make_unique<CFakeSecretStore>();
        // The plain pointer is taken before the ownership moves to the global store. It stays
        // usable until TearDown installs the previous store again.
        m_Secrets = secrets.get();
        m_PreviousSecrets = SetSecretStore(std::move(secrets));
        auto prompts = std::make_unique<CSilentPrompts>();
        m_Prompts = prompts.get();
        SetSessionPrompts(std::move(prompts));
        // The handler captures the fixture, so it must be replaced before the fixture is
        // destroyed. Only captions are kept; the tests tell the errors apart by them.
        m_PreviousErrorHandler = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString&) {
            m_Errors.push_back(caption.utf8_string());
        });
        m_TrayWasEnabled = GetApplicationState().m_TrayIconEnabled;
        // Off by default, so that only the tray test creates an icon; the former value comes back
        // in TearDown.
        GetApplicationState().m_TrayIconEnabled = false;

        CLoginFrameServices& services = GetLoginFrameServices();
        // Starting from a fresh object drops the replacements an earlier test may have made,
        // before the ones common to the fixture are set.
        services = CLoginFrameServices();
        services.m_Environment.m_Config = nullptr;
        services.m_Environment.m_LoginServerKey = m_Server.GetPublicKeyHex();
        // Whatever name the login asks for resolves to the local machine, which keeps the name
        // service of the network out of the tests.
        services.m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        // No main window is built; the name of the account is recorded instead. WaitLoggedIn takes
        // a non-empty list as the sign of a finished login, so a test that replaces this function
        // has to wait for something else.
        services.m_OpenMainWindow = [this](CServerSession& session) {
            m_MainWindowsOpened.push_back(session.GetClientCore()->GetUsername());
        };
        services.m_ShowServerUnreachable = [this](wxWindow*) { ++m_UnreachableShown; };
    }

    void TearDown() override
    {
        // The window goes first, then the sessions, and events are pumped after each step so that
        // deferred deletions run while the test services are still in place. Resetting the
        // services earlier would leave late events calling into the defaults.
        CloseLoginFrame();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        // These are the IDs of the two users added in SetUp. A test that has already unregistered
        // one simply finds nothing here; a further test user would need its ID added.
        for (std::int32_t id : {101, 303})
            if (CClientCore* account = FindClientCore(id))
                UnregisterSession(account);
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(CountSessions(), 0);
        GetLoginFrameServices() = CLoginFrameServices();
        GetApplicationState().m_TrayIconEnabled = m_TrayWasEnabled;
        SetErrorMessageHandler(m_PreviousErrorHandler);
        SetSessionPrompts(nullptr);
        SetSecretStore(std::move(m_PreviousSecrets));
        // Set returns the test's own configuration, which is what gets deleted. A wxFileConfig
        // writes unsaved changes when it is destroyed, so the file may be removed only after this,
        // or it would be created again.
        delete wxConfigBase::Set(m_PreviousConfig);
        wxRemoveFile(wxString::FromUTF8(m_Path));
        SetLoginServerPortOverride(0);
    }

    CLoginFrame* MakeFrame(bool atStartup = false) { return ShowLoginFrame(atStartup, true); }

    // As a person types: the key goes to the window first, then the box's text changes.
    static void Type(CLoginFrame* frame, int key, const wxString& text)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.SetEventObject(frame->GetUsernameBox());
        // The key event goes to the parent's handler while naming the box as its source, so the
        // window learns which key was pressed before the text changes.
        frame->GetUsernameBox()->GetParent()->GetEventHandler()->ProcessEvent(down);
        // SetValue sends a text event, unlike ChangeValue, so the window's completion has already
        // run when this returns.
        frame->GetUsernameBox()->SetValue(text);
    }

    static void Click(wxCheckBox* box, bool value)
    {
        // Setting a check box from code sends no event. The command event below is built by hand
        // so that the window's handler runs as it would after a real click.
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetInt(value);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }

    // A user as a previous remembered login leaves it.
    void RememberUser(const std::string& name, const std::string& password, std::int32_t userId)
    {
        // The settings get only verifiers: one for the password alone and one that ties the
        // password to the user ID. The account node below holds the plain ID and name, which a
        // detached login compares with them.
        m_Config->Write(wxString("/_UserList/") + name, wxString(LoginRules::MakePasswordVerifier(password, 10)));
        m_Config->Write(wxString("/_IDList/") + name, wxString(LoginRules::MakeUserIdVerifier(password, userId, 10)));
        const wxString node = "/" + AccountNodeName(name);
        m_Config->Write(node + "/UserID", static_cast<long>(userId));
        m_Config->Write(node + "/Username", wxString(name));
        m_Config->SetPath("/");
        m_Config->Flush();
        // The secret is filed under the lower-case name, so "Alice" is found as "alice". Writing
        // to the map directly works even when the store is marked unavailable.
        m_Secrets->m_Secrets[wxString(name).Lower().utf8_string()] = password;
    }

    std::string FileBytes()
    {
        // wxFileConfig keeps changes in memory until it is flushed; without this the file could
        // show an older state.
        m_Config->Flush();
        std::ifstream in(m_Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A missing entry and an empty one both read as an empty string, so a test expecting ""
    // accepts either.
    std::string Read(const wxString& key) { return m_Config->Read(key, wxString()).utf8_string(); }

    // Returns at once when the list already holds a name, so a test that logs in more than once
    // must clear m_MainWindowsOpened before it waits again.
    bool WaitLoggedIn() { return TestSupport::PumpUntil([&] { return !m_MainWindowsOpened.empty(); }); }

    static wxString Status(CLoginFrame* frame) { return frame->GetStatusBar()->GetStatusText(); }

    TestSupport::CTestServer m_Server;
    std::string m_Path;
    wxFileConfig* m_Config = nullptr;
    wxConfigBase* m_PreviousConfig = nullptr;
    // Not owned here: the global secret store holds the object between SetUp and TearDown.
    CFakeSecretStore* m_Secrets = nullptr;
    std::unique_ptr<CSecretStore> m_PreviousSecrets;
    CSilentPrompts* m_Prompts = nullptr;
    CErrorMessageHandler m_PreviousErrorHandler;
    bool m_TrayWasEnabled = true;
    std::vector<std::string> m_Errors;
    std::vector<std::string> m_MainWindowsOpened;
    int m_UnreachableShown = 0;
};

TEST_F(LoginFrameTest, LogsInByHandAndRemembersThePasswordOutsideTheSettingsFile)
{
    CLoginFrame* frame = MakeFrame();
    // The button follows the contents of the fields: disabled while both are empty, enabled once a
    // name and a password are there.
    EXPECT_FALSE(frame->GetLogInButton()->IsEnabled());
    frame->GetUsernameBox()->SetValue("Alice");
    frame->GetPasswordField()->SetValue("wonderland");
    EXPECT_TRUE(frame->GetLogInButton()->IsEnabled());
    Click(frame->GetRememberBox(), true);
    EXPECT_TRUE(frame->GetAutomaticBox()->IsEnabled());

    frame->StartLogin();
    // No events have been pumped since StartLogin, so these two checks show that the window locks
    // itself within the call and leaves no moment for a second click.
    EXPECT_FALSE(frame->GetLogInButton()->IsEnabled());
    EXPECT_FALSE(frame->GetUsernameBox()->IsEnabled());
    ASSERT_TRUE(WaitLoggedIn());
    EXPECT_EQ(m_MainWindowsOpened, std::vector<std::string>{"Alice"});
    // The login window is gone by the time the main window has been opened, so the frame pointer
    // must not be used from here on.
    EXPECT_EQ(GetLoginFrame(), nullptr);
    ASSERT_EQ(m_Server.GetLogins().size(), 1u);
    EXPECT_EQ(m_Server.GetLogins()[0].Password.value_or(""), "wonderland");

    EXPECT_EQ(Read("/LastLoginUser"), "Alice");
    EXPECT_EQ(m_Secrets->m_Secrets["alice"], "wonderland");
    const std::string entry = Read("/_UserList/Alice");
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(entry.rfind("pbkdf2-sha256$", 0), 0u) << entry;
    EXPECT_TRUE(LoginRules::CheckPasswordVerifier(entry, "wonderland"));
    EXPECT_TRUE(LoginRules::CheckUserIdVerifier(Read("/_IDList/Alice"), "wonderland", 101));
    // Leaves time for writes that follow the login, so that the search below covers the file in
    // its final state.
    TestSupport::PumpFor(std::chrono::milliseconds(50));
    const std::string bytes = FileBytes();
    EXPECT_EQ(bytes.find("wonderland"), std::string::npos);
    EXPECT_EQ(bytes.find("77d422af83ad71541254"), std::string::npos); // the password's bytes in hex
}

TEST_F(LoginFrameTest, WithoutASecretServiceThePasswordIsNotRememberedAndTheWindowSaysSo)
{
    // The verifier is still in the settings while the store cannot give the password. The window
    // therefore shows the name and a ticked Remember box, but an empty password field and a status
    // text that says why.
    m_Secrets->m_Available = false;
    RememberUser("Alice", "wonderland", 101);
    m_Config->Write("/LastLoginUser", "Alice");
    CLoginFrame* frame = MakeFrame();
    EXPECT_EQ(frame->GetUsernameBox()->GetValue(), "Alice");
    EXPECT_TRUE(frame->GetPasswordField()->GetValue().empty());
    EXPECT_TRUE(frame->GetRememberBox()->GetValue());
    EXPECT_TRUE(Status(frame).Contains("cannot be remembered"));
}

TEST_F(LoginFrameTest, CompletesTypedNamesButNotAfterBackspace)
{
    RememberUser("Alice", "wonderland", 101);
    // An empty entry still makes bob a known name in the list; it only means that no password is
    // remembered for him.
    m_Config->Write("/_UserList/bob", "");
    m_Config->Write("/_UserList/(Default)", "x");
    CLoginFrame* frame = MakeFrame();
    wxComboBox* box = frame->GetUsernameBox();
    EXPECT_EQ(box->GetCount(), 2u); // "(Default)" is never a user

    Type(frame, 'A', "A");
    Type(frame, 'L', "al");
    EXPECT_EQ(box->GetValue(), "Alice");
    long from = 0;
    long to = 0;
    box->GetSelection(&from, &to);
    // Two letters were typed and "Alice" has five, so the completed tail "ice" is selected from 2
    // to 5. The next key then replaces it, as in any completing text box.
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 5);
    EXPECT_EQ(frame->GetPasswordField()->GetValue(), "wonderland");
    EXPECT_TRUE(frame->GetRememberBox()->GetValue());
    EXPECT_TRUE(frame->GetLogInButton()->IsEnabled());

    // Deleting the selected tail leaves "al", which would match Alice again at once; the window
    // has to know that the key was Backspace or the tail could never be removed. As "al" is no
    // remembered user, the Remember box is cleared too.
    Type(frame, WXK_BACK, "al");
    EXPECT_EQ(box->GetValue(), "al");
    EXPECT_FALSE(frame->GetRememberBox()->GetValue());

    // No name begins with "alx", so nothing is completed, and the password that had been filled in
    // for Alice must not stay behind for another name.
    Type(frame, 'X', "alx");
    EXPECT_EQ(box->GetValue(), "alx");
    EXPECT_TRUE(frame->GetPasswordField()->GetValue().empty());
    EXPECT_FALSE(frame->GetLogInButton()->IsEnabled());
}

TEST_F(LoginFrameTest, ARememberedValueOfOneCharacterCountsAsNone)
{
    m_Config->Write("/_UserList/Alice", "x");
    m_Config->Write("/LastLoginUser", "Alice");
    // The secret is present on purpose: the empty password field then shows that the entry in the
    // settings decides, and not what the store happens to hold.
    m_Secrets->m_Secrets["alice"] = "wonderland";
    CLoginFrame* frame = MakeFrame();
    EXPECT_TRUE(frame->GetPasswordField()->GetValue().empty());
    EXPECT_FALSE(frame->GetRememberBox()->GetValue());
    EXPECT_FALSE(frame->GetAutomaticBox()->IsEnabled());
}

TEST_F(LoginFrameTest, ForgettingClearsTheStoredValuesTheSecretAndTheAutomaticLogin)
{
    RememberUser("Alice", "wonderland", 101);
    m_Config->Write("/ConnectAutomatically", "Alice");
    m_Config->Write("/InvisibleAutomatically", true);
    CLoginFrame* frame = MakeFrame();
    EXPECT_TRUE(frame->GetAutomaticBox()->GetValue());
    EXPECT_TRUE(frame->GetInvisibleBox()->GetValue());

    // Clearing the box has to undo everything a remembered login left: both verifiers, the secret,
    // and the automatic login with its invisible setting, which cannot work without a password.
    Click(frame->GetRememberBox(), false);
    EXPECT_EQ(Read("/_UserList/Alice"), "");
    EXPECT_EQ(Read("/_IDList/Alice"), "");
    EXPECT_EQ(Read("/ConnectAutomatically"), "");
    // The default given is true, so a missing entry would fail here: the value must really have
    // been written as false.
    EXPECT_FALSE(m_Config->ReadBool("/InvisibleAutomatically", true));
    EXPECT_EQ(m_Secrets->m_Secrets.count("alice"), 0u);
    EXPECT_FALSE(frame->GetAutomaticBox()->GetValue());
    EXPECT_FALSE(frame->GetAutomaticBox()->IsEnabled());
    // The password verifier begins with this text, so its absence shows that the entry is gone
    // from the disk and not only from memory.
    EXPECT_EQ(FileBytes().find("pbkdf2"), std::string::npos);
}

TEST_F(LoginFrameTest, LogsInAutomaticallyOnlyAtStartUp)
{
    RememberUser("Alice", "wonderland", 101);
    m_Config->Write("/ConnectAutomatically", "Alice");

    CLoginFrame* later = MakeFrame(false);
    EXPECT_FALSE(later->IsLoginUnderWay());
    // Time for a login that should not start to reach the server after all; without the wait the
    // empty list would prove little.
    TestSupport::PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_Server.GetLogins().empty());
    // The first window has to be closed, and its deletion given time to run, before the second one
    // is made with the start-up flag.
    CloseLoginFrame();
    TestSupport::PumpFor(std::chrono::milliseconds(20));

    CLoginFrame* atStart = MakeFrame(true);
    EXPECT_TRUE(atStart->IsLoginUnderWay());
    ASSERT_TRUE(WaitLoggedIn());
    EXPECT_EQ(m_Server.GetLogins().size(), 1u);
    EXPECT_EQ(Read("/ConnectAutomatically"), "Alice");
}

TEST_F(LoginFrameTest, DetachedLoginChecksThePasswordAndTheStoredValues)
{
    struct Case {
        const char* Name;
        const char* Typed;
        long StoredUserId;
        const char* StoredUsername;
        const char* ExpectedError; // empty: the login goes on detached
    };
    // The stored verifiers belong to "wonderland" and 101. "wonderlan" fails the password check;
    // 102, 0 and "Mallory" pass it but disagree with the ID verifier or the name, which is
    // reported as an inconsistent file and not as a wrong password.
    const Case kCases[] = {
        {"right password", "wonderland", 101, "Alice", ""},
        {"wrong password", "wonderlan", 101, "Alice", "Error: Password Verification Failed"},
        {"user id changed", "wonderland", 102, "Alice", "Error: Settings File Inconsistent"},
        {"user id removed", "wonderland", 0, "Alice", "Error: Settings File Inconsistent"},
        {"user name changed", "wonderland", 101, "Mallory", "Error: Settings File Inconsistent"},
    };
    m_Config->Write("/ShowDetachedLogin", true);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Errors.clear();
        m_MainWindowsOpened.clear();
        // Writes every stored value anew, because the previous case may have left a changed ID or
        // name; the case's own values go over them just below.
        RememberUser("Alice", "wonderland", 101);
        const wxString node = "/" + AccountNodeName("Alice");
        m_Config->Write(node + "/UserID", c.StoredUserId);
        m_Config->Write(node + "/Username", wxString(c.StoredUsername));
        m_Config->SetPath("/");
        // Captures the case by reference, so it has to be set again in each round, before
        // StartLogin asks for the password.
        GetLoginFrameServices().m_AskVerifyPassword = [&c](wxWindow*) { return wxString(c.Typed); };

        CLoginFrame* frame = MakeFrame();
        frame->GetUsernameBox()->SetValue("Alice");
        ASSERT_NE(frame->GetDetachedBox(), nullptr);
        ASSERT_TRUE(frame->GetDetachedBox()->IsEnabled());
        frame->GetDetachedBox()->SetValue(true);
        frame->StartLogin();
        // A refusal is complete when StartLogin returns: the checks are local and nothing is
        // pumped before the results are examined.
        if (*c.ExpectedError) {
            EXPECT_EQ(m_Errors, std::vector<std::string>{c.ExpectedError});
            EXPECT_EQ(Status(frame), "Detached login failed");
            EXPECT_FALSE(frame->IsLoginUnderWay());
            EXPECT_TRUE(frame->GetLogInButton()->IsEnabled());
            EXPECT_TRUE(frame->GetDetachedBox()->IsEnabled());
            // A refused login leaves its window open, so it is closed here to give the next case a
            // new one. After a successful login the main window has already taken its place.
            CloseLoginFrame();
        } else {
            EXPECT_TRUE(m_Errors.empty());
            ASSERT_TRUE(WaitLoggedIn());
            CClientCore* account = FindClientCore(101);
            ASSERT_NE(account, nullptr);
            EXPECT_TRUE(account->IsDetached());
            UnregisterSession(account);
        }
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
    // The server has seen no login in any of the cases, the successful one included: a detached
    // login is decided from the settings file alone.
    EXPECT_TRUE(m_Server.GetLogins().empty());
}

TEST_F(LoginFrameTest, CancellingTheDetachedPasswordReEnablesTheWindow)
{
    m_Config->Write("/ShowDetachedLogin", true);
    RememberUser("Alice", "wonderland", 101);
    m_Config->Write("/LastLoginUser", "Alice");
    // An empty answer stands for a cancelled question. Unlike a wrong password it must raise no
    // error, only unlock the window again.
    GetLoginFrameServices().m_AskVerifyPassword = [](wxWindow*) { return wxString(); };
    CLoginFrame* frame = MakeFrame();
    frame->GetDetachedBox()->SetValue(true);
    frame->StartLogin();
    EXPECT_TRUE(m_Errors.empty());
    EXPECT_TRUE(frame->GetLogInButton()->IsEnabled());
    EXPECT_TRUE(frame->GetUsernameBox()->IsEnabled());
}

TEST_F(LoginFrameTest, ASecondLoginOfTheSameUserOnlyBringsItsWindowForward)
{
    std::vector<std::int32_t> shown;
    GetLoginFrameServices().m_ShowMainWindow = [&](CClientCore& account) { shown.push_back(account.GetUserId()); };
    CLoginFrame* first = MakeFrame();
    first->GetUsernameBox()->SetValue("Alice");
    first->GetPasswordField()->SetValue("wonderland");
    first->StartLogin();
    // Waits for both signs, the registered session and the closed login window, so that the
    // MakeFrame below does not meet the first window.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return FindClientCore(101) != nullptr && GetLoginFrame() == nullptr; }));
    EXPECT_EQ(m_MainWindowsOpened, std::vector<std::string>{"Alice"}) << "the main window takes the login window's place";

    // "&Login Simultaneously..." brings a login window back.
    CLoginFrame* frame = MakeFrame();
    // Written in lower case while the session runs as "Alice", so the check for a running login
    // has to ignore case.
    frame->GetUsernameBox()->SetValue("alice");
    frame->GetPasswordField()->SetValue("wonderland");
    frame->StartLogin();
    EXPECT_EQ(Status(frame), "Already logged in");
    EXPECT_FALSE(frame->IsLoginUnderWay());
    EXPECT_EQ(shown, std::vector<std::int32_t>{101});
    TestSupport::PumpFor(std::chrono::milliseconds(100));
    // Still the one login from before: the second attempt was turned away without asking the
    // server.
    EXPECT_EQ(m_Server.GetLogins().size(), 1u);
}

TEST_F(LoginFrameTest, PortMappingStartsWithTheKnownWorldAddressForTheFirstSessionOnly)
{
    struct Started
    {
        std::int32_t UserId;
        std::string KnownWorldAddress;
    };
    struct Case
    {
        const char* Name;
        bool UseUPnP;
        const char* KnownWorldAddress; // "Do not use UPnP if my world IP is"
        bool Starts;
    };
    const Case kCases[] = {
        {"nothing named", true, "", true},
        {"an address named", true, "203.0.113.9", true},
        {"UPnP off", false, "203.0.113.9", false},
    };
    std::vector<Started> started;
    GetLoginFrameServices().m_StartUPnP = [&](CClientCore& account, const std::string& knownWorldAddress) {
        started.push_back({account.GetUserId(), knownWorldAddress});
    };
    // Waits for the account with this ID instead of using WaitLoggedIn, because
    // m_MainWindowsOpened is not cleared between these logins and would end the wait at once.
    auto logIn = [&](const char* name, const char* password, std::int32_t userId) {
        CLoginFrame* frame = MakeFrame();
        frame->GetUsernameBox()->SetValue(name);
        frame->GetPasswordField()->SetValue(password);
        frame->StartLogin();
        return TestSupport::PumpUntil([&] { return FindClientCore(userId) != nullptr && GetLoginFrame() == nullptr; });
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        started.clear();
        m_Config->Write("/UPnP", c.UseUPnP);
        m_Config->Write("/UPnPWorldIP", wxString(c.KnownWorldAddress));
        m_Config->Flush();
        ASSERT_TRUE(logIn("Alice", "wonderland", 101));
        if (c.Starts) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].UserId, 101);
            // The address from the settings is handed on unchanged, an empty one too; comparing it
            // with the real address is left to the function that receives it.
            EXPECT_EQ(started[0].KnownWorldAddress, c.KnownWorldAddress);
        } else {
            EXPECT_TRUE(started.empty());
        }
        // A second account logged in beside the first leaves the router to the first.
        ASSERT_TRUE(logIn("albatross", "lantern", 303));
        EXPECT_EQ(started.size(), c.Starts ? 1u : 0u);
        // Both sessions have to go, or Alice would not be the first session of the next round and
        // no port mapping would start for her.
        for (std::int32_t id : {101, 303})
            UnregisterSession(FindClientCore(id));
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
}

TEST_F(LoginFrameTest, AFailedLoginDeletesThePendingSessionAndReEnablesTheWindow)
{
    CLoginFrame* frame = MakeFrame();
    frame->GetUsernameBox()->SetValue("Alice");
    frame->GetPasswordField()->SetValue("wrong");
    frame->StartLogin();
    // The frame may still be read inside this condition because a failed login keeps its window,
    // unlike a successful one.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !frame->IsLoginUnderWay(); }));
    EXPECT_FALSE(frame->HasPendingSession());
    EXPECT_EQ(CountOpenRequests(), 0);
    EXPECT_EQ(CountSessions(), 0);
    EXPECT_TRUE(frame->GetLogInButton()->IsEnabled());
    EXPECT_TRUE(m_MainWindowsOpened.empty());
}

TEST_F(LoginFrameTest, AStoppedServerEndsTheAttemptAndFailureOneShowsTheUnreachableDialog)
{
    // The port override still points at the stopped server's port, so the attempt goes to an
    // address where the test server no longer answers.
    m_Server.Stop();
    CLoginFrame* frame = MakeFrame();
    frame->GetUsernameBox()->SetValue("Alice");
    frame->GetPasswordField()->SetValue("wonderland");
    frame->StartLogin();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !frame->IsLoginUnderWay(); }));
    EXPECT_FALSE(frame->HasPendingSession());
    EXPECT_TRUE(frame->GetPasswordField()->IsEnabled());
    EXPECT_EQ(CountOpenRequests(), 0);

    // The event is sent by hand, so the reaction to failure 1 is tested whatever code the stopped
    // server itself led to. It is only queued, which is why the dialog is awaited rather than
    // checked at once.
    PostSessionEvent(frame, EVT_CONNECT_FAILED, 1);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return m_UnreachableShown == 1; }));
    EXPECT_TRUE(frame->GetLogInButton()->IsEnabled());
}

// The login has just looked the server's name up: when the name was not found, the attempt fails
// at once as an unreachable server instead of waiting for the name service a second time.
TEST_F(LoginFrameTest, AServerNameNotFoundIsNotLookedUpASecondTimeByTheSameLogin)
{
    // The counter is atomic and shared with the resolver by value, so it stays valid if a lookup
    // runs on another thread or ends after the test body.
    auto lookups = std::make_shared<std::atomic<int>>(0);
    GetLoginFrameServices().m_Environment.m_Resolve = [lookups](const std::string&, wxIPV4address&) {
        ++*lookups;
        return false;
    };
    CLoginFrame* frame = MakeFrame();
    frame->GetUsernameBox()->SetValue("Alice");
    frame->GetPasswordField()->SetValue("wonderland");
    frame->StartLogin();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return m_UnreachableShown == 1; }));
    EXPECT_EQ(Status(frame), "Could not connect to server");
    EXPECT_FALSE(frame->HasPendingSession());
    // Gives a second lookup the chance to happen before the count is taken.
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(lookups->load(), 1);
    EXPECT_TRUE(m_Server.GetLogins().empty());
}

TEST_F(LoginFrameTest, ClosingWhileALoginIsPendingIsRefused)
{
    CLoginFrame* frame = MakeFrame();
    frame->GetUsernameBox()->SetValue("Alice");
    frame->GetPasswordField()->SetValue("wonderland");
    frame->StartLogin();
    // Closing without force lets the window veto, and it does so while the login is pending.
    EXPECT_FALSE(frame->Close(false));
    EXPECT_EQ(GetLoginFrame(), frame);
    // The login is allowed to finish, so that TearDown does not have to close a window that still
    // refuses.
    ASSERT_TRUE(WaitLoggedIn());
}

TEST_F(LoginFrameTest, TrayMenuOffersOnlySetupDuringALogin)
{
    // Has to be set before MakeFrame, as the icon is expected to exist as soon as the frame does.
    // The availability is faked below so that the test does not depend on the desktop it runs on.
    GetApplicationState().m_TrayIconEnabled = true;
    GetLoginFrameServices().m_IsTrayAvailable = [] { return true; };
    CLoginFrame* frame = MakeFrame();
    ASSERT_NE(frame->GetTrayIcon(), nullptr);
    EXPECT_EQ(frame->GetTrayIcon()->GetTooltip(), "Talvera: Not Logged In");
    std::unique_ptr<wxMenu> idle(frame->GetTrayIcon()->BuildMenu());
    EXPECT_TRUE(idle->IsEnabled(ID_MENU_EXIT));
    EXPECT_TRUE(idle->IsEnabled(ID_MENU_ABOUT));

    frame->GetUsernameBox()->SetValue("Alice");
    frame->GetPasswordField()->SetValue("wonderland");
    frame->StartLogin();
    // The menu is built anew for each opening and takes its enabled items from the state at that
    // moment; the idle one made earlier would not change. BuildMenu passes ownership to the
    // caller.
    std::unique_ptr<wxMenu> busy(frame->GetTrayIcon()->BuildMenu());
    EXPECT_TRUE(busy->IsEnabled(ID_MENU_LOGIN_SETUP));
    EXPECT_FALSE(busy->IsEnabled(ID_MENU_ABOUT));
    EXPECT_FALSE(busy->IsEnabled(ID_MENU_EXIT));
    ASSERT_TRUE(WaitLoggedIn());
}

// A computer that must dial first: the login waits for the dial-up event of its own dial.
class CDialFirstService : public CDialUpService
{
public:
    bool IsAlwaysOnline() override { return false; }
    bool IsOnline() override { return false; }
    // Succeeds whenever it is called and counts, so a test can tell that exactly one dial was
    // made. From the first dial on, IsDialing stays true, even after CancelDialing.
    bool Dial() override { return ++m_Dials > 0; }
    bool IsDialing() override { return m_Dials > 0; }
    bool CancelDialing() override { return true; }
    bool HangUp() override { return true; }
    int m_Dials = 0;
};

TEST_F(LoginFrameTest, ALoginThatDialsFirstGoesOnWithItsOwnDialUpEvent)
{
    struct Case {
        const char* Name;
        bool Connected;
        bool CancelledByUser; // "&Cancel Connection Attempt" instead of a dial-up event
    };
    const Case kCases[] = {{"connected", true, false}, {"disconnected", false, false}, {"cancelled", false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        auto service = std::make_unique<CDialFirstService>();
        // Valid only until the previous service is put back at the end of the round, which
        // destroys this one.
        CDialFirstService* dialUp = service.get();
        std::unique_ptr<CDialUpService> previous = SetDialUpService(std::move(service));
        m_Config->Write("/TRManageISP", true);
        CLoginFrame* frame = MakeFrame();
        frame->GetUsernameBox()->SetValue("Alice");
        frame->GetPasswordField()->SetValue("wonderland");
        // The server keeps its logins across the rounds: after the connected case there is already
        // one, so the later cases compare with this count and not with zero.
        const std::size_t loginsBefore = m_Server.GetLogins().size();
        frame->StartLogin();
        EXPECT_EQ(dialUp->m_Dials, 1);
        EXPECT_EQ(Status(frame), "Dialing / Connecting");
        EXPECT_NE(GetDialUpWindow(), nullptr);
        // While the dial is going on the login must wait; the pause would let a premature login
        // show up at the server.
        TestSupport::PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(m_Server.GetLogins().size(), loginsBefore);

        // Somebody else's dial changes nothing.
        wxDialUpEvent foreign(true, false);
        LoginFrameDialUpEvent(foreign);
        EXPECT_NE(GetDialUpWindow(), nullptr);

        if (c.CancelledByUser) {
            // No dial-up event follows a cancelled dial; the window must come back by itself.
            wxWindow* cancel = GetDialUpWindow()->FindWindow(ID_DIAL_UP_CANCEL);
            ASSERT_NE(cancel, nullptr);
            wxCommandEvent press(wxEVT_BUTTON, cancel->GetId());
            press.SetEventObject(cancel);
            cancel->GetEventHandler()->ProcessEvent(press);
        } else {
            // The second argument marks the event as caused by the program's own dial. The foreign
            // event above reported a connection too, so this flag alone makes the difference.
            wxDialUpEvent own(c.Connected, true);
            LoginFrameDialUpEvent(own);
        }
        EXPECT_EQ(GetDialUpWindow(), nullptr);
        if (c.Connected) {
            ASSERT_TRUE(WaitLoggedIn());
            EXPECT_EQ(m_MainWindowsOpened, std::vector<std::string>{"Alice"});
        } else {
            EXPECT_EQ(Status(frame), "Connection unavailable");
            // The status text changes at once, but the button may need pending events to be
            // handled first, so it is awaited.
            ASSERT_TRUE(TestSupport::PumpUntil([&] { return frame->GetLogInButton()->IsEnabled(); }));
            EXPECT_EQ(m_Server.GetLogins().size(), loginsBefore);
            CloseLoginFrame();
        }
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        if (CClientCore* account = FindClientCore(101))
            UnregisterSession(account);
        m_MainWindowsOpened.clear();
        m_Config->DeleteEntry("/TRManageISP");
        SetDialUpService(std::move(previous));
    }
}

TEST(LoginWindowRules, PositionsUsedAndSaved)
{
    struct Case {
        long X, Y;
        int Width, Height;
        bool Usable;
    };
    // On a screen 1024 wide, x = 993 leaves 31 pixels and is accepted, while 994 leaves 30 and is
    // not; y = 748 of 768 leaves 20 and is refused as well. Negative values are refused, and with
    // a screen size of 0 by 0 even 5000, 5000 passes, since there is nothing to measure against.
    const Case kCases[] = {
        {0, 0, 1024, 768, true},     {993, 10, 1024, 768, true},  {994, 10, 1024, 768, false},
        {10, 748, 1024, 768, false}, {-1, 0, 1024, 768, false},   {5000, 5000, 0, 0, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(LoginRules::IsUsablePosition(c.X, c.Y, c.Width, c.Height), c.Usable) << c.X << "," << c.Y;
    EXPECT_TRUE(LoginRules::IsSavablePosition(10000, 0));
    EXPECT_FALSE(LoginRules::IsSavablePosition(10001, 0));
    EXPECT_FALSE(LoginRules::IsSavablePosition(0, -1));
}

TEST(LoginWindowRules, CompletionIgnoresCaseAndTakesTheFirstMatch)
{
    const std::vector<std::string> names = {"Alice", "albatross", "bob"};
    // Both Alice and albatross begin with "al", so the order of the list decides, not the alphabet
    // or the length. With "alb" only the second one is left, and an empty text completes to
    // nothing, although it is a prefix of every name.
    EXPECT_EQ(LoginRules::FindCompletion(names, "AL").value_or(""), "Alice");
    EXPECT_EQ(LoginRules::FindCompletion(names, "alb").value_or(""), "albatross");
    EXPECT_FALSE(LoginRules::FindCompletion(names, "c"));
    EXPECT_FALSE(LoginRules::FindCompletion(names, ""));
}

TEST(LoginWindowRules, VerifiersAreSaltedAndRejectTampering)
{
    const std::string a = LoginRules::MakePasswordVerifier("secret", 10);
    const std::string b = LoginRules::MakePasswordVerifier("secret", 10);
    // The same password gives two different verifiers because of the salt, so they can be compared
    // only through the check function, never as strings.
    EXPECT_NE(a, b);
    EXPECT_TRUE(LoginRules::CheckPasswordVerifier(a, "secret"));
    EXPECT_FALSE(LoginRules::CheckPasswordVerifier(a, "Secret"));
    EXPECT_FALSE(LoginRules::CheckPasswordVerifier(a, ""));
    std::string flipped = a;
    // Picks a digit that surely differs from the last one: '0' becomes '1', anything else becomes
    // '0'. Replacing it by a fixed digit would sometimes change nothing.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // Each text breaks the format in its own way: nothing at all, no separators, empty last
    // fields, a zero count, another method name, and a count of eleven digits. They must be
    // rejected quietly, because a settings file can hold any text.
    const char* kMalformed[] = {"", "x", "pbkdf2-sha256$10$$", "pbkdf2-sha256$0$00$00", "md5$10$00$00",
                                "pbkdf2-sha256$99999999999$00$00"};
    EXPECT_FALSE(LoginRules::CheckPasswordVerifier(flipped, "secret"));
    for (const char* text : kMalformed)
        EXPECT_FALSE(LoginRules::CheckPasswordVerifier(text, "secret")) << text;

    const std::string id = LoginRules::MakeUserIdVerifier("secret", 101, 10);
    EXPECT_TRUE(LoginRules::CheckUserIdVerifier(id, "secret", 101));
    // 1010 begins with the digits of 101, so a check that compared only a part of the number would
    // be caught here.
    EXPECT_FALSE(LoginRules::CheckUserIdVerifier(id, "secret", 1010));
    EXPECT_FALSE(LoginRules::CheckUserIdVerifier(id, "secret", 0));
    // The two kinds of verifier are not interchangeable: one copied from the ID list to the user
    // list does not pass as a password.
    EXPECT_FALSE(LoginRules::CheckPasswordVerifier(id, "secret"));
}

} // namespace

TEST_F(LoginFrameTest, WideningTheWindowWidensTheFieldsAndItsHeightStays)
{
    CLoginFrame* frame = MakeFrame();
    // The sizes to compare with are the ones the display settled on.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return TestSupport::IsShownAtServer(*frame); }));
    const wxSize before = frame->GetSize();
    const int userWidth = frame->GetUsernameBox()->GetSize().x;
    const int passwordWidth = frame->GetPasswordField()->GetSize().x;
    // Twice the old 100 pixels, which showed some 60 pixels of a name.
    EXPECT_GE(userWidth, frame->FromDIP(200));
    // The maximum height equals the present height and the minimum is the present size, so the
    // window can only grow sideways.
    EXPECT_EQ(frame->GetMaxSize().y, before.y);
    EXPECT_EQ(frame->GetMinSize(), before);

    // Asks for 80 more in both directions; the width is granted and the height is held by the
    // maximum, so the fields gain the full 80 pixels.
    frame->SetSize(wxSize(before.x + 80, before.y + 80));
    // The fields follow once the new size has come back from the display server.
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return frame->GetUsernameBox()->GetSize().x != userWidth; }));
    EXPECT_EQ(frame->GetSize().y, before.y);
    EXPECT_EQ(frame->GetUsernameBox()->GetSize().x, userWidth + 80);
    EXPECT_EQ(frame->GetPasswordField()->GetSize().x, passwordWidth + 80);
}

TEST_F(LoginFrameTest, APasswordChangedElsewhereReplacesOnlyARememberedEntry)
{
    struct Case {
        const char* Name;
        const char* Stored;   // the "_UserList" entry; "verifier": one of the old password
        const char* AskedAs;  // the name the account goes by
        bool Replaced;
    };
    const Case kCases[] = {
        {"remembered", "verifier", "Alice", true},
        {"remembered, the server spells it otherwise", "verifier", "ALICE", true},
        {"not remembered", "", "Alice", false},
        {"a single blank", " ", "Alice", false},
        {"another user", "verifier", "albatross", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The cases must not see each other's entries. This also removes the server address from
        // SetUp, which does no harm here because the function is called directly and nobody logs
        // in.
        m_Config->DeleteAll();
        m_Secrets->m_Secrets.clear();
        // The word is a marker and is never stored: it asks for a complete remembered user. Other
        // values are written literally into both lists, as entries that do not count as
        // remembered.
        if (std::string(c.Stored) == "verifier") {
            RememberUser("Alice", "wonderland", 101);
        } else {
            m_Config->Write("/_UserList/Alice", wxString(c.Stored));
            m_Config->Write("/_IDList/Alice", wxString(c.Stored));
        }
        const wxString before = m_Config->Read("/_UserList/Alice");

        // Having nothing to replace is a success too, so the result is true in every case of the
        // table.
        EXPECT_TRUE(UpdateRememberedPassword(c.AskedAs, "looking-glass", 101));
        const std::string after = m_Config->Read("/_UserList/Alice").utf8_string();
        EXPECT_TRUE(m_Config->GetPath().empty()) << m_Config->GetPath(); // back at the root
        if (c.Replaced) {
            EXPECT_TRUE(LoginRules::CheckPasswordVerifier(after, "looking-glass"));
            EXPECT_FALSE(LoginRules::CheckPasswordVerifier(after, "wonderland"));
            // The ID verifier depends on the password as well, so it has to be renewed together
            // with the password's; otherwise the next detached login would find the settings
            // inconsistent.
            EXPECT_TRUE(LoginRules::CheckUserIdVerifier(m_Config->Read("/_IDList/Alice").utf8_string(),
                                                        "looking-glass", 101));
            EXPECT_EQ(m_Secrets->Lookup("Alice"), std::optional<std::string>("looking-glass"));
        } else {
            EXPECT_EQ(after, before.utf8_string());
            // Alice's secret must not take the new password, whether she is not remembered or the
            // change concerned another user.
            EXPECT_NE(m_Secrets->Lookup("Alice"), std::optional<std::string>("looking-glass"));
        }
    }
    // A secret store that cannot keep it says so; the verifiers still change.
    m_Config->DeleteAll();
    RememberUser("Alice", "wonderland", 101);
    m_Secrets->m_Available = false;
    m_Secrets->m_Secrets.clear();
    // False reports only that the secret was not kept. The new verifier is in place all the same,
    // so the old password no longer passes the local check.
    EXPECT_FALSE(UpdateRememberedPassword("Alice", "looking-glass", 101));
    EXPECT_TRUE(LoginRules::CheckPasswordVerifier(m_Config->Read("/_UserList/Alice").utf8_string(), "looking-glass"));
}

namespace {

// The private key questions of a login: records what was asked, and gives the key or cancels.
class CKeyQuestionPrompts : public CEncryptionPrompts
{
public:
    // Keeps a reference to the caller's list, which therefore has to outlive the prompts; the key
    // is held as a copy of its own.
    CKeyQuestionPrompts(std::vector<std::string>& asked, std::string key) : m_Asked(asked), m_Key(std::move(key)) {}
    bool AskYesNo(const wxString& caption, const wxString&) override
    {
        m_Asked.push_back(caption.utf8_string());
        return true;
    }
    void ShowError(const wxString& caption, const wxString&) override { m_Asked.push_back(caption.utf8_string()); }
    wxString ChooseFileToOpen(const wxString&) override { return wxString(); }
    bool LoadPrivateKey(std::string& privateText, wxString&) override
    {
        m_Asked.push_back("Load Private Key");
        privateText = m_Key;
        // An empty key plays the user who cancels: the question is recorded, but the answer is no.
        return !m_Key.empty();
    }

private:
    std::vector<std::string>& m_Asked;
    std::string m_Key;
};

} // namespace

// An account whose private key is asked for at each login ("Prompt"), or whose key file is gone,
// is asked once the login has opened its main window: over that window, and only when no box of
// the account is open there. The key given makes the account's pair; cancelling leaves none.
TEST_F(LoginFrameTest, ALoginAsksForThePrivateKeyOverTheMainWindowWhenNoBoxOfTheAccountIsOpen)
{
    std::string privateKey, publicKey;
    // One pair serves all the cases; its public half goes into the settings and the private half
    // is given by the prompts, so the two match.
    ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(1024, privateKey, publicKey));
    struct Case
    {
        const char* Name;
        long Storage;
        bool BoxOpenAtLogin;
        bool GivesKey;
        std::vector<std::string> Asked;
    };
    // The third case points to a file that does not exist, so the error about loading comes before
    // the question. The other cases store no key at all and go straight to the question; in the
    // last one it must wait until the open box has been answered.
    const Case kCases[] = {
        {"prompt, key given", CEncryptionPreferences::StoredByPrompt, false, true, {"Load Private Key"}},
        {"prompt, cancelled", CEncryptionPreferences::StoredByPrompt, false, false, {"Load Private Key"}},
        {"key file gone", CEncryptionPreferences::StoredInFile, false, true,
         {"Error: Could Not Load Private Key", "Load Private Key"}},
        {"a box of the account open at login", CEncryptionPreferences::StoredByPrompt, true, true,
         {"Load Private Key"}},
    };
    const wxString group = "/" + AccountNodeName("Alice") + "/Preferences/Encryption Preferences/";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Config->Write(group + "PublicKey", wxString::FromUTF8(publicKey));
        m_Config->Write(group + "PrivateKeyStored", c.Storage);
        m_Config->Write(group + "PrivateKeyFile", wxString::FromUTF8(m_Path + ".gone"));
        m_Config->Flush();

        wxWindow* mainWindow = nullptr;
        bool boxAnswered = false;
        wxTimer answer;
        // ShowModal does not return until the box ends, so something inside its event loop has to
        // close it. The timer ends the newest open box and notes that it did so; if the box had
        // been closed some other way, boxAnswered would stay false.
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const auto& open = CModalWindows::Get().GetOpenDialogs();
            if (!open.empty() && open.back()->IsModal()) {
                boxAnswered = true;
                open.back()->EndModal(wxID_OK);
            }
        });
        // As the real main window does: loads the preferences while it is being built.
        GetLoginFrameServices().m_OpenMainWindow = [&](CServerSession& session) {
            CClientCore* account = session.GetClientCore();
            auto* frame = new CPersistentFrame(account->GetUserId(), wxString(), nullptr, wxID_ANY, "Alice");
            frame->Show();
            mainWindow = frame;
            // Connects the window with the account, so that the question can later be placed over
            // it.
            SetSessionMainFrame(account, frame);
            account->LoadPreferences();
            if (c.BoxOpenAtLogin)
                frame->CallAfter([frame, &answer] {
                    // Started just before ShowModal, because nothing after that call runs until
                    // the box is closed. The box stays open for 300 milliseconds, long enough for
                    // a question asked too early to be noticed.
                    answer.StartOnce(300);
                    wxDialog box(frame, wxID_ANY, "Welcome");
                    box.ShowModal();
                });
        };
        std::vector<std::string> asked;
        wxWindow* parent = nullptr;
        // Starts as true so that the later check passes only if the function below has run and
        // found no box.
        bool boxOpenWhenAsked = true;
        // Called when the question is about to be asked, so it is the moment to record the parent
        // window and whether a box is open. A parent that is no longer null then tells the waiting
        // loop that the prompts were made.
        GetSessionServices().m_MakeEncryptionPrompts = [&](CClientCore& account, wxWindow* over) {
            parent = over;
            boxOpenWhenAsked = CModalWindows::Get().HasBoxOver(account.GetUserId());
            return std::make_unique<CKeyQuestionPrompts>(asked, c.GivesKey ? privateKey : std::string());
        };

        CLoginFrame* frame = MakeFrame();
        frame->GetUsernameBox()->SetValue("Alice");
        frame->GetPasswordField()->SetValue("wonderland");
        frame->StartLogin();
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return parent != nullptr; }));
        // The prompts are made before they are used; the pause lets the questions and the loading
        // of the key come to an end before the list is compared.
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(parent, mainWindow);
        EXPECT_FALSE(boxOpenWhenAsked);
        EXPECT_EQ(boxAnswered, c.BoxOpenAtLogin) << "the box was answered, not ended";
        EXPECT_EQ(asked, c.Asked);
        CClientCore* account = FindClientCore(101);
        ASSERT_NE(account, nullptr);
        // The account has its identity keys exactly when the prompts gave one; after a cancelled
        // question the login stands but without them.
        EXPECT_EQ(account->GetCryptoKeys().HasIdentityKeys(), c.GivesKey);

        mainWindow->Destroy();
        UnregisterSession(account);
        // Drops the function that refers to variables of this round before they go out of scope.
        GetSessionServices() = CSessionServices();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
}
