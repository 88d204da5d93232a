#pragma once
// Main windows in the life of real sessions against the test server and its push service:
// accounts "alice" (101), "bob" (202) and "carol" (303), password "pw", log in from the login
// window as in the program; alice's list holds Bob (group "Friends") and Carol ("Work"). The
// windows wait in a fake tray; message boxes and prompts are recorded or answered quietly.
#include "LoginSessionFixture.h"
#include "core/AccountServices.h"
#include "layouts/ContactLayouts.h"
#include "session/AccountServicesBinding.h"
#include "session/DetachedMode.h"
#include "session/Heartbeat.h"
#include "session/RequestCodes.h"
#include "session/SessionEvents.h"

#include <wx/statusbr.h>

#include <mutex>

using namespace TestSupport;

class SessionWindowFixture : public LoginSessionFixture
{
protected:
    static constexpr std::int32_t kAlice = 101;
    static constexpr std::int32_t kBob = 202;
    static constexpr std::int32_t kCarol = 303;
    static constexpr std::uint16_t kPunchPort = 47329;

    SessionWindowFixture() : LoginSessionFixture({{"alice", kAlice}, {"bob", kBob}, {"carol", kCarol}}) {}

    void Prepare() override
    {
        m_Service.SetGroups(kAlice, {"Friends", "Work"});
        m_Service.SetContacts(kAlice, {{kBob, "bob", "Bob", 'D', 0, 0}, {kCarol, "carol", "Carol", 'D', 1, 0}});
        m_Server.SetHeaderObserver([this](const ReceivedHeader& header) { Note(std::to_string(header.Code)); });
        m_Push.SetRegistrationObserver(
            [this](const PushRegistration& registration) { Note("push" + std::to_string(registration.UserId)); });
    }

    void SetUp() override
    {
        LoginSessionFixture::SetUp();
        GetSessionServices().m_LocalPunchPort = [] { return kPunchPort; };
    }

    void TearDown() override
    {
        LoginSessionFixture::TearDown();
        m_Server.SetHeaderObserver(nullptr);
        m_Push.SetRegistrationObserver(nullptr);
        GetSessionServices() = CSessionServices();
        GetAccountServices() = CAccountServices();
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
    CBuddyListDlg* Window(std::int32_t userId = kAlice) { return LoginSessionFixture::Window(userId); }

    void StartLogin(const char* user = "alice") { LoginSessionFixture::StartLogin(user); }

    // Logs in from the login window and waits for the main window to be ready.
    CBuddyListDlg* LogIn(const char* user = "alice", std::int32_t userId = kAlice)
    {
        return LoginSessionFixture::LogIn(user, userId);
    }

    std::vector<std::string> Labels(CBuddyListDlg* window)
    {
        std::vector<std::string> labels;
        CBuddyListCtrl* tree = window->GetBuddyListCtrl();
        for (const wxTreeItemId& item : tree->GetItemsInOrder())
            labels.push_back(tree->GetItemText(item).utf8_string());
        return labels;
    }

    std::mutex m_TimelineMutex;
    std::vector<std::string> m_Timeline;
};
