// The game without a window: the board, moves and conversions, the states, the winner, a click's
// move, the geometry of the board at several sizes, the keys, and reading the messages.
#include "ConquestScripts.h"

#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "game/ConquestGeometry.h"
#include "game/ConquestKeys.h"
#include "game/ConquestMessages.h"
#include "game/ConquestRules.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <memory>

namespace {

using R = CConquestRules;

// A running game as the blue side sees it.
CConquestRules RunningGame(bool ownBlue = true)
{
    CConquestRules rules;
    rules.Init("alice", "bob", ownBlue);
    // A blue side starts in the Joining state and cannot move until SetActive. The gray side needs
    // no such call: straight after Init it is already in OpponentTurn.
    if (ownBlue)
        rules.SetActive();
    return rules;
}

// Plays both sides: the moves alternate from whichever colour is to move, so in "SE NE" on a new
// board blue goes to (2, 7) and then gray to (6, 7). It returns void because the ASSERT macros
// need that. A refused move ends this helper but not the calling test, which is why the message
// names the move and the whole script.
void Play(CConquestRules& rules, const std::string& moves)
{
    for (EConquestDirection direction : ParseMoves(moves))
        ASSERT_TRUE(rules.Move(direction)) << GetDirectionText(direction) << " refused in " << moves;
}

// Returns null when the text does not parse, so callers assert on the result before they use the
// root. They also keep the returned document in a local variable while they read from its nodes.
std::unique_ptr<CXmlDocument> Parse(const std::string& text)
{
    auto document = std::make_unique<CXmlDocument>();
    if (!document->LoadFromMemory(text.data(), text.size(), "UTF-8"))
        return nullptr;
    return document;
}

} // namespace

TEST(ConquestRules, AFreshBoardIsAFullRedDiamondWithBlueToMove)
{
    const CConquestRules rules;
    // One list of columns per row, nine in all, indexed by row below, so the table must grow if
    // R::Rows does. The empty first and last lists state that rows 0 and 8 exist in the array but
    // hold no squares. On the real squares row plus column is always odd, which is why a diagonal
    // step keeps a piece on the pattern.
    const std::vector<std::vector<int>> kDiamond = {
        {}, {4, 6, 8}, {3, 5, 7, 9}, {2, 4, 6, 8, 10}, {1, 3, 5, 7, 9, 11}, {2, 4, 6, 8, 10}, {3, 5, 7, 9}, {4, 6, 8}, {}};
    for (int row = 0; row < R::Rows; ++row) {
        for (int column = 0; column < R::Columns; ++column) {
            const auto& columns = kDiamond[static_cast<std::size_t>(row)];
            const bool square = std::find(columns.begin(), columns.end(), column) != columns.end();
            EXPECT_EQ(rules.GetSquare(row, column), square ? R::Red : R::NoSquare) << row << "," << column;
        }
    }
    // The rows hold 3 + 4 + 5 + 6 + 5 + 4 + 3 = 30 squares, all red. That count includes the two
    // squares the pieces stand on, since standing there at the start converts nothing.
    EXPECT_EQ(rules.CountSquares(R::Red), 30);
    EXPECT_EQ(rules.GetBluePosition(), (CConquestCell{1, 6}));
    EXPECT_EQ(rules.GetGrayPosition(), (CConquestCell{7, 6}));
    EXPECT_TRUE(rules.IsBlueToMove());
    EXPECT_EQ(rules.CountSquares(R::SolidBlue), 0);
    EXPECT_EQ(rules.CountSquares(R::SolidGray), 0);
    EXPECT_EQ(rules.GetWinner(), R::NoPlayer);
}

TEST(ConquestRules, LandingConvertsBySixByTwoTable)
{
    struct Case
    {
        std::uint8_t before;
        std::uint8_t afterBlue;
        std::uint8_t afterGray;
    };
    // Each row gives a square's value before a landing, then after blue lands, then after gray
    // lands. A side's own landings run neutral, half, solid, and one more turns its solid square
    // back to red. The opponent's half square drops to neutral, while the opponent's solid square
    // keeps its value.
    const Case kCases[] = {
        {R::Neutral, R::HalfBlue, R::HalfGray},   {R::Red, R::Neutral, R::Neutral},
        {R::HalfBlue, R::SolidBlue, R::Neutral},  {R::SolidBlue, R::Red, R::SolidBlue},
        {R::HalfGray, R::Neutral, R::SolidGray},  {R::SolidGray, R::SolidGray, R::Red},
    };
    for (const Case& c : kCases) {
        // The cast to int makes a failure print a number, because a std::uint8_t would be streamed
        // as a character.
        EXPECT_EQ(R::Convert(c.before, true), c.afterBlue) << int(c.before);
        EXPECT_EQ(R::Convert(c.before, false), c.afterGray) << int(c.before);
    }
}

TEST(ConquestRules, StepsOffTheDiamondAreRefusedAndChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* setUp; // moves played first, blue and gray in turn
        int rowStep;
        int columnStep;
    };
    // An empty set-up leaves blue to move and a single "SE" hands the turn to gray. The longer
    // scripts walk blue to the edge while gray steps back and forth. In "blue SW past the left
    // side" blue goes (2, 5), (3, 4), (4, 3), (5, 2), and the refused step would reach (6, 1),
    // which is no square. In the next two cases blue stands on (4, 1) and (4, 11), the outermost
    // squares.
    const Case kCases[] = {
        {"blue NW from row 1", "", -1, -1},
        {"blue NE from row 1", "", -1, +1},
        {"gray SW from row 7", "SE", +1, -1},
        {"gray SE from row 7", "SE", +1, +1},
        {"blue SW past the left side", "SW NE SW SW SW NE SW SW", +1, -1},
        {"blue NW into column 0", "SW NE SW SW SW NE NW SW SW NE", -1, -1},
        {"blue NE past the right side", "SE NE SE SW SE NE NE SW SE NE", -1, +1},
        {"no step at all", "", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CConquestRules rules = RunningGame();
        Play(rules, c.setUp);
        // The copy is taken after the set-up moves, so the comparisons below measure the refused
        // step alone.
        const CConquestRules before = rules;
        // The overload with row and column steps is used here because a step of 0, 0 has no
        // EConquestDirection to name it.
        EXPECT_FALSE(rules.Move(c.rowStep, c.columnStep));
        EXPECT_EQ(rules.IsBlueToMove(), before.IsBlueToMove()) << "the turn stays";
        EXPECT_EQ(rules.GetState(), before.GetState());
        EXPECT_EQ(rules.GetBluePosition(), before.GetBluePosition());
        EXPECT_EQ(rules.GetGrayPosition(), before.GetGrayPosition());
        for (int row = 0; row < R::Rows; ++row)
            for (int column = 0; column < R::Columns; ++column)
                ASSERT_EQ(rules.GetSquare(row, column), before.GetSquare(row, column));
    }
}

TEST(ConquestRules, PiecesConvertWhatTheyLandOnAndShareSquares)
{
    // Blue runs down to gray's start, which turns neutral like any red square.
    CConquestRules toStart = RunningGame();
    // Blue plays the odd moves: (2, 7), (3, 6), (4, 7), (5, 6), (6, 7), (7, 6). Gray leaves by the
    // left side and never comes back to (7, 6), so blue's landing is the first on that square.
    Play(toStart, "SE NW SW NW SE NW SW SE SE SE SW");
    EXPECT_EQ(toStart.GetBluePosition(), (CConquestCell{7, 6}));
    EXPECT_EQ(toStart.GetSquare(7, 6), R::Neutral);

    // Gray steps onto blue's square: nothing blocks it.
    CConquestRules meet = RunningGame();
    // Blue reaches (4, 7) by way of (2, 7) and (3, 6), and gray by way of (6, 5) and (5, 6). Gray
    // arrives last, so its conversion is the one applied on top of blue's.
    Play(meet, "SE NW SW NE SE NE");
    EXPECT_EQ(meet.GetBluePosition(), (CConquestCell{4, 7}));
    EXPECT_EQ(meet.GetGrayPosition(), (CConquestCell{4, 7}));
    EXPECT_EQ(meet.GetSquare(4, 7), R::HalfGray) << "red, neutral by blue, half gray by gray";

    // One square visited again and again by blue: red, neutral, half, solid, red.
    CConquestRules visits = RunningGame();
    const std::uint8_t kAfterVisit[] = {R::Neutral, R::HalfBlue, R::SolidBlue, R::Red};
    for (std::uint8_t expected : kAfterVisit) {
        // Each round is four moves: both pieces step out, the square is checked, and both step
        // home again. Blue therefore lands on (2, 7) once per round, and the next round starts
        // from the same positions.
        Play(visits, "SE NE");
        EXPECT_EQ(visits.GetSquare(2, 7), expected);
        Play(visits, "NW SW");
    }

    // Landing on the opponent's half square neutralises it; its solid square stays.
    CConquestRules half = RunningGame();
    // Gray lands on (6, 7) twice, going home in between, which takes the square from red through
    // neutral to half gray. The script has seven moves, so the next one begins with gray.
    Play(half, "SE NE NW SW SE NE SW");
    ASSERT_EQ(half.GetSquare(6, 7), R::HalfGray);
    // Gray moves off to (7, 8) and (6, 9) and back to (7, 8), while blue comes down through (4, 7)
    // and (5, 6) to (6, 7).
    Play(half, "SE SE NE SW SW SE");
    EXPECT_EQ(half.GetBluePosition(), (CConquestCell{6, 7}));
    EXPECT_EQ(half.GetSquare(6, 7), R::Neutral);
}

TEST(ConquestRules, StatesTurnsAndTexts)
{
    struct Case
    {
        const char* name;
        bool ownBlue;
        bool join;        // SetActive after Init
        const char* moves;
        bool over;
        R::EState state;
        bool canMove;
        const char* text;
    };
    // The same position reads differently from each side: after "SE" the blue player sees
    // OpponentTurn and the gray player OwnTurn. CanMove is true in OwnTurn and false in the other
    // states listed. A finished game has an empty status text.
    const Case kCases[] = {
        {"blue waits for the join", true, false, "", false, R::Joining, false, "Wait for Join"},
        {"blue after the join", true, true, "", false, R::OwnTurn, true, "Make a move"},
        {"blue after its move", true, true, "SE", false, R::OpponentTurn, false, "Moving"},
        {"blue after both moved", true, true, "SE NE", false, R::OwnTurn, true, "Make a move"},
        {"gray before blue moved", false, false, "", false, R::OpponentTurn, false, "Moving"},
        {"gray after blue's move", false, false, "SE", false, R::OwnTurn, true, "Make a move"},
        {"over", true, true, "", true, R::Over, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CConquestRules rules;
        rules.Init("alice", "bob", c.ownBlue);
        if (c.join)
            rules.SetActive();
        Play(rules, c.moves);
        if (c.over)
            rules.SetOver();
        EXPECT_EQ(rules.GetState(), c.state);
        EXPECT_EQ(rules.CanMove(), c.canMove);
        EXPECT_EQ(rules.GetStatusText(), c.text);
        EXPECT_EQ(rules.GetOwnPlayer(), c.ownBlue ? R::BluePlayer : R::GrayPlayer);
    }

    CConquestRules over = RunningGame();
    over.SetOver();
    EXPECT_TRUE(over.IsOver());
    EXPECT_FALSE(over.Move(EConquestDirection::SouthEast)) << "a finished game takes no move";
    EXPECT_EQ(over.GetBluePosition(), (CConquestCell{1, 6}));
}

TEST(ConquestRules, SixteenSolidSquaresWinAtOnce)
{
    CConquestRules rules = RunningGame();
    const std::vector<EConquestDirection> moves = ParseMoves(kBlueWinsGame);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // Checked before every move, so the test fails if a winner is reported early. The winner
        // must appear with the last move of the script and no sooner.
        ASSERT_EQ(rules.GetWinner(), R::NoPlayer) << "before move " << i;
        ASSERT_TRUE(rules.Move(moves[i])) << "move " << i;
    }
    // A landing converts a single square, so the solid count rises by at most one per move and the
    // winning count is met exactly, not jumped over.
    EXPECT_EQ(rules.CountSquares(R::SolidBlue), 16);
    EXPECT_EQ(rules.GetWinner(), R::BluePlayer);
    // Gray's own squares do not count for blue, whatever their number.
    EXPECT_GT(rules.CountSquares(R::HalfGray) + rules.CountSquares(R::SolidGray), 0);
}

TEST(ConquestRules, RestartSwapsTheColoursAndTheFormerGrayMovesFirst)
{
    struct Case
    {
        bool ownBlue;
        R::EState state; // after the restart
    };
    // The state after the restart follows from the swap: a player who was blue is now gray and
    // waits, and a player who was gray is now blue and moves.
    for (const Case& c : {Case{true, R::OpponentTurn}, Case{false, R::OwnTurn}}) {
        CConquestRules rules = RunningGame(c.ownBlue);
        // Three moves leave gray to move and some squares converted, so the checks below show that
        // Restart resets the turn, the board and the positions as well as the names.
        Play(rules, "SE NE SW");
        rules.SetOver();
        rules.Restart();
        EXPECT_EQ(rules.GetBlueName(), "bob");
        EXPECT_EQ(rules.GetGrayName(), "alice");
        EXPECT_EQ(rules.IsOwnBlue(), !c.ownBlue);
        EXPECT_TRUE(rules.IsBlueToMove());
        EXPECT_EQ(rules.GetState(), c.state);
        // Even the player who now holds blue goes straight into play; a restart does not pass
        // through the Joining state again.
        EXPECT_NE(rules.GetStatusText(), "Wait for Join");
        EXPECT_EQ(rules.CountSquares(R::Red), 30);
        EXPECT_EQ(rules.GetBluePosition(), (CConquestCell{1, 6}));
    }
}

TEST(ConquestRules, AClickMovesOnlyToTheOwnPiecesDiagonalNeighbours)
{
    struct Case
    {
        bool ownBlue;
        int row;
        int column;
        int key; // WXK_NONE: nothing
    };
    // DirectionTo measures from the player's own piece and does not depend on the turn: the gray
    // cases run while blue is still to move, yet they give a direction. A target counts when it is
    // one row and one column away, as (2, 5) is from (1, 6).
    const Case kCases[] = {
        // Blue at (1, 6): only the two squares below exist.
        {true, 2, 5, WXK_NUMPAD1},
        {true, 2, 7, WXK_NUMPAD3},
        {true, 0, 5, WXK_NUMPAD7}, // no square there, but the board only asks about squares
        {true, 1, 6, WXK_NONE},    // the piece's own square
        {true, 3, 6, WXK_NONE},    // two rows away
        {true, 1, 4, WXK_NONE},    // same row
        {true, 6, 5, WXK_NONE},    // next to the gray piece
        // Gray at (7, 6).
        {false, 6, 5, WXK_NUMPAD7},
        {false, 6, 7, WXK_NUMPAD9},
        {false, 2, 5, WXK_NONE},
    };
    for (const Case& c : kCases) {
        const CConquestRules rules = RunningGame(c.ownBlue);
        const std::optional<EConquestDirection> direction = rules.DirectionTo(c.row, c.column);
        EXPECT_EQ(direction ? GetKeypadKey(*direction) : WXK_NONE, c.key) << c.ownBlue << " " << c.row << "," << c.column;
        if (direction) {
            EXPECT_EQ(DirectionOfKey(c.key), direction) << "the key moves where the click points";
        }
    }
}

TEST(ConquestGeometry, CellsFollowTheClientSize)
{
    struct Case
    {
        int width;
        int height;
        int cellWidth;
        int cellHeight;
        CConquestRect square14; // row 1, column 4
        CConquestRect square411;
    };
    // Square origins start at (37, 32) and advance by one and a half cells, truncated to whole
    // pixels before multiplying. With a cell width of 37 the step is 55, so column 4 lies at 37 +
    // 3 * 55 = 202 and column 11 at 37 + 10 * 55 = 587. In the 40 by 40 window the cells shrink to
    // zero and both squares fall on the origin, with no negative sizes.
    const Case kCases[] = {
        {580, 420, 32, 36, {181, 32, 32, 36}, {517, 194, 32, 36}},
        {660, 500, 37, 44, {202, 32, 37, 44}, {587, 230, 37, 44}},
        {1000, 700, 58, 64, {298, 32, 58, 64}, {907, 320, 58, 64}},
        {200, 160, 8, 10, {73, 32, 8, 10}, {157, 77, 8, 10}},
        {40, 40, 0, 0, {37, 32, 0, 0}, {37, 32, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const CConquestGeometry geometry(c.width, c.height);
        EXPECT_EQ(geometry.GetCellWidth(), c.cellWidth);
        EXPECT_EQ(geometry.GetCellHeight(), c.cellHeight);
        EXPECT_EQ(geometry.GetSquare(1, 4), c.square14);
        EXPECT_EQ(geometry.GetSquare(4, 11), c.square411);
        const CConquestRect top = geometry.GetTopHalf(4, 11);
        const CConquestRect bottom = geometry.GetBottomHalf(4, 11);
        EXPECT_EQ(top.m_Y + top.m_Height, bottom.m_Y + 1) << "the halves overlap by a pixel";
    }

    // The home frames at the smallest window: 4.5 cells in, each end truncated on its own.
    const CConquestGeometry odd(580 + 16, 420);
    ASSERT_EQ(odd.GetCellWidth(), 33);
    const auto blue = odd.GetBlueHome();
    EXPECT_EQ(blue[4], (CConquestPoint{168, 20}));
    EXPECT_EQ(blue[5], (CConquestPoint{427, 20})); // (596 - 20) - 148.5, down
    EXPECT_EQ(blue[3], (CConquestPoint{20, 210 - 18}));
    const auto gray = odd.GetGrayHome();
    EXPECT_EQ(gray[4], (CConquestPoint{168, 400}));
    EXPECT_EQ(gray[0], (CConquestPoint{0, 420}));
}

TEST(ConquestGeometry, AClickFindsTheSquareDrawnUnderIt)
{
    const CConquestGeometry geometry(580, 420);
    struct Case
    {
        int x;
        int y;
        std::optional<CConquestCell> cell;
    };
    // A square covers its origin up to, but not including, origin plus size: x from 181 to 212 and
    // y from 32 to 67. Columns are 48 pixels apart and cells 32 wide, so a click in the gap of 16
    // finds nothing. The click near (4, 1) is aimed at the middle of its cell.
    const Case kCases[] = {
        {181, 32, CConquestCell{1, 4}},  // top left corner of (1, 4)
        {212, 67, CConquestCell{1, 4}},  // its bottom right pixel
        {213, 67, std::nullopt},         // just right of it
        {229, 32, std::nullopt},         // (1, 5) is no square
        {37 + 16, 194 + 18, CConquestCell{4, 1}},
        {5, 5, std::nullopt},
    };
    for (const Case& c : kCases) {
        const std::optional<CConquestCell> cell = geometry.CellAt(c.x, c.y);
        EXPECT_EQ(cell.has_value(), c.cell.has_value()) << c.x << "," << c.y;
        // EXPECT_EQ lets the test go on after a mismatch, so both optionals are checked before
        // either is dereferenced.
        if (cell && c.cell) {
            EXPECT_EQ(*cell, *c.cell) << c.x << "," << c.y;
        }
    }
}

TEST(ConquestKeys, EightKeysForEachDirectionWhateverTheLocks)
{
    struct Case
    {
        EConquestDirection direction;
        int keys[8];
    };
    // Letters are listed in both cases, and the keypad both as digits and as navigation keys, so
    // neither Caps Lock nor Num Lock changes the result.
    const Case kCases[] = {
        {EConquestDirection::NorthWest, {'7', 'Q', 'q', 'U', 'u', WXK_HOME, WXK_NUMPAD7, WXK_NUMPAD_HOME}},
        {EConquestDirection::NorthEast, {'9', 'E', 'e', 'O', 'o', WXK_PAGEUP, WXK_NUMPAD9, WXK_NUMPAD_PAGEUP}},
        {EConquestDirection::SouthEast, {'3', 'C', 'c', '.', '>', WXK_PAGEDOWN, WXK_NUMPAD3, WXK_NUMPAD_PAGEDOWN}},
        {EConquestDirection::SouthWest, {'1', 'Z', 'z', 'M', 'm', WXK_END, WXK_NUMPAD1, WXK_NUMPAD_END}},
    };
    for (const Case& c : kCases)
        for (int key : c.keys)
            EXPECT_EQ(DirectionOfKey(key), c.direction) << key;
    // Straight directions, the keypad's centre and unrelated keys must give no direction, and
    // neither must 0, the value of WXK_NONE. The int casts give the braced list a single element
    // type, which the loop needs to deduce it.
    for (int key : {int('8'), int('2'), int('W'), int('A'), int('S'), int('D'), int(' '), int(WXK_UP), int(WXK_LEFT),
                    int(WXK_NUMPAD5), int(WXK_NUMPAD8), int(WXK_RETURN), 0})
        EXPECT_FALSE(DirectionOfKey(key)) << key;
}

TEST(ConquestMessages, OnlyAConquestWithOneKnownChildIsAMessage)
{
    struct Case
    {
        const char* name;
        const char* xml;
        bool read;
        EConquestMessage kind;
        const char* text;
    };
    // Reading checks the shape and not the meaning: "N" comes through as a Move, so whoever uses
    // the text must still check that it names a direction. Blanks between the tags do not count as
    // children, but a second element does, even a repeat of a known one. Text inside a nested
    // element is not collected, which leaves the last case a Move with empty text.
    const Case kCases[] = {
        {"move", "<Conquest GameID=\"g\"><Move>NW</Move></Conquest>", true, EConquestMessage::Move, "NW"},
        {"answer", "<Conquest GameID=\"g\"><Resp>T</Resp></Conquest>", true, EConquestMessage::Response, "T"},
        {"keep-alive", "<Conquest GameID=\"g\"><Tickle>Tickle</Tickle></Conquest>", true, EConquestMessage::Tickle,
         "Tickle"},
        {"again", "<Conquest GameID=\"g\"><Again>N</Again></Conquest>", true, EConquestMessage::Again, "N"},
        {"close, empty", "<Conquest GameID=\"g\"><Close></Close></Conquest>", true, EConquestMessage::Close, ""},
        {"close, short form", "<Conquest GameID=\"g\"><Close/></Conquest>", true, EConquestMessage::Close, ""},
        {"offer", "<Conquest GameID=\"g\"><StalemateReq>0</StalemateReq></Conquest>", true,
         EConquestMessage::StalemateRequest, "0"},
        {"stalemate answer", "<Conquest GameID=\"g\"><Stalemate>Y</Stalemate></Conquest>", true,
         EConquestMessage::Stalemate, "Y"},
        {"blanks around the child", "<Conquest GameID=\"g\">\r\n  <Move>SE</Move>\r\n</Conquest>", true,
         EConquestMessage::Move, "SE"},
        {"an unknown direction is still a move", "<Conquest GameID=\"g\"><Move>N</Move></Conquest>", true,
         EConquestMessage::Move, "N"},
        {"empty", "<Conquest GameID=\"g\"/>", false, {}, ""},
        {"text only", "<Conquest GameID=\"g\">Move</Conquest>", false, {}, ""},
        {"a second child", "<Conquest GameID=\"g\"><Move>SE</Move><Move>SE</Move></Conquest>", false, {}, ""},
        {"an unknown child", "<Conquest GameID=\"g\"><Win>1</Win></Conquest>", false, {}, ""},
        {"another root", "<ConquestReq>g</ConquestReq>", false, {}, ""},
        {"a child in the child", "<Conquest GameID=\"g\"><Move><b>SE</b></Move></Conquest>", true,
         EConquestMessage::Move, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CXmlDocument> document = Parse(c.xml);
        // All the samples, including the refused ones, are well-formed XML. A refusal below
        // therefore comes from ReadConquestMessage and not from the parser.
        ASSERT_TRUE(document);
        const std::optional<CConquestMessage> message = ReadConquestMessage(document->GetRoot());
        ASSERT_EQ(message.has_value(), c.read);
        // Refused cases end here, so the kind and text in their table rows are placeholders that
        // are never compared.
        if (!message)
            continue;
        EXPECT_EQ(message->m_Kind, c.kind);
        EXPECT_EQ(message->m_Text, c.text);
    }
    EXPECT_FALSE(ReadConquestMessage(nullptr));
}

TEST(ConquestMessages, WrittenMessagesReadBack)
{
    // The message goes through its text form and the parser, so writer and reader are checked
    // against each other, including the GameID property that ReadConquestMessage does not return.
    const auto written = MakeConquestMessage("alicebob1700000000", EConquestMessage::Stalemate, "Y");
    const std::unique_ptr<CXmlDocument> document = Parse(written->ToString());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetRoot()->GetPropVal("GameID", ""), "alicebob1700000000");
    const std::optional<CConquestMessage> message = ReadConquestMessage(document->GetRoot());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->m_Kind, EConquestMessage::Stalemate);
    EXPECT_EQ(message->m_Text, "Y");

    const std::unique_ptr<CXmlDocument> invitation = Parse(MakeConquestInvitation("alicebob1700000000")->ToString());
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->GetRoot()->GetName(), "ConquestReq");
    // An invitation carries the game id as the text of its root element, unlike the game messages,
    // which carry it as a property.
    EXPECT_EQ(invitation->GetRoot()->GetChildren()->GetContent(), "alicebob1700000000");
    EXPECT_EQ(MakeGameId("alice", "bob", 1700000000), "alicebob1700000000");
}

TEST(ConquestMessages, GameIdsFromPeersAreKeysOfBoundedPlainText)
{
    struct Case
    {
        std::string id;
        bool valid;
    };
    // The limit counts bytes and is inclusive: MaxGameIdBytes passes and one more fails. The
    // explicit length 9 keeps the zero byte inside the string; without it the id would end at
    // "bob" and be valid. The UTF-8 literal is split in two because a hex escape would otherwise
    // take the following "b" as another digit.
    const Case kCases[] = {
        {"bobalice1700000000", true},
        {std::string(MaxGameIdBytes, 'x'), true},
        {std::string(MaxGameIdBytes + 1, 'x'), false},
        {"", false},
        {"bob\nalice", false},
        {std::string("bob\0alice", 9), false},
        {"bob\x7F", false},
        {"b\xC3\xB6" "b", true}, // UTF-8 is text
        {"with blanks and / slashes", true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsValidGameId(c.id), c.valid) << c.id.size() << " bytes: " << c.id;
}
