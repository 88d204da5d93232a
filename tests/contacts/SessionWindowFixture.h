#pragma once
// Main windows in the life of real sessions against the test server and its push service:
// accounts "alice" (101), "bob" (202) and "carol" (303), password "pw", log in from the login
// window as in the program; alice's list holds Bob (group "Friends") and Carol ("Work"). The
// windows wait in a fake tray; message boxes and prompts are recorded or answered quietly.
#include "contacts/BuddyListDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "core/AccountServices.h"
#include "core/ErrorMessage.h"
#include "core/SecretStore.h"
#include "layouts/ContactLayouts.h"
#include "session/AccountServicesBinding.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/DetachedMode.h"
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


using namespace TestSupport;


using namespace TestSupport;

class CQuietPrompts : public CSessionPrompts
{
public:
    void ShowMessage(wxEvtHandler*, const wxString&, const wxString&, EIcon) override {}
    bool AskYesNo(wxEvtHandler*, const wxString&, const wxString&) override { return true; }
    void ShowNewVersion(wxEvtHandler*, const wxString&, const wxString&) override {}
    void ShowTimedMessage(wxEvtHandler*, const wxString&, const wxString&, int) override {}
};

class SessionWindowFixture : public ::testing::Test
{
protected:
    static constexpr std::int32_t kAlice = 101;
    static constexpr std::int32_t kBob = 202;
    static constexpr std::int32_t kCarol = 303;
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
        // The main windows wait in a fake tray: the test display is shared with other window tests.
        for (const char* user : {"alice", "bob", "carol"})
            m_Config->Write(wxString::Format("/%s/Preferences/Contact List Client Preferences/DisplayOnLogin", user),
                            false);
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
        for (std::int32_t id : {kAlice, kBob, kCarol}) {
            if (CBuddyListDlg* window = Window(id)) {
                wxWeakRef<CBuddyListDlg> alive(window);
                window->Destroy();
                PumpUntil([&] { return !alive; }, std::chrono::seconds(2));
            }
        }
        CloseLoginFrame();
        PumpFor(std::chrono::milliseconds(20));
        for (std::int32_t id : {kAlice, kBob, kCarol})
            if (CClientCore* account = FindClientCore(id))
                UnregisterSession(account);
        PumpFor(std::chrono::milliseconds(20));
        // The contact service pushes no more once the push service goes.
        m_Service.SetPushService(nullptr);
        EXPECT_EQ(CountSessions(), 0);
        m_Server.SetHeaderObserver(nullptr);
        m_Push.SetRegistrationObserver(nullptr);
        GetLoginFrameServices() = CLoginFrameServices();
        GetSessionServices() = CSessionServices();
        GetAccountServices() = CAccountServices();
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

    CClientCore* Account(std::int32_t userId = kAlice) { return FindClientCore(userId); }
    CBuddyListDlg* Window(std::int32_t userId = kAlice)
    {
        return Account(userId) ? CBuddyListDlg::Find(Account(userId)) : nullptr;
    }

    // Every user's password is "pw".
    void StartLogin(const char* user = "alice")
    {
        CLoginFrame* frame = ShowLoginFrame(false, true);
        frame->GetUsernameBox()->SetValue(user);
        frame->GetPasswordField()->SetValue("pw");
        frame->StartLogin();
    }

    // Logs in from the login window and waits for the main window to be ready.
    CBuddyListDlg* LogIn(const char* user = "alice", std::int32_t userId = kAlice)
    {
        StartLogin(user);
        const bool ready = PumpUntil([&] { return Window(userId) && Window(userId)->IsContactListEnabled(); });
        EXPECT_TRUE(ready) << user;
        return ready ? Window(userId) : nullptr;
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

