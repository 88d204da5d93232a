// Two real clients, Alice (127.0.0.2) and Bob (127.0.0.3), logged in to the test server and drawing
// together through the whiteboards of their conversation windows over their direct connection;
// and three clients in a conference, where a guest's shape goes through the host to the other
// guest. The whiteboards are opened as a user opens them: the Conversation menu's "&Whiteboard" or
// the tool button.
#include "tests/conversations/ChatEndToEndFixture.h"

#include "conversations/ChatConsolidatedDlg.h"
#include "conversations/ChatRoomCreateDlg.h"
#include "conversations/ChatRoomDlg.h"
#include "conversations/ChatRoomInvitationDlg.h"
#include "conversations/ChatSingleDlg.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConferenceWindows.h"
#include "core/ChatTextCtrl.h"
#include "layouts/ConferenceLayouts.h"
#include "layouts/ConversationLayouts.h"
#include "layouts/WhiteboardLayouts.h"
#include "tests/whiteboard/WhiteboardTestSupport.h"
#include "whiteboard/WhiteboardDlg.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardInstall.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPanel.h"
#include "whiteboard/WhiteboardPlatform.h"

#include <wx/button.h>
#include <wx/spinctrl.h>

#include <deque>
#include <filesystem>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using namespace WhiteboardTest;

namespace {

// Upper limit for one wait on traffic between the clients. Each PumpUntil in this file gets it, so
// a condition that never becomes true fails its test after this time.
constexpr std::chrono::seconds kWait(20);

// Runs the window's handler for a menu or tool id directly and returns when it has finished, so a
// local effect can be checked on the next line. What the other client sees still needs a pumped
// wait. wxWidgets uses one event type for menu items and tools, so this serves both.
void Command(wxWindow* window, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// Builds the state of the buttons by hand, since no real mouse is held down. A motion event needs
// leftHeld to count as a drag, while a left press marks its own button as down. On the release the
// flag stays false, as wxWidgets reports it.
void Mouse(wxWindow* page, wxEventType type, const wxPoint& at, bool leftHeld = false)
{
    wxMouseEvent event(type);
    event.SetEventObject(page);
    event.SetPosition(at);
    event.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN;
    event.m_rightDown = type == wxEVT_RIGHT_DOWN;
    page->GetEventHandler()->ProcessEvent(event);
}

// A left-button drag in four equal motions. The product is taken before the division, so the last
// motion lands exactly on the target: {20, 20} to {120, 90} gives (45, 37), (70, 55), (95, 72) and
// (120, 90).
void Drag(wxWindow* page, const wxPoint& from, const wxPoint& to)
{
    Mouse(page, wxEVT_LEFT_DOWN, from);
    for (int step = 1; step <= 4; ++step)
        Mouse(page, wxEVT_MOTION, from + wxPoint((to.x - from.x) * step / 4, (to.y - from.y) * step / 4), true);
    Mouse(page, wxEVT_LEFT_UP, to);
}

// Reports a page number as if it had been typed into the page field. Only the event is sent; the
// control's own text is not changed here. The board must contain the control, because the result
// of FindWindow is used unchecked.
void TypePage(CWhiteboardDlg* board, int page)
{
    wxCommandEvent event(wxEVT_TEXT, ID_WB_PAGE_SPIN);
    event.SetString(wxString::Format("%d", page));
    board->FindWindow(ID_WB_PAGE_SPIN)->GetEventHandler()->ProcessEvent(event);
}

// Every page of the board as its object-file element.
std::vector<std::string> Pages(CWhiteboardDlg* board)
{
    // Pages are numbered from 1, so page n ends up at index n - 1. Comparing two such lists also
    // compares the page counts.
    std::vector<std::string> pages;
    for (int page = 1; page <= board->GetPageCount(); ++page)
        pages.push_back(PageState(board->GetPage(page)->GetPage()));
    return pages;
}

// The account's first whiteboard, or null while it has none. Both clients live in one process, so
// the user id tells their boards apart. The tests keep at most one board open per account, which
// makes the first one the right one.
CWhiteboardDlg* Board(CClientCore& account)
{
    const std::vector<CWhiteboardDlg*> boards = CWhiteboardDlg::GetWindows(account.GetUserId());
    return boards.empty() ? nullptr : boards.front();
}

// The whiteboard's stand-ins for dialogs and boxes, shared by both fixtures.
struct CWhiteboardAnswers
{
    // Replaces the platform's modal calls with answers that return at once, as a real dialog would
    // block the test. The functions hold a pointer to this object, so the platform must be reset
    // before it is destroyed; both fixtures do that in TearDown.
    void Install()
    {
        CWhiteboardPlatform& platform = GetWhiteboardPlatform();
        // Records the caption and agrees to whatever is asked, so a test can count the boxes that
        // came up.
        platform.m_MessageBox = [this](wxWindow*, const wxString& caption, const wxString&, long) {
            m_Boxes.push_back(caption.utf8_string());
            return wxYES;
        };
        // Hands out the queued paths in order, one per dialog. With nothing queued the answer is
        // an empty path.
        platform.m_ChooseFile = [this](wxWindow*, const wxString&, const wxString&, const wxString&,
                                       const wxString&, long) {
            if (m_Files.empty())
                return std::string();
            const std::string file = m_Files.front();
            m_Files.pop_front();
            return file;
        };
        // The choice and the colour are read when the menu or dialog is opened, so a test must set
        // them before the click that leads there.
        platform.m_PopupMenu = [this](wxWindow*, wxMenu&, const wxPoint&) { return m_MenuChoice; };
        platform.m_ChooseColour = [this](wxWindow*, wxColourData&, const wxString&) { return m_Colour; };
        // A fixed answer keeps the tests independent of what the desktop's clipboard holds.
        platform.m_ClipboardHasPasteable = [] { return false; };
    }

    // Captions of the message boxes shown, oldest first.
    std::vector<std::string> m_Boxes;
    std::deque<std::string> m_Files;
    int m_MenuChoice = wxID_NONE;
    // Without a value, the colour dialog reports that no colour was chosen.
    std::optional<wxColour> m_Colour;
};

class WhiteboardEndToEndTest : public ChatEndToEndFixture
{
protected:
    // Adds the grouped window and the whiteboard to the conversations of the base fixture; the
    // grouped one is needed by the tool button test.
    void InstallMoreConversations() override
    {
        InstallGroupedConversations();
        InstallWhiteboard();
    }

    // The accounts' preferences are set after the base class has set itself up. Grouping is
    // switched off because the helpers look for single conversation windows; the one test that
    // wants a grouped window switches it on again for Alice.
    void SetUp() override
    {
        m_BoxAnswer = wxOK;
        ChatEndToEndFixture::SetUp();
        for (CClientCore* account : {&Alice(), &Bob()})
            account->GetPreferences().m_Chat.m_Grouped = false;
        m_Answers.Install();
    }

    void TearDown() override
    {
        ChatEndToEndFixture::TearDown();
        GetConversationWindowServices() = CConversationWindowServices();
        GetWhiteboardPlatform() = CWhiteboardPlatform();
        // Taking an error code keeps remove_all from throwing. In a test that never called File
        // the folder is empty and nothing is removed.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Alice opens her conversation with Bob and, once they are connected, its whiteboard.
    CWhiteboardDlg* AliceOpensTheWhiteboard()
    {
        // The checks in this helper are EXPECTs because GoogleTest's ASSERT macros cannot be used
        // in a function that returns a value. Callers therefore assert on the returned board
        // themselves.
        const ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
        EXPECT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
        CChatSingleDlg* window = FindSingleConversation(Alice(), kBobId);
        EXPECT_TRUE(window);
        EXPECT_TRUE(PumpUntil([&] { return IsPeerConnected(&Alice(), bob.get()); }, kWait));
        Command(window, ID_CONV_WHITEBOARD);
        CWhiteboardDlg* board = Board(Alice());
        EXPECT_TRUE(board && board->IsShown());
        return board;
    }

    // Waits until both boards hold equal pages and returns false if that takes longer than kWait.
    // The second board is passed as a function because it may not exist until the first change
    // arrives, so it is looked up on each try. The first is a plain pointer and must stay alive
    // during the wait.
    bool Match(CWhiteboardDlg* a, const std::function<CWhiteboardDlg*()>& b)
    {
        return PumpUntil([&] { return b() && Pages(b()) == Pages(a); }, kWait);
    }

    // Path of a file in a folder of this test process, made on first use. The process id in the
    // name keeps runs side by side from sharing it. The file itself is not created.
    std::string File(const std::string& name)
    {
        if (m_Folder.empty()) {
            m_Folder = std::filesystem::temp_directory_path() /
                       ("talvera-whiteboard-e2e-" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_Folder);
        }
        return (m_Folder / name).string();
    }

    CWhiteboardAnswers m_Answers;
    std::filesystem::path m_Folder;
};

TEST_F(WhiteboardEndToEndTest, ARectangleReachesTheOtherSideOpenedOrNot)
{
    // Both settings run in one test with the same logins, so each pass has to close its windows
    // before the next one starts.
    for (const bool autoOpen : {true, false}) {
        SCOPED_TRACE(autoOpen ? "opens by itself" : "stays closed");
        Bob().GetPreferences().m_Chat.m_WhiteboardOpenAuto = autoOpen;
        CWhiteboardDlg* alice = AliceOpensTheWhiteboard();
        ASSERT_TRUE(alice);
        Command(alice, ID_WB_TOOL_RECT);
        Drag(alice->GetCurrentPage(), {20, 20}, {120, 90});
        const std::string id = alice->GetCurrentPage()->GetPage().GetShape(0)->GetId();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(id.rfind("Alice|1|", 0), 0u) << id;
        // Bob's board must exist and hold the shape even when it stays closed. The tests for
        // visibility and for the notice come after this wait, since they mean nothing until the
        // change has arrived.
        ASSERT_TRUE(PumpUntil(
            [&] { return Board(Bob()) && Board(Bob())->GetPage(1)->GetPage().FindShape(id) != nullptr; }, kWait));
        CWhiteboardDlg* bob = Board(Bob());
        EXPECT_EQ(Pages(bob), Pages(alice));
        EXPECT_EQ(bob->IsShown(), autoOpen);
        CChatSingleDlg* bobsWindow = FindSingleConversation(Bob(), kAliceId);
        ASSERT_TRUE(bobsWindow);
        const std::string notice = "Alice has changed the whiteboard.";
        const std::string lines = bobsWindow->GetDisplay()->GetValue().utf8_string();
        // The notice and the open window exclude each other: with autoOpen true the text must be
        // absent, with false it must be present.
        EXPECT_EQ(lines.find(notice) != std::string::npos, !autoOpen) << lines;

        // The next change adds no second notice.
        Drag(alice->GetCurrentPage(), {150, 20}, {200, 90});
        EXPECT_TRUE(Match(alice, [&] { return Board(Bob()); }));
        const std::string after = bobsWindow->GetDisplay()->GetValue().utf8_string();
        // The first and the last occurrence coincide when there is at most one. When the board
        // opened by itself there is none, and both searches give npos, so the line holds in both
        // passes. Waiting for the match first makes sure the second change has been handled.
        EXPECT_EQ(after.find(notice), after.rfind(notice));

        // Both conversations end, and their whiteboards with them.
        FindSingleConversation(Alice(), kBobId)->Destroy();
        bobsWindow->Destroy();
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(Board(Alice()), nullptr);
        EXPECT_EQ(Board(Bob()), nullptr);
    }
}

TEST_F(WhiteboardEndToEndTest, TwoClientsDrawMoveRecolourUndoSaveLoadAndRefresh)
{
    Bob().GetPreferences().m_Chat.m_WhiteboardOpenAuto = true;
    CWhiteboardDlg* alice = AliceOpensTheWhiteboard();
    ASSERT_TRUE(alice);
    // Looked up at each use, because Bob has no board until Alice's first shape reaches him.
    const auto bob = [&] { return Board(Bob()); };

    // Alice draws; Bob's page shows it under its id.
    Command(alice, ID_WB_TOOL_RECT);
    Drag(alice->GetCurrentPage(), {20, 20}, {120, 90});
    ASSERT_TRUE(Match(alice, bob));

    // Bob moves and recolours it; Alice follows.
    Command(bob(), ID_WB_TOOL_SELECT);
    // The press at (20, 50) is on the left edge of the rectangle. The drag moves it by (40, 20),
    // so its start goes from (20, 20) to (60, 40), and (60, 70) is on its left edge again for the
    // right click below.
    Drag(bob()->GetCurrentPage(), {20, 50}, {60, 70});
    m_Answers.m_MenuChoice = ID_WB_BORDER_COLOUR;
    m_Answers.m_Colour = wxColour(0, 128, 0);
    Mouse(bob()->GetCurrentPage(), wxEVT_RIGHT_DOWN, {60, 70});
    Mouse(bob()->GetCurrentPage(), wxEVT_RIGHT_UP, {60, 70});
    ASSERT_TRUE(Match(bob(), [&] { return alice; }));
    // This pointer is used again after Bob's undo, so the test relies on recolouring and undoing
    // to change Alice's shape in place rather than replace it.
    const CWhiteboardShape* rect = alice->GetPage(1)->GetPage().GetShape(0);
    EXPECT_EQ(rect->GetStart(), wxPoint(60, 40));
    EXPECT_EQ(rect->GetBorderColour(), wxColour(0, 128, 0));

    // Bob undoes the colour; a picture of Alice's and Bob's page 3 reach the other side.
    Command(bob(), ID_WB_UNDO);
    // Only the last step is taken back: the border returns to the blue it was drawn with. Waiting
    // here keeps the undo apart from the picture that follows.
    ASSERT_TRUE(PumpUntil([&] { return rect->GetBorderColour() == wxColour(0, 0, 255); }, kWait));
    EXPECT_TRUE(alice->GetCurrentPage()->InsertImage(150, 20, Picture(64, 48)));
    ASSERT_TRUE(Match(alice, bob));
    EXPECT_EQ(bob()->GetPage(1)->GetPage().GetShape(1)->GetTypeName(), "Image");
    TypePage(bob(), 2);
    Command(bob(), ID_WB_TOOL_LINE);
    Drag(bob()->GetCurrentPage(), {10, 10}, {80, 40});
    TypePage(bob(), 3);
    Command(bob(), ID_WB_TOOL_FILL_CIRCLE);
    Drag(bob()->GetCurrentPage(), {100, 100}, {150, 130});
    ASSERT_TRUE(Match(bob(), [&] { return alice; }));
    EXPECT_EQ(alice->GetPageCount(), 3);
    // Alice has stayed on page 1, so the marks are for the pages that changed out of her sight.
    // Page 1 changed as well but is not among them.
    EXPECT_EQ(alice->GetChangedPages(), (std::set<int>{2, 3}));

    // Alice saves all pages as objects, clears them and loads them again: Bob matches again.
    const std::vector<std::string> before = Pages(alice);
    // The save dialog takes this entry out of the queue, which is why the same path is queued
    // again before loading.
    m_Answers.m_Files = {File("all.tro")};
    Command(alice, ID_WB_SAVE_ALL_OBJECTS);
    Command(alice, ID_WB_CLEAR_ALL);
    // Bob must be seen empty before the loading starts. Otherwise the later match could be met by
    // his old pages and would prove nothing about the loaded ones.
    ASSERT_TRUE(PumpUntil([&] { return bob()->IsFirstPageEmpty() && bob()->GetPage(3)->IsEmpty(); }, kWait));
    m_Answers.m_Files = {File("all.tro")};
    Command(alice, ID_WB_LOAD_OBJECTS);
    // Checked without pumping: loading is complete on Alice's side when the command returns.
    EXPECT_EQ(Pages(alice), before);
    ASSERT_TRUE(Match(alice, bob));

    // Refresh: Alice's pages go and come back from Bob.
    Command(alice, ID_WB_TOOL_REFRESH);
    ASSERT_TRUE(Match(bob(), [&] { return alice; }));
    // Two boards that had both lost their pages would match too, so the content is also compared
    // with the copy taken before clearing.
    EXPECT_EQ(Pages(alice), before);

    // Alice's conversation ends; Bob draws on page 3 and her new whiteboard gets pages 2 and 3.
    FindSingleConversation(Alice(), kBobId)->Destroy();
    PumpFor(std::chrono::milliseconds(50));
    ASSERT_EQ(Board(Alice()), nullptr);
    // Bob is still on page 3 with the filled circle tool, so this adds one shape to the page that
    // already has one.
    Drag(bob()->GetCurrentPage(), {200, 20}, {240, 60});
    // Alice's old board is gone, so the new one holds just what arrives now. Page 2 exists only to
    // fill the gap up to page 3 and is neither filled nor marked as changed, and Bob's earlier
    // circle on page 3 is not sent again.
    ASSERT_TRUE(PumpUntil([&] { return Board(Alice()) && Board(Alice())->GetPageCount() == 3; }, kWait));
    EXPECT_TRUE(Board(Alice())->GetPage(2)->IsEmpty());
    EXPECT_EQ(Board(Alice())->GetPage(3)->GetPage().GetShapeCount(), 1u);
    EXPECT_EQ(Board(Alice())->GetChangedPages(), std::set<int>{3});
    EXPECT_TRUE(m_Answers.m_Boxes.size() == 1u) << "only the question before clearing";
}

TEST_F(WhiteboardEndToEndTest, TheGroupedWindowsToolButtonOpensItsWhiteboard)
{
    // Must be set before the conversation is opened, so that it opens in the grouped window.
    Alice().GetPreferences().m_Chat.m_Grouped = true;
    const ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    CChatConsolidatedDlg* grouped = FindGroupedWindow(Alice());
    ASSERT_TRUE(grouped);
    ASSERT_TRUE(PumpUntil([&] { return IsPeerConnected(&Alice(), bob.get()); }, kWait));
    Command(grouped, ID_CONV_TOOL_WHITEBOARD);
    CWhiteboardDlg* board = Board(Alice());
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->IsShown());
    EXPECT_EQ(board->GetTitle(), "bob (Alice) - Whiteboard");
    Command(board, ID_WB_TOOL_FREEHAND);
    Drag(board->GetCurrentPage(), {10, 10}, {90, 60});
    EXPECT_TRUE(PumpUntil([&] { return Board(Bob()) && Pages(Board(Bob())) == Pages(board); }, kWait));
}

// Three clients in one conference hosted by Alice; Bob's shape reaches her and Carol.
class WhiteboardConferenceTest : public DirectConnectionFixture
{
protected:
    // Set in the constructor because the base class's SetUp, which runs later, has to find it.
    WhiteboardConferenceTest() { m_ThirdClient = true; }

    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        // The handlers and windows are installed before the logins, so that they are in place when
        // the first traffic comes in.
        InstallMessageDispatcher();
        InstallConversations();
        InstallConferences();
        InstallConferenceWindows();
        InstallWhiteboard();
        CChatWindowPlatform& platform = GetChatWindowPlatform();
        // The chat windows get fake timers registered in m_Timers instead of real ones.
        platform.m_MakeTimer = [this](std::function<void()> fire) {
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        platform.m_MessageBox = [](wxWindow*, const wxString&, const wxString&, long) { return wxYES; };
        platform.m_ShowPopup = [](CClientCore&, const ContactPtr&, wxWindow*, int, const wxString&,
                                  const wxString&) {};
        m_Answers.Install();
        LogInBoth();
        LogInCarol();
        // Alice and Carol are made contacts of each other. No such pair is added for Bob and
        // Carol, whose shapes travel through Alice.
        ASSERT_TRUE(AddContact(Alice(), "carol", kCarolId, Address("127.0.0.4")));
        ASSERT_TRUE(AddContact(Carol(), "Alice", kAliceId, Address("127.0.0.2")));
        for (CClientCore* account : {&Alice(), &Bob(), &Carol()}) {
            account->GetContactList().AddContact(account->GetUsername(), account->GetUserId(),
                                                 CContactList::HiddenGroupName, account->GetUsername(), true, 0, 0,
                                                 false, 'D', 'D', -1, 0);
            account->GetPreferences().m_Chat.m_Grouped = false;
            // The last check of the test, that the boards of Alice and Carol are shown, depends on
            // this setting.
            account->GetPreferences().m_Chat.m_WhiteboardOpenAuto = true;
        }
    }

    void TearDown() override
    {
        // Conferences go first, then the windows that are left, and the pump lets the queued
        // deletions run. Only then are the hooks reset, so closing windows still find them. The
        // reset must happen before the members die, as the installed functions refer to m_Timers
        // and m_Answers.
        for (CClientCore* account : {&Alice(), &Bob(), &Carol()})
            DestroyConferences(account->GetUserId());
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        PumpFor(std::chrono::milliseconds(30));
        GetConferenceWindowHooks() = CConferenceWindowHooks();
        GetChatWindowPlatform() = CChatWindowPlatform();
        GetConversationWindowServices() = CConversationWindowServices();
        GetConversationImplementations() = CConversationImplementations();
        GetDispatchHandlers() = CDispatchHandlers();
        GetContactWindowServices() = CContactWindowServices();
        GetWhiteboardPlatform() = CWhiteboardPlatform();
        DirectConnectionFixture::TearDown();
    }

    static CChatRoomDlg* Room(CClientCore& account, const std::string& roomId)
    {
        return CChatRoomDlg::FromRoom(FindConference(account.GetUserId(), roomId));
    }
    // The clients share one list of top-level windows, so the account's name at the end of the
    // title tells whose invitation it is. Windows already being deleted are skipped, and the
    // result is null until one has arrived.
    static CChatRoomInvitationDlg* Invitation(CClientCore& account)
    {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* invitation = dynamic_cast<CChatRoomInvitationDlg*>(window);
            if (invitation && !invitation->IsBeingDeleted() &&
                invitation->GetTitle().EndsWith(" (" + account.GetUsername() + ")"))
                return invitation;
        }
        return nullptr;
    }
    static void Click(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    CChatTimers m_Timers;
    CWhiteboardAnswers m_Answers;
};

TEST_F(WhiteboardConferenceTest, AGuestsShapeReachesTheHostAndTheOtherGuest)
{
    CChatRoomCreateDlg* create = CChatRoomCreateDlg::Open(
        Alice(), {Alice().GetContactList().FindContact(kBobId), Alice().GetContactList().FindContact(kCarolId)},
        nullptr, nullptr);
    ASSERT_TRUE(create);
    create->GetNameCtrl()->SetValue("Plans");
    Click(create->GetCreateButton());
    // The conference exists as soon as the click returns; its room id then finds the same room on
    // the guests' side.
    ASSERT_EQ(GetConferences(kAliceId).size(), 1u);
    const std::string roomId = GetConferences(kAliceId)[0]->GetModel().GetRoomId();
    for (CClientCore* guest : {&Bob(), &Carol()}) {
        ASSERT_TRUE(PumpUntil([&] { return Invitation(*guest) != nullptr; }, kWait));
        Click(Invitation(*guest)->FindWindow(ID_ROOM_INVITATION_JOIN));
        ASSERT_TRUE(PumpUntil([&] { return Room(*guest, roomId) && Room(*guest, roomId)->GetModel().IsConfirmed(); },
                              kWait));
    }
    CChatRoomDlg* alice = Room(Alice(), roomId);
    // A guest's own confirmation does not show that the host counts both as joined. Without this
    // wait Bob could draw before Carol is in, and his shape could miss her.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const CConferenceMember* bob = alice->GetModel().FindMember(kBobId);
            const CConferenceMember* carol = alice->GetModel().FindMember(kCarolId);
            return bob && carol && bob->m_State == EConferenceMemberState::Joined &&
                   carol->m_State == EConferenceMemberState::Joined;
        },
        kWait));

    Command(Room(Bob(), roomId), ID_CONV_WHITEBOARD);
    CWhiteboardDlg* bob = Board(Bob());
    ASSERT_TRUE(bob && bob->IsShown());
    EXPECT_EQ(bob->GetTitle(), "Plans (bob) - Whiteboard");
    Command(bob, ID_WB_TOOL_RECT);
    Drag(bob->GetCurrentPage(), {30, 30}, {90, 70});
    const std::string id = bob->GetCurrentPage()->GetPage().GetShape(0)->GetId();
    for (CClientCore* other : {&Alice(), &Carol()}) {
        ASSERT_TRUE(PumpUntil(
            [&] { return Board(*other) && Board(*other)->GetPage(1)->GetPage().FindShape(id) != nullptr; }, kWait))
            << other->GetUsername();
        EXPECT_EQ(Pages(Board(*other)), Pages(bob));
        EXPECT_TRUE(Board(*other)->IsShown()) << "opened by itself";
    }
    // That something does not happen cannot be waited for by a condition, so an echo gets a fixed
    // time to show up before the shapes are counted.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(bob->GetPage(1)->GetPage().GetShapeCount(), 1u) << "the host does not echo it back as a second one";
}

} // namespace
