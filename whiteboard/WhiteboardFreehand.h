#pragma once
// A freehand stroke: its points in drawing order, the first drawn as a small filled circle and each
// later one joined to the one before. The point (-1, -1) finishes the stroke; a finished stroke
// takes no more points. m_Start and m_End hold the smallest and largest coordinates of the points.
#include "whiteboard/WhiteboardRect.h"

#include <vector>

class CWhiteboardFreehand : public CWhiteboardRect
{
public:
    CWhiteboardFreehand(const std::string& id, const wxPoint& firstPoint, const wxColour& border, int lineWidth);

    // Only a finished stroke writes its points, followed by "-1", "-1".
    std::unique_ptr<CXmlNode> ToXml() const override;
    // Adds the point, or finishes the stroke at (-1, -1).
    void SetEndPoint(const wxPoint& point) override;
    // Every piece, finished or not, so that a repaint during a stroke loses nothing.
    bool Draw(wxDC& dc) override;
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    // The points move with the start; the end point stays as it was written.
    bool MoveBy(const wxPoint& offset) override;
    // Only a negative new width is refused.
    bool SetLineWidth(int width) override;
    std::string GetTypeName() const override { return "Freehand"; }

    bool IsFinished() const { return m_Finished; }
    const std::vector<wxPoint>& GetPoints() const { return m_Points; }
    // Live drawing: only the newest piece (the line from the second-newest point, or the first
    // point's circle), and the area it covers.
    void DrawNewestPiece(wxDC& dc) const;
    wxRect GetNewestPieceRect() const;

private:
    void AddPoint(const wxPoint& point);
    void DrawPoint(wxDC& dc, const wxPoint& point) const;

    bool m_Finished = false;
    std::vector<wxPoint> m_Points;
};
