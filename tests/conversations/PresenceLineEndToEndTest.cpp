// A contact's presence as an open conversation shows it, end to end: Alice and Bob log in from
// the login window against the test server, which pushes every presence change to whoever lists
// the user. Bob has a conversation with Alice open; when she goes away and comes back, his window
// writes both lines and its icon follows her, with no fetch of the online contacts in between.
#include "tests/contacts/SessionWindowFixture.h"

#include "conversations/ChatSingleDlg.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationSeams.h"
#include "conversations/ConversationWindowServices.h"
#include "core/ChatTextCtrl.h"
#include "core/NotifyPopup.h"
#include "core/ThemePreferences.h"
#include "peer/DirectConnectionServices.h"
#include "session/DispatchHandlers.h"
#include "session/ServerNotices.h"

#include <wx/bitmap.h>
#include <wx/weakref.h>

#include <cstring>

namespace {

using TestSupport::PumpUntil;

// Two bundles show the same picture at the size of a title-bar icon.
bool SameIcon(const wxIconBundle& shown, const wxIconBundle& expected)
{
    const wxIcon a = shown.GetIcon(wxSize(16, 16));
    const wxIcon b = expected.GetIcon(wxSize(16, 16));
    if (!a.IsOk() || !b.IsOk())
        return false;
    const wxImage first = wxBitmap(a).ConvertToImage();
    const wxImage second = wxBitmap(b).ConvertToImage();
    const int bytes = first.GetWidth() * first.GetHeight() * 3;
    return first.GetSize() == second.GetSize() && std::memcmp(first.GetData(), second.GetData(), bytes) == 0;
}

class PresenceLineEndToEndTest : public SessionWindowFixture
{
protected:
    void SetUp() override
    {
        SessionWindowFixture::SetUp();
        m_Service.SetGroups(kBob, {"Friends"});
        m_Service.SetContacts(kBob, {{kAlice, "alice", "Alice", 'D', 0, 0}});
        m_Service.SetPushService(&m_Push);
        InstallAccountServices();
        InstallConversations();
        GetChatWindowPlatform().m_ShowPopup = [](CClientCore&, const ContactPtr&, wxWindow*, int, const wxString&,
                                                 const wxString&) {};
    }

    void TearDown() override
    {
        if (CClientCore* bob = Account(kBob)) {
            wxWeakRef<CChatSingleDlg> window(FindSingleConversation(*bob, kAlice));
            DestroyConversationWindows(*bob);
            EXPECT_TRUE(PumpUntil([&] { return !window; }));
        }
        SessionWindowFixture::TearDown();
        GetChatWindowPlatform() = CChatWindowPlatform();
        GetConversationImplementations() = CConversationImplementations();
        GetConversationWindowServices() = CConversationWindowServices();
        GetDispatchHandlers() = CDispatchHandlers();
        GetContactWindowServices() = CContactWindowServices();
        GetDirectConnectionServices() = CDirectConnectionServices();
        GetNoticeServices() = CNoticeServices();
        CNotifyPopup::Environment().m_OpenConversation = nullptr;
    }

    // Logs the user in, without pop-up notices, and waits until the server can push to the user.
    CBuddyListDlg* LogInAndListen(const char* user, std::int32_t userId)
    {
        const int open = m_Push.CountOpen(userId);
        CBuddyListDlg* window = LogIn(user, userId);
        if (!window)
            return nullptr;
        Account(userId)->GetPreferences().m_Alerts.m_EnablePopups = false;
        EXPECT_TRUE(PumpUntil([&] { return m_Push.CountOpen(userId) > open; })) << user;
        return window;
    }

    static std::string Display(CChatSingleDlg* window)
    {
        return RemoveWordBreaks(window->GetDisplay()->GetValue()).utf8_string();
    }
};

} // namespace

TEST_F(PresenceLineEndToEndTest, BobsOpenConversationFollowsAliceAwayAndBack)
{
    ASSERT_NE(LogInAndListen("bob", kBob), nullptr);
    ASSERT_NE(LogInAndListen("alice", kAlice), nullptr);
    CClientCore& bob = *Account(kBob);
    bob.GetPreferences().m_Chat.m_Grouped = false;
    const ContactPtr alice = bob.GetContactList().FindContact(kAlice);
    ASSERT_TRUE(alice);
    ASSERT_TRUE(PumpUntil([&] { return alice->IsOnline(); }));

    // Opened by Bob without connecting: nothing but the server tells it about Alice.
    ASSERT_TRUE(OpenConversation(bob, alice, true, false, Window(kBob)));
    CChatSingleDlg* window = FindSingleConversation(bob, kAlice);
    ASSERT_NE(window, nullptr);
    const CThemePreferences& theme = bob.GetPreferences().m_Theme;
    ASSERT_FALSE(SameIcon(theme.GetAwayIcons(), theme.GetOnlineIcons()));
    EXPECT_TRUE(SameIcon(window->GetIcons(), theme.GetOnlineIcons()));

    Account(kAlice)->SetAwayMessage("Out for a walk");
    Window(kAlice)->RunCommand(ID_MAIN_PREVIOUS_AWAY);
    // Her own client learns it from the server's answer, which may come after the notice reached
    // Bob; until then "Available" is a no-op for her (as the locked controls show a user).
    ASSERT_TRUE(PumpUntil([&] { return Account(kAlice)->GetPresenceState() == CClientCore::PRESENCE_AWAY; }));
    EXPECT_TRUE(PumpUntil([&] { return Display(window).find("Alice went away.") != std::string::npos; }))
        << Display(window);
    EXPECT_TRUE(SameIcon(window->GetIcons(), theme.GetAwayIcons()));

    Window(kAlice)->RunCommand(ID_MAIN_AVAILABLE);
    EXPECT_TRUE(PumpUntil([&] { return Display(window).find("Alice returned.") != std::string::npos; }))
        << Display(window);
    EXPECT_TRUE(SameIcon(window->GetIcons(), theme.GetOnlineIcons()));
    // One line each: the notices wrote them, nothing wrote them twice.
    const std::string shown = Display(window);
    EXPECT_EQ(shown.find("Alice went away."), shown.rfind("Alice went away."));
    EXPECT_EQ(shown.find("Alice returned."), shown.rfind("Alice returned."));
}
