/*
 * Puts conversation windows on a bench where their outside effects are recorded instead of carried
 * out: SetUp swaps the shared service and platform hooks for lambdas that append to this fixture's
 * vectors, and TearDown puts the hooks back. A test opens a window, drives it with made-up events
 * through helpers such as Type, ClickSend, Deliver and Command, and then reads the records, for
 * example m_Sent or m_Boxes. The lambdas capture the fixture, so the windows have to be gone
 * before the hooks are reset, and both before the fixture itself ends.
 */
#pragma once
// The conversation windows' test bench: an attached account "alice" whose requests go to the test
// server (the contact-list fixture), the account services that find it, and recording stand-ins
// for everything a conversation window takes from outside: timers fired by hand, a settable
// clock, message boxes, error boxes, the save chooser, modal dialogs, pop-ups, sounds and the
// elements handed to the send path.
#include "ChatPlatformFakes.h"
#include "conversations/ChatSingleDlg.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationWindowServices.h"
#include "contacts/ContactWindowServices.h"
#include "core/AccountServices.h"
#include "core/ChatTextCtrl.h"
#include "core/ErrorMessage.h"
#include "core/SoundPlayer.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/ConversationLayouts.h"
#include "support/FakeSoundPlayer.h"
#include "support/WindowFocus.h"
#include "tests/contacts/ContactListFixture.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <algorithm>

// One call of the send hook, flattened by Record into plain strings because the message itself is
// destroyed when the hook returns.
struct CSentElement
{
    std::int32_t ContactId = 0;
    std::string Root;  // empty: only the connection was prepared
    std::string Child; // the first child's name, or the root's text
    std::string Text;  // the first child's text
    bool Queue = false;
};

struct CShownPopup
{
    std::int32_t ContactId = 0;
    int Alert = 0;
    std::string Title;
    std::string Text;
};

struct CShownBox
{
    std::string Caption;
    std::string Text;
};

class ChatWindowFixture : public ContactListFixture
{
protected:
    static constexpr std::int64_t kStart = 1700000000;

    // The base goes first because the steps below use the controller, account and configuration it
    // holds.
    void SetUp() override
    {
        ContactListFixture::SetUp();
        Populate({{"Friends", {}}});
        // Fatal if it fails, since m_Bob is dereferenced right after the lookup below.
        ASSERT_EQ(m_Controller->AddContact("bob", kBob, "Friends", "Bobby", 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
        m_Bob = List().FindContact(kBob);
        m_Bob->SetOnline(true, 2);
        m_Controller->EnsureSystemContacts();
        m_Account->SetFeatureMask({1});

        CChatWindowPlatform& platform = GetChatWindowPlatform();
        // Reads m_Now at each call, so a test that changes it also moves the clock for windows
        // already open.
        platform.m_Now = [this] { return m_Now; };
        platform.m_MakeTimer = [this](std::function<void()> fire) {
            // The fake is handed m_Timers, where TypingTimer and LeaveTimer later find it by its
            // position in m_Live.
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        platform.m_MessageBox = [this](wxWindow*, const wxString& caption, const wxString& text, long) {
            m_Boxes.push_back({caption.utf8_string(), text.utf8_string()});
            return m_BoxAnswer;
        };
        platform.m_ChooseSaveFile = [this](wxWindow*, const wxString&, const wxString& name, const wxString&,
                                           bool askBeforeReplacing) {
            m_SaveNames.push_back(name.utf8_string());
            m_SaveAsksBeforeReplacing.push_back(askBeforeReplacing);
            return m_SavePath;
        };
        // The dialog is not run, as a real modal loop would block the test. The caller gets
        // wxID_CANCEL and so takes its cancelled path.
        platform.m_ShowModal = [this](wxDialog& dialog) {
            m_Modals.push_back(dialog.GetTitle().utf8_string());
            return wxID_CANCEL;
        };
        platform.m_ShowPopup = [this](CClientCore&, const ContactPtr& contact, wxWindow*, int alert,
                                      const wxString& title, const wxString& text) {
            m_Popups.push_back({contact ? contact->GetUserId() : 0, alert, title.utf8_string(), text.utf8_string()});
        };
        // The hook owns the message and Record borrows it for the length of the call.
        platform.m_Send = [this](CClientCore&, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message,
                                 bool queue) { Record(contact, message.get(), queue); };
        m_PreviousErrors = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Errors.push_back({caption.utf8_string(), text.utf8_string()});
        });
        m_PreviousPlayer = SetSoundPlayer(std::make_unique<CFakeSoundPlayer>());
        CAccountServices& services = GetAccountServices();
        // Copied before m_FindAccount is replaced. The variable above is a reference, so a later
        // copy would save the test's own lambda.
        m_SavedServices = services;
        // Knows the one test account. Another ID, or no account at all, gives an empty optional.
        services.m_FindAccount = [this](std::int32_t id) -> std::optional<CAccountView> {
            if (!m_Account || id != m_Account->GetUserId())
                return std::nullopt;
            // The view points into the account's preferences and m_Config without owning them, so
            // it must not outlive either.
            CAccountView view;
            view.m_UserId = id;
            view.m_Username = m_Account->GetUsername();
            view.m_Preferences = &m_Account->GetPreferences();
            view.m_Config = m_Config.get();
            view.m_NodePath = m_Account->GetUserNodePath();
            view.m_Away = m_Account->GetPresenceState() == CClientCore::PRESENCE_AWAY;
            return view;
        };
        CConversationWindowServices& windows = GetConversationWindowServices();
        // Group and index are filled in even when m_AnswerGroup is false, so the return value
        // alone tells the caller whether the question was answered.
        windows.m_AskGroupForContact = [this](CClientCore&, CContactListEditor*, const std::string& name, wxWindow*,
                                              std::string& group, std::int32_t& index) {
            m_GroupQuestions.push_back(name);
            group = "Friends";
            index = 0;
            return m_AnswerGroup;
        };
        GetConversationImplementations().m_Single = MakeSingleConversationWindows();
        m_Account->GetPreferences().m_Chat.m_Grouped = false;
    }

    void TearDown() override
    {
        // Destroying a top-level window normally just queues it for deletion in idle time. The
        // pumping below lets that happen while the fakes and the account are still there for the
        // windows' closing code.
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(30));
        GetChatWindowPlatform() = CChatWindowPlatform();
        GetConversationWindowServices() = CConversationWindowServices();
        GetContactWindowServices() = CContactWindowServices();
        GetConversationImplementations() = CConversationImplementations();
        // Restored from the copy, where the hooks above go back to default-constructed values.
        GetAccountServices() = m_SavedServices;
        SetErrorMessageHandler(m_PreviousErrors);
        SetSoundPlayer(std::move(m_PreviousPlayer));
        ContactListFixture::TearDown();
    }

    // Writes the message out and parses it back, so the record shows the document as serialized.
    // For example <A><B>hi</B></A> gives Root "A", Child "B", Text "hi", while <A>hi</A> gives
    // Root "A", Child "hi" and an empty Text.
    void Record(const ContactPtr& contact, const CXmlMessage* message, bool queue)
    {
        CSentElement sent;
        sent.ContactId = contact ? contact->GetUserId() : 0;
        sent.Queue = queue;
        if (message) {
            const std::string document = message->ToString();
            auto parsed = ParseDocument(document);
            const CXmlNode* root = parsed ? parsed->GetRoot() : nullptr;
            if (root) {
                sent.Root = root->GetName();
                const CXmlNode* first = FirstChildElement(*root);
                sent.Child = first ? first->GetName() : ElementText(*root);
                sent.Text = first ? ElementText(*first) : std::string();
            }
        }
        // Reached without a message or a parsed root too, so such a send still counts as an entry
        // with empty strings.
        m_Sent.push_back(sent);
    }

    // The status notices ("ConvStat") that went out, in order.
    std::vector<std::string> Notices() const
    {
        std::vector<std::string> notices;
        for (const CSentElement& sent : m_Sent)
            if (sent.Root == "ConvStat")
                notices.push_back(sent.Child);
        return notices;
    }
    // Both names must match exactly. For an element without children, the child to pass is the
    // root's text, as Record stores it there.
    int CountSent(const std::string& root, const std::string& child) const
    {
        return static_cast<int>(std::count_if(m_Sent.begin(), m_Sent.end(), [&](const CSentElement& sent) {
            return sent.Root == root && sent.Child == child;
        }));
    }

    // Pumps briefly so that events queued while opening are handled before the test looks at the
    // window. The pointer stays usable until DestroyNow or TearDown.
    CChatSingleDlg* Open(const ContactPtr& contact, bool userOpened = true)
    {
        CChatSingleDlg* window = OpenSingleConversation(m_Account.get(), contact, true, userOpened, nullptr);
        TestSupport::PumpFor(std::chrono::milliseconds(10));
        return window;
    }
    // Pumps so that the delayed deletion really takes place. The pointer must not be used
    // afterwards.
    static void DestroyNow(wxWindow* window)
    {
        window->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
    static wxString Status(CChatBaseDlg* window) { return window->GetChatStatusBar()->GetStatusText(0); }
    static std::string DisplayText(CChatSingleDlg* window) { return window->GetDisplay()->GetValue().utf8_string(); }
    // A window at its start size, shown at the X server: its whole tool bar (no overflow arrow) and
    // a dozen lines of the conversation.
    static void ExpectRoomForTheConversation(CChatBaseDlg& window, CChatTextCtrl* display)
    {
        window.Show();
        // The sizes below are compared once the window is really shown. A failure here leaves this
        // helper, not the calling test.
        ASSERT_TRUE(TestSupport::PumpUntil([&window] { return TestSupport::IsShownAtServer(window); }));
        EXPECT_LE(window.GetToolBar()->GetBestSize().GetWidth(), window.GetClientSize().GetWidth());
        ASSERT_TRUE(display);
        // With a character height of 16 pixels, for example, the display needs at least 192.
        EXPECT_GE(display->GetClientSize().GetHeight(), 12 * display->GetCharHeight());
    }
    // Replaces the whole input, so two calls in a row do not add up.
    static void Type(CChatBaseDlg* window, const wxString& text)
    {
        window->GetInputCtrl()->SetValue(text);
    }
    static void ClickSend(CChatSingleDlg* window)
    {
        // No mouse is involved: the event is handled before this returns, and as a command event
        // it climbs from the button to its parent windows.
        wxCommandEvent click(wxEVT_BUTTON, ID_CHAT_SEND);
        click.SetEventObject(window->GetSendButton());
        window->GetSendButton()->GetEventHandler()->ProcessEvent(click);
    }
    // Delivers an element as the facade would: the window takes it.
    static void Deliver(CChatBaseDlg* window, const std::string& document, std::int32_t senderId)
    {
        auto* event = new CSessionEvent(EVT_XML_MESSAGE, senderId);
        event->SetPayload(ParseDocument(document));
        // The queue takes ownership of the event. It is handled on a later turn of the event loop,
        // hence the pumping.
        wxQueueEvent(window, event);
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }
    // Sends the event by hand, so the result does not depend on a window manager. The real focus
    // does not move.
    static void Activate(wxWindow* window, bool active)
    {
        wxActivateEvent event(wxEVT_ACTIVATE, active, window->GetId());
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    // The timers of a window: its typing timer and its leave timer.
    CFakeChatTimer* TypingTimer(std::size_t window = 0) { return m_Timers.m_Live.at(2 * window); }
    // Relies on each window having made its typing timer first and its leave timer second, with
    // earlier windows' timers still live: window 1 has entries 2 and 3. A missing entry makes at()
    // throw.
    CFakeChatTimer* LeaveTimer(std::size_t window = 0) { return m_Timers.m_Live.at(2 * window + 1); }
    // False for a missing item as well as a disabled one; HasItem tells them apart.
    static bool IsEnabled(wxFrame* window, int id)
    {
        wxMenuItem* item = window->GetMenuBar()->FindItem(id);
        return item && item->IsEnabled();
    }
    static bool HasItem(wxFrame* window, int id) { return window->GetMenuBar()->FindItem(id) != nullptr; }
    // Acts as if the first menu were opened, for handlers that update their items at that moment.
    // Call it before IsEnabled when the state may have changed.
    static void RefreshMenus(wxFrame* window)
    {
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, window->GetMenuBar()->GetMenu(0));
        open.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(open);
    }
    static void Command(wxFrame* window, int id, bool checked = false)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        // wxCommandEvent::IsChecked reads this integer. The menu item's own check mark stays as it
        // was.
        command.SetInt(checked ? 1 : 0);
        command.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(command);
    }

    ContactPtr m_Bob;
    std::int64_t m_Now = kStart;
    CChatTimers m_Timers;
    std::vector<CShownBox> m_Boxes;
    // Given to every message box, so a test that wants a refusal sets it before the action that
    // asks.
    int m_BoxAnswer = wxYES;
    std::vector<CShownBox> m_Errors;
    std::vector<std::string> m_SaveNames;
    // Per chooser shown: whether it asks before naming a file that exists.
    std::vector<bool> m_SaveAsksBeforeReplacing;
    wxString m_SavePath;
    std::vector<std::string> m_Modals;
    std::vector<CShownPopup> m_Popups;
    std::vector<CSentElement> m_Sent;
    std::vector<std::string> m_GroupQuestions;
    bool m_AnswerGroup = true;

private:
    CErrorMessageHandler m_PreviousErrors;
    std::unique_ptr<CSoundPlayer> m_PreviousPlayer;
    CAccountServices m_SavedServices;
};
