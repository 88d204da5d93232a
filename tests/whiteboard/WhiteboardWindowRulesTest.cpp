// The whiteboard window's rules without the window: a peer's page numbers, how pages come to be,
// the changed-pages text, exported picture names and kinds, pasted and paragraph text, and what a
// picture may be.
#include "whiteboard/WhiteboardWindowRules.h"

#include "peer/BlockCodec.h"

#include <gtest/gtest.h>

namespace {

// Zero and "none" are different answers here. Text that is empty or no number reads as 0, which a
// caller can act on, while a number below 0 or above 100 gives nullopt. "99999999999999" does not
// fit an int and must still end as nullopt rather than wrap into a valid page.
TEST(WhiteboardWindowRulesTest, APeersPageNumberOutsideTheHundredPagesNamesNone)
{
    struct Case
    {
        const char* text;
        std::optional<int> page;
    };
    const Case kCases[] = {
        {"1", 1},           {"100", 100},           {"4", 4},           {"0", 0},
        {"", 0},            {"abc", 0},             {"-1", std::nullopt}, {"101", std::nullopt},
        {"2147483647", std::nullopt}, {"99999999999999", std::nullopt}, {"-2147483648", std::nullopt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ReadPeerPageNumber(c.text), c.page) << c.text;
}

TEST(WhiteboardWindowRulesTest, PagesComeOneAtATimeLocallyAndAsNeededFromAPeer)
{
    struct Case
    {
        int requested;
        int lastPage;
        bool lastEmpty;
        // Decides how far creation goes. A local request adds at most the page after the last one
        // and needs that last page to be drawn on; a peer's request adds every page up to its own,
        // blank last page or not.
        bool fromPeer;
        int page;
        int createUpTo;
        // True only for the refusal because the last page is blank. Requests for page 0 or 101
        // also yield page 0, but leave this false, so the two refusals can be told apart.
        bool blank;
    };
    const Case kCases[] = {
        {1, 3, true, false, 1, 0, false},     // an existing page
        {5, 1, false, false, 2, 2, false},    // typed 5: page 2 only
        {5, 2, true, false, 0, 0, true},      // again while page 2 is blank
        {4, 1, true, true, 4, 4, false},      // a peer's page 4 makes 2, 3 and 4
        {3, 1, false, true, 3, 3, false},
        {101, 1, false, true, 0, 0, false},   // beyond the hundred pages
        {0, 1, false, false, 0, 0, false},
        {100, 99, false, false, 100, 100, false},
        {100, 100, false, false, 100, 0, false},
    };
    for (const Case& c : kCases) {
        const CWhiteboardPagePlan plan = PlanWhiteboardPage(c.requested, c.lastPage, c.lastEmpty, c.fromPeer);
        EXPECT_EQ(plan.m_Page, c.page) << c.requested << " of " << c.lastPage;
        // The plan may carry any m_CreateUpTo that is not above the last page, since that creates
        // nothing. Such values are folded to 0 before comparing: with last page 3 and a plan up to
        // 3, the expected value is 0.
        EXPECT_EQ(plan.m_CreateUpTo > c.lastPage ? plan.m_CreateUpTo : 0, c.createUpTo) << c.requested;
        EXPECT_EQ(plan.m_LastPageBlank, c.blank) << c.requested;
    }
}

TEST(WhiteboardWindowRulesTest, TheStatusTextListsChangedPagesInOrder)
{
    EXPECT_EQ(ChangedPagesText({}), "New pages are created as they are opened, up to 100");
    EXPECT_EQ(ChangedPagesText({4}), "Changes on pages: 4");
    // Sorted by number, not as text, which would put 12 before 2 and 3.
    EXPECT_EQ(ChangedPagesText({3, 2, 12}), "Changes on pages: 2, 3, 12");
}

TEST(WhiteboardWindowRulesTest, PicturesArePngByNameAndJpegOtherwise)
{
    struct Case
    {
        const char* name;
        wxBitmapType type;
    };
    const Case kCases[] = {{"board.png", wxBITMAP_TYPE_PNG}, {"board.PNG", wxBITMAP_TYPE_PNG},
                           {"/tmp/x.Png", wxBITMAP_TYPE_PNG}, {"board.jpg", wxBITMAP_TYPE_JPEG},
                           {"board", wxBITMAP_TYPE_JPEG},     {"picture.bmp", wxBITMAP_TYPE_JPEG},
                           {"pn", wxBITMAP_TYPE_JPEG},        {"", wxBITMAP_TYPE_JPEG}};
    for (const Case& c : kCases)
        EXPECT_EQ(PictureTypeForName(c.name), c.type) << c.name;
    // Takes the bare extension without its dot, and ignores case as the lookup by name does.
    EXPECT_EQ(PictureTypeForExtension("PNG"), wxBITMAP_TYPE_PNG);
    EXPECT_EQ(PictureTypeForExtension(""), wxBITMAP_TYPE_JPEG);
}

TEST(WhiteboardWindowRulesTest, AllPagesAreNumberedFromTheBaseName)
{
    struct Case
    {
        const char* base;
        int page;
        const char* file;
    };
    // Numbers are padded to two digits, so page 100 simply grows to three. The split is at the
    // last dot: "my.board.jpg" keeps "my.board" in front of the number. A name without an
    // extension gets the number at its end and no dot.
    const Case kCases[] = {
        {"/home/ann/board.png", 1, "/home/ann/board-01.png"},
        {"/home/ann/board.png", 9, "/home/ann/board-09.png"},
        {"/home/ann/board.png", 10, "/home/ann/board-10.png"},
        {"/home/ann/board.png", 100, "/home/ann/board-100.png"},
        {"/home/ann/my.board.jpg", 2, "/home/ann/my.board-02.jpg"},
        {"/home/ann/board", 3, "/home/ann/board-03"},
        {"/board.png", 1, "/board-01.png"},
        {"board.png", 1, "board-01.png"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(NumberedPictureName(SplitPictureBaseName(c.base), c.page), c.file) << c.base;
    EXPECT_EQ(SplitPictureBaseName("/home/ann/board.PNG").m_Type, "PNG");
}

TEST(WhiteboardWindowRulesTest, ExportedPicturesHaveABoundedSize)
{
    // The bound of 16384 holds for each side on its own and is inclusive, so 16385 by 10 is
    // refused although its area is tiny.
    EXPECT_TRUE(IsExportSizeAllowed(wxSize(16384, 16384)));
    EXPECT_TRUE(IsExportSizeAllowed(wxSize(1, 1)));
    EXPECT_FALSE(IsExportSizeAllowed(wxSize(16385, 10)));
    EXPECT_FALSE(IsExportSizeAllowed(wxSize(10, 16385)));
    EXPECT_FALSE(IsExportSizeAllowed(wxSize(0, 0))) << "an empty page has no picture";
}

TEST(WhiteboardWindowRulesTest, PastedAndParagraphTextsUsePlainLineFeeds)
{
    // A carriage return followed by a line feed counts as one break, a lone one as a break of its
    // own. After "three" come a line feed, a lone return and a pair, hence three line feeds before
    // "four".
    EXPECT_EQ(NormalizePastedText("one\r\ntwo\rthree\n\r\r\nfour"), "one\ntwo\nthree\n\n\nfour");
    EXPECT_EQ(ParagraphTextFromControl("a\vb\tc\n"), "a\nb\tc\n");
}

TEST(WhiteboardWindowRulesTest, LargePicturesAskAndPicturesBeyondAPeersBoundAreRefused)
{
    struct Case
    {
        bool valid;
        wxSize size;
        bool allowed;
        EPictureCheck check;
    };
    // The question depends on the area, not on a side: 256 x 256 and 65536 x 1 are both 65536
    // pixels and are placed, while 257 x 256 is 65792 and asks. A picture the peer's bound does
    // not allow is refused without asking.
    const Case kCases[] = {
        {true, {256, 256}, true, EPictureCheck::Place},   {true, {257, 256}, true, EPictureCheck::Ask},
        {true, {65536, 1}, true, EPictureCheck::Place},   {true, {1, 1}, true, EPictureCheck::Place},
        {false, {256, 256}, true, EPictureCheck::Invalid}, {true, {9000, 10}, false, EPictureCheck::TooLarge},
        {true, {0, 0}, true, EPictureCheck::Invalid},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CheckWhiteboardPicture(c.valid, c.size, c.allowed), c.check) << c.size.x << "x" << c.size.y;
    EXPECT_TRUE(FitsPeerMessage(1000));
    EXPECT_FALSE(FitsPeerMessage(PeerFraming::MaxMessageLength));
}

} // namespace
