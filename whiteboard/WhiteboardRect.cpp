/*
 * Implements the shapes that are spanned by a start and an end point: rectangles, ellipses and
 * lines. Rectangles and ellipses draw from GetDrawRect, which turns a signed size into a rectangle
 * with positive sides, while lines draw straight from their two points. Each class clones itself
 * by constructing its own type and passing the copy to FinishClone. The filled classes differ from
 * the plain ones in the fill colour they pass on.
 */
#include "whiteboard/WhiteboardRect.h"

#include "whiteboard/WhiteboardGeometry.h"

#include <wx/dc.h>

namespace {

// Keeps the sign, and so the direction of the drag: 0 and 1 give 2, -1 gives -2, and 5 or -7 stay
// as they are.
int Normalized(int side)
{
    if (side == 0 || side == 1)
        return 2;
    return side == -1 ? -2 : side;
}

} // namespace

// A plain rectangle is one with an invalid fill colour.
CWhiteboardRect::CWhiteboardRect(const std::string& id, const wxPoint& start, const wxColour& border, int lineWidth)
    : CWhiteboardRect(id, start, border, wxNullColour, lineWidth)
{
}

CWhiteboardRect::CWhiteboardRect(const std::string& id, const wxPoint& start, const wxColour& border,
                                 const wxColour& fill, int lineWidth)
    : CWhiteboardShape(id, start, border, fill, lineWidth)
{
    // Gives a new shape its minimum size before any end point has been set.
    NormalizeSize();
}

void CWhiteboardRect::SetEndPoint(const wxPoint& point)
{
    SpanTo(point);
}

void CWhiteboardRect::NormalizeSize()
{
    m_Size = wxSize(Normalized(m_Size.x), Normalized(m_Size.y));
}

wxRect CWhiteboardRect::GetDrawRect()
{
    // This changes the stored size, not just the result, which is why the method is not const and
    // drawing can alter the shape.
    NormalizeSize();
    // Widened to 64 bits so that neither the sums nor the absolute values can overflow. A start of
    // (50, 40) with size (-30, 1) is first normalised to (-30, 2), then gives the corner (20, 40)
    // with sides 30 and 2.
    const std::int64_t width = m_Size.x;
    const std::int64_t height = m_Size.y;
    return ClampedRect(std::int64_t(m_Start.x) + std::min<std::int64_t>(width, 0),
                       std::int64_t(m_Start.y) + std::min<std::int64_t>(height, 0), std::abs(width),
                       std::abs(height));
}

bool CWhiteboardRect::Draw(wxDC& dc)
{
    SelectPenAndBrush(dc);
    dc.DrawRectangle(GetDrawRect());
    return true;
}

wxRect CWhiteboardRect::GetBoundingRect() const
{
    return GetSpanRect();
}

std::unique_ptr<CWhiteboardShape> CWhiteboardRect::FinishClone(std::unique_ptr<CWhiteboardShape> copy) const
{
    // The cast is unchecked, so pass only copies of CWhiteboardRect or a class derived from it.
    // The geometry must be copied before the move, which shifts the copy so that it does not lie
    // exactly on its original.
    static_cast<CWhiteboardRect&>(*copy).CopyGeometry(*this);
    copy->MoveBy(wxPoint(10, 10));
    return copy;
}

std::unique_ptr<CWhiteboardShape> CWhiteboardRect::Clone(const std::string& newId) const
{
    // A derived class needs its own Clone; with this one its copy would turn into a plain
    // rectangle.
    return FinishClone(std::make_unique<CWhiteboardRect>(newId, m_Start, m_ForeColour, m_LineWidth));
}

CWhiteboardRectFilled::CWhiteboardRectFilled(const std::string& id, const wxPoint& start, const wxColour& border,
                                             const wxColour& fill, int lineWidth)
    : CWhiteboardRect(id, start, border, fill, lineWidth)
{
}

std::unique_ptr<CWhiteboardShape> CWhiteboardRectFilled::Clone(const std::string& newId) const
{
    // Passes the fill colour as well, which the plain rectangle's Clone leaves out.
    return FinishClone(
        std::make_unique<CWhiteboardRectFilled>(newId, m_Start, m_ForeColour, m_BackColour, m_LineWidth));
}

CWhiteboardEllipse::CWhiteboardEllipse(const std::string& id, const wxPoint& start, const wxColour& border,
                                       int lineWidth)
    : CWhiteboardRect(id, start, border, wxNullColour, lineWidth)
{
}

// Lets the filled ellipse hand its fill down while it shares this class's Draw.
CWhiteboardEllipse::CWhiteboardEllipse(const std::string& id, const wxPoint& start, const wxColour& border,
                                       const wxColour& fill, int lineWidth)
    : CWhiteboardRect(id, start, border, fill, lineWidth)
{
}

bool CWhiteboardEllipse::Draw(wxDC& dc)
{
    SelectPenAndBrush(dc);
    dc.DrawEllipse(GetDrawRect());
    return true;
}

std::unique_ptr<CWhiteboardShape> CWhiteboardEllipse::Clone(const std::string& newId) const
{
    return FinishClone(std::make_unique<CWhiteboardEllipse>(newId, m_Start, m_ForeColour, m_LineWidth));
}

CWhiteboardEllipseFilled::CWhiteboardEllipseFilled(const std::string& id, const wxPoint& start,
                                                   const wxColour& border, const wxColour& fill, int lineWidth)
    : CWhiteboardEllipse(id, start, border, fill, lineWidth)
{
}

std::unique_ptr<CWhiteboardShape> CWhiteboardEllipseFilled::Clone(const std::string& newId) const
{
    return FinishClone(
        std::make_unique<CWhiteboardEllipseFilled>(newId, m_Start, m_ForeColour, m_BackColour, m_LineWidth));
}

CWhiteboardLine::CWhiteboardLine(const std::string& id, const wxPoint& start, const wxColour& border, int lineWidth)
    : CWhiteboardRect(id, start, border, lineWidth)
{
}

bool CWhiteboardLine::Draw(wxDC& dc)
{
    SelectPenAndBrush(dc);
    // Only the local copy is moved, so the stored end point stays equal to the start. A line from
    // (7, 7) to (7, 7) is drawn to (8, 8); without this a zero-length line could show nothing.
    wxPoint end = m_End;
    if (end == m_Start)
        end = AddSaturated(end, wxPoint(1, 1));
    // Clamped one by one, since a line does not go through GetDrawRect and its ClampedRect.
    dc.DrawLine(ClampCoordinate(m_Start.x), ClampCoordinate(m_Start.y), ClampCoordinate(end.x),
                ClampCoordinate(end.y));
    return true;
}

std::unique_ptr<CWhiteboardShape> CWhiteboardLine::Clone(const std::string& newId) const
{
    return FinishClone(std::make_unique<CWhiteboardLine>(newId, m_Start, m_ForeColour, m_LineWidth));
}
