// The single conversation window with real controls: the "looking elsewhere" and typing notices
// on hand-worked timers, sending with every refusal, the "@name" switch, the send keys, away
// messages asked once, hidden conversations, the menus' states, the tool bar, the offline-relay
// line, the recent lines and saving, and the contact icon.
#include "ChatWindowFixture.h"

#include "conversations/ChatPasswordDlg.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationLog.h"
#include "core/BuiltinImages.h"
#include "core/ChatTextCtrl.h"
#include "core/TextConversions.h"
#include "layouts/ConversationLayouts.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cstring>
#include <fstream>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// A single window that writes down the status notices it is asked to send (the model sends them
// only over a live connection).
class CNoticeWindow : public CChatSingleDlg
{
public:
    using CChatSingleDlg::CChatSingleDlg;
    // The notice is noted before the base gets it, so the list fills even when the base has no
    // live connection to send over. The base call stays so that the window otherwise behaves as
    // usual.
    void SendConvStat(const std::string& value) override
    {
        m_Notices.push_back(value);
        CChatSingleDlg::SendConvStat(value);
    }
    // Kept in the order of sending. A test that starts from a known state clears it after the
    // first activation, which itself adds "ret".
    std::vector<std::string> m_Notices;
};

// A conversation window for several people: only what the base needs.
class CRoomWindow : public CChatBaseDlg
{
public:
    // The tool bar is built in this constructor's body because only from here on do virtual calls
    // reach the overrides below. Called from the base constructor, a question to IsPrivate() could
    // not get this class's answer.
    CRoomWindow(CClientCore& client) : CChatBaseDlg(client, "_ChatRooms", nullptr) { RebuildToolbar(); }
    void SendWrapped(std::unique_ptr<CXmlNode>, const ContactPtr&) override {}
    bool IsPrivate() const override { return false; }
    void CopySelection(wxMouseEvent&) override {}
    // There is no single contact and no display here, so code that runs for this window has to
    // cope with null from both getters.
    ContactPtr GetCurrentContact() const override { return nullptr; }
    void SendConvStat(const std::string&) override {}
    CChatTextCtrl* GetCurrentDisplay() const override { return nullptr; }
};

// Gives the ids in tool bar order, left to right, or an empty list for a window without a tool
// bar. Separators are included with whatever id the toolkit reports, so a caller that compares
// lists has to normalise them.
std::vector<int> ToolIds(wxFrame* window)
{
    std::vector<int> ids;
    wxToolBar* tools = window->GetToolBar();
    // The null check comes first in the condition, so a missing tool bar ends the loop before its
    // count is read.
    for (std::size_t index = 0; tools && index < tools->GetToolsCount(); ++index)
        ids.push_back(tools->GetToolByPos(static_cast<int>(index))->GetId());
    return ids;
}

class ChatSingleWindowTest : public ChatWindowFixture
{
protected:
    // Built directly and not through the fixture's Open(), because the tests need the recording
    // subclass. The bare pointer has no owner here: a wx top-level window is freed through
    // Destroy().
    CNoticeWindow* OpenNoticeWindow()
    {
        auto* window = new CNoticeWindow(*m_Account, m_Bob, false, nullptr);
        window->Show();
        return window;
    }
    // A buzz also travels as a "ConvMsg" with a "Msg" and is counted. A test that buzzes first
    // must clear m_Sent before it counts ordinary messages.
    int CountMessages() const { return CountSent("ConvMsg", "Msg"); }
    // Adds through the controller, as a listed friend. The result is checked with EXPECT because
    // ASSERT can only be used in functions that return void; a failed add therefore still reaches
    // the lookup, and the caller may get null.
    ContactPtr AddFriend(const std::string& name, std::int32_t id, const std::string& alias)
    {
        EXPECT_EQ(m_Controller->AddContact(name, id, "Friends", alias, 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
        return List().FindContact(id);
    }
    // Goes straight to the list and into its hidden group, past the controller, so the id resolves
    // to a contact while the person still counts as an unknown sender. The name doubles as the
    // alias.
    ContactPtr AddStranger(const std::string& name, std::int32_t id)
    {
        return List().AddContact(name, id, CContactList::HiddenGroupName, name, true, 0, 0, false, 'D', 'D', -1, 0);
    }
};

TEST_F(ChatSingleWindowTest, LookingElsewhereIsToldOnlyAfterTheLeaveTime)
{
    CNoticeWindow* window = OpenNoticeWindow();
    CFakeChatTimer* leave = LeaveTimer();

    // The first activation of a new window tells the peer the user is there.
    Activate(window, true);
    EXPECT_EQ(window->m_Notices, std::vector<std::string>{"ret"});

    // Away and back within the leave time: neither "leave" nor "ret".
    Activate(window, false);
    // Losing the activation sends nothing by itself. It only starts a one-shot wait of 800 ms, and
    // the notice belongs to the firing of that timer.
    EXPECT_TRUE(leave->IsRunning());
    EXPECT_EQ(leave->m_Milliseconds, 800);
    EXPECT_TRUE(leave->m_OneShot);
    Activate(window, true);
    // Coming back in time stops the timer. As no "leave" went out, there is nothing to take back,
    // and the list still holds the single "ret" from the start.
    EXPECT_FALSE(leave->IsRunning());
    EXPECT_EQ(window->m_Notices, std::vector<std::string>{"ret"});

    // Away for the whole leave time: "leave", then "ret" on the way back.
    Activate(window, false);
    // The fake timer fires only when told to, so this line stands for the full 800 ms passing.
    // Only a "leave" that was really sent makes the next activation send "ret".
    leave->Fire();
    Activate(window, true);
    EXPECT_EQ(window->m_Notices, (std::vector<std::string>{"ret", "leave", "ret"}));
}

TEST_F(ChatSingleWindowTest, TypingNoticesFollowTheKeysAndTheWindow)
{
    CNoticeWindow* window = OpenNoticeWindow();
    CFakeChatTimer* typing = TypingTimer();
    Activate(window, true);
    // Drops the "ret" of the activation, so the lists below hold typing notices only.
    window->m_Notices.clear();

    Type(window, "h");
    EXPECT_EQ(window->m_Notices, std::vector<std::string>{"typ"});
    EXPECT_TRUE(typing->IsRunning());
    EXPECT_EQ(typing->m_Milliseconds, 800);
    // A second key while "typ" is already out sends no further notice. It does count as the latest
    // key, and the pause below is measured from it.
    Type(window, "he");
    // The timer ticks every 800 ms, but the decision rests on the clock in m_Now, counted in
    // seconds. With the last key at T, the tick at T+2 keeps quiet and the one at T+3 sends "styp"
    // and stops the timer.
    m_Now += 2;
    typing->Fire(); // two seconds since the last key: not yet
    EXPECT_EQ(window->m_Notices, std::vector<std::string>{"typ"});
    m_Now += 1;
    typing->Fire();
    EXPECT_EQ(window->m_Notices, (std::vector<std::string>{"typ", "styp"}));
    EXPECT_FALSE(typing->IsRunning());

    // Typing again, then the window loses the user: "styp" at once, and typing on after coming
    // back sends no new "typ" until the text has gone.
    Type(window, "hel");
    // The leave timer is started here too but never fired, which is why neither "leave" nor "ret"
    // shows up in the list expected below.
    Activate(window, false);
    EXPECT_FALSE(typing->IsRunning());
    Activate(window, true);
    Type(window, "hell");
    EXPECT_EQ(window->m_Notices, (std::vector<std::string>{"typ", "styp", "typ", "styp"}));
    // Sending empties the input box, and that is what allows a new "typ". The "x" is then the
    // first key of a new text.
    ClickSend(window);
    Type(window, "x");
    EXPECT_EQ(window->m_Notices.back(), "typ");
}

// Each row sets up one reason to refuse and then checks the same things: the text is still in the
// box, the status bar gives the reason, no message left and the sent count did not move.
TEST_F(ChatSingleWindowTest, EveryRefusedMessageStaysInTheInputBox)
{
    // One character above the limit of 900, the smallest length that is refused.
    const std::string tooLong(901, 'x');
    const struct Case
    {
        const char* Name;
        std::string Text;
        bool SystemContact;
        bool Detached;
        int Buzzes; // sent just before
        int PasswordRule; // -1: the account's default
        int Answer;       // of the password question
        const char* Status;
    } kCases[] = {
        {"a second buzz at once", "BUZZ!", false, false, 1, -1, wxID_YES, "Buzz flood control engaged"},
        {"no direct connection, 901 characters", tooLong, false, false, 0, -1, wxID_YES,
         "Direct connect required to send messages > 900 characters"},
        {"the system contact", "hello", true, false, 0, -1, wxID_YES, "You cannot message *Talvera*"},
        {"detached, and no way to the contact", "hello", true, true, 0, -1, wxID_YES,
         "Direct connect and offline messaging not possible, reattach"},
        {"the password, never sent", "my pw is here", false, false, 0, 0, wxID_YES,
         "Outgoing message has been blocked"},
        {"the password, refused when asked", "my pw is here", false, false, 0, 1, wxID_NO,
         "Outgoing message has been blocked"},
    };
    // The system contact is found by its id, 5. Without it the third and fourth rows would have
    // nobody to write to, so the test stops here if it is absent.
    const ContactPtr system = List().FindContact(5);
    ASSERT_TRUE(system);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Set for every row, not only the detached one, because all rows share one account and the
        // state would otherwise carry over into the next row.
        m_Account->SetDetached(c.Detached);
        // The rule is never put back to its default. That works only because the two rows that set
        // it come last; a row using -1 placed after them would run with their rule.
        if (c.PasswordRule >= 0)
            m_Account->GetPreferences().m_Chat.SetPWProtect(c.PasswordRule);
        int asked = 0;
        // Stands in for the real question, which would wait for a user. It holds references to the
        // counter and the row, so it must be taken out again before this round of the loop ends.
        PasswordSendAsker() = [&](wxWindow*, CClientCore&) {
            ++asked;
            return c.Answer;
        };
        CChatSingleDlg* window = Open(c.SystemContact ? system : m_Bob);
        for (int buzz = 0; buzz < c.Buzzes; ++buzz)
            Command(window, ID_CONV_BUZZ);
        // Forgets the buzz that was sent on purpose, so that the count of 0 below speaks only of
        // the refused message. In the first row m_Now does not move, so the typed "BUZZ!" comes 0
        // seconds after that buzz.
        m_Sent.clear();
        Type(window, wxString::FromUTF8(c.Text));
        ClickSend(window);
        EXPECT_EQ(window->GetInputCtrl()->GetValue().utf8_string(), c.Text);
        EXPECT_EQ(Status(window).utf8_string(), c.Status);
        EXPECT_EQ(CountMessages(), 0);
        // Rule 0 blocks without a question, even though its row has "yes" as the answer. Rule 1
        // asks exactly once and blocks on "no".
        EXPECT_EQ(asked, c.PasswordRule == 1 ? 1 : 0);
        // A refused message uses up no place in the count: the first row stays at 1 for its buzz,
        // the others at 0.
        EXPECT_EQ(window->GetModel().GetSentCount(), c.Buzzes);
        // The window goes before the next row, so that each row begins with a new window, an empty
        // box and no earlier buzz.
        DestroyNow(window);
        PasswordSendAsker() = nullptr;
    }
}

TEST_F(ChatSingleWindowTest, NineHundredCharactersGoWithoutAConnectionAndTheWarningFollowsTyping)
{
    CChatSingleDlg* window = Open(m_Bob);
    const std::string warning = "Direct connect required to send messages > 900 characters";
    Type(window, wxString(901, 'a'));
    EXPECT_EQ(Status(window).utf8_string(), warning);
    // Exactly the limit neither sets nor clears the warning.
    Type(window, wxString(900, 'a'));
    EXPECT_EQ(Status(window).utf8_string(), warning);
    Type(window, wxString(899, 'a'));
    EXPECT_EQ(Status(window), "");
    // The same 900 characters as above, but reached from 899, when the warning was already gone.
    // The status at the limit depends on the direction the text came from.
    Type(window, wxString(900, 'a'));
    EXPECT_EQ(Status(window), "");

    ClickSend(window);
    EXPECT_EQ(CountMessages(), 1);
    EXPECT_EQ(window->GetInputCtrl()->GetValue(), "");
    EXPECT_NE(DisplayText(window).find(std::string(900, 'a')), std::string::npos);
}

TEST_F(ChatSingleWindowTest, ABuzzWithinFiveSecondsOfTheLastIsHeldBack)
{
    CChatSingleDlg* window = Open(m_Bob);
    Command(window, ID_CONV_BUZZ);
    EXPECT_EQ(CountSent("ConvMsg", "Msg"), 1);
    // The limit includes the fifth second: a buzz at exactly +5 is held back and one at +6 goes
    // out.
    m_Now += 5;
    Command(window, ID_CONV_BUZZ);
    EXPECT_EQ(CountSent("ConvMsg", "Msg"), 1);
    EXPECT_EQ(Status(window), "Buzz flood control engaged");
    // Only one second after the buzz that was held back, yet this one is sent. A refused buzz does
    // not start a new waiting time; the five seconds count from the last one sent.
    m_Now += 1;
    Command(window, ID_CONV_BUZZ);
    EXPECT_EQ(CountSent("ConvMsg", "Msg"), 2);
}

TEST_F(ChatSingleWindowTest, AtSignSwitchesToTheOneContactWhoseNameBeginsSo)
{
    const ContactPtr carol = AddFriend("carol", kCarol, "Carol");
    CChatSingleDlg* window = Open(carol);
    // The match ignores case and needs only the beginning of the name: of the listed names just
    // "bob" begins with "bo", so Bob's window opens while the text is still being typed.
    Type(window, "@BO");
    CChatSingleDlg* bobs = FindSingleConversation(*m_Account, kBob);
    ASSERT_TRUE(bobs);
    EXPECT_TRUE(bobs->IsShown());
    // The text was an instruction to switch and not a message, so it is taken out of Carol's
    // window.
    EXPECT_EQ(window->GetInputCtrl()->GetValue(), "");

    // Two names begin with "bo": nothing happens while typing.
    bobs->Destroy();
    PumpFor(std::chrono::milliseconds(20));
    AddFriend("boris", 404, "Boris");
    Type(window, "@bo");
    EXPECT_EQ(FindSingleConversation(*m_Account, kBob), nullptr);
    EXPECT_EQ(window->GetInputCtrl()->GetValue(), "@bo");

    // Sending names the contact whole; one that is not listed is said so.
    Type(window, "@nobody");
    // The failed switch is reported in the status bar, and the text is not passed on to Carol as
    // an ordinary message.
    ClickSend(window);
    EXPECT_EQ(Status(window), "nobody is not a contact on your contact list");
    EXPECT_EQ(CountMessages(), 0);
    // Only one listed name begins with "boris", so the doubt of "@bo" is gone. The check asks just
    // for a window for contact 404, however it was reached.
    Type(window, "@boris");
    ClickSend(window);
    EXPECT_TRUE(FindSingleConversation(*m_Account, 404));
}

TEST_F(ChatSingleWindowTest, ShiftEnterBreaksTheLineWhenOnlyEnterSends)
{
    // Both send keys are set before the window opens, so the test does not depend on the defaults:
    // Enter sends, and Shift+Enter is left to mean a line break.
    m_Account->GetPreferences().m_Keys.m_EnterSends = true;
    m_Account->GetPreferences().m_Keys.m_ShiftEnterSends = false;
    CChatSingleDlg* window = Open(m_Bob);
    window->Raise();
    window->GetInputCtrl()->SetFocus();
    // The keys go where the X server has put the keyboard.
    ASSERT_TRUE(PumpUntil([&] { return TestSupport::HoldsKeyboard(*window) && window->GetInputCtrl()->HasFocus(); }));
    // The simulator produces real key strokes that arrive through the window system some time
    // later. Every result is therefore waited for and not read straight away.
    wxUIActionSimulator simulator;
    simulator.Text("one");
    simulator.Char(WXK_RETURN, wxMOD_SHIFT);
    simulator.Text("two");
    // This wait also keeps the order of the test. Once the box holds "one\ntwo", all earlier keys
    // have arrived, and the plain Enter below cannot overtake them and send half a text.
    EXPECT_TRUE(PumpUntil([&] { return window->GetInputCtrl()->GetValue() == "one\ntwo"; }))
        << window->GetInputCtrl()->GetValue();
    // The line break was a break only: up to here nothing has been sent.
    EXPECT_EQ(CountMessages(), 0);
    simulator.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return CountMessages() == 1; }));
    EXPECT_EQ(m_Sent.back().Text, "one\ntwo");
    EXPECT_EQ(window->GetInputCtrl()->GetValue(), "");
}

TEST_F(ChatSingleWindowTest, AnAwayContactIsAskedForItsAwayMessageOncePerAwayPeriod)
{
    // The last argument marks the away period. It is 1000 here and 2000 further down, which makes
    // the second call a new period and not a repeat.
    m_Bob->SetAway(true, 2, 1000);
    CChatSingleDlg* window = Open(m_Bob);
    for (const char* text : {"are you there?", "hello?"}) {
        Type(window, text);
        ClickSend(window);
    }
    // Being away holds nothing back: both messages go out, and the request for the away message
    // comes once on top of them.
    EXPECT_EQ(CountMessages(), 2);
    EXPECT_EQ(CountSent("ConvReq", "sendaway"), 1);

    // A new away period (the presence line) may ask again.
    m_Bob->SetAway(true, 2, 2000);
    NotifyConversationPresence(*m_Account, m_Bob, true);
    Type(window, "and now?");
    ClickSend(window);
    // The total is 2, one request for each period, although the window stayed the same. What
    // limits the requests is the period and not the life of the window.
    EXPECT_EQ(CountSent("ConvReq", "sendaway"), 2);
}

TEST_F(ChatSingleWindowTest, AConversationOpenedWhileAwayAndHiddenStillRecordsTheMessage)
{
    // Here the user's own account is away, not the contact. Together with the hide preference this
    // lets the incoming message create a window that stays out of sight.
    m_Account->SetPresenceState(CClientCore::PRESENCE_AWAY);
    m_Account->GetPreferences().m_Away.m_HideWhenAway = true;
    RouteMessageByBuddyID(*m_Account,
                          ParseDocument("<ConvMsg BuddyID=\"202\"><Msg>are you there?</Msg><Number>1</Number></ConvMsg>"),
                          nullptr);
    // The window appears only while events are handled, so it is looked up anew in each round, and
    // a null result just means waiting longer.
    ASSERT_TRUE(PumpUntil([&] {
        CChatSingleDlg* window = FindSingleConversation(*m_Account, kBob);
        return window && DisplayText(window).find("are you there?") != std::string::npos;
    }));
    CChatSingleDlg* window = FindSingleConversation(*m_Account, kBob);
    EXPECT_FALSE(window->IsShown());
    // The receipt went back.
    EXPECT_EQ(CountSent("ConvCode", "recv1"), 1);
}

TEST_F(ChatSingleWindowTest, AddItemsForUnknownSendersGoOnceTheyAreListed)
{
    const ContactPtr dave = AddStranger("dave", 404);
    RouteMessageByBuddyID(*m_Account,
                          ParseDocument("<ConvMsg BuddyID=\"404\"><Msg>hi, it's dave</Msg><Number>1</Number></ConvMsg>"),
                          nullptr);
    ASSERT_TRUE(PumpUntil([&] { return FindSingleConversation(*m_Account, 404) != nullptr; }));
    CChatSingleDlg* window = FindSingleConversation(*m_Account, 404);
    // The menu is brought up to date before it is read, and again after the contact has been
    // added; the items follow the contact list at that moment.
    RefreshMenus(window);
    wxMenuItem* item = window->GetMenuBar()->FindItem(ID_CONV_ADD_SENDER_FIRST);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetItemLabelText(), "Add dave");
    // 18 entries with the item for dave and 17 once he is listed. Exact counts also show that the
    // removed item leaves no stray separator behind.
    EXPECT_EQ(window->GetMenuBar()->GetMenu(3)->GetMenuItemCount(), 18u);

    // The id 404 is already known from the hidden group, and the controller still answers Added,
    // because a hidden stranger does not count as listed.
    ASSERT_EQ(m_Controller->AddContact("dave", 404, "Friends", "dave", 'D', 0, false, 'D', 'D', -1, 0),
              EContactAddResult::Added);
    RefreshMenus(window);
    EXPECT_FALSE(window->GetMenuBar()->FindItem(ID_CONV_ADD_SENDER_FIRST));
    // The list behind the items is emptied as well, so a later rebuild of the menu has no sender
    // to bring back.
    EXPECT_TRUE(window->GetUnknownSenders().empty());
    EXPECT_EQ(window->GetMenuBar()->GetMenu(3)->GetMenuItemCount(), 17u);
}

TEST_F(ChatSingleWindowTest, ContactItemsNeedAContactOtherThanTheSystemContact)
{
    const int kItems[] = {ID_CONV_DIRECTORY_INFO, ID_CONV_STATUS_PROFILE, ID_CONV_SEND_FILE,
                          ID_CONV_CONTACT_URLS,   ID_CONV_INVITE,         ID_CONV_CONFERENCE_LIST,
                          ID_CONV_DISABLE_DIRECT, ID_CONV_SHARED_FILES,   ID_CONV_VOICE_CHAT};
    const int kTools[] = {ID_CONV_TOOL_SHARED_FILES, ID_CONV_TOOL_STATUS_PROFILE, ID_CONV_TOOL_DIRECTORY_INFO,
                          ID_CONV_TOOL_SEND_FILE, ID_CONV_TOOL_VOICE_CHAT};
    // Both windows are open at the same time, which shows that the states belong to each window
    // and its contact and are not shared.
    CChatSingleDlg* bobs = Open(m_Bob);
    CChatSingleDlg* system = Open(List().FindContact(5));
    for (CChatSingleDlg* window : {bobs, system}) {
        const bool enabled = window == bobs;
        SCOPED_TRACE(enabled ? "Bobby" : "the system contact");
        RefreshMenus(window);
        for (int id : kItems)
            EXPECT_EQ(IsEnabled(window, id), enabled) << id;
        for (int id : kTools)
            EXPECT_EQ(window->GetToolBar()->GetToolEnabled(id), enabled) << id;
        // Without a connection that is up or known to fail there is nothing to reset.
        EXPECT_FALSE(IsEnabled(window, ID_CONV_RESET_CONNECTION));
    }
    // Detached: no directory information.
    m_Account->SetDetached(true);
    // Detaching is a change of the account, not of the window, so the states are refreshed before
    // they are read. The menu item and the tool must agree.
    RefreshMenus(bobs);
    EXPECT_FALSE(IsEnabled(bobs, ID_CONV_DIRECTORY_INFO));
    EXPECT_FALSE(bobs->GetToolBar()->GetToolEnabled(ID_CONV_TOOL_DIRECTORY_INFO));
}

TEST_F(ChatSingleWindowTest, ToolsDependOnWhetherTheWindowIsOneToOne)
{
    CChatSingleDlg* single = Open(m_Bob);
    auto* room = new CRoomWindow(*m_Account);
    const int separator = wxID_SEPARATOR;
    const struct Case
    {
        wxFrame* Window;
        std::vector<int> Tools;
    } kCases[] = {
        {single,
         {ID_CONV_TOOL_ADD, ID_CONV_TOOL_PREFERENCES, ID_CONV_TOOL_FILE_MANAGER, separator, ID_CONV_TOOL_WHITEBOARD,
          ID_CONV_TOOL_SEND_FILE, ID_CONV_TOOL_VOICE_CHAT, ID_CONV_TOOL_SHARED_FILES, separator,
          ID_CONV_TOOL_STATUS_PROFILE, ID_CONV_TOOL_VIEW_LOG, ID_CONV_TOOL_DIRECTORY_INFO}},
        {room,
         {ID_CONV_TOOL_ADD, ID_CONV_TOOL_PREFERENCES, ID_CONV_TOOL_FILE_MANAGER, separator, ID_CONV_TOOL_WHITEBOARD,
          ID_CONV_TOOL_VIEW_LOG, separator, ID_CONV_TOOL_SEND_FILE, ID_CONV_TOOL_SHARED_FILES, separator,
          ID_CONV_TOOL_STATUS_PROFILE, ID_CONV_TOOL_DIRECTORY_INFO}},
    };
    for (const Case& c : kCases) {
        // The order counts as much as the set: the two kinds of window share most tools but group
        // them differently, the room has no voice chat, and its log tool stands in the second
        // group.
        std::vector<int> ids = ToolIds(c.Window);
        // Separators carry no id of their own.
        for (std::size_t index = 0; index < ids.size(); ++index)
            if (c.Window->GetToolBar()->GetToolByPos(static_cast<int>(index))->IsSeparator())
                ids[index] = separator;
        EXPECT_EQ(ids, c.Tools);
    }
    // A conference window's status bar has two fields and only the key symbol.
    EXPECT_EQ(room->GetChatStatusBar()->GetFieldsCount(), 2);
    // With two fields there is no place for the typing symbol, so the getter returns null and
    // callers have to check it.
    EXPECT_FALSE(room->GetChatStatusBar()->GetTypingIcon());

    // Without the preference there is no tool bar, and the menu's check follows.
    m_Account->GetPreferences().m_Chat.m_ShowToolbar = true;
    // The false is the new check state of the menu item. One command has to change three things
    // together: the tool bar goes, the preference is stored and the check mark is cleared.
    Command(single, ID_CONV_SHOW_TOOLBAR, false);
    EXPECT_FALSE(single->GetToolBar());
    EXPECT_FALSE(m_Account->GetPreferences().m_Chat.IsShowToolbar());
    EXPECT_FALSE(single->GetMenuBar()->IsChecked(ID_CONV_SHOW_TOOLBAR));
}

TEST_F(ChatSingleWindowTest, TheRelayLineNamesAMassMessageByItsEmptyNumber)
{
    CChatSingleDlg* window = Open(m_Bob);
    // The result picks the sentence: -1 for stored as an offline message, 0 for failed, 1 for sent
    // through the server. An empty number turns it into the mass message wording.
    const struct Case
    {
        std::int32_t Result;
        const char* Number;
        const char* Text;
    } kCases[] = {
        {-1, "3", "Message sent as offline message for Bobby"},
        {-1, "", "Mass message sent as offline message for Bobby"},
        {0, "", "Mass message FAILED; could not send as offline message"},
        {1, "4", "Message sent through server to Bobby"},
    };
    for (const Case& c : kCases) {
        // A new object for every row, because routing takes ownership and leaves this pointer
        // empty.
        auto result = std::make_unique<OfflineSendResult>();
        result->ContactId = kBob;
        result->Result = c.Result;
        result->Number = c.Number;
        RouteDirectConnectionEvent(*m_Account, std::move(result));
        // Waiting for the text works because no two neighbouring rows expect the same one. A line
        // left over from the row before cannot end the wait too early.
        ASSERT_TRUE(PumpUntil([&] { return Status(window) == c.Text; })) << Status(window);
        // State 2 is the one whose tool tip reads "Cannot directly connect". It holds for the
        // failed row as well as for the delivered ones.
        EXPECT_EQ(window->GetChatStatusBar()->GetConnectionState(), 2);
    }
}

TEST_F(ChatSingleWindowTest, RecentLinesShowTheLogsEndAndAreLeftOutOfTheSavedConversation)
{
    const wxString folder = m_Folder.Path().string() + "/logs";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    CPreferenceStore& preferences = m_Account->GetPreferences();
    // The folder is set before the log's name is built and before the window opens, so that the
    // file written here is the one the window reads.
    preferences.m_Logging.m_ChatLocation = folder;
    preferences.m_Chat.m_LoadRecent = true;
    const std::string log = BuildLogFileName(*m_Account, m_Bob.get(), ELogPathMode::User, false);
    ASSERT_FALSE(log.empty());
    {
        std::ofstream out(log, std::ios::binary);
        // 10000 bytes of numbered lines of 10 bytes each.
        for (int line = 0; line < 1000; ++line) {
            char text[16];
            std::snprintf(text, sizeof text, "line %03d\r\n", line);
            out << text;
        }
    }
    CChatSingleDlg* window = Open(m_Bob);
    // The recent lines arrive after the window has opened. A length above 0 says that they are in
    // the display.
    ASSERT_TRUE(PumpUntil([&] { return window->GetRecentLength() > 0; }));
    const std::string shown = DisplayText(window);
    EXPECT_EQ(shown.find("line 180\n"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this means "begins
    // with". The log's "\r\n" has become a plain "\n" in the display.
    EXPECT_EQ(shown.rfind("line 181\n", 0), 0u) << shown.substr(0, 40);
    EXPECT_NE(shown.find("line 999\n"), std::string::npos);

    Type(window, "a new line");
    ClickSend(window);
    m_SavePath = folder + "/saved.txt";
    Command(window, ID_CONV_SAVE);
    EXPECT_EQ(m_SaveNames, std::vector<std::string>{"Bobby.txt"});
    // Appending loses nothing, so the chooser does not ask about a file that exists.
    EXPECT_EQ(m_SaveAsksBeforeReplacing, std::vector<bool>{false});
    EXPECT_EQ(Status(window), "Conversation saved to file");
    // Opened as binary, so that the "\r\n" line ends of the saved file can be seen as they were
    // written.
    wxFFile saved(m_SavePath, "rb");
    wxString text;
    ASSERT_TRUE(saved.ReadAll(&text));
    EXPECT_EQ(text.Find("line 999"), wxNOT_FOUND);
    EXPECT_NE(text.Find("alice: a new line\r\n"), wxNOT_FOUND) << text;
    saved.Close();

    // Saving again appends to the file.
    Command(window, ID_CONV_SAVE);
    wxFFile appended(m_SavePath, "rb");
    wxString twice;
    ASSERT_TRUE(appended.ReadAll(&twice));
    // The second save writes the whole conversation again and not just what is new since the
    // first, so the file holds the same text twice.
    EXPECT_EQ(twice, text + text);

    // A folder in its place: the save fails and says so.
    m_SavePath = folder;
    Command(window, ID_CONV_SAVE);
    EXPECT_EQ(Status(window), "Save failed, could not write to file");
}

TEST_F(ChatSingleWindowTest, AFloodOfLongMessagesKeepsTheDisplayWithinItsBoundsAndTheLogWhole)
{
    const wxString folder = m_Folder.Path().string() + "/logs";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    CPreferenceStore& preferences = m_Account->GetPreferences();
    preferences.m_Logging.m_ChatLocation = folder;
    preferences.m_Logging.m_ChatLogging = true;
    preferences.m_Chat.m_LoadRecent = true;
    // One old line is put into the log before the window opens. It gives the window a recent part,
    // so the test can watch what happens to it when the oldest text is dropped.
    const std::string log = BuildLogFileName(*m_Account, m_Bob.get(), ELogPathMode::User, false);
    {
        std::ofstream out(log, std::ios::binary);
        out << "[earlier] Bobby: an old line\r\n";
    }
    CChatSingleDlg* window = Open(m_Bob);
    ASSERT_TRUE(PumpUntil([&] { return window->GetRecentLength() > 0; }));
    CChatTextCtrl& display = *window->GetDisplay();

    // 80 messages of 64 KB: each shows cut, the oldest go, the log keeps every byte.
    std::string text;
    while (text.size() < 65536)
        text += "every word of a long message ";
    // The loop stops at or just above 65536 characters; the cut brings every message to exactly 64
    // KB before its number is added.
    text.resize(65536);
    for (int number = 1; number <= 80; ++number) {
        Deliver(window, "<ConvMsg BuddyID=\"202\"><Msg>" + std::to_string(number) + " " + text +
                            "</Msg><Number>" + std::to_string(number) + "</Number></ConvMsg>",
                kBob);
        // Checked after every message and not just at the end, so the display may not pass its
        // bound even for a while.
        EXPECT_LE(display.GetLastPosition(), CChatBaseDlg::MaxShownCharacters);
    }
    // The display may hold break marks inside the text. They are taken out first, because a search
    // for plain words would otherwise miss.
    const std::string shown = RemoveWordBreaks(display.GetValue()).utf8_string();
    EXPECT_NE(shown.find("Bobby: 80 every word"), std::string::npos);
    EXPECT_EQ(shown.find("Bobby: 1 every word"), std::string::npos) << "the oldest lines went";
    EXPECT_EQ(shown.find("an old line"), std::string::npos);
    EXPECT_EQ(window->GetRecentLength(), 0) << "the recent lines went with them";
    const std::size_t lastLine = shown.rfind("Bobby: 80 ");
    // The allowance of 64 bytes covers what surrounds the cut text: the name, the number, the
    // marker and the line end.
    EXPECT_LE(shown.size() - lastLine, CChatBaseDlg::MaxShownMessageBytes + 64);
    // The text ends with the marker and one newline. The start is therefore the size less the
    // marker's length less 1, and the comparison covers the marker alone.
    EXPECT_EQ(shown.compare(shown.size() - std::strlen(kCutMarker) - 1, std::strlen(kCutMarker), kCutMarker), 0)
        << shown.substr(shown.size() - 40);
    // Opened at its end, so the position is the size of the file.
    std::ifstream written(log, std::ios::binary | std::ios::ate);
    // 80 times 65536 is 5242880 bytes. Names, numbers and times come on top, hence "at least".
    EXPECT_GE(static_cast<std::size_t>(written.tellg()), 80 * text.size());

    // Many short lines: the display keeps at most its number of lines.
    CConversationLine line;
    line.m_UserName = "bob";
    line.m_Name = "Bobby";
    line.m_Time = kStart;
    // These lines skip the delivery and go straight to the display. They are short, so the limit
    // on lines is what they test, with 1000 lines more than it allows.
    for (int number = 0; number < CChatBaseDlg::MaxShownLines + 1000; ++number) {
        line.m_Text = "short " + std::to_string(number);
        window->AppendMessageLine(display, line);
    }
    EXPECT_LE(display.GetNumberOfLines(), CChatBaseDlg::MaxShownLines);
    // The last number is the bound plus 999. Finding it shows that the room was made at the old
    // end and the newest line was kept.
    EXPECT_NE(RemoveWordBreaks(display.GetValue()).Find(wxString::Format("short %d\n", CChatBaseDlg::MaxShownLines + 999)),
              wxNOT_FOUND);
}

TEST_F(ChatSingleWindowTest, ClearingAnIconDeletesOnlyItsFileInTheIconStore)
{
    const wxString store = m_Folder.Path().string() + "/icons/";
    ASSERT_TRUE(wxFileName::Mkdir(store));
    m_Account->GetPreferences().m_BuddyIcons.m_IconStore = store;
    // The name looks like a path on purpose. Joined to the store as it stands, it would lead one
    // folder up.
    const ContactPtr sly = AddFriend("../sly", 505, "Sly");
    ASSERT_TRUE(sly);
    // This is where the plain name would end up: "icons/../sly.png" is "sly.png" beside the store.
    // The file exists so that a wrong deletion would be noticed.
    const std::string outside = m_Folder.File("sly.png");
    std::ofstream(outside) << "not mine";
    // The name comes from the same function the model offers for icon files, which turns "../sly"
    // into a file name inside the store.
    const std::string inside = (store + wxString::FromUTF8(CConversationModel::IconFileName("../sly"))).utf8_string();
    std::ofstream(inside) << "png";
    sly->SetIcon({1, 2, 3});
    sly->SetIconTimestamp(100);

    CChatSingleDlg* window = Open(sly);
    // Answering "no" first shows that the file survives the question. Two boxes in the end mean
    // that it was asked both times.
    m_BoxAnswer = wxNO;
    Command(window, ID_CONV_ICON_CLEAR);
    EXPECT_TRUE(wxFileName::FileExists(inside));
    m_BoxAnswer = wxYES;
    Command(window, ID_CONV_ICON_CLEAR);
    ASSERT_EQ(m_Boxes.size(), 2u);
    EXPECT_EQ(m_Boxes[0].Caption, "Are You Sure?");
    EXPECT_FALSE(wxFileName::FileExists(inside));
    EXPECT_TRUE(wxFileName::FileExists(outside));
    EXPECT_FALSE(sly->HasOwnIcon());
    EXPECT_EQ(sly->GetIconTimestamp(), 102);
}

TEST_F(ChatSingleWindowTest, TheStatusBarSymbolsAreExplainedWithContactInTheirTexts)
{
    CChatSingleDlg* window = Open(m_Bob);
    Command(window, ID_CONV_EXPLAIN_SYMBOLS);
    EXPECT_EQ(m_Modals, std::vector<std::string>{"Conversation Status Bar Symbols"});
}

} // namespace

// At its start size a conversation window shows its whole tool bar (no overflow arrow), the
// contact's local-time status whole, and a dozen lines of the conversation (it once showed four).
TEST_F(ChatSingleWindowTest, AtItsStartSizeNothingIsCutOff)
{
    CChatSingleDlg* window = Open(m_Bob);
    ASSERT_TRUE(window);
    ExpectRoomForTheConversation(*window, window->GetDisplay());
    wxStatusBar* bar = window->GetStatusBar();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    // The expected text is worked out from the contact and not read from the bar, so the check
    // concerns the text the field has to hold, whatever is in it at the moment.
    const wxString status = CChatBaseDlg::FormatLocalTimeStatus(*m_Bob);
    // Measured with the bar's own font; the field must be at least as wide as the text for nothing
    // to be cut.
    EXPECT_GE(field.GetWidth(), bar->GetTextExtent(status).GetWidth()) << status;
}
