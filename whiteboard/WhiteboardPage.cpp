#include "whiteboard/WhiteboardPage.h"

#include "core/XmlDocument.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardGeometry.h"
#include "whiteboard/WhiteboardPageListener.h"
#include "whiteboard/WhiteboardText.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/time.h>

#include <algorithm>

CWhiteboardPage::CWhiteboardPage(IWhiteboardPageListener& listener, const std::string& username,
                                 const std::string& whiteboardId, int pageNumber, wxDC* textMeasurer)
    : m_Listener(listener), m_Username(username), m_WhiteboardId(whiteboardId), m_PageNumber(pageNumber),
      m_Clock([] { return static_cast<std::int64_t>(wxGetLocalTime()); }), m_Background(*wxWHITE),
      m_Measurer(textMeasurer)
{
}

CWhiteboardPage::~CWhiteboardPage() = default;

void CWhiteboardPage::SetClock(std::function<std::int64_t()> clock)
{
    m_Clock = std::move(clock);
}

long CWhiteboardPage::GetPosition(const CWhiteboardShape* shape) const
{
    for (std::size_t i = 0; i < m_Shapes.size(); ++i)
        if (m_Shapes[i].get() == shape)
            return static_cast<long>(i);
    return -1;
}

CWhiteboardShape* CWhiteboardPage::FindShape(const std::string& id) const
{
    const auto found = m_Index.find(id);
    return found == m_Index.end() ? nullptr : found->second;
}

wxColour CWhiteboardPage::GetPixelColour(const wxPoint& point)
{
    // Cairo fills a surface of a single pixel wrongly without antialiasing; a few pixels are
    // drawn and the first is read.
    wxBitmap pixel(4, 4, 24);
    {
        wxMemoryDC dc(pixel);
        // Exact colours: a blended edge pixel would match neither the shape nor the page.
        if (wxGraphicsContext* context = dc.GetGraphicsContext())
            context->SetAntialiasMode(wxANTIALIAS_NONE);
        dc.SetBackground(wxBrush(m_Background));
        dc.Clear();
        dc.SetDeviceOrigin(-ClampCoordinate(point.x), -ClampCoordinate(point.y));
        const wxRect area(point, wxSize(1, 1));
        DrawAll(dc, &area);
    }
    const wxImage image = pixel.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

CWhiteboardShape* CWhiteboardPage::FindShapeAt(const wxPoint& point)
{
    const wxColour pixel = GetPixelColour(point);
    for (auto shape = m_Shapes.rbegin(); shape != m_Shapes.rend(); ++shape)
        if ((*shape)->HitTest(point, pixel))
            return shape->get();
    return nullptr;
}

void CWhiteboardPage::SetBackgroundColour(const wxColour& colour)
{
    m_Background = colour;
    m_Listener.RefreshPage();
}

std::string CWhiteboardPage::NewShapeId()
{
    const std::string prefix = m_Username + "|" + std::to_string(m_PageNumber) + "|";
    const std::string time = "|" + std::to_string(m_Clock());
    // A peer may have sent an id that this page would make; the counter moves past it.
    while (true) {
        std::string id = prefix + std::to_string(m_IdCounter++) + time;
        if (!FindShape(id) && !(m_UndoShape && m_UndoShape->GetId() == id))
            return id;
    }
}

CWhiteboardShape* CWhiteboardPage::Append(std::unique_ptr<CWhiteboardShape> shape)
{
    return PutAt(m_Shapes.size(), std::move(shape));
}

CWhiteboardShape* CWhiteboardPage::PutAt(std::size_t position, std::unique_ptr<CWhiteboardShape> shape)
{
    if (!shape || m_Index.count(shape->GetId()))
        return nullptr;
    CWhiteboardShape* added = shape.get();
    m_Index.emplace(added->GetId(), added);
    if (m_ContentValid) {
        const wxRect bounds = added->GetBoundingRect();
        m_ContentSize.x = std::max(m_ContentSize.x, bounds.x + bounds.width);
        m_ContentSize.y = std::max(m_ContentSize.y, bounds.y + bounds.height);
    }
    m_Shapes.insert(m_Shapes.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_Shapes.size())),
                    std::move(shape));
    return added;
}

CWhiteboardShape* CWhiteboardPage::InsertShapeAt(long position, std::unique_ptr<CWhiteboardShape> shape)
{
    const auto count = static_cast<long>(m_Shapes.size());
    return PutAt(position >= 0 && position <= count ? static_cast<std::size_t>(position) : 0, std::move(shape));
}

std::unique_ptr<CWhiteboardShape> CWhiteboardPage::TakeOut(CWhiteboardShape* shape)
{
    const long position = GetPosition(shape);
    if (position < 0)
        return nullptr;
    std::unique_ptr<CWhiteboardShape> taken = std::move(m_Shapes[static_cast<std::size_t>(position)]);
    m_Shapes.erase(m_Shapes.begin() + position);
    m_Index.erase(taken->GetId());
    m_ContentValid = false;
    return taken;
}

void CWhiteboardPage::Measure(CWhiteboardShape& shape)
{
    auto* text = dynamic_cast<CWhiteboardText*>(&shape);
    if (!text)
        return;
    if (!m_Measurer) {
        m_MeasurerBitmap = wxBitmap(1, 1, 24);
        m_OwnMeasurer = std::make_unique<wxMemoryDC>(m_MeasurerBitmap);
        m_Measurer = m_OwnMeasurer.get();
    }
    text->Measure(*m_Measurer);
}

void CWhiteboardPage::Refresh(const wxRect& area)
{
    m_Listener.RefreshArea(area);
}

void CWhiteboardPage::ContentChanged()
{
    m_ContentValid = false;
    m_Listener.OnContentChanged();
}

void CWhiteboardPage::DropSelection(const CWhiteboardShape* shape)
{
    if (!m_Selected || (shape && m_Selected != shape))
        return;
    m_Selected = nullptr;
    m_Listener.OnSelectionDropped();
}

CWhiteboardShape* CWhiteboardPage::AddShape(std::unique_ptr<CWhiteboardShape> shape)
{
    if (!shape)
        return nullptr;
    Measure(*shape);
    CWhiteboardShape* added = Append(std::move(shape));
    if (!added)
        return nullptr;
    m_Drawing = added;
    Refresh(added->GetBoundingRect());
    m_Listener.OnContentChanged();
    return added;
}

void CWhiteboardPage::CancelShape(CWhiteboardShape* shape)
{
    if (GetPosition(shape) >= 0)
        DeleteShape(shape);
}

void CWhiteboardPage::DeleteShape(CWhiteboardShape* shape)
{
    DropSelection(shape);
    if (m_UndoShape == shape)
        ClearUndo();
    if (m_Drawing == shape)
        m_Drawing = nullptr;
    const wxRect bounds = shape->GetBoundingRect();
    TakeOut(shape);
    Refresh(bounds);
    ContentChanged();
}

void CWhiteboardPage::Reshape(CWhiteboardShape& shape, const std::function<void()>& change)
{
    Refresh(shape.GetBoundingRect());
    change();
    Refresh(shape.GetBoundingRect());
    ContentChanged();
}

void CWhiteboardPage::SetShapeEndPoint(CWhiteboardShape* shape, const wxPoint& point)
{
    if (!shape)
        return;
    if (auto* stroke = dynamic_cast<CWhiteboardFreehand*>(shape)) {
        // Only the newest piece is new on the screen.
        stroke->SetEndPoint(point);
        Refresh(stroke->GetNewestPieceRect());
        ContentChanged();
    } else {
        Reshape(*shape, [&] { shape->SetEndPoint(point); });
    }
}

void CWhiteboardPage::MoveShape(CWhiteboardShape* shape, const wxPoint& offset)
{
    if (shape)
        Reshape(*shape, [&] { shape->MoveBy(offset); });
}

void CWhiteboardPage::PublishShape(CWhiteboardShape* shape)
{
    if (!shape)
        return;
    if (m_Drawing == shape)
        m_Drawing = nullptr;
    m_Listener.SendElement(BuildShapeMessage(*shape));
    RecordUndo(UndoCreated, shape);
}

CWhiteboardShape* CWhiteboardPage::PlaceShape(std::unique_ptr<CWhiteboardShape> shape)
{
    CWhiteboardShape* placed = AddShape(std::move(shape));
    if (!placed)
        return nullptr;
    m_Selected = placed;
    PublishShape(placed);
    return placed;
}

void CWhiteboardPage::DrawAll(wxDC& dc, const wxRect* area)
{
    for (const auto& shape : m_Shapes)
        if (!area || area->Intersects(shape->GetBoundingRect()))
            shape->Draw(dc);
    // Drawing measures texts again, on a device that may differ from the measuring one.
    m_ContentValid = false;
}

wxSize CWhiteboardPage::GetContentSize() const
{
    if (!m_ContentValid) {
        m_ContentSize = wxSize(0, 0);
        for (const auto& shape : m_Shapes) {
            const wxRect bounds = shape->GetBoundingRect();
            m_ContentSize.x = std::max(m_ContentSize.x, bounds.x + bounds.width);
            m_ContentSize.y = std::max(m_ContentSize.y, bounds.y + bounds.height);
        }
        m_ContentValid = true;
    }
    return m_ContentSize;
}
