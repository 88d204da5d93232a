// Alice and Bob, two real clients logged in to the test server, talking through their single
// conversation windows over a direct connection, while Alice changes her Preferences window's
// pages: a macro she adds on "Macros" is expanded in the text Bob receives, and with "type"
// switched off on "Conversation" Bob's window learns nothing of her typing.
#include "tests/conversations/ChatEndToEndFixture.h"

#include "conversations/ChatSingleDlg.h"
#include "conversations/NewMacroDlg.h"
#include "core/ChatTextCtrl.h"
#include "layouts/ConversationLayouts.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "layouts/PreferencesLayouts.h"
#include "preferences/PreferencesDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/treectrl.h>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

class ConversationPreferencesEndToEndTest : public ChatEndToEndFixture
{
protected:
    void SetUp() override
    {
        ChatEndToEndFixture::SetUp();
        for (CClientCore* account : {&Alice(), &Bob()})
            account->GetPreferences().m_Chat.m_Grouped = false;
    }

    static void Press(wxWindow* window, int id)
    {
        wxWindow* control = window->FindWindow(id);
        ASSERT_TRUE(control) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(click);
    }
    // Alice's Preferences window at a page.
    CPreferencesDlg* Preferences(const wxString& page)
    {
        CPreferencesDlg* dialog = ShowPreferencesDlg(&Alice(), nullptr);
        EXPECT_TRUE(dialog);
        if (!dialog)
            return nullptr;
        dialog->GetTree()->SelectItem(dialog->FindItem(page));
        EXPECT_EQ(dialog->GetSelectedPageName(), page);
        return dialog;
    }
    // "&Save": the page stores its controls and the window closes.
    void SaveAndClose(CPreferencesDlg* dialog)
    {
        Press(dialog, ID_PREFERENCES_SAVE);
        EXPECT_EQ(CPreferencesDlg::Find(kAliceId), nullptr);
    }
    void SetTyping(bool on)
    {
        CPreferencesDlg* dialog = Preferences("Conversation");
        ASSERT_TRUE(dialog);
        auto* type = wxDynamicCast(dialog->GetHostPanel()->FindWindow(ID_CONVERSATION_PAGE_SEND_TYPE), wxCheckBox);
        ASSERT_TRUE(type);
        type->SetValue(on);
        SaveAndClose(dialog);
        EXPECT_EQ(Alice().GetPreferences().m_Chat.IsSendType(), on);
    }

    // Alice's conversation with Bob, open and connected.
    CChatSingleDlg* OpenAlicesConversation()
    {
        const ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
        EXPECT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
        CChatSingleDlg* window = FindSingleConversation(Alice(), kBobId);
        EXPECT_TRUE(window);
        EXPECT_TRUE(PumpUntil([&] { return IsPeerConnected(&Alice(), bob.get()); }));
        return window;
    }
    static void Say(CChatSingleDlg* window, const std::string& text)
    {
        window->GetInputCtrl()->SetValue(wxString::FromUTF8(text));
        wxCommandEvent click(wxEVT_BUTTON, ID_CHAT_SEND);
        window->GetSendButton()->GetEventHandler()->ProcessEvent(click);
    }
    // Alice's window with Bob, her line in his and his answer in hers: only a conversation that
    // the other side has joined gets notices.
    CChatSingleDlg* StartTalking()
    {
        CChatSingleDlg* alice = OpenAlicesConversation();
        if (!alice)
            return nullptr;
        Say(alice, "hello bob");
        if (!BobSees("Alice: hello bob"))
            return nullptr;
        Say(FindSingleConversation(Bob(), kAliceId), "hi alice");
        const bool answered = PumpUntil([&] {
            return RemoveWordBreaks(alice->GetDisplay()->GetValue()).utf8_string().find("bob: hi alice") !=
                   std::string::npos;
        });
        return answered ? alice : nullptr;
    }
    // Alice's typing timer fires after a pause (her window made the first timer).
    void PauseTyping()
    {
        ASSERT_FALSE(m_Timers.m_Live.empty());
        m_Now += 3;
        m_Timers.m_Live.front()->Fire();
    }
    bool BobSees(const std::string& text)
    {
        return PumpUntil([&] {
            CChatSingleDlg* window = FindSingleConversation(Bob(), kAliceId);
            return window &&
                   RemoveWordBreaks(window->GetDisplay()->GetValue()).utf8_string().find(text) != std::string::npos;
        });
    }
};

TEST_F(ConversationPreferencesEndToEndTest, AMacroAddedOnTheMacrosPageIsExpandedInTheTextBobReceives)
{
    CPreferencesDlg* dialog = Preferences("Macros");
    ASSERT_TRUE(dialog);
    Press(dialog->GetHostPanel(), ID_MACROS_PAGE_ADD);
    CNewMacroDlg* window = CNewMacroDlg::Find(kAliceId);
    ASSERT_TRUE(window);
    wxDynamicCast(window->FindWindow(ID_NEW_MACRO_NAME), wxTextCtrl)->SetValue("brb");
    wxDynamicCast(window->FindWindow(ID_NEW_MACRO_DEFINITION), wxTextCtrl)->SetValue("be right back");
    Press(window, ID_NEW_MACRO_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return Alice().GetPreferences().m_Macros.Find("brb") != nullptr; }));
    SaveAndClose(dialog);

    CChatSingleDlg* alice = OpenAlicesConversation();
    ASSERT_TRUE(alice);
    Say(alice, "brb, the kettle is on");
    EXPECT_TRUE(BobSees("Alice: be right back, the kettle is on"));
}

TEST_F(ConversationPreferencesEndToEndTest, WithTypeSwitchedOffBobsWindowShowsNoTypingState)
{
    SetTyping(false);
    CChatSingleDlg* alice = StartTalking();
    ASSERT_TRUE(alice);
    CChatStatusBar* bobsBar = FindSingleConversation(Bob(), kAliceId)->GetChatStatusBar();
    const int shown = bobsBar->GetTypingState();
    EXPECT_NE(shown, 1);
    EXPECT_NE(shown, 2);

    // Alice types and pauses, then sends: a notice would have come before the message (one
    // connection keeps the order), and the message would have turned typing into "stopped".
    alice->GetInputCtrl()->SetValue("I was thinking");
    PauseTyping();
    Say(alice, "about the boat");
    ASSERT_TRUE(BobSees("Alice: about the boat"));
    EXPECT_EQ(bobsBar->GetTypingState(), shown);
}

TEST_F(ConversationPreferencesEndToEndTest, WithTypeSwitchedOnBobsWindowFollowsHerTyping)
{
    // The same steps with the box on: the typing shows, then the pause.
    SetTyping(false);
    SetTyping(true);
    CChatSingleDlg* alice = StartTalking();
    ASSERT_TRUE(alice);
    CChatStatusBar* bobsBar = FindSingleConversation(Bob(), kAliceId)->GetChatStatusBar();
    alice->GetInputCtrl()->SetValue("I was thinking");
    EXPECT_TRUE(PumpUntil([&] { return bobsBar->GetTypingState() == 1; }));
    PauseTyping();
    EXPECT_TRUE(PumpUntil([&] { return bobsBar->GetTypingState() == 2; }));
    Say(alice, "about the boat");
    ASSERT_TRUE(BobSees("Alice: about the boat"));
    EXPECT_EQ(bobsBar->GetTypingState(), 2);
}

} // namespace
