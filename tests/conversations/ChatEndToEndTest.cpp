// Two real clients, Alice (127.0.0.2) and Bob (127.0.0.3), logged in to the test server, talking
// through single conversation windows: messages and receipts both ways over their direct
// connection, Bob's status bar following Alice's typing, an away Bob answering once, a long
// message, a message relayed while Bob is logged off that reaches him at his next login, and an
// open conversation that keeps working after another login removed Bob from Alice's list.
#include "ChatEndToEndFixture.h"
#include "LogTestSupport.h"

#include "contacts/ContactListController.h"
#include "conversations/ChatSingleDlg.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ConversationFacade.h"
#include "core/ChatTextCtrl.h"
#include "layouts/ConversationLayouts.h"
#include "session/OfflineMessageFetch.h"
#include "support/TestServerContacts.h"

#include <wx/button.h>

using namespace LogTest;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

constexpr std::chrono::seconds kLongWait(30);

class ChatEndToEndTest : public ChatEndToEndFixture
{
protected:
    void SetUp() override
    {
        ChatEndToEndFixture::SetUp();
        for (CClientCore* account : {&Alice(), &Bob()})
            Prepare(*account);
    }

    static void Prepare(CClientCore& account)
    {
        CPreferenceStore& preferences = account.GetPreferences();
        preferences.m_Chat.m_Grouped = false;
        // Lines carry their date, so that a message kept for days shows when it was written.
        preferences.m_Chat.m_Timestamp = "[%N/%D/%y] ";
    }

    CChatSingleDlg* Window(CClientCore& account, std::int32_t contactId)
    {
        return FindSingleConversation(account, contactId);
    }
    static std::string Display(CChatSingleDlg* window)
    {
        return RemoveWordBreaks(window->GetDisplay()->GetValue()).utf8_string();
    }
    static std::string Status(CChatSingleDlg* window)
    {
        return window->GetChatStatusBar()->GetStatusText(0).utf8_string();
    }
    static void Say(CChatSingleDlg* window, const std::string& text)
    {
        window->GetInputCtrl()->SetValue(wxString::FromUTF8(text));
        wxCommandEvent click(wxEVT_BUTTON, ID_CHAT_SEND);
        window->GetSendButton()->GetEventHandler()->ProcessEvent(click);
    }
    bool WaitForLine(CClientCore& account, std::int32_t contactId, const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return PumpUntil(
            [&] {
                CChatSingleDlg* window = Window(account, contactId);
                return window && Display(window).find(text) != std::string::npos;
            },
            timeout);
    }
    bool WaitForStatus(CClientCore& account, std::int32_t contactId, const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return PumpUntil(
            [&] {
                CChatSingleDlg* window = Window(account, contactId);
                return window && Status(window) == text;
            },
            timeout);
    }
    static std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

};

TEST_F(ChatEndToEndTest, TwoClientsTalkThroughTheirConversationWindows)
{
    const ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    CChatSingleDlg* alice = Window(Alice(), kBobId);
    ASSERT_TRUE(alice);
    ASSERT_TRUE(PumpUntil([&] { return IsPeerConnected(&Alice(), bob.get()); }));
    ASSERT_TRUE(PumpUntil([&] { return alice->GetChatStatusBar()->GetConnectionState() == 0; }));

    // Both ways, each told that the other's client received it.
    Say(alice, "hello bob");
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice: hello bob"));
    EXPECT_TRUE(WaitForStatus(Alice(), kBobId, "Message 1 received by bob"));
    CChatSingleDlg* bobs = Window(Bob(), kAliceId);
    EXPECT_EQ(bobs->GetUnknownSenders(), std::vector<std::string>{});
    Say(bobs, "hi alice");
    ASSERT_TRUE(WaitForLine(Alice(), kBobId, "bob: hi alice"));
    EXPECT_TRUE(WaitForStatus(Bob(), kAliceId, "Message 1 received by Alice"));
    EXPECT_NE(Display(alice).find("Alice: hello bob"), std::string::npos);

    // Bob's status bar follows Alice's typing and her pause. Alice's window made the first two
    // timers: typing, then leave.
    CChatStatusBar* bobsBar = bobs->GetChatStatusBar();
    TypeAndPause(alice->GetInputCtrl(), bobsBar);

    // Bob goes away: Alice's next message asks for his away message once, and both see what
    // went: her the away message, him the automatic answer.
    Bob().SetPresenceState(CClientCore::PRESENCE_AWAY);
    Bob().SetAwayMessage("Out to lunch");
    bob->SetAway(true, 2, 1000);
    Say(alice, "are you there?");
    ASSERT_TRUE(WaitForLine(Alice(), kBobId, "bob: Away Message: Out to lunch"));
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Auto Response: Out to lunch"));
    Say(alice, "never mind");
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice: never mind"));
    EXPECT_TRUE(WaitForStatus(Alice(), kBobId, "Message 3 received by bob"));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(Count(Display(alice), "Away Message: Out to lunch"), 1u);
    EXPECT_EQ(Count(Display(Window(Bob(), kAliceId)), "Auto Response: Out to lunch"), 1u);
    Bob().SetPresenceState(CClientCore::PRESENCE_AVAILABLE);
    bob->SetAway(false, 2, 0);

    // A long message goes whole over the direct connection.
    std::string longText;
    for (int index = 0; longText.size() < 5000; ++index)
        longText += "word" + std::to_string(index % 10);
    longText.resize(5000);
    Say(alice, longText);
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice: " + longText));
    EXPECT_TRUE(WaitForStatus(Alice(), kBobId, "Message 4 received by bob"));
}

TEST_F(ChatEndToEndTest, AContactRemovedByAnotherLoginStillGetsThroughAnOpenConversation)
{
    CScratchFolder logs;
    CLoggingPreferences& logging = Alice().GetPreferences().m_Logging;
    logging.m_ChatLogging = true;
    logging.m_ChatLocation = wxString::FromUTF8(logs.Path());
    const ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    CChatSingleDlg* alice = Window(Alice(), kBobId);
    ASSERT_TRUE(alice);
    ASSERT_TRUE(PumpUntil([&] { return IsPeerConnected(&Alice(), bob.get()); }));
    Say(alice, "a1");
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice: a1"));
    CChatSingleDlg* bobs = Window(Bob(), kAliceId);
    Say(bobs, "b1");
    ASSERT_TRUE(WaitForLine(Alice(), kBobId, "bob: b1"));

    // Another login of Alice's removed Bob: the server's list no longer holds him, and her client
    // downloads it again, as it does when it reattaches.
    TestSupport::CTestContactService service(m_Server);
    service.SetGroups(kAliceId, {"Friends"});
    service.SetContacts(kAliceId, {});
    service.SetTimestamps(kAliceId, 5000, 5000);
    Alice().GetContactList().SetServerTimestamp(5000);
    Alice().GetContactList().SetServerGroupsTimestamp(5000);
    wxEvtHandler mainWindow;
    CContactListController controller(Alice(), &mainWindow);
    ASSERT_TRUE(controller.FetchContactList());
    ASSERT_TRUE(PumpUntil([&] { return controller.CountOpenExchanges() == 0; }));
    ASSERT_FALSE(Alice().GetContactList().FindContact(kBobId));

    // The open conversation still shows his messages, logs them and tells him they arrived; hers
    // still reach him.
    Say(bobs, "b3");
    EXPECT_TRUE(WaitForLine(Alice(), kBobId, "bob: b3"));
    EXPECT_TRUE(WaitForStatus(Bob(), kAliceId, "Message 2 received by Alice")) << Status(bobs);
    Say(alice, "a3");
    EXPECT_TRUE(WaitForLine(Bob(), kAliceId, "Alice: a3"));
    EXPECT_TRUE(WaitForStatus(Alice(), kBobId, "Message 2 received by bob")) << Status(alice);
    const std::string log = ReadBytes(logs / "Alice/user/bob.txt");
    for (const char* line : {"Alice: a1", "bob: b1", "bob: b3", "Alice: a3"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

TEST_F(ChatEndToEndTest, AMessageToALoggedOffContactWaitsForHisNextLogin)
{
    const ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    CChatSingleDlg* alice = Window(Alice(), kBobId);
    ASSERT_TRUE(PumpUntil([&] { return IsPeerConnected(&Alice(), bob.get()); }));

    // Bob logs off: his client no longer listens.
    std::unique_ptr<CClientCore> gone = UnregisterSession(&Bob());
    Forget(m_Bob);
    m_Bob = nullptr;
    gone.reset();
    m_ListenerB.reset();
    ASSERT_TRUE(PumpUntil([&] { return !IsPeerConnected(&Alice(), bob.get()); }));
    bob->SetOnline(false, 2);

    // Nobody connects back for a logged-off contact: the reverse wait only delays the relay.
    GetPeerNetworkSettings().ReverseWait = GetPeerNetworkSettings().ReverseWaitWithPunch =
        std::chrono::milliseconds(300);

    // Two days ago on the server's clock.
    const std::int32_t kept = static_cast<std::int32_t>(std::time(nullptr)) - 2 * 24 * 3600;
    m_Store.SetTime(kept);
    Say(alice, "call me when you are back");
    ASSERT_TRUE(WaitForStatus(Alice(), kBobId, "Message sent as offline message for bob", kLongWait))
        << Status(alice);
    EXPECT_EQ(alice->GetChatStatusBar()->GetConnectionState(), 2);
    ASSERT_EQ(m_Store.GetKept().size(), 1u);
    EXPECT_EQ(m_Store.GetKept()[0].AddresseeId, kBobId);
    EXPECT_EQ(m_Store.GetKept()[0].SenderId, kAliceId);

    // Bob logs in again and fetches what waited for him.
    m_StatusB.m_Seen.clear();
    m_Bob = MakeSession("bob", "builder", m_StatusB);
    ASSERT_TRUE(Login(m_Bob, m_StatusB));
    ASSERT_EQ(m_StatusB.Count(EVT_LOGGED_IN), 1);
    Prepare(Bob());
    ASSERT_TRUE(AddContact(Bob(), "Alice", kAliceId, Address("127.0.0.2")));
    m_Bob->AddPendingEvent(wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice: call me when you are back"))
        << ::testing::PrintToString(m_StatusB.Texts());
    // The server takes the message out of its store on Bob's acknowledgement, which his client
    // writes after handing the message on.
    EXPECT_TRUE(PumpUntil([&] { return m_Store.CountDelivered() >= 1; }));
    EXPECT_EQ(m_Store.CountDelivered(), 1);
    EXPECT_TRUE(m_Store.GetKept().empty());
    // The line carries the time the message was kept, not the time it arrived.
    const wxString stamp = Bob().GetPreferences().m_Chat.FormatTimestamp(
        wxDateTime(static_cast<time_t>(kept + Bob().GetServerTimeOffset())), 0);
    EXPECT_NE(Display(Window(Bob(), kAliceId)).find((stamp + "Alice: call me").utf8_string()), std::string::npos)
        << Display(Window(Bob(), kAliceId));
}

} // namespace
