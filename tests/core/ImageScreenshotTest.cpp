// Screenshots for a person to look at: a sheet of every built-in picture (as is and zoomed), the
// About box, two pop-up notices and the New Version dialog. Runs only when TALVERA_SCREENSHOT_DIR
// names a folder (scripts/screenshot-images.sh sets it); otherwise every test is skipped.
#include <wx/stattext.h>

#include "core/AboutBox.h"
#include "core/BuiltinImages.h"
#include "core/NewVersionDialog.h"
#include "core/NotifyPopup.h"
#include "resources/BuiltinImageData.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/app.h>
#include <wx/settings.h>

#include <map>
#include <vector>

namespace
{

// Yields an empty string both when the variable is unset and when it names something other than an
// existing directory, so callers need just one check, empty().
wxString ScreenshotFolder()
{
    wxString folder;
    return wxGetEnv("TALVERA_SCREENSHOT_DIR", &folder) && wxFileName::DirExists(folder) ? folder : wxString();
}

// Closing the last window must not end wx's event handling for the windows of the next test.
#define REQUIRE_SCREENSHOT_FOLDER()                                                                                   \
    const wxString folder = ScreenshotFolder();                                                                       \
    if (folder.empty())                                                                                               \
        GTEST_SKIP() << "set TALVERA_SCREENSHOT_DIR to an existing folder to take screenshots";                      \
    wxTheApp->SetExitOnFrameDelete(false)

// Answers false for an invalid image as well as for a failed write, so the caller's EXPECT_TRUE
// covers the drawing or capture too.
bool Save(const wxImage& image, const wxString& folder, const wxString& name)
{
    // SaveFile fails for a type without a registered handler. The check keeps a second call from
    // adding a duplicate; wxImage owns the handler once it is added.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    return image.IsOk() && image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG);
}

// Destroy() on a top-level window only queues it, and the object is deleted during idle
// processing. Running that here, followed by 50 ms of events, keeps closed windows from lingering
// into the next test.
void LetWxDeleteClosedWindows()
{
    wxTheApp->ProcessIdle();
    TestSupport::PumpFor(std::chrono::milliseconds(50));
}

// The area is in screen coordinates. Pixels are copied from the screen itself, so a window lying
// over the area is captured along with it.
wxImage CaptureArea(const wxRect& area)
{
    wxBitmap bitmap(area.width, area.height);
    {
        // The inner scope ends the memory DC, which releases the bitmap, before the bitmap is
        // converted to an image.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    return bitmap.ConvertToImage();
}

// What the screen shows of a window.
wxImage Capture(wxWindow* window)
{
    return CaptureArea(window->GetScreenRect());
}

// Looked up by the numeric value of a record's m_Set, so the order must follow that enumeration.
// The 38 names cover values 0 to 37; a new set needs its name at the matching position, or
// DrawSheet would read past the end.
const char* const kSetNames[] = {
    "Misc",          "ConnectionState", "TypingState",   "KeyState",       "WhiteboardTool", "WhiteboardEdit",
    "Wizard",        "Conquest",        "Login",         "ContactOnline",  "ContactAway",    "ContactMessaged",
    "ContactDetached", "ContactAlert",  "ContactChatty", "ContactOffline", "ContactSystem",  "ContactGroup",
    "Info",          "Question",        "Add",           "Remove",         "Conference",     "DirectoryInfo",
    "StatusProfile", "Preferences",     "Logs",          "UrlHistory",     "File",           "FileIn",
    "FileOut",       "FileManager",     "FileShared",    "Voice",          "VoiceFlash",     "VoiceSettings",
    "Whiteboard",    "WhiteboardFlash",
};

// One row per set: its name, then its pictures in index order drawn with their masks on the
// window colour, each zoom times as large (nearest neighbour, so every pixel shows).
wxImage DrawSheet(int zoom)
{
    // The map sorts the rows by set number, while the pictures within a row keep their order in
    // the record table. The pointers refer to that table and own nothing.
    std::map<int, std::vector<const CBuiltinImageRecord*>> rows;
    for (std::size_t i = 0; i < kBuiltinImageRecordCount; ++i)
        rows[static_cast<int>(kBuiltinImageRecords[i].m_Set)].push_back(&kBuiltinImageRecords[i]);
    const int gap = 6;
    const int nameWidth = 130;
    int width = 0;
    int height = gap;
    // The first pass only measures, because the bitmap needs its size before anything is drawn.
    // Two 16 by 16 pictures at zoom 3 give a row of 130 + 2 * (48 + 6) = 238 pixels, 244 with the
    // right margin, and add 48 + 6 to the height. The drawing pass repeats the same sums, so a
    // change to one must be made in the other.
    for (const auto& row : rows) {
        int rowWidth = nameWidth;
        // The minimum of 16 leaves room for the name when the pictures are lower than a line of
        // text.
        int rowHeight = 16;
        for (const CBuiltinImageRecord* record : row.second) {
            rowWidth += record->m_Width * zoom + gap;
            rowHeight = std::max(rowHeight, record->m_Height * zoom);
        }
        width = std::max(width, rowWidth + gap);
        height += rowHeight + gap;
    }
    wxBitmap sheet(width, height);
    wxMemoryDC dc(sheet);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    int y = gap;
    for (const auto& row : rows) {
        dc.DrawText(kSetNames[row.first], gap, y);
        int x = nameWidth;
        int rowHeight = 16;
        for (const CBuiltinImageRecord* record : row.second) {
            wxImage image = MakeBuiltinImage(*record);
            // Nearest neighbour only repeats existing pixels, so the mask colour is not blended
            // into the edges of the picture.
            if (zoom > 1)
                image.Rescale(image.GetWidth() * zoom, image.GetHeight() * zoom, wxIMAGE_QUALITY_NEAREST);
            dc.DrawBitmap(wxBitmap(image), x, y, true);
            x += record->m_Width * zoom + gap;
            rowHeight = std::max(rowHeight, record->m_Height * zoom);
        }
        y += rowHeight + gap;
    }
    // The bitmap must be released from the DC before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    return sheet.ConvertToImage();
}

TEST(ImageScreenshot, SheetOfEveryBuiltInPicture)
{
    REQUIRE_SCREENSHOT_FOLDER();
    // EXPECT rather than ASSERT, so a failure here still lets the zoomed sheet be written.
    EXPECT_TRUE(Save(DrawSheet(1), folder, "builtin-images.png"));
    EXPECT_TRUE(Save(DrawSheet(3), folder, "builtin-images-zoomed.png"));
}

// All windows at once, side by side: each is captured while the others are still open.
TEST(ImageScreenshot, AboutBoxPopupNoticeAndNewVersionDialog)
{
    REQUIRE_SCREENSHOT_FOLDER();
    // Environment() gives access to settings shared by the popups. The copy is put back at the end
    // so that the changes don't reach other tests.
    CNotifyPopup::CEnvironment saved = CNotifyPopup::Environment();
    // At 1,000 seconds these intervals are far longer than the test, so the popups advance through
    // the Tick() calls below and not through elapsed time.
    CNotifyPopup::Environment().m_SlideMilliseconds = 1000000;
    CNotifyPopup::Environment().m_SecondMilliseconds = 1000000;
    // A fixed work area makes the place of the notices independent of the real screen.
    CNotifyPopup::Environment().m_WorkArea = [] { return wxRect(0, 0, 1000, 740); };

    CAboutDlg* about = ShowAboutDlg(nullptr);
    about->Move(20, 20);
    auto* dialog = new CNewVersionDlg(nullptr, 0, 'L', "Minor Update",
                                      "Version 1.8 brings grouped conversations and faster file transfers.");
    // Placed further down than the About box, since overlapping windows would show up in each
    // other's pictures. Show() does not block as ShowModal() would.
    dialog->Move(20, 300);
    dialog->Show();
    auto* first = new CNotifyPopup(0, 0, nullptr, 1, "Erin Walsh", "Are we still on for lunch at noon?", false);
    auto* second = new CNotifyPopup(0, 0, nullptr, 9, "Bo Lindqvist", "is now available", true);
    // Each popup is ticked only until it leaves phase 0, so one that arrives early is not pushed
    // further while the other catches up. The bound of 60 ends the loop even if a phase never
    // changes.
    for (int tick = 0; tick < 60; ++tick) {
        if (first->GetPhase() == 0)
            first->Tick();
        if (second->GetPhase() == 0)
            second->Tick();
    }
    // Refresh() only marks a window for painting; Update() carries the painting out at once.
    for (wxWindow* window : std::initializer_list<wxWindow*>{about, dialog, first, second}) {
        window->Refresh();
        window->Update();
    }
    // The captures read the screen, so the windows need time to be mapped and painted before the
    // first one.
    TestSupport::PumpFor(std::chrono::milliseconds(600));

    EXPECT_TRUE(Save(Capture(about), folder, "about-box.png"));
    EXPECT_TRUE(Save(Capture(dialog), folder, "new-version.png"));
    // One rectangle around both notices, widened by 12 pixels on each side, puts them in a single
    // picture.
    const wxRect both = first->GetScreenRect().Union(second->GetScreenRect()).Inflate(12);
    EXPECT_TRUE(Save(CaptureArea(both), folder, "popup-notice.png"));

    for (wxWindow* window : std::initializer_list<wxWindow*>{about, dialog, first, second})
        window->Destroy();
    // The popups have to be deleted before the environment they were created under is replaced.
    LetWxDeleteClosedWindows();
    CNotifyPopup::Environment() = saved;
}

} // namespace
