// The shared-files browser's list model without a window: how "FileList" texts become folders,
// files, a count, a status text and the placeholder row, the answer timer, the bounds on what a
// contact may send, and the search.
#include "transfer/SharedFileList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The tree as the browser shows it: "folder path: name=size, ..." per folder in tree order.
std::string Describe(const CSharedFileList& list)
{
    // The root's path is empty, so its block opens with "[:" even when it holds no files. Folders
    // without files are printed too, which lets the tests tell "no such folder" from "folder with
    // nothing in it".
    std::string text;
    for (int folder : list.GetFolderOrder()) {
        const CSharedFolder& shown = list.GetFolder(folder);
        // The separator goes in front of each block but the first, so the text has no stray space
        // at either end. std::string("[") makes this a string concatenation, since two character
        // pointers can't be added.
        text += (text.empty() ? "" : " ") + std::string("[") + list.GetFolderPath(folder) + ":";
        for (const CSharedFile& file : shown.m_Files)
            text += " " + std::string(file.GetName()) + "=" + file.m_Size;
        text += "]";
    }
    return text;
}

std::string Placeholder(const CSharedFileList& list)
{
    return list.GetPlaceholder();
}

} // namespace

// Each row feeds its texts in order to a fresh list and compares five results, so a change in
// parsing shows up next to its effect on the count and the status text.
TEST(SharedFileListTest, TextsBecomeFoldersFilesAndStatus)
{
    // Must be at least MaxSizeBytes long: the row that uses it expects exactly that many nines to
    // be kept, with the file still listed rather than skipped.
    const std::string longSize(100, '9');
    struct Case
    {
        const char* Label;
        std::vector<std::string> Texts;
        // In the form Describe() prints. Files stand in order of arrival within their folder, as
        // c.txt and f.txt do in docs/sub although d.txt of docs came between them.
        std::string Tree;
        std::size_t Count;
        std::string Status;
        std::string Placeholder;
        std::size_t Skipped;
    };
    // An entry is split at its last star: "/a*b.txt*5 bytes" gives the name "a*b.txt" and the size
    // "5 bytes", and "**" among other entries gives the name "*" with an empty size. The entry
    // with a zero byte needs its explicit length of 12, because a string built from the bare
    // literal would stop at that byte.
    const Case cases[] = {
        {"plain entries", {"/a.txt*12 bytes|/docs/b.txt*2.00 kB"}, "[: a.txt=12 bytes] [docs: b.txt=2.00 kB]", 2,
         "Please wait, retrieving file list... 2", "", 0},
        {"a star inside a name: the size starts after the last", {"/a*b.txt*5 bytes|/c*d/e.txt*1 bytes"},
         "[: a*b.txt=5 bytes] [c*d: e.txt=1 bytes]", 2, "Please wait, retrieving file list... 2", "", 0},
        {"backslashes separate folders as slashes do",
         {"\\docs\\sub\\c.txt*1 bytes|/docs/d.txt*1 bytes|\\docs/sub\\f.txt*1 bytes"},
         "[:] [docs: d.txt=1 bytes] [docs/sub: c.txt=1 bytes f.txt=1 bytes]", 3,
         "Please wait, retrieving file list... 3", "", 0},
        {"empty segments are no folders", {"//docs//e.txt*1 bytes|g.txt*1 bytes"},
         "[: g.txt=1 bytes] [docs: e.txt=1 bytes]", 2, "Please wait, retrieving file list... 2", "", 0},
        {"empty and overlong sizes", {"/f.txt*|/g.txt*" + longSize},
         "[: f.txt= g.txt=" + std::string(CSharedFileList::MaxSizeBytes, '9') + "]", 2,
         "Please wait, retrieving file list... 2", "", 0},
        {"\"**\" as one entry of several is a file, not the end", {"/g*1 bytes|**"}, "[: g=1 bytes *=]", 2,
         "Please wait, retrieving file list... 2", "", 0},
        {"malformed entries are skipped",
         {"nostar|*5 bytes|/*1 bytes|/dir/*1 bytes|" + std::string("/x\0y*1 bytes", 12) + "||"}, "[:]", 0,
         "No shared files are available.", "<None>", 5},
        {"an empty text before entries", {"", "/a*1 bytes"}, "[: a=1 bytes]", 1,
         "Please wait, retrieving file list... 1", "", 0},
        {"an empty text amid entries keeps counting", {"/a*1 bytes", "", "/b/c*1 bytes"},
         "[: a=1 bytes] [b: c=1 bytes]", 2, "Please wait, retrieving file list... 2", "", 0},
        {"a text of skipped entries amid entries", {"/a*1 bytes", "nostar"}, "[: a=1 bytes]", 1,
         "Please wait, retrieving file list... 1", "", 1},
        {"empty texts amid a complete list", {"/a*1 bytes", "", "/b*1 bytes", "**"}, "[: a=1 bytes b=1 bytes]", 2,
         "Navigate the files using the tree; files are requested from the list on the right.", "", 0},
        {"an owner that shares nothing", {""}, "[:]", 0, "No shared files are available.", "<None>", 0},
        {"a list that ends without entries", {"**"}, "[:]", 0, "No shared files are available.", "<None>", 0},
        {"texts after the end are not taken", {"/a*1 bytes", "**", "/b*1 bytes"}, "[: a=1 bytes]", 1,
         "Navigate the files using the tree; files are requested from the list on the right.", "", 0},
        {"nothing yet", {}, "[:]", 0, "Please wait, retrieving file list... 0", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        CSharedFileList list("Bobby");
        for (const std::string& text : c.Texts)
            list.Receive(text);
        EXPECT_EQ(Describe(list), c.Tree);
        EXPECT_EQ(list.GetCount(), c.Count);
        EXPECT_EQ(list.GetStatusText(), c.Status);
        EXPECT_EQ(Placeholder(list), c.Placeholder);
        EXPECT_EQ(list.GetSkipped(), c.Skipped);
    }
}

// The folder tree is built from cleaned-up segments, but m_Path keeps the entry's own slashes,
// backslashes and dots, because the request has to name the file as the owner listed it.
TEST(SharedFileListTest, PathsAreKeptAsListedForTheRequest)
{
    CSharedFileList list;
    list.Receive("//docs\\a b.txt*1 bytes|/x/../y.txt*2 bytes");
    // The root is 0, docs 1, x 2 and "x/.." 3. This is an ASSERT because the lines below index
    // folder 3 directly.
    ASSERT_EQ(list.GetFolders().size(), 4u);
    const CSharedFolder& docs = list.GetFolder(list.GetFolder(0).m_Folders[0]);
    ASSERT_EQ(docs.m_Files.size(), 1u);
    EXPECT_EQ(docs.m_Files[0].m_Path, "//docs\\a b.txt");
    EXPECT_EQ(docs.m_Files[0].GetName(), "a b.txt");
    // ".." is only a name here; the owner resolves what it asks for.
    EXPECT_EQ(list.GetFolderPath(3), "x/..");
    EXPECT_EQ(list.GetFolder(3).m_Files[0].m_Path, "/x/../y.txt");
}

// Follows one list through several texts, so it checks that the count adds up across them and that
// the closing "**" replaces the counting status with the hint.
TEST(SharedFileListTest, OneHundredAndTwentyFilesCountUpAndEndWithTheHint)
{
    std::vector<std::string> texts;
    // Each text gets a folder of its own, since texts.size() grows by one per round: sub0 and sub1
    // with 50 files each, then sub2 with 20.
    for (int chunk : {50, 50, 20}) {
        std::string text;
        for (int i = 0; i < chunk; ++i)
            text += (text.empty() ? "" : "|") + std::string("/sub") + std::to_string(texts.size()) + "/f" +
                    std::to_string(i) + ".txt*1.46 kB";
        texts.push_back(text);
    }
    texts.push_back("**");
    CSharedFileList list("Bobby");
    // The status before the first text is recorded too, which makes five: 0, 50, 100, 120 and the
    // hint.
    std::vector<std::string> statuses{list.GetStatusText()};
    for (const std::string& text : texts) {
        list.Receive(text);
        statuses.push_back(list.GetStatusText());
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "Please wait, retrieving file list... 0", "Please wait, retrieving file list... 50",
                            "Please wait, retrieving file list... 100", "Please wait, retrieving file list... 120",
                            "Navigate the files using the tree; files are requested from the list on the right."}));
    EXPECT_EQ(list.GetState(), CSharedFileList::EState::Complete);
    // The root and the three sub folders; folder 3 is therefore sub2, the last text's 20 files.
    EXPECT_EQ(list.GetFolders().size(), 4u);
    EXPECT_EQ(list.GetFolder(3).m_Files.size(), 20u);
}

TEST(SharedFileListTest, AnswerTimerMarksUnavailableOnlyWhenNothingCame)
{
    struct Case
    {
        const char* Label;
        std::vector<std::string> Before; // texts before the timer runs out
        std::vector<std::string> After;  // texts after it
        std::string Status;
        std::string Placeholder;
    };
    const Case cases[] = {
        {"no answer", {}, {}, "Unable to connect; file list unavailable.", "<Unavailable>"},
        {"an empty answer came", {""}, {}, "No shared files are available.", "<None>"},
        {"entries came", {"/a*1 bytes"}, {}, "Please wait, retrieving file list... 1", ""},
        {"a late answer is still shown", {}, {"/a*1 bytes", "**"},
         "Navigate the files using the tree; files are requested from the list on the right.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        CSharedFileList list;
        for (const std::string& text : c.Before)
            list.Receive(text);
        // Called directly in place of a real timer, and in every row. Once something has come,
        // even an empty text, it must change nothing; with nothing received it sets the
        // unavailable status, which later entries still replace.
        list.OnAnswerTimeout();
        for (const std::string& text : c.After)
            list.Receive(text);
        EXPECT_EQ(list.GetStatusText(), c.Status);
        EXPECT_EQ(Placeholder(list), c.Placeholder);
    }
    // A new request forgets the list and the unavailability.
    CSharedFileList list;
    list.Receive("/a*1 bytes");
    list.Receive("**");
    list.Reset();
    EXPECT_EQ(list.GetCount(), 0u);
    // The root stays after a reset, so folder 0 can be relied on even in an empty list.
    EXPECT_EQ(list.GetFolders().size(), 1u);
    EXPECT_EQ(list.GetStatusText(), "Please wait, retrieving file list... 0");
    list.MarkUnavailable();
    EXPECT_EQ(Placeholder(list), "<Unavailable>");
}

TEST(SharedFileListTest, WhatAContactSendsIsBounded)
{
    CSharedFileList list;
    // The folder depth: 64 folders above a file are kept, 65 are not.
    std::string deep;
    for (std::size_t i = 0; i < CSharedFileList::MaxFolderDepth; ++i)
        deep += "/d";
    // The second path has one more "/d" than the first. It is refused before a folder is made for
    // it, as the folder count below shows: MaxFolderDepth folders and the root.
    list.Receive(deep + "/kept*1 bytes|" + deep + "/d/dropped*1 bytes");
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetFolders().size(), CSharedFileList::MaxFolderDepth + 1);
    // The path's length.
    list.Receive("/" + std::string(CSharedFileList::MaxPathBytes - 1, 'p') + "*1|/" +
                 std::string(CSharedFileList::MaxPathBytes, 'q') + "*1");
    // Both totals run on from the depth check on the same list: 1 + 1 kept and 1 + 1 skipped. The
    // path of p's is exactly MaxPathBytes long with its leading slash, the path of q's one byte
    // longer.
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetSkipped(), 2u);

    // The number of entries, over many texts.
    CSharedFileList many;
    // 101 texts of 1000 entries make 101,000, so the last 1000 go over the limit and are counted
    // as skipped. The bar that ends each text adds nothing to that number.
    for (int text = 0; text < 101; ++text) {
        std::string entries;
        for (int i = 0; i < 1000; ++i)
            entries += "/t" + std::to_string(text) + "/f" + std::to_string(i) + "*1|";
        many.Receive(entries);
    }
    EXPECT_EQ(many.GetCount(), CSharedFileList::MaxEntries);
    EXPECT_EQ(many.GetSkipped(), 1000u);
    EXPECT_EQ(many.GetStatusText(), "Please wait, retrieving file list... 100000");

    // The bytes kept: a list of long paths stops before the memory bound.
    CSharedFileList large;
    // The 100 bytes left free hold the prefix, at most "/49-99", so no path is refused for its own
    // length. The 5000 entries are also far below MaxEntries, which leaves the total of bytes as
    // the reason for the skips.
    const std::string name(CSharedFileList::MaxPathBytes - 100, 'n');
    for (int text = 0; text < 50; ++text) {
        std::string entries;
        for (int i = 0; i < 100; ++i)
            entries += "/" + std::to_string(text) + "-" + std::to_string(i) + name + "*1|";
        large.Receive(entries);
    }
    EXPECT_LT(large.GetCount(), 5000u);
    EXPECT_GT(large.GetSkipped(), 0u);
}

// The search starts after the given place, goes through a folder's files and then its subfolders,
// and passes the end back to the root. The starting place itself is looked at last, so a sole
// match is found again from where it stands.
TEST(SharedFileListTest, SearchGoesOnFromTheCurrentPlaceAndWrapsRound)
{
    CSharedFileList list("Bobby");
    list.Receive("/Music/song one.mp3*1|/Music/Rock/loud.mp3*1|/Docs/notes.txt*1|/readme.txt*1|"
                 "/Music/Rock/Song Two.mp3*1|/Music/Rockets.txt*1");
    list.Receive("**");
    const int root = 0;
    // Subfolders keep the order in which the entries first named them, so Music comes before Docs.
    // Music's files are "song one.mp3" (0) and "Rockets.txt" (1), Rock's are "loud.mp3" (0) and
    // "Song Two.mp3" (1).
    const int music = list.GetFolder(root).m_Folders[0];
    const int rock = list.GetFolder(music).m_Folders[0];
    const int docs = list.GetFolder(root).m_Folders[1];
    struct Case
    {
        const char* Label;
        std::string Text;
        // When set, folder names can match as well, and such a match has -1 as its file. Names are
        // compared, not paths: "rock" doesn't find loud.mp3 inside Rock.
        bool FolderNames;
        CSharedFilePlace From;
        std::optional<CSharedFilePlace> Expected;
    };
    const Case cases[] = {
        {"from the root", "song", false, {root, -1}, CSharedFilePlace{music, 0}},
        {"the next one, case ignored", "song", false, {music, 0}, CSharedFilePlace{rock, 1}},
        {"round to the first again", "song", false, {rock, 1}, CSharedFilePlace{music, 0}},
        {"folders only with folder names", "rock", false, {root, -1}, CSharedFilePlace{music, 1}},
        {"a folder's files come before its subfolders", "rock", true, {root, -1}, CSharedFilePlace{music, 1}},
        {"a folder's name", "rock", true, {music, 1}, CSharedFilePlace{rock, -1}},
        {"after the folder, its files and then on", "rock", true, {rock, -1}, CSharedFilePlace{music, 1}},
        {"the root's own files come round last", "readme", false, {docs, 0}, CSharedFilePlace{root, 0}},
        {"the root's name is never a match", "Bobby", true, {docs, -1}, std::nullopt},
        {"the only match is where the search stands", "notes", false, {docs, 0}, CSharedFilePlace{docs, 0}},
        {"nothing matches", "zzz", true, {root, -1}, std::nullopt},
        {"an empty text finds nothing", "", true, {root, -1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::optional<CSharedFilePlace> found = list.Search(c.Text, c.FolderNames, c.From);
        // Stops here when just one of the two has a value, so c.Expected can be dereferenced below
        // whenever something was found.
        ASSERT_EQ(found.has_value(), c.Expected.has_value());
        if (found) {
            EXPECT_EQ(found->m_Folder, c.Expected->m_Folder);
            EXPECT_EQ(found->m_File, c.Expected->m_File);
        }
    }
}
