// Adding a contact from a conversation window (request 1090) and fetching a stranger's
// information (request 1120) against the test server: what the window shows for each of the
// server's answers, the boxes before a request, and the menu it locks while one runs.
#include "ChatWindowFixture.h"

#include "session/RequestCodes.h"

using TestSupport::ExchangeFault;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// Zero-based position in the menu bar, so 2 is the third menu. If the menus are reordered, the
// enabled checks below look at the wrong one.
constexpr std::size_t kConversationMenu = 2;

class ChatContactRequestsTest : public ChatWindowFixture
{
protected:
    void SetUp() override
    {
        ChatWindowFixture::SetUp();
        TestSupport::ServerPresence online;
        online.Online = true;
        online.OnlineSince = 700000;
        m_Service.SetPresence(kCarol, online);
    }

    // Carol writes in as a stranger; her window offers to add her.
    CChatSingleDlg* StrangersWindow()
    {
        // Carol goes into the hidden group, so FindContact can return her although she is not a
        // lasting contact. The tests therefore tell a real addition by IsTemporary() being false,
        // not by a non-null result.
        const ContactPtr carol = List().AddContact("carol", kCarol, CContactList::HiddenGroupName, "carol", true, 0, 0,
                                                   false, 'D', 'D', -1, 0);
        bool isNew = false;
        CChatSingleDlg* window = FindOrCreateSingleConversation(*m_Account, carol, true, false, nullptr, isNew);
        // The Remembered column of the first test rests on this starting point: one remembered
        // name, which a successful addition must remove.
        EXPECT_EQ(window->GetUnknownSenders(), std::vector<std::string>{"carol"});
        return window;
    }
    // The condition already holds when no request was started, so the wait proves something only
    // if a request is known to be running. Returns false if the request has not ended when
    // PumpUntil gives up.
    bool WaitForEnd(CChatBaseDlg* window)
    {
        return PumpUntil([&] { return !window->IsContactRequestRunning(); });
    }
    static bool IsContactMenuEnabled(CChatBaseDlg* window)
    {
        return window->GetMenuBar()->IsEnabledTop(kConversationMenu);
    }
};

TEST_F(ChatContactRequestsTest, AddingTheStrangerOfAConversation)
{
    // Listed and Remembered are opposites in each row: the window keeps offering Carol until she
    // is really on the list. The two lost exchanges differ only in the fault's third value: with 2
    // she is added despite the loss, with 1 she is not. The last row has no fault; only the chosen
    // group differs.
    const struct Case
    {
        const char* Name;
        std::string Group;
        ExchangeFault Fault;
        const char* Status;
        bool Listed;      // carol ends on the list
        bool Remembered;  // "Add carol" stays
    } kCases[] = {
        {"added", "Friends", {}, "carol has been successfully added", true, false},
        {"replies in two parts", "Friends", {0, 0, -1, true, std::nullopt, 0}, "carol has been successfully added", true,
         false},
        {"lost after the user was added", "Friends", {0, 0, 2, false, std::nullopt, 0},
         "carol has been successfully added", true, false},
        {"lost before the user", "Friends", {0, 0, 1, false, std::nullopt, 0},
         "The server could not be reached, try again later", false, true},
        {"switched off", "Friends", {5, 0, -1, false, std::nullopt, 0}, "Adding contacts is disabled", false, true},
        {"the list would not take her", "Gone", {}, "Either carol is on your list or your list is full", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const ContactPtr listed = List().FindContact(kCarol);
        // A row that succeeds leaves Carol as a lasting contact, so the second row starts by
        // removing what the first one added. A temporary entry is cleared separately below.
        if (listed && !listed->IsTemporary()) {
            ASSERT_TRUE(m_Controller->RemoveContact(listed->GetAlias()));
        }
        List().ClearTemporaryGroup();
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_CONTACT_ADD, c.Fault);
        CConversationWindowServices& windows = GetConversationWindowServices();
        // Installed anew for each row because it hands back that row's group. Returning true
        // stands for a user who made a choice.
        windows.m_AskGroupForContact = [&](CClientCore&, CContactListEditor*, const std::string& name, wxWindow*,
                                           std::string& group, std::int32_t& index) {
            m_GroupQuestions.push_back(name);
            group = c.Group;
            index = 0;
            return true;
        };
        CChatSingleDlg* window = StrangersWindow();
        // Emptied after the window is open, so the comparison below counts only questions raised
        // by the command.
        m_GroupQuestions.clear();
        Command(window, ID_CONV_TOOL_ADD);
        EXPECT_EQ(m_GroupQuestions, std::vector<std::string>{"carol"});
        // Checked before any events are pumped, while the request is still under way and the menu
        // still locked.
        EXPECT_TRUE(window->IsContactRequestRunning());
        EXPECT_FALSE(IsContactMenuEnabled(window));
        ASSERT_TRUE(WaitForEnd(window));
        EXPECT_EQ(Status(window), c.Status);
        EXPECT_TRUE(IsContactMenuEnabled(window));
        const ContactPtr carol = List().FindContact(kCarol);
        EXPECT_EQ(carol && !carol->IsTemporary(), c.Listed);
        EXPECT_EQ(!window->GetUnknownSenders().empty(), c.Remembered);
        // The next row needs a new window, without this row's status text and remembered names.
        DestroyNow(window);
    }
}

TEST_F(ChatContactRequestsTest, NamesTheServerDoesNotKnowAreForgotten)
{
    const struct Case
    {
        const char* Name;
        std::string User;
    } kCases[] = {{"no such user", "nobody"}, {"the system contact", "talvera"}};
    CChatSingleDlg* window = Open(m_Bob);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Gives the window something to forget; without it the empty check below would hold even
        // if nothing were removed.
        window->RememberUnknownSender(c.User);
        window->AddContactByName(c.User);
        ASSERT_TRUE(WaitForEnd(window));
        EXPECT_EQ(Status(window).utf8_string(), "No Talvera user exists named " + c.User + ".");
        EXPECT_TRUE(window->GetUnknownSenders().empty());
    }
}

TEST_F(ChatContactRequestsTest, NothingIsAskedOfTheServerWhenTheAnswerIsKnown)
{
    CChatSingleDlg* window = Open(m_Bob);
    // Compared again at the end, so one check covers the duplicate, the cancelled choice, both
    // detached attempts and the full list.
    const int before = m_Server.CountHeaders(REQ_CONTACT_ADD);

    // Already on the list, whatever the letter case.
    window->RememberUnknownSender("BOB");
    window->AddContactByName("BOB");
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].Caption, "Error: Duplicate Contact");
    EXPECT_EQ(m_Errors[0].Text, "BOB is already on your contact list.");
    EXPECT_TRUE(window->GetUnknownSenders().empty());

    // The user gives up choosing a group.
    m_AnswerGroup = false;
    // Giving up shows no box either: the count is 1 before this and 2 after the detached attempt.
    window->AddContactByName("carol");
    EXPECT_FALSE(window->IsContactRequestRunning());

    // Detached: nothing can be added.
    m_AnswerGroup = true;
    m_Account->SetDetached(true);
    window->AddContactByName("carol");
    ASSERT_EQ(m_Errors.size(), 2u);
    EXPECT_EQ(m_Errors[1].Caption, "Error: Cannot Add Contact");
    window->RememberUnknownSender("carol");
    // Carol is remembered before the menus are refreshed, since the command below acts on the
    // first remembered sender. It raises the third box.
    RefreshMenus(window);
    Command(window, ID_CONV_ADD_SENDER_FIRST);
    EXPECT_EQ(m_Errors.size(), 3u);

    // A full list.
    m_Account->SetDetached(false);
    // Adds u5000, u5001 and so on until the list reports itself full, so the test does not depend
    // on its capacity. The assertion also ends the loop if an addition fails.
    for (std::int32_t id = 5000; !List().IsFull(); ++id)
        ASSERT_EQ(m_Controller->AddContact("u" + std::to_string(id), id, "Friends", "", 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
    window->AddContactByName("carol");
    ASSERT_EQ(m_Errors.size(), 4u);
    EXPECT_EQ(m_Errors[3].Caption, "Error: Contact List Full");
    // Gives a request sent by mistake time to reach the server before the count is compared.
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_ADD), before);
}

TEST_F(ChatContactRequestsTest, InformationOfAStrangerOpensAConversationWithHer)
{
    // Only a lost exchange raises a box; an unknown name is reported in the status bar alone.
    const struct Case
    {
        const char* Name;
        std::string User;
        ExchangeFault Fault;
        const char* Status;
        bool Box;
        bool Opened;
    } kCases[] = {
        {"known user", "carol", {}, "Contact information successfully retrieved", false, true},
        {"replies in two parts", "carol", {0, 0, -1, true, std::nullopt, 0},
         "Contact information successfully retrieved", false, true},
        {"no such user", "nobody", {}, "No Talvera user exists named nobody", false, false},
        {"the system contact", "talvera", {}, "No Talvera user exists named talvera", false, false},
        {"lost before the user", "carol", {0, 0, 0, false, std::nullopt, 0}, "Could not retrieve contact information",
         true, false},
    };
    CChatSingleDlg* window = Open(m_Bob);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // A window left by an earlier row would make the last row, which expects none, fail.
        if (CChatSingleDlg* carols = FindSingleConversation(*m_Account, kCarol))
            DestroyNow(carols);
        List().ClearTemporaryGroup();
        m_Errors.clear();
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_CONTACT_INFO, c.Fault);
        // Successive rows can expect the same text, so the old one must not satisfy the check.
        window->SetStatusText("");
        ASSERT_TRUE(window->RequestContactInformation(c.User));
        EXPECT_FALSE(window->RequestContactInformation(c.User)); // one at a time
        ASSERT_TRUE(WaitForEnd(window));
        EXPECT_EQ(Status(window), c.Status);
        EXPECT_TRUE(IsContactMenuEnabled(window));
        ASSERT_EQ(m_Errors.size(), c.Box ? 1u : 0u);
        if (c.Box) {
            EXPECT_EQ(m_Errors[0].Caption, "Error: Could Not Retrieve Contact Information");
            EXPECT_EQ(m_Errors[0].Text, "We're sorry, we could not retrieve information about carol.  Please try "
                                        "again in a minute.");
        }
        // The conversation may open only after the request has ended; the rows that expect none
        // also get time to show an unwanted one.
        PumpFor(std::chrono::milliseconds(20));
        CChatSingleDlg* carols = FindSingleConversation(*m_Account, kCarol);
        EXPECT_EQ(carols != nullptr, c.Opened);
        if (carols) {
            EXPECT_TRUE(carols->IsShown());
            // Fetching information opens a conversation but does not make her a lasting contact.
            EXPECT_TRUE(carols->GetCurrentContact()->IsTemporary());
        }
    }
}

} // namespace
