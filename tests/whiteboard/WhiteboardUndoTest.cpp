// The single undo record of a page: what each undo sends and restores, on both peers, and which
// commands of a peer drop the record.
#include "tests/whiteboard/WhiteboardTestSupport.h"

#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardRect.h"

#include <functional>

using namespace WhiteboardTest;

namespace {

// Colours travel as "red;green;blue" in the elements, so these appear in the expected text as
// 0;0;255, 255;0;0 and 0;255;0. The fixture draws with a blue border and a red fill. Green is the
// value the recolour cases change to, so it always differs from what was there.
const wxColour kBlue(0, 0, 255);
const wxColour kRed(255, 0, 0);
const wxColour kGreen(0, 255, 0);

// Three filled rectangles drawn by ann, wired to bob's page; what was sent is forgotten.
struct CUndoFixture : CPagePair
{
    // Shape i runs from (10i, 10i) to (10i + 30, 10i + 30): (0,0)-(30,30), (10,10)-(40,40) and
    // (20,20)-(50,50). The index is also the place in the page's order, 0 being the bottom, and
    // the order and move tests count on these numbers.
    CUndoFixture()
    {
        for (int i = 0; i < 3; ++i) {
            CWhiteboardShape* shape = m_A.AddShape(std::make_unique<CWhiteboardRectFilled>(
                m_A.NewShapeId(), wxPoint(10 * i, 10 * i), kBlue, kRed, 2));
            m_A.SetShapeEndPoint(shape, wxPoint(10 * i + 30, 10 * i + 30));
            m_A.PublishShape(shape);
            m_Shapes.push_back(shape);
        }
        // Emptying the record here lets each test compare the whole list of sent elements with
        // just what its own edit sent.
        m_ListenerA.TakeSent();
    }
    // Undoes once; what was sent, and whether both pages agree afterwards.
    std::vector<std::string> Undo(bool expected = true)
    {
        EXPECT_EQ(expected, m_A.UndoEdit());
        // Holds for a refused undo too, where nothing may change on either page. The compared text
        // includes the order of the shapes, so a wrong position on one side fails as well.
        EXPECT_EQ(PageState(m_A), PageState(m_B));
        return m_ListenerA.TakeSent();
    }
    // Plain pointers; AddShape took the shapes over. Tests that remove a shape copy its id first
    // and look it up by id afterwards.
    std::vector<CWhiteboardShape*> m_Shapes;
};

using Sent = std::vector<std::string>;

// A move with the select tool: dragged, then released.
void Drag(CWhiteboardPage& page, CWhiteboardShape* shape, const wxPoint& offset)
{
    // MoveShape shifts the shape while it is dragged, and FinishMove is then given the whole
    // distance of the drag. With a single step both offsets are the same.
    page.MoveShape(shape, offset);
    page.FinishMove(shape, offset);
}

} // namespace

// The single record flips: undoing the removal leaves a creation to undo, and undoing that leaves
// a removal again. Three undos in a row therefore send New, Remove and New.
TEST(WhiteboardUndo, DeleteThenUndoBringsItBackOnTopAndAgainRemovesIt)
{
    CUndoFixture fixture;
    CWhiteboardShape* bottom = fixture.m_Shapes[0];
    const std::string id = bottom->GetId();
    fixture.m_A.SetSelected(bottom);
    EXPECT_TRUE(fixture.m_A.RemoveShape(bottom));
    EXPECT_EQ(nullptr, fixture.m_A.GetSelected());
    EXPECT_EQ(Sent{"Remove ID=" + id}, fixture.m_ListenerA.TakeSent());
    EXPECT_TRUE(fixture.m_A.CanUndoEdit());

    const Sent sent = fixture.Undo();
    ASSERT_EQ(1u, sent.size());
    // Position 0 means the line starts with this text; the properties after EndY are left
    // unchecked. The old id and corners must come back, so that the peer ends up with the same
    // shape.
    EXPECT_EQ(0u, sent[0].find("New Type=RectFilled ID=" + id + " StartX=0 StartY=0 EndX=30 EndY=30"));
    // The shape was at the bottom before the removal but returns as the last in the list, which is
    // the top. Its old place is not restored.
    EXPECT_EQ(id, ShapeIds(fixture.m_A).back());
    EXPECT_EQ(Sent{"Remove ID=" + id}, fixture.Undo());
    EXPECT_EQ(nullptr, fixture.m_A.FindShape(id));
    EXPECT_EQ(Sent{"New"}, Sent{fixture.Undo().front().substr(0, 3)});
}

// Unlike the other edits, a change of order cannot be redone: its undo uses up the record, so a
// second undo returns false and sends nothing.
TEST(WhiteboardUndo, RaiseThenUndoPutsItBackOnce)
{
    CUndoFixture fixture;
    CWhiteboardShape* bottom = fixture.m_Shapes[0];
    fixture.m_A.RaiseShape(bottom);
    EXPECT_EQ(Sent{"Front ID=" + bottom->GetId()}, fixture.m_ListenerA.TakeSent());
    EXPECT_EQ(2, fixture.m_A.GetPosition(bottom));
    // Undoing sends the old index and not a Back, which would only be right for a shape that came
    // from the very bottom. The middle shape below shows the difference: lowered from 1 to 0, it
    // goes back to 1.
    EXPECT_EQ(Sent{"ListPos ID=" + bottom->GetId() + " NewListPos=0"}, fixture.Undo());
    EXPECT_EQ(0, fixture.m_A.GetPosition(bottom));
    EXPECT_FALSE(fixture.m_A.CanUndoEdit());
    EXPECT_EQ(Sent{}, fixture.Undo(false));

    CWhiteboardShape* middle = fixture.m_Shapes[1];
    fixture.m_A.LowerShape(middle);
    EXPECT_EQ(Sent{"Back ID=" + middle->GetId()}, fixture.m_ListenerA.TakeSent());
    EXPECT_EQ(Sent{"ListPos ID=" + middle->GetId() + " NewListPos=1"}, fixture.Undo());
    EXPECT_EQ(1, fixture.m_A.GetPosition(middle));
}

TEST(WhiteboardUndo, MoveUndoesAndRedoes)
{
    CUndoFixture fixture;
    CWhiteboardShape* shape = fixture.m_Shapes[1];
    const std::string id = shape->GetId();
    fixture.m_A.MoveShape(shape, wxPoint(12, 0));
    fixture.m_A.MoveShape(shape, wxPoint(8, 0));
    // The two steps of 12 and 8 add up to the 20 given here. Just one Move is sent for the whole
    // drag, so bob's shape goes from (10,10) to (30,10) in one go, and the undo reverses the full
    // 20.
    fixture.m_A.FinishMove(shape, wxPoint(20, 0));
    EXPECT_EQ(Sent{"Move ID=" + id + " MoveX=20 MoveY=0"}, fixture.m_ListenerA.TakeSent());
    EXPECT_EQ(wxPoint(30, 10), fixture.m_B.FindShape(id)->GetStart());
    EXPECT_EQ(Sent{"Move ID=" + id + " MoveX=-20 MoveY=0"}, fixture.Undo());
    EXPECT_EQ(wxPoint(10, 10), shape->GetStart());
    EXPECT_EQ(Sent{"Move ID=" + id + " MoveX=20 MoveY=0"}, fixture.Undo());
    EXPECT_EQ(wxPoint(30, 10), shape->GetStart());
}

TEST(WhiteboardUndo, ColourWidthAndRatioUndoAndRedo)
{
    struct Case
    {
        const char* Label;
        // The shape is passed as a reference to the pointer, so that a case can swap in a shape of
        // its own, as the picture case does. The ids are filled in after the change has run and so
        // belong to the new shape.
        std::function<void(CUndoFixture&, CWhiteboardShape*&)> Change;
        Sent AfterChange; // {id} stands for the shape's id
        Sent FirstUndo;
        Sent SecondUndo;
    };
    const Case kCases[] = {
        {"fill colour", [](CUndoFixture& f, CWhiteboardShape*& s) { f.m_A.SetShapeFillColour(s, kGreen); },
         {"BGColor ID={id} Color=0;255;0"}, {"BGColor ID={id} Color=255;0;0"}, {"BGColor ID={id} Color=0;255;0"}},
        {"border colour", [](CUndoFixture& f, CWhiteboardShape*& s) { f.m_A.SetShapeBorderColour(s, kGreen); },
         {"FGColor ID={id} Color=0;255;0"}, {"FGColor ID={id} Color=0;0;255"}, {"FGColor ID={id} Color=0;255;0"}},
        {"line width", [](CUndoFixture& f, CWhiteboardShape*& s) { f.m_A.SetShapeLineWidth(s, 9); },
         {"LineWidth ID={id} LineWidth=9"}, {"LineWidth ID={id} LineWidth=2"}, {"LineWidth ID={id} LineWidth=9"}},
        {"negative width: sent unchanged", [](CUndoFixture& f, CWhiteboardShape*& s) { f.m_A.SetShapeLineWidth(s, -3); },
         {"LineWidth ID={id} LineWidth=2"}, {"LineWidth ID={id} LineWidth=2"}, {"LineWidth ID={id} LineWidth=2"}},
        {"picture ratio",
         [](CUndoFixture& f, CWhiteboardShape*& s) {
             // The fixture has only rectangles, so the picture is placed first and what that sent
             // is dropped. Only the Resize from 1.0 to 1.5 is left to compare, and it is also the
             // latest edit in the record.
             s = f.m_A.PlaceShape(std::make_unique<CWhiteboardImage>("pic", wxPoint(0, 0), Picture(10, 10), 1.0));
             f.m_ListenerA.TakeSent();
             f.m_A.ResizeImage(s, 1.5);
         },
         {"Resize ID={id} Ratio=1.5000000000"}, {"Resize ID={id} Ratio=1.0000000000"},
         {"Resize ID={id} Ratio=1.5000000000"}},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.Label);
        CUndoFixture fixture;
        CWhiteboardShape* shape = fixture.m_Shapes[1];
        test.Change(fixture, shape);
        const auto withId = [&](Sent lines) {
            // Each expected line must contain the placeholder: without it find returns npos and
            // replace throws.
            for (std::string& line : lines)
                line.replace(line.find("{id}"), 4, shape->GetId());
            return lines;
        };
        EXPECT_EQ(withId(test.AfterChange), fixture.m_ListenerA.TakeSent());
        EXPECT_EQ(PageState(fixture.m_A), PageState(fixture.m_B));
        EXPECT_EQ(withId(test.FirstUndo), fixture.Undo());
        EXPECT_EQ(withId(test.SecondUndo), fixture.Undo());
    }
}

// The copy is selected and lies 10 to the right of and 10 below its source, so the source at (0,0)
// gives a copy at (10,10). Undoing treats the copy as a created shape and removes it, leaving the
// three of the fixture.
TEST(WhiteboardUndo, DuplicateUndoRemovesTheCopy)
{
    CUndoFixture fixture;
    CWhiteboardShape* source = fixture.m_Shapes[0];
    fixture.m_A.DuplicateShape(source);
    CWhiteboardShape* copy = fixture.m_A.GetSelected();
    ASSERT_TRUE(copy);
    EXPECT_EQ(Sent{"Duplicate ID=" + source->GetId() + " NewID=" + copy->GetId()}, fixture.m_ListenerA.TakeSent());
    EXPECT_EQ(source->GetStart() + wxPoint(10, 10), copy->GetStart());
    // Taken while the copy is still on the page, since the undo removes it.
    const std::string copyId = copy->GetId();
    EXPECT_EQ(Sent{"Remove ID=" + copyId}, fixture.Undo());
    EXPECT_EQ(3u, fixture.m_A.GetShapeCount());
}

// Each case makes a local edit on ann's page, then a second action, mostly on bob's page, which
// reaches ann's through the wired listeners. A record is lost when its shape is removed, when a
// recorded move is followed by the peer's move of the same shape, or when the page is cleared. It
// survives moves of other shapes and changes of another kind.
TEST(WhiteboardUndo, PeersCommandsThatDropTheRecord)
{
    struct Case
    {
        const char* Label;
        std::function<void(CUndoFixture&, CWhiteboardShape*)> Local;
        std::function<void(CUndoFixture&, CWhiteboardShape*)> Peer;
        bool Kept;
    };
    const auto move = [](CUndoFixture& f, CWhiteboardShape* s) { Drag(f.m_A, s, wxPoint(5, 5)); };
    const auto fill = [](CUndoFixture& f, CWhiteboardShape* s) { f.m_A.SetShapeFillColour(s, kGreen); };
    const auto remove = [](CUndoFixture& f, CWhiteboardShape* s) { f.m_A.RemoveShape(s); };
    // The peer has its own object for the same shape; the id is what links the two.
    const auto peerOf = [](CUndoFixture& f, CWhiteboardShape* s) { return f.m_B.FindShape(s->GetId()); };
    const Case kCases[] = {
        {"a peer removes the record's shape", fill,
         [&](CUndoFixture& f, CWhiteboardShape* s) { f.m_B.RemoveShape(peerOf(f, s)); }, false},
        {"a peer moves the record's moved shape", move,
         [&](CUndoFixture& f, CWhiteboardShape* s) { Drag(f.m_B, peerOf(f, s), wxPoint(1, 1)); }, false},
        {"a peer moves the record's recoloured shape", fill,
         [&](CUndoFixture& f, CWhiteboardShape* s) { Drag(f.m_B, peerOf(f, s), wxPoint(1, 1)); }, true},
        {"a peer moves another shape", move,
         [&](CUndoFixture& f, CWhiteboardShape*) { Drag(f.m_B, f.m_B.GetShape(0), wxPoint(1, 1)); }, true},
        {"a peer recolours the record's shape", fill,
         [&](CUndoFixture& f, CWhiteboardShape* s) { f.m_B.SetShapeFillColour(peerOf(f, s), kBlue); }, true},
        {"a peer clears the page", remove, [](CUndoFixture& f, CWhiteboardShape*) { f.m_B.ClearAll(true); }, false},
        {"a local clear with a removed shape in the record", remove,
         [](CUndoFixture& f, CWhiteboardShape*) { f.m_A.ClearAll(true); }, false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.Label);
        CUndoFixture fixture;
        CWhiteboardShape* shape = fixture.m_Shapes[1];
        test.Local(fixture, shape);
        // Without a record at this point, a case that expects it dropped would pass for nothing.
        ASSERT_TRUE(fixture.m_A.CanUndoEdit());
        test.Peer(fixture, shape);
        EXPECT_EQ(test.Kept, fixture.m_A.CanUndoEdit());
        if (!test.Kept) {
            EXPECT_FALSE(fixture.m_A.UndoEdit());
        }
        EXPECT_EQ(PageState(fixture.m_A), PageState(fixture.m_B));
    }
}

// The record holds the value from before the local edit. The fill goes red, green by ann, then
// blue by bob, and the undo sets red, not the blue that it replaces.
TEST(WhiteboardUndo, ARecolourUndoneAfterThePeersRecolourRestoresTheLocalValue)
{
    CUndoFixture fixture;
    CWhiteboardShape* shape = fixture.m_Shapes[2];
    fixture.m_A.SetShapeFillColour(shape, kGreen);
    fixture.m_B.SetShapeFillColour(fixture.m_B.FindShape(shape->GetId()), kBlue);
    fixture.m_ListenerA.TakeSent();
    EXPECT_EQ(Sent{"BGColor ID=" + shape->GetId() + " Color=255;0;0"}, fixture.Undo());
    EXPECT_EQ(kRed, shape->GetFillColour());
}

// The removal is undone when a shape with that id is already back on the page. The undo must then
// raise the present shape instead of adding a second one, so the count stays at 3.
TEST(WhiteboardUndo, AnUndoneRemoveWhoseIdCameBackRaisesThatShape)
{
    CUndoFixture fixture;
    CWhiteboardShape* shape = fixture.m_Shapes[0];
    const std::string id = shape->GetId();
    // Built before the removal, while the shape can still be read; applied later as the element
    // that brings the id back.
    const std::unique_ptr<CXmlNode> again = fixture.m_A.BuildShapeMessage(*shape);
    // Keeps the Remove from reaching bob's page, which so still has the shape when it sends
    // everything later.
    fixture.Unwire();
    fixture.m_A.RemoveShape(shape);
    // The peer, not having seen the removal, sends its page again.
    fixture.m_A.ApplyCommand(*again);
    fixture.Wire();
    fixture.m_B.SendAll();
    fixture.m_ListenerA.TakeSent();
    EXPECT_TRUE(fixture.m_A.UndoEdit());
    EXPECT_EQ(3u, fixture.m_A.GetShapeCount());
    EXPECT_EQ(id, ShapeIds(fixture.m_A).back());
    EXPECT_EQ(PageState(fixture.m_A), PageState(fixture.m_B));
    // The undo leaves a record of a creation that refers to the shape now on the page, not to the
    // object that was removed earlier.
    EXPECT_EQ(CWhiteboardPage::UndoCreated, fixture.m_A.GetUndoKind());
    EXPECT_EQ(fixture.m_A.FindShape(id), fixture.m_A.GetUndoShape());
}

// A fresh page has nothing to undo, and a null shape is accepted by each of these edits: it sends
// no element and leaves no record.
TEST(WhiteboardUndo, NoRecordNoUndo)
{
    CRecordingListener listener;
    CWhiteboardPage page(listener, "ann", "wb1", 1);
    EXPECT_FALSE(page.CanUndoEdit());
    EXPECT_FALSE(page.UndoEdit());
    EXPECT_FALSE(page.RemoveShape(nullptr));
    page.DuplicateShape(nullptr);
    page.RaiseShape(nullptr);
    page.SetShapeFillColour(nullptr, kRed);
    page.SetShapeLineWidth(nullptr, 3);
    page.ResizeImage(nullptr, 2.0);
    EXPECT_TRUE(listener.m_Sent.empty());
    EXPECT_FALSE(page.CanUndoEdit());
}
