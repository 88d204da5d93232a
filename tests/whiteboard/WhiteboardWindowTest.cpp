// The whiteboard window: pages opened by the user and by peers, the changed-pages text, refresh,
// clearing, hiding, the administrator's switch, pasting, tools, menus, what it sends and when it
// stops, the File menu's pictures and object files, and the settings it writes back.
#include "tests/whiteboard/WhiteboardWindowFixture.h"

#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPalette.h"
#include "whiteboard/WhiteboardPaletteCtrl.h"
#include "whiteboard/WhiteboardText.h"

#include <wx/ffile.h>
#include <wx/filename.h>

using namespace WhiteboardTest;
using TestSupport::PumpFor;

namespace {

// Shown while no page other than the open one has unseen changes; it equals ChangedPagesText for
// an empty list.
const char kDefaultStatus[] = "New pages are created as they are opened, up to 100";

class WhiteboardWindowTest : public WhiteboardWindowFixture
{
protected:
    // A file that cannot be opened or read gives an empty string, so a later search in the text
    // fails the test instead of crashing it.
    static std::string ReadText(const std::string& file)
    {
        wxFFile input(wxString::FromUTF8(file), "rb");
        wxString text;
        return input.IsOpened() && input.ReadAll(&text) ? text.utf8_string() : std::string();
    }
    static bool ToolPressed(CWhiteboardDlg* window, int id) { return window->GetToolBar()->GetToolState(id); }
    // Stands in for the user opening a menu. The window brings its items up to date on this event,
    // so tests send it before they read Enabled; without it they could see the state from before
    // the last change.
    static void OpenMenus(CWhiteboardDlg* window)
    {
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, window->GetMenuBar()->GetMenu(0));
        open.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(open);
    }
    static bool Enabled(CWhiteboardDlg* window, int id) { return window->GetMenuBar()->IsEnabled(id); }
};

TEST_F(WhiteboardWindowTest, AFreshWindowOpensOneNewPageAtATimeAndNeverAfterABlankOne)
{
    CWhiteboardDlg* window = OpenWindow();
    EXPECT_EQ(window->GetTitle(), "Bobby (ann) - Whiteboard");
    EXPECT_EQ(window->GetPageCount(), 1);
    EXPECT_TRUE(window->IsFirstPageEmpty());
    EXPECT_EQ(StatusText(window), kDefaultStatus);
    // Page 1 needs a shape first, because a new page is refused while the last one is blank.
    ASSERT_TRUE(Receive(window, "1", RectNew("r1")));
    EXPECT_FALSE(window->IsFirstPageEmpty());

    // The number typed is only a wish: with one page there, 5 opens page 2 and creates nothing
    // beyond it.
    TypePage(window, 5);
    EXPECT_EQ(window->GetPageCount(), 2);
    EXPECT_EQ(window->GetCurrentPage()->GetPageNumber(), 2);
    EXPECT_EQ(PageCountText(window), "2");
    EXPECT_TRUE(m_Boxes.empty());

    // Now page 2 is the blank last page, so the same number is refused with a box. The number
    // field must go back to 2, or it would show a page that is not open.
    TypePage(window, 5);
    EXPECT_EQ(m_Boxes, std::vector<std::string>{"Error: New Whiteboard Page Cannot be Created: You cannot create "
                                                "another whiteboard page if the last page created is still blank."});
    EXPECT_EQ(window->GetPageCount(), 2);
    EXPECT_EQ(window->GetCurrentPage()->GetPageNumber(), 2);
    EXPECT_EQ(dynamic_cast<wxSpinCtrl*>(window->FindWindow(ID_WB_PAGE_SPIN))->GetValue(), 2);
    TypePage(window, 1);
    EXPECT_EQ(window->GetCurrentPage()->GetPageNumber(), 1);
    // Turning and creating pages is local; a peer learns of a page only when something is drawn on
    // it or it is changed.
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(WhiteboardWindowTest, APeersPagesAreMadeSilentlyAndListedUntilOpened)
{
    CWhiteboardDlg* window = OpenWindow();
    // One element for page 4 creates 2, 3 and 4, although page 1 is still blank, and leaves page 1
    // on show. The result tells whether the element is worth an alert.
    EXPECT_TRUE(Receive(window, "4", RectNew("r4")));
    EXPECT_EQ(window->GetPageCount(), 4);
    EXPECT_EQ(window->GetCurrentPage()->GetPageNumber(), 1);
    EXPECT_EQ(window->GetPage(4)->GetPage().GetShapeCount(), 1u);
    EXPECT_TRUE(window->GetPage(2)->IsEmpty());
    EXPECT_EQ(StatusText(window), "Changes on pages: 4");
    EXPECT_EQ(PageCountText(window), "4");
    EXPECT_TRUE(m_Boxes.empty());

    // Page 3 changes twice but is listed once, and the list is in page order, not in the order of
    // arrival.
    EXPECT_TRUE(Receive(window, "3", RectNew("a")));
    EXPECT_TRUE(Receive(window, "3", RectNew("b")));
    EXPECT_TRUE(Receive(window, "2", RectNew("c")));
    EXPECT_EQ(StatusText(window), "Changes on pages: 2, 3, 4");
    // Opening a page takes its number off the list; the others stay until they are opened in turn.
    TypePage(window, 4);
    EXPECT_EQ(StatusText(window), "Changes on pages: 2, 3");
    TypePage(window, 3);
    TypePage(window, 2);
    EXPECT_EQ(StatusText(window), kDefaultStatus);
    // Changes on the page on show are no news.
    EXPECT_FALSE(Receive(window, "2", "<Remove ID=\"c\"/>"));
    EXPECT_EQ(StatusText(window), kDefaultStatus);
}

TEST_F(WhiteboardWindowTest, PageNumbersOutsideTheHundredPagesChangeNothing)
{
    CWhiteboardDlg* window = OpenWindow();
    // Both a drawing and a clearing are tried for each number, so neither path may create a page
    // or fall back to an existing one. The last number is too large for an int.
    for (const char* page : {"-1", "101", "2147483647", "99999999999"}) {
        EXPECT_FALSE(Receive(window, page, RectNew("r"))) << page;
        EXPECT_FALSE(Receive(window, page, "<ClearAll/>")) << page;
    }
    EXPECT_EQ(window->GetPageCount(), 1);
    EXPECT_TRUE(window->IsFirstPageEmpty());
    EXPECT_EQ(StatusText(window), kDefaultStatus);
    EXPECT_EQ(Sent(), std::vector<std::string>{});

    // The same in an object file.
    const std::string file = File("far.tro");
    // The file is well formed, so it is no invalid data file; only its page numbers are out of
    // range. Each such page is passed over without a box, and nothing goes out to the peer.
    ASSERT_TRUE(wxFFile(wxString::FromUTF8(file), "w").Write(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><WhiteboardObjects>"
        "<Whiteboard Page=\"-1\" BackgroundColor=\"1;2;3\">" + RectNew("x") + "</Whiteboard>"
        "<Whiteboard Page=\"101\">" + RectNew("y") + "</Whiteboard>"
        "<Whiteboard Page=\"2147483647\">" + RectNew("z") + "</Whiteboard></WhiteboardObjects>"));
    m_FileAnswers = {file};
    // Loading reads the page numbers from the file, so they need the same bounds as those in a
    // peer's message. The first entry also carries a colour, which must not end up on page 1.
    Command(window, ID_WB_LOAD_OBJECTS);
    EXPECT_EQ(window->GetPageCount(), 1);
    EXPECT_TRUE(window->IsFirstPageEmpty());
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(WhiteboardWindowTest, PageZeroOrNoneAsksForEveryPageAndDoesNotAlert)
{
    CWhiteboardDlg* window = OpenWindow();
    ASSERT_TRUE(Receive(window, "1", RectNew("a")));
    ASSERT_TRUE(Receive(window, "2", RectNew("b")));
    for (const char* page : {"0", "", "zero"}) {
        EXPECT_FALSE(Receive(window, page, ""));
        // The answer is the whole board, page by page: the page colour first, then its shapes.
        // Sent() hands over what was recorded and empties the record, which is why every round
        // expects the same four entries and not eight or twelve.
        EXPECT_EQ(Sent(), (std::vector<std::string>{"BackgroundColor '255;255;255'", "New Type=Rect ID=a StartX=10 "
                                                    "StartY=10 EndX=30 EndY=30 Fore=0;0;255 Back=0;0;0 Width=2",
                                                    "BackgroundColor '255;255;255'", "New Type=Rect ID=b StartX=10 "
                                                    "StartY=10 EndX=30 EndY=30 Fore=0;0;255 Back=0;0;0 Width=2"}))
            << page;
    }
    // An element with no Page attribute at all is treated like an empty one and gets the same four
    // entries.
    const std::unique_ptr<CXmlNode> noPage = Parse("<Whiteboard ID=\"x\"/>");
    EXPECT_FALSE(window->OnWhiteboardMessage(*noPage));
    EXPECT_EQ(Sent().size(), 4u);
}

TEST_F(WhiteboardWindowTest, RefreshWorksOncePerWindow)
{
    CWhiteboardDlg* window = OpenWindow();
    ASSERT_TRUE(Receive(window, "3", RectNew("c")));
    TypePage(window, 3);
    // Refreshing empties the local pages, goes back to page 1 and asks the peer for everything
    // with Page=0, the request that the test above answers. The tool is then disabled, so a window
    // can ask only once.
    Command(window, ID_WB_TOOL_REFRESH);
    EXPECT_EQ(window->GetCurrentPage()->GetPageNumber(), 1);
    EXPECT_EQ(PageCountText(window), "1");
    // The pages are walked through GetPageCount rather than the displayed count, which already
    // reads 1 here, so that shapes left on a page out of sight would be noticed.
    for (int page = 1; page <= window->GetPageCount(); ++page)
        EXPECT_TRUE(window->GetPage(page)->IsEmpty());
    EXPECT_EQ(Sent(), std::vector<std::string>{"Whiteboard ID=" + window->GetWhiteboardId() + " Page=0"});
    EXPECT_FALSE(window->GetToolBar()->GetToolEnabled(ID_WB_TOOL_REFRESH));
    // rfind with position 0 compares only the start of the string: the id begins with the name,
    // and the rest of it is left open.
    EXPECT_EQ(window->GetWhiteboardId().rfind("Bobby", 0), 0u);
}

TEST_F(WhiteboardWindowTest, ClearingAllPagesShowsPageOneOfOne)
{
    CWhiteboardDlg* window = OpenWindow();
    ASSERT_TRUE(Receive(window, "1", RectNew("a")));
    ASSERT_TRUE(Receive(window, "3", RectNew("c")));
    // Answering no must leave the drawing alone, so the same command runs twice with different
    // answers.
    m_BoxAnswer = wxNO;
    Command(window, ID_WB_CLEAR_ALL);
    EXPECT_FALSE(window->IsFirstPageEmpty());
    m_BoxAnswer = wxYES;
    Command(window, ID_WB_CLEAR_ALL);
    EXPECT_EQ(m_Boxes.back(), "Are You Sure?: Once the whiteboard pages are cleared, the operation cannot be undone.  "
                              "Are you sure that you want to clear all whiteboard pages?");
    EXPECT_EQ(PageCountText(window), "1");
    // The displayed count and the real one part here. The three pages still exist, only emptied,
    // while the window shows "1". A clearing goes out for each of them, the blank page 2 included.
    EXPECT_EQ(window->GetPageCount(), 3);
    EXPECT_EQ(Sent(), std::vector<std::string>(3, "ClearAll ''"));
    // Page 2 already exists, so it opens even though every page is blank, and the display catches
    // up with the real count of 3.
    TypePage(window, 2);
    EXPECT_EQ(PageCountText(window), "3");
}

TEST_F(WhiteboardWindowTest, AHiddenWindowKeepsTakingCommandsWithoutFlashing)
{
    CWhiteboardDlg* window = OpenWindow();
    // Closing hides the window instead of destroying it, so its pages live on and a peer's shapes
    // still arrive on them. The pointer stays valid for the rest of the test.
    window->Close();
    EXPECT_FALSE(window->IsShown());
    EXPECT_FALSE(window->IsBeingDeleted());
    EXPECT_TRUE(Receive(window, "1", RectNew("a")));
    EXPECT_EQ(window->GetPage(1)->GetPage().GetShapeCount(), 1u);
    // The shape is still worth an alert to the caller, but a window that cannot be seen must not
    // flash.
    EXPECT_FALSE(window->IsFlashing());
    Command(window, ID_WB_CLOSE);
    EXPECT_FALSE(window->IsShown());
}

TEST_F(WhiteboardWindowTest, TheAdministratorsSwitchKeepsTheWindowHidden)
{
    std::array<std::uint8_t, 16> mask{};
    // Feature n is bit n % 8 of byte n / 8: feature 9 is bit 1 of byte 1, hence 0x02, and feature
    // 32 is bit 0 of byte 4, hence the 0x01 set further down.
    mask[1] = 0x02; // feature 9 on, feature 32 off
    m_Account->SetFeatureMask(mask);
    CWhiteboardDlg* window = OpenWindow(false);
    EXPECT_FALSE(window->Show());
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(m_Boxes, std::vector<std::string>{
                           "Feature Disabled: Whiteboards have been disabled by your Talvera administrator."});
    mask[4] = 0x01;
    m_Account->SetFeatureMask(mask);
    // The mask is read anew with each Show, so the same window that was refused can appear once
    // the feature is on.
    EXPECT_TRUE(window->Show());
    EXPECT_TRUE(window->IsShown());
}

TEST_F(WhiteboardWindowTest, PastingTakesAPictureOrTextAndNothingElse)
{
    CWhiteboardDlg* window = OpenWindow();
    Command(window, ID_WB_TOOL_RECT);
    // Nothing to paste also means no change of tool: the rectangle tool stays chosen, whereas a
    // paste that succeeds switches to the select tool.
    Command(window, ID_WB_PASTE);
    EXPECT_TRUE(window->IsFirstPageEmpty()) << "an empty clipboard places nothing";
    EXPECT_EQ(window->GetTool(), WhiteboardToolRect);

    m_ClipboardText = "first line\r\nsecond\rthird";
    Command(window, ID_WB_TOOL_PASTE);
    CWhiteboardPage& page = window->GetCurrentPage()->GetPage();
    ASSERT_EQ(page.GetShapeCount(), 1u);
    const auto* text = dynamic_cast<CWhiteboardText*>(page.GetShape(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), "first line\nsecond\nthird");
    // A pasted text or picture has no mouse position to go by, so it is put at a fixed spot near
    // the page's top left corner.
    EXPECT_EQ(text->GetStart(), wxPoint(10, 10));
    EXPECT_EQ(window->GetTool(), WhiteboardToolSelect);

    // The text is still on the clipboard at this point, so the image that results shows that a
    // picture goes before text when both are there.
    m_ClipboardPicture = Picture(30, 20);
    Command(window, ID_WB_PASTE);
    ASSERT_EQ(page.GetShapeCount(), 2u);
    EXPECT_EQ(page.GetShape(1)->GetTypeName(), "Image");
    // One element for the text and one for the picture, as the record has not been read since the
    // window opened.
    EXPECT_EQ(Sent().size(), 2u);

    OpenMenus(window);
    EXPECT_TRUE(Enabled(window, ID_WB_PASTE));
    // An empty wxImage is not valid and so counts as no picture. Only with the text gone as well
    // are the menu item and the tool disabled.
    m_ClipboardPicture = wxImage();
    m_ClipboardText.reset();
    OpenMenus(window);
    EXPECT_FALSE(Enabled(window, ID_WB_PASTE));
    EXPECT_FALSE(window->GetToolBar()->GetToolEnabled(ID_WB_TOOL_PASTE));
}

TEST_F(WhiteboardWindowTest, TextCopiedWhileTheWindowIsActiveIsPastedWithCtrlV)
{
    struct Case
    {
        const char* Label;
        // Without the notice the paste tool may still be disabled when the key is pressed. Ctrl+V
        // has to look at the clipboard itself and not rely on the tool's state.
        bool Told; // the desktop tells of the clipboard's change
    };
    const Case kCases[] = {{"the clipboard tells of its change", true}, {"no word of the change", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        m_ClipboardText.reset();
        CWhiteboardDlg* window = OpenWindow();
        ASSERT_FALSE(window->GetToolBar()->GetToolEnabled(ID_WB_TOOL_PASTE));

        // Copied elsewhere while this window stays active: no activation, no menu opened.
        m_ClipboardText = "Agenda";
        if (c.Told) {
            ClipboardChanged();
            // The clipboard's change is handled through the event loop, so the test lets it run
            // for a moment before it looks at the tool and the menu.
            PumpFor(std::chrono::milliseconds(20));
            EXPECT_TRUE(window->GetToolBar()->GetToolEnabled(ID_WB_TOOL_PASTE));
            EXPECT_TRUE(Enabled(window, ID_WB_PASTE));
        }
        // Sent to the page, which has the focus in normal use; the hook event travels up to the
        // window that does the pasting.
        Key(window->GetCurrentPage(), wxEVT_CHAR_HOOK, 'V', false, true);
        const std::vector<std::string> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].find("New Type=Text "), 0u) << sent[0];
        EXPECT_EQ(window->GetCurrentPage()->GetPage().GetShapeCount(), 1u);
        // Destroy only marks a top-level window for deletion. The loop has to run before the next
        // round, or the old window would still be around beside the new one.
        window->Destroy();
        PumpFor(std::chrono::milliseconds(20));
    }

    // Keys other than Ctrl+V, and Ctrl+V in a number field, are not the window's paste.
    CWhiteboardDlg* window = OpenWindow();
    // The clipboard still holds "Agenda" from the last round, so an empty record proves that the
    // keys were not taken as a paste, and not that there was nothing to paste. The plain key,
    // Ctrl+V with one more modifier and the number field are tried in turn.
    Key(window->GetCurrentPage(), wxEVT_CHAR_HOOK, 'V');
    Key(window->GetCurrentPage(), wxEVT_CHAR_HOOK, 'V', true, true);
    Key(window->FindWindow(ID_WB_PAGE_SPIN), wxEVT_CHAR_HOOK, 'V', false, true);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(window->IsFirstPageEmpty());
}

TEST_F(WhiteboardWindowTest, TheMenusFollowThePages)
{
    CWhiteboardDlg* window = OpenWindow();
    OpenMenus(window);
    // With a single blank page there is nothing to undo, clear or save, so the whole group is off.
    for (int id : {ID_WB_UNDO, ID_WB_CLEAR_PAGE, ID_WB_CLEAR_ALL, ID_WB_SAVE_PAGE_IMAGE, ID_WB_SAVE_PAGE_OBJECTS,
                   ID_WB_SAVE_ALL_IMAGES, ID_WB_SAVE_ALL_OBJECTS})
        EXPECT_FALSE(Enabled(window, id)) << id;
    Command(window, ID_WB_TOOL_RECT);
    Drag(window->GetCurrentPage(), {10, 10}, {50, 50});
    OpenMenus(window);
    for (int id : {ID_WB_UNDO, ID_WB_CLEAR_PAGE, ID_WB_SAVE_PAGE_IMAGE, ID_WB_SAVE_PAGE_OBJECTS})
        EXPECT_TRUE(Enabled(window, id)) << id;
    // Clearing all pages is offered only when there is more than one; for a single page the page's
    // own command does the same.
    EXPECT_FALSE(Enabled(window, ID_WB_CLEAR_ALL));
    // The undo record holds one step and turns itself round: the first undo removes the rectangle,
    // the second brings it back. That leaves page 1 drawn on, which the opening of page 2 below
    // depends on.
    Command(window, ID_WB_UNDO);
    EXPECT_TRUE(window->IsFirstPageEmpty());
    Command(window, ID_WB_UNDO);
    EXPECT_FALSE(window->IsFirstPageEmpty()) << "a second undo redoes";
    TypePage(window, 2);
    OpenMenus(window);
    for (int id : {ID_WB_CLEAR_ALL, ID_WB_SAVE_ALL_IMAGES, ID_WB_SAVE_ALL_OBJECTS})
        EXPECT_TRUE(Enabled(window, id)) << id;
    // This item looks at the page on show, the blank page 2, while the three for all pages above
    // count page 1 as well.
    EXPECT_FALSE(Enabled(window, ID_WB_CLEAR_PAGE));
    // A peer deleting the shape of the undo record takes the undo away.
    TypePage(window, 1);
    Command(window, ID_WB_TOOL_RECT);
    Drag(window->GetCurrentPage(), {100, 10}, {150, 50});
    CWhiteboardPage& first = window->GetCurrentPage()->GetPage();
    // The newest shape is the last one on the page. Its id is needed because a peer names shapes
    // by id.
    const std::string id = first.GetShape(first.GetShapeCount() - 1)->GetId();
    // Page 1 still has the first rectangle, yet undo is off: the record names a shape that no
    // longer exists, and applying it would have no target.
    EXPECT_FALSE(Receive(window, "1", "<Remove ID=\"" + id + "\"/>"));
    OpenMenus(window);
    EXPECT_FALSE(Enabled(window, ID_WB_UNDO));
}

TEST_F(WhiteboardWindowTest, OnlyTheChosenToolIsPressed)
{
    CWhiteboardDlg* window = OpenWindow();
    EXPECT_TRUE(ToolPressed(window, ID_WB_TOOL_SELECT));
    struct Case
    {
        int id;
        int tool;
    };
    // The tool number must reach the window and the gesture of the page alike, since it is the
    // gesture that acts on the mouse. Selecting comes last so that the way back from another tool
    // is covered too.
    const Case kCases[] = {{ID_WB_TOOL_FREEHAND, 8}, {ID_WB_TOOL_RECT, 0},  {ID_WB_TOOL_FILL_RECT, 1},
                           {ID_WB_TOOL_CIRCLE, 2},   {ID_WB_TOOL_FILL_CIRCLE, 3}, {ID_WB_TOOL_LINE, 4},
                           {ID_WB_TOOL_TEXT, 5},     {ID_WB_TOOL_RAISE, 20}, {ID_WB_TOOL_LOWER, 21},
                           {ID_WB_TOOL_DUPLICATE, 24}, {ID_WB_TOOL_REMOVE, 22}, {ID_WB_TOOL_EXTRACT, 23},
                           {ID_WB_TOOL_SELECT, 6}};
    for (const Case& c : kCases) {
        Command(window, c.id);
        EXPECT_EQ(window->GetTool(), c.tool);
        EXPECT_EQ(window->GetCurrentPage()->GetGesture().GetTool(), c.tool);
        // Checks all thirteen tools after each command, so a tool that stays pressed next to the
        // new one is caught, not just a missing press.
        for (const Case& other : kCases)
            EXPECT_EQ(ToolPressed(window, other.id), other.id == c.id) << c.id << " " << other.id;
    }
}

TEST_F(WhiteboardWindowTest, TheParagraphToolPlacesTheDialogsTextOnEveryPage)
{
    CWhiteboardDlg* window = OpenWindow();
    const wxFont chosen(wxFontInfo(17).FaceName("DejaVu Serif"));
    // Runs in place of the modal dialog and returns its result. The text is filled in even though
    // the dialog is cancelled, to show that a cancelled text is not taken over.
    m_Paragraph = [&](CWhiteboardParagraphDlg& dialog) {
        dialog.GetTextCtrl()->SetValue("one\vtwo");
        return wxID_CANCEL;
    };
    Command(window, ID_WB_TOOL_PARAGRAPH);
    EXPECT_EQ(window->GetTool(), WhiteboardToolSelect);
    // A click on the tool presses it before the dialog is answered, so after a cancel the window
    // has to release it and press the former tool again.
    EXPECT_FALSE(ToolPressed(window, ID_WB_TOOL_PARAGRAPH));
    EXPECT_TRUE(ToolPressed(window, ID_WB_TOOL_SELECT));

    m_Paragraph = [&](CWhiteboardParagraphDlg& dialog) {
        dialog.GetTextCtrl()->SetValue("one\vtwo");
        m_FontAnswer = chosen;
        // The font button is pressed while the dialog is still open, as its choice belongs to the
        // dialog and takes effect with OK.
        wxCommandEvent click(wxEVT_BUTTON, ID_WB_PARAGRAPH_FONT);
        dialog.GetEventHandler()->ProcessEvent(click);
        return wxID_OK;
    };
    Command(window, ID_WB_TOOL_PARAGRAPH);
    EXPECT_EQ(m_FontDialogs, std::vector<std::string>{"Select Whiteboard Paragraph Font"});
    EXPECT_EQ(window->GetTool(), WhiteboardToolParagraph);
    EXPECT_TRUE(ToolPressed(window, ID_WB_TOOL_PARAGRAPH));
    Click(window->GetCurrentPage(), 40, 50);
    Click(window->GetCurrentPage(), 40, 150);
    CWhiteboardPage& first = window->GetCurrentPage()->GetPage();
    ASSERT_EQ(first.GetShapeCount(), 2u) << "the same text with every press";
    const auto* text = dynamic_cast<CWhiteboardText*>(first.GetShape(0));
    ASSERT_TRUE(text);
    // The text control uses a vertical tab for a line break within a paragraph; on the page it has
    // become an ordinary line feed.
    EXPECT_EQ(text->GetText(), "one\ntwo");
    EXPECT_EQ(text->GetFont().GetPointSize(), 17);
    EXPECT_EQ(text->GetStart(), wxPoint(40, 50));

    // The next page the user opens places the same text.
    TypePage(window, 2);
    // Every page has a gesture of its own, so a page created later has to be given the paragraph's
    // text and tool as well.
    Click(window->GetCurrentPage(), 30, 30);
    ASSERT_EQ(window->GetCurrentPage()->GetPage().GetShapeCount(), 1u);
    EXPECT_EQ(dynamic_cast<CWhiteboardText*>(window->GetCurrentPage()->GetPage().GetShape(0))->GetText(), "one\ntwo");

    // Cancelled while the paragraph tool is chosen: it stays chosen.
    m_Paragraph = [](CWhiteboardParagraphDlg&) { return wxID_CANCEL; };
    Command(window, ID_WB_TOOL_PARAGRAPH);
    EXPECT_TRUE(ToolPressed(window, ID_WB_TOOL_PARAGRAPH));
    EXPECT_EQ(window->GetTool(), WhiteboardToolParagraph);
}

TEST_F(WhiteboardWindowTest, AnImageFileIsPlacedAtTheCorner)
{
    CWhiteboardDlg* window = OpenWindow();
    // No file answer is set, so the file dialog counts as cancelled.
    Command(window, ID_WB_TOOL_IMAGE);
    EXPECT_EQ(m_FileDialogs, std::vector<std::string>{"Select an Image to Load [] "});
    EXPECT_FALSE(ToolPressed(window, ID_WB_TOOL_IMAGE)) << "cancelled: released";
    EXPECT_TRUE(ToolPressed(window, ID_WB_TOOL_SELECT));

    const std::string notes = File("notes.png");
    // The name promises a PNG but the content is no picture. The load must fail without placing
    // anything, and the rectangle tool chosen before must come back.
    ASSERT_TRUE(wxFFile(wxString::FromUTF8(notes), "w").Write("not a picture"));
    Command(window, ID_WB_TOOL_RECT);
    m_FileAnswers = {notes};
    Command(window, ID_WB_TOOL_IMAGE);
    EXPECT_TRUE(window->IsFirstPageEmpty());
    EXPECT_FALSE(ToolPressed(window, ID_WB_TOOL_IMAGE));
    EXPECT_TRUE(ToolPressed(window, ID_WB_TOOL_RECT));

    const std::string picture = File("sun.png");
    // 32 x 24 is 768 pixels, far below the 65536 from which a larger picture would first ask, so
    // it is placed at once.
    ASSERT_TRUE(Picture(32, 24).SaveFile(wxString::FromUTF8(picture), wxBITMAP_TYPE_PNG));
    m_FileAnswers = {picture};
    Command(window, ID_WB_TOOL_IMAGE);
    ASSERT_FALSE(window->IsFirstPageEmpty());
    EXPECT_EQ(window->GetCurrentPage()->GetPage().GetShape(0)->GetStart(), wxPoint(10, 10));
    EXPECT_EQ(window->GetTool(), WhiteboardToolSelect);
}

TEST_F(WhiteboardWindowTest, TheLineWidthIsKeptWithinOneToTwenty)
{
    CWhiteboardDlg* window = OpenWindow();
    auto* spin = dynamic_cast<wxSpinCtrl*>(window->FindWindow(ID_WB_TOOL_LINE_WIDTH));
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->GetValue(), 4);
    struct Case
    {
        const char* typed;
        int width;
    };
    // Values outside are moved to the nearest bound, 25 to 20 and 0 to 1, and an empty field
    // counts as 1. The order matters: the value in range comes last, for the check after the loop.
    for (const Case& c : {Case{"7", 7}, Case{"25", 20}, Case{"0", 1}, Case{"", 1}, Case{"12", 12}}) {
        wxCommandEvent typed(wxEVT_TEXT, ID_WB_TOOL_LINE_WIDTH);
        typed.SetEventObject(spin);
        // The event carries the typed text by itself; the control's own value does not change with
        // it.
        typed.SetString(c.typed);
        spin->GetEventHandler()->ProcessEvent(typed);
        EXPECT_EQ(window->GetLineWidth(), c.width) << c.typed;
        EXPECT_EQ(window->GetCurrentPage()->GetGesture().GetLineWidth(), c.width) << c.typed;
    }
    // The last text, 12, is in range, so the window takes it as the width and leaves the control
    // alone. The 1 still there was written back for the values before it.
    EXPECT_EQ(spin->GetValue(), 1) << "written back when outside";
    TypePage(window, 2); // refused: page 1 is blank
    Command(window, ID_WB_TOOL_RECT);
    Drag(window->GetCurrentPage(), {10, 10}, {50, 50});
    EXPECT_EQ(window->GetCurrentPage()->GetPage().GetShape(0)->GetLineWidth(), 12);
}

TEST_F(WhiteboardWindowTest, FontAndPageColourComeFromTheirDialogs)
{
    CWhiteboardDlg* window = OpenWindow();
    m_FontAnswer = wxFont(wxFontInfo(21).FaceName("DejaVu Sans"));
    Command(window, ID_WB_FONT);
    EXPECT_EQ(m_FontDialogs, std::vector<std::string>{"Select Whiteboard Text Font"});
    EXPECT_EQ(window->GetCurrentPage()->GetGesture().GetTextFont().GetPointSize(), 21);

    // Cancelled, as no colour answer is set yet: neither the page nor the peer sees a change.
    Command(window, ID_WB_BACKGROUND);
    EXPECT_EQ(Sent(), std::vector<std::string>{}) << "cancelled";
    m_ColourAnswer = wxColour(250, 240, 200);
    Command(window, ID_WB_BACKGROUND);
    EXPECT_EQ(m_ColourDialogs.back(), "Select Whiteboard Page Background Color");
    // The dialog starts with the page's present colour, which is white for a new page.
    EXPECT_EQ(m_ColourDialogStarts.back(), *wxWHITE);
    EXPECT_EQ(Sent(), std::vector<std::string>{"BackgroundColor '250;240;200'"});
    EXPECT_EQ(window->GetCurrentPage()->GetPage().GetBackgroundColour(), wxColour(250, 240, 200));
}

TEST_F(WhiteboardWindowTest, ItSendsThroughItsOwnerUntilTheOwnerOrTheAccountGoes)
{
    CWhiteboardDlg* window = OpenWindow();
    Command(window, ID_WB_TOOL_RECT);
    Drag(window->GetCurrentPage(), {10, 10}, {50, 50});
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(m_Owner.m_Contacts, std::vector<std::int32_t>{kBob});

    // From here on the account is gone. A peer's shape is dropped, a drawing by the user sends
    // nothing, and the window will not show; the earlier shape remains on the page.
    m_LoggedOff = true;
    EXPECT_FALSE(Receive(window, "1", RectNew("late")));
    EXPECT_EQ(window->GetCurrentPage()->GetPage().GetShapeCount(), 1u);
    Drag(window->GetCurrentPage(), {60, 10}, {90, 50});
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_FALSE(window->Show());
    m_LoggedOff = false;

    // Destroying the owner window destroys its child windows too, so the whiteboard pointer must
    // not be used after this. The member is cleared so that no pointer to the dead window is left
    // behind.
    m_OwnerWindow->Destroy();
    m_OwnerWindow = nullptr;
    PumpFor(std::chrono::milliseconds(20));
    // The whiteboard was the owner's child and went with it.
    EXPECT_TRUE(CWhiteboardDlg::GetWindows(kAnn).empty());
}

TEST_F(WhiteboardWindowTest, AConferencesBoardTakesElementsToAndFromTheHost)
{
    CWhiteboardDlg* window = OpenWindow(true, true);
    EXPECT_EQ(window->GetTitle(), "Team (ann) - Whiteboard");
    // Elements on their way to the host have a name of their own but the same content. The window
    // takes both names and puts each shape on the page its element gives, 1 for the guest's and 2
    // for the host's.
    const std::unique_ptr<CXmlNode> toHost =
        Parse("<WhiteboardToHost ID=\"wb\" Page=\"1\" BuddyID=\"8\">" + RectNew("guest") + "</WhiteboardToHost>");
    EXPECT_TRUE(window->OnWhiteboardMessage(*toHost));
    const std::unique_ptr<CXmlNode> fromHost =
        Parse("<Whiteboard ID=\"wb\" Page=\"2\" BuddyID=\"9\">" + RectNew("host") + "</Whiteboard>");
    EXPECT_TRUE(window->OnWhiteboardMessage(*fromHost));
    EXPECT_EQ(ShapeIds(window->GetPage(1)->GetPage()), std::vector<std::string>{"guest"});
    EXPECT_EQ(ShapeIds(window->GetPage(2)->GetPage()), std::vector<std::string>{"host"});
    Command(window, ID_WB_TOOL_LINE);
    Drag(window->GetCurrentPage(), {10, 10}, {50, 50});
    EXPECT_EQ(m_Owner.m_Contacts, std::vector<std::int32_t>{0}) << "a conference's board has no contact";
}

TEST_F(WhiteboardWindowTest, TheCurrentPageIsSavedAsAPngOrJpegPicture)
{
    CWhiteboardDlg* window = OpenWindow();
    ASSERT_TRUE(Receive(window, "1", "<BackgroundColor>0;200;0</BackgroundColor>"));
    ASSERT_TRUE(Receive(window, "1", RectNew("a", 10, 10, 50)));
    struct Case
    {
        const char* name;
        wxBitmapType type;
    };
    // The format follows the name: "board.PNG" is a PNG in spite of its capitals, and "board" is
    // written as a JPEG under exactly that name, with no extension added.
    for (const Case& c : {Case{"board.PNG", wxBITMAP_TYPE_PNG}, Case{"board.jpg", wxBITMAP_TYPE_JPEG},
                          Case{"board", wxBITMAP_TYPE_JPEG}}) {
        m_FileAnswers = {File(c.name)};
        Command(window, ID_WB_SAVE_PAGE_IMAGE);
        wxImage saved;
        // Loading with the type given, and not detected, fails if the file was written in the
        // other format.
        ASSERT_TRUE(saved.LoadFile(wxString::FromUTF8(File(c.name)), c.type)) << c.name;
        EXPECT_EQ(saved.GetSize(), window->GetCurrentPage()->GetPage().GetContentSize()) << c.name;
        // Pixel (1, 1) lies outside the rectangle, which starts at (10, 10), so it shows the page
        // colour. The tolerance of 8 is there because JPEG is lossy.
        EXPECT_NEAR(saved.GetGreen(1, 1), 200, 8) << "the page colour behind the shapes";
    }
    EXPECT_EQ(m_FileDialogs.front(), "Save Whiteboard [] Bobby.png (asks)");

    // A shape far out would need a bitmap of gigabytes: refused, nothing written.
    ASSERT_TRUE(Receive(window, "1", RectNew("far", 20000, 10, 20)));
    m_FileAnswers = {File("far.png")};
    Command(window, ID_WB_SAVE_PAGE_IMAGE);
    EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(File("far.png"))));
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].rfind("Error: Whiteboard Page Too Large: The drawing on page 1 ", 0), 0u) << m_Boxes[0];
}

TEST_F(WhiteboardWindowTest, AllPagesAreNumberedPicturesWithoutTheEmptyOnesAndAskBeforeReplacing)
{
    CWhiteboardDlg* window = OpenWindow();
    // Creating page 11 makes all pages in between, so 2 and 4 to 9 exist but are blank. They get
    // no file, and the others keep their page's number instead of being counted through.
    for (int page : {1, 3, 10, 11})
        ASSERT_TRUE(Receive(window, std::to_string(page), RectNew("r" + std::to_string(page))));
    m_FileAnswers = {File("board.png")};
    Command(window, ID_WB_SAVE_ALL_IMAGES);
    // Unlike the dialog for a single page this one does not ask about replacing: the name chosen
    // is only a base and is not written itself. The window must check the numbered files on its
    // own.
    EXPECT_EQ(m_FileDialogs.back(), "Select Image Base Name [] Bobby.png");
    for (int page = 1; page <= 11; ++page) {
        const std::string name = File(wxString::Format("board-%02d.png", page).utf8_string());
        const bool drawn = page == 1 || page == 3 || page == 10 || page == 11;
        EXPECT_EQ(wxFileName::FileExists(wxString::FromUTF8(name)), drawn) << name;
    }
    EXPECT_TRUE(m_Boxes.empty());

    // Again: one question for all the files there are.
    ASSERT_TRUE(Receive(window, "1", RectNew("more", 40, 40, 30)));
    const auto sizeOf = [&] { return wxImage(wxString::FromUTF8(File("board-01.png"))).GetSize(); };
    const wxSize before = sizeOf();
    m_BoxAnswer = wxNO;
    m_FileAnswers = {File("board.png")};
    Command(window, ID_WB_SAVE_ALL_IMAGES);
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].rfind("Replace Pictures?: Some of the pictures already exist, for example ", 0), 0u);
    // After a no the old file must be untouched, so the question has to come before the first
    // picture is written.
    EXPECT_EQ(sizeOf(), before);
    m_BoxAnswer = wxYES;
    m_FileAnswers = {File("board.png")};
    Command(window, ID_WB_SAVE_ALL_IMAGES);
    // Two boxes in total, one for each attempt, although four files exist each time.
    EXPECT_EQ(m_Boxes.size(), 2u);
    EXPECT_EQ(sizeOf(), window->GetPage(1)->GetPage().GetContentSize());
    EXPECT_NE(sizeOf(), before);
}

TEST_F(WhiteboardWindowTest, ObjectFilesKeepPagesAndLoadThemEverywhere)
{
    CWhiteboardDlg* window = OpenWindow();
    ASSERT_TRUE(Receive(window, "1", RectNew("a")));
    ASSERT_TRUE(Receive(window, "2", RectNew("b")));
    ASSERT_TRUE(Receive(window, "3", "<BackgroundColor>1;2;3</BackgroundColor>"));
    ASSERT_TRUE(Receive(window, "3", RectNew("c")));
    // The answers are used up in order, the first by saving the page and the second by saving all.
    m_FileAnswers = {File("one.tro"), File("all.tro")};
    Command(window, ID_WB_SAVE_PAGE_OBJECTS);
    Command(window, ID_WB_SAVE_ALL_OBJECTS);
    EXPECT_EQ(m_FileDialogs, (std::vector<std::string>{"Save Whiteboard Page as Objects [] Bobby Objects.tro (asks)",
                                                       "Save All Whiteboard Pages as Objects [] Bobby Objects.tro "
                                                       "(asks)"}));
    // A single page is saved with "*" in place of a number, so that it can later be loaded into
    // any page; a file of all pages keeps the real numbers.
    EXPECT_NE(ReadText(File("one.tro")).find("<Whiteboard Page=\"*\""), std::string::npos);
    const std::string all = ReadText(File("all.tro"));
    for (const char* page : {"<Whiteboard Page=\"1\"", "<Whiteboard Page=\"2\"", "<Whiteboard Page=\"3\""})
        EXPECT_NE(all.find(page), std::string::npos) << page;

    // Loaded into a fresh window of another conversation: pages made, filled, sent, page 1 shown.
    CRecordingOwner otherOwner;
    auto* other = new CWhiteboardDlg(*m_Account, otherOwner, m_OwnerWindow, m_Bob, "Other");
    other->Show();
    m_FileAnswers = {File("all.tro")};
    Command(other, ID_WB_LOAD_OBJECTS);
    ASSERT_EQ(other->GetPageCount(), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(PageState(other->GetPage(page)->GetPage()), PageState(window->GetPage(page)->GetPage())) << page;
    EXPECT_EQ(other->GetCurrentPage()->GetPageNumber(), 1);
    // The page colour from the file also becomes the fill colour of the gesture, so both have to
    // be set when a page is loaded.
    EXPECT_EQ(other->GetPage(3)->GetGesture().GetBackColour(), wxColour(1, 2, 3)) << "the fill of new shapes too";
    const std::vector<std::string> sent = otherOwner.TakeSent();
    // Loading replaces the content on the peer's side as well: each page is cleared, then its one
    // shape is sent as new.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "ClearAll ''"), 3);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& s) { return s.rfind("New ", 0) == 0; }), 3);

    // The page of one goes into whatever page is on show.
    TypePage(other, 2);
    m_FileAnswers = {File("one.tro")};
    Command(other, ID_WB_LOAD_OBJECTS);
    // Page 2 held "b" from the file of all pages; now only "a" is left, so loading replaces a page
    // and does not add to it.
    EXPECT_EQ(ShapeIds(other->GetPage(2)->GetPage()), std::vector<std::string>{"a"});
    EXPECT_EQ(other->GetCurrentPage()->GetPageNumber(), 2);

    const std::string broken = File("broken.tro");
    // The elements are never closed, so the text is not well-formed XML. It has to be rejected
    // before any page is cleared, which the unchanged page 2 at the end confirms.
    ASSERT_TRUE(wxFFile(wxString::FromUTF8(broken), "w").Write("<WhiteboardObjects><Whiteboard Page=\"1\">"));
    m_FileAnswers = {broken};
    Command(other, ID_WB_LOAD_OBJECTS);
    EXPECT_EQ(m_Boxes, std::vector<std::string>{"Error: Invalid Whiteboard Data File: The file that you selected "
                                                "does not contain a correctly formed whiteboard object data file."});
    EXPECT_EQ(ShapeIds(other->GetPage(2)->GetPage()), std::vector<std::string>{"a"});
}

TEST_F(WhiteboardWindowTest, SettingsAreWrittenBackAndThePaletteAsTheLastWindowGoes)
{
    CWhiteboardPreferences& preferences = m_Account->GetPreferences().m_Whiteboard;
    // Set before the first window opens, because a window takes its starting values from the
    // preferences.
    preferences.m_Width = 9;
    preferences.m_Foreground = wxColour(1, 1, 1);
    preferences.m_Palette[5] = wxColour(5, 5, 5);
    CWhiteboardDlg* first = OpenWindow();
    CWhiteboardDlg* second = OpenWindow();
    EXPECT_EQ(first->GetLineWidth(), 9);
    EXPECT_EQ(first->GetPaletteCtrl()->GetForeground(), wxColour(1, 1, 1));
    // The palette belongs to the account and is shared by its windows, not held by each one. A
    // colour set in it stays out of the preferences until it is written back.
    CWhiteboardPalette* palette = CWhiteboardDlg::FindPalette(kAnn);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->GetColour(5), wxColour(5, 5, 5));
    palette->SetColour(6, wxColour(6, 6, 6));
    first->SetColourOnAllPages(wxColour(2, 2, 2), true);

    // Deleting runs the destructor at once, where Destroy would put it off, so the preferences can
    // be read on the next line. The window writes its own colour back but leaves the palette,
    // which the second window still uses.
    delete first;
    EXPECT_EQ(preferences.m_Foreground, wxColour(2, 2, 2));
    EXPECT_EQ(preferences.m_Palette[6], wxColour(128, 0, 0)) << "the palette stays while a window uses it";
    EXPECT_EQ(CWhiteboardDlg::FindPalette(kAnn), palette);
    m_FontAnswer = wxFont(wxFontInfo(19).FaceName("DejaVu Sans"));
    Command(second, ID_WB_FONT);
    wxCommandEvent width(wxEVT_TEXT, ID_WB_TOOL_LINE_WIDTH);
    // Only the second window gets the width 13 and the new font; as it goes last, its values are
    // the ones that remain.
    width.SetString("13");
    second->GetEventHandler()->ProcessEvent(width);
    // With the last window the palette is written back and given up, so the palette pointer from
    // above must not be used any more.
    delete second;
    EXPECT_EQ(preferences.m_Palette[6], wxColour(6, 6, 6));
    EXPECT_EQ(preferences.m_Width, 13);
    EXPECT_EQ(preferences.m_FontData.GetInitialFont().GetPointSize(), 19);
    EXPECT_EQ(CWhiteboardDlg::FindPalette(kAnn), nullptr);
    EXPECT_TRUE(CWhiteboardDlg::GetWindows(kAnn).empty());
}

} // namespace
