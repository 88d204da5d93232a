// The gesture rules of a page without its window: presses, drags and releases as plain values on a
// page model wired to a peer page, with a host that records captures, menus, text boxes and picked
// colours.
#include "tests/whiteboard/WhiteboardTestSupport.h"

#include "whiteboard/WhiteboardCircle.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardGesture.h"
#include "whiteboard/WhiteboardRect.h"
#include "whiteboard/WhiteboardText.h"

using namespace WhiteboardTest;

namespace {

// Two different colours, so that a swap of border and fill shows in the result.
const wxColour kBlue(0, 0, 255);
const wxColour kRed(255, 0, 0);

// Stands in for the window around the page. The capture calls check themselves: a second capture
// or a release without one fails whichever test is running, so the pairing is tested even where no
// test asks for it.
class CRecordingHost : public IWhiteboardGestureHost
{
public:
    void StartCapture() override
    {
        EXPECT_FALSE(m_Captured) << "captured twice";
        m_Captured = true;
    }
    void EndCapture() override
    {
        EXPECT_TRUE(m_Captured) << "released without a capture";
        m_Captured = false;
    }
    // Notes which shape was selected at the moment the menu opened, since the selection may change
    // later. Entry n of m_MenuShapes belongs to entry n of m_Menus.
    void ShowShapeMenu(const wxPoint& windowPosition) override
    {
        m_Menus.push_back(windowPosition);
        m_MenuShapes.push_back(m_Page ? m_Page->GetSelected() : nullptr);
    }
    void OpenTextBox(const wxPoint& position, const wxPoint&, const wxColour& colour) override
    {
        m_TextBoxes.emplace_back(position, colour);
    }
    void PickColour(const wxColour& colour, bool foreground) override { m_Picked.emplace_back(colour, foreground); }

    // Not owned; the fixture sets it. While it is null, menus are recorded with no shape.
    CWhiteboardPage* m_Page = nullptr;
    // Tests also clear this by hand to play a capture taken away by another window.
    bool m_Captured = false;
    std::vector<wxPoint> m_Menus;
    std::vector<CWhiteboardShape*> m_MenuShapes;
    std::vector<std::pair<wxPoint, wxColour>> m_TextBoxes;
    std::vector<std::pair<wxColour, bool>> m_Picked;
};

// The page's listener, which tells the gesture when the page lets go of its shape.
class CGestureListener : public CRecordingListener
{
public:
    // The way back from page to gesture: when a peer's command makes the page let go of the
    // dragged shape, the gesture hears of it here and can end. The base class is called first so
    // that the event is still recorded.
    void OnSelectionDropped() override
    {
        CRecordingListener::OnSelectionDropped();
        if (m_Gesture)
            m_Gesture->OnSelectionDropped();
    }
    CWhiteboardGesture* m_Gesture = nullptr;
};

using Button = CWhiteboardMouse::EButton;

// Plays a command from a peer. It is wrapped in an element with the whiteboard id and page number
// that the fixture's pages have. The result is false if the text cannot be parsed or the page does
// not accept the command.
bool Apply(CWhiteboardPage& page, const std::string& command)
{
    const std::unique_ptr<CXmlNode> element = Parse("<Whiteboard ID=\"wb1\" Page=\"1\">" + command + "</Whiteboard>");
    return element && page.ApplyCommand(*element);
}

class WhiteboardGestureTest : public ::testing::Test
{
protected:
    WhiteboardGestureTest()
    {
        // What the page sends is passed on to the peer page. The peer's own listener is given no
        // peer, so the traffic runs in one direction.
        m_Listener.m_Peer = &m_Peer;
        m_Listener.m_Gesture = &m_Gesture;
        m_Host.m_Page = &m_Page;
        // A fixed time makes whatever the page takes from its clock the same in each run.
        m_Page.SetClock([] { return std::int64_t(1700000000); });
        m_Gesture.SetForeColour(kBlue);
        m_Gesture.SetBackColour(kRed);
    }

    // Turns a plain press, drag or release into the value the gesture takes. Scrolling is left
    // out: page and window positions are equal.
    void Mouse(CWhiteboardMouse::EKind kind, Button button, int x, int y, bool shift = false, bool alt = false)
    {
        CWhiteboardMouse mouse;
        mouse.m_Kind = kind;
        mouse.m_Button = button;
        mouse.m_Position = mouse.m_WindowPosition = wxPoint(x, y);
        // Drags name no button, so the left one is remembered from its press. Press left, drag,
        // release left gives true for all three events, the release included because it names the
        // left button. With the right button alone it is false throughout.
        mouse.m_LeftDown = button == CWhiteboardMouse::Left || (kind == CWhiteboardMouse::Drag && m_LeftHeld);
        if (kind == CWhiteboardMouse::Down && button == CWhiteboardMouse::Left)
            m_LeftHeld = true;
        if (kind == CWhiteboardMouse::Up && button == CWhiteboardMouse::Left)
            m_LeftHeld = false;
        mouse.m_Shift = shift;
        mouse.m_Alt = alt;
        m_Gesture.OnMouse(mouse);
    }
    void Press(int x, int y, Button button = CWhiteboardMouse::Left, bool shift = false)
    {
        Mouse(CWhiteboardMouse::Down, button, x, y, shift);
    }
    void Drag(int x, int y, bool shift = false, bool alt = false)
    {
        Mouse(CWhiteboardMouse::Drag, CWhiteboardMouse::NoButton, x, y, shift, alt);
    }
    void Release(int x, int y, Button button = CWhiteboardMouse::Left)
    {
        Mouse(CWhiteboardMouse::Up, button, x, y);
    }
    // A shape drawn with the tool from one point to another, with the left button.
    CWhiteboardShape* DrawWith(int tool, const wxPoint& from, const wxPoint& to)
    {
        // The tool stays selected afterwards, and the finished shape has sent its message. That is
        // why the callers pick their own tool next and mostly drop the message with Sent(). The
        // new shape is the last on the page, which is the one returned.
        m_Gesture.SetTool(tool);
        Press(from.x, from.y);
        Drag(to.x, to.y);
        Release(to.x, to.y);
        return m_Page.GetShape(m_Page.GetShapeCount() - 1);
    }
    // Taking the messages empties the record, so each call returns what was sent since the one
    // before. A call whose result is ignored just clears it.
    std::vector<std::string> Sent() { return m_Listener.TakeSent(); }

    CGestureListener m_Listener;
    CRecordingListener m_PeerListener;
    // The order of these members matters: the page is built on the listener, and the gesture on
    // the page and the host, and members are built in the order they are declared. The two pages
    // share the whiteboard id and page number but have different users.
    CWhiteboardPage m_Page{m_Listener, "ann", "wb1", 1};
    CWhiteboardPage m_Peer{m_PeerListener, "bob", "wb1", 1};
    CRecordingHost m_Host;
    CWhiteboardGesture m_Gesture{m_Page, m_Host};
    bool m_LeftHeld = false;
};

TEST_F(WhiteboardGestureTest, ADrawnShapeReachesThePeersOnceAtTheRelease)
{
    struct Case
    {
        int tool;
        const char* type;
    };
    const Case kCases[] = {{WhiteboardToolRect, "Rect"},       {WhiteboardToolRectFilled, "RectFilled"},
                           {WhiteboardToolEllipse, "Ellipse"}, {WhiteboardToolEllipseFilled, "EllipseFilled"},
                           {WhiteboardToolLine, "Line"},       {WhiteboardToolFreehand, "Freehand"}};
    // The shapes pile up on the same page, so the comparison with the peer covers all those drawn
    // so far.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        m_Gesture.SetTool(c.tool);
        Press(10, 10);
        EXPECT_TRUE(m_Host.m_Captured);
        // Thirteen motions, from (12, 16) to (60, 40). None of them may send anything; the release
        // at (64, 40) sends the whole shape.
        for (int x = 12; x <= 60; x += 4)
            Drag(x, x / 2 + 10);
        EXPECT_EQ(Sent(), std::vector<std::string>{}) << "nothing while drawing";
        Release(64, 40);
        EXPECT_FALSE(m_Host.m_Captured);
        EXPECT_EQ(m_Gesture.GetDragState(), CWhiteboardGesture::Idle);
        const std::vector<std::string> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        // The space after the type matters: without it, "Rect" would also accept "RectFilled".
        EXPECT_EQ(sent[0].rfind(std::string("New Type=") + c.type + " ", 0), 0u) << sent[0];
        EXPECT_EQ(PageState(m_Peer), PageState(m_Page));
        EXPECT_EQ(m_Page.GetUndoKind(), CWhiteboardPage::UndoCreated);
    }
}

TEST_F(WhiteboardGestureTest, AFreehandStrokeTravelsWholeWithAllItsPoints)
{
    m_Gesture.SetTool(WhiteboardToolFreehand);
    Press(5, 5);
    Drag(8, 9);
    Drag(12, 14);
    Drag(12, 14); // no movement: no point
    Release(20, 18);
    const auto* stroke = dynamic_cast<CWhiteboardFreehand*>(m_Page.GetShape(0));
    ASSERT_TRUE(stroke);
    EXPECT_TRUE(stroke->IsFinished());
    // The press, two drags and the release give four points. The release adds its own position,
    // (20, 18), though no motion had reported it.
    EXPECT_EQ(stroke->GetPoints(), (std::vector<wxPoint>{{5, 5}, {8, 9}, {12, 14}, {20, 18}}));
    const auto* copy = dynamic_cast<CWhiteboardFreehand*>(m_Peer.GetShape(0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetPoints(), stroke->GetPoints());
}

TEST_F(WhiteboardGestureTest, ShiftAtThePressMakesACircleCentredThere)
{
    struct Case
    {
        int tool;
        bool shift;
        const char* type;
    };
    const Case kCases[] = {{WhiteboardToolEllipse, true, "Circle"},
                           {WhiteboardToolEllipseFilled, true, "CircleFilled"},
                           {WhiteboardToolEllipse, false, "Ellipse"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        m_Gesture.SetTool(c.tool);
        // Shift is passed with the press alone, because that is where the choice between circle
        // and ellipse is made.
        Press(100, 100, CWhiteboardMouse::Left, c.shift);
        // Shift released during the drag changes nothing.
        Drag(130, 140, false);
        Release(130, 140);
        CWhiteboardShape* shape = m_Page.GetShape(m_Page.GetShapeCount() - 1);
        EXPECT_EQ(shape->GetTypeName(), c.type);
        if (auto* circle = dynamic_cast<CWhiteboardCircle*>(shape)) {
            EXPECT_EQ(shape->GetStart(), wxPoint(100, 100));
            // The drag goes 30 to the right and 40 down, and the root of 900 + 1600 is 50.
            EXPECT_EQ(circle->GetRadius(), 50);
        }
    }
}

TEST_F(WhiteboardGestureTest, TheRightButtonSwapsTheColours)
{
    m_Gesture.SetTool(WhiteboardToolRectFilled);
    Press(10, 10, CWhiteboardMouse::Right);
    Drag(40, 40);
    Release(40, 40, CWhiteboardMouse::Right);
    ASSERT_EQ(m_Page.GetShapeCount(), 1u);
    // The fixture's foreground is blue and its background red; with the right button the border
    // takes the red and the fill the blue.
    EXPECT_EQ(m_Page.GetShape(0)->GetBorderColour(), kRed);
    EXPECT_EQ(m_Page.GetShape(0)->GetFillColour(), kBlue);

    // The text tool's box and the paragraph tool's text take the fill colour then.
    m_Gesture.SetTool(WhiteboardToolText);
    Press(50, 60, CWhiteboardMouse::Right);
    ASSERT_EQ(m_Host.m_TextBoxes.size(), 1u);
    EXPECT_EQ(m_Host.m_TextBoxes[0], std::make_pair(wxPoint(50, 60), kRed));
    // The text tool acts at the press and starts no drag, so nothing is captured and no release is
    // needed.
    EXPECT_FALSE(m_Host.m_Captured);
    m_Gesture.SetTool(WhiteboardToolParagraph);
    m_Gesture.SetParagraphText("line one\nline two");
    Press(70, 80, CWhiteboardMouse::Right);
    // Index 1, because the text tool above only asked for a box and added no shape of its own.
    const auto* text = dynamic_cast<CWhiteboardText*>(m_Page.GetShape(1));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetBorderColour(), kRed);
    EXPECT_EQ(text->GetText(), "line one\nline two");
    EXPECT_EQ(m_Gesture.GetDragState(), CWhiteboardGesture::Idle);
}

TEST_F(WhiteboardGestureTest, ASecondButtonWhileDrawingThrowsTheShapeAway)
{
    m_Gesture.SetTool(WhiteboardToolRect);
    Press(10, 10);
    Drag(50, 50);
    // The right press arrives while the left button is still drawing. It must remove the shape and
    // give the capture back.
    Press(50, 50, CWhiteboardMouse::Right);
    EXPECT_TRUE(m_Page.IsEmpty());
    EXPECT_FALSE(m_Host.m_Captured);
    EXPECT_EQ(m_Gesture.GetDragState(), CWhiteboardGesture::Idle);
    // Both buttons still come up afterwards, and neither release may finish or send a shape that
    // is gone.
    Release(50, 50);
    Release(50, 50, CWhiteboardMouse::Right);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_TRUE(m_Peer.IsEmpty());
}

TEST_F(WhiteboardGestureTest, MovingSendsOneMoveWithTheWholeOffset)
{
    DrawWith(WhiteboardToolRect, {10, 10}, {40, 40});
    Sent();
    m_Gesture.SetTool(WhiteboardToolSelect);
    // On the left edge of the rectangle, which takes hold of it.
    Press(10, 25);
    // The last motion is at x = 39; the final pixel comes from the release at 40. The message must
    // carry the sum, 30, and not one of the steps.
    for (int x = 12; x <= 40; x += 3)
        Drag(x, 25);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    Release(40, 25);
    const std::string id = m_Page.GetShape(0)->GetId();
    EXPECT_EQ(Sent(), std::vector<std::string>{"Move ID=" + id + " MoveX=30 MoveY=0"});
    EXPECT_EQ(m_Page.GetShape(0)->GetStart(), wxPoint(40, 10));
    EXPECT_EQ(PageState(m_Peer), PageState(m_Page));
    EXPECT_EQ(m_Page.GetUndoKind(), CWhiteboardPage::UndoMoved);

    // A release where no motion was reported: the shape lands where the peers put it.
    Press(40, 25);
    Drag(45, 25);
    // The drag reported 5 of the 15 pixels. The release supplies the rest, so the start moves from
    // (40, 10) to (55, 15), in step with the message to the peers.
    Release(55, 30);
    EXPECT_EQ(Sent(), std::vector<std::string>{"Move ID=" + id + " MoveX=15 MoveY=5"});
    EXPECT_EQ(m_Page.GetShape(0)->GetStart(), wxPoint(55, 15));
    EXPECT_EQ(PageState(m_Peer), PageState(m_Page));

    // A click that moved nothing sends nothing and leaves the undo record alone.
    m_Page.RecordUndo(CWhiteboardPage::UndoRaised, m_Page.GetShape(0));
    Press(55, 30);
    Release(55, 30);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(m_Page.GetUndoKind(), CWhiteboardPage::UndoRaised);
}

TEST_F(WhiteboardGestureTest, ALostCaptureEndsTheGestureAndSendsNothing)
{
    DrawWith(WhiteboardToolRect, {10, 10}, {40, 40});
    Sent();
    const std::string before = PageState(m_Page);
    m_Gesture.SetTool(WhiteboardToolSelect);
    Press(10, 25);
    Drag(30, 45);
    Drag(60, 70);
    // With the flag already cleared, the host would fail the test if the gesture tried to release
    // a capture it no longer has.
    m_Host.m_Captured = false; // the capture went to another window
    m_Gesture.OnCaptureLost();
    // The two drags had moved the shape by (50, 45). As the peers were told nothing, it has to
    // return, or the pages would differ.
    EXPECT_EQ(PageState(m_Page), before) << "the shape is back where it was";
    EXPECT_EQ(m_Page.GetSelected(), nullptr);
    Release(60, 70);
    EXPECT_EQ(Sent(), std::vector<std::string>{});

    // While drawing, the unfinished shape goes.
    m_Gesture.SetTool(WhiteboardToolLine);
    Press(100, 100);
    Drag(120, 130);
    m_Host.m_Captured = false;
    m_Gesture.OnCaptureLost();
    Release(120, 130);
    // Only the rectangle from the beginning is left; the line was never finished and is removed,
    // not sent.
    EXPECT_EQ(m_Page.GetShapeCount(), 1u);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(WhiteboardGestureTest, APeersCommandOnTheDraggedShapeEndsTheGesture)
{
    CWhiteboardShape* shape = DrawWith(WhiteboardToolRect, {10, 10}, {40, 40});
    const std::string id = shape->GetId();
    Sent();
    m_Gesture.SetTool(WhiteboardToolSelect);
    Press(10, 25);
    Drag(20, 25);
    // The page drops its selection while applying this, and the listener passes that on to the
    // gesture. The gesture then ends the drag and releases the capture.
    ASSERT_TRUE(Apply(m_Page, "<Move ID=\"" + id + "\"><MoveX>0</MoveX><MoveY>5</MoveY></Move>"));
    EXPECT_FALSE(m_Host.m_Captured);
    EXPECT_EQ(m_Gesture.GetDragState(), CWhiteboardGesture::Idle);
    Drag(40, 25);
    Release(40, 25);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    // From (10, 10), the drag added (10, 0) before the command and the peer's move (0, 5), which
    // gives (20, 15). The drag to x = 40 came after the end and does not count.
    EXPECT_EQ(m_Page.GetShape(0)->GetStart(), wxPoint(20, 15)) << "the local part of the drag and the peer's move";
}

TEST_F(WhiteboardGestureTest, ClicksOnEmptyPlacesAndWrongButtonsDoNothing)
{
    DrawWith(WhiteboardToolRect, {10, 10}, {40, 40});
    Sent();
    const std::string before = PageState(m_Page);
    struct Case
    {
        int tool;
        Button button;
        wxPoint at;
    };
    // The point (10, 25) is on the rectangle's edge, so in those rows a shape is there and it is
    // the button that must stop the tool. The point (200, 200) is empty.
    const Case kCases[] = {
        {WhiteboardToolSelect, CWhiteboardMouse::Right, {200, 200}}, // no shape: no menu
        {WhiteboardToolRaise, CWhiteboardMouse::Right, {10, 25}},
        {WhiteboardToolLower, CWhiteboardMouse::Right, {10, 25}},
        {WhiteboardToolEraser, CWhiteboardMouse::Right, {10, 25}},
        {WhiteboardToolDuplicate, CWhiteboardMouse::Right, {10, 25}},
        {WhiteboardToolDuplicate, CWhiteboardMouse::Left, {200, 200}},
        {WhiteboardToolRect, CWhiteboardMouse::Left, {-1, 5}}, // a press left of the page starts nothing
        {WhiteboardToolFreehand, CWhiteboardMouse::Left, {5, -3}},
    };
    for (const Case& c : kCases) {
        m_Gesture.SetTool(c.tool);
        Press(c.at.x, c.at.y, c.button);
        // For presses outside the page this drag enters it, from (-1, 5) to (19, 25) for instance,
        // and still must not start a shape.
        Drag(c.at.x + 20, c.at.y + 20);
        Release(c.at.x + 20, c.at.y + 20, c.button);
        EXPECT_EQ(PageState(m_Page), before) << c.tool;
        EXPECT_FALSE(m_Host.m_Captured);
    }
    EXPECT_TRUE(m_Host.m_Menus.empty());
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(WhiteboardGestureTest, TheMiddleButtonOpensTheMenuWithAnyTool)
{
    CWhiteboardShape* shape = DrawWith(WhiteboardToolRect, {10, 10}, {40, 40});
    for (int tool : {WhiteboardToolRect, WhiteboardToolFreehand, WhiteboardToolEraser, WhiteboardToolSelect}) {
        m_Gesture.SetTool(tool);
        Press(10, 25, CWhiteboardMouse::Middle);
        Release(10, 25, CWhiteboardMouse::Middle);
    }
    m_Gesture.SetTool(WhiteboardToolSelect);
    Press(25, 10, CWhiteboardMouse::Right);
    // Four middle presses, one for each tool, and one right press with the selection tool on the
    // top edge.
    EXPECT_EQ(m_Host.m_Menus.size(), 5u);
    EXPECT_EQ(m_Host.m_MenuShapes, std::vector<CWhiteboardShape*>(5, shape));
    EXPECT_EQ(m_Page.GetShapeCount(), 1u) << "no tool acted";
}

TEST_F(WhiteboardGestureTest, TheEditingToolsActOnTheShapeUnderTheMouse)
{
    CWhiteboardShape* a = DrawWith(WhiteboardToolRect, {10, 10}, {40, 40});
    CWhiteboardShape* b = DrawWith(WhiteboardToolRect, {100, 10}, {140, 40});
    Sent();
    m_Gesture.SetTool(WhiteboardToolLower);
    Press(100, 25);
    Release(100, 25);
    // Lowering puts the shape at index 0, the back; raising brings it to the last index, the
    // front.
    EXPECT_EQ(m_Page.GetShape(0), b);
    m_Gesture.SetTool(WhiteboardToolRaise);
    Press(100, 25);
    Release(100, 25);
    EXPECT_EQ(m_Page.GetShape(1), b);
    m_Gesture.SetTool(WhiteboardToolDuplicate);
    Press(10, 25);
    Release(10, 25);
    ASSERT_EQ(m_Page.GetShapeCount(), 3u);
    // The copy is placed 10 to the right and 10 below the original, so that it does not hide it.
    EXPECT_EQ(m_Page.GetShape(2)->GetStart(), wxPoint(20, 20));
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "Back ID=" + b->GetId());
    EXPECT_EQ(sent[1], "Front ID=" + b->GetId());
    // Only the start is compared, as the copy's new id is not known in advance.
    EXPECT_EQ(sent[2].rfind("Duplicate ID=" + a->GetId() + " NewID=", 0), 0u);
    EXPECT_EQ(PageState(m_Peer), PageState(m_Page));
}

TEST_F(WhiteboardGestureTest, TheEraserKeepsErasingWhileDragged)
{
    DrawWith(WhiteboardToolRect, {10, 10}, {40, 40});
    DrawWith(WhiteboardToolRect, {100, 10}, {140, 40});
    DrawWith(WhiteboardToolRect, {200, 10}, {240, 40});
    Sent();
    // A shape the last menu was for is no part of erasing.
    m_Page.SetSelected(m_Page.GetShape(1));
    m_Gesture.SetTool(WhiteboardToolEraser);
    // An empty place, yet the capture starts: the eraser may begin anywhere and takes the shapes
    // it is dragged over.
    Press(60, 60);
    EXPECT_TRUE(m_Host.m_Captured);
    Drag(10, 25);
    Drag(100, 25);
    EXPECT_TRUE(m_Host.m_Captured) << "erasing goes on";
    Release(100, 25);
    EXPECT_EQ(m_Page.GetShapeCount(), 1u);
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(PageState(m_Peer), PageState(m_Page));
}

TEST_F(WhiteboardGestureTest, TheColourPickerReportsThePixelAndTheButton)
{
    m_Gesture.SetForeColour(wxColour(0, 128, 0));
    m_Gesture.SetBackColour(wxColour(200, 100, 0));
    m_Gesture.SetTool(WhiteboardToolRectFilled);
    Press(10, 10);
    // No motion comes before this release, so the rectangle gets its far corner from the release
    // alone.
    Release(60, 60);
    m_Gesture.SetTool(WhiteboardToolColourPicker);
    Press(35, 35);
    Drag(300, 300); // nothing there
    Drag(11, 35);
    Release(11, 35);
    Press(35, 35, CWhiteboardMouse::Right);
    Release(35, 35, CWhiteboardMouse::Right);
    // Inside the rectangle the fill is picked, and at x = 11, one pixel from the edge at 10, the
    // border. The left button reports true for the foreground, the right one false. The empty
    // place and the release on the same spot add no entry.
    const std::vector<std::pair<wxColour, bool>> expected = {
        {wxColour(200, 100, 0), true}, {wxColour(0, 128, 0), true}, {wxColour(200, 100, 0), false}};
    EXPECT_EQ(m_Host.m_Picked, expected);
    EXPECT_FALSE(m_Host.m_Captured);
}

TEST_F(WhiteboardGestureTest, AltWhileDrawingShiftsTheShapeInsteadOfReshapingIt)
{
    m_Gesture.SetTool(WhiteboardToolRect);
    Press(10, 10);
    Drag(30, 30);
    // The mouse moves by (10, 5) with Alt held, so both corners move by that much: (10, 10)
    // becomes (20, 15) and (30, 30) becomes (40, 35). The release at (40, 35) then leaves the size
    // as it is.
    Drag(40, 35, false, true);
    Release(40, 35);
    CWhiteboardShape* shape = m_Page.GetShape(0);
    EXPECT_EQ(shape->GetStart(), wxPoint(20, 15));
    EXPECT_EQ(shape->GetEnd(), wxPoint(40, 35));
    EXPECT_EQ(PageState(m_Peer), PageState(m_Page));
}

} // namespace
