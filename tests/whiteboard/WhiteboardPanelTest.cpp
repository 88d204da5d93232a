// A page of a shown whiteboard window driven by real mouse, key and focus events: gestures and what
// they send, the lost capture, the shape menu and its dialogs, the in-place text box, pictures
// placed, dropped, resized and saved, and the scroll bars.
#include "tests/whiteboard/WhiteboardWindowFixture.h"

#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPaletteCtrl.h"
#include "whiteboard/WhiteboardText.h"

#include <wx/ffile.h>

#include <random>

using namespace WhiteboardTest;
using TestSupport::PumpFor;

namespace {

// Each test opens one window and works on its current page. Shapes arrive either through mouse
// gestures or as a peer's message handed to the window, and the results are read from the page's
// model and from Sent(). Sent() returns what has gone out since its last call, so tests also call
// it just to empty the record before the step they check. Menus and dialogs take their answers
// from fixture fields while the event is handled, so those fields must be set first.
class WhiteboardPanelTest : public WhiteboardWindowFixture
{
protected:
    void SetUp() override
    {
        WhiteboardWindowFixture::SetUp();
        m_Window = OpenWindow();
        m_Page = m_Window->GetCurrentPage();
    }

    CWhiteboardPage& Model() { return m_Page->GetPage(); }
    // The shape with the highest index is the topmost one. The page must hold at least one shape,
    // or the index falls before the first.
    CWhiteboardShape* Top() { return Model().GetShape(Model().GetShapeCount() - 1); }
    void Tool(int toolId) { Command(m_Window, toolId); }

    // A peer's shape on page 1.
    void PeerShape(const std::string& newElement) { ASSERT_TRUE(Receive(m_Window, "1", newElement)); }
    // Builds the element with the picture's own ToXml and wraps it in the message for page 1, at
    // ratio 1.0. A failed ASSERT leaves this helper, not the test that called it.
    void PeerImage(const std::string& id, const wxImage& picture, int x, int y)
    {
        CWhiteboardImage image(id, wxPoint(x, y), picture, 1.0);
        CXmlMessage element("Whiteboard", "Page", "1");
        element.AppendChildNode(image.ToXml());
        ASSERT_TRUE(m_Window->OnWhiteboardMessage(*element.GetElement()));
    }
    // Returns the first four bytes, or an empty string when the file cannot be opened or is
    // shorter than that.
    static std::string Magic(const std::string& file)
    {
        wxFFile input(wxString::FromUTF8(file), "rb");
        char bytes[4] = {};
        return input.IsOpened() && input.Read(bytes, 4) == 4 ? std::string(bytes, 4) : std::string();
    }

    CWhiteboardDlg* m_Window = nullptr;
    CWhiteboardPanel* m_Page = nullptr;
};

TEST_F(WhiteboardPanelTest, MouseEventsDrawOneNewAtTheReleaseAndOneMovePerMove)
{
    Tool(ID_WB_TOOL_RECT);
    Drag(m_Page, {20, 20}, {120, 80}, 10);
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The rest of the element holds a generated ID, so the check covers just the beginning: rfind
    // with position 0 matches nowhere else.
    EXPECT_EQ(sent[0].rfind("New Type=Rect ", 0), 0u) << sent[0];
    EXPECT_EQ(m_Owner.m_Contacts.back(), kBob) << "sent for the conversation's contact";
    const std::string id = Top()->GetId();
    EXPECT_EQ(Top()->GetEnd(), wxPoint(120, 80));

    Tool(ID_WB_TOOL_SELECT);
    // An unfilled rectangle is grabbed by its outline: (20, 50) is on its left edge. That edge is
    // at x 50 after the first move, where the second drag takes hold.
    Drag(m_Page, {20, 50}, {50, 50}, 7);
    Drag(m_Page, {50, 50}, {50, 40}, 3);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Move ID=" + id + " MoveX=30 MoveY=0",
                                                "Move ID=" + id + " MoveX=0 MoveY=-10"}));
    // The start adds up both moves: (20, 20) plus (30, 0) plus (0, -10).
    EXPECT_EQ(Top()->GetStart(), wxPoint(50, 10));
    EXPECT_FALSE(m_Page->HasCapture());
}

TEST_F(WhiteboardPanelTest, ALostCaptureRestoresTheShapeAndSendsNothing)
{
    PeerShape(RectNew("r1", 20, 20, 60));
    Tool(ID_WB_TOOL_SELECT);
    Mouse(m_Page, wxEVT_LEFT_DOWN, 20, 50);
    Mouse(m_Page, wxEVT_MOTION, 60, 90, true);
    // The shape follows the mouse before the release: pressed at (20, 50) and moved to (60, 90),
    // it is shifted by 40 both ways.
    EXPECT_EQ(Top()->GetStart(), wxPoint(60, 60));
    wxMouseCaptureLostEvent lost(m_Page->GetId());
    lost.SetEventObject(m_Page);
    m_Page->GetEventHandler()->ProcessEvent(lost);
    // The release that follows a lost capture must find no gesture to finish; otherwise the move
    // by (40, 40) would still be sent.
    Mouse(m_Page, wxEVT_LEFT_UP, 60, 90);
    EXPECT_EQ(Top()->GetStart(), wxPoint(20, 20));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(WhiteboardPanelTest, TheShapeMenuIsEnabledByWhatTheShapeHas)
{
    const wxFont font(wxFontInfo(12));
    struct Case
    {
        const char* name;
        std::function<void()> place;
        const char* menu;
    };
    // This string must outlive the table below, which keeps a pointer into it. The filled
    // rectangle's menu differs from it in the second entry alone, which is on there.
    const std::string rectMenu = "10672:on 10673:off 10674:on 10675:on 10676:on 10677:on 10625:on";
    const Case kCases[] = {
        {"rectangle", [&] { PeerShape(RectNew("a", 20, 20, 40)); }, rectMenu.c_str()},
        {"filled rectangle",
         [&] {
             PeerShape("<New Type=\"RectFilled\"><ID>a</ID><StartX>20</StartX><StartY>20</StartY><EndX>60</EndX>"
                       "<EndY>60</EndY><Fore>0;0;255</Fore><Back>9;9;9</Back><Width>2</Width></New>");
         },
         "10672:on 10673:on 10674:on 10675:on 10676:on 10677:on 10625:on"},
        {"picture", [&] { PeerImage("a", Picture(40, 40), 20, 20); },
         "10672:off 10673:off 10674:off 10675:on 10676:on 10677:on 10625:on 10638:on 10636:on 10626:on"},
        {"text",
         [&] {
             CWhiteboardText text("a", wxPoint(20, 20), font, *wxBLACK, "WWWW\nWWWW");
             CXmlMessage element("Whiteboard", "Page", "1");
             element.AppendChildNode(text.ToXml());
             ASSERT_TRUE(m_Window->OnWhiteboardMessage(*element.GetElement()));
         },
         "10672:on 10673:off 10674:off 10675:on 10676:on 10677:on 10625:on 10626:on"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Empties the page so that the next case can use the ID "a" again and Top() is that case's
        // shape.
        m_Page->ClearAll(false);
        m_Menus.clear();
        c.place();
        // A text's pixels are where its letters are: the middle of a W is sure to be one.
        const wxRect bounds = Top()->GetBoundingRect();
        // A plain rectangle has to be hit on its outline, here halfway down the left edge, from
        // (20, 20) to (20, 60). The type name is compared whole, so "RectFilled" takes the other
        // branch, a point just inside the bounds.
        const wxPoint at = Top()->GetTypeName() == "Rect" ? wxPoint(20, 40) : bounds.GetTopLeft() + wxPoint(2, 6);
        // The middle button opens the menu without a tool being chosen first; the tests below use
        // the right button with the select tool.
        Click(m_Page, at.x, at.y, wxEVT_MIDDLE_DOWN);
        EXPECT_EQ(m_Menus, std::vector<std::string>{c.menu});
    }
}

TEST_F(WhiteboardPanelTest, TheShapeMenusDialogsChangeTheShapeOnlyWhenAnswered)
{
    PeerShape("<New Type=\"RectFilled\"><ID>a</ID><StartX>20</StartX><StartY>20</StartY><EndX>60</EndX>"
              "<EndY>60</EndY><Fore>0;0;255</Fore><Back>9;9;9</Back><Width>2</Width></New>");
    Tool(ID_WB_TOOL_SELECT);
    // The choice is stored before the click because the menu is answered while the click is
    // handled. (40, 40) is the middle of the filled rectangle, so the fill counts as a hit.
    const auto menu = [&](int choice) {
        m_MenuChoice = choice;
        Click(m_Page, 40, 40, wxEVT_RIGHT_DOWN);
    };
    // No number has been set yet, which stands for a cancelled dialog. Its prompt shows the
    // shape's present width, 2, and the allowed range.
    menu(ID_WB_LINE_WIDTH);
    EXPECT_EQ(m_Numbers, std::vector<std::string>{"New Border/Line Width 2 1-20"});
    EXPECT_EQ(Sent(), std::vector<std::string>{}) << "cancelled";
    m_NumberAnswer = 7;
    menu(ID_WB_LINE_WIDTH);
    EXPECT_EQ(Sent(), std::vector<std::string>{"LineWidth ID=a LineWidth=7"});

    menu(ID_WB_FILL_COLOUR);
    EXPECT_EQ(Sent(), std::vector<std::string>{}) << "cancelled";
    m_ColourAnswer = wxColour(0, 200, 0);
    menu(ID_WB_FILL_COLOUR);
    // The colour answer is still the green set for the fill, so the border gets the same one.
    menu(ID_WB_BORDER_COLOUR);
    EXPECT_EQ(m_ColourDialogs, (std::vector<std::string>{"Select New Background Color", "Select New Background Color",
                                                         "Select New Foreground/Border Color"}));
    EXPECT_EQ(m_ColourDialogStarts[0], wxColour(9, 9, 9)) << "the dialog starts at the shape's colour";
    // Index 2 is the border's dialog; 0 and 1 are the cancelled and the accepted fill dialogs.
    EXPECT_EQ(m_ColourDialogStarts[2], wxColour(0, 0, 255));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"BGColor ID=a Color=0;200;0", "FGColor ID=a Color=0;200;0"}));

    menu(ID_WB_DUPLICATE);
    // The same point is clicked again, and the copy now covers it. So the Remove carries the
    // copy's new ID and not "a".
    menu(ID_WB_DELETE);
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].rfind("Duplicate ID=a NewID=ann|1|", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1].rfind("Remove ID=ann|1|", 0), 0u) << "the copy is on top: " << sent[1];
}

TEST_F(WhiteboardPanelTest, TheTextBoxCommitsOnEnterFocusLossAndToolChange)
{
    struct Case
    {
        const char* name;
        std::function<void(CWhiteboardTextCtrl*)> close;
        bool kept;
    };
    const Case kCases[] = {
        {"Enter",
         [this](CWhiteboardTextCtrl* box) {
             // Waiting for the focus first makes the later wait meaningful: the page can take the
             // keyboard back only if the box had it.
             EXPECT_TRUE(TestSupport::PumpUntil([&] { return wxWindow::FindFocus() == box; }))
                 << "the box has the keyboard while open";
             Key(box, wxEVT_CHAR, WXK_RETURN);
             EXPECT_TRUE(TestSupport::PumpUntil([&] { return wxWindow::FindFocus() == m_Page; }))
                 << "the page takes the keyboard back";
         },
         true},
        {"Escape", [](CWhiteboardTextCtrl* box) { Key(box, wxEVT_CHAR, WXK_ESCAPE); }, false},
        {"focus lost",
         [](CWhiteboardTextCtrl* box) {
             // The event is handed straight to the box, so this case does not depend on the system
             // really moving the focus.
             wxFocusEvent lost(wxEVT_KILL_FOCUS, box->GetId());
             lost.SetEventObject(box);
             box->GetEventHandler()->ProcessEvent(lost);
         },
         true},
        {"tool change", [this](CWhiteboardTextCtrl*) { Tool(ID_WB_TOOL_RECT); }, true},
        {"clear all", [this](CWhiteboardTextCtrl*) { Command(m_Window, ID_WB_CLEAR_PAGE); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Page->ClearAll(false);
        Sent();
        Tool(ID_WB_TOOL_TEXT);
        Click(m_Page, 30, 40);
        CWhiteboardTextCtrl* box = m_Page->GetTextCtrl();
        ASSERT_TRUE(box);
        // The box sits 4 pixels left of and above the click at (30, 40). The text it leaves must
        // start at the click itself, as checked below.
        EXPECT_EQ(box->GetPosition(), wxPoint(26, 36));
        // ChangeValue, unlike SetValue, raises no text event, so the text is put in without the
        // box being told.
        box->ChangeValue("abc");
        c.close(box);
        EXPECT_EQ(m_Page->GetTextCtrl(), nullptr);
        EXPECT_TRUE(box->IsClosed());
        // A second close does nothing.
        box->Close();
        const std::vector<std::string> sent = Sent();
        if (!c.kept) {
            EXPECT_EQ(Model().GetShapeCount(), 0u);
            // Other messages may have gone out, so the record need not be empty; a New would mean
            // the dropped text was sent after all.
            for (const std::string& element : sent)
                EXPECT_EQ(element.find("New"), std::string::npos) << element;
            continue;
        }
        ASSERT_EQ(Model().GetShapeCount(), 1u);
        const auto* text = dynamic_cast<CWhiteboardText*>(Top());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetText(), "abc");
        EXPECT_EQ(text->GetStart(), wxPoint(30, 40));
        // The left button writes in the foreground colour, which is blue in a new window.
        EXPECT_EQ(text->GetBorderColour(), wxColour(0, 0, 255));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].find("New Type=Text "), std::string::npos) << sent[0];
        // Building the message again from the stored text must give exactly what was sent, so the
        // peers hold the same shape as this page.
        EXPECT_EQ(Describe(*Model().BuildShapeMessage(*text)), sent[0]);
    }
    PumpFor(std::chrono::milliseconds(20)); // the closed boxes go at idle time
}

TEST_F(WhiteboardPanelTest, APeersClearKeepsTheBoxAndItsTextLands)
{
    Tool(ID_WB_TOOL_TEXT);
    Click(m_Page, 30, 40, wxEVT_RIGHT_DOWN);
    CWhiteboardTextCtrl* box = m_Page->GetTextCtrl();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetTextColour(), wxColour(255, 0, 0)) << "the right button writes in the fill colour";
    box->ChangeValue("still here");
    // The window returns false for a clear, whereas it returns true for the new shapes the other
    // tests feed in.
    EXPECT_FALSE(Receive(m_Window, "1", "<ClearAll/>"));
    // The same box must still be open, not a new one in its place. The local clear command, tested
    // above, closes the box and drops its text.
    ASSERT_EQ(m_Page->GetTextCtrl(), box);
    Key(box, wxEVT_CHAR, WXK_RETURN);
    ASSERT_EQ(Model().GetShapeCount(), 1u);
    EXPECT_EQ(dynamic_cast<CWhiteboardText*>(Top())->GetText(), "still here");
}

TEST_F(WhiteboardPanelTest, TheTextBoxGrowsUpToFourPixelsPastThePagesEdge)
{
    Tool(ID_WB_TOOL_TEXT);
    Click(m_Page, 300, 40);
    CWhiteboardTextCtrl* box = m_Page->GetTextCtrl();
    ASSERT_TRUE(box);
    const int start = box->GetClientSize().x;
    box->ChangeValue("ab");
    // ChangeValue raises no event, so the key release sent here is what prompts the box to fit
    // itself to its text.
    Key(box, wxEVT_KEY_UP, 'B');
    const int small = box->GetClientSize().x;
    // Two letters may already fit the starting width, so the box need not have grown yet.
    EXPECT_GE(small, start);
    box->ChangeValue(wxString('W', 400));
    Key(box, wxEVT_KEY_UP, 'W');
    // The limit is measured from the box's left side: on a page 500 wide, a box at x 296 may reach
    // 500 - 296 + 4 = 208.
    EXPECT_EQ(box->GetClientSize().x, m_Page->GetClientSize().x - box->GetPosition().x + 4);
    box->ChangeValue("a");
    Key(box, wxEVT_KEY_UP, 'A');
    EXPECT_EQ(box->GetClientSize().x, m_Page->GetClientSize().x - box->GetPosition().x + 4) << "never shrinks";
    Key(box, wxEVT_CHAR, WXK_ESCAPE);
}

TEST_F(WhiteboardPanelTest, LargePicturesAskAndTooLargeOnesAreRefused)
{
    struct Case
    {
        const char* name;
        wxImage picture;
        int answer;
        std::vector<std::string> boxes;
        bool placed;
    };
    const std::string ask = "Large Image Warning: Large images can take a long time to transmit on the whiteboard; "
                            "usually a file transfer is better for large images. Do you still want to use this image?";
    const std::string tooLarge = "Error: Image Too Large: This picture is too large to send on the whiteboard. Make it "
                                 "smaller, or send it to the other participants as a file.";
    // Noise does not compress: its element is longer than a peer message may be.
    wxImage noise(1200, 1200);
    // The fixed seed gives the same noise on every run, so the length of the encoded picture does
    // not vary.
    std::mt19937 random(5);
    for (int i = 0; i < 1200 * 1200 * 3; ++i)
        noise.GetData()[i] = static_cast<unsigned char>(random());
    // The first case would answer no, so its being placed proves that nobody was asked. The
    // 9000-wide picture is refused without the question, while the noise is refused after it,
    // despite the yes. An invalid picture is turned down without a box.
    const Case kCases[] = {
        {"256 x 256", Picture(256, 256), wxNO, {}, true},
        {"257 x 256 declined", Picture(257, 256), wxNO, {ask}, false},
        {"257 x 256 accepted", Picture(257, 256), wxYES, {ask}, true},
        {"beyond a peer's bound", Picture(9000, 2), wxYES, {tooLarge}, false},
        {"longer than a message", noise, wxYES, {ask, tooLarge}, false},
        {"not a picture", wxImage(), wxYES, {}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Page->ClearAll(false);
        Sent();
        m_Boxes.clear();
        m_BoxAnswer = c.answer;
        // The return value, the boxes, the model and the messages must agree: a refused picture
        // leaves neither a shape nor a message behind.
        EXPECT_EQ(m_Page->InsertImage(10, 10, c.picture), c.placed);
        EXPECT_EQ(m_Boxes, c.boxes);
        EXPECT_EQ(Model().GetShapeCount(), c.placed ? 1u : 0u);
        EXPECT_EQ(Sent().size(), c.placed ? 1u : 0u);
    }
}

TEST_F(WhiteboardPanelTest, DroppedFilesArePlacedAtTheDropEachSentOnItsOwn)
{
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(File("picture" + std::to_string(i) + ".png"));
        // The widths 20, 21 and 22 tell the pictures apart later, so their order can be checked.
        ASSERT_TRUE(Picture(20 + i, 10).SaveFile(wxString::FromUTF8(files.back()), wxBITMAP_TYPE_PNG));
    }
    const std::string text = File("notes.txt");
    ASSERT_TRUE(wxFFile(wxString::FromUTF8(text), "w").Write("not a picture"));
    // The text file goes second, between the pictures, to show that a file that is no picture does
    // not stop those after it.
    files.insert(files.begin() + 1, text);
    // A PNG whose header claims a picture far beyond a peer's bound is not even decoded.
    const std::string huge = File("huge.png");
    {
        // The enclosing block closes the file, so its bytes are written out before the page opens
        // it.
        wxFFile output(wxString::FromUTF8(huge), "wb");
        const std::vector<std::uint8_t> bytes = HexDecode(PngHeaderHex(100000, 100000));
        output.Write(bytes.data(), bytes.size());
    }
    files.push_back(huge);
    // The result is true although two of the five files are not placed.
    EXPECT_TRUE(m_Page->InsertImageFiles(50, 60, files));
    ASSERT_EQ(Model().GetShapeCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The pictures all start at the drop point, one on top of the other, and are not spread
        // out.
        EXPECT_EQ(Model().GetShape(i)->GetStart(), wxPoint(50, 60));
        EXPECT_EQ(dynamic_cast<CWhiteboardImage*>(Model().GetShape(i))->GetPicture().GetWidth(), 20 + int(i));
    }
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    for (const std::string& element : sent)
        EXPECT_EQ(element.rfind("New Type=Image ", 0), 0u);
    // The one box is for the huge picture; the text file is passed over without a word.
    EXPECT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].rfind("Error: Image Too Large", 0), 0u);
}

TEST_F(WhiteboardPanelTest, APictureIsResizedAndSavedAtItsOwnSize)
{
    PeerImage("p", Picture(40, 30), 20, 20);
    Tool(ID_WB_TOOL_SELECT);
    const auto menu = [&](int choice) {
        m_MenuChoice = choice;
        // (30, 30) lies inside the picture at each size used here. Even at 50 % the 40 x 30
        // picture still covers 20 x 15 pixels from (20, 20), which reaches to (40, 35).
        Click(m_Page, 30, 30, wxEVT_RIGHT_DOWN);
    };
    m_NumberAnswer = 150;
    menu(ID_WB_RESIZE_IMAGE);
    EXPECT_EQ(m_Numbers, std::vector<std::string>{"Resize Whiteboard Image 100 1-1000"});
    EXPECT_EQ(Sent(), std::vector<std::string>{"Resize ID=p Ratio=1.5000000000"});
    m_NumberAnswer = 50;
    menu(ID_WB_RESIZE_IMAGE);
    EXPECT_EQ(m_Numbers.back(), "Resize Whiteboard Image 100 1-1000") << "the default is always 100";
    // The percentage applies to the picture's own size, not to the size shown: 50 after 150 gives
    // 0.5 and not 0.75.
    EXPECT_DOUBLE_EQ(dynamic_cast<CWhiteboardImage*>(Top())->GetRatio(), 0.5);
    // Drops the second Resize, so that the last check of this test covers the saves alone.
    Sent();

    m_Account->GetPreferences().m_Logging.m_ChatLocation = "/var/logs";
    struct Case
    {
        const char* name;
        const char* magic;
    };
    // The extension picks the format, whatever its case: .png gives a PNG, while .bmp and a name
    // without an extension both get the other format.
    const Case kCases[] = {{"board.PNG", "\x89PNG"}, {"board.png", "\x89PNG"}, {"board.bmp", "\xFF\xD8\xFF"},
                           {"board", "\xFF\xD8\xFF"}};
    for (const Case& c : kCases) {
        m_FileAnswers = {File(c.name)};
        menu(ID_WB_SAVE_IMAGE);
        // The signatures are four and three bytes long, so the bytes read are cut to the length of
        // the expected one.
        EXPECT_EQ(Magic(File(c.name)).substr(0, std::string(c.magic).size()), c.magic) << c.name;
    }
    EXPECT_EQ(m_FileDialogs.front(), "Save Image [/var/logs/ann/] WhiteboardImage.png (asks)");
    wxImage saved(wxString::FromUTF8(File("board.png")));
    EXPECT_EQ(saved.GetSize(), wxSize(40, 30)) << "shown at 50 %, saved whole";
    // With no file name left to give, the dialog counts as cancelled. Neither this nor the four
    // saves before it may send anything.
    m_FileAnswers.clear();
    menu(ID_WB_SAVE_IMAGE);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(WhiteboardPanelTest, AShapeBeyondTheEdgeBringsScrollBarsInFourPixelSteps)
{
    const wxSize client = m_Page->GetClientSize();
    // The margin keeps the drag below starting inside the page, at client.x - 60, and leaves room
    // for the short line drawn later.
    ASSERT_GT(client.x, 100);
    int stepX = -1, stepY = -1;
    m_Page->GetScrollPixelsPerUnit(&stepX, &stepY);
    // A step of 0 means that the page does not scroll in that direction.
    EXPECT_EQ(stepX, 0);
    Tool(ID_WB_TOOL_RECT);
    Drag(m_Page, {client.x - 60, 20}, {client.x + 80, 60});
    m_Page->GetScrollPixelsPerUnit(&stepX, &stepY);
    EXPECT_EQ(stepX, 4);
    // The scrollable area follows the model's content, here widened by a rectangle that ends 80
    // pixels past the right edge.
    EXPECT_EQ(m_Page->GetVirtualSize().x, Model().GetContentSize().x);
    EXPECT_GT(m_Page->GetVirtualSize().x, client.x);

    // Scrolled: mouse positions are page positions plus the scroll position.
    m_Page->Scroll(10, 0);
    Tool(ID_WB_TOOL_LINE);
    Drag(m_Page, {10, 100}, {20, 110});
    // Scroll counts in steps, not pixels: 10 steps of 4 are 40 pixels, so a press at x 10 in the
    // window is x 50 on the page.
    EXPECT_EQ(Top()->GetStart(), wxPoint(50, 100));

    Tool(ID_WB_TOOL_REMOVE);
    Sent();
    m_Page->Scroll(0, 0);
    // Shape 0 is the wide rectangle. The line that stays ends at (60, 110), within the page's
    // width, so the scroll bar must go. The shape is taken out through the model directly, which
    // the page has to notice by itself.
    Model().RemoveShape(Model().GetShape(0));
    m_Page->GetScrollPixelsPerUnit(&stepX, &stepY);
    EXPECT_EQ(stepX, 0);
}

TEST_F(WhiteboardPanelTest, TheColourPickerSetsTheColourOnEveryPageAndThePalette)
{
    PeerShape("<New Type=\"RectFilled\"><ID>a</ID><StartX>20</StartX><StartY>20</StartY><EndX>60</EndX>"
              "<EndY>60</EndY><Fore>0;0;255</Fore><Back>9;90;9</Back><Width>2</Width></New>");
    // A shape for page 2 gives the window a second page, on which no click is made.
    ASSERT_TRUE(Receive(m_Window, "2", RectNew("b")));
    Tool(ID_WB_TOOL_EXTRACT);
    // (40, 40) is inside the fill, so the picker reads the fill colour and not the blue border.
    // The left button sets the foreground and the right one the background.
    Click(m_Page, 40, 40);
    Click(m_Page, 40, 40, wxEVT_RIGHT_DOWN);
    EXPECT_EQ(m_Window->GetPaletteCtrl()->GetForeground(), wxColour(9, 90, 9));
    EXPECT_EQ(m_Window->GetPaletteCtrl()->GetBackground(), wxColour(9, 90, 9));
    // Pages are numbered from 1. The colour picked on page 1 must also be what the next shape on
    // page 2 is drawn with.
    for (int page = 1; page <= 2; ++page) {
        EXPECT_EQ(m_Window->GetPage(page)->GetGesture().GetForeColour(), wxColour(9, 90, 9));
        EXPECT_EQ(m_Window->GetPage(page)->GetGesture().GetBackColour(), wxColour(9, 90, 9));
    }
}

} // namespace
