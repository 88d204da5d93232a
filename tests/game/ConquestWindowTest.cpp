// The game's windows as a user meets them, on the test display: the board's picture read back
// from a bitmap, real keys and clicks on the board, the game window's menus, the rules dialog,
// the invitation window's buttons, and the items that start a game from a conversation and from
// the contact list.
#include "ConquestScripts.h"

#include "conversations/ChatRoomDlg.h"
#include "game/ConquestBoard.h"
#include "game/ConquestDlg.h"
#include "game/ConquestGeometry.h"
#include "game/ConquestInviteDlg.h"
#include "game/ConquestRegistry.h"
#include "game/ConquestRulesDlg.h"
#include "game/ConquestWindows.h"
#include "layouts/ConferenceLayouts.h"
#include "layouts/ConquestLayouts.h"
#include "session/DispatchHandlers.h"
#include "support/WindowFocus.h"
#include "tests/contacts/MainWindowFixture.h"
#include "tests/conversations/ChatWindowFixture.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <set>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using Strings = std::vector<std::string>;
using R = CConquestRules;
// Upper bound for waits on input that makes the round trip through the display, where the delay is
// not under the test's control. Waits on the program's own work use PumpUntil's default or a bound
// of their own.
constexpr std::chrono::seconds kInputWait(30);

// Finds windows by their C++ type among wxWidgets' top-level windows. A destroyed top-level window
// stays in that list until its deferred deletion runs, so windows being deleted are skipped;
// otherwise a count taken right after a close would still include them. The pointers are not owned
// and go stale once events are pumped and a window closes.
template <class Window>
std::vector<Window*> OpenWindows()
{
    std::vector<Window*> found;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* typed = dynamic_cast<Window*>(window); typed && !typed->IsBeingDeleted() && typed->IsShown())
            found.push_back(typed);
    return found;
}

// Drives one account's games from both ends: Start and the real input act as the user, Receive
// acts as the opponent, and the Take functions return what went out or was shown since the last
// call. Tests that check for silence therefore take the earlier messages first and then expect an
// empty list.
class ConquestWindowTest : public ChatWindowFixture
{
protected:
    void SetUp() override
    {
        ChatWindowFixture::SetUp();
        InstallConquest();
    }
    void TearDown() override
    {
        // The games go while the account still exists, since the base class's TearDown runs last.
        // The short pump lets deferred window deletions happen before the registry is counted, so
        // an entry left behind fails the test that left it. Assigning fresh handlers keeps the
        // installed ones out of the next test.
        CloseConquestGames(*m_Account);
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(GetConquestRegistry().CountEntries(m_Account->GetUserId()), 0u);
        GetDispatchHandlers() = CDispatchHandlers();
        ChatWindowFixture::TearDown();
    }

    // Starts a game against Bob and returns its window, or null unless exactly one message went
    // out and it was a ConquestReq. The GameID is read from that message into m_GameId, which
    // Receive then uses by default; a second Start overwrites it.
    CConquestDlg* Start()
    {
        const std::size_t before = m_Sent.size();
        EXPECT_TRUE(StartConquestGame(nullptr, *m_Account, m_Bob));
        if (m_Sent.size() != before + 1 || m_Sent.back().Root != "ConquestReq")
            return nullptr;
        m_GameId = m_Sent.back().Child;
        PumpFor(std::chrono::milliseconds(20));
        return FindConquestGame(*m_Account, m_GameId);
    }
    // What the opponent sends, routed as the dispatcher routes it.
    void Receive(const std::string& child, const std::string& text, const std::string& gameId = std::string())
    {
        // The GameID is used twice, for the routing and as the attribute inside the document, and
        // the two agree. Receive("Move", "NE") yields a Conquest element with a Move child holding
        // NE. The text is pasted in without escaping, so it must already be valid as XML content.
        RouteConquestMessage(*m_Account, gameId.empty() ? m_GameId : gameId,
                             ParseDocument("<Conquest GameID=\"" + (gameId.empty() ? m_GameId : gameId) + "\"><" +
                                           child + ">" + text + "</" + child + "></Conquest>"));
        PumpFor(std::chrono::milliseconds(10));
    }
    // "Child text" of the game messages that went out, from the first not yet taken.
    Strings TakeConquestSent()
    {
        // Messages with another root, such as ConquestReq, are stepped over and count as taken
        // too. The blank is added even when the text is empty, which is why a closing message
        // reads "Close " with a space at the end.
        Strings sent;
        for (std::size_t i = m_Taken; i < m_Sent.size(); ++i)
            if (m_Sent[i].Root == "Conquest")
                sent.push_back(m_Sent[i].Child + " " + m_Sent[i].Text);
        m_Taken = m_Sent.size();
        return sent;
    }
    Strings TakeBoxes()
    {
        Strings boxes;
        for (const CShownBox& box : m_Boxes)
            boxes.push_back(box.Caption + ": " + box.Text);
        // Boxes are cleared once taken, whereas m_Sent is kept and only m_Taken moves on, because
        // tests also look at m_Sent's size and last entry.
        m_Boxes.clear();
        return boxes;
    }
    // Gives the board the keyboard, as a user's click in empty space would: the X server sends
    // the keys to the window, and the window hands them to the board.
    static void FocusBoard(CConquestDlg* window)
    {
        // The window must hold the keyboard before the board is focused, as a focus inside an
        // inactive window receives no real keys. A failed ASSERT returns from this helper alone;
        // the calling test carries on and fails at its own checks.
        window->Raise();
        ASSERT_TRUE(PumpUntil([&] { return TestSupport::HoldsKeyboard(*window); }, kInputWait));
        window->GetBoard()->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return window->GetBoard()->HasFocus(); }, kInputWait));
    }
    // Counts the input that reached the game: the keys the board handed on and the presses on it.
    void CountInput(CConquestDlg* window)
    {
        // Skip passes the event on to the other handlers; without it the counter would swallow the
        // very input it counts. A counter may rise before the game has dealt with the event, so it
        // proves arrival and not the outcome. Call this once per window, or each event counts
        // twice.
        window->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
            ++m_KeysTaken;
            event.Skip();
        });
        window->GetBoard()->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            ++m_PressesTaken;
            event.Skip();
        });
    }
    // A real click in the middle of a square.
    static void ClickSquare(CConquestDlg* window, int row, int column)
    {
        // The square is computed from the board's present size, so the click lands in it whatever
        // size the window was given.
        CConquestBoard* board = window->GetBoard();
        const wxSize size = board->GetClientSize();
        const CConquestRect square = CConquestGeometry(size.GetWidth(), size.GetHeight()).GetSquare(row, column);
        const wxPoint point =
            board->ClientToScreen(wxPoint(square.m_X + square.m_Width / 2, square.m_Y + square.m_Height / 2));
        wxUIActionSimulator mouse;
        // The simulated click falls wherever the pointer is at that moment, so the pointer must
        // have arrived before the button is pressed.
        mouse.MouseMove(point);
        ASSERT_TRUE(PumpUntil([&] { return wxGetMousePosition() == point; }, kInputWait));
        mouse.MouseClick();
    }
    // The invitation comes up minimised unless the user lets windows take the focus.
    static void ShowNow(wxTopLevelWindow* window)
    {
        // ClickButton needs the window on the screen, since it works with screen coordinates and a
        // real pointer. The pause gives the window time to be restored and raised first.
        window->Iconize(false);
        window->Show();
        window->Raise();
        PumpFor(std::chrono::milliseconds(50));
    }
    static void ClickButton(wxWindow* button)
    {
        // The position is read once, so the button's window has to be shown and at rest by now;
        // for an invitation ShowNow sees to that.
        const wxPoint point = button->ClientToScreen(wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
        wxUIActionSimulator mouse;
        mouse.MouseMove(point);
        ASSERT_TRUE(PumpUntil([&] { return wxGetMousePosition() == point; }, kInputWait));
        mouse.MouseClick();
    }
    bool WaitForSent(const std::string& what)
    {
        // Looks without taking: m_Taken stays where it is, so a following TakeConquestSent still
        // returns the message. Tests use the pair to wait for a move first and then check that it
        // was the sole one.
        return PumpUntil(
            [&] {
                for (std::size_t i = m_Taken; i < m_Sent.size(); ++i)
                    if (m_Sent[i].Root == "Conquest" && m_Sent[i].Child + " " + m_Sent[i].Text == what)
                        return true;
                return false;
            },
            kInputWait);
    }

    std::string m_GameId;
    // Index into m_Sent of the first message that TakeConquestSent has not yet passed.
    std::size_t m_Taken = 0;
    int m_KeysTaken = 0;
    int m_PressesTaken = 0;
};

} // namespace

// Needs no window: a game is played on the rules alone until every colour is on the board, drawn
// into a bitmap, and single pixels are compared with the expected colours.
TEST(ConquestBoardPicture, SquaresPiecesAndHomesInTheirColoursAt580x420)
{
    const auto colour = [](const char* name) { return wxTheColourDatabase->Find(name); };
    struct Halves
    {
        const char* top;
        const char* bottom;
    };
    // The colours expected near the top and the bottom of a square in each state. Both samples are
    // needed: a half blue square and a solid blue one are both MEDIUM BLUE at the bottom and
    // differ at the top, and the gray pair works the same way.
    const std::map<std::uint8_t, Halves> kColours = {
        {R::Neutral, {"LIME GREEN", "LIME GREEN"}}, {R::Red, {"FIREBRICK", "FIREBRICK"}},
        {R::HalfBlue, {"STEEL BLUE", "MEDIUM BLUE"}}, {R::SolidBlue, {"MEDIUM BLUE", "MEDIUM BLUE"}},
        {R::HalfGray, {"LIGHT GRAY", "GRAY"}},       {R::SolidGray, {"GRAY", "GRAY"}},
    };
    // An unknown name gives an invalid colour, which would make the pixel comparisons below fail
    // without saying why.
    for (const auto& [state, halves] : kColours)
        ASSERT_TRUE(colour(halves.top).IsOk() && colour(halves.bottom).IsOk()) << halves.top << "/" << halves.bottom;

    // The first position of the winning game that shows every square state.
    CConquestRules rules;
    rules.Init("alice", "bob", true);
    rules.SetActive();
    // Counts the different states on the board, leaving out cells that are no square. Rows and
    // columns are walked from 1 up to one less than Rows and Columns, as in the pixel loop below.
    const auto states = [&] {
        std::set<std::uint8_t> seen;
        for (int row = 1; row < R::Rows; ++row)
            for (int column = 1; column < R::Columns; ++column)
                if (rules.GetSquare(row, column) != R::NoSquare)
                    seen.insert(rules.GetSquare(row, column));
        return seen.size();
    };
    for (EConquestDirection direction : ParseMoves(kBlueWinsGame)) {
        // Checked before each move, so the position that first shows all six states is the one
        // drawn. The assertion after the loop also covers the case where the last move completes
        // the set or the moves run out.
        if (states() == kColours.size())
            break;
        rules.Move(direction);
    }
    ASSERT_EQ(states(), kColours.size());

    const wxSize size(kConquestMinimumWidth, kConquestMinimumHeight);
    wxBitmap bitmap(size);
    {
        // The inner block ends the memory DC before the bitmap is read: a bitmap should not be
        // converted while it is still selected into a DC.
        wxMemoryDC dc(bitmap);
        CConquestBoard::Draw(dc, size, rules, *wxWHITE);
    }
    const wxImage picture = bitmap.ConvertToImage();
    const auto pixel = [&](int x, int y) { return wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)); };
    const CConquestGeometry geometry(size.GetWidth(), size.GetHeight());
    // The sample points below depend on this cell size, so a change in the geometry is reported
    // here first. The 18 in the last check, for example, is half of the cell height of 36.
    ASSERT_EQ(geometry.GetCellWidth(), 32);
    ASSERT_EQ(geometry.GetCellHeight(), 36);
    for (int row = 1; row < R::Rows; ++row) {
        for (int column = 1; column < R::Columns; ++column) {
            const std::uint8_t state = rules.GetSquare(row, column);
            if (state == R::NoSquare)
                continue;
            const CConquestRect square = geometry.GetSquare(row, column);
            // Corners clear of the links and of a piece in the middle.
            EXPECT_EQ(pixel(square.m_X + 3, square.m_Y + 3), colour(kColours.at(state).top)) << row << "," << column;
            EXPECT_EQ(pixel(square.m_X + 3, square.m_Y + square.m_Height - 3), colour(kColours.at(state).bottom))
                << row << "," << column;
        }
    }
    // The middle of a piece shows its owner's colour, while the leftmost pixel at half height lies
    // on the outline.
    const CConquestRect blue = geometry.GetPiece(rules.GetBluePosition().m_Row, rules.GetBluePosition().m_Column);
    const CConquestRect gray = geometry.GetPiece(rules.GetGrayPosition().m_Row, rules.GetGrayPosition().m_Column);
    EXPECT_EQ(pixel(blue.m_X + blue.m_Width / 2, blue.m_Y + blue.m_Height / 2), colour("MEDIUM BLUE"));
    EXPECT_EQ(pixel(gray.m_X + gray.m_Width / 2, gray.m_Y + gray.m_Height / 2), colour("GRAY"));
    EXPECT_EQ(pixel(blue.m_X, blue.m_Y + blue.m_Height / 2), colour("YELLOW")) << "the piece's outline";
    EXPECT_EQ(pixel(3, 3), colour("MEDIUM BLUE")) << "blue's home at the top";
    EXPECT_EQ(pixel(3, size.GetHeight() - 3), colour("GRAY")) << "gray's home at the bottom";
    // At 580 x 420 this is the pixel (290, 228), which no square covers, so the background passed
    // to Draw must show through.
    EXPECT_EQ(pixel(size.GetWidth() / 2, size.GetHeight() / 2 + 18), *wxWHITE) << "between the squares";
}

TEST_F(ConquestWindowTest, StartingAGameOpensTheWindowAndSendsTheInvitation)
{
    CConquestDlg* window = Start();
    ASSERT_TRUE(window);
    // The GameID is the inviter's name, the opponent's name and a number. The second game below
    // has the same names, so its number is one higher, 1700000001 instead of 1700000000, and the
    // two can be told apart when messages are routed.
    EXPECT_EQ(m_GameId, "alicebob1700000000");
    EXPECT_EQ(window->GetTitle(), "Conquest-Bobby (alice)");
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "0 wins and 0 losses vs. Bobby");
    EXPECT_EQ(GetConquestOpponent(*m_Account, m_GameId), kBob);
    EXPECT_EQ(window->GetGame().GetRules().GetStatusText(), "Wait for Join");
    const wxSize board = window->GetBoard()->GetClientSize();
    EXPECT_GE(board.GetWidth(), kConquestMinimumWidth);
    EXPECT_GE(board.GetHeight(), kConquestMinimumHeight);
    EXPECT_EQ(window->GetBoard()->GetName(), "Conquest");

    // The int casts give the braced list a single element type, which the loop needs when the
    // identifiers come from different enumerations.
    for (int id : {int(ID_CONQUEST_CLOSE), int(ID_CONQUEST_OFFER_STALEMATE), int(ID_CONQUEST_HOW_TO_PLAY), int(ID_MENU_HELP_SUPPORT),
                   int(ID_MENU_HELP_FORUMS), int(ID_MENU_HELP_HOME_PAGE), int(ID_MENU_HELP_WHATS_NEW), int(ID_MENU_ABOUT)})
        EXPECT_TRUE(HasItem(window, id)) << id;
    EXPECT_FALSE(HasItem(window, ID_MENU_HELP_DONATE));
    wxMenuBar* bar = window->GetMenuBar();
    // Index 1 is the second menu. GetMenuLabel keeps the ampersand of the access key, whereas
    // GetItemLabelText in the next check strips it.
    EXPECT_EQ(bar->GetMenuLabel(1), "&Game");
    EXPECT_EQ(bar->FindItem(ID_CONQUEST_HOW_TO_PLAY)->GetItemLabelText(), "How to Play...");
    // The items' enabled state is read after a refresh, here and after each change in the game, so
    // that it reflects the current position and not the one at the last refresh.
    RefreshMenus(window);
    EXPECT_FALSE(IsEnabled(window, ID_CONQUEST_OFFER_STALEMATE)) << "no stalemate before the join";

    // A second game with the same contact in the same second gets a name of its own.
    CConquestDlg* second = Start();
    ASSERT_TRUE(second);
    EXPECT_NE(second, window);
    EXPECT_EQ(m_GameId, "alicebob1700000001");
    EXPECT_EQ(OpenWindows<CConquestDlg>().size(), 2u);
}

TEST_F(ConquestWindowTest, NoGameAgainstOneself)
{
    // A contact with the account's own id and name. The refusal has to come before anything is
    // sent or opened, hence the checks on m_Sent and the windows.
    const ContactPtr self = std::make_shared<CContact>(kAlice, "alice", "Me", 'D', 0, false, 'D', 'D', -1, 0);
    EXPECT_FALSE(StartConquestGame(nullptr, *m_Account, self));
    EXPECT_EQ(TakeBoxes(), Strings{"Error: Conquest Requires Another Player: Sorry, you can't play Conquest against "
                                   "yourself."});
    EXPECT_TRUE(OpenWindows<CConquestDlg>().empty());
    EXPECT_TRUE(m_Sent.empty());
}

TEST_F(ConquestWindowTest, RealKeysAndClicksMoveOnlyTheOwnPieceOnItsTurn)
{
    CConquestDlg* window = Start();
    ASSERT_TRUE(window);
    // The opponent's acceptance makes the game active; the starter is blue and moves first.
    Receive("Resp", "T");
    ASSERT_TRUE(window->GetGame().GetRules().CanMove());
    FocusBoard(window);
    CountInput(window);
    wxUIActionSimulator keyboard;

    // Rows grow to the south and columns to the east, so SE adds one to both. Two such moves take
    // blue to (3, 8), while gray's NE to (6, 7) and SW bring it back to where it started.
    keyboard.Char('3');
    ASSERT_TRUE(WaitForSent("Move SE"));
    EXPECT_EQ(TakeConquestSent(), Strings{"Move SE"});
    // The key reaches the game, which keeps it: a key still on its way would move after the
    // opponent's answer below.
    const int keys = m_KeysTaken;
    keyboard.Char('q');
    ASSERT_TRUE(PumpUntil([&] { return m_KeysTaken > keys; }, kInputWait));
    // Showing that nothing was sent takes a fixed wait: the counter proves that the key arrived,
    // and the pause gives a wrong move time to turn up in m_Sent.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(TakeConquestSent().empty()) << "the opponent's turn";

    Receive("Move", "NE");
    EXPECT_EQ(window->GetGame().GetRules().GetGrayPosition(), (CConquestCell{6, 7}));
    // Upper-case letters move as lower-case ones do.
    keyboard.Char('c', wxMOD_SHIFT);
    ASSERT_TRUE(WaitForSent("Move SE"));
    TakeConquestSent();
    Receive("Move", "SW");

    // Blue stands at (3, 8): a click on a diagonal neighbour moves there, any other does nothing.
    ASSERT_EQ(window->GetGame().GetRules().GetBluePosition(), (CConquestCell{3, 8}));
    const int presses = m_PressesTaken;
    // (5, 6) lies on the diagonal but two steps away, and (3, 6) is in the same row; a legal
    // target differs by exactly one in both row and column, as (4, 7) does. Waiting for both
    // presses makes sure that neither is still on its way when the legal click follows.
    ClickSquare(window, 5, 6);
    ClickSquare(window, 3, 6);
    ASSERT_TRUE(PumpUntil([&] { return m_PressesTaken >= presses + 2; }, kInputWait));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(TakeConquestSent().empty());
    ClickSquare(window, 4, 7);
    ASSERT_TRUE(WaitForSent("Move SW"));
    EXPECT_EQ(TakeConquestSent(), Strings{"Move SW"});
    EXPECT_EQ(window->GetGame().GetRules().GetBluePosition(), (CConquestCell{4, 7}));

    Receive("Move", "NW");
    // The board gets the keyboard again so that the key does not depend on where the mouse clicks
    // left the focus.
    FocusBoard(window);
    keyboard.Char(WXK_PAGEUP);
    ASSERT_TRUE(WaitForSent("Move NE"));
    EXPECT_EQ(TakeConquestSent(), Strings{"Move NE"});
}

TEST_F(ConquestWindowTest, MenusOfferAStalemateShowTheRulesAndClose)
{
    CConquestDlg* window = Start();
    ASSERT_TRUE(window);
    Receive("Resp", "T");
    RefreshMenus(window);
    EXPECT_TRUE(IsEnabled(window, ID_CONQUEST_OFFER_STALEMATE));
    // This goes through the menu command and not through the pointer; the request and the box must
    // both come from the one command.
    Command(window, ID_CONQUEST_OFFER_STALEMATE);
    EXPECT_EQ(TakeConquestSent(), Strings{"StalemateReq 0"});
    EXPECT_EQ(TakeBoxes(), Strings{"Stalemate Request Sent: A stalemate request has been sent."});

    // Each use opens another rules dialog; closing one leaves the other and the game.
    Command(window, ID_CONQUEST_HOW_TO_PLAY);
    Command(window, ID_CONQUEST_HOW_TO_PLAY);
    PumpFor(std::chrono::milliseconds(20));
    std::vector<CConquestRulesDlg*> rules = OpenWindows<CConquestRulesDlg>();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]->GetTitle(), "Conquest Rules");
    EXPECT_FALSE(rules[0]->IsModal());
    // Either dialog will do, as their order in the list does not matter. Once it has closed,
    // rules[0] may point to a deleted window and must not be used again.
    ClickButton(rules[0]->FindWindow(ID_CONQUEST_RULES_CLOSE));
    ASSERT_TRUE(PumpUntil([] { return OpenWindows<CConquestRulesDlg>().size() == 1; }, kInputWait));
    EXPECT_EQ(FindConquestGame(*m_Account, m_GameId), window);

    // The opponent quits: the window stays, the stalemate item greys, closing says nothing more.
    Receive("Close", "");
    EXPECT_EQ(TakeBoxes(),
              Strings{"Game Over: Your opponent has ungraciously exited the game; the game is now over."});
    RefreshMenus(window);
    EXPECT_FALSE(IsEnabled(window, ID_CONQUEST_OFFER_STALEMATE));
    Command(window, ID_CONQUEST_CLOSE);
    // The window leaves the registry some time after the command, so this waits before checking
    // that no "Close" went to an opponent who has already left.
    ASSERT_TRUE(PumpUntil([&] { return !FindConquestGame(*m_Account, m_GameId); }));
    EXPECT_TRUE(TakeConquestSent().empty());
}

TEST_F(ConquestWindowTest, ClosingARunningGameSaysCloseAndLaterMessagesAreDropped)
{
    CConquestDlg* window = Start();
    ASSERT_TRUE(window);
    Receive("Resp", "T");
    window->Close();
    PumpFor(std::chrono::milliseconds(20));
    // Unlike in the test before, the opponent is still playing here and has to be told.
    EXPECT_EQ(TakeConquestSent(), Strings{"Close "});
    EXPECT_FALSE(FindConquestGame(*m_Account, m_GameId));
    // Zero stands for a GameID that belongs to no game or invitation.
    EXPECT_EQ(GetConquestOpponent(*m_Account, m_GameId), 0);
    // m_GameId still names the game just closed, so this is a late message to a finished game, and
    // the next one is for a GameID that was not used at all. Neither may bring an answer, a box or
    // a window.
    Receive("Tickle", "Tickle");
    Receive("Move", "SE", "nosuchgame");
    EXPECT_TRUE(TakeConquestSent().empty());
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(OpenWindows<CConquestDlg>().empty());
}

TEST_F(ConquestWindowTest, TheInvitationAcceptedByItsButtonBecomesTheGame)
{
    const std::string gameId = "bobalice1700000000";
    OpenConquestInvitation(*m_Account, m_Bob, gameId, nullptr);
    CConquestInviteDlg* invitation = FindConquestInvitation(*m_Account, gameId);
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->GetTitle(), "Conquest Invitation (alice)");
    EXPECT_EQ(wxDynamicCast(invitation->FindWindow(ID_CONQUEST_INVITATION_TEXT), wxStaticText)->GetLabelText(),
              "Bobby has invited you to play Conquest.");
    EXPECT_EQ(GetConquestOpponent(*m_Account, gameId), kBob);
    // Shown once per GameID.
    OpenConquestInvitation(*m_Account, m_Bob, gameId, nullptr);
    // The minimised invitation counts as shown, so OpenWindows finds it even before ShowNow.
    EXPECT_EQ(OpenWindows<CConquestInviteDlg>().size(), 1u);

    ShowNow(invitation);
    ClickButton(invitation->FindWindow(ID_CONQUEST_ACCEPT));
    // The game replaces the invitation under the same GameID: from here on the id finds a game and
    // no longer an invitation.
    ASSERT_TRUE(PumpUntil([&] { return FindConquestGame(*m_Account, gameId) != nullptr; }, kInputWait));
    EXPECT_EQ(TakeConquestSent(), Strings{"Resp T"});
    EXPECT_FALSE(FindConquestInvitation(*m_Account, gameId));
    CConquestDlg* game = FindConquestGame(*m_Account, gameId);
    // The inviter plays blue, so the one who accepts is gray and sees the contact's display name
    // as blue's.
    EXPECT_FALSE(game->GetGame().GetRules().IsOwnBlue());
    EXPECT_EQ(game->GetGame().GetRules().GetBlueName(), "Bobby");
    EXPECT_EQ(game->GetGame().GetRules().GetStatusText(), "Moving");
    // The invitation's window may outlive its registry entry for a moment, so its end is waited
    // for separately.
    ASSERT_TRUE(PumpUntil([] { return OpenWindows<CConquestInviteDlg>().empty(); }));
}

TEST_F(ConquestWindowTest, TheInvitationDeclinedClosedOrWithdrawn)
{
    struct Case
    {
        const char* name;
        int how; // 0 the Decline button, 1 the close box, 2 the inviter's "Close"
        Strings sent;
    };
    const Case kCases[] = {
        {"declined", 0, {"Resp F"}},
        {"closed", 1, {"Resp F"}},
        {"withdrawn by the inviter", 2, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The case's name makes the GameID differ from case to case, "bobalicedeclined" for the
        // first, so nothing left from an earlier case can suppress the next invitation as a
        // repeat.
        const std::string gameId = std::string("bobalice") + c.name;
        OpenConquestInvitation(*m_Account, m_Bob, gameId, nullptr);
        CConquestInviteDlg* invitation = FindConquestInvitation(*m_Account, gameId);
        ASSERT_TRUE(invitation);
        ShowNow(invitation);
        if (c.how == 0)
            ClickButton(invitation->FindWindow(ID_CONQUEST_DECLINE));
        else if (c.how == 1)
            invitation->Close();
        else
            Receive("Close", "", gameId);
        ASSERT_TRUE(PumpUntil([] { return OpenWindows<CConquestInviteDlg>().empty(); }, kInputWait));
        // The button and the close box both answer with a refusal, so the inviter is not left
        // waiting. When the inviter withdraws, there is nobody to answer.
        EXPECT_EQ(TakeConquestSent(), c.sent);
        EXPECT_FALSE(FindConquestGame(*m_Account, gameId));
        EXPECT_EQ(GetConquestOpponent(*m_Account, gameId), 0);
    }
}

TEST_F(ConquestWindowTest, InvitationsThatOpenNothing)
{
    // The running game must exist before the table is built, because the last case copies its
    // m_GameId. Its ConquestReq is also the one message counted at the end.
    Start();
    const ContactPtr self = std::make_shared<CContact>(kAlice, "alice", "Me", 'D', 0, false, 'D', 'D', -1, 0);
    struct Case
    {
        const char* name;
        ContactPtr inviter;
        std::string gameId;
    };
    // The literal with the control byte is written in two parts because a hexadecimal escape takes
    // in every hex digit that follows: joined up, the "a" of "alice1" would become part of the
    // escape.
    const Case kCases[] = {
        {"not on the contact list", nullptr, "strangeralice1"},
        {"from oneself", self, "alicealice1"},
        {"empty GameID", m_Bob, ""},
        {"oversized GameID", m_Bob, std::string(201, 'g')},
        {"control byte", m_Bob, "bob\x01" "alice1"},
        {"the GameID of a running game", m_Bob, m_GameId},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenConquestInvitation(*m_Account, c.inviter, c.gameId, nullptr);
        EXPECT_TRUE(OpenWindows<CConquestInviteDlg>().empty());
    }
    EXPECT_EQ(OpenWindows<CConquestDlg>().size(), 1u);
    EXPECT_EQ(m_Sent.size(), 1u) << "only the own invitation";
}

TEST_F(ConquestWindowTest, LogOffClosesGamesAndInvitationsWithoutAWord)
{
    CConquestDlg* window = Start();
    ASSERT_TRUE(window);
    Receive("Resp", "T");
    OpenConquestInvitation(*m_Account, m_Bob, "bobalice1", nullptr);
    // Discards what went out so far, so that the check at the end sees just what logging off
    // sends.
    TakeConquestSent();
    // Calling this again in TearDown is harmless, as the account has no entries left by then.
    CloseConquestGames(*m_Account);
    ASSERT_TRUE(PumpUntil([] { return OpenWindows<CConquestDlg>().empty() && OpenWindows<CConquestInviteDlg>().empty(); }));
    EXPECT_EQ(GetConquestRegistry().CountEntries(m_Account->GetUserId()), 0u);
    EXPECT_TRUE(TakeConquestSent().empty());
}

TEST_F(ConquestWindowTest, TheConversationsActionsMenuStartsAGame)
{
    CChatSingleDlg* conversation = Open(m_Bob);
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(HasItem(conversation, ID_CONV_CONQUEST));
    EXPECT_EQ(conversation->GetMenuBar()->FindItem(ID_CONV_CONQUEST)->GetItemLabel(), "Play &Conquest...");
    RefreshMenus(conversation);
    EXPECT_TRUE(IsEnabled(conversation, ID_CONV_CONQUEST));
    // The second refresh is deliberate: rebuilding the menu twice must not drop or displace the
    // items that were there from the start.
    RefreshMenus(conversation);
    EXPECT_TRUE(HasItem(conversation, ID_CONV_ADD_CONTACT)) << "the menu's own items stay when it is refreshed";
    Command(conversation, ID_CONV_CONQUEST);
    PumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(OpenWindows<CConquestDlg>().size(), 1u);
    EXPECT_EQ(OpenWindows<CConquestDlg>()[0]->GetOpponentId(), kBob);
    EXPECT_EQ(m_Sent.back().Root, "ConquestReq");

    // Conferences have no opponent.
    std::unique_ptr<wxMenuBar> conference(ChatRoomMenuBar());
    EXPECT_EQ(conference->FindItem(ID_CONV_CONQUEST), nullptr);
}

namespace {

// Runs the main window's contact list instead of a conversation, and so cleans up its game windows
// by itself.
class ConquestContactMenuTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        // Destroy goes past the close handling, so no closing message is sent during cleanup. The
        // loop walks the copy that OpenWindows returned, which destroying windows does not alter.
        for (CConquestDlg* window : OpenWindows<CConquestDlg>())
            window->Destroy();
        PumpFor(std::chrono::milliseconds(20));
        GetDispatchHandlers() = CDispatchHandlers();
        MainWindowFixture::TearDown();
    }
};

} // namespace

TEST_F(ConquestContactMenuTest, TheContactMenuStartsAGameWithTheSelectedContact)
{
    OpenDetached(Groups({{"Friends", {"bob"}}}));
    InstallConquest();
    CBuddyListCtrl* tree = Tree();
    tree->SelectRecord(Contact("bob"));
    // The menu is built for whatever is selected at that moment and belongs to the caller. The
    // test therefore selects first and builds a new menu for the group.
    const std::unique_ptr<wxMenu> menu(tree->BuildContextMenu());
    ASSERT_NE(menu->FindItem(ID_CONTACT_CONQUEST), nullptr);
    EXPECT_EQ(menu->GetLabel(ID_CONTACT_CONQUEST), "Play &Conquest...");
    EXPECT_TRUE(menu->IsEnabled(ID_CONTACT_CONQUEST));
    tree->SelectRecord(Group("Friends"));
    const std::unique_ptr<wxMenu> group(tree->BuildContextMenu());
    // For a group the item is still there but greyed, since a game needs a single opponent.
    EXPECT_FALSE(group->IsEnabled(ID_CONTACT_CONQUEST));

    // The command acts on the selection, which the group check has changed, so the contact is
    // selected again. The event goes straight to the tree because a real popup menu would wait for
    // the user.
    tree->SelectRecord(Contact("bob"));
    wxCommandEvent command(wxEVT_MENU, ID_CONTACT_CONQUEST);
    tree->GetEventHandler()->ProcessEvent(command);
    PumpFor(std::chrono::milliseconds(20));
    const std::vector<CConquestDlg*> games = OpenWindows<CConquestDlg>();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0]->GetTitle(), "Conquest-bob (alice)");
}
