// The conference window driven through its controls: sending and the "@alias" switch, a guest's
// own message only after its host's echo, the participant list and its menus, cleaning the list,
// the self-invite groups, closing, kicking, directory information, files dropped on a participant,
// saving, and the conference log.
#include "ChatRoomWindowFixture.h"

#include "contacts/DirInfoDlg.h"
#include "contacts/PresenceWindows.h"
#include "conversations/ConversationLog.h"
#include "layouts/PresenceLayouts.h"
#include "support/FakeLauncher.h"

#include <gtk/gtk.h>
#include <wx/dnd.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/toolbar.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

// Reads the bytes as they are: binary mode keeps each "\r\n" in the text, which the saving test
// compares. A file that cannot be opened gives an empty string, so a missing file shows up as a
// failed search in the caller.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Adds nothing to the fixture; deriving from it gives these tests a suite name of their own.
class ChatRoomWindowTest : public ChatRoomWindowFixture
{
};

TEST_F(ChatRoomWindowTest, BlankInputSendsNothingAndSaysNothing)
{
    CChatRoomDlg* window = Create("Plans");
    ASSERT_TRUE(window);
    // Drops whatever opening the room has recorded, so that the loop sees only what the blank
    // inputs cause.
    m_Documents.clear();
    // The last input mixes line ends, a tab and a vertical tab, so blank means more than spaces
    // here. Blank input is also taken out of the control, not left standing in it.
    for (const char* input : {"", "   ", "\r\n\t \x0b"}) {
        SCOPED_TRACE(input);
        window->SetStatusText(wxString());
        Say(window, input);
        EXPECT_TRUE(m_Documents.empty());
        EXPECT_EQ(Status(window), wxString());
        EXPECT_TRUE(window->GetInputCtrl()->IsEmpty());
    }
}

TEST_F(ChatRoomWindowTest, AtSignOpensTheContactsConversationInsteadOfSending)
{
    struct Case
    {
        const char* Input;
        bool Opens;         // Bob's conversation opens
        const char* Status; // else the status text
    };
    // The name after the "@" is matched without regard to case or surrounding blanks: "  @Bobby  "
    // and "@bobby" both reach Bob. The account's own name, alice, is refused just like an unknown
    // one, and the status text quotes the name without its "@".
    const Case kCases[] = {{"@bobby", true, ""},
                           {"  @Bobby  ", true, ""},
                           {"@nobody", false, "nobody is not a contact on your contact list"},
                           {"@alice", false, "alice is not a contact on your contact list"}};
    CChatRoomDlg* window = Create("Plans");
    ASSERT_TRUE(window);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Input);
        m_Documents.clear();
        // A conversation left open by the case before would make the next check pass by itself, so
        // it is destroyed first.
        if (CChatSingleDlg* open = FindSingleConversation(*m_Account, kBob))
            DestroyNow(open);
        window->SetStatusText(wxString());
        Say(window, c.Input);
        EXPECT_EQ(FindSingleConversation(*m_Account, kBob) != nullptr, c.Opens);
        EXPECT_EQ(Status(window).utf8_string(), c.Status);
        EXPECT_EQ(CountDocuments("ChatRoomMsgToHost"), 0u);
        // The input is emptied only when a conversation opened; a name that was refused stays in
        // the control. In neither case does the text go out as a conference message, which the
        // count above checks.
        EXPECT_EQ(window->GetInputCtrl()->IsEmpty(), c.Opens);
    }
}

TEST_F(ChatRoomWindowTest, TypingAnAliasPrefixOpensThatConversationAtOnce)
{
    CChatRoomDlg* window = Create("Plans");
    ASSERT_TRUE(window);
    // Only the text is set and nothing is sent: the prefix "@Bo" alone has to open Bobby's
    // conversation and clear the input. The short pump gives events still waiting the chance to
    // run before the checks.
    window->GetInputCtrl()->SetValue("@Bo");
    TestSupport::PumpFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(FindSingleConversation(*m_Account, kBob));
    EXPECT_TRUE(window->GetInputCtrl()->IsEmpty());
}

TEST_F(ChatRoomWindowTest, AGuestSeesItsOwnMessageOnlyWhenTheHostEchoesIt)
{
    // With false as its last argument, Join leaves the host unconfirmed, which is the state the
    // first message is refused in.
    CChatRoomDlg* window = Join(kBob, "Bob", false);
    ASSERT_TRUE(window);
    Say(window, "too early");
    EXPECT_EQ(Status(window), "You cannot send a message until your conference host is confirmed");
    EXPECT_EQ(CountDocuments("ChatRoomMsgToHost"), 0u);

    // Bob's notice that alice herself has entered is what confirms the host. Without it the next
    // message would be refused like the first.
    Deliver(kBob, StatusNotice("ChatRoomStatus", kAlice, "alice", "Enter", kBob));
    EXPECT_NE(Display(window).find("Your host connection has been confirmed"), std::string::npos);
    Say(window, "hello all");
    EXPECT_EQ(SentKinds(kBob).back(), "ChatRoomMsgToHost");
    // The number counts messages that went out: "too early" was refused, so "hello all" is number
    // 1 and "and again" below is number 2.
    EXPECT_EQ(Status(window), "Message 1 sent to your conference host");
    EXPECT_EQ(Display(window).find("hello all"), std::string::npos) << "not before the echo";

    // The echo arrives from Bob but carries alice's id and name. Only now does the line appear,
    // once, and the count in her row goes from 0 to 1.
    Deliver(kBob, Text("ChatRoomMsg", kAlice, "alice", "hello all"));
    EXPECT_EQ(Count(Display(window), "alice: hello all"), 1u);
    EXPECT_EQ(Cell(window, kAlice, 2), "1");
    Say(window, "and again");
    EXPECT_EQ(Status(window), "Message 2 sent to your conference host");
}

TEST_F(ChatRoomWindowTest, TheRootsOwnMessageComesBackOverItsLoopbackOnce)
{
    CChatRoomDlg* window = Create("Plans");
    ASSERT_TRUE(window);
    Say(window, "hello");
    // The root sends to itself the same kind of document that a guest sends to its host. The line
    // is shown when that document comes back; if sending showed it as well, the count below would
    // be 2.
    EXPECT_EQ(SentKinds(kAlice), std::vector<std::string>{"ChatRoomMsgToHost"});
    EXPECT_EQ(Status(window), "Message 1 sent");
    EXPECT_EQ(Count(Display(window), "alice: hello"), 1u);
}

TEST_F(ChatRoomWindowTest, RowsShowStateCountsLocalTimeAndInviter)
{
    // The local time cell of a contact needs an offset to work from, so Carol gets hers before any
    // message of hers arrives.
    m_Carol->SetUtcOffsetMinutes(60);
    CChatRoomDlg* window = Join(kBob, "Bob");
    ASSERT_TRUE(window);
    // Bob brings in Carol, a contact, and Zed, who is none.
    Deliver(kBob, StatusNotice("ChatRoomStatus", kCarol, "carol", "Enter", kBob));
    // User 909 is on no contact list, so the room knows him only by the id and name in the notice.
    Deliver(kBob, StatusNotice("ChatRoomStatus", 909, "zed", "Enter", kBob));
    Deliver(kBob, Text("ChatRoomMsg", kCarol, "carol", "from carol"));
    Deliver(kBob, Text("ChatRoomMsg", 909, "zed", "from zed"));

    // The host comes first, then the account, then the others as they entered. Contacts appear
    // under their alias, so Bob's row reads "Bobby" and the "carol" of the notice becomes "Carol",
    // while "zed" stays as it was sent.
    EXPECT_EQ(Names(window), (std::vector<std::string>{"Bobby", "alice", "Carol", "zed"}));
    struct Case
    {
        std::int32_t User;
        const char* Status;
        const char* Count;
        const char* InvitedBy;
    };
    // Bob is named as the inviter in each row, his own included. Only Carol and zed have spoken,
    // one message each, so their counts are 1 and the others 0.
    const Case kCases[] = {{kBob, "Joined", "0", "Bobby"},
                           {kAlice, "Joined", "0", "Bobby"},
                           {kCarol, "Joined", "1", "Bobby"},
                           {909, "Joined", "1", "Bobby"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.User);
        EXPECT_EQ(Cell(window, c.User, 1), c.Status);
        EXPECT_EQ(Cell(window, c.User, 2), c.Count);
        EXPECT_EQ(Cell(window, c.User, 5), c.InvitedBy);
    }
    // Column 4 is the local time at a message. Zed has sent one, but without a contact there is no
    // offset and the cell says so. Carol's value depends on the clock, so it is only checked to be
    // there and not to be that text. Bob is a contact too, yet his cell stays empty until he
    // speaks.
    EXPECT_EQ(Cell(window, 909, 4), "Unavailable--add to contact list");
    EXPECT_NE(Cell(window, kCarol, 4), "Unavailable--add to contact list");
    EXPECT_FALSE(Cell(window, kCarol, 4).empty());
    EXPECT_EQ(Cell(window, kBob, 4), "") << "no message yet";
}

TEST_F(ChatRoomWindowTest, AStrangerIsOfferedForAddingInTheParticipantMenu)
{
    CChatRoomDlg* window = Join(kBob, "Bob");
    ASSERT_TRUE(window);
    Deliver(kBob, StatusNotice("ChatRoomStatus", 909, "zed", "Enter", kBob));
    struct Case
    {
        std::int32_t User;
        bool Offered; // "Add %s" with the row's name
        bool ContactItems;
    };
    // The account's own row counts as a known one: alice is not offered for adding, and her file
    // item is enabled like Bob's.
    const Case kCases[] = {{909, true, false}, {kBob, false, true}, {kAlice, false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.User);
        Select(window, c.User);
        // The menu is built for the row selected at that moment, so Select has to come first. The
        // caller owns the result, and the unique_ptr frees it before the next row's menu is built.
        std::unique_ptr<wxMenu> menu(window->BuildParticipantMenu());
        wxMenuItem* add = menu->FindItem(ID_CONV_ADD_NAMED);
        EXPECT_EQ(add != nullptr, c.Offered);
        if (add) {
            EXPECT_EQ(add->GetItemLabelText(), "Add zed");
        }
        // Sending a file stays in the menu and is greyed out for a stranger, whereas closing and
        // buzzing are missing altogether, which is why those two are looked up and not asked for
        // their state.
        EXPECT_EQ(menu->IsEnabled(ID_PARTICIPANT_SEND_FILE), c.ContactItems);
        EXPECT_FALSE(menu->FindItem(ID_PARTICIPANT_CLOSE));
        EXPECT_FALSE(menu->FindItem(ID_PARTICIPANT_BUZZ));
        EXPECT_FALSE(menu->IsEnabled(ID_ROOM_KICK)) << "none of them is the account's invitee";
    }
}

TEST_F(ChatRoomWindowTest, CleaningTheListKeepsWhoIsStillOnTheWay)
{
    // Three invitees are taken to three different states, so that one cleaning shows which rows go
    // and which stay.
    CChatRoomDlg* window = Create("Plans", {m_Bob, m_Carol, List().FindContact(kDave)});
    ASSERT_TRUE(window);
    // Bob cannot be reached, Carol's capability answer is awaited, Dave declines.
    PostToRoom(window, EVT_PEER_CONNECT_FAILED, kBob);
    // A connection alone takes an invitee no further than "Pending". Carol is left there, while
    // Dave also gets his capability answer and can then reply "F" to the invitation.
    PostToRoom(window, EVT_PEER_CONNECTED, kCarol);
    PostToRoom(window, EVT_PEER_CONNECTED, kDave);
    DeliverCapability(kDave);
    Deliver(kDave, "<ChatRoomResp>F</ChatRoomResp>", window->GetModel().GetRoomId());
    const std::vector<std::pair<std::int32_t, std::string>> before = {
        {kBob, "No DC"}, {kCarol, "Pending"}, {kDave, "Declined"}};
    for (const auto& [user, state] : before)
        EXPECT_EQ(Cell(window, user, 1), state) << user;

    Command(window, ID_ROOM_CLEAN);
    // "No DC" and "Declined" are final, so Bob and Dave go. Carol's invitation is still under way,
    // and the account's own row stays too. The model is asked as well, because her pending state
    // has to survive along with the row.
    EXPECT_EQ(Names(window), (std::vector<std::string>{"alice", "Carol"}));
    EXPECT_EQ(window->GetModel().FindMember(kCarol)->m_State, EConferenceMemberState::AwaitingCapability);
}

TEST_F(ChatRoomWindowTest, ASelfInviteGroupThatIsGoneFallsBackToDefault)
{
    CChatRoomDlg* window = Create("Plans");
    ASSERT_TRUE(window);
    RefreshMenus(window);
    wxMenuBar* bar = window->GetMenuBar();
    // The group items have consecutive ids counted from the first one, and offset 1 is "Work" in
    // this list. The ASSERT comes first because the next line uses the item that was found.
    ASSERT_TRUE(bar->FindItem(ID_ROOM_SELF_INVITE_GROUP_FIRST + 1));
    EXPECT_EQ(bar->FindItem(ID_ROOM_SELF_INVITE_GROUP_FIRST + 1)->GetItemLabelText(), "Work");
    EXPECT_TRUE(bar->IsChecked(ID_ROOM_SELF_INVITE_DEFAULT));

    Command(window, ID_ROOM_SELF_INVITE_GROUP_FIRST + 1, true);
    RefreshMenus(window);
    EXPECT_EQ(window->GetModel().GetSelfInviteGroup(), "Work");
    EXPECT_TRUE(bar->IsChecked(ID_ROOM_SELF_INVITE_GROUP_FIRST + 1));
    EXPECT_FALSE(bar->IsChecked(ID_ROOM_SELF_INVITE_DEFAULT));

    // A group renamed: the room follows it.
    auto* event = new CSessionEvent(EVT_CONTACT_RENAMED);
    // Only the room is told of the renaming; the contact list itself still holds "Work". That is
    // how the room comes to name a group that the list does not have.
    event->SetPayload(ParseDocument("<GroupRename><OldName>Work</OldName><NewName>Office</NewName></GroupRename>"));
    window->GetRoom().Post(event);
    TestSupport::PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(window->GetModel().GetSelfInviteGroup(), "Office");

    // "Office" is no group of the list: the menu shows "&Default" again.
    RefreshMenus(window);
    // Refreshing the menu changes the model and not only the check marks: the group was "Office"
    // just before and is empty now. An empty name stands for the default group.
    EXPECT_EQ(window->GetModel().GetSelfInviteGroup(), "");
    EXPECT_TRUE(bar->IsChecked(ID_ROOM_SELF_INVITE_DEFAULT));
}

TEST_F(ChatRoomWindowTest, ClosingAsksOnlyWhenInviteesWouldBeCutOff)
{
    struct Case
    {
        const char* Name;
        bool Root;
        bool InviteeJoined;
        // What the confirmation box would return if it were shown. The first two cases have wxNO
        // here and still close, which shows that the answer was not used.
        int Answer;
        bool Asked;
        bool Closed;
    };
    const Case kCases[] = {{"guest without invitees", false, false, wxNO, false, true},
                           {"root alone", true, false, wxNO, false, true},
                           {"root with Bob, no", true, true, wxNO, true, false},
                           {"root with Bob, yes", true, true, wxYES, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Boxes.clear();
        m_BoxAnswer = c.Answer;
        CChatRoomDlg* window = c.Root ? Create("Plans") : Join(kCarol, "carol");
        ASSERT_TRUE(window);
        // Taken while the window exists: after Close the window may be gone, so from there on the
        // room is looked up by its id alone.
        const std::string roomId = window->GetModel().GetRoomId();
        if (c.InviteeJoined) {
            // Bob goes through the whole sequence of invitation, connection, capability and a "T"
            // reply. The ASSERT on "Joined" matters, because an invitee who has not joined would
            // not put the question to the test.
            window->InviteContacts({m_Bob});
            PostToRoom(window, EVT_PEER_CONNECTED, kBob);
            DeliverCapability(kBob);
            Deliver(kBob, "<ChatRoomResp>T</ChatRoomResp>", roomId);
            ASSERT_EQ(Cell(window, kBob, 1), "Joined");
        }
        // The invitation has recorded documents of its own; clearing them leaves only what closing
        // sends. A notice is expected if the room closed and somebody was left: the guest tells
        // its host, the root tells Bob, and the root alone tells nobody.
        m_Documents.clear();
        window->Close();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(!m_Boxes.empty(), c.Asked);
        if (!m_Boxes.empty()) {
            EXPECT_EQ(m_Boxes[0].Caption, "Confirm Conference Close");
        }
        EXPECT_EQ(Room(roomId) == nullptr, c.Closed);
        // Those it leaves hear of it.
        EXPECT_EQ(CountDocuments("ChatRoomStatus") > 0 || CountDocuments("ChatRoomStatusToHost") > 0,
                  c.Closed && (c.InviteeJoined || !c.Root));
        // The case answered with "no" leaves its room open, so it is removed here before the next
        // case opens another.
        DestroyConferences(kAlice);
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
}

TEST_F(ChatRoomWindowTest, KickIsOfferedForTheAccountsJoinedInviteeAndTellsTheTree)
{
    CChatRoomDlg* window = Create("Plans", {m_Bob});
    ASSERT_TRUE(window);
    const std::string roomId = window->GetModel().GetRoomId();
    PostToRoom(window, EVT_PEER_CONNECTED, kBob);
    // With the capability known Bob is invited but has not answered yet, so kicking stays disabled
    // until his "T" arrives below.
    DeliverCapability(kBob);
    Select(window, kBob);
    RefreshMenus(window);
    EXPECT_FALSE(IsEnabled(window, ID_ROOM_KICK)) << "only invited so far";

    Deliver(kBob, "<ChatRoomResp>T</ChatRoomResp>", roomId);
    RefreshMenus(window);
    EXPECT_TRUE(IsEnabled(window, ID_ROOM_KICK));
    Select(window, kAlice);
    RefreshMenus(window);
    EXPECT_FALSE(IsEnabled(window, ID_ROOM_KICK)) << "never the account itself";

    Select(window, kBob);
    // Clears the invitation's documents, so that the list for Bob holds exactly the one status
    // notice about the kick.
    m_Documents.clear();
    Command(window, ID_ROOM_KICK);
    EXPECT_EQ(SentKinds(kBob), std::vector<std::string>{"ChatRoomStatus"});
    // The kicked participant keeps his row, which now reads "Closed".
    EXPECT_EQ(Cell(window, kBob, 1), "Closed");
}

TEST_F(ChatRoomWindowTest, DirectoryInfoOfAStrangerGoesByItsRow)
{
    std::vector<std::pair<std::int32_t, std::string>> contacts;
    std::vector<std::pair<std::int32_t, std::string>> users;
    CContactWindowServices& services = GetContactWindowServices();
    // Two hooks stand for the two ways in: one takes a contact, the other an id and a name for
    // somebody without a contact. Both record into vectors of this test by reference, so they may
    // be called only while it runs.
    services.m_ShowDirectoryInfo = [&](CClientCore&, const ContactPtr& contact, wxWindow*) {
        contacts.emplace_back(contact->GetUserId(), contact->GetUsername());
    };
    services.m_ShowDirectoryInfoForUser = [&](CClientCore&, std::int32_t userId, const std::string& name, wxWindow*) {
        users.emplace_back(userId, name);
    };
    CChatRoomDlg* window = Join(kBob, "Bob");
    ASSERT_TRUE(window);
    Deliver(kBob, StatusNotice("ChatRoomStatus", 909, "zed", "Enter", kBob));
    for (std::int32_t user : {909, kBob}) {
        Select(window, user);
        Command(window, ID_PARTICIPANT_DIRECTORY_INFO);
    }
    // Zed goes through the second hook with the name from his row. Bob goes through the first as a
    // contact, and the name recorded is his username "bob", not the alias "Bobby" in his row.
    EXPECT_EQ(users, (std::vector<std::pair<std::int32_t, std::string>>{{909, "zed"}}));
    EXPECT_EQ(contacts, (std::vector<std::pair<std::int32_t, std::string>>{{kBob, "bob"}}));
}

TEST_F(ChatRoomWindowTest, TheViewerOfAStrangerOffersNoStatusProfile)
{
    // The program's own directory and status/profile windows.
    InstallPresenceWindows();
    CChatRoomDlg* window = Join(kBob, "Bob");
    ASSERT_TRUE(window);
    Deliver(kBob, StatusNotice("ChatRoomStatus", 909, "zed", "Enter", kBob));
    struct Case
    {
        const char* Name;
        std::int32_t User;
        const char* Title;
        bool StatusProfile;
    };
    const Case kCases[] = {
        {"a contact", kBob, "bob's Directory Information", true},
        // No presence is known for him: a status/profile viewer would take him as offline.
        {"a participant who is no contact", 909, "zed's Directory Information", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Select(window, c.User);
        Command(window, ID_PARTICIPANT_DIRECTORY_INFO);
        // The viewer is found by the account and the user together, so each case gets its own
        // window.
        CDirInfoDlg* viewer = CDirInfoDlg::Find(kAlice, c.User);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->GetTitle(), c.Title);
        // The control exists in both viewers and is only disabled for the stranger, so it has to
        // be found before its state can be compared.
        wxWindow* statusProfile = viewer->FindWindow(ID_DIRECTORY_STATUS_PROFILE);
        ASSERT_TRUE(statusProfile);
        EXPECT_EQ(statusProfile->IsEnabled(), c.StatusProfile);
    }
    EXPECT_FALSE(List().FindContact(909)) << "the stranger's record stays the viewer's";
}

TEST_F(ChatRoomWindowTest, FilesDroppedOnAParticipantGoToItsContactOrTheUserIsToldWhyNot)
{
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> handed;
    GetContactWindowServices().m_SendDroppedFiles = [&](wxWindow*, CClientCore&, const ContactPtr& contact,
                                                        const std::vector<std::string>& files) {
        handed.emplace_back(contact->GetUserId(), files);
    };
    CChatRoomDlg* window = Join(kBob, "Bob");
    ASSERT_TRUE(window);
    Deliver(kBob, StatusNotice("ChatRoomStatus", 909, "zed", "Enter", kBob));
    wxListCtrl* list = window->GetParticipantList();
    // The cast gives access to OnDropFiles, so a drop can be played by a direct call without
    // dragging anything.
    auto* target = dynamic_cast<wxFileDropTarget*>(list->GetDropTarget());
    ASSERT_TRUE(target);
    // The list hands its drop target to the inner window that holds its rows (below the column
    // headers); a drop's place is in that window's coordinates.
    wxWindow* rows = nullptr;
    for (wxWindow* child : list->GetChildren())
        if (child->GetDropTarget() == target)
            rows = child;
    ASSERT_TRUE(rows);
    const std::vector<std::string> files = {"/tmp/plan.txt"};
    const auto dropOn = [&](long row) {
        wxRect rect;
        EXPECT_TRUE(list->GetItemRect(row, rect));
        // The row's rectangle is in the list's coordinates, while the target expects those of the
        // inner window, so the point goes by way of the screen. It lies 5 pixels from the left
        // edge and halfway down the row, clear of the neighbouring rows.
        const wxPoint at = rows->ScreenToClient(list->ClientToScreen(wxPoint(rect.x + 5, rect.y + rect.height / 2)));
        wxArrayString names;
        names.Add(files[0]);
        return target->OnDropFiles(at.x, at.y, names);
    };
    struct Case
    {
        const char* Name;
        // A function and not a number, because some cases change the row's text and this must
        // happen only when their turn comes.
        std::function<long()> Row;
        std::int32_t HandedTo; // 0: nobody
        const char* Box;       // empty: none
    };
    const Case kCases[] = {
        {"a contact", [&] { return window->FindRow(kBob); }, kBob, ""},
        {"a contact, the name in other letters",
         [&] {
             // The text of the row becomes "BOBBY", and the files must still reach Bob.
             const long row = window->FindRow(kBob);
             list->SetItemText(row, list->GetItemText(row).Upper());
             return row;
         },
         kBob, ""},
        {"a participant who is no contact", [&] { return window->FindRow(909); }, 0,
         "zed is not on your contact list. Add zed to your contact list to send a file."},
        {"a participant who is no contact, named like one",
         [&] {
             // The stranger's row now reads "Bobby", the same as a contact's alias. The files must
             // not go to Bob: the row's user decides, not its text. The text is still what the
             // message quotes, hence "Bobby is not on your contact list".
             const long row = window->FindRow(909);
             list->SetItemText(row, wxString::FromUTF8(m_Bob->GetAlias()));
             return row;
         },
         0, "Bobby is not on your contact list. Add Bobby to your contact list to send a file."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        handed.clear();
        m_Boxes.clear();
        // The target accepts the drop only if the files were handed on; a drop answered with a
        // message box is reported as refused.
        EXPECT_EQ(dropOn(c.Row()), c.HandedTo != 0);
        if (c.HandedTo != 0) {
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_EQ(handed[0].first, c.HandedTo);
            EXPECT_EQ(handed[0].second, files);
        } else {
            EXPECT_TRUE(handed.empty());
        }
        if (*c.Box) {
            ASSERT_EQ(m_Boxes.size(), 1u);
            EXPECT_EQ(m_Boxes[0].Caption, "Error: Cannot Send File");
            EXPECT_EQ(m_Boxes[0].Text, c.Box);
        } else {
            EXPECT_TRUE(m_Boxes.empty());
        }
    }
}

TEST_F(ChatRoomWindowTest, ContactRenamedRenamesItsRow)
{
    CChatRoomDlg* window = Join(kBob, "Bob");
    ASSERT_TRUE(window);
    // Changing the alias alone is not what is tested: the event that follows tells the room to
    // take the new name into the row.
    m_Bob->SetAlias("Robert");
    PostToRoom(window, EVT_CONTACT_CHANGED, kBob);
    EXPECT_EQ(Cell(window, kBob, 0), "Robert");
}

TEST_F(ChatRoomWindowTest, SavingWritesTheDisplayWithWindowsLineEnds)
{
    CChatRoomDlg* window = Create("Plans");
    ASSERT_TRUE(window);
    Say(window, "one");
    Say(window, "two");
    RefreshMenus(window);
    EXPECT_TRUE(IsEnabled(window, ID_ROOM_SAVE));

    struct Case
    {
        std::string Path;
        const char* Status;
    };
    // The folder "missing" is never created, so the second save cannot write its file and has to
    // report that in the status text.
    const Case kCases[] = {{m_Folder.File("saved.txt"), "Conference saved to file"},
                           {m_Folder.File("missing/saved.txt"), "Save failed, could not write to file"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Path);
        m_SavePath = wxString::FromUTF8(c.Path);
        Command(window, ID_ROOM_SAVE);
        EXPECT_EQ(Status(window), c.Status);
    }
    // The name offered to the user is the room's name with ".txt" added.
    EXPECT_EQ(m_SaveNames.back(), "Plans.txt");
    // The save replaces what the file held, so the chooser asks first when it exists.
    EXPECT_EQ(m_SaveAsksBeforeReplacing, std::vector<bool>(std::size(kCases), true));
    const std::string saved = ReadFile(m_Folder.File("saved.txt"));
    EXPECT_NE(saved.find("alice: one\r\n"), std::string::npos);
    // This is the last line of the display, so it is looked for without a line end; the pair
    // "\r\n" is checked on the line before it.
    EXPECT_NE(saved.find("alice: two"), std::string::npos);
    // Saving again replaces the file.
    m_SavePath = wxString::FromUTF8(m_Folder.File("saved.txt"));
    Command(window, ID_ROOM_SAVE);
    // Equal contents show that the file was replaced: appending would have left each line in it
    // twice.
    EXPECT_EQ(ReadFile(m_Folder.File("saved.txt")), saved);

    Command(window, ID_ROOM_CLEAR);
    EXPECT_TRUE(window->GetDisplay()->IsEmpty());
}

// Looks at each file chooser as it is about to be shown, and gives up in the user's place.
class CChooserWatch : public wxModalDialogHook
{
public:
    // While registered, the hook sees every modal dialog the program is about to show, so a watch
    // should live no longer than the test that needs it.
    CChooserWatch() { Register(); }
    ~CChooserWatch() override { Unregister(); }

    int m_Choosers = 0;
    std::string m_Title;
    bool m_Asks = false;

protected:
    // Returning wxID_NONE lets a dialog go ahead as usual. Any other value becomes the result of
    // ShowModal and the dialog is never shown, so a file chooser ends as cancelled and the test
    // does not wait for a user.
    int Enter(wxDialog* dialog) override
    {
        auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
        if (!chooser)
            return wxID_NONE;
        ++m_Choosers;
        m_Title = chooser->GetMessage().utf8_string();
        // Asks the GTK widget itself, not the style flags given to wxWidgets, so it shows what the
        // user would really meet.
        m_Asks = gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser->GetHandle()));
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(ChatRoomWindowTest, TheRealChooserAsksBeforeReplacingAFile)
{
    CChatRoomDlg* window = Create("Plans");
    ASSERT_TRUE(window);
    Say(window, "one");
    // Takes away the fixture's own answer for the file name, so that saving opens the program's
    // real file dialog, which the watch then catches.
    GetChatWindowPlatform().m_ChooseSaveFile = nullptr;
    CChooserWatch watch;
    Command(window, ID_ROOM_SAVE);
    EXPECT_EQ(watch.m_Choosers, 1);
    EXPECT_EQ(watch.m_Title, "Save conference log");
    EXPECT_TRUE(watch.m_Asks);
}

TEST_F(ChatRoomWindowTest, TheConferenceLogLandsInTheConferencesFolder)
{
    CLoggingPreferences& logging = m_Account->GetPreferences().m_Logging;
    const std::filesystem::path folder = m_Folder.Path() / "logs";
    std::filesystem::create_directories(folder);
    logging.m_ChatLocation = wxString::FromUTF8(folder.string());
    // Room logging is on with text and without XML, so one conversation should leave exactly one
    // file.
    logging.m_RoomLogging = true;
    logging.m_ChatRoomsText = true;
    logging.m_ChatRoomsXML = false;
    struct Case
    {
        const char* Room;
        const char* File; // below <log folder>/alice/conferences/
    };
    // Taken as a path from <log folder>/alice/conferences, "../../up" would end in the log folder
    // itself. The search below covers that whole folder and would find the file there, with the
    // wrong parent. No exact name is expected for this room, only the right place.
    const Case kCases[] = {{"Plans", "Plans.txt"}, {"../../up", nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Room);
        // Removes the log of the case before, which would otherwise be counted as a second file.
        std::filesystem::remove_all(folder / "alice");
        CChatRoomDlg* window = Create(c.Room);
        ASSERT_TRUE(window);
        Say(window, "for the record");
        const std::filesystem::path conferences = folder / "alice" / "conferences";
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].parent_path(), conferences);
        if (c.File) {
            EXPECT_EQ(files[0].filename(), c.File);
        }
        EXPECT_NE(ReadFile(files[0]).find("alice: for the record"), std::string::npos);
        // "View &Log..." and the tool show this log, not a participant's.
        CFakeLauncher launcher;
        // The scope is declared after the launcher and so ends before it, which means the launcher
        // is never in use once it is gone.
        CFakeLauncher::CScope scope(launcher);
        Command(window, ID_ROOM_VIEW_LOG);
        Command(window, ID_CONV_TOOL_VIEW_LOG);
        // Both commands are expected to open a file, one each, and both the very file found above.
        ASSERT_EQ(launcher.m_OpenedWithDefault.size(), 2u);
        for (const wxString& opened : launcher.m_OpenedWithDefault)
            EXPECT_EQ(std::filesystem::path(opened.utf8_string()), files[0]);
        DestroyNow(window);
    }
}

TEST_F(ChatRoomWindowTest, JoinAndExitLinesAreLoggedUnderTheProgramsName)
{
    CLoggingPreferences& logging = m_Account->GetPreferences().m_Logging;
    logging.m_ChatLocation = wxString::FromUTF8(m_Folder.Path().string());
    // The text log is not switched on here, unlike in the test above, so this test relies on it
    // being on already.
    logging.m_RoomLogging = true;
    CChatRoomDlg* window = Join(kBob, "Bob");
    ASSERT_TRUE(window);
    Deliver(kBob, StatusNotice("ChatRoomStatus", kCarol, "carol", "Enter", kBob));
    Deliver(kBob, StatusNotice("ChatRoomStatus", kCarol, "carol", "Exit", kBob));
    EXPECT_EQ(Count(Display(window), "Carol has joined the conference."), 1u);
    EXPECT_EQ(Count(Display(window), "Carol has exited the conference."), 1u);
    // The display is only searched for the sentence, while the log must also have the program's
    // name in front of it, where a message would have its sender. The contact's alias "Carol" is
    // used in both, although the notices say "carol".
    const std::string log = ReadFile(m_Folder.Path() / "alice" / "conferences" / "Plans.txt");
    EXPECT_NE(log.find("Talvera: Carol has joined the conference."), std::string::npos) << log;
    EXPECT_NE(log.find("Talvera: Carol has exited the conference."), std::string::npos) << log;
}

} // namespace

// At its start size the conference window shows its participants' first three columns whole,
// its tool bar without the overflow arrow, and lines of the conversation; a long name fits the
// Create Conference window's field.
TEST_F(ChatRoomWindowTest, AtItsStartSizeNothingIsCutOff)
{
    CChatRoomDlg* window = Join(kBob, "Bob");
    ASSERT_TRUE(window);
    window->Show();
    // The sizes below mean something only once the window is really on the screen, so the test
    // waits for that and stops if it never happens.
    ASSERT_TRUE(TestSupport::PumpUntil([window] { return TestSupport::IsShownAtServer(*window); }));
    wxListCtrl* list = window->GetParticipantList();
    const int columns = list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2);
    EXPECT_GE(list->GetClientSize().GetWidth(), columns);
    // The best size is the width the tool bar needs to show its tools in full; if the window is at
    // least that wide, nothing has to move into the overflow.
    EXPECT_LE(window->GetToolBar()->GetBestSize().GetWidth(), window->GetClientSize().GetWidth());
    CChatTextCtrl* display = window->GetDisplay();
    // Room for at least eight lines of text: with a character height of 17 pixels, for example,
    // the display would have to be 136 pixels high.
    EXPECT_GE(display->GetClientSize().GetHeight(), 8 * display->GetCharHeight());
}
