#pragma once
// One whiteboard page without its window: the shapes in stacking order (bottom first) with an index
// by object id, the page colour, the counter of new object ids, the commands exchanged with peers,
// the local edits with their single undo record, and drawing. The window (the page control) wraps
// it: it turns mouse gestures into the calls below, paints with DrawAll and passes the peers'
// "Whiteboard" elements to ApplyCommand. The page reports through IWhiteboardPageListener
// (whiteboard/WhiteboardPageListener.h): elements to send, areas to repaint, the end of a gesture.
//
// Every change to a shape on the page goes through the page's operations, so that repaints, the
// content size and the undo record follow. Object ids are unique on a page: a "New" for an id that
// is there raises that shape, a "Duplicate" whose new id is there adds nothing, and NewShapeId never
// gives an id in use. Pointers to shapes stay valid while the shape is on the page (or kept by the
// undo record); a shape that leaves the page for good is deleted.
//
// Text shapes are measured as soon as they join the page, with the device given (a memory device of
// the page's own when none is).
#include "whiteboard/WhiteboardShape.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CXmlNode;
class IWhiteboardPageListener;
class wxDC;
class wxMemoryDC;

class CWhiteboardPage
{
public:
    // The undo record's kinds.
    enum EUndoKind : int
    {
        UndoNone = -1,
        UndoCreated = 0,
        UndoRemoved = 1,
        UndoRaised = 2,
        UndoLowered = 3,
        UndoMoved = 4,
        UndoFillColour = 5,
        UndoBorderColour = 6,
        UndoLineWidth = 7,
        UndoResized = 8,
    };

    // `username` goes into new object ids; `whiteboardId` and `pageNumber` (from 1) into every
    // element sent. `textMeasurer` is not owned and must outlive the page.
    CWhiteboardPage(IWhiteboardPageListener& listener, const std::string& username, const std::string& whiteboardId,
                    int pageNumber, wxDC* textMeasurer = nullptr);
    ~CWhiteboardPage();
    CWhiteboardPage(const CWhiteboardPage&) = delete;
    CWhiteboardPage& operator=(const CWhiteboardPage&) = delete;

    // The local time in seconds since 1970 that goes into object ids (the library's local time
    // unless set).
    void SetClock(std::function<std::int64_t()> clock);

    int GetPageNumber() const { return m_PageNumber; }
    const std::string& GetWhiteboardId() const { return m_WhiteboardId; }
    bool IsEmpty() const { return m_Shapes.empty(); }
    std::size_t GetShapeCount() const { return m_Shapes.size(); }
    // By position in the stacking order, 0 at the bottom.
    CWhiteboardShape* GetShape(std::size_t position) const { return m_Shapes[position].get(); }
    // The shape's position in the stacking order; -1 when it is not on the page.
    long GetPosition(const CWhiteboardShape* shape) const;
    // The shape with that object id (compared exactly), or null.
    CWhiteboardShape* FindShape(const std::string& id) const;
    // The top-most shape hit at the point by what is drawn there (drawn off-screen), or null.
    CWhiteboardShape* FindShapeAt(const wxPoint& point);
    // The colour drawn at the point: the page colour and the shapes over it.
    wxColour GetPixelColour(const wxPoint& point);
    const wxColour& GetBackgroundColour() const { return m_Background; }
    // Only here; SetPageBackground also tells the peers.
    void SetBackgroundColour(const wxColour& colour);

    // Username, page number, counter and local time, joined with "|" so that no two differ only
    // in where one part ends (ids are opaque to peers, which only compare them).
    std::string NewShapeId();

    // ---- Commands of peers ----
    // Applies the first child of a "Whiteboard" element; the rest is ignored. False after "Remove"
    // and "ClearAll", true otherwise (also for unknown commands and unknown ids): whether the window
    // alerts the user.
    bool ApplyCommand(const CXmlNode& whiteboard);
    // Applies one command element ("New", "Move", ...), as object files do for each child of a page.
    bool ApplyCommandElement(const CXmlNode& command);
    // Sends "BackgroundColor", then "New" for every shape from the bottom up.
    void SendAll();
    // The page element of object files: "Page" = "*" (one page) or the number, "BackgroundColor",
    // and the "New" element of every shape from the bottom up.
    std::unique_ptr<CXmlNode> PageToXml(bool onePage) const;
    // A "Whiteboard" element holding the shape's "New".
    std::unique_ptr<CXmlNode> BuildShapeMessage(const CWhiteboardShape& shape) const;
    // Puts a shape at a position of the stacking order: on top when the position equals the number
    // of shapes, before the shape at that position, or at the bottom for one that names none. Null,
    // the shape dropped, when its id is in use.
    CWhiteboardShape* InsertShapeAt(long position, std::unique_ptr<CWhiteboardShape> shape);

    // ---- Gestures of the local user ----
    // The shape being drawn or moved, or the one the last context menu was for.
    CWhiteboardShape* GetSelected() const { return m_Selected; }
    void SetSelected(CWhiteboardShape* shape) { m_Selected = shape; }
    // A shape the user starts drawing: on top, repainted, not sent yet. Null when its id is in use.
    // Until PublishShape it is left out of SendAll and PageToXml: peers that got it half drawn
    // would take the "New" of the finished shape for one they have and ignore it.
    CWhiteboardShape* AddShape(std::unique_ptr<CWhiteboardShape> shape);
    // Drawing cancelled: the shape leaves the page and is deleted (the selection with it); nothing
    // is sent.
    void CancelShape(CWhiteboardShape* shape);
    // Drawing: the shape's new end point (a freehand stroke's next point), repainted.
    void SetShapeEndPoint(CWhiteboardShape* shape, const wxPoint& point);
    // Moving during a gesture (or back after a lost one): repainted, not sent.
    void MoveShape(CWhiteboardShape* shape, const wxPoint& offset);
    // A drawn shape is complete: "New" is sent and the undo record says it was created.
    void PublishShape(CWhiteboardShape* shape);
    // A placed text or picture: added on top, selected, sent and recorded. Null when its id is in use.
    CWhiteboardShape* PlaceShape(std::unique_ptr<CWhiteboardShape> shape);
    // A move with the select tool ended `offset` from where it began: recorded and sent as "Move".
    void FinishMove(CWhiteboardShape* shape, const wxPoint& offset);

    // ---- Local edits (each sends its command and records its undo; null shapes do nothing) ----
    // The shape leaves the page and stays in the undo record. False for null or a shape not on it.
    bool RemoveShape(CWhiteboardShape* shape);
    // A copy under a new id, 10 pixels right and down, on top and selected.
    void DuplicateShape(CWhiteboardShape* shape);
    void RaiseShape(CWhiteboardShape* shape);
    void LowerShape(CWhiteboardShape* shape);
    // The colour changes and the width change do nothing for a shape whose "New" does not carry
    // the value (CWhiteboardShape::CarriesFillColour and the rest), from the user or from a peer.
    void SetShapeFillColour(CWhiteboardShape* shape, const wxColour& colour);
    void SetShapeBorderColour(CWhiteboardShape* shape, const wxColour& colour);
    // A negative width is refused by the shape; the command still goes with the width it keeps.
    void SetShapeLineWidth(CWhiteboardShape* shape, int width);
    // Sets and repaints, without sending or recording (also the peers' "LineWidth").
    void ApplyLineWidth(CWhiteboardShape* shape, int width);
    // Sets the fill (or border) colour where the shape's "New" carries it; false where it does not.
    bool ApplyShapeColour(CWhiteboardShape* shape, const wxColour& colour, bool fill);
    // Only for pictures: the display ratio of the picture's own size.
    void ResizeImage(CWhiteboardShape* shape, double ratio);
    // Sets and repaints, without sending or recording (also the peers' "Resize").
    void ApplyImageRatio(CWhiteboardShape* shape, double ratio);
    void SetPageBackground(const wxColour& colour);
    // Every shape deleted, white page, undo record dropped; with `send` the peers are told and an
    // open text box is discarded.
    void ClearAll(bool send);

    // ---- The undo record: the last local change ----
    void RecordUndo(EUndoKind kind, CWhiteboardShape* shape);
    void ClearUndo();
    bool CanUndoEdit() const { return m_UndoShape != nullptr && m_UndoKind != UndoNone; }
    // Reverses the record, here and at the peers; every kind but raised and lowered toggles, so a
    // second undo redoes. False when there is nothing to undo.
    bool UndoEdit();
    EUndoKind GetUndoKind() const { return m_UndoKind; }
    CWhiteboardShape* GetUndoShape() const { return m_UndoShape; }

    // ---- Drawing ----
    // Every shape from the bottom up; with an area, only the shapes whose bounds meet it.
    void DrawAll(wxDC& dc, const wxRect* area = nullptr);
    // The largest right and bottom edges of all shapes' bounds, never below (0, 0).
    wxSize GetContentSize() const;

private:
    CWhiteboardShape* Append(std::unique_ptr<CWhiteboardShape> shape);
    CWhiteboardShape* PutAt(std::size_t position, std::unique_ptr<CWhiteboardShape> shape);
    // Takes the shape off the page and hands it over; null when it is not there.
    std::unique_ptr<CWhiteboardShape> TakeOut(CWhiteboardShape* shape);
    // The shape leaves the page for good: selection, undo record and drawing let go of it.
    void DeleteShape(CWhiteboardShape* shape);
    // Repaints the shape's area before and after the change.
    void Reshape(CWhiteboardShape& shape, const std::function<void()>& change);
    void SetShapeColour(CWhiteboardShape* shape, const wxColour& colour, bool fill);
    void Restack(CWhiteboardShape* shape, bool toTop);
    void Measure(CWhiteboardShape& shape);
    void Refresh(const wxRect& area);
    void ContentChanged();
    // Lets go of the selected shape (when there is one) and tells the window to end its gesture.
    void DropSelection(const CWhiteboardShape* shape);

    // The "Whiteboard" element of this page around a command; SendCommand also sends it.
    std::unique_ptr<CXmlNode> WrapCommand(std::unique_ptr<CXmlNode> command) const;
    void SendCommand(std::unique_ptr<CXmlNode> command);
    // A command on a shape ("ID" attribute) with text children in the given order.
    void SendShapeCommand(const std::string& name, const CWhiteboardShape& shape,
                          std::initializer_list<std::pair<const char*, std::string>> children = {});
    bool ApplyNew(const CXmlNode& command);

    IWhiteboardPageListener& m_Listener;
    std::string m_Username;
    std::string m_WhiteboardId;
    int m_PageNumber;
    std::int64_t m_IdCounter = 0;
    std::function<std::int64_t()> m_Clock;

    std::vector<std::unique_ptr<CWhiteboardShape>> m_Shapes;
    std::unordered_map<std::string, CWhiteboardShape*> m_Index;
    wxColour m_Background;
    CWhiteboardShape* m_Selected = nullptr;
    // Added by AddShape and not published yet.
    CWhiteboardShape* m_Drawing = nullptr;

    EUndoKind m_UndoKind = UndoNone;
    CWhiteboardShape* m_UndoShape = nullptr;
    // A removed shape lives here while the record points at it.
    std::unique_ptr<CWhiteboardShape> m_UndoRemoved;
    long m_UndoListPos = 0;
    wxPoint m_UndoOffset;
    wxColour m_UndoColour;
    int m_UndoLineWidth = 0;
    double m_UndoRatio = 1.0;

    wxDC* m_Measurer;
    std::unique_ptr<wxMemoryDC> m_OwnMeasurer;
    wxBitmap m_MeasurerBitmap;

    mutable wxSize m_ContentSize;
    mutable bool m_ContentValid = true;
};
