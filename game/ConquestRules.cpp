/*
 * Holds the board and plays the moves on it. Init sets names, colours and the first state; Move
 * then shifts the piece whose turn it is, converts the square it lands on and passes the turn.
 * Move does not ask which user is acting: CanMove tells whether it is the own one. Nor does it end
 * the game, so the caller has to ask GetWinner and call SetOver.
 */
#include "game/ConquestRules.h"

#include <cstdlib>

namespace {

struct DirectionRow
{
    EConquestDirection m_Direction;
    const char* m_Text;
    CConquestCell m_Step;
};

// A step changes row and column by one each, so the sum of both stays odd and a piece stays on the
// diamond's pattern.
const DirectionRow kDirections[] = {
    {EConquestDirection::NorthWest, "NW", {-1, -1}},
    {EConquestDirection::NorthEast, "NE", {-1, +1}},
    {EConquestDirection::SouthEast, "SE", {+1, +1}},
    {EConquestDirection::SouthWest, "SW", {+1, -1}},
};

const DirectionRow& RowOf(EConquestDirection direction)
{
    for (const DirectionRow& row : kDirections)
        if (row.m_Direction == direction)
            return row;
    // A value outside the enumeration is treated as NorthWest.
    return kDirections[0];
}

const CConquestCell kBlueStart{1, 6};
const CConquestCell kGrayStart{7, 6};

} // namespace

const char* GetDirectionText(EConquestDirection direction)
{
    return RowOf(direction).m_Text;
}

std::optional<EConquestDirection> ParseDirection(const std::string& text)
{
    for (const DirectionRow& row : kDirections)
        if (text == row.m_Text)
            return row.m_Direction;
    return std::nullopt;
}

CConquestCell GetDirectionStep(EConquestDirection direction)
{
    return RowOf(direction).m_Step;
}

CConquestRules::CConquestRules()
{
    Reset();
}

bool CConquestRules::IsDiamondCell(int row, int column)
{
    if (row < 1 || row > 7 || column < 1 || column >= Columns || (row + column) % 2 == 0)
        return false;
    // Row 1 allows columns 4 to 8, of which 4, 6 and 8 have an odd sum with the row. Rows 1 to 7
    // hold 3, 4, 5, 6, 5, 4 and 3 squares, 30 in all.
    return std::abs(column - 6) <= 5 - std::abs(row - 4);
}

void CConquestRules::Reset()
{
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column)
            m_Squares[row][column] = IsDiamondCell(row, column) ? Red : NoSquare;
    m_Blue = kBlueStart;
    m_Gray = kGrayStart;
    m_BlueToMove = true;
}

void CConquestRules::Init(const std::string& blueName, const std::string& grayName, bool ownBlue)
{
    // Restart passes m_GrayName itself as blueName, so the blue name must be assigned before the
    // gray one.
    m_BlueName = blueName;
    m_GrayName = grayName;
    m_OwnBlue = ownBlue;
    m_State = ownBlue ? Joining : OpponentTurn;
}

void CConquestRules::Restart()
{
    Reset();
    // Init takes references and overwrites m_BlueName first; without this copy both sides would
    // end up with the same name.
    const std::string oldBlue = m_BlueName;
    Init(m_GrayName, oldBlue, !m_OwnBlue);
    // The new blue side has nobody to wait for.
    if (m_State == Joining)
        m_State = OwnTurn;
}

bool CConquestRules::Move(int rowStep, int columnStep)
{
    if (m_State == Over || (rowStep == 0 && columnStep == 0))
        return false;
    // A reference, so the assignment below moves the member itself.
    CConquestCell& piece = m_BlueToMove ? m_Blue : m_Gray;
    const int row = piece.m_Row + rowStep;
    const int column = piece.m_Column + columnStep;
    // GetSquare also answers NoSquare off the grid, so this one test covers the bounds before
    // anything is changed.
    if (GetSquare(row, column) == NoSquare)
        return false;
    piece = {row, column};
    m_Squares[row][column] = Convert(m_Squares[row][column], m_BlueToMove);
    m_BlueToMove = !m_BlueToMove;
    // The state flips along with m_BlueToMove. On the gray side blue's first move turns
    // OpponentTurn into OwnTurn, and CanMove becomes true.
    m_State = m_State == OwnTurn ? OpponentTurn : OwnTurn;
    return true;
}

bool CConquestRules::Move(EConquestDirection direction)
{
    const CConquestCell step = GetDirectionStep(direction);
    return Move(step.m_Row, step.m_Column);
}

bool CConquestRules::CanMove() const
{
    return m_State == OwnTurn && m_OwnBlue == m_BlueToMove;
}

int CConquestRules::GetWinner() const
{
    // 16 is more than half of the 30 squares, so the two sides can never both reach it.
    if (CountSquares(SolidBlue) >= WinningSquares)
        return BluePlayer;
    if (CountSquares(SolidGray) >= WinningSquares)
        return GrayPlayer;
    return NoPlayer;
}

int CConquestRules::CountSquares(std::uint8_t state) const
{
    int count = 0;
    // Row 0 and column 0 lie outside the diamond and are left out, which matters just for a count
    // of NoSquare.
    for (int row = 1; row < Rows; ++row)
        for (int column = 1; column < Columns; ++column)
            if (m_Squares[row][column] == state)
                ++count;
    return count;
}

std::uint8_t CConquestRules::GetSquare(int row, int column) const
{
    if (row < 0 || row >= Rows || column < 0 || column >= Columns)
        return NoSquare;
    return m_Squares[row][column];
}

std::string CConquestRules::GetStatusText() const
{
    switch (m_State) {
    case Joining:
        return "Wait for Join";
    case Over:
        return std::string();
    case OwnTurn:
    case OpponentTurn:
        break;
    }
    // Both running states depend on the colour to move alone, not on m_State.
    return m_OwnBlue == m_BlueToMove ? "Make a move" : "Moving";
}

std::optional<EConquestDirection> CConquestRules::DirectionTo(int row, int column) const
{
    const CConquestCell own = GetOwnPosition();
    // Neither the turn nor the target square is checked; Move refuses a target outside the
    // diamond. From (7, 6), the cell (6, 5) gives NorthWest.
    for (const DirectionRow& candidate : kDirections)
        if (own.m_Row + candidate.m_Step.m_Row == row && own.m_Column + candidate.m_Step.m_Column == column)
            return candidate.m_Direction;
    return std::nullopt;
}

// Blue landing again and again on a red square makes it Neutral, HalfBlue, SolidBlue and then Red
// once more, so a fourth landing costs blue the square. A landing on the other side's half square
// takes it back to Neutral, and the other side's solid square does not change. Gray works the same
// way with its own states.
std::uint8_t CConquestRules::Convert(std::uint8_t before, bool blueLands)
{
    switch (before) {
    case Neutral:
        return blueLands ? HalfBlue : HalfGray;
    case Red:
        return Neutral;
    case HalfBlue:
        return blueLands ? SolidBlue : Neutral;
    case SolidBlue:
        return blueLands ? Red : SolidBlue;
    case HalfGray:
        return blueLands ? Neutral : SolidGray;
    case SolidGray:
        return blueLands ? SolidGray : Red;
    default:
        return before;
    }
}
