/*
 * Keeps a circle as a centre and a whole-number radius, and derives its drawing and bounding
 * rectangles from them. Sums are done in 64 bits and brought back into int range at the end, so
 * extreme coordinates cannot overflow. Both Clone methods build their own type and leave the rest
 * to FinishClone.
 */
#include "whiteboard/WhiteboardCircle.h"

#include "whiteboard/WhiteboardGeometry.h"

#include <wx/dc.h>

#include <cmath>

CWhiteboardCircle::CWhiteboardCircle(const std::string& id, const wxPoint& centre, const wxColour& border,
                                     int lineWidth)
    : CWhiteboardCircle(id, centre, border, wxNullColour, lineWidth)
{
}

CWhiteboardCircle::CWhiteboardCircle(const std::string& id, const wxPoint& centre, const wxColour& border,
                                     const wxColour& fill, int lineWidth)
    : CWhiteboardShape(id, centre, border, fill, lineWidth)
{
}

void CWhiteboardCircle::SetEndPoint(const wxPoint& point)
{
    SpanTo(point);
    if (m_Size.x == 0)
        m_Size.x = 1;
    if (m_Size.y == 0)
        m_Size.y = 1;
    // From the exact differences: the saturated size would shorten a radius across the whole range.
    double dx = double(std::int64_t(point.x) - m_Start.x);
    double dy = double(std::int64_t(point.y) - m_Start.y);
    // Replacing 0 by 1 keeps the radius at least 1: an end point on the centre gives the root of
    // 2, cut to 1. It does not lengthen a straight drag: 0 across and 5 down gives the root of 26,
    // still 5.
    if (dx == 0)
        dx = 1;
    if (dy == 0)
        dy = 1;
    m_Radius = SaturateToInt(static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy)));
}

bool CWhiteboardCircle::Draw(wxDC& dc)
{
    SelectPenAndBrush(dc);
    const std::int64_t r = m_Radius;
    dc.DrawEllipse(ClampedRect(std::int64_t(m_Start.x) - r, std::int64_t(m_Start.y) - r, 2 * r, 2 * r));
    return true;
}

wxRect CWhiteboardCircle::GetBoundingRect() const
{
    // The pen's full width is added on each side: centre (50, 50), radius 10 and pen 2 give a
    // reach of 12, so a square of 24 from (38, 38).
    const std::int64_t reach = std::int64_t(GetPenWidth()) + m_Radius;
    return ClampedRect(std::int64_t(m_Start.x) - reach, std::int64_t(m_Start.y) - reach, 2 * reach, 2 * reach);
}

std::unique_ptr<CWhiteboardShape> CWhiteboardCircle::FinishClone(std::unique_ptr<CWhiteboardCircle> copy) const
{
    // The constructors leave the radius at 1, so it is copied here. The shift by 10 keeps the copy
    // from lying exactly over the original.
    copy->m_Radius = m_Radius;
    copy->CopyGeometry(*this);
    copy->MoveBy(wxPoint(10, 10));
    return copy;
}

std::unique_ptr<CWhiteboardShape> CWhiteboardCircle::Clone(const std::string& newId) const
{
    return FinishClone(std::make_unique<CWhiteboardCircle>(newId, m_Start, m_ForeColour, m_LineWidth));
}

CWhiteboardCircleFilled::CWhiteboardCircleFilled(const std::string& id, const wxPoint& centre,
                                                 const wxColour& border, const wxColour& fill, int lineWidth)
    : CWhiteboardCircle(id, centre, border, fill, lineWidth)
{
}

std::unique_ptr<CWhiteboardShape> CWhiteboardCircleFilled::Clone(const std::string& newId) const
{
    return FinishClone(
        std::make_unique<CWhiteboardCircleFilled>(newId, m_Start, m_ForeColour, m_BackColour, m_LineWidth));
}
