/*
 * Paints the state of a two-player board game on a panel and turns mouse clicks into the key
 * events that the keyboard would give. Painting and hit testing both build their geometry from the
 * current client size, so a click lands on the square that is drawn there. The panel only reads
 * the rules object; moves leave it as key-up events queued to the top-level window. Until rules
 * are set it shows plain background and clicks produce no key.
 */
#include "game/ConquestBoard.h"

#include "game/ConquestGeometry.h"
#include "game/ConquestKeys.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

#include <vector>

namespace {

constexpr int kLinkPen = 2;
// Applied to the decoded text, not to its UTF-8 bytes, so a multi-byte character is not cut in its
// encoding.
constexpr std::size_t kShownNameCharacters = 13;

// The palette below fills these members by position, so a change of order here needs the same
// change there.
struct Colours
{
    wxColour m_Neutral;
    wxColour m_Red;
    wxColour m_Gray;
    wxColour m_Blue;
    wxColour m_LightGray;
    wxColour m_SteelBlue;
    wxColour m_Yellow;
};

// Looked up by name once the class library runs.
const Colours& BoardColours()
{
    static const Colours palette{wxTheColourDatabase->Find("LIME GREEN"), wxTheColourDatabase->Find("FIREBRICK"),
                                 wxTheColourDatabase->Find("GRAY"),       wxTheColourDatabase->Find("MEDIUM BLUE"),
                                 wxTheColourDatabase->Find("LIGHT GRAY"), wxTheColourDatabase->Find("STEEL BLUE"),
                                 wxTheColourDatabase->Find("YELLOW")};
    return palette;
}

wxRect ToRect(const CConquestRect& rect)
{
    return wxRect(rect.m_X, rect.m_Y, rect.m_Width, rect.m_Height);
}

// The pen gets the fill colour too, because the DC keeps its last pen and would otherwise outline
// the area with it, such as the yellow link pen.
void FillRect(wxDC& dc, const CConquestRect& rect, const wxColour& colour)
{
    dc.SetPen(wxPen(colour, 1));
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(ToRect(rect));
}

void FillPolygon(wxDC& dc, const std::array<CConquestPoint, 10>& corners, const wxColour& colour)
{
    std::vector<wxPoint> points;
    for (const CConquestPoint& corner : corners)
        points.emplace_back(corner.m_X, corner.m_Y);
    dc.SetPen(wxPen(colour, 1));
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(static_cast<int>(points.size()), points.data());
}

// The yellow outline keeps a piece visible on a square of its own colour, such as the blue piece
// on a SolidBlue square.
void DrawPiece(wxDC& dc, const CConquestGeometry& geometry, const CConquestCell& cell, const wxColour& colour)
{
    dc.SetPen(wxPen(BoardColours().m_Yellow, kLinkPen));
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(ToRect(geometry.GetPiece(cell.m_Row, cell.m_Column)));
}

wxString ShownName(const std::string& name)
{
    return wxString::FromUTF8(name).Left(kShownNameCharacters);
}

} // namespace

// wxWANTS_CHARS lets the panel receive keys such as the arrows, Tab and Enter that dialog
// navigation would otherwise take.
CConquestBoard::CConquestBoard(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : wxPanel(parent, id, pos, size, style | wxWANTS_CHARS, name)
{
    // wxAutoBufferedPaintDC requires this style; it also stops the separate background erase that
    // would flicker before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CConquestBoard::OnPaint, this);
    Bind(wxEVT_KEY_UP, &CConquestBoard::OnKeyUp, this);
    Bind(wxEVT_LEFT_DOWN, &CConquestBoard::OnLeftDown, this);
}

// Only the pointer is kept, so the rules must outlive their use here or be replaced, with null if
// need be. Refresh just queues the repaint.
void CConquestBoard::SetRules(const CConquestRules* rules)
{
    m_Rules = rules;
    Refresh();
}

// Only the two half states differ between halves: the lighter shade on top, the full colour below.
// A state outside the cases gives an invalid colour, so callers must filter it out before
// painting.
wxColour CConquestBoard::GetSquareColour(std::uint8_t state, bool topHalf)
{
    const Colours& palette = BoardColours();
    switch (state) {
    case CConquestRules::Neutral:
        return palette.m_Neutral;
    case CConquestRules::Red:
        return palette.m_Red;
    case CConquestRules::HalfBlue:
        return topHalf ? palette.m_SteelBlue : palette.m_Blue;
    case CConquestRules::SolidBlue:
        return palette.m_Blue;
    case CConquestRules::HalfGray:
        return topHalf ? palette.m_LightGray : palette.m_Gray;
    case CConquestRules::SolidGray:
        return palette.m_Gray;
    default:
        return wxNullColour;
    }
}

wxBitmap CConquestBoard::MakeSquarePicture(std::uint8_t state, const wxSize& size)
{
    wxBitmap picture(size);
    wxMemoryDC dc(picture);
    const int half = size.GetHeight() / 2;
    // The top part reaches one row into the bottom part, which is painted second and covers it.
    // With height 21, half is 10: the top fills rows 0 to 10 and the bottom rows 10 to 20, leaving
    // no gap.
    FillRect(dc, {0, 0, size.GetWidth(), half + 1}, GetSquareColour(state, true));
    FillRect(dc, {0, half, size.GetWidth(), size.GetHeight() - half}, GetSquareColour(state, false));
    // A bitmap must not stay selected in a memory DC while it is used elsewhere, so it is released
    // before being returned.
    dc.SelectObject(wxNullBitmap);
    return picture;
}

// Later steps paint over earlier ones: background, homes, squares with their links and pieces,
// then the texts. Everything needed comes in as arguments, so any DC and size will do.
void CConquestBoard::Draw(wxDC& dc, const wxSize& size, const CConquestRules& rules, const wxColour& background)
{
    const Colours& palette = BoardColours();
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    const CConquestGeometry geometry(width, height);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    FillPolygon(dc, geometry.GetBlueHome(), palette.m_Blue);
    FillPolygon(dc, geometry.GetGrayHome(), palette.m_Gray);

    const int w = geometry.GetCellWidth();
    const int h = geometry.GetCellHeight();
    const CConquestCell blue = rules.GetBluePosition();
    const CConquestCell gray = rules.GetGrayPosition();
    // Row 0 and column 0 are not painted, but the link tests below do ask for them, and for column
    // Columns from the last column. GetSquare has to answer for those positions as well.
    for (int row = 1; row < CConquestRules::Rows; ++row) {
        for (int column = 1; column < CConquestRules::Columns; ++column) {
            const std::uint8_t state = rules.GetSquare(row, column);
            // Skipping here also leaves out the links and any piece at this position.
            if (state == CConquestRules::NoSquare)
                continue;
            FillRect(dc, geometry.GetTopHalf(row, column), GetSquareColour(state, true));
            FillRect(dc, geometry.GetBottomHalf(row, column), GetSquareColour(state, false));

            // Each square's top corners join the bottom corners of the squares above it.
            const int x = geometry.GetColumnX(column);
            const int y = geometry.GetRowY(row);
            // With x 100, y 60, w 40 and h 20, the left link runs from (100,60) to (80,50) and the
            // right one from (140,60) to (160,50). Each link is drawn once, from the square with
            // the higher row number.
            dc.SetPen(wxPen(palette.m_Yellow, kLinkPen));
            if (rules.GetSquare(row - 1, column - 1) != CConquestRules::NoSquare)
                dc.DrawLine(x, y, x - w / 2, y - h / 2);
            if (rules.GetSquare(row - 1, column + 1) != CConquestRules::NoSquare)
                dc.DrawLine(x + w, y, x + w * 3 / 2, y - h / 2);

            // The own piece last, so that it is on top when both share the square.
            const CConquestCell here{row, column};
            const bool ownBlue = rules.IsOwnBlue();
            const CConquestCell opponent = ownBlue ? gray : blue;
            const CConquestCell own = ownBlue ? blue : gray;
            if (opponent == here)
                DrawPiece(dc, geometry, here, ownBlue ? palette.m_Gray : palette.m_Blue);
            if (own == here)
                DrawPiece(dc, geometry, here, ownBlue ? palette.m_Blue : palette.m_Gray);
        }
    }

    // The status follows the player to move: white in blue's top corner, black in gray's.
    const wxString status = wxString::FromUTF8(rules.GetStatusText());
    // Measured in the DC's current font to align the text right: with a width of 400 and a text 60
    // wide, it starts at 340 less the inset.
    const wxSize statusSize = dc.GetTextExtent(status);
    const int inset = CConquestGeometry::TextInset;
    if (rules.IsBlueToMove()) {
        dc.SetTextForeground(*wxWHITE);
        dc.DrawText(status, width - statusSize.GetWidth() - inset, inset);
    } else {
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(status, width - statusSize.GetWidth() - inset, height - statusSize.GetHeight() - inset);
    }
    // The score asks for the solid state alone; half-coloured squares are not requested.
    const wxString blueScore =
        wxString::Format("%s: %d", ShownName(rules.GetBlueName()), rules.CountSquares(CConquestRules::SolidBlue));
    const wxString grayScore =
        wxString::Format("%s: %d", ShownName(rules.GetGrayName()), rules.CountSquares(CConquestRules::SolidGray));
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(blueScore, CConquestGeometry::Margin, inset);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(grayScore, CConquestGeometry::Margin, height - dc.GetTextExtent(grayScore).GetHeight() - inset);
}

void CConquestBoard::OnPaint(wxPaintEvent&)
{
    // Created on both paths, since a paint handler must make a paint DC even with little to draw.
    // The buffered picture reaches the screen when this object is destroyed.
    wxAutoBufferedPaintDC dc(this);
    if (m_Rules) {
        Draw(dc, GetClientSize(), *m_Rules, GetBackgroundColour());
    } else {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
    }
}

// Goes from point to square, from square to direction and from direction to keypad key. A point
// outside the squares, or a square for which the rules give no direction, ends in no key.
std::optional<int> CConquestBoard::GetClickKey(const wxPoint& point) const
{
    if (!m_Rules)
        return std::nullopt;
    const wxSize size = GetClientSize();
    const std::optional<CConquestCell> cell = CConquestGeometry(size.GetWidth(), size.GetHeight()).CellAt(point.x, point.y);
    if (!cell)
        return std::nullopt;
    const std::optional<EConquestDirection> direction = m_Rules->DirectionTo(cell->m_Row, cell->m_Column);
    if (!direction)
        return std::nullopt;
    return GetKeypadKey(*direction);
}

void CConquestBoard::PostKey(const wxKeyEvent& event)
{
    wxWindow* game = wxGetTopLevelParent(this);
    // Posting to the panel itself would bring the event back to OnKeyUp without end. The queue
    // takes ownership of the clone and delivers it later, when the original event may be gone.
    if (game && game != this)
        wxQueueEvent(game, event.Clone());
}

// Key events go to the focused window and do not climb to its parents, so the board passes them on
// itself.
void CConquestBoard::OnKeyUp(wxKeyEvent& event)
{
    PostKey(event);
}

void CConquestBoard::OnLeftDown(wxMouseEvent& event)
{
    // A click also gives the board the keyboard, as the rules tell a user whose keys went astray.
    SetFocus();
    // Skipped before the early return, so that default mouse handling runs for every click,
    // including those that give no key.
    event.Skip();
    const std::optional<int> key = GetClickKey(event.GetPosition());
    if (!key)
        return;
    // Same event type as a real key release, so the receiving window can treat clicks and keys
    // alike. Only the key code and the source object are filled in; no modifier is set.
    wxKeyEvent press(wxEVT_KEY_UP);
    press.m_keyCode = *key;
    press.SetEventObject(this);
    PostKey(press);
}
