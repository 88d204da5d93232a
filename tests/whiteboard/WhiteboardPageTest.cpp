// A page model on its own and two pages wired to each other as two peers: ids, stacking order,
// the commands in both directions, and what a peer's bad input does.
#include "tests/whiteboard/WhiteboardTestSupport.h"

#include "whiteboard/WhiteboardCircle.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardRect.h"
#include "whiteboard/WhiteboardText.h"

#include <climits>
#include <functional>

using namespace WhiteboardTest;

namespace {

const wxColour kBlue(0, 0, 255);
const wxColour kRed(255, 0, 0);

// A rectangle as the user draws one: pressed, dragged, released.
CWhiteboardShape* DrawRect(CWhiteboardPage& page, const wxPoint& from, const wxPoint& to, int width = 4)
{
    // The page takes ownership and the returned pointer is borrowed. AddShape alone tells peers
    // nothing; the shape reaches them with PublishShape, once its end point is set.
    CWhiteboardShape* shape = page.AddShape(std::make_unique<CWhiteboardRect>(page.NewShapeId(), from, kBlue, width));
    page.SetSelected(shape);
    page.SetShapeEndPoint(shape, to);
    page.PublishShape(shape);
    page.SetSelected(nullptr);
    return shape;
}

CWhiteboardShape* PlaceImage(CWhiteboardPage& page, const wxPoint& at, const wxImage& picture)
{
    // PlaceShape adds and publishes in one step, as the picture is complete from the start. It
    // also leaves the shape selected, unlike DrawRect.
    return page.PlaceShape(std::make_unique<CWhiteboardImage>(page.NewShapeId(), at, picture, 1.0));
}

std::string Command(const std::string& page, const std::string& command)
{
    return "<Whiteboard ID=\"wb1\" Page=\"" + page + "\">" + command + "</Whiteboard>";
}

bool Apply(CWhiteboardPage& page, const std::string& command)
{
    // The element names page 1 whatever page is passed in; ApplyCommand does not hold that against
    // another page, which the id test relies on with its page 2.
    const std::unique_ptr<CXmlNode> element = Parse(Command("1", command));
    EXPECT_TRUE(element) << command;
    // The result is the answer of ApplyCommand, whether to alert the user, and not whether
    // anything changed. Text that does not parse fails the test and gives false.
    return element && page.ApplyCommand(*element);
}

std::string RectNew(const std::string& id, int x = 10, int y = 10)
{
    // The end point lies 20 right of and below the start, so the default rectangle runs from (10,
    // 10) to (30, 30).
    return "<New Type=\"Rect\"><ID>" + id + "</ID><StartX>" + std::to_string(x) + "</StartX><StartY>" +
           std::to_string(y) + "</StartY><EndX>" + std::to_string(x + 20) + "</EndX><EndY>" + std::to_string(y + 20) +
           "</EndY><Fore>0;0;255</Fore><Back>0;0;0</Back><Width>2</Width></New>";
}

// A page of its own holding the shapes a, b, c (bottom to top).
struct CPageOfThree
{
    CPageOfThree()
    {
        // A "New" goes on top, so the order of the loop is the stacking order.
        for (const char* id : {"a", "b", "c"})
            Apply(m_Page, RectNew(id));
        m_Listener.TakeSent();
    }
    // Must stay declared before m_Page, which is initialised with a reference to it.
    CRecordingListener m_Listener;
    CWhiteboardPage m_Page{m_Listener, "ann", "wb1", 1};
};

} // namespace

// ---- the page alone ----

TEST(WhiteboardPage, ObjectIdsSeparateNamePageCounterAndTime)
{
    CRecordingListener listener;
    CWhiteboardPage page(listener, "ann", "wb1", 2);
    // A fixed clock makes the last part of the id predictable.
    page.SetClock([] { return std::int64_t(1700000123); });
    EXPECT_EQ("ann|2|0|1700000123", page.NewShapeId());
    EXPECT_EQ("ann|2|1|1700000123", page.NewShapeId());

    // Without separators "ann1" on page 1 and "ann" on page 11 made one id.
    CWhiteboardPage first(listener, "ann1", "wb1", 1);
    CWhiteboardPage eleventh(listener, "ann", "wb1", 11);
    // With equal times only name and page can tell the ids apart: "ann1" with 1 and "ann" with 11
    // both run together as "ann11", but read "ann1|1" and "ann|11" with separators.
    first.SetClock([] { return std::int64_t(0); });
    eleventh.SetClock([] { return std::int64_t(0); });
    EXPECT_NE(first.NewShapeId(), eleventh.NewShapeId());

    // An id a peer already used is passed over.
    Apply(page, RectNew("ann|2|2|1700000123"));
    // The counter stood at 2, and that id now belongs to the peer's shape, so the next free one is
    // 3.
    EXPECT_EQ("ann|2|3|1700000123", page.NewShapeId());
}

TEST(WhiteboardPage, InsertShapeAtPlacesByPosition)
{
    struct Case
    {
        long Position;
        std::vector<std::string> Order;
    };
    // The position is the number of shapes left below the new one: 1 puts x above a, and 3, the
    // shape count, puts it on top. Anything outside 0 to 3 falls to the bottom instead of being
    // clamped to the top.
    const Case kCases[] = {
        {3, {"a", "b", "c", "x"}}, {0, {"x", "a", "b", "c"}}, {1, {"a", "x", "b", "c"}},
        {2, {"a", "b", "x", "c"}}, {4, {"x", "a", "b", "c"}}, {-1, {"x", "a", "b", "c"}},
        {LONG_MAX, {"x", "a", "b", "c"}},
    };
    for (const Case& test : kCases) {
        CPageOfThree three;
        three.m_Page.InsertShapeAt(test.Position, std::make_unique<CWhiteboardRect>("x", wxPoint(0, 0), kBlue, 1));
        EXPECT_EQ(test.Order, ShapeIds(three.m_Page)) << test.Position;
    }
    // An id in use is refused.
    CPageOfThree three;
    // The refusal is a null result, so a caller must check it before using the shape.
    EXPECT_EQ(nullptr, three.m_Page.InsertShapeAt(0, std::make_unique<CWhiteboardRect>("b", wxPoint(0, 0), kBlue, 1)));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), ShapeIds(three.m_Page));
}

TEST(WhiteboardPage, ContentSizeFollowsTheShapes)
{
    CRecordingListener listener;
    CWhiteboardPage page(listener, "ann", "wb1", 1);
    EXPECT_EQ(wxSize(0, 0), page.GetContentSize());
    CWhiteboardShape* farOut = DrawRect(page, wxPoint(100, 50), wxPoint(300, 400), 4);
    // Bounds: from start - width - 1 to start + size + width.
    EXPECT_EQ(wxSize(304, 404), page.GetContentSize());
    DrawRect(page, wxPoint(-50, -50), wxPoint(-10, -10));
    // A shape wholly left of and above the origin adds nothing to the size.
    EXPECT_EQ(wxSize(304, 404), page.GetContentSize());
    page.MoveShape(farOut, wxPoint(-200, 0));
    // The size shrinks again as well: 304 - 200 = 104, with the height untouched.
    EXPECT_EQ(wxSize(104, 404), page.GetContentSize());
    page.RemoveShape(farOut);
    // The shape that remains ends at -10 + 4 = -6, which would give a negative size.
    EXPECT_EQ(wxSize(0, 0), page.GetContentSize()); // never below 0
}

TEST(WhiteboardPage, FindShapeAtHitsWhatIsDrawnThere)
{
    CScreenStandIns screen(24, 0);
    CRecordingListener listener;
    CWhiteboardPage page(listener, "ann", "wb1", 1);
    CWhiteboardShape* hollow = DrawRect(page, wxPoint(20, 20), wxPoint(120, 120), 6);
    CWhiteboardShape* filled =
        page.PlaceShape(std::make_unique<CWhiteboardCircleFilled>(page.NewShapeId(), wxPoint(120, 120), kBlue, kRed, 2));
    // The end point moves 30 below the start, which gives the circle its extent; until then both
    // points are the same.
    page.SetShapeEndPoint(filled, wxPoint(120, 150));
    CWhiteboardShape* picture = PlaceImage(page, wxPoint(200, 20), Picture(30, 30));
    struct Case
    {
        wxPoint Point;
        CWhiteboardShape* Hit;
    };
    // The points (20, 60) and (120, 60) lie on the left and right edges of the frame. (210, 30) is
    // inside the picture, which covers 30 by 30 pixels from (200, 20).
    const Case kCases[] = {
        {{20, 60}, hollow},     {{70, 70}, nullptr}, // the hole of the hollow rectangle
        {{120, 120}, filled},   // the circle lies over the rectangle's corner
        {{120, 60}, hollow},    {{210, 30}, picture}, {{300, 300}, nullptr},
    };
    for (const Case& test : kCases)
        EXPECT_EQ(test.Hit, page.FindShapeAt(test.Point)) << test.Point.x << "," << test.Point.y;
    page.SetPageBackground(kRed);
    // The hole shows the page colour, so the pixel there follows a change of the background.
    EXPECT_EQ(kRed, page.GetPixelColour(wxPoint(70, 70)));
}

TEST(WhiteboardPage, TextHasItsSizeAsSoonAsItIsOnThePage)
{
    CRecordingListener listener;
    CWhiteboardPage page(listener, "ann", "wb1", 1);
    // The command carries no size for the text, so the page has to measure it when the shape is
    // added.
    ASSERT_TRUE(Apply(page, "<New Type=\"Text\"><ID>t</ID><StartX>5</StartX><StartY>5</StartY><Fore>0;0;0</Fore>"
                            "<Text>two\nlines</Text><Font>70;;12;90;90</Font></New>"));
    const CWhiteboardShape* text = page.FindShape("t");
    ASSERT_TRUE(text);
    // Only lower bounds are checked, because the exact extent of a font differs between systems.
    EXPECT_GT(text->GetSize().x, 10);
    EXPECT_GT(text->GetSize().y, 20);
    // The area repainted last equals the full bounds, so the text was measured before the repaint
    // was asked for; otherwise part of it would stay undrawn.
    EXPECT_EQ(text->GetBoundingRect(), listener.m_Areas.back());

    CWhiteboardShape* placed = page.PlaceShape(
        std::make_unique<CWhiteboardText>(page.NewShapeId(), wxPoint(50, 50), wxFont(wxFontInfo(12)), kBlue, "hi"));
    EXPECT_GT(placed->GetSize().x, 5);
    // A placed shape stays selected, so the user can go on working with it.
    EXPECT_EQ(placed, page.GetSelected());
}

TEST(WhiteboardPage, ChangesRepaintTheOldAndTheNewArea)
{
    CRecordingListener listener;
    CWhiteboardPage page(listener, "ann", "wb1", 1);
    CWhiteboardShape* shape = DrawRect(page, wxPoint(10, 10), wxPoint(50, 50), 2);
    const wxRect before = shape->GetBoundingRect();
    listener.m_Areas.clear();
    Apply(page, "<Move ID=\"" + shape->GetId() + "\"><MoveX>100</MoveX><MoveY>5</MoveY></Move>");
    // Both areas are needed: the old one to wipe the shape from where it was, the new one to draw
    // it where it is now.
    EXPECT_EQ((std::vector<wxRect>{before, shape->GetBoundingRect()}), listener.m_Areas);

    listener.m_Areas.clear();
    page.SetShapeLineWidth(shape, 9);
    // A wider line grows the bounds on all sides, so the new area contains the old one and a
    // single repaint is enough.
    EXPECT_EQ((std::vector<wxRect>{shape->GetBoundingRect()}), listener.m_Areas); // the wider one
    const wxRect wide = shape->GetBoundingRect();
    listener.m_Areas.clear();
    page.SetShapeLineWidth(shape, 1);
    // The reverse case: the old bounds are the larger ones and have to be taken before the width
    // changes, or the rim of the thick line would remain.
    EXPECT_EQ((std::vector<wxRect>{wide}), listener.m_Areas);

    // A freehand stroke repaints only its newest piece while drawn.
    CWhiteboardShape* stroke = page.AddShape(std::make_unique<CWhiteboardFreehand>("s", wxPoint(0, 0), kBlue, 2));
    page.SetShapeEndPoint(stroke, wxPoint(300, 0));
    page.SetShapeEndPoint(stroke, wxPoint(300, 10));
    // The piece from (300, 0) to (300, 10) covers 1 by 11 pixels. Line width 2 plus 1 is added on
    // each side, which gives 7 by 17 from (297, -3). The earlier piece from (0, 0) is not
    // repainted.
    EXPECT_EQ(wxRect(297, -3, 7, 17), listener.m_Areas.back());
}

// ---- commands between two peers ----

TEST(WhiteboardPage, ApplyCommandAnswersWhetherToAlert)
{
    struct Case
    {
        std::string Command;
        bool Result;
    };
    // Remove and ClearAll answer false; the rest answer true, even with an unknown id, an unknown
    // command or no command at all. In the last case the comment is the first child and decides
    // the answer, where the same Remove alone gives false.
    const Case kCases[] = {
        {RectNew("n"), true},
        {"<Move ID=\"a\"><MoveX>1</MoveX><MoveY>1</MoveY></Move>", true},
        {"<ListPos ID=\"a\"><NewListPos>2</NewListPos></ListPos>", true},
        {"<Remove ID=\"a\"/>", false},
        {"<Remove ID=\"unknown\"/>", false},
        {"<Front ID=\"a\"/>", true},
        {"<Back ID=\"c\"/>", true},
        {"<Duplicate ID=\"a\" NewID=\"a2\"/>", true},
        {"<BackgroundColor>1;2;3</BackgroundColor>", true},
        {"<BGColor ID=\"a\"><Color>1;2;3</Color></BGColor>", true},
        {"<FGColor ID=\"a\"><Color>1;2;3</Color></FGColor>", true},
        {"<LineWidth ID=\"a\"><LineWidth>7</LineWidth></LineWidth>", true},
        {"<Resize ID=\"a\"><Ratio>2.0</Ratio></Resize>", true},
        {"<ClearAll></ClearAll>", false},
        {"<Freehand ID=\"a\"><NewX>1</NewX><NewY>1</NewY></Freehand>", true},
        {"<Scribble ID=\"a\"/>", true},
        {"<Move ID=\"unknown\"><MoveX>1</MoveX></Move>", true},
        {"", true},
        {"<!-- a comment first --><Remove ID=\"a\"/>", true},
    };
    for (const Case& test : kCases) {
        // A new page for each case, since commands such as Remove and ClearAll would spoil it for
        // the next.
        CPageOfThree three;
        EXPECT_EQ(test.Result, Apply(three.m_Page, test.Command)) << test.Command;
    }
}

TEST(WhiteboardPage, OnlyTheFirstCommandChildIsApplied)
{
    CPageOfThree three;
    // The false is the answer to the first Remove. The second Remove and the New are passed over,
    // so b stays and d never appears.
    EXPECT_FALSE(Apply(three.m_Page, "<Remove ID=\"a\"/><Remove ID=\"b\"/>" + RectNew("d")));
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), ShapeIds(three.m_Page));
}

TEST(WhiteboardPage, TheSameNewTwiceLeavesOneShapeOnTop)
{
    CPageOfThree three;
    const std::string before = Text(*three.m_Page.FindShape("a")->ToXml());
    // The repeated New differs in its coordinates, so the check can tell raising the shape from
    // overwriting it.
    EXPECT_TRUE(Apply(three.m_Page, RectNew("a", 500, 500)));
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), ShapeIds(three.m_Page));
    // Its fields stay as they were.
    EXPECT_EQ(before, Text(*three.m_Page.FindShape("a")->ToXml()));
}

TEST(WhiteboardPage, DuplicateOfAPeer)
{
    struct Case
    {
        const char* Command;
        std::vector<std::string> Order;
    };
    // A copy goes on top of everything, not next to its source.
    const Case kCases[] = {
        {"<Duplicate ID=\"b\" NewID=\"b2\"/>", {"a", "b", "c", "b2"}},
        {"<Duplicate ID=\"unknown\" NewID=\"b2\"/>", {"a", "b", "c"}},
        // A new id that is there already would give two shapes one id.
        {"<Duplicate ID=\"b\" NewID=\"a\"/>", {"a", "b", "c"}},
    };
    for (const Case& test : kCases) {
        CPageOfThree three;
        Apply(three.m_Page, test.Command);
        EXPECT_EQ(test.Order, ShapeIds(three.m_Page)) << test.Command;
    }
    CPageOfThree three;
    Apply(three.m_Page, "<Duplicate ID=\"b\" NewID=\"b2\"/>");
    // The copy is shifted by 10 each way so that it does not hide its source: b starts at (10, 10)
    // and b2 at (20, 20).
    EXPECT_EQ(three.m_Page.FindShape("b")->GetStart() + wxPoint(10, 10), three.m_Page.FindShape("b2")->GetStart());
}

TEST(WhiteboardPage, ListPosOfAPeer)
{
    // The count is of the other shapes, the moved one being taken out first.
    struct Case
    {
        const char* Position;
        std::vector<std::string> Order;
    };
    // With a taken out, b and c are left, so 2 is the top and 1 lies between them. 3 is already
    // beyond the end and goes to the bottom, like a negative position.
    const Case kCases[] = {
        {"2", {"b", "c", "a"}}, {"0", {"a", "b", "c"}}, {"1", {"b", "a", "c"}},
        {"3", {"a", "b", "c"}}, {"-1", {"a", "b", "c"}}, {"x", {"a", "b", "c"}},
    };
    for (const Case& test : kCases) {
        CPageOfThree three;
        Apply(three.m_Page, std::string("<ListPos ID=\"a\"><NewListPos>") + test.Position + "</NewListPos></ListPos>");
        EXPECT_EQ(test.Order, ShapeIds(three.m_Page)) << test.Position;
    }
    CPageOfThree three;
    // Here the shape starts on top, so position 0 has to carry it past both others; in the loop a
    // was at the bottom to begin with.
    Apply(three.m_Page, "<ListPos ID=\"c\"><NewListPos>0</NewListPos></ListPos>");
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), ShapeIds(three.m_Page));
}

TEST(WhiteboardPage, ResizeOfAPeer)
{
    struct Case
    {
        const char* Ratio;
        wxSize Size;
    };
    // Sizes are the picture's times the ratio, plus 1: 40 * 2.5 + 1 = 101 and 20 * 2.5 + 1 = 51. A
    // comma works as the decimal sign. Text that is not wholly a number, "nan", 0.001 and 10.5 all
    // give ratio 1, so 41 by 21.
    const Case kCases[] = {
        {"2.5000000000", {101, 51}}, {"abc", {41, 21}},  {"", {41, 21}},     {"0.001", {41, 21}},
        {"10.5", {41, 21}},          {"nan", {41, 21}},  {"0.5", {21, 11}},  {"1,5000000000", {61, 31}},
        {"2.5x", {41, 21}},
    };
    for (const Case& test : kCases) {
        CRecordingListener listener;
        CWhiteboardPage page(listener, "ann", "wb1", 1);
        CWhiteboardShape* image = PlaceImage(page, wxPoint(0, 0), Picture(40, 20));
        // Starting from ratio 2 tells a fallback to 1 apart from keeping the current ratio, which
        // would leave 81 by 41.
        Apply(page, "<Resize ID=\"" + image->GetId() + "\"><Ratio>2.0</Ratio></Resize>");
        Apply(page, "<Resize ID=\"" + image->GetId() + "\"><Ratio>" + test.Ratio + "</Ratio></Resize>");
        EXPECT_EQ(test.Size, image->GetSize()) << test.Ratio;
    }
    // Not a picture: left alone.
    CPageOfThree three;
    const std::string before = PageState(three.m_Page);
    Apply(three.m_Page, "<Resize ID=\"a\"><Ratio>2.0</Ratio></Resize>");
    EXPECT_EQ(before, PageState(three.m_Page));
}

TEST(WhiteboardPage, ClearAllOfAPeerKeepsTheLocalTextBox)
{
    CPagePair pair;
    DrawRect(pair.m_A, wxPoint(1, 1), wxPoint(9, 9));
    // A colour other than white, so that the reset by ClearAll can be seen on the other side.
    pair.m_A.SetPageBackground(kRed);
    pair.m_A.ClearAll(true);
    // Clearing one's own page discards the open text box; applying a peer's ClearAll must not, or
    // the user there would lose text still being typed.
    EXPECT_EQ(1, pair.m_ListenerA.m_TextBoxDiscards);
    EXPECT_EQ(0, pair.m_ListenerB.m_TextBoxDiscards);
    EXPECT_TRUE(pair.m_B.IsEmpty());
    EXPECT_EQ(*wxWHITE, pair.m_B.GetBackgroundColour());
    EXPECT_EQ("ClearAll ''", pair.m_ListenerA.TakeSent().back());
}

TEST(WhiteboardPage, StreamedFreehandPointsAfterTheEndAreIgnored)
{
    CRecordingListener listener;
    CWhiteboardPage page(listener, "ann", "wb1", 1);
    // The New brings the points (1, 1) and (5, 5) but no (-1, -1), so the stroke is still open and
    // takes further points.
    Apply(page, "<New Type=\"Freehand\"><ID>s</ID><EndX>5</EndX><EndY>5</EndY><Width>2</Width><x>1</x><y>1</y></New>");
    // The first point is added, the second ends the stroke, and the third comes too late. Each
    // command still answers true, so the answer says nothing about whether a point was taken.
    for (const char* point : {"<NewX>10</NewX><NewY>12</NewY>", "<NewX>-1</NewX><NewY>-1</NewY>",
                              "<NewX>90</NewX><NewY>90</NewY>"})
        EXPECT_TRUE(Apply(page, std::string("<Freehand ID=\"s\">") + point + "</Freehand>"));
    const auto* stroke = dynamic_cast<const CWhiteboardFreehand*>(page.FindShape("s"));
    ASSERT_TRUE(stroke);
    EXPECT_TRUE(stroke->IsFinished());
    // The end mark sets the finished state and is not stored as a point itself.
    EXPECT_EQ((std::vector<wxPoint>{{1, 1}, {5, 5}, {10, 12}}), stroke->GetPoints());
}

TEST(WhiteboardPage, APeersCommandOnTheSelectedShapeEndsTheGesture)
{
    struct Case
    {
        std::string Command;
        bool Dropped;
    };
    // Commands that move, reshape or delete the selected shape drop the selection, since a drag
    // would go on from stale positions or a shape that is gone. Restacking or recolouring it, or
    // moving another shape, leaves the gesture alone.
    const Case kCases[] = {
        {"<Move ID=\"b\"><MoveX>1</MoveX><MoveY>1</MoveY></Move>", true},
        {"<Remove ID=\"b\"/>", true},
        {"<Freehand ID=\"b\"><NewX>1</NewX><NewY>1</NewY></Freehand>", true},
        {"<ClearAll/>", true},
        {"<Move ID=\"a\"><MoveX>1</MoveX><MoveY>1</MoveY></Move>", false},
        {"<Front ID=\"b\"/>", false},
        {"<FGColor ID=\"b\"><Color>1;1;1</Color></FGColor>", false},
    };
    for (const Case& test : kCases) {
        CPageOfThree three;
        // A selected shape stands for a gesture in progress.
        three.m_Page.SetSelected(three.m_Page.FindShape("b"));
        Apply(three.m_Page, test.Command);
        EXPECT_EQ(test.Dropped, three.m_Page.GetSelected() == nullptr) << test.Command;
        // The listener is told exactly once per drop, and not at all when the selection stays.
        EXPECT_EQ(test.Dropped ? 1 : 0, three.m_Listener.m_SelectionDrops) << test.Command;
    }
}

TEST(WhiteboardPage, LocalEditsKeepBothPeersInStep)
{
    CPagePair pair;
    CWhiteboardPage& a = pair.m_A;
    CWhiteboardShape* rect = DrawRect(a, wxPoint(10, 10), wxPoint(60, 40));
    CWhiteboardShape* image = PlaceImage(a, wxPoint(80, 80), Picture(16, 12));
    // Added but not yet published, so the two pages differ until the first step has run.
    CWhiteboardShape* stroke = a.AddShape(std::make_unique<CWhiteboardFreehand>(a.NewShapeId(), wxPoint(5, 5), kBlue, 3));
    CWhiteboardShape* filled = nullptr;
    // The steps build on each other and must keep their order: the second one sets filled, which a
    // later one recolours. After RemoveShape no step uses the shape pointers from above any more,
    // since the shape they point to may be the one removed.
    const std::function<void()> kSteps[] = {
        [&] {
            a.SetShapeEndPoint(stroke, wxPoint(30, 40));
            a.SetShapeEndPoint(stroke, wxPoint(-1, -1));
            a.PublishShape(stroke);
        },
        [&] {
            filled = a.AddShape(std::make_unique<CWhiteboardRectFilled>(a.NewShapeId(), wxPoint(40, 60), kBlue, kRed, 2));
            a.SetShapeEndPoint(filled, wxPoint(70, 90));
            a.PublishShape(filled);
        },
        [&] {
            // A drag and its release: the shape is moved first, then FinishMove gets the same
            // total offset. The pages are compared only after both.
            a.MoveShape(rect, wxPoint(30, 0));
            a.FinishMove(rect, wxPoint(30, 0));
        },
        [&] { a.SetShapeFillColour(filled, wxColour(1, 200, 3)); },
        [&] { a.SetShapeBorderColour(stroke, wxColour(9, 8, 7)); },
        [&] { a.SetShapeLineWidth(rect, 11); },
        [&] { a.ResizeImage(image, 1.5); },
        [&] { a.DuplicateShape(stroke); },
        [&] { a.LowerShape(image); },
        [&] { a.RaiseShape(rect); },
        [&] { a.SetPageBackground(wxColour(250, 240, 230)); },
        [&] { a.RemoveShape(a.GetShape(1)); },
        [&] { a.UndoEdit(); },
        [&] { pair.m_B.RemoveShape(pair.m_B.GetShape(0)); },
        [&] { a.ClearAll(true); },
    };
    int step = 0;
    for (const auto& run : kSteps) {
        run();
        // Compared after every step rather than once at the end, because the closing ClearAll
        // would make the pages equal whatever went wrong before.
        EXPECT_EQ(PageState(a), PageState(pair.m_B)) << "after step " << step;
        ++step;
    }
}

TEST(WhiteboardPage, MutualSendAllConverges)
{
    CPagePair pair;
    // Without the wire the pages can drift apart: both hold the shared ids, but each draws shapes
    // the other does not know.
    pair.Unwire();
    for (const char* id : {"shared1", "shared2"}) {
        Apply(pair.m_A, RectNew(id));
        Apply(pair.m_B, RectNew(id));
    }
    DrawRect(pair.m_A, wxPoint(1, 1), wxPoint(5, 5));
    DrawRect(pair.m_A, wxPoint(2, 2), wxPoint(6, 6));
    DrawRect(pair.m_B, wxPoint(3, 3), wxPoint(7, 7));
    // The shared shapes now lie in a different order on each side, so agreement on the order has
    // to come from the exchange.
    pair.m_B.RaiseShape(pair.m_B.FindShape("shared1"));
    pair.m_A.SetBackgroundColour(kRed);
    pair.Wire();

    // Each New raises a shape the receiver already has. After the first call B holds its own shape
    // at the bottom and A's four above it in A's order; the second call sends that order back, and
    // A ends up the same.
    pair.m_A.SendAll();
    pair.m_B.SendAll();
    EXPECT_EQ(PageState(pair.m_A), PageState(pair.m_B));
    // What only the receiver had lies below the sender's shapes, which keep the sender's order.
    EXPECT_EQ((std::vector<std::string>{"bob|1|0|1700000000", "shared1", "shared2", "ann|1|0|1700000000",
                                        "ann|1|1|1700000000"}),
              ShapeIds(pair.m_A));
    // A's colour reached B before B sent its own page, so B sends red back and both keep it.
    EXPECT_EQ(kRed, pair.m_B.GetBackgroundColour());
}

TEST(WhiteboardPage, SendAllSendsTheBackgroundThenEveryShapeBottomUp)
{
    CPageOfThree three;
    three.m_Page.SetBackgroundColour(wxColour(1, 2, 3));
    three.m_Page.SendAll();
    ASSERT_FALSE(three.m_Listener.m_Sent.empty());
    // Looked at before TakeSent, which empties the list.
    EXPECT_EQ("<Whiteboard ID=\"wb1\" Page=\"1\">\n  <BackgroundColor>1;2;3</BackgroundColor>\n</Whiteboard>",
              Text(*three.m_Listener.m_Sent.front()));
    const std::vector<std::string> sent = three.m_Listener.TakeSent();
    // The background and the shapes a, b and c. The order matters, as a receiver puts each new
    // shape on top.
    ASSERT_EQ(4u, sent.size());
    // The blank after the id makes sure that the id ends there.
    EXPECT_EQ(0u, sent[1].find("New Type=Rect ID=a "));
    EXPECT_EQ(0u, sent[3].find("New Type=Rect ID=c "));
}

TEST(WhiteboardPage, BadCommandsOfAPeerChangeNothingOrOnlyWhatTheyName)
{
    struct Case
    {
        const char* Label;
        std::string Command;
        std::function<void(CWhiteboardPage&)> Check;
    };
    // Compares against a newly built page, so any difference in shapes, order or colour counts.
    const auto unchanged = [](CWhiteboardPage& page) {
        CPageOfThree fresh;
        EXPECT_EQ(PageState(fresh.m_Page), PageState(page));
    };
    // Numbers that cannot be read count as 0, which makes the move by "ten" and "1e3" a move by
    // nothing. Colour parts outside the range become 0, a page colour that cannot be read becomes
    // black, and a width too large is cut to 20.
    const Case kCases[] = {
        {"unknown type", "<New Type=\"Hexagon\"><ID>z</ID></New>", unchanged},
        {"unknown ids", "<FGColor ID=\"zz\"><Color>1;2;3</Color></FGColor>", unchanged},
        {"an id in another case", "<Remove ID=\"A\"/>", unchanged},
        {"non-number offsets", "<Move ID=\"a\"><MoveX>ten</MoveX><MoveY>1e3</MoveY></Move>", unchanged},
        {"colour parts 300 and -1", "<FGColor ID=\"a\"><Color>300;-1;77</Color></FGColor>",
         [](CWhiteboardPage& page) { EXPECT_EQ(wxColour(0, 0, 77), page.FindShape("a")->GetBorderColour()); }},
        {"a page colour that is no colour", "<BackgroundColor>white</BackgroundColor>",
         [](CWhiteboardPage& page) { EXPECT_EQ(*wxBLACK, page.GetBackgroundColour()); }},
        {"width 2147483647", "<LineWidth ID=\"a\"><LineWidth>2147483647</LineWidth></LineWidth>",
         [](CWhiteboardPage& page) { EXPECT_EQ(20, page.FindShape("a")->GetLineWidth()); }},
        {"width -4", "<LineWidth ID=\"a\"><LineWidth>-4</LineWidth></LineWidth>",
         [](CWhiteboardPage& page) { EXPECT_EQ(2, page.FindShape("a")->GetLineWidth()); }},
        {"moves of 2147483647 twice", "<Move ID=\"a\"><MoveX>2147483647</MoveX><MoveY>-2147483648</MoveY></Move>",
         [](CWhiteboardPage& page) {
             // The loop has applied the same move once already. Adding to 10 twice would overflow
             // an int, so the coordinates must stop at INT_MAX and INT_MIN instead of wrapping
             // round.
             Apply(page, "<Move ID=\"a\"><MoveX>2147483647</MoveX><MoveY>-2147483648</MoveY></Move>");
             EXPECT_EQ(wxPoint(INT_MAX, INT_MIN), page.FindShape("a")->GetStart());
             const wxSize content = page.GetContentSize();
             EXPECT_GE(content.x, 0);
         }},
        {"a freehand point on a rectangle reshapes it", "<Freehand ID=\"a\"><NewX>100</NewX><NewY>x</NewY></Freehand>",
         [](CWhiteboardPage& page) { EXPECT_EQ(wxPoint(100, 0), page.FindShape("a")->GetEnd()); }},
        {"a New at the far corners", "<New Type=\"Ellipse\"><ID>far</ID><StartX>-2147483647</StartX>"
                                     "<StartY>2147483647</StartY><EndX>2147483647</EndX><EndY>-2147483647</EndY></New>",
         [](CWhiteboardPage& page) {
             ASSERT_TRUE(page.FindShape("far"));
             // The span between the corners does not fit an int either; the content size is held
             // to at most 2 to the power of 30.
             EXPECT_LE(page.GetContentSize().x, 1 << 30);
         }},
        {"a New placed by ListPos", "<New Type=\"Rect\"><ID>z</ID><ListPos>1</ListPos></New>",
         [](CWhiteboardPage& page) { EXPECT_EQ((std::vector<std::string>{"a", "z", "b", "c"}), ShapeIds(page)); }},
        {"a New placed by a ListPos beyond the end", "<New Type=\"Rect\"><ID>z</ID><ListPos>9</ListPos></New>",
         [](CWhiteboardPage& page) { EXPECT_EQ((std::vector<std::string>{"z", "a", "b", "c"}), ShapeIds(page)); }},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.Label);
        CPageOfThree three;
        Apply(three.m_Page, test.Command);
        test.Check(three.m_Page);
        wxBitmap bitmap(50, 50, 24);
        wxMemoryDC dc(bitmap);
        // Nothing is compared here: drawing just has to get through shapes with extreme
        // coordinates without failing.
        three.m_Page.DrawAll(dc);
    }
}

namespace {

// A shape of each class as a peer's "New", with a fill and a width its class may not keep.
std::string ShapeNew(const std::string& type)
{
    // Each type gets the same common fields, so a class that ignores the fill or the width is
    // still sent one.
    std::string element = "<New Type=\"" + type + "\"><ID>s</ID><StartX>10</StartX><StartY>12</StartY><EndX>40</EndX>"
                          "<EndY>30</EndY><Fore>0;0;255</Fore><Back>255;0;0</Back><Width>3</Width>";
    // A freehand needs its points, closed by (-1, -1), and a picture needs its pixels as hex text;
    // the other types are complete with the common fields.
    if (type == "Freehand")
        element += "<x>10</x><y>12</y><x>40</x><y>30</y><x>-1</x><y>-1</y>";
    else if (type == "Image")
        element += "<Text>" + ImageToHex(Picture(6, 4)) + "</Text><ResizeRatio>100</ResizeRatio>";
    else if (type == "Text")
        element += "<Text>hello</Text>";
    return element + "</New>";
}

struct CCarriedCase
{
    const char* Type;
    const char* Command; // "BGColor", "FGColor" or "LineWidth"
    // Whether the change takes effect on a shape of this class.
    bool Applied;
};

// A change is kept only where the shape's "New" carries it: a fill for the filled classes, a
// border colour for all but pictures, a width for all but texts and pictures.
const CCarriedCase kCarriedCases[] = {
    {"Rect", "BGColor", false},         {"Ellipse", "BGColor", false},     {"Circle", "BGColor", false},
    {"Line", "BGColor", false},         {"Freehand", "BGColor", false},    {"Text", "BGColor", false},
    {"Image", "BGColor", false},        {"RectFilled", "BGColor", true},   {"EllipseFilled", "BGColor", true},
    {"CircleFilled", "BGColor", true},  {"Image", "FGColor", false},       {"Text", "FGColor", true},
    {"Rect", "FGColor", true},          {"Freehand", "FGColor", true},     {"Text", "LineWidth", false},
    {"Image", "LineWidth", false},      {"Rect", "LineWidth", true},       {"CircleFilled", "LineWidth", true},
    {"Line", "LineWidth", true},        {"Freehand", "LineWidth", true},
};

std::string CarriedValue(const CWhiteboardShape& shape, const std::string& command)
{
    // The suffix keeps an unset colour apart from a set one that is written the same way.
    if (command == "BGColor")
        return ColourToStr(shape.GetFillColour()) + (shape.GetFillColour().IsOk() ? "" : " unset");
    if (command == "FGColor")
        return ColourToStr(shape.GetBorderColour()) + (shape.GetBorderColour().IsOk() ? "" : " unset");
    return std::to_string(shape.GetLineWidth());
}

} // namespace

TEST(WhiteboardPage, APeersChangeThatNewCannotCarryIsNotApplied)
{
    for (const CCarriedCase& test : kCarriedCases) {
        SCOPED_TRACE(std::string(test.Type) + " " + test.Command);
        CPagePair pair;
        // The other page stays empty for now, so later it can learn of the shape only from what
        // SendAll sends.
        pair.Unwire();
        ASSERT_TRUE(Apply(pair.m_A, ShapeNew(test.Type)));
        const CWhiteboardShape* shape = pair.m_A.FindShape("s");
        ASSERT_TRUE(shape);
        const std::string before = CarriedValue(*shape, test.Command);
        // The values differ from those in ShapeNew, blue, red and width 3, so a change that was
        // applied cannot go unnoticed.
        const std::string value = std::string(test.Command) == "LineWidth" ? "<LineWidth>9</LineWidth>"
                                                                            : "<Color>9;99;199</Color>";
        Apply(pair.m_A, std::string("<") + test.Command + " ID=\"s\">" + value + "</" + test.Command + ">");
        EXPECT_EQ(test.Applied, CarriedValue(*shape, test.Command) != before);

        // A refresh gives the other side the same page.
        pair.Wire();
        // The receiver gets a New, not the change itself. If a change were kept that New leaves
        // out, such as a fill on a plain rectangle, the two pages would differ from here on.
        pair.m_A.SendAll();
        EXPECT_EQ(PageState(pair.m_A), PageState(pair.m_B));
    }
}

TEST(WhiteboardPage, AnOwnChangeThatNewCannotCarryIsNeitherMadeNorSent)
{
    for (const CCarriedCase& test : kCarriedCases) {
        SCOPED_TRACE(std::string(test.Type) + " " + test.Command);
        CPagePair pair;
        pair.Unwire();
        ASSERT_TRUE(Apply(pair.m_A, ShapeNew(test.Type)));
        // Both pages receive the shape while apart, so that the list of sent commands is still
        // empty when the change is made.
        ASSERT_TRUE(Apply(pair.m_B, ShapeNew(test.Type)));
        pair.Wire();
        CWhiteboardShape* shape = pair.m_A.FindShape("s");
        ASSERT_TRUE(shape);
        const std::string before = CarriedValue(*shape, test.Command);
        const std::string command = test.Command;
        if (command == "BGColor")
            pair.m_A.SetShapeFillColour(shape, wxColour(9, 99, 199));
        else if (command == "FGColor")
            pair.m_A.SetShapeBorderColour(shape, wxColour(9, 99, 199));
        else
            pair.m_A.SetShapeLineWidth(shape, 9);
        EXPECT_EQ(test.Applied, CarriedValue(*shape, test.Command) != before);
        // A change that does not apply must leave no trace: no command for the peers, and no undo
        // entry that would take back nothing.
        EXPECT_EQ(test.Applied, !pair.m_ListenerA.m_Sent.empty());
        EXPECT_EQ(test.Applied, pair.m_A.CanUndoEdit());
        EXPECT_EQ(PageState(pair.m_A), PageState(pair.m_B));
    }
}

TEST(WhiteboardPage, AShapeBeingDrawnReachesPeersOnlyWhole)
{
    CPagePair pair;
    CWhiteboardShape* rect = DrawRect(pair.m_A, wxPoint(5, 5), wxPoint(20, 20));
    // Added without PublishShape, so this stroke is still the user's own while the rectangle is
    // already with the peer.
    CWhiteboardShape* stroke =
        pair.m_A.AddShape(std::make_unique<CWhiteboardFreehand>(pair.m_A.NewShapeId(), wxPoint(10, 10), kBlue, 2));
    pair.m_A.SetShapeEndPoint(stroke, wxPoint(40, 50));
    // A peer asks for the page in the middle of the stroke.
    pair.m_A.SendAll();
    // Only the rectangle arrives. A half-drawn stroke sent now would be there under its id
    // already, and the later New would only raise it without bringing the missing points.
    EXPECT_EQ(1u, pair.m_B.GetShapeCount());
    const std::unique_ptr<CXmlNode> saved = pair.m_A.PageToXml(false);
    ASSERT_TRUE(saved->GetChildren());
    // The single child is the rectangle: an unfinished stroke is left out of the page's XML just
    // as it is left out of SendAll.
    EXPECT_EQ(nullptr, saved->GetChildren()->GetNext());
    pair.m_A.SetShapeEndPoint(stroke, wxPoint(60, 20));
    pair.m_A.SetShapeEndPoint(stroke, wxPoint(-1, -1));
    // Sends the whole stroke at once, including the points drawn before and after the request for
    // the page.
    pair.m_A.PublishShape(stroke);
    EXPECT_EQ(PageState(pair.m_A), PageState(pair.m_B));
    // The points are (10, 10), (40, 50) and (60, 20); the end mark is not counted.
    EXPECT_EQ(3u, dynamic_cast<CWhiteboardFreehand*>(pair.m_B.FindShape(stroke->GetId()))->GetPoints().size());
    EXPECT_TRUE(pair.m_B.FindShape(rect->GetId()));
}
