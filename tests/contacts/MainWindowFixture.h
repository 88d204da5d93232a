#pragma once
// Shared pieces of the main window's tests: an account "alice" (user id 101) whose settings live
// in a temporary file and whose requests go to the test server, and a main window opened on it
// without a session: what the window posts to the session, the error and information boxes it
// shows and the login window it asks for are recorded; a fake tray icon keeps it hidden unless a
// test shows it.
#include "contacts/BuddyListDlg.h"
#include "contacts/BuddyListStatusBar.h"
#include "contacts/ContactWindowServices.h"
#include "core/ErrorMessage.h"
#include "layouts/ContactLayouts.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"
#include "support/ContactListSeed.h"
#include "support/EventPump.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class MainWindowFixture : public ::testing::Test
{
protected:
    static constexpr std::int32_t kAlice = 101;

    struct CBox
    {
        std::string Caption;
        std::string Text;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start());
        SetLoginServerPortOverride(m_Server.GetPort());
        // Longer than the program's own bound: a slow answer on a busy machine is no lost request.
        CServerRequest::SetDefaultTimeout(std::chrono::seconds(30));
        m_Server.AddUser({"alice", "pw", kAlice, {}});
        m_Path = wxFileName::CreateTempFileName("talvera-main").utf8_string();
        m_Config = new wxFileConfig(wxString(), wxString(), wxString::FromUTF8(m_Path), wxString(),
                                    wxCONFIG_USE_LOCAL_FILE);
        m_PreviousConfig = wxConfigBase::Set(m_Config);
        // The windows wait in the (fake) tray: the test display is shared with other window tests,
        // and a window that shows itself could take their keyboard focus.
        m_Config->Write("/alice/Preferences/Contact List Client Preferences/DisplayOnLogin", false);
        m_Environment.m_Config = m_Config;
        m_Environment.m_LoginServerKey = m_Server.GetPublicKeyHex();
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        m_PreviousErrorHandler = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Errors.push_back({caption.utf8_string(), text.utf8_string()});
        });
        m_TrayWasEnabled = GetApplicationState().m_TrayIconEnabled;
        GetApplicationState().m_TrayIconEnabled = false;

        CMainWindowEnvironment& environment = MainWindowEnvironment();
        environment = CMainWindowEnvironment();
        environment.m_PostToSession = [this](CClientCore&, wxEventType type) { m_Posted.push_back(type); };
        environment.m_ShowInformation = [this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Informations.push_back({caption.utf8_string(), text.utf8_string()});
        };
        environment.m_ShowLoginWindow = [this]() -> wxWindow* {
            ++m_LoginWindowsShown;
            return nullptr;
        };
        environment.m_MakeTrayIcon = [this](CClientCore& account, wxTopLevelWindow* window, CTrayIconServices services) {
            return m_WithTray ? TrayIconPtr(new CTrayIcon(&account, window, std::move(services))) : TrayIconPtr();
        };
        environment.m_IsTrayWorking = [this](const CTrayIcon&) { return m_TrayWorks; };
        environment.m_DirectoryExists = [](const wxString&) { return false; };
    }

    void TearDown() override
    {
        CloseWindow();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(CountOpenRequests(), 0);
        m_Account.reset();
        MainWindowEnvironment() = CMainWindowEnvironment();
        GetContactWindowServices() = CContactWindowServices();
        GetApplicationState().m_TrayIconEnabled = m_TrayWasEnabled;
        SetErrorMessageHandler(m_PreviousErrorHandler);
        CServerRequest::SetDefaultTimeout(CServerRequest::DefaultTimeout);
        SetLoginServerPortOverride(0);
        delete wxConfigBase::Set(m_PreviousConfig);
        wxRemoveFile(wxString::FromUTF8(m_Path));
    }

    // Groups of contacts with user ids from 1000 in order; "name" is both username and alias.
    static std::vector<TestSupport::SeedGroup> Groups(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& groups)
    {
        std::vector<TestSupport::SeedGroup> seeded;
        std::int32_t id = 1000;
        for (const auto& [name, contacts] : groups) {
            TestSupport::SeedGroup group;
            group.Name = name;
            for (const std::string& contact : contacts)
                group.Contacts.push_back({id++, contact, contact, 'D'});
            seeded.push_back(group);
        }
        return seeded;
    }

    // A detached account whose stored list holds the groups; the window is open and unlocked.
    CBuddyListDlg* OpenDetached(const std::vector<TestSupport::SeedGroup>& groups, std::int32_t network = 0)
    {
        EXPECT_TRUE(TestSupport::SeedStoredContactList(m_Environment, "alice", kAlice, groups));
        return Open(true, network);
    }

    CBuddyListDlg* Open(bool detached, std::int32_t network = 0, const std::array<std::uint8_t, 16>* mask = nullptr)
    {
        m_Account = std::make_unique<CClientCore>("alice", "pw", detached, false, "login.test", network, true, 10, 120,
                                                  m_Environment);
        m_Account->SetUserId(kAlice);
        m_Account->SetUIPrompt(false);
        std::array<std::uint8_t, 16> everything{};
        everything[0] = 1;
        m_Account->SetFeatureMask(mask ? *mask : everything);
        m_Window = new CBuddyListDlg(m_Account.get());
        EXPECT_TRUE(TestSupport::PumpUntil([this] { return m_Window->IsContactListEnabled(); }));
        return m_Window.get();
    }

    void CloseWindow()
    {
        if (CBuddyListDlg* window = m_Window.get()) {
            window->Destroy();
            TestSupport::PumpUntil([this] { return !m_Window; }, std::chrono::seconds(2));
        }
    }

    CBuddyListCtrl* Tree() { return m_Window->GetBuddyListCtrl(); }
    CContactListController* Controller() { return Tree()->GetController(); }
    ContactPtr Contact(const std::string& alias)
    {
        return m_Account->GetContactList().FindContactByAlias(alias, false);
    }
    ContactPtr Group(const std::string& name) { return Controller()->GetOrder().FindGroup(name); }
    void Select(const ContactPtr& record) { Tree()->SelectRecord(record); }

    int CountPosted(wxEventType type) const
    {
        return static_cast<int>(std::count(m_Posted.begin(), m_Posted.end(), type));
    }
    std::vector<std::string> ErrorCaptions() const
    {
        std::vector<std::string> captions;
        for (const CBox& box : m_Errors)
            captions.push_back(box.Caption);
        return captions;
    }

    // The labels of the items in display order ("G:" before a group).
    std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (const wxTreeItemId& item : Tree()->GetItemsInOrder()) {
            const ContactPtr record = Tree()->GetRecord(item);
            const bool group = record && CContactOrderList::IsGroupRecord(*record);
            labels.push_back((group ? "G:" : "") + Tree()->GetItemText(item).utf8_string());
        }
        return labels;
    }

    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Service{m_Server};
    std::string m_Path;
    wxFileConfig* m_Config = nullptr;
    wxConfigBase* m_PreviousConfig = nullptr;
    CClientCoreEnvironment m_Environment;
    std::unique_ptr<CClientCore> m_Account;
    wxWeakRef<CBuddyListDlg> m_Window;
    CErrorMessageHandler m_PreviousErrorHandler;
    bool m_TrayWasEnabled = true;
    bool m_WithTray = true;
    bool m_TrayWorks = true;
    std::vector<wxEventType> m_Posted;
    std::vector<CBox> m_Errors;
    std::vector<CBox> m_Informations;
    int m_LoginWindowsShown = 0;
};
