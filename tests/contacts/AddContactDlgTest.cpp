// The "Add Contact / Group" window against the test server: the username checks, the new-group
// question, adding through request 1090 with every answer the server can give, the bytes the
// server receives, and the buttons the network and the administrator take away.
#include "UserSearchFixture.h"
#include "contacts/ContactListController.h"
#include "session/RequestCodes.h"

namespace {

using namespace TestSupport;

constexpr std::int32_t kCarol = 303;

// The helpers work on m_Dialog, which stays null until a test assigns it from OpenAddWindow, so
// that assignment has to come before the first helper call. The window belongs to wxWidgets and
// goes through Destroy, not delete.
class AddContactDlgTest : public UserSearchFixture
{
protected:
    // SetValue replaces the whole text and sends a text event, so the dialog's checks have run
    // when this returns and the status can be read on the next line.
    void Type(const std::string& text) { m_Dialog->GetUsernameField()->SetValue(wxString::FromUTF8(text)); }
    std::string Status() const { return m_Dialog->GetStatus().utf8_string(); }
    // Presses "&Add Contact" and waits until the exchange is over.
    void Add()
    {
        // Tests that look at the window during the exchange, or that expect no request at all,
        // press the button themselves. A failed ASSERT here ends only this helper, not the test
        // that called it.
        ASSERT_TRUE(Press(m_Dialog->GetAddButton()));
        ASSERT_TRUE(PumpUntil([this] { return !m_Dialog->IsAdding(); }));
    }
    void ClickStatusBar()
    {
        // The event goes straight to the bar's handler and is processed before the call returns,
        // so neither the pointer's place nor the focus matters.
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(m_Dialog->GetBuddyStatusBar());
        m_Dialog->GetBuddyStatusBar()->GetEventHandler()->ProcessEvent(down);
    }
    // Username field, "&Add Contact", "&Close", group choice.
    std::vector<bool> Enabled() const
    {
        // The order of these four values is the order kAllEnabled, kOnlyClose and the literal
        // lists in the tests rely on; a new control has to be added to all of them.
        return {m_Dialog->GetUsernameField()->IsEnabled(), m_Dialog->GetAddButton()->IsEnabled(),
                m_Dialog->GetCloseButton()->IsEnabled(), m_Dialog->GetGroupChoice()->IsEnabled()};
    }
    // What the client wrote on the finished 1090 connections.
    std::vector<std::vector<std::uint8_t>> AddWrites(std::size_t count)
    {
        // Waits for at least that many connections, then returns every one recorded so far, so a
        // caller that needs an exact number checks the size as well. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(PumpUntil([&] { return m_Service.GetWrites(REQ_CONTACT_ADD).size() >= count; }));
        return m_Service.GetWrites(REQ_CONTACT_ADD);
    }

    CAddContactDlg* m_Dialog = nullptr;
};

// Listed in the order of Enabled(). The second pattern is what remains after the failure statuses
// 5 and 7: the window can only be closed.
const std::vector<bool> kAllEnabled{true, true, true, true};
const std::vector<bool> kOnlyClose{false, false, true, false};

} // namespace

TEST_F(AddContactDlgTest, UsernameChecksRunInOrderAndAListedNameLeadsToItsConversation)
{
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    m_Dialog = OpenAddWindow();
    ASSERT_NE(m_Dialog, nullptr);
    EXPECT_EQ(m_Dialog->GetTitle(), "Add Contact / Group (alice)");
    EXPECT_EQ(Status(), "Please enter the username you want to add");
    EXPECT_FALSE(m_Dialog->GetAddButton()->IsEnabled());

    struct Case
    {
        const char* typed;
        bool addable;
        const char* status;
    };
    // All rows run in one window, each replacing the text before it. Fifteen letters are still
    // addable although the limit is announced. "abcdefg hijklmn" is 7 + 1 + 7 = 15 characters, so
    // both the blank and the length apply to it. "BoB" matches the listed name without regard to
    // case, and the status shows the list's spelling.
    const Case kCases[] = {
        {"carol", true, ""},
        {"", false, "Please enter the username you want to add"},
        {"car ol", false, "Usernames cannot contain spaces"},
        {"abcdefghijklmno", true, "Usernames are a maximum of 15 characters"},
        // The last text that applies wins; the blank still forbids adding.
        {"abcdefg hijklmn", false, "Usernames are a maximum of 15 characters"},
        {"BoB", false, "bob is on your contact list"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        EXPECT_EQ(m_Dialog->GetAddButton()->IsEnabled(), c.addable);
        EXPECT_EQ(Status(), c.status);
    }

    // The listed contact's text leads to its conversation; another text forgets it.
    Type("BoB");
    ClickStatusBar();
    EXPECT_EQ(m_Conversations, std::vector<std::string>{"bob"});
    Type("carol");
    ClickStatusBar();
    // The count is still the one from the first click: with "carol" in the field the bar has no
    // contact to lead to.
    EXPECT_EQ(m_Conversations.size(), 1u);

    // A sixteenth character cannot be typed.
    Type("abcdefghijklmno");
    // With the caret at the end, the extra letter would be appended; the unchanged value below
    // shows that it was dropped and not put in place of another one.
    m_Dialog->GetUsernameField()->SetInsertionPointEnd();
    m_Dialog->GetUsernameField()->WriteText("p");
    EXPECT_EQ(m_Dialog->GetUsernameField()->GetValue(), "abcdefghijklmno");
    EXPECT_TRUE(m_Dialog->GetAddButton()->IsEnabled());
}

TEST_F(AddContactDlgTest, NewGroupQuestionAsksAgainForAnExistingNameAndSelectsTheNewGroup)
{
    // An empty group counts too, so the choice holds Friends at 0, Family at 1 and the "Add New
    // Group..." item at 2, the index chosen below.
    OpenAttached(Groups({{"Friends", {"bob"}}, {"Family", {}}}));
    m_Dialog = OpenAddWindow();
    wxChoice* choice = m_Dialog->GetGroupChoice();
    EXPECT_EQ(Items(choice), (std::vector<std::string>{"Friends", "Family", "Add New Group..."}));
    EXPECT_EQ(choice->GetSelection(), 0);

    // An existing name in any letter case: the error box, then the question again; an empty
    // answer goes back to the first group.
    m_Answers = {"fAMILY  ", ""};
    // Each question takes the next entry of m_Answers. The first is refused and leads to the
    // second question, whose empty answer ends the round, hence exactly two prompts and one error
    // box.
    Choose(choice, 2);
    ASSERT_TRUE(PumpUntil([this] { return m_Prompts.size() == 2; }));
    // The second prompt is counted before its answer has been acted on, so the loop runs a little
    // longer before the selection is read.
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(m_Prompts[0], "Add New Group: Please enter the new group name:");
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].Caption, "Error");
    // The blanks at the end are already gone, but the letters stay as typed instead of taking the
    // case of the existing "Family".
    EXPECT_EQ(m_Errors[0].Text, "Group fAMILY already exists");
    EXPECT_EQ(choice->GetSelection(), 0);
    EXPECT_EQ(Items(choice).size(), 3u);

    // Trailing blanks go; the new group is selected and the name field has the focus.
    m_Answers = {"Work  "};
    // "Add New Group..." is still at 2, because the refused name added no item. After this the new
    // group takes index 2 and the question item moves to 3.
    Choose(choice, 2);
    EXPECT_EQ(Status(), "Group Work successfully added");
    EXPECT_EQ(Items(choice), (std::vector<std::string>{"Friends", "Family", "Work", "Add New Group..."}));
    EXPECT_EQ(choice->GetStringSelection(), "Work");
    // The group has to exist in the contact list's own order and as a row of the tree, even
    // without contacts, and not just as an item of the choice.
    EXPECT_TRUE(Controller()->GetOrder().FindGroup("Work"));
    EXPECT_EQ(Labels().back(), "G:Work");
}

TEST_F(AddContactDlgTest, FifteenGroupsRefuseANewOneAndTheLastItemIsNoGroupToAddTo)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (int k = 0; k < 15; ++k)
        groups.push_back({"Group " + std::to_string(k), {}});
    OpenAttached(Groups(groups));
    m_Dialog = OpenAddWindow();
    wxChoice* choice = m_Dialog->GetGroupChoice();
    // The groups fill the items 0 to 14, so 15 is "Add New Group...". At the limit no question is
    // asked and the selection stays on that item, which sets up the second half of the test.
    Choose(choice, 15);
    EXPECT_EQ(Status(), "You have the maximum number of groups allowed");
    EXPECT_TRUE(m_Prompts.empty());
    EXPECT_EQ(choice->GetSelection(), 15);

    Type("carol");
    // Pressed directly because no exchange may start: the selected item's text is looked up as a
    // group name, and the failure is reported before anything is sent.
    ASSERT_TRUE(Press(m_Dialog->GetAddButton()));
    EXPECT_EQ(Status(), "Add New Group... is not a group on your contact list");
    EXPECT_EQ(choice->GetSelection(), 0) << "the choice is filled again";
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_ADD), 0);
}

TEST_F(AddContactDlgTest, AFifteenCharacterNameIsAddedIntoTheChosenGroupWithTheServersBytes)
{
    constexpr std::int32_t kLong = 404;
    m_Server.AddUser({"bartholomewjone", "pw", kLong, {}});
    // The service must know the presence before the contact is added, since the exchange ends with
    // the new contact's record.
    ServerPresence online;
    online.Online = true;
    online.OnlineSince = 1'700'000'000;
    m_Service.SetPresence(kLong, online);
    OpenAttached(Groups({{"Friends", {"bob"}}, {"Work", {"dora"}}}));
    m_Dialog = OpenAddWindow();
    // Item 1 is "Work". It already holds dora, which makes the position sent to the server 1 and
    // not 0.
    Choose(m_Dialog->GetGroupChoice(), 1);
    Type("BartholomewJone");
    EXPECT_EQ(Status(), "Usernames are a maximum of 15 characters");
    Add();

    // The name was typed with capitals, but the status and the contact list use the spelling the
    // server has for that user.
    EXPECT_EQ(Status(), "bartholomewjone has been successfully added");
    const ContactPtr added = m_Account->GetContactList().FindContact(kLong);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetVisibility(), 'D');
    EXPECT_EQ(m_Account->GetContactList().GetGroupNameOfAlias("bartholomewjone", false), "Work");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"G:Friends", "bob", "G:Work", "dora", "bartholomewjone"}));
    EXPECT_EQ(m_Dialog->GetUsernameField()->GetValue(), "");
    // Success empties the username field, and an empty name cannot be added, so only the add
    // button is off.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(m_Dialog->GetBuddyStatusBar()->GetNoticeContact(), added);
    // The new contact's record goes to the session, which applies its presence quietly.
    ASSERT_EQ(m_AddedNotices.size(), 1u);
    EXPECT_EQ(m_AddedNotices[0].m_AccountId, kAlice);
    EXPECT_EQ(m_AddedNotices[0].m_ContactId, kLong);

    // All writes of one connection are compared as one run of bytes: 28 for the request and one
    // for the later answer. The name has bytes 0 to 15, so fifteen letters leave byte 15 zero, and
    // it travels as typed, capitals included. Bytes not set below must be zero.
    std::vector<std::uint8_t> expected(29, 0);
    const std::string name = "BartholomewJone";
    std::copy(name.begin(), name.end(), expected.begin());
    expected[16] = 1; // "Work" held one contact
    expected[20] = 1; // the second item of the choice
    expected[24] = 'D';
    expected[28] = 0x40; // the answer to the user record
    const auto writes = AddWrites(1);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], expected);
}

TEST_F(AddContactDlgTest, EveryAnswerOfTheServerHasItsText)
{
    m_Server.AddUser({"carol", "pw", kCarol, {}});
    m_Server.AddUser({"talvera", "pw", 5, {}});
    // The server knows the listed contact under another name.
    m_Server.AddUser({"bobby", "pw", 1000, {}});
    // The window's text, its controls, the contact list and the two failure counters are all
    // checked against one row, so a fault that reaches only some of them is noticed.
    struct Case
    {
        const char* typed;
        ExchangeFault fault;
        const char* status;
        std::vector<bool> enabled;
        bool added;
    };
    // The rows share one account, so the row that really adds carol has to be last: after it she
    // is listed and the name check would stop any further request. "bobby" gets past that check
    // because only "bob" is listed by name, and is refused once the server has answered.
    const Case kCases[] = {
        {"nobody", {}, "No Talvera user exists named nobody", kAllEnabled, false},
        {"talvera", {}, "Sorry, *Talvera* cannot be added to your list.", kAllEnabled, false},
        {"bobby", {}, "Either bobby is on your list or your list is full", kAllEnabled, false},
        {"carol", StatusFault(5), "Adding contacts is disabled", kOnlyClose, false},
        {"carol", StatusFault(7), "The server could not be reached, try again later", kOnlyClose, false},
        {"carol", ClosingFault(0), "The server could not be reached, try again later", kAllEnabled, false},
        {"carol", ClosingFault(1), "The server could not be reached, try again later", kAllEnabled, false},
        // The contact is on the list; only its record is missing, which is not worth a word.
        {"carol", ClosingFault(2), "Sending request to server, please wait", kAllEnabled, true},
    };
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    // Each row makes one connection, and the service keeps the writes of all of them. The running
    // count makes AddWrites wait for this row's connection, whose bytes are then the last entry.
    std::size_t connections = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.status);
        m_Service.SetFault(REQ_CONTACT_ADD, c.fault);
        // A new window for each row, because the statuses 5 and 7 leave the previous one with
        // nothing but its close button.
        m_Dialog = OpenAddWindow();
        m_FeatureDisabled = m_ServerFailures = 0;
        Type(c.typed);
        Add();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Enabled(), c.enabled);
        EXPECT_EQ(m_Account->GetContactList().FindContact(kCarol) != nullptr, c.added);
        // Status 5 reports a disabled feature and status 7 a server failure, each once. A
        // connection that just closes raises neither, although its text is the same as for status
        // 7.
        EXPECT_EQ(m_FeatureDisabled, c.fault.Status == 5 ? 1 : 0);
        EXPECT_EQ(m_ServerFailures, c.fault.Status == 7 ? 1 : 0);
        const auto writes = AddWrites(++connections);
        if (c.fault.Status != 0) {
            EXPECT_EQ(writes.back(), (std::vector<std::uint8_t>{1, 0, 0, 0})) << "a failure status is answered by 1";
        }
        m_Dialog->Destroy();
        // A top-level window is deleted later, from the event loop. The next row may open its
        // window only when Find no longer returns this one.
        PumpUntil([this] { return CAddContactDlg::Find(m_Account.get()) == nullptr; });
    }
    EXPECT_TRUE(m_AddedNotices.empty());
}

TEST_F(AddContactDlgTest, AListThatFillsUpWhileTheServerAnswersRefusesTheUser)
{
    m_Server.AddUser({"carol", "pw", kCarol, {}});
    std::vector<std::string> names;
    // 199 contacts are one short of the limit of 200: the request for carol may still leave, and
    // one more contact fills the list.
    for (int k = 0; k < 199; ++k)
        names.push_back("user" + std::to_string(k));
    OpenAttached(Groups({{"Friends", names}}));
    ExchangeFault slow;
    // The delay keeps the exchange open long enough to change the list while the answer is on its
    // way.
    slow.DelayMs = 300;
    m_Service.SetFault(REQ_CONTACT_ADD, slow);
    m_Dialog = OpenAddWindow();
    Type("carol");
    ASSERT_TRUE(Press(m_Dialog->GetAddButton()));
    // While the exchange runs even the close button is off, unlike in any finished state.
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, false}));
    // Added through the controller and not the window, as contact number 200. The room the window
    // saw before sending is gone when the answer arrives, so it has to look again.
    ASSERT_EQ(Controller()->AddContact("dora", 4000, "Friends", "dora", 'D', 0, false, 'D', 'D', -1, 0),
              EContactAddResult::Added);
    ASSERT_TRUE(PumpUntil([this] { return !m_Dialog->IsAdding(); }));
    EXPECT_EQ(Status(), "Either carol is on your list or your list is full");
    EXPECT_EQ(m_Account->GetContactList().FindContact(kCarol), nullptr);

    // Full before anything is sent: nothing is.
    Type("carol");
    ASSERT_TRUE(Press(m_Dialog->GetAddButton()));
    EXPECT_EQ(Status(), "Maximum number of contacts already on list");
    // The one request is carol's first; the second press was stopped by the count of 200.
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_ADD), 1);
}

TEST_F(AddContactDlgTest, DetachedOrWithoutAServerTheWindowStaysReady)
{
    // The server's name does not resolve: the request door refuses.
    m_Environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    m_Dialog = OpenAddWindow();
    Type("carol");
    ASSERT_TRUE(Press(m_Dialog->GetAddButton()));
    // The refusal comes within the press itself, so there is no exchange to wait for and the text
    // can be read at once.
    EXPECT_EQ(Status(), "The server could not be reached, try again later");
    EXPECT_EQ(Enabled(), kAllEnabled);

    m_Account->SetDetached(true);
    // The failure left "carol" in the field, so the button can be pressed again without typing.
    // The resolver still refuses, yet the text is now the detached one: that check comes first.
    ASSERT_TRUE(Press(m_Dialog->GetAddButton()));
    EXPECT_EQ(Status(), "Contacts cannot be added while detached");
    EXPECT_EQ(Enabled(), kAllEnabled);
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_ADD), 0);
}

TEST_F(AddContactDlgTest, NetworkAndAdministratorTakeTheirButtonsAway)
{
    struct Case
    {
        std::int32_t network;
        bool userSearch;
        bool searchButton;
        bool chattyButton;
    };
    // The rows change one condition at a time: network 1 removes only the chatty button, and a
    // missing user search feature removes only the search button.
    const Case kCases[] = {{0, true, true, true}, {1, true, true, false}, {0, false, false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.network);
        // Bit 0 would switch every feature on.
        std::array<std::uint8_t, 16> mask{};
        // Feature 33 is bit 1 of byte 4, since 33 / 8 = 4 and 33 % 8 = 1, so this sets the value 2
        // there.
        if (c.userSearch)
            mask[33 / 8] |= static_cast<std::uint8_t>(1u << (33 % 8));
        CClientCore account("alice", "pw", true, false, "login.test", c.network, true, 10, 120, m_Environment);
        account.SetUserId(kAlice);
        account.SetFeatureMask(mask);
        // The dialog gets a pointer to an account that lives only for this pass of the loop. The
        // weak reference turns null when the window is deleted, which the end of the pass waits
        // for, so that the window never outlives the account.
        wxWeakRef<CAddContactDlg> dialog(new CAddContactDlg(nullptr, &account, nullptr));
        // A button taken away is not created at all, as opposed to being disabled, so FindWindow
        // returns null for it.
        EXPECT_EQ(dialog->FindWindow(ID_ADD_CONTACT_SEARCH) != nullptr, c.searchButton);
        EXPECT_EQ(dialog->FindWindow(ID_ADD_CONTACT_CHATTY) != nullptr, c.chattyButton);
        dialog->Destroy();
        EXPECT_TRUE(PumpUntil([&] { return !dialog; }));
    }
}
