/*
 * Swaps the program-wide login, prompt and window services for quiet ones that lead to the local
 * test server, and puts default ones back afterwards. A test calls PrepareTestLogin first, then
 * CloseTestSessions for its accounts, and UndoTestLogin last, so that windows do not outlive the
 * services set for them.
 */
#include "support/TestLogin.h"

#include "contacts/BuddyListDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "session/LoginFrame.h"
#include "session/ServerSession.h"
#include "support/EventPump.h"

#include <wx/weakref.h>

#include <chrono>
#include <memory>

namespace TestSupport {

void PrepareTestLogin(const std::string& serverKeyHex)
{
    SetSessionPrompts(std::make_unique<CQuietSessionPrompts>());
    CLoginFrameServices& login = GetLoginFrameServices();
    // Start from defaults, so that no override left by an earlier test survives.
    login = CLoginFrameServices();
    login.m_Environment.m_LoginServerKey = serverKeyHex;
    login.m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
        return address.Hostname("127.0.0.1");
    };
    login.m_ShowServerUnreachable = [](wxWindow*) {};
    InstallContactListServices();
    InstallContactListWindows();
    MainWindowEnvironment() = CMainWindowEnvironment();
    MainWindowEnvironment().m_ShowInformation = [](wxWindow*, const wxString&, const wxString&) {};
}

void UndoTestLogin()
{
    GetLoginFrameServices() = CLoginFrameServices();
    GetContactWindowServices() = CContactWindowServices();
    MainWindowEnvironment() = CMainWindowEnvironment();
    SetSessionPrompts(nullptr);
}

void CloseTestSessions(const std::vector<std::int32_t>& userIds)
{
    for (std::int32_t userId : userIds) {
        CClientCore* account = FindClientCore(userId);
        if (CBuddyListDlg* window = account ? CBuddyListDlg::Find(account) : nullptr) {
            // Destroy may only schedule the deletion; the weak reference turns null when the
            // window is really gone.
            wxWeakRef<CBuddyListDlg> alive(window);
            window->Destroy();
            PumpUntil([&] { return !alive; }, std::chrono::seconds(2));
        }
    }
    CloseLoginFrame();
    PumpFor(std::chrono::milliseconds(20));
    // Looked up again, because the session may have ended while events were pumped.
    for (std::int32_t userId : userIds)
        if (CClientCore* account = FindClientCore(userId))
            UnregisterSession(account);
    PumpFor(std::chrono::milliseconds(20));
}

} // namespace TestSupport
