/*
 * Keeps a pen stroke as a growing list of points and draws it as joined lines. Points come one at
 * a time through SetEndPoint and widen the box in m_Start and m_Size, until (-1, -1) closes the
 * stroke and lets ToXml write it out. The list keeps unclamped coordinates; they are clamped only
 * when drawn or turned into a rectangle. Draw paints the whole stroke, while DrawNewestPiece and
 * GetNewestPieceRect deal with the last segment alone.
 */
#include "whiteboard/WhiteboardFreehand.h"

#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "whiteboard/WhiteboardGeometry.h"

#include <wx/dc.h>

namespace {

const wxPoint FinishPoint(-1, -1);

wxPoint DrawPosition(const wxPoint& point)
{
    return wxPoint(ClampCoordinate(point.x), ClampCoordinate(point.y));
}

} // namespace

CWhiteboardFreehand::CWhiteboardFreehand(const std::string& id, const wxPoint& firstPoint, const wxColour& border,
                                         int lineWidth)
    : CWhiteboardRect(id, firstPoint, border, lineWidth)
{
    // The first point is a point even when it is (-1, -1): a stroke always has one.
    m_Points.push_back(firstPoint);
    SpanTo(firstPoint);
}

std::unique_ptr<CXmlNode> CWhiteboardFreehand::ToXml() const
{
    std::unique_ptr<CXmlNode> node = CWhiteboardShape::ToXml();
    if (!m_Finished)
        return node;
    CXmlMessage element(node.get());
    for (const wxPoint& point : m_Points) {
        element.AddIntChild("x", point.x);
        element.AddIntChild("y", point.y);
    }
    // The closing pair is what finishes a stroke when the written pairs are fed back through
    // SetEndPoint.
    element.AddIntChild("x", FinishPoint.x);
    element.AddIntChild("y", FinishPoint.y);
    return node;
}

void CWhiteboardFreehand::SetEndPoint(const wxPoint& point)
{
    AddPoint(point);
}

void CWhiteboardFreehand::AddPoint(const wxPoint& point)
{
    if (m_Finished)
        return;
    // Both coordinates must match: (-1, 5) is an ordinary point of the stroke.
    if (point == FinishPoint) {
        m_Finished = true;
        return;
    }
    m_Points.push_back(point);
    // The extent is taken from the start and size, which a move keeps true, rather than from the
    // end point, which a move leaves where it was.
    const wxPoint extentEnd(SaturateToInt(std::int64_t(m_Start.x) + m_Size.x),
                            SaturateToInt(std::int64_t(m_Start.y) + m_Size.y));
    // extentEnd has to be computed before this line changes m_Start. With start (10, 10), size
    // (20, 5) and new point (4, 40), extentEnd is (30, 15), the start becomes (4, 10) and SpanTo
    // gets (30, 40).
    m_Start = wxPoint(std::min(m_Start.x, point.x), std::min(m_Start.y, point.y));
    SpanTo(wxPoint(std::max(extentEnd.x, point.x), std::max(extentEnd.y, point.y)));
}

void CWhiteboardFreehand::DrawPoint(wxDC& dc, const wxPoint& point) const
{
    // The point's own filled circle of radius 1, in the stroke's colour.
    dc.SetBrush(wxBrush(m_ForeColour.IsOk() ? m_ForeColour : *wxBLACK));
    const wxPoint at = DrawPosition(point);
    dc.DrawEllipse(at.x - 1, at.y - 1, 2, 2);
}

bool CWhiteboardFreehand::Draw(wxDC& dc)
{
    SelectPenAndBrush(dc);
    DrawPoint(dc, m_Points.front());
    // A single point has no line to draw; its circle is the whole picture.
    if (m_Points.size() < 2)
        return true;
    std::vector<wxPoint> points;
    points.reserve(m_Points.size());
    for (const wxPoint& point : m_Points)
        points.push_back(DrawPosition(point));
    dc.DrawLines(static_cast<int>(points.size()), points.data());
    return true;
}

void CWhiteboardFreehand::DrawNewestPiece(wxDC& dc) const
{
    SelectPenAndBrush(dc);
    if (m_Points.size() < 2) {
        DrawPoint(dc, m_Points.front());
        return;
    }
    const wxPoint from = DrawPosition(m_Points[m_Points.size() - 2]);
    const wxPoint to = DrawPosition(m_Points.back());
    dc.DrawLine(from, to);
}

wxRect CWhiteboardFreehand::GetNewestPieceRect() const
{
    const wxPoint& to = m_Points.back();
    const wxPoint& from = m_Points.size() < 2 ? to : m_Points[m_Points.size() - 2];
    // The margin covers the pen's thickness and the first point's circle. For a segment from (10,
    // 10) to (14, 8) and a pen width of 4, reach is 5 and the rectangle is (5, 3) with size 15 by
    // 13.
    const std::int64_t reach = std::int64_t(GetPenWidth()) + 1;
    const std::int64_t left = std::min(from.x, to.x);
    const std::int64_t top = std::min(from.y, to.y);
    return ClampedRect(left - reach, top - reach, std::max(from.x, to.x) - left + 2 * reach + 1,
                       std::max(from.y, to.y) - top + 2 * reach + 1);
}

std::unique_ptr<CWhiteboardShape> CWhiteboardFreehand::Clone(const std::string& newId) const
{
    auto copy = std::make_unique<CWhiteboardFreehand>(newId, m_Points.front(), m_ForeColour, m_LineWidth);
    for (std::size_t i = 1; i < m_Points.size(); ++i)
        copy->AddPoint(m_Points[i]);
    // The copy is finished even if this stroke is not, so it takes no more points and its ToXml
    // writes them.
    copy->AddPoint(FinishPoint);
    copy->MoveBy(wxPoint(10, 10));
    return copy;
}

bool CWhiteboardFreehand::MoveBy(const wxPoint& offset)
{
    // m_Size stays as it is, so start plus size still gives the extent that AddPoint builds on.
    m_Start = AddSaturated(m_Start, offset);
    for (wxPoint& point : m_Points)
        point = AddSaturated(point, offset);
    return true;
}

bool CWhiteboardFreehand::SetLineWidth(int width)
{
    if (width < 0)
        return false;
    m_LineWidth = width;
    UpdatePen();
    return true;
}
