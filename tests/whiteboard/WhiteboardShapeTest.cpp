// The ten shapes: geometry, drawing, hit tests, copies and the "New" element in both directions.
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

// Builds shapes directly or from "New" elements, draws them off screen, and compares pixels, sizes
// and written text. EveryKind() feeds the tests whose rule holds for all classes, while most
// others run a table of cases for a single rule. ReadBack() sends a shape through its written text
// and back, and FromXml() does the reading half for hand-written elements. Where display depth or
// resolution matters, a CScreenStandIns object sets it for the scope of one case, with 0 in the
// place that is not under test.
const wxColour kBlue(0, 0, 255);
const wxColour kRed(255, 0, 0);
const wxColour kGreen(0, 160, 0);

// The constructors take the start alone, so the end has to follow in a second call. Taking the
// pointer by value and handing it back lets a factory do both in one expression.
std::unique_ptr<CWhiteboardShape> Spanned(std::unique_ptr<CWhiteboardShape> shape, const wxPoint& end)
{
    shape->SetEndPoint(end);
    return shape;
}

// The first point goes to the constructor and the others through SetEndPoint(), which appends for
// this class instead of replacing the end. The list must not be empty, because its first element
// is read unconditionally.
std::unique_ptr<CWhiteboardFreehand> Stroke(std::initializer_list<wxPoint> points, bool finished)
{
    auto stroke = std::make_unique<CWhiteboardFreehand>("s", *points.begin(), kBlue, 3);
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        stroke->SetEndPoint(*point);
    // The pair (-1, -1) closes the stroke and is not kept as a point of it.
    if (finished)
        stroke->SetEndPoint(wxPoint(-1, -1));
    return stroke;
}

// One shape of every class, each placed well inside a 160 × 160 picture.
std::vector<std::pair<std::string, std::function<std::unique_ptr<CWhiteboardShape>()>>> EveryKind()
{
    // The entries are factories, so a test gets a fresh shape that it may change freely. The
    // string is also the expected GetTypeName() and therefore has to match the written Type
    // exactly.
    return {
        {"Rect", [] { return Spanned(std::make_unique<CWhiteboardRect>("r", wxPoint(20, 30), kBlue, 3), {90, 70}); }},
        {"RectFilled",
         [] {
             // Start and end are swapped here, from lower right to upper left, so that negative
             // sides pass through the shared tests too.
             return Spanned(std::make_unique<CWhiteboardRectFilled>("rf", wxPoint(90, 70), kBlue, kRed, 2), {30, 20});
         }},
        {"Ellipse",
         [] { return Spanned(std::make_unique<CWhiteboardEllipse>("e", wxPoint(20, 30), kGreen, 4), {100, 80}); }},
        {"EllipseFilled",
         [] {
             return Spanned(std::make_unique<CWhiteboardEllipseFilled>("ef", wxPoint(20, 30), kBlue, kGreen, 1),
                            {100, 80});
         }},
        {"Line", [] { return Spanned(std::make_unique<CWhiteboardLine>("l", wxPoint(20, 100), kRed, 5), {110, 25}); }},
        {"Circle", [] { return Spanned(std::make_unique<CWhiteboardCircle>("c", wxPoint(60, 60), kBlue, 2), {90, 80}); }},
        {"CircleFilled",
         [] {
             // The end lies straight below the centre. The horizontal side of 0 counts as 1, so
             // the radius is the integer part of sqrt(1 + 900), which is 30.
             return Spanned(std::make_unique<CWhiteboardCircleFilled>("cf", wxPoint(60, 60), kRed, kBlue, 6), {60, 90});
         }},
        {"Freehand", [] { return Stroke({{20, 20}, {40, 60}, {80, 30}, {100, 90}}, true); }},
        {"Text",
         [] {
             // The text carries a tab and a line break, the two characters that need special care
             // in drawing and writing.
             return std::make_unique<CWhiteboardText>("t", wxPoint(15, 40), wxFont(wxFontInfo(14)), kGreen,
                                                      "Hello\tboard\nsecond line");
         }},
        {"Image", [] { return std::make_unique<CWhiteboardImage>("i", wxPoint(30, 25), Picture(40, 30), 1.5); }},
    };
}

// Going through text rather than handing over the node tree means that whatever the written form
// loses is lost here too. The result is null if the text does not parse or no shape can be made
// from it.
std::unique_ptr<CWhiteboardShape> ReadBack(const CWhiteboardShape& shape)
{
    const std::unique_ptr<CXmlNode> parsed = Parse(Text(*shape.ToXml()));
    return parsed ? CWhiteboardShape::CreateFromXml(*parsed) : nullptr;
}

// Null stands for malformed text as well as for an element that yields no shape, so callers assert
// on the result before they use it.
std::unique_ptr<CWhiteboardShape> FromXml(const std::string& text)
{
    const std::unique_ptr<CXmlNode> parsed = Parse(text);
    return parsed ? CWhiteboardShape::CreateFromXml(*parsed) : nullptr;
}

} // namespace

TEST(WhiteboardShape, EveryKindRoundTripsThroughNewByPixels)
{
    for (const auto& [type, make] : EveryKind()) {
        SCOPED_TRACE(type);
        std::unique_ptr<CWhiteboardShape> shape = make();
        EXPECT_EQ(type, shape->GetTypeName());
        std::unique_ptr<CWhiteboardShape> copy = ReadBack(*shape);
        ASSERT_TRUE(copy);
        EXPECT_EQ(type, copy->GetTypeName());
        EXPECT_EQ(shape->GetId(), copy->GetId());
        const wxImage original = Render(*shape);
        // Two blank pictures would also count as the same, so the shape must first be seen to
        // paint something.
        EXPECT_FALSE(PaintedArea(original).IsEmpty());
        EXPECT_TRUE(SamePixels(original, Render(*copy)));
        // Writing the copy again catches differences that do not show in the pixels.
        EXPECT_EQ(Text(*shape->ToXml()), Text(*copy->ToXml()));
    }
}

TEST(WhiteboardShape, BoundsEncloseWhatIsDrawn)
{
    for (const auto& [type, make] : EveryKind()) {
        SCOPED_TRACE(type);
        std::unique_ptr<CWhiteboardShape> shape = make();
        const wxRect painted = PaintedArea(Render(*shape));
        // Containment is asked for, not equality: bounds may be larger than the paint, but paint
        // outside them would be left behind when a caller refreshes just that rectangle.
        EXPECT_TRUE(shape->GetBoundingRect().Contains(painted))
            << "painted " << painted.x << "," << painted.y << " " << painted.width << "x" << painted.height;
    }
}

TEST(WhiteboardShape, CopyIsTenPixelsRightAndDownUnderTheNewId)
{
    for (const auto& [type, make] : EveryKind()) {
        SCOPED_TRACE(type);
        std::unique_ptr<CWhiteboardShape> shape = make();
        const wxImage original = Render(*shape);
        std::unique_ptr<CWhiteboardShape> copy = shape->Clone("copy");
        EXPECT_EQ("copy", copy->GetId());
        EXPECT_EQ(type, copy->GetTypeName());
        EXPECT_EQ(shape->GetStart() + wxPoint(10, 10), copy->GetStart());
        // The crops below are 150 pixels wide and high because a shift of 10 leaves that much of a
        // 160-pixel picture in common. Pixel (20, 30) of the first picture is thus compared with
        // (30, 40) of the second.
        const wxImage moved = Render(*copy);
        // The copy's picture is the original's, shifted.
        EXPECT_TRUE(SamePixels(original.GetSubImage(wxRect(0, 0, 150, 150)), moved.GetSubImage(wxRect(10, 10, 150, 150))));
    }
}

TEST(WhiteboardShape, RectangleSidesAreNeverThinnerThanTwo)
{
    struct Case
    {
        wxPoint End;
        wxSize Drawn;
    };
    // The start is (50, 50). An end at (51, 49) gives sides of 1 and -1, which grow to 2 and -2
    // with their signs kept. A side of 0 counts as positive, so an end on the start gives (2, 2).
    // Sides that are long enough, such as -5 and -7, stay as they are.
    const Case kCases[] = {
        {{50, 50}, {2, 2}}, {{51, 51}, {2, 2}}, {{49, 49}, {-2, -2}}, {{51, 49}, {2, -2}},
        {{52, 50}, {2, 2}}, {{45, 43}, {-5, -7}}, {{48, 60}, {-2, 10}},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(testing::Message() << test.End.x << "," << test.End.y);
        // The filled ellipse is held through a pointer to CWhiteboardRect, from which it derives,
        // so the rule is checked on the base class and on a descendant with its own drawing.
        std::unique_ptr<CWhiteboardRect> shapes[] = {
            std::make_unique<CWhiteboardRect>("r", wxPoint(50, 50), kBlue, 1),
            std::make_unique<CWhiteboardEllipseFilled>("e", wxPoint(50, 50), kBlue, kRed, 1)};
        for (auto& shape : shapes) {
            shape->SetEndPoint(test.End);
            const wxImage picture = Render(*shape);
            EXPECT_EQ(test.Drawn, shape->GetSize());
            const wxRect painted = PaintedArea(picture);
            EXPECT_GE(painted.width, 2);
            EXPECT_GE(painted.height, 2);
            EXPECT_TRUE(shape->GetBoundingRect().Contains(painted));
        }
    }
}

TEST(WhiteboardShape, CircleRadiusIsTheIntegerPartOfTheDistance)
{
    struct Case
    {
        wxPoint End;
        int Radius;
    };
    // From the centre (60, 60), the end (54, 52) has sides 6 and 8, hence 10, and (61, 61) gives
    // sqrt(2), cut to 1. In the last row the vertical side is 2147483587; its square is far beyond
    // 32 bits, so the sum has to be formed in a wider type.
    const Case kCases[] = {
        {{60, 60}, 1},  // the end on the centre: both sides count as 1, sqrt(2)
        {{61, 61}, 1},  {{63, 64}, 5}, {{54, 52}, 10}, {{60, 65}, 5}, // sqrt(1 + 25)
        {{60, 2147483647}, 2147483587},
    };
    for (const Case& test : kCases) {
        CWhiteboardCircle circle("c", wxPoint(60, 60), kBlue, 2);
        circle.SetEndPoint(test.End);
        EXPECT_EQ(test.Radius, circle.GetRadius()) << test.End.x << "," << test.End.y;
    }
    // Without any end point the radius is already 1. The bounds reach 3 from the centre to each
    // side, which leaves 2 beyond the radius for a pen of width 2.
    CWhiteboardCircle circle("c", wxPoint(60, 60), kBlue, 2);
    EXPECT_EQ(1, circle.GetRadius());
    EXPECT_EQ(wxRect(60 - 3, 60 - 3, 6, 6), circle.GetBoundingRect());
}

TEST(WhiteboardShape, LineToItsOwnStartShowsOnePixel)
{
    // wxDC::DrawLine() does not paint the end point, so a line of no length drawn that way could
    // show nothing at all.
    CWhiteboardLine line("l", wxPoint(30, 30), kRed, 1);
    line.SetEndPoint(wxPoint(30, 30));
    const wxRect painted = PaintedArea(Render(line));
    EXPECT_FALSE(painted.IsEmpty());
    EXPECT_TRUE(painted.Contains(wxPoint(30, 30)));
}

TEST(WhiteboardShape, FreehandFinishesAtMinusOneAndIgnoresLaterPoints)
{
    std::unique_ptr<CWhiteboardFreehand> stroke = Stroke({{10, 20}, {30, 5}, {25, 40}}, false);
    EXPECT_FALSE(stroke->IsFinished());
    // Start and end are the corners of the stroke's extent, not its first and last points. The x
    // values 10, 30, 25 and the y values 20, 5, 40 give (10, 5) and (30, 40), and neither is a
    // point of this stroke.
    EXPECT_EQ(wxPoint(10, 5), stroke->GetStart());
    EXPECT_EQ(wxPoint(30, 40), stroke->GetEnd());
    // An unfinished stroke writes no points.
    EXPECT_EQ("New Type=Freehand ID=s StartX=10 StartY=5 EndX=30 EndY=40 Fore=0;0;255 Back=0;0;0 Width=3",
              Describe(*stroke->ToXml()));

    stroke->SetEndPoint(wxPoint(-1, -1));
    stroke->SetEndPoint(wxPoint(99, 99));
    EXPECT_TRUE(stroke->IsFinished());
    // Three points are stored although four pairs are written below: the closing pair appears in
    // the element alone, and (99, 99) came too late to be taken.
    EXPECT_EQ(3u, stroke->GetPoints().size());
    EXPECT_EQ("New Type=Freehand ID=s StartX=10 StartY=5 EndX=30 EndY=40 Fore=0;0;255 Back=0;0;0 Width=3 "
              "x=10 y=20 x=30 y=5 x=25 y=40 x=-1 y=-1",
              Describe(*stroke->ToXml()));

    // Read back, points after the closing pair are ignored as well.
    std::unique_ptr<CWhiteboardShape> read = FromXml(
        "<New Type=\"Freehand\"><ID>s</ID><EndX>70</EndX><EndY>70</EndY><Width>3</Width>"
        "<x>10</x><y>20</y><x>30</x><y>5</y><x>-1</x><y>-1</y><x>50</x><y>50</y></New>");
    // The cast pointer borrows from the unique_ptr, which must outlive its use.
    auto* readStroke = dynamic_cast<CWhiteboardFreehand*>(read.get());
    ASSERT_TRUE(readStroke);
    EXPECT_TRUE(readStroke->IsFinished());
    // Neither (50, 50) nor the EndX and EndY of 70 turn up here, since the closing pair had
    // already ended the stroke.
    EXPECT_EQ((std::vector<wxPoint>{{10, 20}, {30, 5}}), readStroke->GetPoints());
}

TEST(WhiteboardShape, FreehandWithoutClosingPairTakesTheEndPointLast)
{
    std::unique_ptr<CWhiteboardShape> read = FromXml(
        "<New Type=\"Freehand\"><ID>s</ID><EndX>70</EndX><EndY>75</EndY><x>10</x><y>20</y><x>30</x><y>5</y></New>");
    auto* stroke = dynamic_cast<CWhiteboardFreehand*>(read.get());
    ASSERT_TRUE(stroke);
    EXPECT_FALSE(stroke->IsFinished());
    // The two pairs are read first, then the end point (70, 75) is appended as the third. It is
    // not (-1, -1), so the stroke remains unfinished.
    EXPECT_EQ((std::vector<wxPoint>{{10, 20}, {30, 5}, {70, 75}}), stroke->GetPoints());
    // Absent coordinates of the first point read as 0.
    read = FromXml("<New Type=\"Freehand\"><ID>s</ID><EndX>-1</EndX><EndY>-1</EndY></New>");
    // Assigning to the owner has freed the earlier shape, so the borrowed pointer must be fetched
    // again before use.
    stroke = dynamic_cast<CWhiteboardFreehand*>(read.get());
    ASSERT_TRUE(stroke);
    // Here the end point is itself (-1, -1). Taken last, it closes the stroke instead of adding to
    // it, and the first point is the one that remains.
    EXPECT_TRUE(stroke->IsFinished());
    EXPECT_EQ((std::vector<wxPoint>{{0, 0}}), stroke->GetPoints());
}

TEST(WhiteboardShape, MovedFreehandKeepsItsWrittenEnd)
{
    std::unique_ptr<CWhiteboardFreehand> stroke = Stroke({{10, 20}, {30, 5}, {25, 40}}, true);
    const wxRect before = stroke->GetBoundingRect();
    stroke->MoveBy(wxPoint(7, -3));
    EXPECT_EQ((std::vector<wxPoint>{{17, 17}, {37, 2}, {32, 37}}), stroke->GetPoints());
    // The move shifts points and bounds but does not recompute the end: the largest x is now 37,
    // yet GetEnd() and the written EndX stay at 30.
    EXPECT_EQ(wxPoint(30, 40), stroke->GetEnd());
    EXPECT_EQ(before.GetPosition() + wxPoint(7, -3), stroke->GetBoundingRect().GetPosition());
    EXPECT_EQ(before.GetSize(), stroke->GetBoundingRect().GetSize());
    const std::string written = Describe(*stroke->ToXml());
    // The written start does follow the move, as the smallest x and y of the shifted points: 17
    // and 2.
    EXPECT_NE(std::string::npos, written.find("StartX=17 StartY=2 EndX=30 EndY=40"));
}

TEST(WhiteboardShape, UnfinishedStrokeDrawsEveryPieceOnRepaintAndTheNewestLive)
{
    std::unique_ptr<CWhiteboardFreehand> stroke = Stroke({{10, 10}, {60, 10}, {60, 60}, {110, 60}}, false);
    // The finished stroke has the same points and serves as the reference for a full drawing.
    std::unique_ptr<CWhiteboardFreehand> finished = Stroke({{10, 10}, {60, 10}, {60, 60}, {110, 60}}, true);
    // A repaint in the middle of a stroke shows all of it.
    EXPECT_TRUE(SamePixels(Render(*finished), Render(*stroke)));

    wxBitmap bitmap(160, 160, 24);
    {
        // The inner scope ends the life of the device context before the bitmap is converted,
        // because a bitmap should not be read while it is still selected into one.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        stroke->DrawNewestPiece(dc);
    }
    const wxRect painted = PaintedArea(bitmap.ConvertToImage());
    // A caller that refreshes just this rectangle while the stroke grows must not lose any of the
    // new paint.
    EXPECT_TRUE(stroke->GetNewestPieceRect().Contains(painted));
    // The newest piece runs from (60, 60) to (110, 60). The limit of 55 leaves room for the pen of
    // width 3, while any earlier piece would bring x or y down to about 10.
    EXPECT_GE(painted.x, 55); // the earlier pieces are not drawn again
    EXPECT_GE(painted.y, 55);
}

TEST(WhiteboardShape, ImageRatioIsWrittenAsATruncatedPercentage)
{
    struct Case
    {
        double Ratio;
        const char* Written;
    };
    // The percentage is cut, not rounded: 0.29 * 100 is 28.999... in binary floating point and is
    // written as 28. The values 1.5 and 2.5 are exact and give 150 and 250.
    const Case kCases[] = {{1.0, "100"}, {1.5, "150"}, {0.29, "28"}, {0.01, "1"}, {10.0, "1000"}, {2.5, "250"}};
    for (const Case& test : kCases) {
        CWhiteboardImage image("i", wxPoint(0, 0), Picture(4, 4), 1.0);
        image.SetRatio(test.Ratio);
        const std::string written = Describe(*image.ToXml());
        EXPECT_NE(std::string::npos, written.find(std::string("ResizeRatio=") + test.Written)) << written;
    }
}

TEST(WhiteboardShape, ImageRatioIsReadWithinOneToAThousandPercent)
{
    const std::string hex = ImageToHex(Picture(20, 10));
    struct Case
    {
        const char* ResizeRatio; // null: no such child
        double Ratio;
        wxSize Size;
    };
    // A side is the picture's side times the ratio, cut to an integer, plus 1: at 150 percent, 20
    // and 10 become 31 and 16, and at 1 percent both products fall to 0, which leaves 1. Values
    // outside 1 to 1000, non-numbers and a missing child give a ratio of 1.0 rather than the
    // nearest limit, hence 21 by 11.
    const Case kCases[] = {
        {"150", 1.5, {31, 16}}, {"0", 1.0, {21, 11}},  {"1001", 1.0, {21, 11}}, {"-5", 1.0, {21, 11}},
        {"x", 1.0, {21, 11}},   {nullptr, 1.0, {21, 11}}, {"1", 0.01, {1, 1}},  {"1000", 10.0, {201, 101}},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.ResizeRatio ? test.ResizeRatio : "none");
        // The children have to stand in the order the reader expects, with Text before
        // ResizeRatio, because a child out of order is skipped.
        std::string text = "<New Type=\"Image\"><ID>i</ID><StartX>5</StartX><StartY>6</StartY><Text>" + hex + "</Text>";
        if (test.ResizeRatio)
            text += std::string("<ResizeRatio>") + test.ResizeRatio + "</ResizeRatio>";
        std::unique_ptr<CWhiteboardShape> shape = FromXml(text + "</New>");
        auto* image = dynamic_cast<CWhiteboardImage*>(shape.get());
        ASSERT_TRUE(image);
        EXPECT_DOUBLE_EQ(test.Ratio, image->GetRatio());
        EXPECT_EQ(test.Size, image->GetSize());
        // The end follows from start and size, not from the element, which has no EndX here. At
        // 150 percent it is (5 + 31, 6 + 16), or (36, 22).
        EXPECT_EQ(wxPoint(5, 6) + wxPoint(test.Size.x, test.Size.y), image->GetEnd());
    }
}

TEST(WhiteboardShape, ImageIsShownAtItsRatio)
{
    CWhiteboardImage image("i", wxPoint(10, 10), Picture(40, 20), 2.5);
    const wxRect painted = PaintedArea(Render(image, wxSize(200, 200)));
    // The paint covers 40 * 2.5 by 20 * 2.5 pixels, without the extra 1 that GetSize() adds to
    // each side.
    EXPECT_EQ(wxRect(10, 10, 100, 50), painted);
    image.SetRatio(1.0);
    EXPECT_EQ(wxRect(10, 10, 40, 20), PaintedArea(Render(image, wxSize(200, 200))));
}

TEST(WhiteboardShape, TabsBecomeFourSpacesAndAreWrittenSo)
{
    CWhiteboardText text("t", wxPoint(0, 0), wxFont(wxFontInfo(12)), kBlue, "a\tb\t\tc");
    // A tab becomes four spaces wherever it stands; it does not advance to the next tab stop,
    // which would take three after the single "a".
    EXPECT_EQ("a    b        c", text.GetText());
    const std::string written = Text(*text.ToXml());
    EXPECT_NE(std::string::npos, written.find("<Text>a    b        c</Text>")) << written;
}

TEST(WhiteboardShape, TextIsDrawnForNinetySixPixelsPerInch)
{
    struct Case
    {
        int Ppi;
        int Points; // as drawn
    };
    // The point size is scaled by 96 / Ppi and rounded to the nearest integer, so that text covers
    // about the same number of pixels on any display. For 12 points, 120 gives 9.6, drawn as 10,
    // 72 gives 16, and 97 gives 11.88, drawn as 12.
    const Case kCases[] = {{120, 10}, {96, 12}, {72, 16}, {144, 8}, {97, 12}};
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.Ppi);
        CScreenStandIns screen(0, test.Ppi);
        CWhiteboardText text("t", wxPoint(5, 5), wxFont(wxFontInfo(12).FaceName("DejaVu Sans")), kBlue, "Sample\ntext");
        wxBitmap bitmap(300, 200, 24);
        wxMemoryDC dc(bitmap);
        // Drawing must come before GetSize(), as it is what measures the text. The expected extent
        // is then taken on the same device context with the scaled font set directly.
        text.Draw(dc);
        dc.SetFont(wxFont(wxFontInfo(test.Points).FaceName("DejaVu Sans")));
        wxCoord width = 0;
        wxCoord height = 0;
        dc.GetMultiLineTextExtent("Sample\ntext", &width, &height);
        EXPECT_EQ(wxSize(width, height), text.GetSize());
    }
}

TEST(WhiteboardShape, ColourMatchesByDisplayDepth)
{
    struct Case
    {
        int Depth;
        wxColour Pixel;
        wxColour Colour;
        bool Matches;
    };
    // At 24 and 32 bits the colours must be equal, and an unset colour matches nothing, not even
    // black. At 16 and 8 bits each part may differ by up to 5: (15, 15, 35) matches (10, 20, 30),
    // while 16 against 10 is one too many. There an unset colour is compared as black, so (3, 4,
    // 5) matches and (3, 4, 6) does not.
    const Case kCases[] = {
        {32, {10, 20, 30}, {10, 20, 30}, true},   {32, {10, 20, 30}, {11, 20, 30}, false},
        {24, {10, 20, 30}, {10, 20, 31}, false},  {32, {0, 0, 0}, wxNullColour, false},
        {16, {10, 20, 30}, {15, 15, 35}, true},   {16, {10, 20, 30}, {16, 20, 30}, false},
        {16, {10, 20, 30}, {10, 26, 30}, false},  {16, {3, 4, 5}, wxNullColour, true},
        {16, {3, 4, 6}, wxNullColour, false},     {8, {200, 200, 200}, {195, 205, 200}, true},
    };
    for (const Case& test : kCases) {
        CScreenStandIns screen(test.Depth, 0);
        EXPECT_EQ(test.Matches, CWhiteboardShape::ColourMatches(test.Pixel, test.Colour))
            << test.Depth << " bits, " << ColourToStr(test.Pixel) << " against " << ColourToStr(test.Colour);
    }
}

TEST(WhiteboardShape, HitNeedsAPaintedPartOfTheShape)
{
    CWhiteboardRect rect("r", wxPoint(20, 20), kBlue, 2);
    rect.SetEndPoint(wxPoint(80, 80));
    CWhiteboardText text("t", wxPoint(100, 100), wxFont(wxFontInfo(12)), kBlue, "x");
    Render(text); // measured
    struct Case
    {
        int Depth;
        CWhiteboardShape* Shape;
        wxPoint Point;
        wxColour Pixel;
        bool Hit;
    };
    const wxColour nearBlue(3, 2, 251);
    // A rectangle needs both a point within its reach and a pixel of its colour. The near blue is
    // off by 3, 2 and 4, which passes at 16 bits but not at 32. For text the position decides
    // alone: a white pixel inside hits, and a blue one at (98, 98), just outside, does not.
    const Case kCases[] = {
        {32, &rect, {20, 50}, kBlue, true},     {32, &rect, {50, 50}, *wxWHITE, false}, // the hole
        {32, &rect, {20, 50}, nearBlue, false}, {16, &rect, {20, 50}, nearBlue, true},
        {32, &rect, {150, 150}, kBlue, false}, // the colour, but elsewhere
        {32, &text, {101, 101}, *wxWHITE, true}, {32, &text, {98, 98}, kBlue, false},
    };
    for (const Case& test : kCases) {
        CScreenStandIns screen(test.Depth, 0);
        EXPECT_EQ(test.Hit, test.Shape->HitTest(test.Point, test.Pixel))
            << test.Shape->GetTypeName() << " at " << test.Point.x << "," << test.Point.y << ", " << test.Depth;
    }
}

TEST(WhiteboardShape, LineWidthChangesAreRefusedWhenNegative)
{
    struct Case
    {
        const char* Label;
        std::function<std::unique_ptr<CWhiteboardShape>()> Make;
        int NewWidth;
        bool Accepted;
        int Width;
    };
    // The helpers return factories, so a shape is made when its case runs. The inner lambda
    // captures the width by value because it outlives the call that created it.
    const auto rect = [](int width) {
        // A plain new is used since make_unique cannot forward the braced point {0, 0}.
        return [width] { return std::unique_ptr<CWhiteboardShape>(new CWhiteboardRect("r", {0, 0}, kBlue, width)); };
    };
    const auto stroke = [](int width) {
        return [width] {
            return std::unique_ptr<CWhiteboardShape>(new CWhiteboardFreehand("s", {0, 0}, kBlue, width));
        };
    };
    // The constructor takes -4 unchecked, and the classes then differ. The rectangle refuses a
    // change when either its present or its new width is negative, so it stays at -4. The stroke
    // looks at the new width alone and accepts 3.
    const Case kCases[] = {
        {"rect, wider", rect(4), 9, true, 9},
        {"rect, negative", rect(4), -1, false, 4},
        {"rect from outside at -4", rect(-4), 3, false, -4},
        {"stroke, negative", stroke(4), -2, false, 4},
        {"stroke from outside at -4", stroke(-4), 3, true, 3},
    };
    for (const Case& test : kCases) {
        std::unique_ptr<CWhiteboardShape> shape = test.Make();
        EXPECT_EQ(test.Accepted, shape->SetLineWidth(test.NewWidth)) << test.Label;
        EXPECT_EQ(test.Width, shape->GetLineWidth()) << test.Label;
    }
}

TEST(WhiteboardShape, FillColourSetsTheBrushAndUnsetMeansNone)
{
    CWhiteboardRectFilled rect("r", wxPoint(10, 10), kBlue, kRed, 1);
    rect.SetEndPoint(wxPoint(50, 50));
    const wxImage filled = Render(rect);
    // The point (30, 30) is the middle of the rectangle, well away from its border, so it shows
    // the fill and nothing else.
    EXPECT_EQ(kRed, wxColour(filled.GetRed(30, 30), filled.GetGreen(30, 30), filled.GetBlue(30, 30)));
    rect.SetFillColour(wxNullColour);
    const wxImage hollow = Render(rect);
    // A green part of 255 means the white background shows through, since both the red fill and
    // the blue border have 0 there. The element still carries a Back entry, 0;0;0, for the unset
    // colour.
    EXPECT_EQ(255, hollow.GetGreen(30, 30));
    EXPECT_NE(std::string::npos, Describe(*rect.ToXml()).find("Back=0;0;0"));
    rect.SetBorderColour(kGreen);
    EXPECT_EQ(kGreen, rect.GetBorderColour());
}

// ---- what comes from outside ----

TEST(WhiteboardShape, ElementsFromOutsideReadAsFarAsTheyMakeSense)
{
    const std::string pictureHex = ImageToHex(Picture(6, 4));
    struct Case
    {
        const char* Label;
        std::string Element;
        // The argument may be null, as it is for elements of an unknown type, so the checks that
        // expect a shape begin with an assertion or a cast that is tested.
        std::function<void(const CWhiteboardShape*)> Check;
    };
    const auto none = [](const CWhiteboardShape* shape) { EXPECT_EQ(nullptr, shape); };
    // An unusable picture does not prevent the shape: it exists with an invalid bitmap, and its
    // size is 1 by 1, the same "plus 1" on sides of 0.
    const auto invalidPicture = [](const CWhiteboardShape* shape) {
        auto* image = dynamic_cast<const CWhiteboardImage*>(shape);
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->GetPicture().IsOk());
        EXPECT_EQ(wxSize(1, 1), image->GetSize());
        CWhiteboardImage copy("i", image->GetStart(), image->GetPicture(), 1.0);
        EXPECT_TRUE(PaintedArea(Render(copy)).IsEmpty()); // draws nothing
    };
    // Serves the row with a stray "f" at the end: the lone digit has no partner and is dropped,
    // which leaves the PNG data whole and the picture at 6 by 4.
    const auto picture = [](const CWhiteboardShape* shape) {
        auto* image = dynamic_cast<const CWhiteboardImage*>(shape);
        ASSERT_TRUE(image);
        EXPECT_EQ(wxSize(6, 4), image->GetPicture().GetSize());
    };
    const Case kCases[] = {
        {"unknown type", "<New Type=\"Square\"><ID>a</ID></New>", none},
        {"type in other case", "<New Type=\"rect\"><ID>a</ID></New>", none},
        {"no type", "<New><ID>a</ID></New>", none},
        {"non-numbers read as 0", "<New Type=\"Rect\"><ID>a</ID><StartX>x1</StartX><StartY>1.5</StartY>"
                                  "<EndX></EndX><EndY> 7</EndY><Width>wide</Width></New>",
         [](const CWhiteboardShape* shape) {
             // The whole text must be an integer: "1.5" is not cut to 1 but read as 0, just like
             // "x1". A leading blank is accepted, so " 7" gives 7.
             ASSERT_TRUE(shape);
             EXPECT_EQ(wxPoint(0, 0), shape->GetStart());
             EXPECT_EQ(wxPoint(0, 7), shape->GetEnd());
             EXPECT_EQ(0, shape->GetLineWidth());
         }},
        {"colour parts 300 and -1", "<New Type=\"RectFilled\"><ID>a</ID><Fore>300;-1;7</Fore><Back>12;x;300</Back></New>",
         [](const CWhiteboardShape* shape) {
             // A part outside 0 to 255 becomes 0 instead of the nearest limit, without spoiling
             // the others: 300;-1;7 reads as 0, 0, 7.
             ASSERT_TRUE(shape);
             EXPECT_EQ(wxColour(0, 0, 7), shape->GetBorderColour());
             EXPECT_EQ(wxColour(12, 0, 0), shape->GetFillColour());
         }},
        {"children out of order are skipped", "<New Type=\"Rect\"><StartX>5</StartX><ID>a</ID></New>",
         [](const CWhiteboardShape* shape) {
             // The ID comes after StartX here, too late to be taken, so the shape keeps an empty
             // ID while the start is read normally.
             ASSERT_TRUE(shape);
             EXPECT_EQ("", shape->GetId());
             EXPECT_EQ(5, shape->GetStart().x);
         }},
        {"width 2147483647 reads as 20", "<New Type=\"Line\"><ID>a</ID><Width>2147483647</Width></New>",
         [](const CWhiteboardShape* shape) { EXPECT_EQ(20, shape->GetLineWidth()); }},
        {"width -4 is kept, and refuses changes", "<New Type=\"Circle\"><ID>a</ID><Width>-4</Width></New>",
         [](const CWhiteboardShape* shape) {
             // A negative width from an element passes unchanged, unlike the huge one in the row
             // before. The const_cast is sound because the shape was created non-const by the loop
             // below.
             EXPECT_EQ(-4, shape->GetLineWidth());
             EXPECT_FALSE(const_cast<CWhiteboardShape*>(shape)->SetLineWidth(2));
         }},
        {"odd-length picture text ends at the last pair",
         "<New Type=\"Image\"><ID>a</ID><Text>" + pictureHex + "f</Text></New>", picture},
        {"upper-case hex is not hex", "<New Type=\"Image\"><ID>a</ID><Text>89504E470D0A1A0A</Text></New>",
         invalidPicture},
        {"non-hex picture text", "<New Type=\"Image\"><ID>a</ID><Text>zz" + pictureHex + "</Text></New>",
         invalidPicture},
        {"no picture at all", "<New Type=\"Image\"><ID>a</ID></New>", invalidPicture},
        {"a PNG header of 30000 x 30000", "<New Type=\"Image\"><ID>a</ID><Text>" + PngHeaderHex(30000, 30000) +
                                              "</Text></New>",
         invalidPicture},
        {"a text without font", "<New Type=\"Text\"><ID>a</ID><Fore>1;2;3</Fore><Text>hi</Text></New>",
         [](const CWhiteboardShape* shape) {
             // The missing font falls back to 12 points, while the colour and the text are still
             // taken from the element.
             auto* text = dynamic_cast<const CWhiteboardText*>(shape);
             ASSERT_TRUE(text);
             EXPECT_EQ("hi", text->GetText());
             EXPECT_EQ(12, text->GetFont().GetPointSize());
             EXPECT_EQ(wxColour(1, 2, 3), text->GetBorderColour());
         }},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.Label);
        const std::unique_ptr<CXmlNode> element = Parse(test.Element);
        // Parsing is asserted apart from creation, which FromXml() would not allow: a null shape
        // in the check then means that the element was refused, not that the row holds broken XML.
        ASSERT_TRUE(element);
        std::unique_ptr<CWhiteboardShape> shape = CWhiteboardShape::CreateFromXml(*element);
        test.Check(shape.get());
    }
}

TEST(WhiteboardShape, ExtremeCoordinatesNeverOverflow)
{
    const std::string kinds[] = {"Rect", "RectFilled", "Ellipse", "EllipseFilled", "Line", "Circle",
                                 "CircleFilled", "Freehand", "Text", "Image"};
    const std::string hex = ImageToHex(Picture(3, 3));
    struct Corner
    {
        const char* Start;
        const char* End;
    };
    // Differences between these coordinates leave the int range: 2147483647 less -2147483647 is
    // 4294967294. The last row also has an end that fits no int at all, so reading the number is
    // put to the test as well.
    const Corner kCorners[] = {{"-2147483647", "2147483647"}, {"2147483647", "-2147483647"},
                               {"2147483647", "2147483647"}, {"-2147483648", "99999999999"}};
    for (const std::string& kind : kinds) {
        for (const Corner& corner : kCorners) {
            SCOPED_TRACE(kind + " " + corner.Start + " " + corner.End);
            // One element serves all ten kinds and carries the children of each, among them a huge
            // width and the largest ratio.
            const std::string element = "<New Type=\"" + kind + "\"><ID>a</ID><StartX>" + corner.Start +
                                        "</StartX><StartY>" + corner.Start + "</StartY><EndX>" + corner.End +
                                        "</EndX><EndY>" + corner.End + "</EndY><Width>2147483647</Width><Text>" +
                                        hex + "</Text><ResizeRatio>1000</ResizeRatio><x>" + corner.End + "</x><y>" +
                                        corner.Start + "</y></New>";
            std::unique_ptr<CWhiteboardShape> shape = FromXml(element);
            ASSERT_TRUE(shape);
            const wxRect bounds = shape->GetBoundingRect();
            EXPECT_GE(bounds.width, 0);
            EXPECT_GE(bounds.height, 0);
            // The right edge is summed in 64 bits, since adding in int could overflow in the test
            // itself.
            EXPECT_LE(std::int64_t(bounds.x) + bounds.width, std::int64_t(INT_MAX));
            Render(*shape, wxSize(20, 20));
            // A start at 2147483647 moved right by INT_MAX has no int result, nor has -2147483647
            // moved up by INT_MIN. The second move repeats this from wherever the first left the
            // shape, and drawing, cloning and reading back must still get through.
            shape->MoveBy(wxPoint(INT_MAX, INT_MIN));
            shape->MoveBy(wxPoint(INT_MAX, INT_MIN));
            Render(*shape, wxSize(20, 20));
            std::unique_ptr<CWhiteboardShape> copy = shape->Clone("b");
            EXPECT_TRUE(ReadBack(*copy));
        }
    }
}

TEST(WhiteboardShape, PictureBeyondThePeerBoundIsNotKept)
{
    struct Case
    {
        wxSize Size;
        bool Kept;
    };
    // Two separate bounds show here. 8193 by 1 has few pixels but a side above 8192, while 4096 by
    // 4097 has sides well below that and fails by its total of 16781312 pixels.
    const Case kCases[] = {{{256, 256}, true}, {{8192, 1}, true}, {{8193, 1}, false}, {{4096, 4097}, false}};
    for (const Case& test : kCases) {
        // The last argument leaves the pixels uncleared, as the size alone matters to this check.
        const wxImage picture(test.Size.x, test.Size.y, false);
        EXPECT_EQ(test.Kept, CWhiteboardImage::IsPictureAllowed(picture)) << test.Size.x << "x" << test.Size.y;
        CWhiteboardImage image("i", wxPoint(0, 0), picture, 1.0);
        // The constructor applies the same bound and does not fail: the shape exists, but its
        // picture is invalid.
        EXPECT_EQ(test.Kept, image.GetPicture().IsOk());
    }
}

TEST(WhiteboardShape, LargeDisplayRatioDrawsThroughTheDeviceScale)
{
    // 2048 × 2048 at 4.0 would be a copy of 67 million pixels: the device scales instead.
    wxImage picture(2048, 2048);
    // A single colour over the whole picture makes the check below independent of how the scaling
    // picks or blends pixels.
    picture.SetRGB(wxRect(0, 0, 2048, 2048), 10, 200, 30);
    // The position puts the visible 40 by 40 pixels deep inside the scaled picture: device pixel
    // 20 lies 4020 from the start, and 4020 / 4 is 1005.
    CWhiteboardImage image("i", wxPoint(-4000, -4000), picture, 4.0);
    EXPECT_EQ(wxSize(8193, 8193), image.GetSize());
    const wxImage drawn = Render(image, wxSize(40, 40));
    // Device pixel (20, 20) is picture pixel (1005, 1005).
    EXPECT_EQ(200, drawn.GetGreen(20, 20));
}

TEST(WhiteboardShape, ATextFillIsTheBackgroundOfItsLetters)
{
    CWhiteboardText text("t", wxPoint(10, 10), wxFont(wxFontInfo(12)), kBlue, "Wide text");
    const wxImage plain = Render(text);
    // The point (11, 11) lies one pixel inside the corner of the text, where background is
    // expected and not a letter: red is 255 on the white picture, while the blue letters have 0.
    EXPECT_EQ(255, plain.GetRed(11, 11));
    text.SetFillColour(kRed);
    const wxImage filled = Render(text);
    EXPECT_EQ(kRed, wxColour(filled.GetRed(11, 11), filled.GetGreen(11, 11), filled.GetBlue(11, 11)));
    // The fill paints the background up to its edges, so the bounds have to hold for more than the
    // letters.
    EXPECT_TRUE(text.GetBoundingRect().Contains(PaintedArea(filled)));
}
