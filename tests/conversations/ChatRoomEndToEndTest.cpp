// Three real clients, Alice (127.0.0.2), Bob (127.0.0.3) and Carol (127.0.0.4), logged in to the
// test server, holding one conference through their conference windows over their direct
// connections: Alice creates "Plans" and invites Bob, who joins from the invitation window; Carol
// asks Bob for his conference list, requests an invitation and joins under Bob without being
// asked; every message shows once in every display (a guest's own only after the root's echo);
// Alice closes, Bob takes over and Carol stays with him.
#include "ChatPlatformFakes.h"

#include "conversations/ChatRoomCreateDlg.h"
#include "conversations/ChatRoomDlg.h"
#include "conversations/ChatRoomInvitationDlg.h"
#include "conversations/ChatRoomListDlg.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConferenceWindows.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationSeams.h"
#include "contacts/ContactWindowServices.h"
#include "core/ChatTextCtrl.h"
#include "layouts/ConferenceLayouts.h"
#include "session/ContactList.h"
#include "session/DispatchHandlers.h"
#include "session/MessageDispatcher.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

constexpr std::chrono::seconds kWait(20);

class ChatRoomEndToEndTest : public DirectConnectionFixture
{
protected:
    ChatRoomEndToEndTest() { m_ThirdClient = true; }

    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        InstallMessageDispatcher();
        InstallConversations();
        InstallConferences();
        InstallConferenceWindows();
        CChatWindowPlatform& platform = GetChatWindowPlatform();
        platform.m_MakeTimer = [this](std::function<void()> fire) {
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        platform.m_MessageBox = [this](wxWindow*, const wxString& caption, const wxString&, long) {
            m_Boxes.push_back(caption.utf8_string());
            return wxYES;
        };
        platform.m_ShowPopup = [](CClientCore&, const ContactPtr&, wxWindow*, int, const wxString&,
                                  const wxString&) {};
        LogInBoth();
        LogInCarol();
        // Carol knows Bob and Bob knows Carol; Alice and Carol know nothing of each other.
        ASSERT_TRUE(AddContact(Carol(), "bob", kBobId, Address("127.0.0.3")));
        ASSERT_TRUE(AddContact(Bob(), "carol", kCarolId, Address("127.0.0.4")));
        for (CClientCore* account : {&Alice(), &Bob(), &Carol()}) {
            // Each account's own record among the temporary contacts: the root's own messages
            // reach its window over that loopback.
            account->GetContactList().AddContact(account->GetUsername(), account->GetUserId(),
                                                 CContactList::HiddenGroupName, account->GetUsername(), true, 0, 0,
                                                 false, 'D', 'D', -1, 0);
            account->GetPreferences().m_Chat.m_Grouped = false;
        }
        Bob().GetPreferences().m_ContactListClient.m_AllowSelfInvite = true;
    }

    void TearDown() override
    {
        for (CClientCore* account : {&Alice(), &Bob(), &Carol()})
            DestroyConferences(account->GetUserId());
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        PumpFor(std::chrono::milliseconds(30));
        GetConferenceWindowHooks() = CConferenceWindowHooks();
        GetChatWindowPlatform() = CChatWindowPlatform();
        GetConversationWindowServices() = CConversationWindowServices();
        GetConversationImplementations() = CConversationImplementations();
        GetDispatchHandlers() = CDispatchHandlers();
        GetContactWindowServices() = CContactWindowServices();
        DirectConnectionFixture::TearDown();
    }

    // Top-level windows of the class belonging to the account, not on their way out.
    template <class Window>
    static std::vector<Window*> Windows(CClientCore& account)
    {
        std::vector<Window*> found;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* typed = dynamic_cast<Window*>(window);
            if (typed && !typed->IsBeingDeleted() && typed->GetTitle().EndsWith(" (" + account.GetUsername() + ")"))
                found.push_back(typed);
        }
        return found;
    }
    static CChatRoomDlg* Room(CClientCore& account, const std::string& roomId)
    {
        return CChatRoomDlg::FromRoom(FindConference(account.GetUserId(), roomId));
    }
    static void Click(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void Say(CChatRoomDlg* window, const std::string& text)
    {
        window->GetInputCtrl()->ChangeValue(wxString::FromUTF8(text));
        Click(window->GetSendButton());
    }
    static std::size_t Count(CChatRoomDlg* window, const std::string& part)
    {
        const std::string text = window->GetDisplay()->GetValue().utf8_string();
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }
    static std::string State(CChatRoomDlg* window, std::int32_t userId)
    {
        const CConferenceMember* member = window->GetModel().FindMember(userId);
        return member ? ConferenceStateText(member->m_State) : "none";
    }

    CChatTimers m_Timers;
    std::vector<std::string> m_Boxes;
};

TEST_F(ChatRoomEndToEndTest, ThreeClientsHoldAConferenceAndItOutlivesItsCreator)
{
    // Alice creates "Plans" with Bob as invitee.
    CChatRoomCreateDlg* create =
        CChatRoomCreateDlg::Open(Alice(), {Alice().GetContactList().FindContact(kBobId)}, nullptr, nullptr);
    ASSERT_TRUE(create);
    create->GetNameCtrl()->SetValue("Plans");
    Click(create->GetCreateButton());
    ASSERT_EQ(GetConferences(kAliceId).size(), 1u);
    const std::string roomId = GetConferences(kAliceId)[0]->GetModel().GetRoomId();
    CChatRoomDlg* alice = Room(Alice(), roomId);

    // Bob is asked and joins from the invitation window.
    ASSERT_TRUE(PumpUntil([&] { return !Windows<CChatRoomInvitationDlg>(Bob()).empty(); }, kWait));
    EXPECT_EQ(State(alice, kBobId), "Pending");
    Click(Windows<CChatRoomInvitationDlg>(Bob())[0]->FindWindow(ID_ROOM_INVITATION_JOIN));
    CChatRoomDlg* bob = Room(Bob(), roomId);
    ASSERT_TRUE(bob);
    ASSERT_TRUE(PumpUntil([&] { return bob->GetModel().IsConfirmed() && State(alice, kBobId) == "Joined"; }, kWait));

    // Carol asks Bob for his conferences and requests an invitation to "Plans".
    CChatRoomListDlg* list = CChatRoomListDlg::Open(Carol(), Carol().GetContactList().FindContact(kBobId), nullptr);
    ASSERT_TRUE(list);
    ASSERT_TRUE(PumpUntil([&] { return list->GetRequestButton()->IsEnabled(); }, kWait));
    EXPECT_EQ(list->GetList()->GetStringSelection(), "Plans");
    Click(list->GetRequestButton());
    ASSERT_TRUE(PumpUntil([&] { return Room(Carol(), roomId) && Room(Carol(), roomId)->GetModel().IsConfirmed(); },
                          kWait));
    CChatRoomDlg* carol = Room(Carol(), roomId);
    EXPECT_TRUE(Windows<CChatRoomInvitationDlg>(Carol()).empty()) << "no question for an invitation she asked for";
    EXPECT_EQ(carol->GetModel().GetHostId(), kBobId);
    ASSERT_TRUE(PumpUntil([&] { return State(alice, kCarolId) == "Joined"; }, kWait));
    EXPECT_EQ(State(bob, kCarolId), "Joined");

    // Every message once in every display; a guest's own only after the root's echo.
    Say(alice, "one");
    Say(bob, "two");
    Say(carol, "three");
    EXPECT_EQ(Count(carol, "three"), 0u);
    EXPECT_EQ(Count(bob, "two"), 0u);
    const std::vector<std::pair<CChatRoomDlg*, std::vector<std::string>>> kLines = {
        {alice, {"Alice: one", "bob: two", "carol: three"}},
        {bob, {"Alice: one", "bob: two", "carol: three"}},
        {carol, {"Alice: one", "bob: two", "carol: three"}}};
    const auto allOnce = [&] {
        for (const auto& [window, lines] : kLines)
            for (const std::string& line : lines)
                if (Count(window, line) != 1)
                    return false;
        return true;
    };
    EXPECT_TRUE(PumpUntil(allOnce, kWait));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(allOnce()) << "and no second copy later";

    // Alice closes; Bob takes over his fragment and Carol stays with him.
    alice->Close();
    EXPECT_EQ(m_Boxes, std::vector<std::string>{"Confirm Conference Close"});
    ASSERT_TRUE(PumpUntil([&] { return bob->GetModel().IsRoot(); }, kWait));
    EXPECT_TRUE(PumpUntil([&] { return Count(carol, "Alice has exited the conference.") == 1; }, kWait));
    EXPECT_EQ(Count(bob, "Alice has exited the conference."), 1u);
    EXPECT_EQ(carol->GetModel().GetHostId(), kBobId);
    EXPECT_EQ(State(bob, kCarolId), "Joined");
    EXPECT_EQ(State(carol, kBobId), "Joined");
    Say(bob, "still here");
    Say(carol, "me too");
    EXPECT_TRUE(PumpUntil(
        [&] {
            return Count(bob, "bob: still here") == 1 && Count(carol, "bob: still here") == 1 &&
                   Count(bob, "carol: me too") == 1 && Count(carol, "carol: me too") == 1;
        },
        kWait));
}

} // namespace
