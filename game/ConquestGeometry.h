#pragma once
// Where the board's parts lie in a client area of W x H pixels, without a window: the cell size,
// the square of every grid cell, the two coloured home halves and the pieces. Painting and the
// hit test of clicks both read it, so a click lands on the square that was drawn there.
//
// Integer divisions truncate; each further column (row) adds 1.5 cells to the last one's x (y),
// truncated from step to step, so rounding never adds up across the board.
#include "game/ConquestRules.h"

#include <array>
#include <optional>

struct CConquestPoint
{
    int m_X = 0;
    int m_Y = 0;

    bool operator==(const CConquestPoint& other) const { return m_X == other.m_X && m_Y == other.m_Y; }
};

struct CConquestRect
{
    int m_X = 0;
    int m_Y = 0;
    int m_Width = 0;
    int m_Height = 0;

    bool Contains(int x, int y) const
    {
        return x >= m_X && y >= m_Y && x < m_X + m_Width && y < m_Y + m_Height;
    }
    bool operator==(const CConquestRect& other) const
    {
        return m_X == other.m_X && m_Y == other.m_Y && m_Width == other.m_Width && m_Height == other.m_Height;
    }
};

class CConquestGeometry
{
public:
    // Distance of the board's frame from the client area's edges, and of the texts from them.
    static constexpr int Margin = 20;
    static constexpr int TextInset = 25;

    CConquestGeometry(int width, int height);

    int GetCellWidth() const { return m_CellWidth; }
    int GetCellHeight() const { return m_CellHeight; }
    // The x of a column's squares (columns 1 to 11) and the y of a row's (rows 1 to 8).
    int GetColumnX(int column) const;
    int GetRowY(int row) const;
    // The whole square of a grid cell (its hit rectangle); its top half is one pixel taller so
    // that the two halves overlap and leave no seam.
    CConquestRect GetSquare(int row, int column) const;
    CConquestRect GetTopHalf(int row, int column) const;
    CConquestRect GetBottomHalf(int row, int column) const;
    CConquestRect GetPiece(int row, int column) const;
    // The home frame of the blue player (top); the gray player's is the same with each y
    // mirrored (H - y).
    std::array<CConquestPoint, 10> GetBlueHome() const;
    std::array<CConquestPoint, 10> GetGrayHome() const;

    // The first diamond cell of rows 1 to 8, columns 1 to 11, whose square holds the point.
    std::optional<CConquestCell> CellAt(int x, int y) const;

private:
    int m_Width;
    int m_Height;
    int m_CellWidth;
    int m_CellHeight;
    int m_ColumnX[CConquestRules::Columns] = {};
    int m_RowY[CConquestRules::Rows] = {};
};
