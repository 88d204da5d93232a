#pragma once
// Shared pieces of the tests of the windows that add and find users: the main window's fixture
// (account "alice" against the test server) with the windows' seams installed, the text prompt
// answering from a queue, and the information boxes, the add-contact hooks and the conversation
// and directory seams recorded.
#include "MainWindowFixture.h"
#include "contacts/AddContactDlg.h"
#include "contacts/AddToGroupDlg.h"
#include "contacts/UserDisplayDlg.h"
#include "contacts/UserDisplayExchange.h"
#include "contacts/UserSearchDlg.h"
#include "contacts/UserSearchEnvironment.h"
#include "layouts/UserSearchLayouts.h"
#include "UserSearchControls.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <deque>

using namespace UserSearchControls;

class UserSearchFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        InstallUserSearchWindows();
        CUserSearchEnvironment& environment = UserSearchEnvironment();
        environment = CUserSearchEnvironment();
        environment.m_AskText = [this](wxWindow*, const wxString& message, const wxString& caption) {
            m_Prompts.push_back(caption.utf8_string() + ": " + message.utf8_string());
            if (m_Answers.empty())
                return wxString();
            const wxString answer = wxString::FromUTF8(m_Answers.front());
            m_Answers.pop_front();
            return answer;
        };
        environment.m_ShowInformation = [this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Informations.push_back({caption.utf8_string(), text.utf8_string()});
        };
        CContactListHooks hooks;
        hooks.m_FeatureDisabled = [this](CClientCore&) { ++m_FeatureDisabled; };
        hooks.m_ServerFailure = [this](CClientCore&, bool) { ++m_ServerFailures; };
        hooks.m_PostAddedNotice = [this](CClientCore&, std::unique_ptr<ServerNotice> record) {
            m_AddedNotices.push_back(*record);
        };
        environment.m_Hooks = hooks;
        CContactWindowServices& services = GetContactWindowServices();
        services.m_OpenConversation = [this](CClientCore&, const ContactPtr& contact, bool, bool, wxWindow*) {
            m_Conversations.push_back(contact->GetUsername());
            return true;
        };
        services.m_ShowDirectoryInfo = [this](CClientCore&, const ContactPtr& contact, wxWindow*) {
            m_Directories.push_back(contact->GetUsername());
        };
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        UserSearchEnvironment() = CUserSearchEnvironment();
    }

    // The stored list's groups, and the account attached (its requests go to the test server).
    CBuddyListDlg* OpenAttached(const std::vector<TestSupport::SeedGroup>& groups)
    {
        CBuddyListDlg* window = OpenDetached(groups);
        m_Account->SetDetached(false);
        return window;
    }

    // The "Add Contact / Group" window as the main window's menu opens it.
    CAddContactDlg* OpenAddWindow()
    {
        m_Window->RunCommand(ID_MAIN_ADD_CONTACT);
        return CAddContactDlg::Find(m_Account.get());
    }

    // A results window showing what a search by city finds on the test server, once the list
    // is complete.
    CUserDisplayDlg* SearchByCity(const std::string& city)
    {
        auto* results = new CUserDisplayDlg(m_Account.get(), m_Window, "Search Results", wxIconBundle(), true);
        UserDirectoryRecord criteria;
        criteria.m_Fields[UserDirectoryRecord::City] = city;
        auto request = std::make_unique<CUserDisplayExchange>(*m_Account);
        EXPECT_TRUE(request->StartSearch(criteria));
        results->SetRequest(std::move(request));
        EXPECT_TRUE(TestSupport::PumpUntil([results] { return !results->IsBusy(); }));
        return results;
    }

    // A user of the test server with a directory entry in the city.
    void AddDirectoryUser(const std::string& name, std::int32_t userId, const std::string& city)
    {
        m_Server.AddUser({name, "pw", userId, {}});
        TestSupport::ServerDirectory directory;
        directory[0] = "Full " + name;
        directory[7] = city;
        m_Service.SetDirectory(userId, directory);
    }

    // The server answers the first status with this one.
    static TestSupport::ExchangeFault StatusFault(std::int32_t status)
    {
        TestSupport::ExchangeFault fault;
        fault.Status = status;
        return fault;
    }
    // The server closes instead of its reply after this many replies.
    static TestSupport::ExchangeFault ClosingFault(int replies)
    {
        TestSupport::ExchangeFault fault;
        fault.CloseAfterReplies = replies;
        return fault;
    }

    // Runs `drive` on the "Add Contact" question once it is shown modally.
    void WhenAddToGroupAsks(std::function<void(CAddToGroupDlg&)> drive)
    {
        wxTheApp->CallAfter([drive] {
            for (wxWindow* window : wxTopLevelWindows) {
                if (auto* question = dynamic_cast<CAddToGroupDlg*>(window); question && question->IsModal()) {
                    drive(*question);
                    return;
                }
            }
            ADD_FAILURE() << "no Add Contact question is open";
        });
    }

    std::deque<std::string> m_Answers;
    std::vector<std::string> m_Prompts;
    int m_FeatureDisabled = 0;
    int m_ServerFailures = 0;
    std::vector<ServerNotice> m_AddedNotices;
    std::vector<std::string> m_Conversations;
    std::vector<std::string> m_Directories;
};
