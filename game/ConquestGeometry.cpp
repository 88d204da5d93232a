/*
 * Derives the cell size and the start of each column and row once, in the constructor, and answers
 * the queries from those stored values. Squares, halves and pieces are built on the same starts,
 * and CellAt searches the very squares GetSquare returns, so drawing and hit test agree. No method
 * recomputes the values, so another client size needs another object.
 */
#include "game/ConquestGeometry.h"

#include <algorithm>

namespace {

constexpr int kFirstColumnX = 37;
constexpr int kFirstRowY = 32;
// Client width and height that the frame and the text rows take.
constexpr int kReservedWidth = 60;
constexpr int kReservedHeight = 60;
// Eleven columns 1.5 cells apart span 10 * 1.5 + 1 = 16 cells; the seven rows of the diamond span
// 6 * 1.5 + 1 = 10.
constexpr int kColumnsAcross = 16;
constexpr int kRowsDown = 10;

// Half of a whole number, rounded down also below zero.
int FloorHalf(int twice)
{
    // Plain division would turn -3 into -1; here (1 + 3) / 2 = 2 gives -2.
    return twice >= 0 ? twice / 2 : -((1 - twice) / 2);
}

} // namespace

CConquestGeometry::CConquestGeometry(int width, int height)
    : m_Width(width), m_Height(height),
      // A client area smaller than the frame gets empty squares rather than inverted ones.
      m_CellWidth(std::max(0, (width - kReservedWidth) / kColumnsAcross)),
      m_CellHeight(std::max(0, (height - kReservedHeight) / kRowsDown))
{
    // 1.5 cells, truncated, at every step.
    const int stepX = m_CellWidth * 3 / 2;
    const int stepY = m_CellHeight * 3 / 2;
    int x = kFirstColumnX;
    // A width of 700 gives cells 40 wide and a step of 60, so column 1 starts at 37 and column 11
    // at 637. Index 0 keeps its 0.
    for (int column = 1; column < CConquestRules::Columns; ++column, x += stepX)
        m_ColumnX[column] = x;
    int y = kFirstRowY;
    for (int row = 1; row < CConquestRules::Rows; ++row, y += stepY)
        m_RowY[row] = y;
}

int CConquestGeometry::GetColumnX(int column) const
{
    return column >= 0 && column < CConquestRules::Columns ? m_ColumnX[column] : 0;
}

int CConquestGeometry::GetRowY(int row) const
{
    return row >= 0 && row < CConquestRules::Rows ? m_RowY[row] : 0;
}

CConquestRect CConquestGeometry::GetSquare(int row, int column) const
{
    return {GetColumnX(column), GetRowY(row), m_CellWidth, m_CellHeight};
}

CConquestRect CConquestGeometry::GetTopHalf(int row, int column) const
{
    return {GetColumnX(column), GetRowY(row), m_CellWidth, m_CellHeight / 2 + 1};
}

CConquestRect CConquestGeometry::GetBottomHalf(int row, int column) const
{
    // In a cell 40 high this half starts at 20 while the top half is 21 high, so both cover pixel
    // row 20.
    return {GetColumnX(column), GetRowY(row) + m_CellHeight / 2, m_CellWidth, m_CellHeight / 2};
}

CConquestRect CConquestGeometry::GetPiece(int row, int column) const
{
    return {GetColumnX(column) + m_CellWidth / 4 + 1, GetRowY(row) + m_CellHeight / 4 + 1, m_CellWidth / 2,
            m_CellHeight / 2};
}

std::array<CConquestPoint, 10> CConquestGeometry::GetBlueHome() const
{
    const int middle = m_Height / 2;
    const int shoulder = middle - m_CellHeight / 2;
    // 4.5 cells in from either side, each end truncated on its own.
    const int left = m_CellWidth * 9 / 2 + Margin;
    // Doubling before the subtraction keeps the half pixel until the end: width 716 and cell width
    // 41 give (1392 - 369) / 2 = 511.
    const int right = FloorHalf((m_Width - Margin) * 2 - m_CellWidth * 9);
    return {{{0, 0},
             {0, middle},
             {Margin, middle},
             {Margin, shoulder},
             {left, Margin},
             {right, Margin},
             {m_Width - Margin, shoulder},
             {m_Width - Margin, middle},
             {m_Width, middle},
             {m_Width, 0}}};
}

std::array<CConquestPoint, 10> CConquestGeometry::GetGrayHome() const
{
    std::array<CConquestPoint, 10> points = GetBlueHome();
    // The order of the points stays. With an odd height of 461 the middle 230 becomes 231, one
    // pixel below the blue one.
    for (CConquestPoint& point : points)
        point.m_Y = m_Height - point.m_Y;
    return points;
}

std::optional<CConquestCell> CConquestGeometry::CellAt(int x, int y) const
{
    // Squares never overlap, so the search order does not affect the result. A point in a gap
    // finds nothing, and neither does any point while the cells have no width or height.
    for (int row = 1; row < CConquestRules::Rows; ++row)
        for (int column = 1; column < CConquestRules::Columns; ++column)
            if (CConquestRules::IsDiamondCell(row, column) && GetSquare(row, column).Contains(x, y))
                return CConquestCell{row, column};
    return std::nullopt;
}
