// Whiteboard object files: one page or all pages written and read back, and files that are broken
// or name pages that do not exist.
#include "tests/whiteboard/WhiteboardTestSupport.h"

#include "whiteboard/WhiteboardCircle.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardObjectFile.h"
#include "whiteboard/WhiteboardRect.h"
#include "whiteboard/WhiteboardText.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace WhiteboardTest;

namespace {

const wxColour kBlue(0, 0, 255);

// The pages of a window: made on demand as the loader asks, each with its own listener.
class CWindowPages
{
public:
    // Makes the page on the first call for a number and returns that same page afterwards.
    // Returned references stay valid while more pages are made, since std::map does not move its
    // elements.
    CWhiteboardPage& Page(int number)
    {
        auto& slot = m_Pages[number];
        if (!slot.second) {
            // The listener must exist first because the page is constructed with a reference to
            // it. A pair destroys its second member before its first, so the listener also
            // outlives its page.
            slot.first = std::make_unique<CRecordingListener>();
            slot.second = std::make_unique<CWhiteboardPage>(*slot.first, "bob", "wb9", number);
        }
        return *slot.second;
    }
    // at() throws for a number whose page has not been made yet.
    CRecordingListener& Listener(int number) { return *m_Pages.at(number).first; }
    // Asks without making the page, which a call to Page would do.
    bool Has(int number) const { return m_Pages.count(number) != 0; }

    // The resolver a window gives the loader; `current` is the page it shows.
    CWhiteboardPageResolver Resolver(int current)
    {
        // The lambda holds this, so the window must outlive the resolver. Each target is recorded
        // before it is answered, and one with m_CurrentPage set goes to current whatever its
        // m_PageNumber says.
        return [this, current](const CWhiteboardObjectTarget& target) {
            m_Targets.push_back(target);
            return &Page(target.m_CurrentPage ? current : target.m_PageNumber);
        };
    }

    // In the order the loader asked; empty means it never asked for a page.
    std::vector<CWhiteboardObjectTarget> m_Targets;

private:
    std::map<int, std::pair<std::unique_ptr<CRecordingListener>, std::unique_ptr<CWhiteboardPage>>> m_Pages;
};

// A page of every kind of shape and a page colour of its own.
void Fill(CWhiteboardPage& page, int seed)
{
    // The seed makes pages differ: seeds 1 to 3 give blue parts of 219, 218 and 217, so pages
    // loaded under each other's numbers would not compare equal.
    page.SetBackgroundColour(wxColour(200, 210, 220 - seed));
    auto rect = std::make_unique<CWhiteboardRectFilled>(page.NewShapeId(), wxPoint(seed, 5), kBlue, wxColour(1, 2, 3), 3);
    rect->SetEndPoint(wxPoint(seed + 40, 60));
    page.PlaceShape(std::move(rect));
    auto circle = std::make_unique<CWhiteboardCircle>(page.NewShapeId(), wxPoint(90, 90), kBlue, 2);
    circle->SetEndPoint(wxPoint(100, 95 + seed));
    page.PlaceShape(std::move(circle));
    auto stroke = std::make_unique<CWhiteboardFreehand>(page.NewShapeId(), wxPoint(3, 3), kBlue, 5);
    // The point (-1, -1) ends the stroke and is not a place on the page.
    for (const wxPoint& point : {wxPoint(30, 40), wxPoint(50, 10 + seed), wxPoint(-1, -1)})
        stroke->SetEndPoint(point);
    page.PlaceShape(std::move(stroke));
    // The line break, angle brackets, ampersand and quotes have to survive being written as XML
    // and parsed again.
    page.PlaceShape(std::make_unique<CWhiteboardText>(page.NewShapeId(), wxPoint(10, 100), wxFont(wxFontInfo(11)),
                                                      kBlue, "line one\nline <two> & \"three\""));
    // With a ratio other than 1, a scale lost on the way shows up in the comparison.
    page.PlaceShape(std::make_unique<CWhiteboardImage>(page.NewShapeId(), wxPoint(60, 60), Picture(9, 7), 2.0));
}

std::string TempFile(const std::string& name)
{
    // The process id keeps test processes running side by side from sharing a file; within one
    // process each caller needs a name of its own.
    return (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".tro")).string();
}

// The page's shapes and colour, without the "Page" attribute.
std::string Content(const CWhiteboardPage& page)
{
    return PageState(page);
}

} // namespace

TEST(WhiteboardObjectFile, OnePageLoadsIntoTheCurrentPage)
{
    CRecordingListener listener;
    CWhiteboardPage saved(listener, "ann", "wb1", 4);
    Fill(saved, 0);
    const std::string file = TempFile("one-page");
    // The last argument makes the file say Page="*" instead of the page's number 4, so it can be
    // loaded into whichever page is shown.
    ASSERT_TRUE(SaveWhiteboardObjects(file, {&saved}, true));
    const std::string written = ReadFileToString(file);
    // A find result of 0 means the file begins with exactly this text. The colour is that of seed
    // 0, and the filled rectangle comes first because Fill places it first.
    EXPECT_EQ(0u, written.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<WhiteboardObjects>\n"
                               "  <Whiteboard Page=\"*\" BackgroundColor=\"200;210;220\">\n"
                               "    <New Type=\"RectFilled\">\n")) << written;

    CWindowPages window;
    CWhiteboardPage& current = window.Page(2);
    // This shape must be gone after the load: the page is replaced, not added to.
    current.PlaceShape(std::make_unique<CWhiteboardRect>("old", wxPoint(1, 1), kBlue, 1));
    // Drops what placing the old shape sent, so the count further down covers the load alone.
    window.Listener(2).TakeSent();
    const CWhiteboardObjectLoad load = LoadWhiteboardObjectsFile(file, window.Resolver(2));
    // Removed before the checks, since a failing ASSERT leaves the test at once and would leave
    // the file behind.
    std::filesystem::remove(file);
    EXPECT_TRUE(load.m_WellFormed);
    EXPECT_FALSE(load.m_Numbered);
    EXPECT_EQ(1, load.m_PagesLoaded);
    ASSERT_EQ(1u, window.m_Targets.size());
    EXPECT_TRUE(window.m_Targets[0].m_CurrentPage);
    // The page colour is already in the target when the resolver is asked, before it has returned
    // a page.
    EXPECT_EQ(wxColour(200, 210, 220), window.m_Targets[0].m_Background);
    // Page 4 was saved and page 2 loaded, yet the contents compare equal because the page number
    // takes no part.
    EXPECT_EQ(Content(saved), Content(current));

    // The peers were told: the page cleared, then sent whole.
    const std::vector<std::string> sent = window.Listener(2).TakeSent();
    // One ClearAll, one BackgroundColor and the five shapes of Fill.
    ASSERT_EQ(7u, sent.size());
    EXPECT_EQ("ClearAll ''", sent[0]);
    EXPECT_EQ("BackgroundColor '200;210;220'", sent[1]);
    // Shapes keep the ids they were saved with, here of page 4, and get no new ones from page 2.
    // The match stops before the time, which is not fixed in this test.
    EXPECT_EQ(0u, sent[2].find("New Type=RectFilled ID=ann|4|0|"));
    EXPECT_EQ(1, window.Listener(2).m_TextBoxDiscards);
}

TEST(WhiteboardObjectFile, AllPagesLoadUnderTheirNumbers)
{
    CRecordingListener listener;
    std::vector<std::unique_ptr<CWhiteboardPage>> pages;
    for (int number = 1; number <= 3; ++number) {
        pages.push_back(std::make_unique<CWhiteboardPage>(listener, "ann", "wb1", number));
        Fill(*pages.back(), number);
    }
    // With false each page is written under its own number. The document is built from borrowed
    // pointers; the vector keeps owning the pages.
    const std::unique_ptr<CXmlDocument> document =
        BuildWhiteboardObjects({pages[0].get(), pages[1].get(), pages[2].get()}, false);
    std::string written;
    ASSERT_TRUE(document->SaveToString(written));
    for (const char* page : {"<Whiteboard Page=\"1\"", "<Whiteboard Page=\"2\"", "<Whiteboard Page=\"3\""})
        EXPECT_NE(std::string::npos, written.find(page));

    CWindowPages window;
    // Only page 1 exists beforehand; the resolver makes pages 2 and 3 when the loader asks for
    // them.
    window.Page(1);
    std::istringstream stream(written);
    const CWhiteboardObjectLoad load = LoadWhiteboardObjects(stream, window.Resolver(1));
    EXPECT_TRUE(load.m_WellFormed);
    EXPECT_TRUE(load.m_Numbered);
    EXPECT_EQ(3, load.m_PagesLoaded);
    for (int number = 1; number <= 3; ++number)
        EXPECT_EQ(Content(*pages[number - 1]), Content(window.Page(number))) << number;
}

TEST(WhiteboardObjectFile, BrokenFilesChangeNoPage)
{
    // The third text never closes its root, and the fourth closes the root while the page is still
    // open. Both begin with a usable page, which must not be applied before the rest has been
    // parsed.
    const char* kFiles[] = {
        "",
        "not xml at all",
        "<WhiteboardObjects><Whiteboard Page=\"1\"><New Type=\"Rect\"><ID>a</ID></New></Whiteboard>",
        "<WhiteboardObjects><Whiteboard Page=\"1\"></WhiteboardObjects>",
    };
    for (const char* text : kFiles) {
        CWindowPages window;
        Fill(window.Page(1), 0);
        const std::string before = Content(window.Page(1));
        std::istringstream stream(text);
        const CWhiteboardObjectLoad load = LoadWhiteboardObjects(stream, window.Resolver(1));
        EXPECT_FALSE(load.m_WellFormed) << text;
        // The resolver is not even asked, so a window would not create or switch pages for a
        // broken file.
        EXPECT_TRUE(window.m_Targets.empty());
        EXPECT_EQ(before, Content(window.Page(1)));
    }
    CWindowPages window;
    // A file that cannot be opened is reported like one that cannot be parsed.
    EXPECT_FALSE(LoadWhiteboardObjectsFile(TempFile("does-not-exist"), window.Resolver(1)).m_WellFormed);
}

TEST(WhiteboardObjectFile, PagesThatNameNoPageAreSkipped)
{
    struct Case
    {
        const char* Page; // null: no attribute
        int Loaded;       // the page loaded, 0 for none
        bool Numbered;
    };
    // Numbers from 1 to 100 are taken, and a leading space is allowed. 2147483648 is one more than
    // a 32-bit int holds and must be skipped, not wrapped. Only "*" counts as not numbered; a
    // missing attribute still does.
    const Case kCases[] = {
        {"0", 0, true},    {"x", 0, true},  {"-3", 0, true},  {"101", 0, true},   {nullptr, 0, true},
        {"", 0, true},     {"1", 1, true},  {"100", 100, true}, {"*", 7, false}, {" 5", 5, true},
        {"2147483648", 0, true},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.Page ? test.Page : "none");
        // Null leaves the attribute out altogether, while "" writes an empty one; both are cases
        // of their own.
        const std::string attribute = test.Page ? std::string(" Page=\"") + test.Page + "\"" : std::string();
        // Another root name is read all the same.
        std::istringstream stream("<Objects><Whiteboard" + attribute +
                                  " BackgroundColor=\"1;2;3\"><New Type=\"Line\"><ID>l</ID></New>"
                                  "<Remark/></Whiteboard></Objects>");
        CWindowPages window;
        const CWhiteboardObjectLoad load = LoadWhiteboardObjects(stream, window.Resolver(7));
        EXPECT_TRUE(load.m_WellFormed);
        EXPECT_EQ(test.Numbered, load.m_Numbered);
        // Loaded holds a page number, but the file has a single page, so the count is 1 or 0.
        EXPECT_EQ(test.Loaded != 0 ? 1 : 0, load.m_PagesLoaded);
        if (test.Loaded != 0) {
            // Has must come first, because Page would make a missing page and hide the failure.
            ASSERT_TRUE(window.Has(test.Loaded));
            EXPECT_TRUE(window.Page(test.Loaded).FindShape("l"));
            EXPECT_EQ(wxColour(1, 2, 3), window.Page(test.Loaded).GetBackgroundColour());
        } else {
            EXPECT_TRUE(window.m_Targets.empty());
        }
    }
}

TEST(WhiteboardObjectFile, PageChildrenAreAppliedAsCommands)
{
    // What a hand-made file may hold: commands after the shapes, and a page without its colour.
    std::istringstream stream(
        "<WhiteboardObjects><Whiteboard Page=\"*\">"
        "<New Type=\"Rect\"><ID>a</ID></New><New Type=\"Rect\"><ID>b</ID></New><New Type=\"Rect\"><ID>a</ID></New>"
        "<Remove ID=\"b\"/><Duplicate ID=\"a\" NewID=\"c\"/>text between<New Type=\"Nothing\"/>"
        "</Whiteboard></WhiteboardObjects>");
    CWindowPages window;
    const CWhiteboardObjectLoad load = LoadWhiteboardObjects(stream, window.Resolver(1));
    EXPECT_EQ(1, load.m_PagesLoaded);
    // The second "a" adds no second shape, "b" is removed, and "c" is copied from "a". The loose
    // text and the unknown type leave nothing behind and do not stop the load.
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), ShapeIds(window.Page(1)));
    // A page without the attribute turns black, not the white that a cleared page has.
    EXPECT_EQ(*wxBLACK, window.Page(1).GetBackgroundColour());
}

TEST(WhiteboardObjectFile, TheResolverMaySkipAPage)
{
    std::istringstream stream("<WhiteboardObjects><Whiteboard Page=\"3\"><New Type=\"Rect\"><ID>a</ID></New>"
                              "</Whiteboard><Whiteboard Page=\"4\"/></WhiteboardObjects>");
    CWindowPages window;
    std::vector<int> asked;
    const CWhiteboardObjectLoad load =
        LoadWhiteboardObjects(stream, [&](const CWhiteboardObjectTarget& target) -> CWhiteboardPage* {
            asked.push_back(target.m_PageNumber);
            // Null tells the loader to pass over page 3.
            return target.m_PageNumber == 4 ? &window.Page(4) : nullptr;
        });
    // Both pages are asked for in file order, so the null for page 3 does not end the load.
    EXPECT_EQ((std::vector<int>{3, 4}), asked);
    // Page 4 counts as loaded although it has no children; page 3 does not count.
    EXPECT_EQ(1, load.m_PagesLoaded);
    EXPECT_TRUE(window.Page(4).IsEmpty());
}
