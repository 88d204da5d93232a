// A whiteboard page receiving 10,000 "New" commands of every shape kind (already parsed, as the
// conversation hands them over) and redrawn into a memory bitmap, beside a bare loop that draws the
// same shapes with the device's own calls from ready pens, brushes, fonts and bitmaps, in the same
// run. The page's cost above the bare loop is building the shapes, indexing them by id and keeping
// them in order. Then the page control's repaint of a 100 x 100 area (what a change to one shape
// costs) beside its repaint of the whole page, among the same shapes. Needs a display
// (xvfb-run -a build/bench/whiteboard_bench).
//
// Usage: whiteboard_bench [shapes] [rounds]   (defaults 10000 and 5)
#include "bench/BenchWindows.h"
#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPageListener.h"
#include "whiteboard/WhiteboardPanel.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Both sizes must stay above 100: MakeWorkload and RunRepaints subtract 100 from them and use the
// result as a modulus.
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Ignores whatever the page reports, so the timed ApplyCommand calls include no sending or
// refreshing. A node passed to SendElement is freed when the call returns.
class CQuietListener : public IWhiteboardPageListener
{
public:
    void SendElement(std::unique_ptr<CXmlNode>) override {}
    void RefreshArea(const wxRect&) override {}
    void RefreshPage() override {}
    void OnContentChanged() override {}
    void OnSelectionDropped() override {}
    void DiscardTextBox() override {}
};

// The order matters: MakeWorkload picks a kind as i % 10, and its branches and the switch in
// DrawBare test these positions as bare numbers. A new kind must be added in all three places.
const char* const kTypes[] = {"Rect", "RectFilled", "Ellipse", "EllipseFilled", "Line",
                              "Circle", "CircleFilled", "Freehand", "Text", "Image"};

// What the bare loop draws for one shape: the device calls and their ready tools.
struct CPrimitive
{
    int m_Kind = 0; // index into kTypes
    wxPen m_Pen;
    wxBrush m_Brush;
    // For the circle kinds this is the square around the circle, not the box from start to end.
    wxRect m_Rect;
    wxPoint m_From;
    wxPoint m_To;
    std::vector<wxPoint> m_Points;
    wxFont m_Font;
    wxColour m_TextColour;
    wxString m_Label;
    wxBitmap m_Bitmap;
};

// The two lists run in parallel: entry i of each describes the same shape. The commands are
// applied again to a new page in every round, so they stay owned here and are only lent out.
struct CWorkload
{
    std::vector<std::unique_ptr<CXmlNode>> m_Commands;
    std::vector<CPrimitive> m_Primitives;
};

// Builds each shape twice from the same drawn numbers, once as a parsed command and once as ready
// tools, so that the page and the bare loop have equal work.
CWorkload MakeWorkload(int count)
{
    wxImage picture(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            picture.SetRGB(x, y, x * 15, y * 20, 120);
    const std::string pictureHex = ImageToHex(picture);
    const wxBitmap pictureBitmap(picture);
    const wxFont font(wxFontInfo(11).FaceName("DejaVu Sans"));
    const std::string fontText = FontToStr(font);

    CWorkload workload;
    // A fixed seed repeats the same workload on each run of a build. The compiler may choose the
    // order in which two calls in one argument list run, but both sides use the values already
    // drawn, so their comparison is unaffected.
    unsigned seed = 12345;
    const auto next = [&seed](int range) {
        // Unsigned overflow wraps by definition, which the generator relies on. The shift drops
        // the low bits, which repeat soonest. From 12345 the seed becomes 3554416254, shifted
        // 13884438, and a range of 1500 then gives 438. The range must be above zero.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < count; ++i) {
        const int kind = i % 10;
        const wxPoint start(next(kWidth - 100), next(kHeight - 100));
        // The end lies 5 to 84 right of the start and 5 to 64 below it. With starts up to 1499 and
        // 1099 it reaches at most 1583, 1163, still inside the bitmap.
        const wxPoint end = start + wxPoint(next(80) + 5, next(60) + 5);
        const wxColour fore(next(256), next(256), next(256));
        const wxColour back(next(256), next(256), next(256));
        const int width = next(5) + 1;
        // The loop index makes each ID different, which the shape count check in RunPage depends
        // on.
        std::string element = "<Whiteboard ID=\"wb\" Page=\"1\"><New Type=\"" + std::string(kTypes[kind]) +
                              "\"><ID>peer|1|" + std::to_string(i) + "|1700000000</ID><StartX>" +
                              std::to_string(start.x) + "</StartX><StartY>" + std::to_string(start.y) +
                              "</StartY><EndX>" + std::to_string(end.x) + "</EndX><EndY>" + std::to_string(end.y) +
                              "</EndY><Fore>" + ColourToStr(fore) + "</Fore><Back>" + ColourToStr(back) +
                              "</Back><Width>" + std::to_string(width) + "</Width>";
        CPrimitive primitive;
        primitive.m_Kind = kind;
        primitive.m_Pen = wxPen(fore, width);
        const bool filled = kind == 1 || kind == 3 || kind == 6;
        primitive.m_Brush = filled ? wxBrush(back) : wxBrush(*wxWHITE, wxBRUSHSTYLE_TRANSPARENT);
        // Built from two corners, a wxRect includes both: 10,10 to 15,15 is 6 wide and 6 high.
        primitive.m_Rect = wxRect(start, end);
        primitive.m_From = start;
        primitive.m_To = end;
        if (kind == 5 || kind == 6) {
            const int dx = end.x - start.x;
            const int dy = end.y - start.y;
            // The start is the centre and the distance to the end is the radius, cut to a whole
            // number. Offsets of 30 and 40 give 50, hence a 100 x 100 square that begins 50 left
            // of and above the start. Near the page's edge it can reach outside.
            const int r = static_cast<int>(std::sqrt(double(dx) * dx + double(dy) * dy));
            primitive.m_Rect = wxRect(start.x - r, start.y - r, 2 * r, 2 * r);
        } else if (kind == 7) {
            primitive.m_Points.push_back(start);
            // Each point is offset from the start, not from the point before, so the stroke stays
            // within 60 pixels of it and has eight points in all.
            for (int k = 0; k < 7; ++k)
                primitive.m_Points.push_back(start + wxPoint(next(60), next(60)));
            for (const wxPoint& point : primitive.m_Points)
                element += "<x>" + std::to_string(point.x) + "</x><y>" + std::to_string(point.y) + "</y>";
            // The -1 pair goes into the command only. In m_Points it would make DrawLines add a
            // stroke to the page's corner.
            element += "<x>-1</x><y>-1</y>";
        } else if (kind == 8) {
            const std::string text = "Note " + std::to_string(i) + "\nsecond line";
            element += "<Text>" + text + "</Text><Font>" + fontText + "</Font>";
            primitive.m_Font = font;
            primitive.m_TextColour = fore;
            primitive.m_Label = wxString::FromUTF8(text);
        } else if (kind == 9) {
            element += "<Text>" + pictureHex + "</Text><ResizeRatio>100</ResizeRatio>";
            primitive.m_Bitmap = pictureBitmap;
        }
        element += "</New></Whiteboard>";
        CXmlDocument document;
        if (!document.LoadFromMemory(element.data(), element.size(), "UTF-8")) {
            std::fprintf(stderr, "bad element %s\n", element.c_str());
            std::exit(1);
        }
        // The document goes away at the end of this pass, so its root is detached and handed to
        // the workload.
        workload.m_Commands.push_back(document.DetachRoot());
        workload.m_Primitives.push_back(std::move(primitive));
    }
    return workload;
}

// Sets the tools anew for each shape and keeps the order of the list, so later shapes cover
// earlier ones.
void DrawBare(wxDC& dc, const std::vector<CPrimitive>& primitives)
{
    for (const CPrimitive& shape : primitives) {
        if (shape.m_Kind != 8 && shape.m_Kind != 9) {
            dc.SetPen(shape.m_Pen);
            dc.SetBrush(shape.m_Brush);
        }
        switch (shape.m_Kind) {
        case 0:
        case 1:
            dc.DrawRectangle(shape.m_Rect);
            break;
        case 2:
        case 3:
        case 5:
        case 6:
            dc.DrawEllipse(shape.m_Rect);
            break;
        case 4:
            dc.DrawLine(shape.m_From, shape.m_To);
            break;
        case 7:
            // Replaces the transparent brush set above, so that the dot at the stroke's first
            // point is solid. This brush is made inside the timed loop.
            dc.SetBrush(wxBrush(shape.m_Pen.GetColour()));
            dc.DrawEllipse(shape.m_Points[0].x - 1, shape.m_Points[0].y - 1, 2, 2);
            dc.DrawLines(static_cast<int>(shape.m_Points.size()), shape.m_Points.data());
            break;
        case 8: {
            dc.SetFont(shape.m_Font);
            dc.SetTextForeground(shape.m_TextColour);
            dc.DrawLabel(shape.m_Label, wxRect(shape.m_From, wxSize(200, 40)), wxALIGN_LEFT | wxALIGN_TOP);
            break;
        }
        case 9:
            dc.DrawBitmap(shape.m_Bitmap, shape.m_From, true);
            break;
        }
    }
}

struct CTimes
{
    double m_Apply = 0;
    double m_Draw = 0;
};

// Starts from an empty page each time, so every round pays in full for building and indexing. The
// listener is declared first because the page is given a reference to it and must be destroyed
// before it.
CTimes RunPage(const CWorkload& workload, wxBitmap& target)
{
    CQuietListener listener;
    CWhiteboardPage page(listener, "ann", "wb", 1);
    CTimes times;
    const auto start = Clock::now();
    for (const auto& command : workload.m_Commands)
        page.ApplyCommand(*command);
    const auto applied = Clock::now();
    {
        // The inner block releases the bitmap before the clock is read: a bitmap can be selected
        // into only one memory DC at a time, and the next run needs it. Selecting and clearing
        // count as drawing here, as they do in RunBare.
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        page.DrawAll(dc);
    }
    const auto drawn = Clock::now();
    // A command that added no shape would make the page look faster than it is, so a wrong count
    // ends the program instead of giving a figure.
    if (page.GetShapeCount() != workload.m_Commands.size()) {
        std::fprintf(stderr, "the page holds %zu shapes\n", page.GetShapeCount());
        std::exit(1);
    }
    times.m_Apply = Milliseconds(applied - start);
    times.m_Draw = Milliseconds(drawn - applied);
    return times;
}

double RunBare(const CWorkload& workload, wxBitmap& target)
{
    const auto start = Clock::now();
    {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        DrawBare(dc, workload.m_Primitives);
    }
    return Milliseconds(Clock::now() - start);
}

// The page control's repaints: areas of 100 x 100 at spread places beside the whole page.
void RunRepaints(const CWorkload& workload, wxBitmap& target, int rounds)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    CWhiteboardPageBinding binding;
    binding.m_Username = "ann";
    binding.m_WhiteboardId = "wb";
    auto* panel = new CWhiteboardPanel(frame, wxID_ANY, binding);
    for (const auto& command : workload.m_Commands)
        panel->ApplyCommand(*command);
    // Unlike RunPage, this times PaintArea alone: the bitmap is selected before the clock starts
    // and released after the result is computed.
    const auto paint = [&](const wxRect& area) {
        wxMemoryDC dc(target);
        const auto start = Clock::now();
        panel->PaintArea(dc, area);
        return Milliseconds(Clock::now() - start);
    };
    const wxRect whole(0, 0, kWidth, kHeight);
    paint(whole); // warms fonts and caches once
    std::vector<double> full, area;
    for (int round = 0; round < rounds; ++round) {
        full.push_back(paint(whole));
        // One area's time is the mean of 20 places over the page.
        double sum = 0;
        // The steps spread the areas without random numbers, the same in every round: spot 5 gives
        // 1865 % 1500 = 365 and 1055 % 1100 = 1055. Each area lies wholly inside the page.
        for (int spot = 0; spot < 20; ++spot)
            sum += paint(wxRect((spot * 373) % (kWidth - 100), (spot * 211) % (kHeight - 100), 100, 100));
        area.push_back(sum / 20);
    }
    std::sort(full.begin(), full.end());
    std::sort(area.begin(), area.end());
    // main passes at least one round, so the lists are not empty. With an even number this takes
    // the upper of the two middle values, index 2 of 4.
    const double fullMedian = full[full.size() / 2];
    const double areaMedian = area[area.size() / 2];
    std::printf("page control repaint among %zu shapes, median of %d rounds\n", workload.m_Commands.size(), rounds);
    std::printf("  100 x 100 area: %.2f ms\n", areaMedian);
    std::printf("  whole page %dx%d: %.1f ms\n", kWidth, kHeight, fullMedian);
    std::printf("  area / whole: %.3fx (goal: at most 0.1x)\n", areaMedian / fullMedian);
    frame->Destroy();
}

} // namespace

int main(int argc, char** argv)
{
    // Ten is the least that includes every kind. An argument that is not a number reads as 0 and
    // so becomes 10 shapes, or one round below.
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!StartWindowToolkit(argv[0])) {
        std::fprintf(stderr, "wx could not start: run under xvfb-run -a\n");
        return 2;
    }
    // wxImage can save or load only formats whose handlers are registered, so this comes before
    // any picture is converted.
    wxInitAllImageHandlers();
    {
        // The block ends before wxEntryCleanup, so the fonts, pens and bitmaps are freed while the
        // toolkit is still running.
        const CWorkload workload = MakeWorkload(count);
        wxBitmap target(kWidth, kHeight, 24);
        RunPage(workload, target); // warms fonts and caches once
        RunBare(workload, target);
        std::vector<double> apply, draw, page, bare;
        for (int i = 0; i < rounds; ++i) {
            // Page and bare loop alternate within a round, so a slow spell of the machine tends to
            // touch both.
            const CTimes times = RunPage(workload, target);
            apply.push_back(times.m_Apply);
            draw.push_back(times.m_Draw);
            // Summed per round, so the printed total is the median of the sums and may differ from
            // the sum of the two medians. Apply times 1, 2, 9 with draw times 9, 2, 1 have medians
            // of 2 and 2, but a median total of 10.
            page.push_back(times.m_Apply + times.m_Draw);
            bare.push_back(RunBare(workload, target));
        }
        // Takes its list by value, so sorting leaves the caller's figures in round order.
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        std::printf("whiteboard page, %d New commands of 10 kinds, %dx%d bitmap, median of %d rounds\n", count,
                    kWidth, kHeight, rounds);
        std::printf("  page: apply %.1f ms + draw %.1f ms = %.1f ms\n", median(apply), median(draw), median(page));
        std::printf("  bare loop drawing the same shapes: %.1f ms\n", median(bare));
        std::printf("  page / bare: %.2fx (goal: at most 1.5x)\n", median(page) / median(bare));
        RunRepaints(workload, target, rounds);
    }
    wxEntryCleanup();
    // The goals are only printed: a missed one still exits with 0. Status 1 means a bad element or
    // shape count, 2 that the toolkit did not start.
    return 0;
}
