// Path shortening (the steps, the fitting loop and its bound) and the path label window.
#include "core/PathLabel.h"
#include "core/PathShortening.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "support/EventPump.h"

#include <vector>

namespace
{

// Applies the step until it changes nothing; the texts in order, the start included.
std::vector<wxString> Steps(const wxString& path, wxPathFormat format)
{
    // The result always holds the start, so a path that cannot be shortened gives one text.
    std::vector<wxString> steps{path};
    // The bound ends the loop even if the step kept changing the text for ever.
    for (int guard = 0; guard < 500; ++guard) {
        const wxString next = ShortenPath(steps.back(), format);
        if (next == steps.back())
            break;
        steps.push_back(next);
    }
    return steps;
}

TEST(PathShortening, WindowsPathGoesThroughEveryStage)
{
    // The third folder gives way to dots first, then the fourth, then the second; the drive and
    // the first folder stay. The three dotted folders then merge into one, which shrinks to "*",
    // and only after that does the file name lose characters from its front. As Steps stops at a
    // text that no longer changes, the list's end also shows that a one-character name is kept.
    const std::vector<wxString> expected = {
        "C:\\a\\b\\c\\d\\file.txt",   "C:\\a\\b\\...\\d\\file.txt", "C:\\a\\b\\...\\...\\file.txt",
        "C:\\a\\...\\...\\...\\file.txt", "C:\\a\\.....\\file.txt",  "C:\\a\\*\\file.txt",
        "C:\\a\\*\\ile.txt",          "C:\\a\\*\\le.txt",          "C:\\a\\*\\e.txt",
        "C:\\a\\*\\.txt",             "C:\\a\\*\\txt",             "C:\\a\\*\\xt",
        "C:\\a\\*\\t",
    };
    EXPECT_EQ(Steps(expected.front(), wxPATH_DOS), expected);
}

TEST(PathShortening, ShortPathsLoseTheirRootAndOthersStayAsTheyAre)
{
    struct Case
    {
        const char* m_Path;
        wxPathFormat m_Format;
        const char* m_Next;
    };
    // A rooted path with too few folders to dot out loses its root instead, while a relative path
    // stays whole however many folders it has.
    const Case kCases[] = {
        {"C:\\Folder\\file.txt", wxPATH_DOS, "Folder\\file.txt"},
        {"Folder\\file.txt", wxPATH_DOS, "Folder\\file.txt"},
        {"relative\\a\\b\\c\\d.txt", wxPATH_DOS, "relative\\a\\b\\c\\d.txt"},
        {"file.txt", wxPATH_DOS, "file.txt"},
        {"/home/erin/docs/notes/today.txt", wxPATH_UNIX, "/home/erin/.../notes/today.txt"},
        {"/etc/hosts", wxPATH_UNIX, "etc/hosts"},
        {"docs/notes/a/b.txt", wxPATH_UNIX, "docs/notes/a/b.txt"},
        {"/", wxPATH_UNIX, "/"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ShortenPath(c.m_Path, c.m_Format), c.m_Next) << c.m_Path;
}

TEST(PathShortening, FittingStopsAtTheFirstTextThatFits)
{
    // Seven units a character make the widths independent of fonts.
    const auto measure = [](const wxString& text) { return static_cast<int>(text.length()) * 7; };
    EXPECT_EQ(FitPathText("", 10, measure, wxPATH_DOS), "None specified");
    EXPECT_EQ(FitPathText("C:\\a\\b.txt", 1000, measure, wxPATH_DOS), "C:\\a\\b.txt");
    const std::vector<wxString> steps = Steps("C:\\a\\b\\c\\d\\file.txt", wxPATH_DOS);
    // A room of 84 holds twelve characters, so "C:\\a\\*\\e.txt" fits exactly, which shows that a
    // width equal to the room counts as fitting.
    for (int room : {200, 100, 84, 70, 60}) {
        wxString expected = steps.back();
        for (const wxString& step : steps) {
            if (measure(step) <= room) {
                expected = step;
                break;
            }
        }
        EXPECT_EQ(FitPathText(steps.front(), room, measure, wxPATH_DOS), expected) << room;
    }
    EXPECT_EQ(FitPathText("relative\\a\\b\\c\\d.txt", 7, measure, wxPATH_DOS), "relative\\a\\b\\c\\d.txt")
        << "shown in full when it cannot be shortened";
}

TEST(PathShortening, AtMost101StepsEvenWhenTheTextNeverFits)
{
    // The folders are already down to "*", so each step can only take one character off the name.
    const wxString path = "/a/*/" + wxString('x', 300);
    int measured = 0;
    const wxString shown = FitPathText(path, 0, [&measured](const wxString&) { return ++measured, 1000; }, wxPATH_UNIX);
    // One measurement is for the untouched path, and one follows each step.
    EXPECT_EQ(measured, 1 + kMaxPathShorteningSteps);
    EXPECT_EQ(shown, "/a/*/" + wxString('x', 300 - kMaxPathShorteningSteps));
}

class PathLabelTest : public ::testing::Test
{
protected:
    PathLabelTest()
    {
        m_Frame = new wxFrame(nullptr, wxID_ANY, "Paths", wxPoint(20, 20), wxSize(400, 120));
        m_Panel = new wxPanel(m_Frame);
        m_Frame->Show();
    }
    ~PathLabelTest() override
    {
        // A top-level window is deleted only later, from the event loop, so the loop must run
        // before the next test; the panel and its labels go with the frame.
        m_Frame->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }

    wxFrame* m_Frame = nullptr;
    wxPanel* m_Panel = nullptr;
};

TEST_F(PathLabelTest, ShowsAFittingFormAndKeepsTheFullText)
{
    // The style keeps the width at 120 instead of letting it follow the text.
    auto* label = new CPathLabel(m_Panel, wxID_ANY, "", wxPoint(0, 0), wxSize(120, 20), wxST_NO_AUTORESIZE);
    EXPECT_EQ(label->GetLabel(), "");
    label->SetLabel("");
    EXPECT_EQ(label->GetShownText(), "None specified");
    EXPECT_EQ(label->GetLabel(), "");

    const wxString path = "/home/erin/Documents/Projects/Talvera/Themes/Amber & Birch/contactonline.png";
    label->SetLabel(path);
    EXPECT_EQ(label->GetLabel(), path);
    EXPECT_NE(label->GetShownText(), path);
    EXPECT_LE(label->GetTextExtent(label->GetShownText()).GetWidth(), 120);

    label->SetSize(2000, 20);
    // Handling the event directly refits the text before the next line, without waiting for the
    // window system to report the new size.
    wxSizeEvent grown(wxSize(2000, 20), label->GetId());
    grown.SetEventObject(label);
    label->GetEventHandler()->ProcessEvent(grown);
    EXPECT_EQ(label->GetShownText(), path) << "a wide label shows it all, \"&\" and all";
    EXPECT_EQ(label->GetLabel(), path);
}

} // namespace
