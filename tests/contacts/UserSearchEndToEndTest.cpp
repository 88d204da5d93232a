// Two clients through the test server, logged in from the login window with their sessions: Alice
// adds Bob by his name in other letter case into "Work" and sees him online without an alert; she
// finds him by his city; the chatty users list a chatty stranger, to whom "&Send Message" opens
// a conversation.
#include "LoginSessionFixture.h"
#include "UserSearchControls.h"
#include "contacts/AddContactDlg.h"
#include "contacts/UserDisplayDlg.h"
#include "contacts/UserSearchDlg.h"
#include "contacts/UserSearchEnvironment.h"
#include "layouts/ContactLayouts.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>

namespace {

using namespace TestSupport;
using namespace UserSearchControls;

constexpr std::int32_t kAlice = 101;
constexpr std::int32_t kBob = 202;
constexpr std::int32_t kDave = 404;

class UserSearchEndToEndTest : public LoginSessionFixture
{
protected:
    UserSearchEndToEndTest() : LoginSessionFixture({{"alice", kAlice}, {"bob", kBob}}) {}

    void Prepare() override
    {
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
    }

    void SetUp() override
    {
        LoginSessionFixture::SetUp();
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
    }

    void TearDown() override
    {
        LoginSessionFixture::TearDown();
        UserSearchEnvironment() = CUserSearchEnvironment();
    }

    // The results window made last with the parent, once there are `count` of them.
    static CUserDisplayDlg* NewestResults(wxWindow* parent, std::size_t count)
    {
        std::vector<CUserDisplayDlg*> found;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* results = dynamic_cast<CUserDisplayDlg*>(window); results && results->GetParent() == parent)
                found.push_back(results);
        return found.size() == count ? found.back() : nullptr;
    }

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
    EXPECT_EQ(Column(search->GetLastResults(), 0), std::vector<std::string>{"bob"});

    // The chatty users: Dave, who becomes a temporary contact when written to.
    alice->RunCommand(ID_MAIN_CHATTY_USERS);
    CUserDisplayDlg* chatty = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        chatty = NewestResults(alice, 2);
        return chatty && !chatty->IsBusy();
    }));
    EXPECT_EQ(chatty->GetTitle(), "Chatty Users (alice)");
    EXPECT_EQ(Column(chatty, 0), std::vector<std::string>{"dave"});
    SelectRow(chatty, 0);
    ASSERT_TRUE(Press(chatty->GetSendButton()));
    ASSERT_TRUE(PumpUntil([chatty] { return !chatty->IsBusy(); }));
    EXPECT_EQ(m_Conversations, std::vector<std::string>{"alice>dave"});
    const ContactPtr dave = account->GetContactList().FindContact(kDave);
    ASSERT_TRUE(dave);
    EXPECT_TRUE(dave->IsTemporary());
    EXPECT_TRUE(dave->IsOnline());
    EXPECT_TRUE(m_Errors.empty());
}
