#pragma once
// One thing drawn on a whiteboard page. A shape keeps its object id (the same on every peer, made
// once by the peer that creates it), its geometry in page pixels (x right, y down) and its colours,
// draws itself on any device context, answers hit tests, and writes itself as the "New" element
// that both creates it on the peers and records it in object files; CreateFromXml reads that
// element back. The page owns its shapes and changes them through its own operations, so that
// repaints follow every change.
//
// The unset colour (wxNullColour) stands for "no fill"; it is written as 0;0;0.
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/pen.h>

#include <cstdint>
#include <memory>
#include <string>

class CXmlNode;
class wxDC;

class CWhiteboardShape
{
public:
    virtual ~CWhiteboardShape();
    CWhiteboardShape(const CWhiteboardShape&) = delete;
    CWhiteboardShape& operator=(const CWhiteboardShape&) = delete;

    // The "New" element: "Type" and the common fields; classes add theirs.
    virtual std::unique_ptr<CXmlNode> ToXml() const;
    // The user dragged to the point, or a peer reports the end point.
    virtual void SetEndPoint(const wxPoint& point) = 0;
    // Whether the point hits the shape; `pixel` is the colour drawn at the point.
    virtual bool HitTest(const wxPoint& point, const wxColour& pixel) const;
    virtual bool Draw(wxDC& dc) = 0;
    // Encloses everything Draw paints.
    virtual wxRect GetBoundingRect() const = 0;
    // A copy of the same class under the new id, 10 pixels right and down.
    virtual std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const = 0;
    virtual bool MoveBy(const wxPoint& offset);
    virtual void SetFillColour(const wxColour& colour);
    virtual void SetBorderColour(const wxColour& colour);
    // False, changing nothing, when the current or the new width is negative.
    virtual bool SetLineWidth(int width);
    // The "Type" text of the class.
    virtual std::string GetTypeName() const = 0;
    // Whether the class's "New" element carries its fill, its border colour and its line width
    // (readers take no fill for the unfilled classes, no width for texts and pictures and no
    // colour for pictures). The page refuses a change to a value that is not carried: a resent
    // page would lose it and the peers would see different pages.
    virtual bool CarriesFillColour() const { return false; }
    virtual bool CarriesBorderColour() const { return true; }
    virtual bool CarriesLineWidth() const { return true; }

    const std::string& GetId() const { return m_Id; }
    const wxPoint& GetStart() const { return m_Start; }
    const wxPoint& GetEnd() const { return m_End; }
    const wxSize& GetSize() const { return m_Size; }
    wxColour GetBorderColour() const { return m_ForeColour; }
    wxColour GetFillColour() const { return m_BackColour; }
    int GetLineWidth() const { return m_LineWidth; }

    // At 24 bits and more the colours must be equal (an unset colour equals no pixel); below, each
    // of red, green and blue may differ by 5 (an unset colour counts as black).
    static bool ColourMatches(const wxColour& pixel, const wxColour& colour);

    // Rebuilds a shape from its "New" element; null for a "Type" that names no class. Children are
    // read in the order ToXml writes them, an absent one skipped. `listPos` receives the "ListPos"
    // child (-1 when absent or empty). Line widths above the largest a user can choose read as that.
    static std::unique_ptr<CWhiteboardShape> CreateFromXml(const CXmlNode& element, long* listPos = nullptr);

protected:
    CWhiteboardShape(const std::string& id, const wxPoint& start, const wxColour& border, const wxColour& fill,
                     int lineWidth);

    // Copies the end point and size of another shape (Clone).
    void CopyGeometry(const CWhiteboardShape& other);
    // The solid pen of the border colour and width, then the fill brush.
    void SelectPenAndBrush(wxDC& dc) const;
    // The width as drawn; a negative width from outside draws as the thinnest line.
    int GetPenWidth() const { return m_LineWidth > 0 ? m_LineWidth : 0; }
    // The bounding rectangle of a shape spanning m_Start and m_Start + m_Size, widened by the pen.
    wxRect GetSpanRect() const;
    // Sets m_End to the point and m_Size to the point minus m_Start.
    void SpanTo(const wxPoint& point);
    // The pen follows the border colour and the line width.
    void UpdatePen();

    std::string m_Id;
    wxPoint m_Start;
    wxPoint m_End;
    wxColour m_ForeColour;
    wxColour m_BackColour;
    wxSize m_Size;
    int m_LineWidth = 0;

private:
    wxPen m_Pen;
    wxBrush m_Brush;
};
