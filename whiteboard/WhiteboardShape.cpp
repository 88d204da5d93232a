/*
 * Keeps the state that whiteboard shapes share and turns it into drawing tools, hit tests and the
 * "New" element, and rebuilds shapes from that element. Colours and line width go through setters
 * that refresh a cached pen and brush, which SelectPenAndBrush hands to the device context. SpanTo
 * stores the end point with a signed size, and GetSpanRect derives the enclosing rectangle from
 * it. ToXml and CreateFromXml are two halves of one format, so a change to the children or their
 * order in one needs the same change in the other.
 */
#include "whiteboard/WhiteboardShape.h"

#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "whiteboard/WhiteboardCircle.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardGeometry.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardNumbers.h"
#include "whiteboard/WhiteboardRect.h"
#include "whiteboard/WhiteboardScreen.h"
#include "whiteboard/WhiteboardText.h"

#include <wx/dc.h>

#include <cstdlib>

CWhiteboardShape::CWhiteboardShape(const std::string& id, const wxPoint& start, const wxColour& border,
                                   const wxColour& fill, int lineWidth)
    : m_Id(id), m_Start(start), m_End(start), m_ForeColour(border), m_Size(lineWidth, lineWidth),
      m_LineWidth(lineWidth)
{
    // Needs m_ForeColour and m_LineWidth, which the initialiser list has already set.
    // SetFillColour is virtual, but called from here it runs this class's version even when a
    // derived class overrides it.
    UpdatePen();
    SetFillColour(fill);
}

CWhiteboardShape::~CWhiteboardShape() = default;

std::unique_ptr<CXmlNode> CWhiteboardShape::ToXml() const
{
    // The children go out in the order CreateFromXml takes them. An unset fill cannot be told from
    // black once written.
    CXmlMessage element("New", "Type", GetTypeName());
    element.AddTextChild("ID", m_Id);
    element.AddIntChild("StartX", m_Start.x);
    element.AddIntChild("StartY", m_Start.y);
    element.AddIntChild("EndX", m_End.x);
    element.AddIntChild("EndY", m_End.y);
    element.AddTextChild("Fore", ColourToStr(m_ForeColour));
    element.AddTextChild("Back", ColourToStr(m_BackColour));
    element.AddIntChild("Width", m_LineWidth);
    return element.ReleaseElement();
}

bool CWhiteboardShape::HitTest(const wxPoint& point, const wxColour& pixel) const
{
    // The rectangle alone is not enough: a point inside it on a pixel of neither colour misses, so
    // clicks through an unfilled shape can reach what lies below.
    return GetBoundingRect().Contains(point) && (ColourMatches(pixel, m_BackColour) || ColourMatches(pixel, m_ForeColour));
}

bool CWhiteboardShape::MoveBy(const wxPoint& offset)
{
    // m_Size is the distance between the two points, so moving both leaves it valid. A class that
    // stores further points has to move those itself.
    m_Start = AddSaturated(m_Start, offset);
    m_End = AddSaturated(m_End, offset);
    return true;
}

void CWhiteboardShape::SetFillColour(const wxColour& colour)
{
    m_BackColour = colour;
    // The transparent brush leaves the interior unpainted, while m_BackColour stays unset so that
    // hit tests and ToXml still see "no fill".
    m_Brush = colour.IsOk() ? wxBrush(colour, wxBRUSHSTYLE_SOLID) : wxBrush(*wxWHITE, wxBRUSHSTYLE_TRANSPARENT);
}

void CWhiteboardShape::SetBorderColour(const wxColour& colour)
{
    m_ForeColour = colour;
    UpdatePen();
}

bool CWhiteboardShape::SetLineWidth(int width)
{
    // A width that is already negative is kept: a shape at -1 asked for 5 returns false and stays
    // at -1.
    if (m_LineWidth < 0 || width < 0)
        return false;
    m_LineWidth = width;
    UpdatePen();
    return true;
}

bool CWhiteboardShape::ColourMatches(const wxColour& pixel, const wxColour& colour)
{
    // GetRGB leaves out the alpha channel, so colours that differ only in opacity count as equal.
    if (GetWhiteboardDisplayDepth() >= 24)
        return colour.IsOk() && pixel.IsOk() && pixel.GetRGB() == colour.GetRGB();
    // Fewer bits per channel: the screen shows a nearby colour.
    const wxColour a = pixel.IsOk() ? pixel : *wxBLACK;
    const wxColour b = colour.IsOk() ? colour : *wxBLACK;
    // With 200;100;50 as the shape's colour, a pixel of 205;95;50 still matches and one of
    // 206;100;50 does not.
    return std::abs(a.Red() - b.Red()) <= 5 && std::abs(a.Green() - b.Green()) <= 5
           && std::abs(a.Blue() - b.Blue()) <= 5;
}

void CWhiteboardShape::CopyGeometry(const CWhiteboardShape& other)
{
    // The start is not copied, because Clone passes it to the new shape's constructor. That
    // constructor also sets the end to the start, so this has to run after it and before the copy
    // is moved.
    m_End = other.m_End;
    m_Size = other.m_Size;
}

void CWhiteboardShape::SelectPenAndBrush(wxDC& dc) const
{
    dc.SetPen(m_Pen);
    dc.SetBrush(m_Brush);
}

wxRect CWhiteboardShape::GetSpanRect() const
{
    const std::int64_t w = GetPenWidth();
    const std::int64_t width = m_Size.x;
    const std::int64_t height = m_Size.y;
    // The size is negative when the shape was dragged left or up, so min moves the origin to the
    // smaller edge. With start 10, size 20 and pen 2 the left edge is 10 - 3 = 7 and the width 20
    // + 4 + 1 = 25; with size -20 the left edge is -13 and the width again 25. The sums are 64-bit
    // because they can leave the range of int.
    return ClampedRect(std::int64_t(m_Start.x) + std::min<std::int64_t>(width, 0) - w - 1,
                       std::int64_t(m_Start.y) + std::min<std::int64_t>(height, 0) - w - 1,
                       std::abs(width) + 2 * w + 1, std::abs(height) + 2 * w + 1);
}

void CWhiteboardShape::SpanTo(const wxPoint& point)
{
    m_End = point;
    // Subtracted in 64 bits, since two ints can lie further apart than an int can hold. The sign
    // is kept and tells the direction of the drag.
    m_Size = wxSize(SaturateToInt(std::int64_t(point.x) - m_Start.x), SaturateToInt(std::int64_t(point.y) - m_Start.y));
}

void CWhiteboardShape::UpdatePen()
{
    // Has to run after each change of m_ForeColour or m_LineWidth; a direct assignment to either
    // would leave the old pen in use.
    m_Pen = m_ForeColour.IsOk() ? wxPen(m_ForeColour, GetPenWidth(), wxPENSTYLE_SOLID) : *wxTRANSPARENT_PEN;
}

namespace {

std::unique_ptr<CWhiteboardShape> ReadFreehand(CXmlMessage& reader, const std::string& id, const wxColour& border,
                                               int width)
{
    // x is taken in a statement of its own because C++ does not fix the order in which function
    // arguments are evaluated, and the children have to be taken in document order.
    const auto takePoint = [&reader] {
        const int x = ReadWhiteboardInt(reader.TakeChildText("x"));
        return wxPoint(x, ReadWhiteboardInt(reader.TakeChildText("y")));
    };
    auto stroke = std::make_unique<CWhiteboardFreehand>(id, takePoint(), border, width);
    // The first point went to the constructor; each further "x" starts another one. The loop ends
    // because takePoint consumes the child it tests for.
    while (reader.IsChildNamed("x"))
        stroke->SetEndPoint(takePoint());
    return stroke;
}

} // namespace

std::unique_ptr<CWhiteboardShape> CWhiteboardShape::CreateFromXml(const CXmlNode& element, long* listPos)
{
    // The reader only reads; it takes a mutable node.
    CXmlMessage reader(const_cast<CXmlNode*>(&element));
    const std::string type = reader.GetAttribute("Type");
    const std::string id = reader.TakeChildText("ID");
    long position = -1;
    if (reader.IsChildNamed("ListPos")) {
        const std::string value = reader.TakeChildText("ListPos");
        if (!value.empty())
            position = StrToLong(value, 0);
    }
    // Stored before the type is looked at, so the caller gets the position even when the result is
    // null.
    if (listPos)
        *listPos = position;
    wxPoint start;
    start.x = ReadWhiteboardInt(reader.TakeChildText("StartX"));
    start.y = ReadWhiteboardInt(reader.TakeChildText("StartY"));
    wxPoint end;
    end.x = ReadWhiteboardInt(reader.TakeChildText("EndX"));
    end.y = ReadWhiteboardInt(reader.TakeChildText("EndY"));
    const wxColour border = StrToColour(reader.TakeChildText("Fore"));
    const wxColour fill = StrToColour(reader.TakeChildText("Back"));
    const int width = ReadWhiteboardLineWidth(reader.TakeChildText("Width"));
    // These three are taken whatever the type is, as ToXml writes class-specific children after
    // the common ones. Freehand points come later still, so ReadFreehand can only run after these
    // reads.
    const std::string text = reader.TakeChildText("Text");
    const std::string font = reader.TakeChildText("Font");
    const std::string ratioText = reader.TakeChildText("ResizeRatio");

    std::unique_ptr<CWhiteboardShape> shape;
    // Only the filled classes receive `fill`: for the others "Back" holds the black that stands
    // for an unset colour, and passing it on would fill them.
    if (type == "Rect") {
        shape = std::make_unique<CWhiteboardRect>(id, start, border, width);
    } else if (type == "RectFilled") {
        shape = std::make_unique<CWhiteboardRectFilled>(id, start, border, fill, width);
    } else if (type == "Circle") {
        shape = std::make_unique<CWhiteboardCircle>(id, start, border, width);
    } else if (type == "CircleFilled") {
        shape = std::make_unique<CWhiteboardCircleFilled>(id, start, border, fill, width);
    } else if (type == "Ellipse") {
        shape = std::make_unique<CWhiteboardEllipse>(id, start, border, width);
    } else if (type == "EllipseFilled") {
        shape = std::make_unique<CWhiteboardEllipseFilled>(id, start, border, fill, width);
    } else if (type == "Line") {
        shape = std::make_unique<CWhiteboardLine>(id, start, border, width);
    } else if (type == "Freehand") {
        shape = ReadFreehand(reader, id, border, width);
    } else if (type == "Text") {
        shape = std::make_unique<CWhiteboardText>(id, start, StrToFont(font), border, text);
    } else if (type == "Image") {
        // The ratio is a percentage: 250 gives the factor 2.5, while 0 or 1001 falls back to 100
        // and gives 1.
        long percent = StrToLong(ratioText, 0);
        if (percent < 1 || percent > 1000)
            percent = 100;
        shape = std::make_unique<CWhiteboardImage>(id, start, ImageFromHex(text), percent * 0.01);
    } else {
        return nullptr;
    }
    // The constructors know only the start point, so the extent arrives here. A text ignores the
    // call and gets its size from measuring.
    shape->SetEndPoint(end);
    return shape;
}
