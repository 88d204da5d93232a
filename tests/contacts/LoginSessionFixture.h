#pragma once
// Accounts logged in for real from the login window against the test server and its push
// service, each with its session and main window (kept in a fake tray): the settings live in a
// temporary file, prompts answer at once and error boxes are recorded. A test adds its users and
// server data in Prepare, before the servers start, and logs in with LogIn. Every user's
// password is "pw".
#include "contacts/BuddyListDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "core/ErrorMessage.h"
#include "core/SecretStore.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/LoginFrame.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionPrompts.h"
#include "support/EventPump.h"
#include "support/FakeSecretStore.h"
#include "support/TestLogin.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include <string>
#include <utility>
#include <vector>

class LoginSessionFixture : public ::testing::Test
{
protected:
    // The users who may log in (name, user id), all with the password "pw".
    explicit LoginSessionFixture(std::vector<std::pair<std::string, std::int32_t>> users) : m_Users(std::move(users))
    {
    }

    // The test's server data, before the servers start.
    virtual void Prepare() {}

    void SetUp() override
    {
        ASSERT_TRUE(m_Push.Start());
        TestSupport::LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        m_Server.SetLoginReply(reply);
        for (const auto& [name, id] : m_Users) {
            m_Push.AllowSession(id, reply.SessionValue);
            m_Server.AddUser({name, "pw", id, {}});
        }
        Prepare();
        ASSERT_TRUE(m_Server.Start());
        SetLoginServerPortOverride(m_Server.GetPort());
        // Longer than the program's own bound: a slow answer on a busy machine is no lost request.
        CServerRequest::SetDefaultTimeout(std::chrono::seconds(30));

        m_Path = wxFileName::CreateTempFileName("talvera-session").utf8_string();
        m_Config = new wxFileConfig(wxString(), wxString(), wxString::FromUTF8(m_Path), wxString(),
                                    wxCONFIG_USE_LOCAL_FILE);
        m_Config->Write("/TalveraServer", "127.0.0.1");
        // The main windows wait in a fake tray: the test display is shared with other window tests.
        for (const auto& user : m_Users)
            m_Config->Write(wxString::FromUTF8("/" + user.first) +
                                "/Preferences/Contact List Client Preferences/DisplayOnLogin",
                            false);
        m_Config->Flush();
        m_PreviousConfig = wxConfigBase::Set(m_Config);
        m_PreviousSecrets = SetSecretStore(std::make_unique<CFakeSecretStore>());
        m_PreviousErrorHandler = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString&) {
            m_Errors.push_back(caption.utf8_string());
        });
        m_TrayWasEnabled = GetApplicationState().m_TrayIconEnabled;
        GetApplicationState().m_TrayIconEnabled = false;

        TestSupport::PrepareTestLogin(m_Server.GetPublicKeyHex());
        MainWindowEnvironment().m_MakeTrayIcon = [](CClientCore& account, wxTopLevelWindow* window,
                                                    CTrayIconServices services) {
            return TrayIconPtr(new CTrayIcon(&account, window, std::move(services)));
        };
        MainWindowEnvironment().m_IsTrayWorking = [](const CTrayIcon&) { return true; };
    }

    void TearDown() override
    {
        std::vector<std::int32_t> ids;
        for (const auto& user : m_Users)
            ids.push_back(user.second);
        TestSupport::CloseTestSessions(ids);
        // The contact service pushes no more once the push service goes.
        m_Service.SetPushService(nullptr);
        EXPECT_EQ(CountSessions(), 0);
        TestSupport::UndoTestLogin();
        GetApplicationState().m_TrayIconEnabled = m_TrayWasEnabled;
        SetErrorMessageHandler(m_PreviousErrorHandler);
        SetSecretStore(std::move(m_PreviousSecrets));
        CServerRequest::SetDefaultTimeout(CServerRequest::DefaultTimeout);
        SetLoginServerPortOverride(0);
        delete wxConfigBase::Set(m_PreviousConfig);
        wxRemoveFile(wxString::FromUTF8(m_Path));
    }

    // The main window of the logged-in user, or null.
    static CBuddyListDlg* Window(std::int32_t id)
    {
        CClientCore* account = FindClientCore(id);
        return account ? CBuddyListDlg::Find(account) : nullptr;
    }

    void StartLogin(const std::string& name)
    {
        CLoginFrame* frame = ShowLoginFrame(false, true);
        frame->GetUsernameBox()->SetValue(wxString::FromUTF8(name));
        frame->GetPasswordField()->SetValue("pw");
        frame->StartLogin();
    }

    // Logs in from the login window and waits for the main window to be ready.
    CBuddyListDlg* LogIn(const std::string& name, std::int32_t id)
    {
        StartLogin(name);
        const bool ready = TestSupport::PumpUntil([id] { return Window(id) && Window(id)->IsContactListEnabled(); });
        EXPECT_TRUE(ready) << name;
        return ready ? Window(id) : nullptr;
    }

    std::vector<std::pair<std::string, std::int32_t>> m_Users;
    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Service{m_Server};
    TestSupport::CTestPushServer m_Push;
    std::string m_Path;
    wxFileConfig* m_Config = nullptr;
    wxConfigBase* m_PreviousConfig = nullptr;
    std::unique_ptr<CSecretStore> m_PreviousSecrets;
    CErrorMessageHandler m_PreviousErrorHandler;
    bool m_TrayWasEnabled = true;
    std::vector<std::string> m_Errors;
};
