// Two real clients logged in to the test server, Alice (127.0.0.2) with the grouped conversation
// window and Bob (127.0.0.3) with single windows: messages, receipts and typing notices both ways
// over their direct connection; Alice's mass message to a group with Bob online and Carol
// offline, which reaches Bob directly and is kept by the server for Carol; and Alice closing her
// window, which Bob's status bar shows.
#include "ChatEndToEndFixture.h"

#include "conversations/ChatConsolidatedDlg.h"
#include "conversations/ChatSingleDlg.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ConversationFacade.h"
#include "conversations/MassMessageDlg.h"
#include "core/ChatTextCtrl.h"
#include "layouts/ChatConsolidatedLayouts.h"
#include "layouts/MassMessageLayouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>

using TestSupport::PumpUntil;

namespace {

constexpr std::chrono::seconds kLongWait(30);

class ChatConsolidatedEndToEndTest : public ChatEndToEndFixture
{
protected:
    void InstallMoreConversations() override { InstallGroupedConversations(); }

    void SetUp() override
    {
        m_BoxAnswer = wxOK;
        ChatEndToEndFixture::SetUp();
        Alice().GetPreferences().m_Chat.m_Grouped = true;
        Bob().GetPreferences().m_Chat.m_Grouped = false;
    }

    CChatConsolidatedDlg* Grouped() { return FindGroupedWindow(Alice()); }
    CChatSingleDlg* BobsWindow() { return FindSingleConversation(Bob(), kAliceId); }
    std::string AlicesLines()
    {
        CConsolidatedChatEntry* entry = Grouped() ? Grouped()->FindEntry(kBobId) : nullptr;
        return entry ? entry->m_Display->GetValue().utf8_string() : std::string();
    }
    std::string AlicesStatus()
    {
        CConsolidatedChatEntry* entry = Grouped() ? Grouped()->FindEntry(kBobId) : nullptr;
        return entry ? entry->m_StatusText.utf8_string() : std::string();
    }
    std::string BobsLines()
    {
        CChatSingleDlg* window = BobsWindow();
        return window ? window->GetDisplay()->GetValue().utf8_string() : std::string();
    }
    std::string BobsStatus()
    {
        CChatSingleDlg* window = BobsWindow();
        return window ? window->GetChatStatusBar()->GetStatusText(0).utf8_string() : std::string();
    }
    static void Press(wxButton* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

};

TEST_F(ChatConsolidatedEndToEndTest, GroupedAndSingleWindowsTalkAndAMassMessageReachesEveryone)
{
    const ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
    // Carol is in Alice's group, offline, and cannot be reached directly.
    const ContactPtr carol = AddContact(Alice(), "carol", kCarolId, 0);
    ASSERT_TRUE(carol);
    carol->SetOnline(false, 0);

    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    CChatConsolidatedDlg* grouped = Grouped();
    ASSERT_TRUE(grouped);
    ASSERT_TRUE(PumpUntil([&] { return IsPeerConnected(&Alice(), bob.get()); }));
    ASSERT_TRUE(PumpUntil([&] { return grouped->GetChatStatusBar()->GetConnectionState() == 0; }));

    // Both ways, each told that the other's client received it.
    grouped->GetInputCtrl()->SetValue("hello bob");
    Press(grouped->GetSendButton());
    ASSERT_TRUE(PumpUntil([&] { return Has(BobsLines(), "Alice: hello bob"); }));
    EXPECT_TRUE(PumpUntil([&] { return AlicesStatus() == "Message 1 received by bob"; })) << AlicesStatus();
    EXPECT_EQ(grouped->GetChatStatusBar()->GetStatusText(0), "Message 1 received by bob");
    BobsWindow()->GetInputCtrl()->SetValue("hi alice");
    Press(BobsWindow()->GetSendButton());
    ASSERT_TRUE(PumpUntil([&] { return Has(AlicesLines(), "bob: hi alice"); })) << AlicesLines();
    EXPECT_TRUE(PumpUntil([&] { return BobsStatus() == "Message 1 received by Alice"; })) << BobsStatus();

    // Typing notices both ways. Alice's window made the first two timers: typing, then leave.
    CChatStatusBar* bobsBar = BobsWindow()->GetChatStatusBar();
    TypeAndPause(grouped->GetInputCtrl(), bobsBar);
    BobsWindow()->GetInputCtrl()->SetValue("so was I");
    EXPECT_TRUE(PumpUntil([&] { return grouped->GetChatStatusBar()->GetTypingState() == 1; }));
    BobsWindow()->GetInputCtrl()->ChangeValue(wxString());

    // The mass message: Bob online and Carol offline, both boxes checked.
    wxCommandEvent menu(wxEVT_MENU, ID_CONV_MASS_MESSAGE);
    grouped->GetEventHandler()->ProcessEvent(menu);
    CMassMessageDlg* mass = CMassMessageDlg::Find(kAliceId);
    ASSERT_TRUE(mass);
    ASSERT_TRUE(mass->GetGroupList()->SetStringSelection("Friends"));
    mass->GetPresenceBox(ID_MASS_ONLINE)->SetValue(true);
    mass->GetPresenceBox(ID_MASS_OFFLINE)->SetValue(true);
    mass->GetMessageCtrl()->SetValue("party tonight");
    Press(mass->GetSendButton());
    EXPECT_EQ(m_Boxes, std::vector<std::string>{"Mass Message Sent: Message sent to 2 people"});
    ASSERT_TRUE(PumpUntil([&] { return Has(BobsLines(), "Alice: party tonight"); })) << BobsLines();
    EXPECT_TRUE(PumpUntil([&] { return AlicesStatus() == "Mass message received by bob"; })) << AlicesStatus();
    ASSERT_TRUE(PumpUntil([&] { return m_Store.GetKept().size() == 1; }, kLongWait));
    const TestSupport::KeptOfflineMessage kept = m_Store.GetKept()[0];
    EXPECT_EQ(kept.AddresseeId, kCarolId);
    EXPECT_EQ(kept.SenderId, kAliceId);
    EXPECT_TRUE(Has(kept.Text, "party tonight")) << kept.Text;

    // Alice closes her window: Bob sees that she closed the conversation.
    grouped->Destroy();
    EXPECT_TRUE(PumpUntil([&] { return bobsBar->GetTypingState() == 6; }));
}

} // namespace
