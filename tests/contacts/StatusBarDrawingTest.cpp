// The main window's status bar under changing texts: drawn with the next frame, not once a text.
#include "contacts/BuddyListStatusBar.h"
#include "support/EventPump.h"
#include "support/WindowFocus.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

namespace {

class StatusBarDrawingTest : public ::testing::Test
{
protected:
    StatusBarDrawingTest()
    {
        m_Frame = new wxFrame(nullptr, wxID_ANY, "status", wxPoint(40, 40), wxSize(300, 200));
        m_Tree = new wxTreeCtrl(m_Frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_Tree, 1, wxEXPAND);
        m_Frame->SetSizer(sizer);
        m_Bar = new CBuddyListStatusBar(m_Frame, 0, false, nullptr, m_Frame);
        m_Frame->SetStatusBar(m_Bar);
        m_Bar->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++m_Paints;
            event.Skip();
        });
        m_Frame->Show();
    }
    void SetUp() override
    {
        // Up at the X server with its exposures handled, and drawn; what the map left to draw is
        // drawn now rather than during a test that counts the drawings.
        ASSERT_TRUE(TestSupport::PumpUntil(
            [this] { return m_Paints > 0 && TestSupport::IsShownAtServer(*m_Frame); }));
        m_Bar->Update();
    }
    ~StatusBarDrawingTest() override
    {
        wxWeakRef<wxFrame> frame(m_Frame);
        m_Frame->Destroy();
        TestSupport::PumpUntil([&frame] { return !frame; }, std::chrono::seconds(2));
    }
    // Until the bar is drawn again (bounded).
    bool Drawn(int before)
    {
        return TestSupport::PumpUntil([&] { return m_Paints > before; });
    }

    wxFrame* m_Frame = nullptr;
    wxTreeCtrl* m_Tree = nullptr;
    CBuddyListStatusBar* m_Bar = nullptr;
    int m_Paints = 0;
};

TEST_F(StatusBarDrawingTest, ABurstOfTextsIsDrawnOnceWithTheLastText)
{
    m_Bar->SetTextDrawInterval(std::chrono::milliseconds(30));
    const int before = m_Paints;
    for (int count = 200; count >= 0; --count)
        m_Bar->SetStatusText(wxString::Format("Getting contact list...%d", count));
    EXPECT_EQ(m_Bar->GetStatusText(), "Getting contact list...0") << "the text itself changes at once";
    EXPECT_EQ(m_Paints, before) << "nothing drawn before the event loop runs";
    ASSERT_TRUE(Drawn(before));
    TestSupport::PumpFor(std::chrono::milliseconds(100));
    EXPECT_LE(m_Paints - before, 2);
}

TEST_F(StatusBarDrawingTest, ChangesWithinTheIntervalWaitForItsEnd)
{
    // The first change is drawn; later ones within the interval are not, however long the event
    // loop runs in between, until the interval ends.
    m_Bar->SetTextDrawInterval(std::chrono::hours(1));
    m_Bar->SetStatusText("first");
    int before = m_Paints;
    ASSERT_TRUE(Drawn(before));
    before = m_Paints;
    for (int i = 0; i < 5; ++i) {
        m_Bar->SetStatusText(wxString::Format("change %d", i));
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(m_Paints, before);
    EXPECT_EQ(m_Bar->GetStatusText(), "change 4");
}

TEST_F(StatusBarDrawingTest, TextsAreDrawnWhileTheTreeIsHeld)
{
    // Holding a sibling's drawing (a download into the tree) leaves the progress texts drawn.
    m_Bar->SetTextDrawInterval(std::chrono::milliseconds(1));
    m_Tree->Freeze();
    const int before = m_Paints;
    m_Bar->SetStatusText("Getting contact list...150");
    EXPECT_TRUE(Drawn(before));
    m_Tree->Thaw();
}

} // namespace
