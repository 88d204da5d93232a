// The main window in the life of a real session against the test server: a login from the login
// window opens it in the login window's place with the server's list, in the order of requests
// the server must see; log-off and exit; a failed fetch; a server that goes away and comes back.
#include "contacts/BuddyListDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "core/ErrorMessage.h"
#include "core/SecretStore.h"
#include "layouts/ContactLayouts.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/Heartbeat.h"
#include "session/LoginFrame.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"
#include "support/EventPump.h"
#include "support/FakeSecretStore.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <mutex>

namespace {

using namespace TestSupport;

class CQuietPrompts : public CSessionPrompts
{
public:
    void ShowMessage(wxEvtHandler*, const wxString&, const wxString&, EIcon) override {}
    bool AskYesNo(wxEvtHandler*, const wxString&, const wxString&) override { return true; }
    void ShowNewVersion(wxEvtHandler*, const wxString&, const wxString&) override {}
    void ShowTimedMessage(wxEvtHandler*, const wxString&, const wxString&, int) override {}
};

class MainWindowSessionTest : public ::testing::Test
{
protected:
    static constexpr std::int32_t kAlice = 101;
    static constexpr std::uint16_t kPunchPort = 47329;

    void SetUp() override
    {
        ASSERT_TRUE(m_Push.Start());
        m_Push.AllowSession(kAlice, 4242);
        LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        m_Server.SetLoginReply(reply);
        m_Server.AddUser({"alice", "pw", kAlice, {}});
        m_Server.AddUser({"bob", "pw", 202, {}});
        m_Server.AddUser({"carol", "pw", 303, {}});
        m_Service.SetGroups(kAlice, {"Friends", "Work"});
        m_Service.SetContacts(kAlice, {{202, "bob", "Bob", 'D', 0, 0}, {303, "carol", "Carol", 'D', 1, 0}});
        m_Server.SetHeaderObserver([this](const ReceivedHeader& header) { Note(std::to_string(header.Code)); });
        m_Push.SetRegistrationObserver(
            [this](const PushRegistration& registration) { Note("push" + std::to_string(registration.UserId)); });
        ASSERT_TRUE(m_Server.Start());
        SetLoginServerPortOverride(m_Server.GetPort());
        CServerRequest::SetDefaultTimeout(std::chrono::milliseconds(3000));

        m_Path = wxFileName::CreateTempFileName("talvera-session").utf8_string();
        m_Config = new wxFileConfig(wxString(), wxString(), wxString::FromUTF8(m_Path), wxString(),
                                    wxCONFIG_USE_LOCAL_FILE);
        m_Config->Write("/TalveraServer", "127.0.0.1");
        // The main window waits in a fake tray: the test display is shared with other window tests.
        m_Config->Write("/alice/Preferences/Contact List Client Preferences/DisplayOnLogin", false);
        m_Config->Flush();
        m_PreviousConfig = wxConfigBase::Set(m_Config);
        m_PreviousSecrets = SetSecretStore(std::make_unique<CFakeSecretStore>());
        SetSessionPrompts(std::make_unique<CQuietPrompts>());
        m_PreviousErrorHandler = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString&) {
            m_Errors.push_back(caption.utf8_string());
        });
        m_TrayWasEnabled = GetApplicationState().m_TrayIconEnabled;
        GetApplicationState().m_TrayIconEnabled = false;

        CLoginFrameServices& login = GetLoginFrameServices();
        login = CLoginFrameServices();
        login.m_Environment.m_LoginServerKey = m_Server.GetPublicKeyHex();
        login.m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        login.m_ShowServerUnreachable = [](wxWindow*) {};
        InstallContactListServices();
        InstallContactListWindows();
        GetSessionServices().m_LocalPunchPort = [] { return kPunchPort; };
        MainWindowEnvironment() = CMainWindowEnvironment();
        MainWindowEnvironment().m_ShowInformation = [](wxWindow*, const wxString&, const wxString&) {};
        MainWindowEnvironment().m_MakeTrayIcon = [](CClientCore& account, wxTopLevelWindow* window,
                                                    CTrayIconServices services) {
            return TrayIconPtr(new CTrayIcon(&account, window, std::move(services)));
        };
        MainWindowEnvironment().m_IsTrayWorking = [](const CTrayIcon&) { return true; };
    }

    void TearDown() override
    {
        if (CClientCore* account = FindClientCore(kAlice)) {
            if (CBuddyListDlg* window = CBuddyListDlg::Find(account)) {
                wxWeakRef<CBuddyListDlg> alive(window);
                window->Destroy();
                PumpUntil([&] { return !alive; }, std::chrono::seconds(2));
            }
        }
        CloseLoginFrame();
        PumpFor(std::chrono::milliseconds(20));
        if (CClientCore* account = FindClientCore(kAlice))
            UnregisterSession(account);
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(CountSessions(), 0);
        m_Server.SetHeaderObserver(nullptr);
        m_Push.SetRegistrationObserver(nullptr);
        GetLoginFrameServices() = CLoginFrameServices();
        GetSessionServices() = CSessionServices();
        MainWindowEnvironment() = CMainWindowEnvironment();
        GetApplicationState().m_TrayIconEnabled = m_TrayWasEnabled;
        SetErrorMessageHandler(m_PreviousErrorHandler);
        SetSessionPrompts(nullptr);
        SetSecretStore(std::move(m_PreviousSecrets));
        CServerRequest::SetDefaultTimeout(CServerRequest::DefaultTimeout);
        SetLoginServerPortOverride(0);
        delete wxConfigBase::Set(m_PreviousConfig);
        wxRemoveFile(wxString::FromUTF8(m_Path));
    }

    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_TimelineMutex);
        m_Timeline.push_back(what);
    }
    std::vector<std::string> Timeline()
    {
        std::lock_guard<std::mutex> lock(m_TimelineMutex);
        return m_Timeline;
    }

    CClientCore* Account() { return FindClientCore(kAlice); }
    CBuddyListDlg* Window() { return Account() ? CBuddyListDlg::Find(Account()) : nullptr; }

    void StartLogin()
    {
        CLoginFrame* frame = ShowLoginFrame(false, true);
        frame->GetUsernameBox()->SetValue("alice");
        frame->GetPasswordField()->SetValue("pw");
        frame->StartLogin();
    }

    // Logs in from the login window and waits for the main window to be ready.
    CBuddyListDlg* LogIn()
    {
        StartLogin();
        const bool ready = PumpUntil([&] { return Window() && Window()->IsContactListEnabled(); });
        EXPECT_TRUE(ready);
        return ready ? Window() : nullptr;
    }

    std::vector<std::string> Labels(CBuddyListDlg* window)
    {
        std::vector<std::string> labels;
        CBuddyListCtrl* tree = window->GetBuddyListCtrl();
        for (const wxTreeItemId& item : tree->GetItemsInOrder())
            labels.push_back(tree->GetItemText(item).utf8_string());
        return labels;
    }

    CTestServer m_Server;
    CTestContactService m_Service{m_Server};
    CTestPushServer m_Push;
    std::string m_Path;
    wxFileConfig* m_Config = nullptr;
    wxConfigBase* m_PreviousConfig = nullptr;
    std::unique_ptr<CSecretStore> m_PreviousSecrets;
    CErrorMessageHandler m_PreviousErrorHandler;
    bool m_TrayWasEnabled = true;
    std::vector<std::string> m_Errors;
    std::mutex m_TimelineMutex;
    std::vector<std::string> m_Timeline;
};

std::size_t PositionOf(const std::vector<std::string>& timeline, const std::string& what)
{
    return static_cast<std::size_t>(std::find(timeline.begin(), timeline.end(), what) - timeline.begin());
}

} // namespace

TEST_F(MainWindowSessionTest, ALoginOpensTheMainWindowInTheLoginWindowsPlaceInTheServersOrder)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetLoginFrame(), nullptr) << "the main window took the login window's place";
    EXPECT_FALSE(window->IsShown()) << "\"DisplayOnLogin\" off and a tray: it waits there";
    ASSERT_NE(window->GetTrayIcon(), nullptr);
    EXPECT_EQ(Labels(window), (std::vector<std::string>{"Friends", "Bob", "Work", "Carol"}));
    EXPECT_EQ(window->GetTitle(), "alice");

    // The offline fetch comes after both push registrations (notice and listener mode).
    ASSERT_TRUE(PumpUntil([&] { return PositionOf(Timeline(), "1555") < Timeline().size(); }));
    const std::vector<std::string> timeline = Timeline();
    const std::size_t groups = PositionOf(timeline, "1057");
    const std::size_t contacts = PositionOf(timeline, "1056");
    const std::size_t online = PositionOf(timeline, "1072");
    const std::size_t notices = PositionOf(timeline, "push101");
    const std::size_t listener = PositionOf(timeline, "push0");
    const std::size_t offline = PositionOf(timeline, "1555");
    ASSERT_LT(listener, timeline.size()) << "the listener-mode registration is made at login";
    EXPECT_LT(groups, contacts);
    EXPECT_LT(contacts, online);
    EXPECT_LT(online, notices);
    EXPECT_LT(online, listener);
    EXPECT_LT(notices, offline);
    EXPECT_LT(listener, offline);
    std::vector<PushRegistration> registrations;
    const auto punchRecord = [&registrations] {
        return std::find_if(registrations.begin(), registrations.end(),
                            [](const PushRegistration& r) { return r.UserId == 0 && r.PunchRecord; });
    };
    ASSERT_TRUE(PumpUntil([&] {
        registrations = m_Push.GetRegistrations();
        return punchRecord() != registrations.end();
    }));
    const auto punch = punchRecord();
    EXPECT_EQ(CTestServer::GetInt32(punch->PunchRecord->data() + 8), kPunchPort);
}

TEST_F(MainWindowSessionTest, LogOffUploadsTheChangesAndBringsTheLoginWindowBack)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    const ContactPtr bob = Account()->GetContactList().FindContact(202);
    ASSERT_TRUE(window->GetBuddyListCtrl()->GetController()->RenameRecord(bob, "Bobby"));
    Account()->GetContactList().SetModified();
    window->RunCommand(ID_MAIN_LOG_OFF);
    ASSERT_TRUE(PumpUntil([&] { return Account() == nullptr && GetLoginFrame() != nullptr; }));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_GROUPS_PUT), 1);
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_LIST_PUT), 1);
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == 1; }));
    const auto contacts = m_Service.GetContacts(kAlice);
    const auto stored = std::find_if(contacts.begin(), contacts.end(), [](const auto& c) { return c.UserId == 202; });
    ASSERT_NE(stored, contacts.end());
    EXPECT_EQ(stored->Alias, "Bobby");
    EXPECT_TRUE(GetLoginFrame()->IsShown());
}

TEST_F(MainWindowSessionTest, ExitLogsOffWithoutTheLoginWindow)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    window->RunCommand(ID_MAIN_EXIT);
    ASSERT_TRUE(PumpUntil([&] { return Account() == nullptr; }));
    // The account ends with the request sent; the server's thread records it when it reads it.
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == 1; }));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(GetLoginFrame(), nullptr);
}

TEST_F(MainWindowSessionTest, AFailedFetchLogsOffAndTheLoginWindowSaysSo)
{
    ExchangeFault fault;
    fault.CloseAfterReplies = 0;
    m_Service.SetFault(REQ_CONTACT_GROUPS_GET, fault);
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return !m_Errors.empty(); }));
    EXPECT_EQ(m_Errors, std::vector<std::string>{"Error: Could Not Retrieve Contact List"});
    EXPECT_EQ(Account(), nullptr);
    ASSERT_NE(GetLoginFrame(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == 1; }));
}

TEST_F(MainWindowSessionTest, AnAccountDetachedByALostServerLogsInAgainWhenItComesBack)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    CServerSession* session = FindSession(Account());
    session->SetTimeScale(0.01);
    session->GetHeartbeat().ComputeInterval();
    const std::uint16_t port = m_Server.GetPort();

    m_Server.Stop();
    ASSERT_TRUE(PumpUntil([&] { return Account()->IsDetached(); }));
    EXPECT_TRUE(window->IsContactListEnabled()) << "detached, the window stays usable";
    // The reconnect timer's ticks reach the window, which asks the session to connect.
    ASSERT_TRUE(PumpUntil([&] {
        return window->GetStatusBar()->GetStatusText() == "Detached: Trying to reconnect";
    }));

    ASSERT_TRUE(m_Server.Start(port));
    ASSERT_TRUE(PumpUntil([&] {
        return !Account()->IsDetached() && window->IsContactListEnabled() && m_Server.GetLogins().size() == 2;
    }, std::chrono::seconds(20)));
    EXPECT_EQ(Window(), window) << "the same window goes on";
    EXPECT_EQ(Labels(window), (std::vector<std::string>{"Friends", "Bob", "Work", "Carol"}));
}
