#pragma once
// The mouse gestures of one whiteboard page without its window: the current tool, the colours,
// line width, font and paragraph text for new shapes, and the drag state that a press starts and a
// release, a lost capture or a second press ends. The page control turns each wx mouse event into
// a CWhiteboardMouse (positions already in page coordinates) and hands it here; what needs the
// window (capturing the mouse, the shape menu, the text box, the picked colour) goes to its
// IWhiteboardGestureHost. Shapes change only through the page's operations.
//
// Peers learn of a drawn shape when the button is released ("New") and of a move at the release
// ("Move" with the whole offset); a cancelled drawing or a lost move sends nothing.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <string>

class CWhiteboardPage;
class CWhiteboardShape;

// The tool codes of the whiteboard window's tool bar.
enum EWhiteboardTool : int
{
    WhiteboardToolRect = 0,
    WhiteboardToolRectFilled = 1,
    WhiteboardToolEllipse = 2,
    WhiteboardToolEllipseFilled = 3,
    WhiteboardToolLine = 4,
    WhiteboardToolText = 5,
    WhiteboardToolSelect = 6,
    WhiteboardToolFreehand = 8,
    WhiteboardToolParagraph = 9,
    WhiteboardToolRaise = 20,
    WhiteboardToolLower = 21,
    WhiteboardToolEraser = 22,
    WhiteboardToolColourPicker = 23,
    WhiteboardToolDuplicate = 24,
};

// One mouse event as the gesture rules see it.
struct CWhiteboardMouse
{
    enum EKind
    {
        Down,
        Up,
        Drag, // motion with a button held
        Other // motion without a button, entering, leaving, the wheel
    };
    enum EButton
    {
        NoButton,
        Left,
        Middle,
        Right
    };
    EKind m_Kind = Other;
    EButton m_Button = NoButton; // the button that went down or up
    wxPoint m_Position;          // page (virtual) coordinates
    wxPoint m_WindowPosition;    // window (client) coordinates
    bool m_LeftDown = false;     // the left button is held (after a press: it was the left one)
    bool m_Shift = false;
    bool m_Alt = false;
};

class IWhiteboardGestureHost
{
public:
    virtual ~IWhiteboardGestureHost() = default;
    virtual void StartCapture() = 0;
    virtual void EndCapture() = 0;
    // The shape menu for the page's selected shape, at the window position.
    virtual void ShowShapeMenu(const wxPoint& windowPosition) = 0;
    // The in-place text box for a text whose top-left corner is `position`.
    virtual void OpenTextBox(const wxPoint& position, const wxPoint& windowPosition, const wxColour& colour) = 0;
    // The colour picker found `colour`; `foreground` with the left button.
    virtual void PickColour(const wxColour& colour, bool foreground) = 0;
};

class CWhiteboardGesture
{
public:
    enum EDragState
    {
        Idle = 0,
        Drawing = 1,
        Moving = 2,
        Erasing = 3,
        Picking = 4
    };

    CWhiteboardGesture(CWhiteboardPage& page, IWhiteboardGestureHost& host);

    void SetTool(int tool) { m_Tool = tool; }
    int GetTool() const { return m_Tool; }
    void SetForeColour(const wxColour& colour) { m_ForeColour = colour; }
    void SetBackColour(const wxColour& colour) { m_BackColour = colour; }
    const wxColour& GetForeColour() const { return m_ForeColour; }
    const wxColour& GetBackColour() const { return m_BackColour; }
    void SetLineWidth(int width) { m_LineWidth = width; }
    int GetLineWidth() const { return m_LineWidth; }
    void SetTextFont(const wxFont& font) { m_Font = font; }
    const wxFont& GetTextFont() const { return m_Font; }
    void SetParagraphText(const std::string& text) { m_ParagraphText = text; }
    const std::string& GetParagraphText() const { return m_ParagraphText; }

    void OnMouse(const CWhiteboardMouse& mouse);
    // The page lost the mouse capture during a gesture: a drawing is cancelled, a moved shape goes
    // back where it was; nothing is sent.
    void OnCaptureLost();
    // The page let go of the selected shape (removed, cleared, taken by a peer's command): the
    // gesture ends.
    void OnSelectionDropped();

    EDragState GetDragState() const { return m_DragState; }

private:
    void OnPress(const CWhiteboardMouse& mouse);
    void OnRelease(const CWhiteboardMouse& mouse);
    void OnDrag(const CWhiteboardMouse& mouse);
    void StartShape(const CWhiteboardMouse& mouse);
    void PlaceParagraph(const wxColour& colour);
    void Begin(EDragState state);
    void End();

    CWhiteboardPage& m_Page;
    IWhiteboardGestureHost& m_Host;
    int m_Tool = WhiteboardToolSelect;
    int m_LineWidth = 4;
    wxFont m_Font;
    std::string m_ParagraphText;
    wxColour m_ForeColour{0, 0, 255};
    wxColour m_BackColour{255, 0, 0};
    EDragState m_DragState = Idle;
    bool m_Captured = false;
    wxPoint m_DragStart;
    wxPoint m_DragPos;
};
