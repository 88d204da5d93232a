// Alice and Bob, two real clients logged in to the test server, talking through their single
// conversation windows over a direct connection, while Alice changes her Preferences window's
// pages: a macro she adds on "Macros" is expanded in the text Bob receives, and with "type"
// switched off on "Conversation" Bob's window learns nothing of her typing.
#include "tests/conversations/ChatEndToEndFixture.h"

#include "conversations/ChatSingleDlg.h"
#include "conversations/NewMacroDlg.h"
#include "core/ChatTextCtrl.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/ConversationLayouts.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "layouts/PreferencesLayouts.h"
#include "preferences/PreferencesDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/treectrl.h>

#include <algorithm>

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
        // Every notice that reaches Bob's conversations, in order.
        auto& route = GetDispatchHandlers().m_RouteConversation;
        route = [this, next = route](CClientCore& account, std::unique_ptr<CXmlDocument> message,
                                     wxEvtHandler* statusWindow) {
            if (account.GetUserId() == kBobId && message && message->GetRoot() &&
                message->GetRoot()->GetName() == "ConvStat")
                m_BobHeard.push_back(CXmlMessage(*message).GetText());
            if (next)
                next(account, std::move(message), statusWindow);
        };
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
    // Alice types with "type" set so on her Conversation page, pauses, and then looks elsewhere:
    // what Bob's client heard of it, up to that last notice. Notices wait behind messages, but keep
    // their order among themselves: a typing notice would come before the last one.
    std::vector<std::string> NoticesOfTyping(bool typeOn)
    {
        SetTyping(typeOn);
        CChatSingleDlg* alice = StartTalking();
        if (!alice)
            return {};
        CChatStatusBar* bobsBar = FindSingleConversation(Bob(), kAliceId)->GetChatStatusBar();
        alice->GetInputCtrl()->SetValue("I was thinking");
        // Her window made the first two timers: typing, then leave.
        m_Now += 3;
        m_Timers.m_Live.at(0)->Fire();
        wxActivateEvent away(wxEVT_ACTIVATE, false);
        alice->GetEventHandler()->ProcessEvent(away);
        m_Timers.m_Live.at(1)->Fire();
        const bool heard = PumpUntil(
            [&] { return !m_BobHeard.empty() && m_BobHeard.back() == "leave" && bobsBar->GetTypingState() == 3; });
        return heard ? m_BobHeard : std::vector<std::string>{};
    }
    bool BobSees(const std::string& text)
    {
        return PumpUntil([&] {
            CChatSingleDlg* window = FindSingleConversation(Bob(), kAliceId);
            return window &&
                   RemoveWordBreaks(window->GetDisplay()->GetValue()).utf8_string().find(text) != std::string::npos;
        });
    }

    std::vector<std::string> m_BobHeard;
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
    const std::vector<std::string> heard = NoticesOfTyping(false);
    ASSERT_FALSE(heard.empty());
    for (const char* typing : {"typ", "styp"})
        EXPECT_EQ(std::count(heard.begin(), heard.end(), typing), 0) << typing;
    // Her looking elsewhere is the state Bob's window shows; it never showed her typing.
    EXPECT_EQ(FindSingleConversation(Bob(), kAliceId)->GetChatStatusBar()->GetTypingState(), 3);
}

TEST_F(ConversationPreferencesEndToEndTest, WithTypeSwitchedOnBobsWindowFollowsHerTyping)
{
    // The same steps with the box on (switched off and on again).
    SetTyping(false);
    const std::vector<std::string> heard = NoticesOfTyping(true);
    const auto typing = std::find(heard.begin(), heard.end(), "typ");
    ASSERT_NE(typing, heard.end());
    EXPECT_NE(std::find(typing, heard.end(), "styp"), heard.end());
}

} // namespace
