// The Mass Message window with real controls: its lists, the checks before sending, one message
// per recipient with an empty number, logged, the password taken out of what goes while the
// window keeps the text, the presence boxes, the keys, and the administrator's switch.
#include "ChatWindowFixture.h"

#include "conversations/ChatConsolidatedDlg.h"
#include "conversations/ConversationLog.h"
#include "conversations/MassMessageDlg.h"
#include "core/ChatTextCtrl.h"
#include "layouts/MassMessageLayouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/listbox.h>

using TestSupport::PumpFor;

namespace {

// Drives the real Mass Message window and records what it would send. A test selects groups and
// contacts, sets the presence boxes and the text, then clicks Send or presses Enter. The window
// calls the platform's send function once for each recipient, and the fixture's replacement turns
// each XML message into one of these records. Message boxes are collected in m_Boxes, so tests can
// check both what went out and what the user was told.
struct CMassSent
{
    std::int32_t ContactId = 0;
    // Root, Text and Number stay empty when there is no message or it cannot be parsed, so the
    // check for "ConvMsg" also proves that a readable message was passed.
    std::string Root;
    std::string Text;
    std::string Number;
    bool Queue = false;
    std::string InWindow; // the message control's text while it went
};

class MassMessageWindowTest : public ChatWindowFixture
{
protected:
    // Leaves one contact for each presence box: Bob online, Carol away and Dave offline, since
    // nothing sets him online. Bob is in Friends, the other two in Work.
    void SetUp() override
    {
        ChatWindowFixture::SetUp();
        Populate({{"Work", {}}});
        ASSERT_EQ(m_Controller->AddContact("carol", kCarol, "Work", "Carol", 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
        ASSERT_EQ(m_Controller->AddContact("dave", 404, "Work", "Dave", 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
        m_Bob = List().FindContact(kBob);
        List().FindContact(kCarol)->SetOnline(true, 2);
        List().FindContact(kCarol)->SetAway(true, 2, 100);
        // The capital matters: the tests type the password in other cases, so removal must ignore
        // case to pass.
        m_Account->SetPassword("Secret");
        // The replacement holds a pointer to this fixture, so it must not be called once the test
        // object is gone.
        GetChatWindowPlatform().m_Send = [this](CClientCore&, const ContactPtr& contact,
                                                std::unique_ptr<CXmlMessage> message, bool queue) {
            CMassSent sent;
            sent.ContactId = contact->GetUserId();
            sent.Queue = queue;
            if (message) {
                // The message belongs to this function and is destroyed when it returns, so the
                // record keeps copies of the strings. The parsed document has to outlive root,
                // which points into it.
                auto parsed = ParseDocument(message->ToString());
                const CXmlNode* root = parsed ? parsed->GetRoot() : nullptr;
                if (root) {
                    sent.Root = root->GetName();
                    sent.Text = ChildElementText(*root, "Msg");
                    sent.Number = ChildElementText(*root, "Number");
                }
            }
            // The text is read during the send because the window empties the control afterwards;
            // a later look could not show that the user's text had been left alone.
            if (CMassMessageDlg* window = CMassMessageDlg::Find(m_Account->GetUserId()))
                sent.InWindow = window->GetMessageCtrl()->GetValue().utf8_string();
            m_MassSent.push_back(sent);
        };
    }

    // Returns null when the window may not open, so callers that go on to use it depend on the
    // feature being enabled. The short pump lets pending window events run first.
    CMassMessageDlg* Open()
    {
        CMassMessageDlg* window = ShowMassMessageDlg(m_Account.get(), nullptr);
        PumpFor(std::chrono::milliseconds(10));
        return window;
    }
    // Clearing first keeps the previous case's selection out of this one. Selecting several names
    // works only because the list allows multiple selection; otherwise each call would replace the
    // one before.
    static void Choose(wxListBox* list, const std::vector<std::string>& names)
    {
        list->DeselectAll();
        for (const std::string& name : names)
            list->SetStringSelection(wxString::FromUTF8(name));
    }
    // Setting a checkbox from code raises no event in wxWidgets, so the window has to read the
    // boxes itself when it sends.
    static void Check(CMassMessageDlg* window, bool online, bool away, bool offline)
    {
        window->GetPresenceBox(ID_MASS_ONLINE)->SetValue(online);
        window->GetPresenceBox(ID_MASS_AWAY)->SetValue(away);
        window->GetPresenceBox(ID_MASS_OFFLINE)->SetValue(offline);
    }
    // ProcessEvent runs the handler before it returns, so m_MassSent and m_Boxes can be checked
    // straight after the call, with no pumping.
    static void ClickSend(CMassMessageDlg* window)
    {
        wxCommandEvent click(wxEVT_BUTTON, ID_MASS_SEND);
        click.SetEventObject(window->GetSendButton());
        window->GetSendButton()->GetEventHandler()->ProcessEvent(click);
    }
    static std::vector<std::string> Strings(wxListBox* list)
    {
        std::vector<std::string> strings;
        for (const wxString& text : list->GetStrings())
            strings.push_back(text.utf8_string());
        return strings;
    }
    // Keeps the order of sending, so comparisons with this list check the sequence as well as the
    // set of receivers.
    std::vector<std::int32_t> Receivers() const
    {
        std::vector<std::int32_t> ids;
        for (const CMassSent& sent : m_MassSent)
            ids.push_back(sent.ContactId);
        return ids;
    }

    // Grows with each send in a test; a test that sends in a loop must clear it before each case.
    std::vector<CMassSent> m_MassSent;
};

TEST_F(MassMessageWindowTest, ListsShowTheGroupsAndTheirContacts)
{
    CMassMessageDlg* window = Open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetTitle(), "Mass Message (alice)");
    EXPECT_EQ(Strings(window->GetGroupList()), (std::vector<std::string>{"Friends", "Work"}));
    // Contacts are listed by alias, not username, and Choose must therefore be given "Bobby"
    // rather than "bob".
    EXPECT_EQ(Strings(window->GetContactList()), (std::vector<std::string>{"Bobby", "Carol", "Dave"}));
    EXPECT_FALSE(window->GetSendButton()->IsEnabled());
    // A second opening raises the same window.
    EXPECT_EQ(Open(), window);
}

TEST_F(MassMessageWindowTest, EachReceiverGetsOneMessageByThePresenceBoxes)
{
    // Selection and presence are both applied, and nobody gets the message twice. In the second
    // case Friends gives Bob, Work gives Carol and Dave, and Dave selected by name adds nothing,
    // which makes three messages.
    const struct Case
    {
        const char* Name;
        std::vector<std::string> Groups;
        std::vector<std::string> Contacts;
        bool Online, Away, Offline;
        std::vector<std::int32_t> Receivers;
    } kCases[] = {
        {"through the group and by name at once", {"Friends"}, {"Bobby"}, true, true, true, {kBob}},
        {"both groups and a name, everybody", {"Friends", "Work"}, {"Dave"}, true, true, true, {kBob, kCarol, 404}},
        {"only the offline", {"Friends", "Work"}, {}, false, false, true, {404}},
        {"only the away", {}, {"Bobby", "Carol", "Dave"}, false, true, false, {kCarol}},
        {"no box checked", {"Work"}, {}, false, false, false, {}},
    };
    CMassMessageDlg* window = Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // One window serves all the cases, so the records of the previous one would otherwise be
        // counted again.
        m_MassSent.clear();
        m_Boxes.clear();
        Choose(window->GetGroupList(), c.Groups);
        Choose(window->GetContactList(), c.Contacts);
        Check(window, c.Online, c.Away, c.Offline);
        // SetValue raises a text event, which lets the window enable Send again after the previous
        // case emptied the text and disabled it.
        window->GetMessageCtrl()->SetValue("meeting at noon");
        EXPECT_TRUE(window->GetSendButton()->IsEnabled());
        ClickSend(window);
        EXPECT_EQ(Receivers(), c.Receivers);
        for (const CMassSent& sent : m_MassSent) {
            EXPECT_EQ(sent.Root, "ConvMsg");
            EXPECT_EQ(sent.Text, "meeting at noon");
            EXPECT_EQ(sent.Number, "");
            // Queueing is requested for every receiver, whether online, away or offline.
            EXPECT_TRUE(sent.Queue);
        }
        ASSERT_EQ(m_Boxes.size(), 1u);
        EXPECT_EQ(m_Boxes[0].Caption, "Mass Message Sent");
        // The number counts those who passed the presence boxes, not those selected. With no box
        // checked the window still reports "Message sent to 0 people" and clears the text.
        EXPECT_EQ(m_Boxes[0].Text, "Message sent to " + std::to_string(c.Receivers.size()) + " people");
        EXPECT_EQ(window->GetMessageCtrl()->GetValue(), "");
        EXPECT_FALSE(window->GetSendButton()->IsEnabled());
    }
}

TEST_F(MassMessageWindowTest, NothingGoesWithoutRecipientsOrText)
{
    // Each row breaks one condition only: the first has text but no recipient, the second a
    // recipient but nothing except spaces and a line break.
    const struct Case
    {
        const char* Name;
        std::vector<std::string> Groups;
        const char* Text;
        const char* Caption;
        const char* Box;
    } kCases[] = {
        {"nobody selected", {}, "hello", "Error: No Group or Contact Selected",
         "You must select at least one group or contact to receive your mass message."},
        {"blanks only", {"Friends"}, "   \n  ", "Error: No Message",
         "You must enter a message to be sent to the selected recipient groups."},
    };
    CMassMessageDlg* window = Open();
    // With every presence accepted, the boxes cannot be the reason that nothing is sent.
    Check(window, true, true, true);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Boxes.clear();
        Choose(window->GetGroupList(), c.Groups);
        window->GetMessageCtrl()->SetValue(c.Text);
        ClickSend(window);
        EXPECT_TRUE(m_MassSent.empty());
        ASSERT_EQ(m_Boxes.size(), 1u);
        EXPECT_EQ(m_Boxes[0].Caption, c.Caption);
        EXPECT_EQ(m_Boxes[0].Text, c.Box);
        // The window stays as it was.
        EXPECT_EQ(window->GetMessageCtrl()->GetValue(), c.Text);
    }
}

TEST_F(MassMessageWindowTest, ThePasswordNeverGoesWhileTheWindowKeepsTheText)
{
    m_Account->GetPreferences().m_Macros.Add("@@pw", "secret");
    CMassMessageDlg* window = Open();
    Choose(window->GetGroupList(), {"Friends"});
    Check(window, true, true, true);
    // A macro that means the password is only expanded for each recipient.
    const std::string typed = "my SECRET and secret and sec@@pwret, %al";
    // ChangeValue raises no text event, so the macro is not expanded in the control as it would be
    // with SetValue, and "@@pw" is still there when Send is clicked.
    window->GetMessageCtrl()->ChangeValue(wxString::FromUTF8(typed));
    ClickSend(window);
    ASSERT_EQ(m_MassSent.size(), 1u);
    // Expansion turns "sec@@pwret" into "secsecretret", which vanishes only if removal runs after
    // expansion and repeats. "%al" becomes the recipient's alias, Bobby.
    EXPECT_EQ(m_MassSent[0].Text, "my  and  and , Bobby");
    EXPECT_EQ(m_MassSent[0].InWindow, typed);
    EXPECT_EQ(window->GetMessageCtrl()->GetValue(), "");
}

TEST_F(MassMessageWindowTest, MessagesAreLoggedAsSentByTheAccount)
{
    const wxString folder = m_Folder.Path().string() + "/logs";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    CPreferenceStore& preferences = m_Account->GetPreferences();
    // Folder and switch are set before the send, since the log lines are written as the messages
    // go.
    preferences.m_Logging.m_ChatLocation = folder;
    preferences.m_Logging.m_ChatLogging = true;
    CMassMessageDlg* window = Open();
    // Dave is offline and still gets a log of his own: logging follows the sending, not the
    // contact's presence.
    Choose(window->GetContactList(), {"Bobby", "Dave"});
    Check(window, true, false, true);
    window->GetMessageCtrl()->SetValue("see you all");
    ClickSend(window);
    for (std::int32_t id : {kBob, 404}) {
        const ContactPtr contact = List().FindContact(id);
        // The path is built for each contact by the program's own function, so the test does not
        // depend on how log files are named.
        wxFFile log(wxString::FromUTF8(BuildLogFileName(*m_Account, contact.get(), ELogPathMode::User, false)), "rb");
        wxString text;
        ASSERT_TRUE(log.IsOpened() && log.ReadAll(&text)) << contact->GetUsername();
        EXPECT_NE(text.Find("alice: see you all"), wxNOT_FOUND) << text;
    }
}

TEST_F(MassMessageWindowTest, EnterSendsByTheKeysPreferencesAndMacrosExpandAsTyped)
{
    m_Account->GetPreferences().m_Macros.Add("brb", "be right back");
    CMassMessageDlg* window = Open();
    Choose(window->GetGroupList(), {"Friends"});
    Check(window, true, false, false);
    CChatTextCtrl* message = window->GetMessageCtrl();
    // Here the text event is wanted: the macro is expanded in the control at once, so the user
    // sees the full text before sending.
    message->SetValue("brb");
    EXPECT_EQ(message->GetValue(), "be right back");
    EXPECT_TRUE(window->GetSendButton()->IsEnabled());

    // The preference is changed while the window is open, so it must be read at each key press and
    // not once at opening.
    m_Account->GetPreferences().m_Keys.m_EnterSends = false;
    const auto enter = [&] {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = WXK_RETURN;
        key.SetEventObject(message);
        message->GetEventHandler()->ProcessEvent(key);
    };
    enter();
    EXPECT_TRUE(m_MassSent.empty());
    m_Account->GetPreferences().m_Keys.m_EnterSends = true;
    // The same key press that did nothing before now sends, which shows that the preference alone
    // makes the difference.
    enter();
    ASSERT_EQ(m_MassSent.size(), 1u);
    EXPECT_EQ(m_MassSent[0].Text, "be right back");
}

TEST_F(MassMessageWindowTest, TheAdministratorCanSwitchItOff)
{
    // An empty mask takes every feature away. Opening must then return null, register no window
    // for the account and explain why in a single box.
    m_Account->SetFeatureMask({});
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(CMassMessageDlg::Find(m_Account->GetUserId()), nullptr);
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].Caption, "Feature Disabled");
    EXPECT_EQ(m_Boxes[0].Text, "Sending mass messages has been disabled by your Talvera administrator.");
}

TEST_F(MassMessageWindowTest, ConversationWindowsOpenItThroughTheContactListsEntry)
{
    // The grouped implementation and the preference have to be in place before the conversation
    // opens, or there would be no grouped window to take the menu command.
    InstallGroupedConversations();
    m_Account->GetPreferences().m_Chat.m_Grouped = true;
    OpenGroupedConversation(m_Account.get(), m_Bob, true, true, nullptr);
    CChatConsolidatedDlg* grouped = FindGroupedWindow(*m_Account);
    ASSERT_TRUE(grouped);
    Command(grouped, ID_CONV_MASS_MESSAGE);
    CMassMessageDlg* window = CMassMessageDlg::Find(m_Account->GetUserId());
    ASSERT_TRUE(window);
    // The window belongs to the conversation window it was opened from, unlike in the other tests,
    // where Open passes no parent.
    EXPECT_EQ(window->GetParent(), grouped);
    // Escape closes it.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(window->GetMessageCtrl());
    window->GetMessageCtrl()->GetEventHandler()->ProcessEvent(escape);
    // wxWidgets deletes a closed top-level window later, from the event loop, so events must run
    // before Find can be expected to return null.
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(CMassMessageDlg::Find(m_Account->GetUserId()), nullptr);
}

} // namespace
