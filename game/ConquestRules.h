#pragma once
// The Conquest game itself, without a window: the diamond of 30 squares on a 9 x 12 grid, the
// two pieces, whose turn it is, the state of the game, moves and the conversion of the square a
// piece lands on, and the winner.
//
// Both sides of a game hold one of these and apply the same moves in the same order (their own
// through the keys, the opponent's from its "Move" messages), so both stay equal. Blue always
// moves first; a side's "own" colour is the one its user plays.
#include <cstdint>
#include <optional>
#include <string>

// A step of one row and one column, or the place of a piece.
struct CConquestCell
{
    int m_Row = 0;
    int m_Column = 0;

    bool operator==(const CConquestCell& other) const { return m_Row == other.m_Row && m_Column == other.m_Column; }
};

// The four moves; their texts are those of a "Move" message.
enum class EConquestDirection
{
    NorthWest, // "NW": one row up, one column left
    NorthEast, // "NE"
    SouthEast, // "SE"
    SouthWest  // "SW"
};

const char* GetDirectionText(EConquestDirection direction);
std::optional<EConquestDirection> ParseDirection(const std::string& text);
CConquestCell GetDirectionStep(EConquestDirection direction);

class CConquestRules
{
public:
    static constexpr int Rows = 9;
    static constexpr int Columns = 12;
    static constexpr int SquareCount = 30;
    static constexpr int WinningSquares = 16;

    // Square states.
    enum : std::uint8_t {
        NoSquare = 0,
        Neutral = 1,
        Red = 2,
        HalfBlue = 3,
        SolidBlue = 4,
        HalfGray = 5,
        SolidGray = 6
    };
    // Game states.
    enum EState {
        OwnTurn = 0,     // running; the own side may move when it is its turn
        OpponentTurn = 1, // running, waiting for the opponent (or not started on the gray side)
        Over = 2,
        Joining = 3      // the starting side waits for the invited side to accept
    };
    // Player numbers.
    enum EPlayer { NoPlayer = 0, BluePlayer = 1, GrayPlayer = 2 };

    CConquestRules();

    // A fresh board: 30 red squares, blue at (1, 6), gray at (7, 6), blue to move. The state
    // and the names stay.
    void Reset();
    // The names, and which side this board plays; the blue side then waits for the join.
    void Init(const std::string& blueName, const std::string& grayName, bool ownBlue);
    // A new game with the colours swapped: the side that was gray now moves first.
    void Restart();
    // Moves the piece of the player to move by the step. False, changing nothing, when the game
    // is over, the step is zero or the target holds no square.
    bool Move(int rowStep, int columnStep);
    bool Move(EConquestDirection direction);

    // The own side's turn of a running game.
    bool CanMove() const;
    void SetActive() { m_State = OwnTurn; }
    void SetOver() { m_State = Over; }
    bool IsOver() const { return m_State == Over; }
    EState GetState() const { return m_State; }
    bool IsBlueToMove() const { return m_BlueToMove; }
    bool IsOwnBlue() const { return m_OwnBlue; }

    // BluePlayer once blue holds 16 solid squares (tested first), GrayPlayer for gray, else
    // NoPlayer.
    int GetWinner() const;
    int GetOwnPlayer() const { return m_OwnBlue ? BluePlayer : GrayPlayer; }
    // Cells of rows 1 to 8, columns 1 to 11 in that state.
    int CountSquares(std::uint8_t state) const;

    // NoSquare outside the grid.
    std::uint8_t GetSquare(int row, int column) const;
    CConquestCell GetBluePosition() const { return m_Blue; }
    CConquestCell GetGrayPosition() const { return m_Gray; }
    CConquestCell GetOwnPosition() const { return m_OwnBlue ? m_Blue : m_Gray; }
    const std::string& GetBlueName() const { return m_BlueName; }
    const std::string& GetGrayName() const { return m_GrayName; }

    // "Wait for Join", nothing when over, else "Make a move" on the own turn and "Moving".
    std::string GetStatusText() const;
    // The move that takes the own piece to the cell: only its four diagonal neighbours count.
    std::optional<EConquestDirection> DirectionTo(int row, int column) const;

    // What landing on a square makes of it.
    static std::uint8_t Convert(std::uint8_t before, bool blueLands);
    // Whether the diamond holds a square at the cell.
    static bool IsDiamondCell(int row, int column);

private:
    std::uint8_t m_Squares[Rows][Columns] = {};
    CConquestCell m_Blue;
    CConquestCell m_Gray;
    bool m_BlueToMove = true;
    EState m_State = OpponentTurn;
    std::string m_BlueName;
    std::string m_GrayName;
    bool m_OwnBlue = true;
};
