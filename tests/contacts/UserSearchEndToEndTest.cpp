// Two clients through the test server, logged in from the login window with their sessions: Alice
// adds Bob by his name in other letter case into "Work" and sees him online without an alert; she
// finds him by his city; the chatty users list a chatty stranger, to whom "&Send Message" opens
// a conversation.
#include "contacts/AddContactDlg.h"
#include "contacts/BuddyListDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/UserDisplayDlg.h"
#include "contacts/UserSearchDlg.h"
#include "contacts/UserSearchEnvironment.h"
#include "core/ErrorMessage.h"
#include "core/SecretStore.h"
#include "layouts/ContactLayouts.h"
#include "layouts/UserSearchLayouts.h"
#include "session/AppServices.h"
#include "session/LoginFrame.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionPrompts.h"
#include "support/EventPump.h"
#include "support/FakeSecretStore.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

namespace {

using namespace TestSupport;

constexpr std::int32_t kAlice = 101;
constexpr std::int32_t kBob = 202;
constexpr std::int32_t kDave = 404;

class CSilentPrompts : public CSessionPrompts
{
public:
    void ShowMessage(wxEvtHandler*, const wxString&, const wxString&, EIcon) override {}
    bool AskYesNo(wxEvtHandler*, const wxString&, const wxString&) override { return true; }
    void ShowNewVersion(wxEvtHandler*, const wxString&, const wxString&) override {}
    void ShowTimedMessage(wxEvtHandler*, const wxString&, const wxString&, int) override {}
};

class UserSearchEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Push.Start());
        LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        m_Server.SetLoginReply(reply);
        for (const auto& [name, id] : {std::pair<const char*, std::int32_t>{"alice", kAlice}, {"bob", kBob}}) {
            m_Server.AddUser({name, "pw", id, {}});
            m_Push.AllowSession(id, reply.SessionValue);
        }
        m_Server.AddUser({"dave", "pw", kDave, {}});
        m_Service.SetGroups(kAlice, {"Friends", "Work"});
        ServerDirectory directory;
        directory[7] = "Springfield";
        m_Service.SetDirectory(kBob, directory);
        directory[7] = "Shelbyville";
        m_Service.SetDirectory(kDave, directory);
        // Dave is chatty without a client of his own.
        ServerPresence chatty;
        chatty.Online = chatty.Chatty = true;
        chatty.OnlineSince = 1'700'000'000;
        m_Service.SetPresence(kDave, chatty);
        ASSERT_TRUE(m_Server.Start());
        SetLoginServerPortOverride(m_Server.GetPort());
        CServerRequest::SetDefaultTimeout(std::chrono::milliseconds(3000));

        m_Path = wxFileName::CreateTempFileName("talvera-search").utf8_string();
        m_Config = new wxFileConfig(wxString(), wxString(), wxString::FromUTF8(m_Path), wxString(),
                                    wxCONFIG_USE_LOCAL_FILE);
        m_Config->Write("/TalveraServer", "127.0.0.1");
        for (const char* user : {"alice", "bob"})
            m_Config->Write(wxString::Format("/%s/Preferences/Contact List Client Preferences/DisplayOnLogin", user),
                            false);
        m_Config->Flush();
        m_PreviousConfig = wxConfigBase::Set(m_Config);
        m_PreviousSecrets = SetSecretStore(std::make_unique<CFakeSecretStore>());
        SetSessionPrompts(std::make_unique<CSilentPrompts>());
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
        InstallUserSearchWindows();
        UserSearchEnvironment().m_ShowInformation = [](wxWindow*, const wxString&, const wxString&) {};
        CContactWindowServices& services = GetContactWindowServices();
        services.m_OpenConversation = [this](CClientCore& account, const ContactPtr& contact, bool, bool, wxWindow*) {
            m_Conversations.push_back(account.GetUsername() + ">" + contact->GetUsername());
            return true;
        };
        services.m_DispatchContactAlert = [this](CClientCore& account, const ContactPtr& contact, int kind) {
            m_Alerts.push_back(account.GetUsername() + ">" + contact->GetUsername() + ":" + std::to_string(kind));
        };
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
        for (std::int32_t id : {kAlice, kBob}) {
            if (CBuddyListDlg* window = Window(id)) {
                wxWeakRef<CBuddyListDlg> alive(window);
                window->Destroy();
                PumpUntil([&] { return !alive; }, std::chrono::seconds(2));
            }
        }
        CloseLoginFrame();
        PumpFor(std::chrono::milliseconds(20));
        for (std::int32_t id : {kAlice, kBob})
            if (CClientCore* account = FindClientCore(id))
                UnregisterSession(account);
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(CountSessions(), 0);
        GetLoginFrameServices() = CLoginFrameServices();
        GetContactWindowServices() = CContactWindowServices();
        UserSearchEnvironment() = CUserSearchEnvironment();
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

    static CBuddyListDlg* Window(std::int32_t id)
    {
        CClientCore* account = FindClientCore(id);
        return account ? CBuddyListDlg::Find(account) : nullptr;
    }

    // Logs in from the login window and waits for the main window to be ready.
    CBuddyListDlg* LogIn(const char* name, std::int32_t id)
    {
        CLoginFrame* frame = ShowLoginFrame(false, true);
        frame->GetUsernameBox()->SetValue(name);
        frame->GetPasswordField()->SetValue("pw");
        frame->StartLogin();
        EXPECT_TRUE(PumpUntil([id] { return Window(id) && Window(id)->IsContactListEnabled(); }));
        return Window(id);
    }

    static bool Press(wxWindow* button)
    {
        if (!button || !button->IsEnabled())
            return false;
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        return true;
    }

    // The newest results window of the account's main window.
    static CUserDisplayDlg* NewestResults(wxWindow* parent, std::size_t count)
    {
        std::vector<CUserDisplayDlg*> found;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* results = dynamic_cast<CUserDisplayDlg*>(window); results && results->GetParent() == parent)
                found.push_back(results);
        return found.size() == count ? found.back() : nullptr;
    }

    static std::vector<std::string> Usernames(CUserDisplayDlg* results)
    {
        std::vector<std::string> names;
        for (long row = 0; row < results->GetList()->GetItemCount(); ++row)
            names.push_back(results->GetList()->GetItemText(row).utf8_string());
        return names;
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
    std::vector<std::string> m_Conversations;
    std::vector<std::string> m_Alerts;
};

} // namespace

TEST_F(UserSearchEndToEndTest, AliceAddsFindsAndWritesToUsersThroughTheServer)
{
    ASSERT_NE(LogIn("bob", kBob), nullptr);
    CBuddyListDlg* alice = LogIn("alice", kAlice);
    ASSERT_NE(alice, nullptr);
    CClientCore* account = alice->GetClient();

    // Bob, typed in other letter case, into "Work": his presence comes without an alert.
    alice->RunCommand(ID_MAIN_ADD_CONTACT);
    CAddContactDlg* add = CAddContactDlg::Find(account);
    ASSERT_NE(add, nullptr);
    add->GetGroupChoice()->SetSelection(1);
    add->GetUsernameField()->SetValue("BOB");
    ASSERT_TRUE(Press(add->GetAddButton()));
    ASSERT_TRUE(PumpUntil([add] { return !add->IsAdding(); }));
    EXPECT_EQ(add->GetStatus(), "bob has been successfully added");
    const ContactPtr bob = account->GetContactList().FindContact(kBob);
    ASSERT_TRUE(bob);
    ASSERT_TRUE(PumpUntil([&] { return bob->IsOnline(); }));
    EXPECT_EQ(account->GetContactList().GetGroupNameOfAlias("bob", false), "Work");
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(m_Alerts, std::vector<std::string>{});
    EXPECT_FALSE(alice->GetStatusBar()->GetStatusText().Contains("bob"));
    const auto stored = m_Service.GetContacts(kAlice);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].GroupIndex, 1);

    // Found by his city.
    alice->RunCommand(ID_MAIN_USER_SEARCH);
    CUserSearchDlg* search = CUserSearchDlg::Find(account);
    ASSERT_NE(search, nullptr);
    search->GetField(UserSearchCriteria::City)->SetValue("springfield");
    ASSERT_TRUE(Press(search->GetSearchButton()));
    ASSERT_TRUE(PumpUntil([search] { return search->GetLastResults() && !search->GetLastResults()->IsBusy(); }));
    EXPECT_EQ(Usernames(search->GetLastResults()), std::vector<std::string>{"bob"});

    // The chatty users: Dave, who becomes a temporary contact when written to.
    alice->RunCommand(ID_MAIN_CHATTY_USERS);
    CUserDisplayDlg* chatty = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        chatty = NewestResults(alice, 2);
        return chatty && !chatty->IsBusy();
    }));
    EXPECT_EQ(chatty->GetTitle(), "Chatty Users (alice)");
    EXPECT_EQ(Usernames(chatty), std::vector<std::string>{"dave"});
    chatty->GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(Press(chatty->GetSendButton()));
    ASSERT_TRUE(PumpUntil([chatty] { return !chatty->IsBusy(); }));
    EXPECT_EQ(m_Conversations, std::vector<std::string>{"alice>dave"});
    const ContactPtr dave = account->GetContactList().FindContact(kDave);
    ASSERT_TRUE(dave);
    EXPECT_TRUE(dave->IsTemporary());
    EXPECT_TRUE(dave->IsOnline());
    EXPECT_TRUE(m_Errors.empty());
}
