// What an incoming element does around the single conversation window: pop-up notices and their
// rules, "BUZZ!", the whiteboard reached through the conversation windows' services, a contact
// icon that the user is asked about, and a click on a link in the display.
#include "ChatWindowFixture.h"

#include "core/TextConversions.h"
#include "support/FakeLauncher.h"

#include <wx/textctrl.h>

#include <algorithm>

using TestSupport::PumpFor;

namespace {

// Delivers XML elements to a conversation window as if a contact had sent them, then checks the
// pop-ups, sent elements, display text and contact state that follow. The fixture's lists of
// pop-ups and sent elements keep growing, so tests clear them or count on from what is there.
// Where the outcome depends on the window being in front, that is arranged before the delivery.
// The text given to this helper goes in unescaped and must already be valid inside XML.
std::string Message(const std::string& text, int number)
{
    return "<ConvMsg BuddyID=\"202\"><Msg>" + text + "</Msg><Number>" + std::to_string(number) + "</Number></ConvMsg>";
}

// A whiteboard that writes down what it is given.
class CFakeWhiteboard : public IConversationWhiteboard
{
public:
    // The frame is only pointed to, not owned, so it has to outlive the uses of this object.
    explicit CFakeWhiteboard(wxTopLevelWindow* window) : m_Window(window) {}
    wxTopLevelWindow* GetWindow() override { return m_Window; }
    // Counts as empty until the first command has arrived.
    bool IsFirstPageEmpty() const override { return m_Commands.empty(); }
    bool OnWhiteboardMessage(const CXmlNode& element) override
    {
        // Only the element's name is kept; its pages and lines are not looked at.
        m_Commands.push_back(element.GetName());
        return true;
    }
    wxTopLevelWindow* m_Window;
    std::vector<std::string> m_Commands;
};

// Switches on the pop-ups for new conversations, messages and buzzes before each test, so that a
// missing pop-up comes from the rule under test and not from a preference. PutBehind gives the
// keyboard to another window.
class ChatAlertsTest : public ChatWindowFixture
{
protected:
    // Another window takes the keyboard, so that the conversation is not in front.
    void PutBehind(CChatSingleDlg* window)
    {
        auto* other = new wxFrame(nullptr, wxID_ANY, "elsewhere", wxPoint(400, 300), wxSize(120, 80));
        auto* field = new wxTextCtrl(other, wxID_ANY);
        other->Show();
        other->Raise();
        field->SetFocus();
        // Every focus change the X server made before is handled, so that none comes after.
        ASSERT_TRUE(TestSupport::PumpUntil([other] { return TestSupport::HoldsKeyboard(*other); }));
        // A fatal check leaves only this helper, not the test that called it, which is why callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(window->IsActive());
        Activate(window, false);
    }

    void SetUp() override
    {
        // The base class goes first, since the account whose preferences are changed next comes
        // from it.
        ChatWindowFixture::SetUp();
        CAlertsPreferences& alerts = m_Account->GetPreferences().m_Alerts;
        for (int alert : {ALERT_NEW_CONVERSATION, ALERT_MESSAGE_RECEIVED, ALERT_BUZZ})
            alerts.m_Popup[alert] = true;
    }
};

TEST_F(ChatAlertsTest, IncomingMessagesPopUpUnlessTheUserIsThereOrAway)
{
    const struct Case
    {
        const char* Name;
        bool InFront;
        bool NewConversationPopup;
        bool DisabledForContact;
        bool AwaySuppressing;
        int Alert; // -1: no pop-up
    } kCases[] = {
        {"behind other windows", false, true, false, false, ALERT_MESSAGE_RECEIVED},
        {"in front", true, true, false, false, -1},
        {"popups off for the contact", false, true, true, false, -1},
        {"away, and alerts held while away", false, true, false, true, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The list outlasts a round, so the pop-up of the first case would otherwise be counted in
        // the later ones.
        m_Popups.clear();
        // Contact setting and presence are set in every round, also back to normal, so no case
        // inherits them from the one before.
        m_Bob->SetDisablePopups(c.DisabledForContact);
        m_Account->SetPresenceState(c.AwaySuppressing ? CClientCore::PRESENCE_AWAY
                                                      : CClientCore::PRESENCE_AVAILABLE);
        CChatSingleDlg* window = Open(m_Bob);
        // Something was said first, so that the next message is no new conversation.
        Type(window, "hello");
        ClickSend(window);
        if (c.InFront)
            Activate(window, true);
        else
            ASSERT_NO_FATAL_FAILURE(PutBehind(window));
        Deliver(window, Message("how are you?", 1), kBob);
        if (c.Alert < 0) {
            EXPECT_TRUE(m_Popups.empty());
        } else {
            // Fatal, because the lines below read the first entry.
            ASSERT_EQ(m_Popups.size(), 1u);
            EXPECT_EQ(m_Popups[0].Alert, c.Alert);
            EXPECT_EQ(m_Popups[0].Title, "Bobby:");
            EXPECT_EQ(m_Popups[0].Text, "how are you?");
        }
        // Each case gets a fresh window, with its own opening "hello".
        DestroyNow(window);
    }
}

TEST_F(ChatAlertsTest, TheFirstMessageOfANewConversationHasItsOwnAlert)
{
    CChatSingleDlg* window = Open(m_Bob, false);
    ASSERT_NO_FATAL_FAILURE(PutBehind(window));
    // Longer than a pop-up shows: of these 100 characters the first 80 are expected.
    const std::string longText(100, 'z');
    Deliver(window, Message(longText, 1), kBob);
    ASSERT_EQ(m_Popups.size(), 1u);
    EXPECT_EQ(m_Popups[0].Alert, ALERT_NEW_CONVERSATION);
    EXPECT_EQ(m_Popups[0].Text, std::string(80, 'z'));

    // Without its own pop-up, the message alert stands in.
    m_Account->GetPreferences().m_Alerts.m_Popup[ALERT_NEW_CONVERSATION] = false;
    // With the old window gone, the next message begins a new conversation again, so the fallback
    // is tested and not an ordinary message.
    DestroyNow(window);
    window = Open(m_Bob, false);
    ASSERT_NO_FATAL_FAILURE(PutBehind(window));
    Deliver(window, Message("again", 1), kBob);
    ASSERT_EQ(m_Popups.size(), 2u);
    EXPECT_EQ(m_Popups[1].Alert, ALERT_MESSAGE_RECEIVED);
}

TEST_F(ChatAlertsTest, ABuzzPopsUpWithItsOwnAlert)
{
    CChatSingleDlg* window = Open(m_Bob);
    // Sending something first means that the buzz does not open the conversation and so cannot be
    // taken for a new one.
    Type(window, "hello");
    ClickSend(window);
    Deliver(window, Message("BUZZ!", 1), kBob);
    // Further pop-ups are tolerated, but the buzz has to be the first.
    ASSERT_GE(m_Popups.size(), 1u);
    EXPECT_EQ(m_Popups[0].Alert, ALERT_BUZZ);
    EXPECT_EQ(m_Popups[0].Title, "Bobby");
    EXPECT_EQ(m_Popups[0].Text, "BUZZ!");
}

TEST_F(ChatAlertsTest, AFloodOfBuzzesPopsUpOncePerIntervalAndCountsTheRest)
{
    CChatSingleDlg* window = Open(m_Bob);
    Type(window, "hello");
    ClickSend(window);
    // The clock m_Now is not moved during the loop, so all 200 buzzes fall into one interval: the
    // first pops up and the other 199 are only counted in the status.
    for (int number = 1; number <= 200; ++number)
        Deliver(window, Message("BUZZ!", number), kBob);
    const auto buzzPopups = [this] {
        return std::count_if(m_Popups.begin(), m_Popups.end(), [](const auto& popup) { return popup.Alert == ALERT_BUZZ; });
    };
    EXPECT_EQ(buzzPopups(), 1);
    EXPECT_EQ(Status(window), "199 more buzzes from Bobby");
    const std::string shown = DisplayText(window);
    std::size_t buzzes = 0;
    // Going on one character after each hit finds every occurrence, since "BUZZ!" cannot overlap
    // itself.
    for (std::size_t at = shown.find("BUZZ!"); at != std::string::npos; at = shown.find("BUZZ!", at + 1))
        ++buzzes;
    EXPECT_EQ(buzzes, 200u) << "every buzz is shown";

    // One second past the interval, so the next buzz may pop up again and the total becomes two.
    m_Now += CConversationModel::BuzzIntervalSeconds + 1;
    Deliver(window, Message("BUZZ!", 201), kBob);
    EXPECT_EQ(buzzPopups(), 2);
}

TEST_F(ChatAlertsTest, TheWhiteboardTakesCommandsAndSendsWrapped)
{
    auto* board = new wxFrame(nullptr, wxID_ANY, "board");
    CFakeWhiteboard whiteboard(board);
    IWhiteboardOwner* owner = nullptr;
    // Stands in for the real whiteboard and keeps the owner it is handed, through which the test
    // later sends as if the user had drawn. The lambda refers to locals of this test.
    GetConversationWindowServices().m_CreateWhiteboard = [&](CClientCore&, IWhiteboardOwner& from, wxWindow*,
                                                             const ContactPtr& contact, const std::string& title) {
        owner = &from;
        EXPECT_EQ(contact, m_Bob);
        EXPECT_EQ(title, "Bobby");
        return &whiteboard;
    };
    CChatSingleDlg* window = Open(m_Bob);
    Deliver(window, "<ConvMsg BuddyID=\"202\"><Whiteboard Page=\"1\"><Line/></Whiteboard></ConvMsg>", kBob);
    EXPECT_EQ(whiteboard.m_Commands, std::vector<std::string>{"Whiteboard"});
    EXPECT_NE(DisplayText(window).find("Bobby has changed the whiteboard."), std::string::npos);
    // A command from the contact leaves a note in the display but does not bring up the board;
    // only the user's own command at the end shows it.
    EXPECT_FALSE(board->IsShown());

    // What the user draws goes to the contact inside a "ConvMsg".
    ASSERT_EQ(owner, window);
    // Cleared so that the count below covers only the wrapped element.
    m_Sent.clear();
    owner->SendWrapped(std::make_unique<CXmlNode>(CXmlNode::Element, "Whiteboard"), m_Bob);
    ASSERT_EQ(m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent[0].Root, "ConvMsg");
    EXPECT_EQ(m_Sent[0].Child, "Whiteboard");
    // Commands for the account itself go nowhere.
    owner->SendWrapped(std::make_unique<CXmlNode>(CXmlNode::Element, "Whiteboard"), List().FindContact(kAlice));
    EXPECT_EQ(m_Sent.size(), 1u);

    Command(window, ID_CONV_WHITEBOARD);
    EXPECT_TRUE(board->IsShown());
}

TEST_F(ChatAlertsTest, AnIconTheUserIsAskedAboutFollowsTheAnswer)
{
    // With the value 1 the user is asked about an arriving icon. The answers move it: always
    // accepting leads to 0, never accepting to 2.
    m_Account->GetPreferences().m_BuddyIcons.SetOnList(1);
    std::vector<std::string> asked;
    // Captured by reference, so assigning another value later changes what the next question is
    // answered with.
    EIconAnswer answer = EIconAnswer::AcceptAlways;
    GetConversationWindowServices().m_AskContactIcon = [&](CClientCore&, wxWindow*, const std::string& alias,
                                                           const wxImage& image) {
        asked.push_back(alias);
        EXPECT_TRUE(image.IsOk());
        return answer;
    };
    wxImage picture(8, 8);
    picture.SetRGB(wxRect(0, 0, 8, 8), 200, 30, 30);
    // Only the timestamp differs between the two deliveries; the picture is the same.
    const auto icon = [&](int timestamp) {
        return "<ConvIconMsg BuddyID=\"202\"><Icon>" + ImageToHex(picture) + "</Icon><IconTimestamp>" +
               std::to_string(timestamp) + "</IconTimestamp></ConvIconMsg>";
    };
    CChatSingleDlg* window = Open(m_Bob);
    Deliver(window, icon(5000), kBob);
    EXPECT_EQ(asked, std::vector<std::string>{"Bobby"});
    EXPECT_TRUE(m_Bob->HasOwnIcon());
    // An accepted icon is noted one below the timestamp sent, 4999 for 5000, while the declined
    // one further down is noted one above, 6001 for 6000.
    EXPECT_EQ(m_Bob->GetIconTimestamp(), 4999);
    EXPECT_EQ(m_Account->GetPreferences().m_BuddyIcons.GetOnList(), 0);

    // "Never accept": the icon pane goes and icons are no longer shown.
    m_Account->GetPreferences().m_BuddyIcons.SetOnList(1);
    // Takes away the icon accepted before, so that finding none after the refusal proves the new
    // one was not set.
    m_Bob->SetIcon({});
    answer = EIconAnswer::DeclineNever;
    // Makes sure the pane is there to begin with, or its absence at the end would prove nothing.
    ASSERT_TRUE(window->FindWindow(ID_CHAT_ICON_PANE));
    Deliver(window, icon(6000), kBob);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(m_Bob->HasOwnIcon());
    EXPECT_EQ(m_Bob->GetIconTimestamp(), 6001);
    EXPECT_EQ(m_Account->GetPreferences().m_BuddyIcons.GetOnList(), 2);
    EXPECT_FALSE(window->FindWindow(ID_CHAT_ICON_PANE));
}

// URLs a peer wrote open only in the allowed forms, and a right click offers the URL menu.
class CUrlRecorder : public CAccountUrlHistory
{
public:
    // Loading and saving do nothing, so the history lives only in m_Added.
    void Load(wxConfigBase&) override {}
    int AddUrls(const std::string& text, const std::string& sender) override
    {
        // Text and sender are joined as "text / sender", the form the last check compares with.
        m_Added.push_back(text + " / " + sender);
        return 1;
    }
    void Save() override {}
    std::vector<std::string> m_Added;
};

TEST_F(ChatAlertsTest, ALeftClickOnALinkOpensItAndARightClickOffersItsMenu)
{
    CFakeLauncher launcher;
    CFakeLauncher::CScope scope(launcher);
    auto history = std::make_unique<CUrlRecorder>();
    // The account takes over the object in the next line, so this pointer is good only until the
    // history is replaced at the end.
    CUrlRecorder* urls = history.get();
    m_Account->SetUrlHistory(std::move(history));
    m_Account->GetPreferences().m_Logging.m_URLHistory = true;
    m_Account->GetPreferences().m_Logging.m_ChatLocation = wxString::FromUTF8(m_Folder.Path().string());
    std::vector<wxString> menus;
    // Replaces the shared way of showing the menu, so that a right click is recorded and no real
    // menu waits for the user.
    CChatTextCtrl::MenuPopup() = [&](wxWindow&, wxMenu&, const wxPoint&) { menus.push_back("menu"); };

    CChatSingleDlg* window = Open(m_Bob);
    Deliver(window, Message("see http://talvera.example/a and file:///etc/passwd", 1), kBob);
    CChatTextCtrl* display = window->GetDisplay();
    const auto click = [&](const wxString& url, wxEventType kind) {
        // The event carries a range of positions and not the URL itself, so the link is looked up
        // in the displayed text first.
        const long start = display->GetValue().Find(url);
        ASSERT_NE(start, wxNOT_FOUND);
        wxMouseEvent mouse(kind);
        wxTextUrlEvent event(display->GetId(), mouse, start, start + static_cast<long>(url.length()));
        event.SetEventObject(display);
        display->GetEventHandler()->ProcessEvent(event);
    };
    click("http://talvera.example/a", wxEVT_LEFT_DOWN);
    click("file:///etc/passwd", wxEVT_LEFT_DOWN);
    click("http://talvera.example/a", wxEVT_RIGHT_DOWN);
    // Both addresses were clicked with the left button, but only the web address may reach the
    // launcher.
    EXPECT_EQ(launcher.m_OpenedUrls, std::vector<wxString>{"http://talvera.example/a"});
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(display->GetMenuURL(), "http://talvera.example/a");
    // Clicked links go into the URL history under the contact's name (the message's own went
    // there when it arrived).
    ASSERT_GE(urls->m_Added.size(), 2u);
    // The file address was refused by the launcher check above, yet its click is still recorded.
    // The right click after it adds no entry.
    EXPECT_EQ(urls->m_Added.back(), "file:///etc/passwd / Bobby");
    // The replacement refers to the local list of menus and must not stay in place after the test.
    CChatTextCtrl::MenuPopup() = nullptr;
    m_Account->SetUrlHistory(nullptr);
}

} // namespace
