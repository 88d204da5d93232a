#pragma once
// Two real clients, Alice (127.0.0.2) and Bob (127.0.0.3), logged in to the test server with
// their conversation windows installed: a settable clock, timers fired by hand, recorded message
// boxes, no pop-ups, and the server's offline store.
#include "ChatPlatformFakes.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationSeams.h"
#include "core/NotifyPopup.h"
#include "session/DispatchHandlers.h"
#include "session/MessageDispatcher.h"
#include "support/EventPump.h"
#include "support/TestServerOffline.h"
#include "support/WindowFocus.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <chrono>
#include <string>
#include <vector>

class ChatEndToEndFixture : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        InstallMessageDispatcher();
        InstallConversations();
        InstallMoreConversations();
        CChatWindowPlatform& platform = GetChatWindowPlatform();
        platform.m_Now = [this] { return m_Now; };
        platform.m_MakeTimer = [this](std::function<void()> fire) {
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        platform.m_MessageBox = [this](wxWindow*, const wxString& caption, const wxString& text, long) {
            m_Boxes.push_back(caption.utf8_string() + ": " + text.utf8_string());
            return m_BoxAnswer;
        };
        platform.m_ShowPopup = [](CClientCore&, const ContactPtr&, wxWindow*, int, const wxString&,
                                  const wxString&) {};
        LogInBoth();
    }

    void TearDown() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        // Gone before the timers they hold and the platform they use are: a loaded machine
        // takes longer than a moment to delete them.
        EXPECT_TRUE(TestSupport::PumpUntil([] { return wxTopLevelWindows.empty(); }));
        GetChatWindowPlatform() = CChatWindowPlatform();
        GetConversationImplementations() = CConversationImplementations();
        GetDispatchHandlers() = CDispatchHandlers();
        GetContactWindowServices() = CContactWindowServices();
        CNotifyPopup::Environment().m_OpenConversation = nullptr;
        DirectConnectionFixture::TearDown();
    }

    // Installs the windows beyond the single ones before the clients log in.
    virtual void InstallMoreConversations() {}

    // Text typed into one window shows as typing in the other's status bar, and as a pause once the
    // typing timer fires; the typing window must have made the first timer. Clears the input.
    void TypeAndPause(wxTextCtrl* input, CChatStatusBar* other)
    {
        // The typing window holds the keyboard first, and no change of focus is still on its way:
        // the other client's window took the focus when it opened, and a window that loses it
        // ends its typing notice as a user's would (on a loaded machine that came mid-typing).
        auto* window = wxDynamicCast(wxGetTopLevelParent(input), wxTopLevelWindow);
        ASSERT_TRUE(window);
        window->Raise();
        ASSERT_TRUE(TestSupport::PumpUntil([window] { return TestSupport::HoldsKeyboard(*window); }));
        input->SetValue("I was thinking");
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return other->GetTypingState() == 1; }));
        CFakeChatTimer* typing = m_Timers.m_Live.at(0);
        ASSERT_TRUE(typing->IsRunning());
        m_Now += 3;
        typing->Fire();
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return other->GetTypingState() == 2; }));
        input->ChangeValue(wxString());
    }

    TestSupport::CTestOfflineStore m_Store{m_Server};
    std::int64_t m_Now = 1700000000;
    CChatTimers m_Timers;
    std::vector<std::string> m_Boxes;
    int m_BoxAnswer = wxNO;
};
