// The grouped conversation window with real controls: conversations in the list, unread marks and
// moving to the top, the keys by the "Keys Preferences", closing conversations and the window,
// "&Roll" with typing and skipping, sending and its refusals, receipts, the list's images, files
// dropped on its lines and its context menu.
#include "ChatWindowFixture.h"

#include "conversations/ChatConsolidatedDlg.h"
#include "conversations/ChatConsolidatedListCtrl.h"
#include "conversations/ChatConsolidatedRules.h"
#include "conversations/ConversationEvents.h"
#include "layouts/ChatConsolidatedLayouts.h"
#include "peer/DirectConnection.h"
#include "support/FakeSoundPlayer.h"

#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// Drives a real grouped window: conversations are opened by OpenGrouped, XML documents are routed
// by Receive, and commands, keys and clicks are sent as wxWidgets events. The helpers then read
// back the list lines, the input box, the status bar and m_Sent, the record of outgoing elements.
// Window() looks the window up afresh, because closing the last conversation destroys it. Pumping
// the event loop after an action lets deferred work finish before a check. m_Sent grows through a
// test, so later counts include earlier sends unless it was cleared.
constexpr std::int32_t kDave = 404;
constexpr std::int32_t kErin = 505;

// The text is pasted in unescaped, so it must hold no markup characters such as & or <. The number
// comes back in the receipt: Message(kBob, text, 1) is answered with "recv1".
std::string Message(std::int32_t from, const std::string& text, int number)
{
    return "<ConvMsg BuddyID=\"" + std::to_string(from) + "\"><Msg>" + text + "</Msg><Number>" +
           std::to_string(number) + "</Number></ConvMsg>";
}

// A copy of one menu item, taken while the menu is up: the wxMenu is lent only for the length of
// the pop-up call, yet tests look at the items afterwards.
struct CMenuState
{
    int Id = 0;
    std::string Label;
    bool Enabled = true;
};

class ChatGroupedWindowTest : public ChatWindowFixture
{
protected:
    // The base part runs first because it supplies m_Account. The window factory and the
    // preference are in place before a test opens its first conversation.
    void SetUp() override
    {
        ChatWindowFixture::SetUp();
        GetConversationImplementations().m_Grouped = MakeGroupedConversationWindows();
        m_Account->GetPreferences().m_Chat.m_Grouped = true;
        m_Carol = AddFriend("carol", kCarol, "Carol");
        m_Dave = AddFriend("dave", kDave, "Dave");
        m_SavedPopup = CChatTextCtrl::MenuPopup();
        // Recording instead of showing lets RightClick return at once; a real pop-up would wait
        // for the user. Clearing first means m_Menu describes the latest click alone. The lambda
        // holds this, so it must not outlive the fixture object.
        CChatTextCtrl::MenuPopup() = [this](wxWindow&, wxMenu& menu, const wxPoint&) {
            m_Menu.clear();
            // GetItemLabelText drops the mnemonic and the accelerator, so a label compares as
            // plain text such as "Add zed".
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator())
                    m_Menu.push_back({item->GetId(), item->GetItemLabelText().utf8_string(), item->IsEnabled()});
        };
    }

    // The hook lives outside the fixture and its lambda points into this object, so it is put back
    // first; left in place, a later pop-up would call into a destroyed fixture.
    void TearDown() override
    {
        CChatTextCtrl::MenuPopup() = m_SavedPopup;
        ChatWindowFixture::TearDown();
    }

    ContactPtr AddFriend(const std::string& name, std::int32_t id, const std::string& alias)
    {
        EXPECT_EQ(m_Controller->AddContact(name, id, "Friends", alias, 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
        return List().FindContact(id);
    }

    // Null when the account has no grouped window, also right after its last conversation was
    // closed. Ask again after an action that may close it instead of keeping the old pointer.
    CChatConsolidatedDlg* Window() const { return FindGroupedWindow(*m_Account); }
    CChatConsolidatedDlg* OpenGrouped(const ContactPtr& contact, bool userOpened = true)
    {
        OpenGroupedConversation(m_Account.get(), contact, true, userOpened, nullptr);
        PumpFor(std::chrono::milliseconds(10));
        return Window();
    }
    // Bob, Carol and Dave, opened in this order: the list shows Dave, Carol, Bobby.
    CChatConsolidatedDlg* OpenThree()
    {
        for (const ContactPtr& contact : {m_Bob, m_Carol, m_Dave})
            OpenGrouped(contact);
        return Window();
    }
    void Receive(const std::string& document)
    {
        RouteMessageByBuddyID(*m_Account, ParseDocument(document), nullptr);
        PumpFor(std::chrono::milliseconds(20));
    }

    // Goes top to bottom, so the positions match those that Select and RightClick take. Needs an
    // open window.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        CChatConsolidatedListCtrl* list = Window()->GetList();
        for (long index = 0; index < list->GetItemCount(); ++index)
            lines.push_back(list->GetItemText(index).utf8_string());
        return lines;
    }
    std::string CurrentName() const
    {
        const ContactPtr contact = Window() ? Window()->GetCurrentContact() : nullptr;
        return contact ? contact->GetAlias() : std::string();
    }
    std::string SendingLine() const { return Window()->GetSendingLine()->GetLabelText().utf8_string(); }
    std::string Input() const { return Window()->GetInputCtrl()->GetValue().utf8_string(); }
    // Reads the entry's own display control, shown or hidden, so text that arrived in a background
    // conversation can be checked without selecting it. An id without a conversation gives an
    // empty string.
    std::string Display(std::int32_t id) const
    {
        CConsolidatedChatEntry* entry = Window()->FindEntry(id);
        return entry ? entry->m_Display->GetValue().utf8_string() : std::string();
    }
    void Select(long index)
    {
        Window()->GetList()->SelectConversation(index);
        PumpFor(std::chrono::milliseconds(10));
    }
    // A character typed into a control of the window (the input box unless said otherwise).
    void Char(int code, int modifiers = wxMOD_NONE, wxWindow* target = nullptr)
    {
        if (!target)
            target = Window()->GetInputCtrl();
        // The event goes straight to the control's handlers and never passes through GTK, so
        // keyboard focus does not matter and no character is inserted natively. Only what the
        // program's handlers do becomes visible.
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = code;
        key.SetControlDown(modifiers & wxMOD_CONTROL);
        key.SetShiftDown(modifiers & wxMOD_SHIFT);
        key.SetAltDown(modifiers & wxMOD_ALT);
        key.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(key);
        PumpFor(std::chrono::milliseconds(5));
    }
    // The list reports keys as its own command event, which climbs to the parent window if
    // unhandled; the id and object must be the list's for handlers bound to it. No modifiers are
    // carried.
    void ListKey(int code)
    {
        CChatConsolidatedListCtrl* list = Window()->GetList();
        wxListEvent key(wxEVT_LIST_KEY_DOWN, list->GetId());
        key.SetKeyCode(code);
        key.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(key);
        PumpFor(std::chrono::milliseconds(5));
    }
    // Handing the click to the button's handler works even on a disabled button, so a refusal seen
    // after Send comes from the window's own checks. There is no pump here: the results are read
    // directly after the handler.
    void Send(const std::string& text)
    {
        Type(Window(), wxString::FromUTF8(text));
        wxCommandEvent click(wxEVT_BUTTON, ID_GROUPED_SEND);
        click.SetEventObject(Window()->GetSendButton());
        Window()->GetSendButton()->GetEventHandler()->ProcessEvent(click);
    }
    // m_itemIndex names the line hit; the event carries no mouse position. The pop-up hook runs
    // inside ProcessEvent, so m_Menu is filled when this returns.
    void RightClick(long index)
    {
        CChatConsolidatedListCtrl* list = Window()->GetList();
        wxListEvent click(wxEVT_LIST_ITEM_RIGHT_CLICK, list->GetId());
        click.m_itemIndex = index;
        click.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(click);
    }
    // Null means the item is absent, which differs from present but disabled. The pointer leads
    // into m_Menu and is stale after the next RightClick.
    const CMenuState* MenuItem(int id) const
    {
        for (const CMenuState& item : m_Menu)
            if (item.Id == id)
                return &item;
        return nullptr;
    }
    std::vector<wxString> Played() const { return static_cast<CFakeSoundPlayer&>(GetSoundPlayer()).m_Played; }
    // For a code the child is its text: a receipt for message 1 counts as root "ConvCode" and
    // child "recv1". A message counts as "ConvMsg" and "Msg", whatever it says.
    int CountSentTo(std::int32_t id, const std::string& root, const std::string& child) const
    {
        return static_cast<int>(std::count_if(m_Sent.begin(), m_Sent.end(), [&](const CSentElement& sent) {
            return sent.ContactId == id && sent.Root == root && sent.Child == child;
        }));
    }
    // Clearing comes after the destruction so that whatever closing sends is not counted in the
    // next case. Works as well when a key has already closed the window.
    void CloseWindow()
    {
        if (CChatConsolidatedDlg* window = Window())
            DestroyNow(window);
        m_Sent.clear();
    }

    ContactPtr m_Carol;
    ContactPtr m_Dave;
    std::vector<CMenuState> m_Menu;
    CChatTextCtrl::CMenuPopup m_SavedPopup;
};

TEST_F(ChatGroupedWindowTest, NewConversationsComeFirstAndMessagesBringTheirsUp)
{
    CAlertsPreferences& alerts = m_Account->GetPreferences().m_Alerts;
    alerts.m_PlaySound[ALERT_NEW_CONVERSATION] = true;
    alerts.m_Sound[ALERT_NEW_CONVERSATION] = "new.wav";
    CChatConsolidatedDlg* window = OpenThree();
    ASSERT_TRUE(window);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Dave", "Carol", "Bobby"}));
    EXPECT_EQ(CurrentName(), "Dave");
    EXPECT_EQ(window->GetTitle(), "Dave (alice)");
    // Conversations the user opened make no new-conversation sound.
    EXPECT_TRUE(Played().empty());

    // A message further down: its conversation moves to the top, marked unread.
    Receive(Message(kBob, "how are you?", 1));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Bobby", "Dave", "Carol"}));
    EXPECT_TRUE(window->GetList()->IsUnread(kBob));
    EXPECT_EQ(CurrentName(), "Dave");
    EXPECT_NE(Display(kBob).find("Bobby: how are you?"), std::string::npos);
    EXPECT_EQ(Display(kDave).find("how are you?"), std::string::npos);
    EXPECT_EQ(CountSentTo(kBob, "ConvCode", "recv1"), 1);

    // The current conversation stays where it is and is not marked.
    Receive(Message(kDave, "still here", 1));
    // Moving every conversation with a new message would give Dave, Bobby, Carol here; the current
    // one is exempt.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Bobby", "Dave", "Carol"}));
    EXPECT_FALSE(window->GetList()->IsUnread(kDave));

    // A message from a contact without a conversation starts one, at the top, with the sound.
    AddFriend("erin", kErin, "Erin");
    Receive(Message(kErin, "hi there", 1));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Erin", "Bobby", "Dave", "Carol"}));
    EXPECT_EQ(Played(), std::vector<wxString>{"new.wav"});
    EXPECT_EQ(CurrentName(), "Dave");

    // Choosing the unread conversation shows it and takes the mark away.
    Select(1);
    EXPECT_EQ(CurrentName(), "Bobby");
    EXPECT_FALSE(window->GetList()->IsUnread(kBob));
    EXPECT_EQ(window->GetTitle(), "Bobby (alice)");
    EXPECT_TRUE(window->FindEntry(kBob)->m_Display->IsShown());
    EXPECT_FALSE(window->FindEntry(kDave)->m_Display->IsShown());
}

TEST_F(ChatGroupedWindowTest, ClosingAConversationSelectsItsNeighbour)
{
    // The selection moves to the line above, or stays at the top: closing index 1 selects 0, Dave;
    // closing 2 selects 1, Carol; closing 0 selects the new 0, Carol.
    const struct Case
    {
        const char* Name;
        long Closed;
        std::vector<std::string> Lines;
        const char* Current;
    } kCases[] = {
        {"the first", 0, {"Carol", "Bobby"}, "Carol"},
        {"a middle one", 1, {"Dave", "Bobby"}, "Dave"},
        {"the last", 2, {"Dave", "Carol"}, "Carol"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CChatConsolidatedDlg* window = OpenThree();
        Select(c.Closed);
        Command(window, ID_CONV_CLOSE_TAB);
        EXPECT_EQ(Lines(), c.Lines);
        EXPECT_EQ(CurrentName(), c.Current);
        EXPECT_EQ(window->CountEntries(), 2u);
        // Two conversations are still open here. Without closing them the next OpenThree would not
        // start from an empty list, and the expected order might not hold.
        CloseWindow();
    }

    // The last conversation closes the window.
    CChatConsolidatedDlg* window = OpenGrouped(m_Bob);
    wxCommandEvent button(wxEVT_BUTTON, ID_GROUPED_CLOSE_TAB_BUTTON);
    window->GetEventHandler()->ProcessEvent(button);
    // The window is gone by the time the handler returns, so the local pointer must not be used
    // from here on.
    EXPECT_EQ(Window(), nullptr);
    // Its successor is a new window.
    EXPECT_NE(OpenGrouped(m_Carol), nullptr);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Carol"});
}

TEST_F(ChatGroupedWindowTest, KeysFollowTheKeysPreferences)
{
    enum EFrom
    {
        FromInput,
        FromList
    };
    const struct Case
    {
        const char* Name;
        // Ctrl+W may arrive as control character 23, W being the 23rd letter, or as the letter
        // with Ctrl held; both must work.
        int Code;
        int Modifiers;
        EFrom From;
        const char* Typed;
        long Start;       // the selected line: Dave 0, Carol 1, Bobby 2
        int TabDoes;
        // Also governs the grave accent: from Dave, 1 goes down to Carol and 0 goes up to Bobby.
        int CtrlTabDoes;
        // 0 closes the conversation if the input is empty, 1 closes the window even over a draft,
        // 2 does nothing.
        int EscapeDoes;
        // Same three values, as the input box reads them; in the list Delete closes the
        // conversation even at 2 and over a draft.
        int DeleteDoes;
        bool WindowClosed;
        std::size_t Lines;
        const char* Current;
    } kCases[] = {
        {"Ctrl+W closes the conversation", 23, wxMOD_CONTROL, FromInput, "", 1, 0, 1, 0, 2, false, 2, "Dave"},
        {"Ctrl+w as a letter", 'w', wxMOD_CONTROL, FromInput, "draft", 1, 0, 1, 0, 2, false, 2, "Dave"},
        {"Ctrl+Shift+W closes the window", 23, wxMOD_CONTROL | wxMOD_SHIFT, FromInput, "", 1, 0, 1, 0, 2, true, 0,
         ""},
        {"Tab down from the last wraps to the first", WXK_TAB, 0, FromInput, "", 2, 1, 1, 0, 2, false, 3, "Dave"},
        {"Tab up from the first wraps to the last", WXK_TAB, 0, FromInput, "", 0, 0, 1, 0, 2, false, 3, "Bobby"},
        {"Tab up", WXK_TAB, 0, FromInput, "", 2, 0, 1, 0, 2, false, 3, "Carol"},
        {"Tab that does nothing", WXK_TAB, 0, FromInput, "", 1, 2, 1, 0, 2, false, 3, "Carol"},
        {"Shift+Tab is not Tab", WXK_TAB, wxMOD_SHIFT, FromInput, "", 1, 1, 1, 0, 2, false, 3, "Carol"},
        {"the grave accent down", '`', 0, FromInput, "", 0, 0, 1, 0, 2, false, 3, "Carol"},
        {"the grave accent up from the first wraps", '`', 0, FromInput, "", 0, 0, 0, 0, 2, false, 3, "Bobby"},
        {"Escape closes an empty conversation", WXK_ESCAPE, 0, FromInput, "", 1, 0, 1, 0, 2, false, 2, "Dave"},
        {"Escape keeps one with text", WXK_ESCAPE, 0, FromInput, "draft", 1, 0, 1, 0, 2, false, 3, "Carol"},
        {"Escape closing everything", WXK_ESCAPE, 0, FromInput, "draft", 1, 0, 1, 1, 2, true, 0, ""},
        {"Escape that does nothing", WXK_ESCAPE, 0, FromInput, "", 1, 0, 1, 2, 2, false, 3, "Carol"},
        {"Delete closes an empty conversation", WXK_DELETE, 0, FromInput, "", 2, 0, 1, 0, 0, false, 2, "Carol"},
        {"Delete keeps one with text", WXK_DELETE, 0, FromInput, "draft", 2, 0, 1, 0, 0, false, 3, "Bobby"},
        {"Delete that does nothing", WXK_DELETE, 0, FromInput, "", 2, 0, 1, 0, 2, false, 3, "Bobby"},
        {"Delete closing everything", WXK_NUMPAD_DELETE, 0, FromInput, "", 2, 0, 1, 0, 1, true, 0, ""},
        {"Delete in the list always closes", WXK_DELETE, 0, FromList, "draft", 0, 0, 1, 0, 2, false, 2, "Carol"},
        {"Escape in the list by the preference", WXK_ESCAPE, 0, FromList, "draft", 0, 0, 1, 0, 2, false, 3,
         "Dave"},
    };
    CKeysPreferences& keys = m_Account->GetPreferences().m_Keys;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        keys.m_TabDoes = c.TabDoes;
        keys.m_CtrlTabDoes = c.CtrlTabDoes;
        keys.m_EscapeDoes = c.EscapeDoes;
        keys.m_DeleteDoes = c.DeleteDoes;
        CChatConsolidatedDlg* window = OpenThree();
        Select(c.Start);
        // ChangeValue raises no text event, so the draft does not set off the handling of typed
        // text.
        window->GetInputCtrl()->ChangeValue(c.Typed);
        if (c.From == FromList)
            ListKey(c.Code);
        else
            Char(c.Code, c.Modifiers);
        ASSERT_EQ(Window() == nullptr, c.WindowClosed);
        if (!c.WindowClosed) {
            EXPECT_EQ(Lines().size(), c.Lines);
            EXPECT_EQ(CurrentName(), c.Current);
            // The input box is shared by the conversations: Ctrl+w over "draft" closes Carol's,
            // and the draft is still there with Dave current.
            EXPECT_EQ(Input(), c.Typed);
        }
        CloseWindow();
    }
}

TEST_F(ChatGroupedWindowTest, SendingKeysIncludeTheKeypadPlus)
{
    CKeysPreferences& keys = m_Account->GetPreferences().m_Keys;
    const struct Case
    {
        const char* Name;
        int Code;
        int Modifiers;
        bool EnterSends;
        bool ShiftEnterSends;
        bool Sent;
    } kCases[] = {
        {"Enter", WXK_RETURN, 0, true, false, true},
        {"the keypad plus", WXK_NUMPAD_ADD, 0, true, false, true},
        {"Enter when only Shift+Enter sends", WXK_RETURN, 0, false, true, false},
        {"Shift+Enter then", WXK_RETURN, wxMOD_SHIFT, false, true, true},
        {"Alt+S", 's', wxMOD_ALT, false, false, true},
    };
    OpenGrouped(m_Bob);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        keys.m_EnterSends = c.EnterSends;
        keys.m_ShiftEnterSends = c.ShiftEnterSends;
        m_Sent.clear();
        // Replaces the "hello" that a case without a send leaves behind; the window is shared by
        // the cases.
        Window()->GetInputCtrl()->ChangeValue("hello");
        Char(c.Code, c.Modifiers);
        EXPECT_EQ(CountSent("ConvMsg", "Msg"), c.Sent ? 1 : 0);
        EXPECT_EQ(Input(), c.Sent ? "" : "hello");
    }
}

TEST_F(ChatGroupedWindowTest, RollAnswersOneWaitingConversationAfterAnother)
{
    CChatConsolidatedDlg* window = OpenGrouped(m_Bob);
    Command(window, ID_CONV_ROLL, true);
    EXPECT_TRUE(window->GetMenuBar()->IsChecked(ID_CONV_ROLL));
    OpenGrouped(m_Carol);
    Send("hi carol");
    EXPECT_EQ(CountSentTo(kCarol, "ConvMsg", "Msg"), 1);
    EXPECT_EQ(SendingLine(), "Sending to: Carol");

    // The user answered and is idle: Bob's message brings his conversation forward.
    Receive(Message(kBob, "are you there?", 1));
    EXPECT_EQ(CurrentName(), "Bobby");
    EXPECT_EQ(SendingLine(), "Sending to: Bobby (Press enter for no response)");
    EXPECT_FALSE(window->GetList()->IsUnread(kBob));

    // While the user types, Dave's message only waits.
    Type(window, "I am typing");
    EXPECT_EQ(SendingLine(), "Sending to: Bobby");
    Receive(Message(kDave, "me too", 1));
    EXPECT_EQ(CurrentName(), "Bobby");
    EXPECT_EQ(Lines().front(), "Dave");
    EXPECT_TRUE(window->GetList()->IsUnread(kDave));
    EXPECT_EQ(SendingLine(), "Sending to: Bobby");
    Type(window, "");
    // Dave now waits as well, so the hint says skip where it said no response. Any text in the
    // input hides the hint, and emptying it brings it back.
    EXPECT_EQ(SendingLine(), "Sending to: Bobby (Press enter to skip)");

    // Enter on the empty input skips Bob for Dave; Dave alone waits for no answer.
    Char(WXK_RETURN);
    EXPECT_EQ(CurrentName(), "Dave");
    EXPECT_EQ(SendingLine(), "Sending to: Dave (Press enter for no response)");
    EXPECT_EQ(CountSent("ConvMsg", "Msg"), 1);
    Send("hello dave");
    EXPECT_EQ(CurrentName(), "Dave");
    EXPECT_EQ(SendingLine(), "Sending to: Dave");
    // Bob is not waiting either: being skipped took him off the list just as an answer took Dave
    // off.
    EXPECT_TRUE(window->GetRoll().GetWaiting().empty());

    // The setting outlives the window.
    m_Account->GetPreferences().m_Chat.SetRoll(false);
    // The preference in memory was set back to false above, so IsRoll giving true below shows that
    // closing the window writes its own state back.
    CloseWindow();
    bool roll = false;
    EXPECT_TRUE(m_Config->Read(m_Account->GetUserNodePath() + "/Preferences/Chat Preferences/Roll", &roll));
    EXPECT_TRUE(roll);
    EXPECT_TRUE(m_Account->GetPreferences().m_Chat.IsRoll());
}

TEST_F(ChatGroupedWindowTest, SendingAndItsRefusals)
{
    CChatConsolidatedDlg* window = OpenGrouped(m_Bob);
    // Buzz flood control: five seconds between two.
    Command(window, ID_CONV_BUZZ);
    // m_Now is the test's clock. Exactly five seconds is still too soon and six passes; the
    // refused buzz does not restart the wait, as the third comes only one second after it.
    m_Now += 5;
    Command(window, ID_CONV_BUZZ);
    EXPECT_EQ(Status(window), "Buzz flood control engaged");
    m_Now += 1;
    Command(window, ID_CONV_BUZZ);
    EXPECT_EQ(CountSent("ConvMsg", "Msg"), 2);

    // Without a direct connection at most 900 characters go; the refused text stays.
    Send(std::string(901, 'x'));
    EXPECT_EQ(Status(window), "Direct connect required to send messages > 900 characters");
    EXPECT_EQ(Input(), std::string(901, 'x'));
    Send(std::string(900, 'x'));
    // Two buzzes and the 900-character text; a buzz counts as a message element too.
    EXPECT_EQ(CountSent("ConvMsg", "Msg"), 3);
    EXPECT_EQ(Input(), "");

    // The status text belongs to its conversation.
    OpenGrouped(m_Carol);
    EXPECT_EQ(Status(window), "Carol's local time is not available");
    Select(1);
    EXPECT_EQ(CurrentName(), "Bobby");
    EXPECT_EQ(Status(window), "Direct connect required to send messages > 900 characters");

    // The system contact cannot be messaged.
    OpenGrouped(List().FindContact(CConversationModel::SystemContactId));
    EXPECT_EQ(Status(window), "You cannot message *Talvera*");
    Send("hello");
    EXPECT_EQ(Input(), "hello");
    EXPECT_EQ(CountSent("ConvMsg", "Msg"), 3);
}

TEST_F(ChatGroupedWindowTest, AtSignSwitchesConversations)
{
    AddFriend("jo", 606, "Joanna");
    CChatConsolidatedDlg* window = OpenGrouped(m_Bob);
    // The match ignores case and needs no Enter; a contact without a conversation gets a new one,
    // at the top.
    Type(window, "@JO");
    EXPECT_EQ(CurrentName(), "Joanna");
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Joanna", "Bobby"}));

    // Two names begin with "jo": nothing until the name is unique.
    AddFriend("jon", 607, "Jonas");
    Type(window, "@jo");
    EXPECT_EQ(CurrentName(), "Joanna");
    // Joanna was current already, so the text left in the box is what shows that no switch took
    // place. Her name is exactly "jo", yet "jon" begins with it too.
    EXPECT_EQ(Input(), "@jo");
    Type(window, "@jon");
    EXPECT_EQ(CurrentName(), "Jonas");

    Type(window, "@nobody");
    Char(WXK_RETURN);
    EXPECT_EQ(Status(window), "nobody is not a contact on your contact list");
    EXPECT_EQ(CountSent("ConvMsg", "Msg"), 0);
}

TEST_F(ChatGroupedWindowTest, ReceiptsAndNoticesGoToTheirConversation)
{
    CChatConsolidatedDlg* window = OpenThree();
    const struct Case
    {
        // A number after "recv" names the message received; a bare "recv" stands for a mass
        // message.
        std::string Document;
        std::int32_t Sender;
        const char* Status; // of the sender's conversation
    } kCases[] = {
        {"<ConvCode BuddyID=\"202\">recv3</ConvCode>", kBob, "Message 3 received by Bobby"},
        {"<ConvCode BuddyID=\"303\">recv</ConvCode>", kCarol, "Mass message received by Carol"},
    };
    for (const Case& c : kCases) {
        Receive(c.Document);
        EXPECT_EQ(window->FindEntry(c.Sender)->m_StatusText, c.Status);
    }
    // Dave's conversation is current: only his texts reach the status bar.
    EXPECT_EQ(Status(window), "Dave's local time is not available");
    Receive("<ConvStat BuddyID=\"404\">typ</ConvStat>");
    EXPECT_EQ(window->GetChatStatusBar()->GetTypingState(), 1);
    Receive("<ConvStat BuddyID=\"202\">close</ConvStat>");
    EXPECT_EQ(window->GetChatStatusBar()->GetTypingState(), 1);
    Select(2);
    EXPECT_EQ(CurrentName(), "Bobby");
    // Bob's "close" arrived while Dave was current. His conversation kept the state, and selecting
    // it puts it on the status bar.
    EXPECT_EQ(window->GetChatStatusBar()->GetTypingState(), 6);
    EXPECT_EQ(Status(window), "Message 3 received by Bobby");

    // A relayed message's result: in its conversation, and on the status bar once it is current.
    for (const std::int32_t contactId : {kCarol, kBob}) {
        auto result = std::make_unique<OfflineSendResult>();
        result->ContactId = contactId;
        result->Result = -1;
        result->Number = "";
        // The result's ownership passes to the router. Carol's conversation is in the background
        // and Bob's is current, so one round checks each path.
        RouteDirectConnectionEvent(*m_Account, std::move(result));
    }
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(window->FindEntry(kCarol)->m_StatusText, "Mass message sent as offline message for Carol");
    EXPECT_EQ(Status(window), "Mass message sent as offline message for Bobby");
    EXPECT_EQ(window->GetChatStatusBar()->GetConnectionState(), 2);

    // A contact with a known UTC offset of 0 shows its local time, without "GMT".
    const ContactPtr erin = AddFriend("erin", kErin, "Erin");
    // Zero is a real offset and must not be taken for an unknown one, which gives the "not
    // available" text seen for Dave.
    erin->SetUtcOffsetMinutes(0);
    OpenGrouped(erin);
    const std::string status = Status(window).utf8_string();
    EXPECT_EQ(status.rfind("Erin's local time is: ", 0), 0u) << status;
    EXPECT_EQ(status.find("GMT"), std::string::npos) << status;
}

TEST_F(ChatGroupedWindowTest, ImagesFollowPresenceAndBlocking)
{
    // Carol is online, yet with visibility 'B' her line must carry the offline image.
    m_Carol->SetOnline(true, 2);
    m_Carol->SetVisibility('B');
    CChatConsolidatedDlg* window = OpenThree();
    const auto image = [&](std::int32_t id) {
        CChatConsolidatedListCtrl* list = window->GetList();
        wxListItem item;
        item.SetId(list->FindConversation(id));
        item.SetMask(wxLIST_MASK_IMAGE);
        list->GetItem(item);
        return item.GetImage();
    };
    EXPECT_EQ(image(kBob), LIST_IMAGE_ONLINE);
    EXPECT_EQ(image(kCarol), LIST_IMAGE_OFFLINE);
    EXPECT_EQ(image(kDave), LIST_IMAGE_OFFLINE);

    m_Bob->SetAway(true, 2, 1000);
    // This notification brings the change to the window: it updates the image and writes the line
    // into the contact's display, also for a conversation that is not shown.
    NotifyConversationPresence(*m_Account, m_Bob, true);
    m_Dave->SetOnline(true, 2);
    m_Dave->SetChatty(true);
    NotifyConversationPresence(*m_Account, m_Dave, true);
    EXPECT_EQ(image(kBob), LIST_IMAGE_AWAY);
    EXPECT_EQ(image(kDave), LIST_IMAGE_CHATTY);
    EXPECT_NE(Display(kBob).find("Bobby went away."), std::string::npos) << Display(kBob);
    EXPECT_NE(Display(kDave).find("Dave logged in."), std::string::npos) << Display(kDave);

    const ContactPtr system = List().FindContact(CConversationModel::SystemContactId);
    OpenGrouped(system);
    EXPECT_EQ(image(CConversationModel::SystemContactId), LIST_IMAGE_SYSTEM_CONTACT);
    m_Bob->SetOnline(false, 0);
    // Bob is offline as well; detached takes precedence over the plain offline image.
    m_Bob->SetDetached(true);
    NotifyConversationPresence(*m_Account, m_Bob, false);
    EXPECT_EQ(image(kBob), LIST_IMAGE_DETACHED);
}

TEST_F(ChatGroupedWindowTest, FilesDroppedOnALineGoToItsContact)
{
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> dropped;
    GetContactWindowServices().m_SendDroppedFiles = [&](wxWindow*, CClientCore&, const ContactPtr& contact,
                                                        const std::vector<std::string>& files) {
        dropped.emplace_back(contact->GetUserId(), files);
    };
    CChatConsolidatedDlg* window = OpenThree();
    // Lines need a shown, laid-out list before GetItemRect and the hit test on the drop point give
    // usable positions.
    window->Show();
    CChatConsolidatedListCtrl* list = window->GetList();
    PumpFor(std::chrono::milliseconds(50));
    wxRect carol;
    ASSERT_TRUE(list->GetItemRect(1, carol));
    const std::vector<std::string> files = {"/tmp/a.txt", "/tmp/b.txt"};
    EXPECT_TRUE(list->OnDropFiles(carol.x + 5, carol.y + carol.height / 2, files));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].first, kCarol);
    EXPECT_EQ(dropped[0].second, files);

    // Below the last line there is nobody.
    wxRect last;
    ASSERT_TRUE(list->GetItemRect(2, last));
    EXPECT_FALSE(list->OnDropFiles(last.x + 5, last.GetBottom() + 20, files));
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_TRUE(m_Boxes.empty());

    // A line of somebody who is not on the list (whatever the name it shows): the user is told.
    list->SetItemText(0, "Ghost");
    // The drop handler finds the contact by the id stored with the line, here one that is not on
    // the contact list; the text only names him in the message.
    list->SetItemPtrData(0, 4242);
    wxRect ghost;
    ASSERT_TRUE(list->GetItemRect(0, ghost));
    EXPECT_FALSE(list->OnDropFiles(ghost.x + 5, ghost.y + ghost.height / 2, files));
    EXPECT_EQ(dropped.size(), 1u);
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].Caption, "Error: Cannot Send File");
    EXPECT_EQ(m_Boxes[0].Text,
              "Ghost is not on your contact list. Add Ghost to your contact list to send a file.");
}

TEST_F(ChatGroupedWindowTest, TheContextMenuPopsUpForRealWithoutAStandIn)
{
    // The program sets no pop-up of its own: the window's real menu comes up, and the test
    // closes it as a user would once it shows.
    CChatTextCtrl::MenuPopup() = nullptr;
    CChatConsolidatedDlg* window = OpenGrouped(m_Bob);
    int shown = 0;
    // A GTK pop-up runs its own loop until the menu closes, so it has to be closed from inside an
    // event; otherwise RightClick would never return. Skip lets other handlers see the event.
    window->Bind(wxEVT_MENU_OPEN, [&shown](wxMenuEvent& event) {
        event.Skip();
        if (wxMenu* menu = event.GetMenu()) {
            ++shown;
            gtk_menu_popdown(GTK_MENU(menu->m_menu));
        }
    });
    RightClick(0);
    EXPECT_EQ(shown, 1);
}

TEST_F(ChatGroupedWindowTest, TheContextMenuActsOnTheLineClicked)
{
    std::vector<std::int32_t> profiles;
    GetContactWindowServices().m_ShowStatusProfile = [&](CClientCore&, const ContactPtr& contact, wxWindow*) {
        profiles.push_back(contact->GetUserId());
    };
    CChatConsolidatedDlg* window = OpenGrouped(m_Bob);
    RightClick(0);
    ASSERT_TRUE(MenuItem(ID_LIST_CLOSE));
    // The only conversation cannot be closed from its line's menu; with more lines open the item
    // is enabled.
    EXPECT_FALSE(MenuItem(ID_LIST_CLOSE)->Enabled);
    EXPECT_TRUE(MenuItem(ID_LIST_DIRECTORY_INFO)->Enabled);
    EXPECT_FALSE(MenuItem(ID_LIST_RESET_CONNECTION)->Enabled);
    EXPECT_TRUE(MenuItem(ID_LIST_DISABLE_DIRECT)->Enabled);
    EXPECT_FALSE(MenuItem(ID_CONV_ADD_NAMED));

    // A stranger's conversation offers to add him; detached there is no directory information.
    const ContactPtr stranger =
        List().AddContact("zed", 707, CContactList::HiddenGroupName, "zed", true, 0, 0, false, 'D', 'D', -1, 0);
    // The hidden group is what makes zed a stranger, though he has an entry in the contact list.
    // After the next opening the lines are Carol 0, zed 1, Bobby 2.
    OpenGrouped(stranger);
    OpenGrouped(m_Carol);
    m_Account->SetDetached(true);
    RightClick(1);
    // The right click selects its line first, which is why the menu commands below need no line of
    // their own.
    EXPECT_EQ(CurrentName(), "zed");
    EXPECT_TRUE(MenuItem(ID_LIST_CLOSE)->Enabled);
    EXPECT_FALSE(MenuItem(ID_LIST_DIRECTORY_INFO)->Enabled);
    ASSERT_TRUE(MenuItem(ID_CONV_ADD_NAMED));
    EXPECT_EQ(MenuItem(ID_CONV_ADD_NAMED)->Label, "Add zed");
    m_Account->SetDetached(false);

    // The items stand for their main-menu twins, on the conversation clicked.
    RightClick(2);
    EXPECT_EQ(CurrentName(), "Bobby");
    Command(window, ID_LIST_STATUS_PROFILE);
    EXPECT_EQ(profiles, std::vector<std::int32_t>{kBob});
    Command(window, ID_LIST_CLOSE);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Carol", "zed"}));
}

TEST_F(ChatGroupedWindowTest, ClosingTheWindowTellsEveryPeerThatHasItsConversationOpen)
{
    // The own account counts as connected; Bob and Carol have no direct connection.
    const ContactPtr self = List().FindContact(m_Account->GetUserId());
    ASSERT_TRUE(self);
    CChatConsolidatedDlg* window = OpenGrouped(self);
    for (const ContactPtr& contact : {m_Bob, m_Carol})
        OpenGrouped(contact);
    EXPECT_EQ(CountSentTo(m_Account->GetUserId(), "ConvStat", "open"), 1);
    DestroyNow(window);
    // Nobody had the conversation open: not even a quiet "close".
    EXPECT_EQ(CountSent("ConvStat", "close") + CountSent("ConvStat", "closesilent"), 0);

    window = OpenGrouped(self);
    // "ret" from the peer marks the conversation as open on his side; that mark is what makes
    // closing send "close" this time.
    Receive("<ConvStat BuddyID=\"" + std::to_string(m_Account->GetUserId()) + "\">ret</ConvStat>");
    for (const ContactPtr& contact : {m_Bob, m_Carol})
        OpenGrouped(contact);
    m_Sent.clear();
    DestroyNow(window);
    EXPECT_EQ(CountSentTo(m_Account->GetUserId(), "ConvStat", "close"), 1);
    // The total equals the count for the own account, so Bob and Carol were sent no "close".
    EXPECT_EQ(CountSent("ConvStat", "close"), 1);
}

} // namespace

// At its start size the grouped window shows its whole tool bar and a dozen lines of the current
// conversation.
TEST_F(ChatGroupedWindowTest, AtItsStartSizeNothingIsCutOff)
{
    CChatConsolidatedDlg* window = OpenGrouped(m_Bob);
    // Stops here on null, as the next line dereferences the window.
    ASSERT_TRUE(window);
    ExpectRoomForTheConversation(*window, window->GetCurrentDisplay());
}
