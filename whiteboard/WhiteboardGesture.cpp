/*
 * Turns presses, drags and releases into operations on the page. OnPress either acts at once or
 * enters a drag state through Begin, OnDrag applies the steps, and OnRelease completes the work
 * and calls End. The shape being drawn or moved is not stored here: it is the page's selected
 * shape, looked up again on each event, so it may vanish between two events. m_DragStart keeps the
 * press position for whole offsets and m_DragPos the last position seen for single steps.
 */
#include "whiteboard/WhiteboardGesture.h"

#include "whiteboard/WhiteboardCircle.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardGeometry.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardRect.h"
#include "whiteboard/WhiteboardText.h"

#include <wx/settings.h>

#include <memory>

namespace {

// The offset that leads from the second point to the first, saturated because two far-apart 32-bit
// coordinates can differ by more than an int holds.
wxPoint Difference(const wxPoint& to, const wxPoint& from)
{
    return wxPoint(SaturateToInt(std::int64_t(to.x) - from.x), SaturateToInt(std::int64_t(to.y) - from.y));
}

} // namespace

CWhiteboardGesture::CWhiteboardGesture(CWhiteboardPage& page, IWhiteboardGestureHost& host)
    : m_Page(page), m_Host(host), m_Font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT))
{
}

void CWhiteboardGesture::Begin(EDragState state)
{
    m_DragState = state;
    // A press can arrive while a gesture still holds the capture, such as a second button during
    // erasing. The flag keeps StartCapture and EndCapture paired.
    if (!m_Captured) {
        m_Captured = true;
        m_Host.StartCapture();
    }
}

void CWhiteboardGesture::End()
{
    // State and flag are reset before the host is called, so a call back into this class from
    // EndCapture finds an idle gesture with nothing to release. Calling End twice releases only
    // once.
    m_DragState = Idle;
    if (m_Captured) {
        m_Captured = false;
        m_Host.EndCapture();
    }
}

void CWhiteboardGesture::OnMouse(const CWhiteboardMouse& mouse)
{
    switch (mouse.m_Kind) {
    case CWhiteboardMouse::Down:
        OnPress(mouse);
        break;
    case CWhiteboardMouse::Up:
        OnRelease(mouse);
        break;
    case CWhiteboardMouse::Drag:
        OnDrag(mouse);
        break;
    case CWhiteboardMouse::Other:
        break;
    }
}

void CWhiteboardGesture::OnPress(const CWhiteboardMouse& mouse)
{
    // A second button while drawing throws the unfinished shape away; nothing was sent for it.
    if (m_DragState == Drawing) {
        if (CWhiteboardShape* shape = m_Page.GetSelected())
            m_Page.CancelShape(shape);
        End();
        return;
    }
    // The middle button opens the menu with any tool, the right one only with the select tool,
    // because with the drawing tools the right button swaps the colours.
    if (mouse.m_Button == CWhiteboardMouse::Middle ||
        (mouse.m_Button == CWhiteboardMouse::Right && m_Tool == WhiteboardToolSelect)) {
        if (CWhiteboardShape* hit = m_Page.FindShapeAt(mouse.m_Position)) {
            m_Page.SetSelected(hit);
            m_Host.ShowShapeMenu(mouse.m_WindowPosition);
        }
        return;
    }
    m_DragStart = m_DragPos = mouse.m_Position;
    // A press left of or above the page's origin starts nothing.
    if (mouse.m_Position.x < 0 || mouse.m_Position.y < 0)
        return;
    const bool left = mouse.m_Button == CWhiteboardMouse::Left;
    switch (m_Tool) {
    case WhiteboardToolSelect:
        // Only a hit begins a move; a press on empty space leaves the selection as it was.
        if (CWhiteboardShape* hit = m_Page.FindShapeAt(mouse.m_Position)) {
            m_Page.SetSelected(hit);
            Begin(Moving);
        }
        return;
    case WhiteboardToolRaise:
    case WhiteboardToolLower:
    case WhiteboardToolDuplicate:
        if (!left)
            return;
        if (CWhiteboardShape* hit = m_Page.FindShapeAt(mouse.m_Position)) {
            if (m_Tool == WhiteboardToolRaise)
                m_Page.RaiseShape(hit);
            else if (m_Tool == WhiteboardToolLower)
                m_Page.LowerShape(hit);
            else
                m_Page.DuplicateShape(hit);
        }
        return;
    case WhiteboardToolEraser:
        if (!left)
            return;
        // A shape chosen by an earlier menu is no part of erasing; letting go of it would end
        // the gesture.
        m_Page.SetSelected(nullptr);
        if (CWhiteboardShape* hit = m_Page.FindShapeAt(mouse.m_Position))
            m_Page.RemoveShape(hit);
        Begin(Erasing);
        return;
    case WhiteboardToolColourPicker:
        // Colours are taken only where a shape lies, but picking begins even on empty space, so
        // that a drag from there onto a shape still picks.
        if (m_Page.FindShapeAt(mouse.m_Position))
            m_Host.PickColour(m_Page.GetPixelColour(mouse.m_Position), mouse.m_LeftDown);
        Begin(Picking);
        return;
    default:
        StartShape(mouse);
        return;
    }
}

void CWhiteboardGesture::StartShape(const CWhiteboardMouse& mouse)
{
    // The right button draws with the two colours exchanged: with the default colours its border
    // is (255, 0, 0) and its fill (0, 0, 255).
    const bool swapped = mouse.m_Button == CWhiteboardMouse::Right;
    const wxColour border = swapped ? m_BackColour : m_ForeColour;
    const wxColour fill = swapped ? m_ForeColour : m_BackColour;
    if (m_Tool == WhiteboardToolText) {
        m_DragState = Idle;
        m_Host.OpenTextBox(m_DragStart, mouse.m_WindowPosition, border);
        return;
    }
    if (m_Tool == WhiteboardToolParagraph) {
        m_DragState = Idle;
        PlaceParagraph(border);
        return;
    }
    const wxPoint& at = mouse.m_Position;
    std::unique_ptr<CWhiteboardShape> shape;
    // Called only in the cases that create a shape, so an unknown tool code uses up no id.
    const auto id = [this] { return m_Page.NewShapeId(); };
    switch (m_Tool) {
    case WhiteboardToolRect:
        shape = std::make_unique<CWhiteboardRect>(id(), at, border, m_LineWidth);
        break;
    case WhiteboardToolRectFilled:
        shape = std::make_unique<CWhiteboardRectFilled>(id(), at, border, fill, m_LineWidth);
        break;
    case WhiteboardToolEllipse:
        // Shift counts at the press alone; pressing or letting go of it later does not change the
        // kind of shape.
        if (mouse.m_Shift)
            shape = std::make_unique<CWhiteboardCircle>(id(), at, border, m_LineWidth);
        else
            shape = std::make_unique<CWhiteboardEllipse>(id(), at, border, m_LineWidth);
        break;
    case WhiteboardToolEllipseFilled:
        if (mouse.m_Shift)
            shape = std::make_unique<CWhiteboardCircleFilled>(id(), at, border, fill, m_LineWidth);
        else
            shape = std::make_unique<CWhiteboardEllipseFilled>(id(), at, border, fill, m_LineWidth);
        break;
    case WhiteboardToolLine:
        shape = std::make_unique<CWhiteboardLine>(id(), at, border, m_LineWidth);
        break;
    case WhiteboardToolFreehand:
        shape = std::make_unique<CWhiteboardFreehand>(id(), at, border, m_LineWidth);
        break;
    default:
        return;
    }
    // Ownership passes to the page here, and a null result means there is no shape to draw, so no
    // gesture begins.
    CWhiteboardShape* added = m_Page.AddShape(std::move(shape));
    if (!added)
        return;
    // The selection must be set, because OnDrag and OnRelease find the new shape through it.
    m_Page.SetSelected(added);
    Begin(Drawing);
}

void CWhiteboardGesture::PlaceParagraph(const wxColour& colour)
{
    m_Page.PlaceShape(
        std::make_unique<CWhiteboardText>(m_Page.NewShapeId(), m_DragStart, m_Font, colour, m_ParagraphText));
}

void CWhiteboardGesture::OnRelease(const CWhiteboardMouse& mouse)
{
    if (m_DragState == Idle)
        return;
    // A move is completed in two parts. With a press at (10, 10), the last drag at (30, 10) and
    // the release at (35, 12), MoveShape gets the remaining (5, 2) and FinishMove the whole offset
    // (25, 2).
    CWhiteboardShape* shape = m_Page.GetSelected();
    if (m_DragState == Drawing && shape) {
        m_Page.SetShapeEndPoint(shape, mouse.m_Position);
        // The stroke must be finished before it is published, since an unfinished one writes no
        // points in its ToXml.
        if (m_Tool == WhiteboardToolFreehand)
            m_Page.SetShapeEndPoint(shape, wxPoint(-1, -1));
        m_Page.PublishShape(shape);
    } else if (m_DragState == Moving && shape) {
        // The release may come where no motion was reported: the shape catches up, so that here
        // and at the peers it lands at the same place.
        if (mouse.m_Position != m_DragPos)
            m_Page.MoveShape(shape, Difference(mouse.m_Position, m_DragPos));
        // A click that moved nothing neither sends a move nor takes the place of the last undo.
        if (mouse.m_Position != m_DragStart)
            m_Page.FinishMove(shape, Difference(mouse.m_Position, m_DragStart));
    }
    // Erasing and picking have nothing left to complete and simply end here.
    End();
}

void CWhiteboardGesture::OnDrag(const CWhiteboardMouse& mouse)
{
    if (m_DragState == Idle || mouse.m_Position == m_DragPos)
        return;
    // The old position is saved before it is overwritten, because the step passed to MoveShape
    // below is measured from it.
    const wxPoint previous = m_DragPos;
    m_DragPos = mouse.m_Position;
    switch (m_DragState) {
    case Erasing:
        if (CWhiteboardShape* hit = m_Page.FindShapeAt(mouse.m_Position))
            m_Page.RemoveShape(hit);
        return;
    case Picking:
        if (m_Page.FindShapeAt(mouse.m_Position))
            m_Host.PickColour(m_Page.GetPixelColour(mouse.m_Position), mouse.m_LeftDown);
        return;
    default:
        break;
    }
    CWhiteboardShape* shape = m_Page.GetSelected();
    // The page no longer has a selected shape, so there is nothing to go on drawing or moving.
    if (!shape) {
        End();
        return;
    }
    // Holding Alt while drawing shifts the whole unfinished shape instead of stretching it; after
    // Alt is released, stretching continues from the new place.
    if (m_DragState == Moving || mouse.m_Alt)
        m_Page.MoveShape(shape, Difference(mouse.m_Position, previous));
    else
        m_Page.SetShapeEndPoint(shape, mouse.m_Position);
}

void CWhiteboardGesture::OnCaptureLost()
{
    // Capture went elsewhere: there is nothing of ours to release.
    m_Captured = false;
    CWhiteboardShape* shape = m_Page.GetSelected();
    if (m_DragState == Drawing && shape) {
        m_Page.CancelShape(shape);
    } else if (m_DragState == Moving && shape) {
        // Undoes the steps made so far in one move: from a start of (10, 10) and a last position
        // of (30, 25) the offset is (-20, -15).
        m_Page.MoveShape(shape, Difference(m_DragStart, m_DragPos));
        m_Page.SetSelected(nullptr);
    }
    m_DragState = Idle;
}

void CWhiteboardGesture::OnSelectionDropped()
{
    // May run in the middle of another method here, which is why End can be repeated.
    End();
}
