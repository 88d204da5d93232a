/*
 * Checks the tree model of the log viewer on invented paths, with no disk and no window. A tree is
 * used in a fixed order: Reset with a log type and the account's name, Add for each scanned item,
 * then Finish, after which the nodes are sorted and can be read, searched or filtered. Filtering
 * runs in steps so that it can stop part way. The first test covers the separate rules that choose
 * a log type and its folder.
 */
#include "conversations/LogViewerTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Just "bob" has a display name here. Other users give an empty one, and the tree then falls back
// on the file or folder name. Days are labelled by their number alone, so 2009-10-27 becomes "day
// 27".
CLogViewerTree MakeTree()
{
    return CLogViewerTree(
        [](const std::string& username) { return username == "bob" ? std::string("Bob") : std::string(); },
        [](const CLogDay& day) { return "day " + std::to_string(day.m_Day); });
}

std::vector<std::string> Labels(const std::vector<CLogViewerTree::CNode>& nodes)
{
    std::vector<std::string> labels;
    for (const auto& node : nodes)
        labels.push_back(node.m_Label);
    return labels;
}

} // namespace

TEST(LogViewerTree, TypesAndTheirFolders)
{
    struct Case
    {
        int m_Type;
        bool m_UserSub;
        bool m_DailySub;
        bool m_UserDailySub;
        const char* m_Folder;
    };
    // In the rows for real log types, the flag that governs the type is set opposite to the other
    // two, so reading the wrong flag would give the wrong folder. 17 is no log type and is treated
    // like the per-user text logs.
    const Case kCases[] = {
        {LOG_TYPE_USER_TEXT, true, false, false, "/l/alice/user/"},
        {LOG_TYPE_USER_XML, false, true, true, "/l/alice/"},
        {LOG_TYPE_DAILY_TEXT, false, true, false, "/l/alice/daily/"},
        {LOG_TYPE_DAILY_XML, true, false, true, "/l/alice/"},
        {LOG_TYPE_USER_DAILY_TEXT, false, false, true, "/l/alice/user/"},
        {LOG_TYPE_USER_DAILY_XML, true, true, false, "/l/alice/"},
        {17, true, false, false, "/l/alice/user/"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(GetLogTypeFolder(c.m_Type, "/l/alice/", c.m_UserSub, c.m_DailySub, c.m_UserDailySub), c.m_Folder)
            << c.m_Type;
    // Without a base folder the result stays empty, even with all subfolders on; otherwise a bare
    // "user/" would be scanned.
    EXPECT_EQ(GetLogTypeFolder(LOG_TYPE_USER_TEXT, "", true, true, true), "");

    // The flags are tried from left to right and the first one set wins; each line switches off
    // one more of them. -1 means that no kind of log is kept.
    EXPECT_EQ(PickLogTypeForContact(true, true, true, true, true), LOG_TYPE_USER_DAILY_XML);
    EXPECT_EQ(PickLogTypeForContact(false, true, true, true, true), LOG_TYPE_USER_DAILY_TEXT);
    EXPECT_EQ(PickLogTypeForContact(false, false, true, true, true), LOG_TYPE_USER_TEXT);
    EXPECT_EQ(PickLogTypeForContact(false, false, false, true, true), LOG_TYPE_USER_XML);
    EXPECT_EQ(PickLogTypeForContact(false, false, false, false, true), LOG_TYPE_DAILY_XML);
    EXPECT_EQ(PickLogTypeForContact(false, false, false, false, false), -1);
}

TEST(LogViewerTree, ContactsByLabelWithoutTheAccountsOwnFiles)
{
    CLogViewerTree tree = MakeTree();
    tree.Reset(LOG_TYPE_USER_TEXT, "alice");
    // The two files made of the account's name and "Log" or "URLs" are left out. "al.txt" stays,
    // although "alice" begins with it.
    for (const char* path : {"/l/alice/user/zed.txt", "/l/alice/user/bob.txt", "/l/alice/user/aliceLog.txt",
                             "/l/alice/user/aliceURLs.txt", "/l/alice/user/Carl.txt", "/l/alice/user/al.txt"})
        tree.Add(CLogScanItem{false, path});
    tree.Finish();
    // Sorted by label without regard to case; by byte value "Bob" and "Carl" would come before
    // "al".
    EXPECT_EQ(Labels(tree.GetNodes()), (std::vector<std::string>{"al", "Bob", "Carl", "zed"}));
    const CLogViewerTree::CNode* bob = tree.FindByLabelPrefix("BO");
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->m_Path, "/l/alice/user/bob.txt");
    // The search and the lookup by id return the same node in the tree, not a copy. The root id
    // belongs to no node, so looking it up gives null.
    EXPECT_EQ(tree.FindNode(bob->m_Id), bob);
    EXPECT_EQ(tree.FindNode(CLogViewerTree::kRootId), nullptr);
    EXPECT_EQ(tree.FindByLabelPrefix("x"), nullptr);
}

TEST(LogViewerTree, NewestDayFirstWhateverTheListingOrder)
{
    CLogViewerTree tree = MakeTree();
    tree.Reset(LOG_TYPE_DAILY_XML, "alice");
    for (const char* path : {"/d/2009-10-26.xml", "/d/notes.xml", "/d/2009-10-27.xml", "/d/2008-12-31.xml"})
        tree.Add(CLogScanItem{false, path});
    tree.Finish();
    // Sorted by the full date and not by the label: "day 31" belongs to December 2008 and comes
    // after both days of 2009. A name that is no date goes last.
    EXPECT_EQ(Labels(tree.GetNodes()), (std::vector<std::string>{"day 27", "day 26", "day 31", "notes"}));

    // Reset also empties the tree, so nothing of the daily logs is left in the result below.
    tree.Reset(LOG_TYPE_USER_DAILY_XML, "alice");
    // The folder item comes before its files, which then become its children. Folders are sorted
    // by label, and the days inside them newest first.
    tree.Add(CLogScanItem{true, "/u/zed"});
    tree.Add(CLogScanItem{false, "/u/zed/2009-10-01.xml"});
    tree.Add(CLogScanItem{true, "/u/bob"});
    tree.Add(CLogScanItem{false, "/u/bob/2009-10-01.xml"});
    tree.Add(CLogScanItem{false, "/u/bob/2009-10-03.xml"});
    tree.Finish();
    ASSERT_EQ(Labels(tree.GetNodes()), (std::vector<std::string>{"Bob", "zed"}));
    EXPECT_EQ(Labels(tree.GetNodes()[0].m_Children), (std::vector<std::string>{"day 3", "day 1"}));
    EXPECT_TRUE(tree.GetNodes()[0].m_IsFolder);
}

TEST(LogViewerTree, FilterRemovesFailuresAndEmptiedFolders)
{
    CLogViewerTree tree = MakeTree();
    tree.Reset(LOG_TYPE_USER_DAILY_XML, "alice");
    tree.Add(CLogScanItem{true, "/u/ann"});
    tree.Add(CLogScanItem{false, "/u/ann/keep-1.xml"});
    tree.Add(CLogScanItem{false, "/u/ann/drop-1.xml"});
    tree.Add(CLogScanItem{true, "/u/bob"});
    tree.Add(CLogScanItem{false, "/u/bob/drop-2.xml"});
    tree.Add(CLogScanItem{true, "/u/cid"});
    tree.Add(CLogScanItem{false, "/u/cid/keep-2.xml"});
    tree.Finish();
    const auto keep = [](const CLogViewerTree::CNode& file) { return file.m_Path.find("keep") != std::string::npos; };

    tree.BeginFilter();
    // One step handles a whole top-level node: the first tests both of ann's files and drops one,
    // the second empties bob and removes the folder with it.
    EXPECT_TRUE(tree.FilterStep(keep));
    EXPECT_TRUE(tree.FilterStep(keep));
    // Counts the nodes tested, so bob is included although he is gone from the tree.
    EXPECT_EQ(tree.GetFilterPosition(), 2);
    // Stopped here: cid was not tested and stays.
    ASSERT_EQ(Labels(tree.GetNodes()), (std::vector<std::string>{"ann", "cid"}));
    EXPECT_EQ(tree.GetNodes()[0].m_Children.size(), 1u);
    EXPECT_TRUE(tree.HasFilterRemoved());

    // Starts again from the first node and clears the removed flag. Ann and cid both pass this
    // time, which gives position 2 with nothing removed.
    tree.BeginFilter();
    while (tree.FilterStep(keep)) {
    }
    EXPECT_FALSE(tree.HasFilterRemoved());
    EXPECT_EQ(tree.GetFilterPosition(), 2);

    tree.BeginFilter();
    // Rejecting every file leaves no empty folders behind, so the tree ends up with no nodes.
    while (tree.FilterStep([](const CLogViewerTree::CNode&) { return false; })) {
    }
    EXPECT_TRUE(tree.IsEmpty());
}
