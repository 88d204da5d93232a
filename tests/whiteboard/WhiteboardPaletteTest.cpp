// The palette strip of two whiteboard windows of one account, clicked with real mouse events: the
// swatches and their dialogs, picking and redefining palette colours, the shared palette repainted
// in both windows, and resetting it.
#include "tests/whiteboard/WhiteboardWindowFixture.h"

#include "whiteboard/WhiteboardPalette.h"
#include "whiteboard/WhiteboardPaletteCtrl.h"

using namespace WhiteboardTest;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// Two windows are opened for the same account, and clicks go to the strip of the first. Paint
// events on the second one's strip are counted, which shows whether a change to the shared palette
// got there. Dialogs are answered from fixture fields and their titles recorded, so an answer has
// to be set before the click or command that opens the dialog.
class WhiteboardPaletteTest : public WhiteboardWindowFixture
{
protected:
    void SetUp() override
    {
        WhiteboardWindowFixture::SetUp();
        m_First = OpenWindow();
        m_Second = OpenWindow();
        m_Strip = m_First->GetPaletteCtrl();
        // Skip() passes the event on to the strip's own paint handling; without it the counter
        // would swallow the event and the strip would stay undrawn.
        m_Second->GetPaletteCtrl()->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++m_SecondPaints;
            event.Skip();
        });
    }

    void Press(wxEventType type, const wxPoint& at) { Mouse(m_Strip, type, at.x, at.y); }
    wxPoint Centre(int index) const
    {
        const wxRect swatch = m_Strip->GetPaletteRect(index);
        return swatch.GetTopLeft() + wxPoint(swatch.width / 2, swatch.height / 2);
    }
    // Whether the second window's strip paints again.
    bool SecondRepaints()
    {
        // The count is read on entry, so a paint handled before the call does not satisfy the
        // wait. Call this right after the change, with no pumping in between.
        const int before = m_SecondPaints;
        return PumpUntil([&] { return m_SecondPaints > before; });
    }

    CWhiteboardDlg* m_First = nullptr;
    CWhiteboardDlg* m_Second = nullptr;
    CWhiteboardPaletteCtrl* m_Strip = nullptr;
    int m_SecondPaints = 0;
};

TEST_F(WhiteboardPaletteTest, TheSwatchesOpenTheirDialogsTheForegroundFirst)
{
    struct Case
    {
        wxPoint at;
        const char* title;
        bool foreground;
    };
    // (10, 10) lies in both swatches: the foreground one is on top.
    const Case kCases[] = {{{10, 10}, "Select Foreground Color", true},
                           {{3, 3}, "Select Foreground Color", true},
                           {{20, 18}, "Select Background Color", false}};
    // Each case answers with a different red, 10, 20 and then 30, so a colour left over from the
    // case before cannot pass.
    int shade = 10;
    for (const Case& c : kCases) {
        m_ColourDialogs.clear();
        m_ColourAnswer = wxColour(shade, 0, 0);
        Press(wxEVT_LEFT_DOWN, c.at);
        EXPECT_EQ(m_ColourDialogs, std::vector<std::string>{c.title});
        const wxColour expected(shade, 0, 0);
        CWhiteboardGesture& gesture = m_First->GetCurrentPage()->GetGesture();
        if (c.foreground) {
            EXPECT_EQ(m_Strip->GetForeground(), expected);
            EXPECT_EQ(gesture.GetForeColour(), expected);
        } else {
            EXPECT_EQ(m_Strip->GetBackground(), expected);
            EXPECT_EQ(gesture.GetBackColour(), expected);
        }
        shade += 10;
    }
    // Cancelled: the colour stays.
    m_ColourAnswer.reset();
    Press(wxEVT_LEFT_DOWN, {10, 10});
    // 20 is the answer of the second case, the last to set the foreground; the third case put 30
    // in the background.
    EXPECT_EQ(m_Strip->GetForeground(), wxColour(20, 0, 0));
}

TEST_F(WhiteboardPaletteTest, AClickPicksAPaletteColourLeftForegroundRightBackground)
{
    Press(wxEVT_LEFT_DOWN, Centre(9));
    Press(wxEVT_RIGHT_DOWN, Centre(13));
    EXPECT_EQ(m_Strip->GetForeground(), wxColour(255, 255, 0));
    EXPECT_EQ(m_Strip->GetBackground(), wxColour(0, 255, 0));
    EXPECT_EQ(m_First->GetCurrentPage()->GetGesture().GetForeColour(), wxColour(255, 255, 0));
    EXPECT_EQ(m_First->GetCurrentPage()->GetGesture().GetBackColour(), wxColour(0, 255, 0));
    EXPECT_TRUE(m_ColourDialogs.empty());
    // Blue is the foreground a new window starts with. The palette is shared, but a pick in the
    // first window must not reach the second.
    EXPECT_EQ(m_Second->GetPaletteCtrl()->GetForeground(), wxColour(0, 0, 255)) << "swatches are each window's own";
}

TEST_F(WhiteboardPaletteTest, ADoubleClickRedefinesTheColourInBothWindowsAndPicksIt)
{
    // Lets the paints of the freshly opened windows arrive now, so that they are not taken for the
    // repaint expected below.
    PumpFor(std::chrono::milliseconds(50));
    m_ColourAnswer = wxColour(10, 20, 30);
    Press(wxEVT_RIGHT_DCLICK, Centre(29));
    EXPECT_EQ(m_ColourDialogs, std::vector<std::string>{"Select New Palette Color"});
    // The dialog opens at the entry's current colour; entry 29 is white until it is redefined.
    EXPECT_EQ(m_ColourDialogStarts, std::vector<wxColour>{*wxWHITE});
    // The palette is looked up by account, not by window, so this reads the object behind both
    // strips.
    EXPECT_EQ(CWhiteboardDlg::FindPalette(kAnn)->GetColour(29), wxColour(10, 20, 30));
    EXPECT_EQ(m_Strip->GetBackground(), wxColour(10, 20, 30));
    // The right double-click picks for the background, so the foreground keeps its starting blue.
    EXPECT_EQ(m_Strip->GetForeground(), wxColour(0, 0, 255));
    EXPECT_TRUE(SecondRepaints()) << "the other window shows the new colour";

    // Cancelled: the colour stays, the windows are still told.
    m_ColourAnswer.reset();
    Press(wxEVT_LEFT_DCLICK, Centre(29));
    EXPECT_EQ(CWhiteboardDlg::FindPalette(kAnn)->GetColour(29), wxColour(10, 20, 30));
    EXPECT_EQ(m_Strip->GetForeground(), wxColour(10, 20, 30)) << "and the left double-click picked it";
    EXPECT_TRUE(SecondRepaints());
}

TEST_F(WhiteboardPaletteTest, ResettingRestoresTheDefaultsAndKeepsTheSwatches)
{
    // The pointer is fetched once and read again after the reset, so the reset must refill this
    // object and not put another in its place.
    CWhiteboardPalette* palette = CWhiteboardDlg::FindPalette(kAnn);
    palette->SetColour(0, wxColour(1, 2, 3));
    m_Strip->SetForeground(wxColour(4, 5, 6));
    m_BoxAnswer = wxNO;
    Command(m_First, ID_WB_RESET_PALETTE);
    EXPECT_EQ(palette->GetColour(0), wxColour(1, 2, 3));
    m_BoxAnswer = wxYES;
    // Delivers the repaints caused by SetColour above; otherwise the last check could pass on one
    // of those instead of on the reset.
    PumpFor(std::chrono::milliseconds(50));
    Command(m_First, ID_WB_RESET_PALETTE);
    EXPECT_EQ(m_Boxes.back(), "Are You Sure?: Once the whiteboard palette is reset, it cannot be undone.  Are you sure "
                              "that you want to reset the palette?");
    for (int i = 0; i < CWhiteboardPalette::Size; ++i)
        EXPECT_EQ(palette->GetColour(i), CWhiteboardPreferences::GetDefaultPalette()[i]) << i;
    EXPECT_EQ(m_Strip->GetForeground(), wxColour(4, 5, 6));
    // Nothing in this test touches the background, so it is still the starting red.
    EXPECT_EQ(m_Strip->GetBackground(), wxColour(255, 0, 0));
    EXPECT_TRUE(SecondRepaints());
}

} // namespace
