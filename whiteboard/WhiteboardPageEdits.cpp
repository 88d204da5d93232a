// The local user's edits of a page, each told to the peers, and the single undo record.
#include "whiteboard/WhiteboardPage.h"

#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardNumbers.h"
#include "whiteboard/WhiteboardPageListener.h"

void CWhiteboardPage::FinishMove(CWhiteboardShape* shape, const wxPoint& offset)
{
    if (!shape)
        return;
    RecordUndo(UndoMoved, shape);
    m_UndoOffset = wxPoint(NegateSaturated(offset.x), NegateSaturated(offset.y));
    SendShapeCommand("Move", *shape, {{"MoveX", std::to_string(offset.x)}, {"MoveY", std::to_string(offset.y)}});
}

bool CWhiteboardPage::RemoveShape(CWhiteboardShape* shape)
{
    if (GetPosition(shape) < 0)
        return false;
    DropSelection(shape);
    if (m_Drawing == shape)
        m_Drawing = nullptr;
    RecordUndo(UndoRemoved, shape);
    const wxRect bounds = shape->GetBoundingRect();
    m_UndoRemoved = TakeOut(shape);
    Refresh(bounds);
    SendShapeCommand("Remove", *shape);
    ContentChanged();
    return true;
}

void CWhiteboardPage::DuplicateShape(CWhiteboardShape* shape)
{
    if (GetPosition(shape) < 0)
        return;
    const std::string id = NewShapeId();
    CWhiteboardShape* copy = Append(shape->Clone(id));
    if (!copy)
        return;
    m_Selected = copy;
    Refresh(copy->GetBoundingRect());
    RecordUndo(UndoCreated, copy);
    Refresh(shape->GetBoundingRect());
    ContentChanged();
    CXmlMessage command("Duplicate", "ID", shape->GetId());
    command.AddAttribute("NewID", id);
    SendCommand(command.ReleaseElement());
}

void CWhiteboardPage::RaiseShape(CWhiteboardShape* shape)
{
    Restack(shape, true);
}

void CWhiteboardPage::LowerShape(CWhiteboardShape* shape)
{
    Restack(shape, false);
}

void CWhiteboardPage::Restack(CWhiteboardShape* shape, bool toTop)
{
    const long position = GetPosition(shape);
    if (position < 0)
        return;
    RecordUndo(toTop ? UndoRaised : UndoLowered, shape);
    m_UndoListPos = position;
    std::unique_ptr<CWhiteboardShape> taken = TakeOut(shape);
    PutAt(toTop ? m_Shapes.size() : 0, std::move(taken));
    Refresh(shape->GetBoundingRect());
    SendShapeCommand(toTop ? "Front" : "Back", *shape);
}

void CWhiteboardPage::SetShapeFillColour(CWhiteboardShape* shape, const wxColour& colour)
{
    SetShapeColour(shape, colour, true);
}

void CWhiteboardPage::SetShapeBorderColour(CWhiteboardShape* shape, const wxColour& colour)
{
    SetShapeColour(shape, colour, false);
}

void CWhiteboardPage::SetShapeColour(CWhiteboardShape* shape, const wxColour& colour, bool fill)
{
    if (GetPosition(shape) < 0)
        return;
    const wxColour old = fill ? shape->GetFillColour() : shape->GetBorderColour();
    if (!ApplyShapeColour(shape, colour, fill))
        return;
    RecordUndo(fill ? UndoFillColour : UndoBorderColour, shape);
    m_UndoColour = old;
    SendShapeCommand(fill ? "BGColor" : "FGColor", *shape, {{"Color", ColourToStr(colour)}});
}

bool CWhiteboardPage::ApplyShapeColour(CWhiteboardShape* shape, const wxColour& colour, bool fill)
{
    if (!shape || !(fill ? shape->CarriesFillColour() : shape->CarriesBorderColour()))
        return false;
    if (fill)
        shape->SetFillColour(colour);
    else
        shape->SetBorderColour(colour);
    Refresh(shape->GetBoundingRect());
    return true;
}

void CWhiteboardPage::SetShapeLineWidth(CWhiteboardShape* shape, int width)
{
    if (GetPosition(shape) < 0 || !shape->CarriesLineWidth())
        return;
    const int oldWidth = shape->GetLineWidth();
    ApplyLineWidth(shape, width);
    SendShapeCommand("LineWidth", *shape, {{"LineWidth", std::to_string(shape->GetLineWidth())}});
    RecordUndo(UndoLineWidth, shape);
    m_UndoLineWidth = oldWidth;
}

void CWhiteboardPage::ApplyLineWidth(CWhiteboardShape* shape, int width)
{
    if (!shape || !shape->CarriesLineWidth())
        return;
    const wxRect oldBounds = shape->GetBoundingRect();
    const int oldWidth = shape->GetLineWidth();
    shape->SetLineWidth(width);
    // The wider of the two covers both.
    Refresh(shape->GetLineWidth() > oldWidth ? shape->GetBoundingRect() : oldBounds);
    ContentChanged();
}

void CWhiteboardPage::ResizeImage(CWhiteboardShape* shape, double ratio)
{
    auto* image = dynamic_cast<CWhiteboardImage*>(shape);
    if (!image || GetPosition(image) < 0)
        return;
    RecordUndo(UndoResized, image);
    m_UndoRatio = image->GetRatio();
    ApplyImageRatio(image, ratio);
    SendShapeCommand("Resize", *image, {{"Ratio", WriteWhiteboardRatio(image->GetRatio())}});
}

void CWhiteboardPage::ApplyImageRatio(CWhiteboardShape* shape, double ratio)
{
    auto* image = dynamic_cast<CWhiteboardImage*>(shape);
    if (image)
        Reshape(*image, [&] { image->SetRatio(ratio); });
}

void CWhiteboardPage::SetPageBackground(const wxColour& colour)
{
    CXmlMessage command("BackgroundColor");
    command.SetText(ColourToStr(colour));
    SendCommand(command.ReleaseElement());
    SetBackgroundColour(colour);
}

void CWhiteboardPage::ClearAll(bool send)
{
    // Whatever gesture runs ends, also one without a selected shape (erasing, picking colours).
    m_Selected = nullptr;
    m_Listener.OnSelectionDropped();
    ClearUndo();
    m_Shapes.clear();
    m_Index.clear();
    m_Drawing = nullptr;
    m_Background = *wxWHITE;
    m_Listener.RefreshPage();
    ContentChanged();
    if (!send)
        return;
    CXmlMessage command("ClearAll");
    command.SetText(std::string());
    SendCommand(command.ReleaseElement());
    m_Listener.DiscardTextBox();
}

void CWhiteboardPage::RecordUndo(EUndoKind kind, CWhiteboardShape* shape)
{
    ClearUndo();
    m_UndoKind = kind;
    m_UndoShape = shape;
}

void CWhiteboardPage::ClearUndo()
{
    // A removed shape kept only for the record goes with it.
    if (m_UndoRemoved && m_UndoRemoved.get() == m_UndoShape)
        m_UndoRemoved.reset();
    m_UndoShape = nullptr;
    m_UndoKind = UndoNone;
}

bool CWhiteboardPage::UndoEdit()
{
    if (!CanUndoEdit())
        return false;
    CWhiteboardShape* shape = m_UndoShape;
    switch (m_UndoKind) {
    case UndoCreated:
        return RemoveShape(shape);
    case UndoRemoved: {
        m_Listener.SendElement(BuildShapeMessage(*shape));
        if (CWhiteboardShape* existing = FindShape(shape->GetId())) {
            // A peer put a shape with this id back meanwhile; peers raise theirs on the "New",
            // and so does this page.
            m_UndoRemoved.reset();
            Append(TakeOut(existing));
            Refresh(existing->GetBoundingRect());
            m_UndoShape = existing;
        } else {
            Append(std::move(m_UndoRemoved));
            Refresh(shape->GetBoundingRect());
            ContentChanged();
        }
        m_UndoKind = UndoCreated;
        return true;
    }
    case UndoRaised:
    case UndoLowered: {
        SendShapeCommand("ListPos", *shape, {{"NewListPos", std::to_string(m_UndoListPos)}});
        InsertShapeAt(m_UndoListPos, TakeOut(shape));
        Refresh(shape->GetBoundingRect());
        m_UndoShape = nullptr;
        m_UndoKind = UndoNone;
        return true;
    }
    case UndoMoved:
        SendShapeCommand("Move", *shape,
                         {{"MoveX", std::to_string(m_UndoOffset.x)}, {"MoveY", std::to_string(m_UndoOffset.y)}});
        MoveShape(shape, m_UndoOffset);
        m_UndoOffset = wxPoint(NegateSaturated(m_UndoOffset.x), NegateSaturated(m_UndoOffset.y));
        return true;
    case UndoFillColour:
        SetShapeFillColour(shape, wxColour(m_UndoColour));
        return true;
    case UndoBorderColour:
        SetShapeBorderColour(shape, wxColour(m_UndoColour));
        return true;
    case UndoLineWidth:
        SetShapeLineWidth(shape, m_UndoLineWidth);
        return true;
    case UndoResized:
        ResizeImage(shape, m_UndoRatio);
        return true;
    default:
        return false;
    }
}
