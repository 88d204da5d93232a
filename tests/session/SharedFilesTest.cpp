// Sharing a folder: the permission order, the names a request may reach, the list and its chunks,
// the answers to requests, and the list thread, which only posts.
#include "core/TextConversions.h"
#include "session/SharedFilesRules.h"
#include "support/EventPump.h"
#include "tests/session/DispatcherFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <cstdlib>
#include <unistd.h>

using namespace DispatchTest;
namespace fs = std::filesystem;

namespace {

// A share folder and, beside it, a folder that is not shared.
class CShareTree
{
public:
    // Builds a private top folder with "share" and "outside" side by side, so that "../outside"
    // seen from the share leads to a real folder and a refusal cannot be explained by a missing
    // target.
    CShareTree()
    {
        // mkdtemp replaces the six X characters inside this string's own buffer, so afterwards
        // pattern holds the name of the folder it created.
        std::string pattern = (fs::temp_directory_path() / "talvera-share-XXXXXX").string();
        m_Top = ::mkdtemp(pattern.data()) ? pattern : std::string();
        m_Share = m_Top + "/share";
        m_Outside = m_Top + "/outside";
        fs::create_directories(m_Share);
        fs::create_directories(m_Outside);
    }
    ~CShareTree()
    {
        std::error_code error;
        // Removes links themselves without following them, so links between the two folders do no
        // harm here. The error_code form reports failure without throwing, which matters in a
        // destructor.
        fs::remove_all(m_Top, error);
    }
    // A copy would name the same folder, and whichever object died first would delete it under the
    // other.
    CShareTree(const CShareTree&) = delete;
    CShareTree& operator=(const CShareTree&) = delete;

    // Creates a file of exactly size bytes, and its parent folders, below root; an empty root
    // means the share. Size 0 gives an existing but empty file, which the list tests depend on.
    void File(const std::string& path, std::size_t size, const std::string& root = std::string()) const
    {
        const fs::path full = fs::path(root.empty() ? m_Share : root) / path;
        fs::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << std::string(size, 'x');
    }
    void Link(const std::string& name, const std::string& target) const
    {
        // The target is stored as given, so callers pass absolute paths; a relative one would be
        // read from the link's own folder.
        fs::create_symlink(target, fs::path(m_Share) / name);
    }
    // Resolves links in the temporary folder's own path as well, so the result compares equal to a
    // fully resolved path. It throws when the file does not exist, so create the file first.
    std::string Canonical(const std::string& relative) const { return fs::canonical(fs::path(m_Share) / relative); }

    std::string m_Top, m_Share, m_Outside;
};

std::size_t CountEntries(const std::string& text)
{
    // Entries are joined by '|', so n separators mean n + 1 entries: "/a*1|/b*1" counts as 2. Only
    // the empty text counts as 0.
    return text.empty() ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')) + 1;
}

} // namespace

// ---- rules ----

TEST(SharedFilesRulesTest, PermissionOrder)
{
    CShareTree tree;
    tree.File("plain", 1);
    struct Case
    {
        const char* Label;
        bool Disable, Enable, AllowNonContacts;
        std::string Folder;
        bool Temporary;
        char Mode;
        bool Expected;
    };
    // Together the rows fix which rule wins. The off switch beats even 'A'; a temporary contact
    // needs AllowNonContacts; 'N' beats the on switch; 'Y' and 'A' permit sharing without that
    // switch, while 'D' follows it. Whatever the mode, the folder must be set, exist and be a
    // directory.
    const Case cases[] = {
        {"switched off wins over 'A'", true, true, true, tree.m_Share, false, 'A', false},
        {"a temporary contact without non-contacts", false, true, false, tree.m_Share, true, 'D', false},
        {"a temporary contact with non-contacts", false, true, true, tree.m_Share, true, 'D', true},
        {"'N' wins over switched on", false, true, true, tree.m_Share, false, 'N', false},
        {"not switched on, default letter", false, false, false, tree.m_Share, false, 'D', false},
        {"not switched on, 'Y'", false, false, false, tree.m_Share, false, 'Y', true},
        {"not switched on, 'A'", false, false, false, tree.m_Share, false, 'A', true},
        {"switched on, default letter", false, true, false, tree.m_Share, false, 'D', true},
        {"a missing folder", false, true, false, tree.m_Share + "/none", false, 'Y', false},
        {"a file is no folder", false, true, false, tree.m_Share + "/plain", false, 'Y', false},
        {"no folder set", false, true, false, "", false, 'Y', false},
    };
    for (const Case& c : cases) {
        CSharingSettings settings;
        settings.m_DisableFileSharing = c.Disable;
        settings.m_EnableFileSharing = c.Enable;
        settings.m_AllowNonContacts = c.AllowNonContacts;
        settings.m_ShareFolder = c.Folder;
        // EXPECT with the label lets the remaining rows run after a mismatch and tells which row
        // failed.
        EXPECT_EQ(MayShareFiles(settings, c.Temporary, c.Mode), c.Expected) << c.Label;
    }
}

TEST(SharedFilesRulesTest, RequestedNamesStayInsideTheShare)
{
    CShareTree tree;
    tree.File("a.txt", 3);
    tree.File("sub/b.txt", 3);
    tree.File("secret.txt", 3, tree.m_Outside);
    tree.File("shareX.txt", 3, tree.m_Top); // beside the share, sharing its name as a prefix
    tree.Link("link-out", tree.m_Outside + "/secret.txt");
    tree.Link("dir-out", tree.m_Outside);
    tree.Link("link-in", tree.m_Share + "/sub/b.txt");
    // Taken after the files exist, because Canonical throws on a missing path.
    const std::string a = tree.Canonical("a.txt");
    const std::string b = tree.Canonical("sub/b.txt");
    struct Case
    {
        std::string Name;
        bool Subfolders;
        // nullopt means the name is refused, whether it leaves the share, is missing or is not a
        // file.
        std::optional<std::string> Expected;
    };
    // A name counts as relative to the share even with leading slashes, and is judged by where it
    // finally leads. "/sub/../a.txt" comes back to a.txt and is accepted, while "/link-out" sits
    // in the share but leads outside and is refused. Without subfolders, "/link-in" fails too
    // because its target is sub/b.txt. The last row passes a length of 11 (6 characters, a zero
    // byte, 4 more) so that the zero stays in the name; without the length the string would end at
    // "/a.txt", which is accepted.
    const Case cases[] = {
        {"/a.txt", true, a},
        {"a.txt", true, a},
        {"//a.txt", false, a},
        {"/sub/b.txt", true, b},
        {"/sub/../a.txt", true, a},
        {"/link-in", true, b},
        {"../outside/secret.txt", true, std::nullopt},
        {"/../outside/secret.txt", true, std::nullopt},
        {"/sub/../../outside/secret.txt", true, std::nullopt},
        {tree.m_Outside + "/secret.txt", true, std::nullopt}, // an absolute path
        {"/etc/passwd", true, std::nullopt},
        {"/link-out", true, std::nullopt},
        {"/dir-out/secret.txt", true, std::nullopt},
        {"X.txt", true, std::nullopt}, // never "share" + "X.txt"
        {"/sub", true, std::nullopt},
        {"/missing.txt", true, std::nullopt},
        {"/sub/b.txt", false, std::nullopt},
        {"/link-in", false, std::nullopt}, // leads into a subfolder
        {"", true, std::nullopt},
        {"/", true, std::nullopt},
        {std::string("/a.txt\0.png", 11), true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveSharedFile(tree.m_Share, c.Name, c.Subfolders), c.Expected)
            << c.Name << " subfolders " << c.Subfolders;
}

TEST(SharedFilesRulesTest, AFoundFileIsOfferedUnderTheNameAskedFor)
{
    struct Case
    {
        const char* Requested;
        const char* Resolved;
        const char* Offered;
    };
    // The offered name is the last component of the requested one, not of the resolved path. When
    // that component is ".", ".." or empty, the resolved file's name takes its place: "/sub/."
    // with "/s/sub/b.txt" gives "b.txt".
    const Case cases[] = {
        {"/a.txt", "/s/a.txt", "a.txt"},
        {"sub/b.txt", "/s/sub/b.txt", "b.txt"},
        {"/link-in", "/s/sub/b.txt", "link-in"}, // a link keeps the name the list showed
        {"/sub/../notes", "/s/sub/b.txt", "notes"},
        {"/sub/.", "/s/sub/b.txt", "b.txt"}, // no usable last component: the file's own
        {"/sub/..", "/s/b.txt", "b.txt"},
        {"/sub/", "/s/b.txt", "b.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SharedFileOfferName(c.Requested, c.Resolved), c.Offered) << c.Requested;
}

TEST(SharedFilesRulesTest, ListOf120FilesComesIn50And50And20)
{
    CShareTree tree;
    for (int i = 0; i < 120; ++i) {
        char name[32];
        // Zero padding makes the order by name the same as the order by number, so f000.txt is
        // certain to come first.
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        tree.File(name, 1500);
    }
    const std::vector<std::string> texts = BuildFileListTexts(tree.m_Share, true, CByteSizeUnits());
    // Three chunks for 120 files (50 + 50 + 20) and the end mark "**" as a text of its own.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(CountEntries(texts[0]), 50u);
    EXPECT_EQ(CountEntries(texts[1]), 50u);
    EXPECT_EQ(CountEntries(texts[2]), 20u);
    EXPECT_EQ(texts[3], "**");
    // 1500 bytes / 1024 = 1.4648, shown as 1.46 kB. The entry is the path with a leading slash,
    // then '*', then the size.
    EXPECT_EQ(texts[0].substr(0, texts[0].find('|')), "/f000.txt*1.46 kB");
}

TEST(SharedFilesRulesTest, ChunkEdges)
{
    struct Case
    {
        const char* Label;
        std::function<void(const CShareTree&)> Arrange;
        bool Subfolders;
        std::vector<std::size_t> Entries; // per text before "**"
        bool EndMark;
    };
    // Chunks are cut after 50 files found, not after 50 entries listed, so files that are skipped
    // still use up places. Only a folder with no files at all sends an empty text, and then the
    // end mark is missing.
    const Case cases[] = {
        {"an empty folder sends one empty text and no end", [](const CShareTree&) {}, true, {0}, false},
        {"empty files count towards their chunk",
         [](const CShareTree& tree) {
             // Counting from 100 keeps the names equally long and so in order. The empty f100
             // shares the first chunk with f101 to f149, which leaves 49 entries, and f150 opens
             // the second chunk.
             for (int i = 0; i < 51; ++i)
                 tree.File("f" + std::to_string(100 + i), i == 0 ? 0 : 1);
         },
         true, {49, 1}, true},
        {"a chunk without listable files is not sent",
         [](const CShareTree& tree) {
             // Both files use up places but neither is listed, so the chunk would be empty and
             // only the end mark remains.
             tree.File("a", 0);
             tree.File("b", 0);
         },
         true, {}, true},
        {"nor is one in the middle of the list",
         [](const CShareTree& tree) {
             // The files with i from 0 to 49 fill the first chunk and those from 50 to 99 are
             // empty, so the second is dropped; the last file makes a third with 1 entry.
             for (int i = 0; i < 101; ++i)
                 tree.File("f" + std::to_string(100 + i), i < 50 || i == 100 ? 1 : 0);
         },
         true, {50, 1}, true},
        {"subfolders are walked when shared",
         [](const CShareTree& tree) {
             tree.File("a", 1);
             tree.File("sub/deeper/b", 1);
         },
         true, {2}, true},
        {"only the folder itself otherwise",
         [](const CShareTree& tree) {
             tree.File("a", 1);
             tree.File("sub/deeper/b", 1);
         },
         false, {1}, true},
        {"links out of the share are counted, never listed",
         [](const CShareTree& tree) {
             // Only "a" may appear. The linked file and the linked folder both exist, so their
             // absence comes from where they lead.
             tree.File("a", 1);
             tree.File("secret", 5, tree.m_Outside);
             tree.Link("link-out", tree.m_Outside + "/secret");
             tree.Link("dir-out", tree.m_Outside);
         },
         true, {1}, true},
        {"a name with the entry separator is left out",
         [](const CShareTree& tree) {
             // Listed as it stands, "a|b" would split into two entries at the receiving end, and
             // the count here would be 3 instead of 1.
             tree.File("a|b", 1);
             tree.File("c", 1);
         },
         true, {1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // A fresh tree for each case keeps one case's files out of the next one's list.
        CShareTree tree;
        c.Arrange(tree);
        std::vector<std::string> texts = BuildFileListTexts(tree.m_Share, c.Subfolders, CByteSizeUnits());
        // Guards the back() call below, which needs at least one text.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back() == "**", c.EndMark);
        // The end mark is not empty, so CountEntries would take it for a chunk with one entry.
        if (c.EndMark)
            texts.pop_back();
        std::vector<std::size_t> entries;
        for (const std::string& text : texts)
            entries.push_back(CountEntries(text));
        EXPECT_EQ(entries, c.Entries);
    }
}

TEST(SharedFilesRulesTest, EntriesAreRelativeWithSizeText)
{
    CShareTree tree;
    tree.File("sub/b.txt", 5);
    tree.File("c.bin", 2 * 1048576);
    tree.Link("link-in", tree.m_Share + "/sub/b.txt");
    // The slash added to the share path must not change the entries, which still begin with a
    // single "/". The link appears under its own name but with the size of its target, 5 bytes.
    const std::vector<std::string> texts = BuildFileListTexts(tree.m_Share + "/", true, CByteSizeUnits());
    EXPECT_EQ(texts, (std::vector<std::string>{"/c.bin*2.00 MB|/link-in*5 bytes|/sub/b.txt*5 bytes", "**"}));
}

TEST(SharedFilesRulesTest, SizeTextMatchesTheProgramsSizeText)
{
    // The sizes sit on both sides of the unit changes at 1024 and 1048576 and end at the largest
    // 32-bit value, where rounding or overflow would make the two functions differ.
    for (std::uint32_t size : {0u, 1u, 1023u, 1024u, 1536u, 1048575u, 1048576u, 5000000u, 4294967295u})
        EXPECT_EQ(FormatListedSize(size, CByteSizeUnits()), FormatByteSize(size)) << size;
}

TEST(SharedFilesRulesTest, RefusalTextFillsOnlyItsPlaceholders)
{
    struct Case
    {
        std::string Response, File, Expected;
    };
    // Only "%s" is replaced, and inserted text is not scanned again, so a file called "%s" stays
    // "%s". In "%%s" the first percent sign stays and the rest is filled, giving "%/a". The fourth
    // and later placeholders are left alone. In the sixth row the two-byte character would
    // straddle the bound, so it is dropped whole and the text ends one byte short. In the last row
    // the response is cut before its placeholder is reached.
    const Case cases[] = {
        {"Your request to receive %s was denied.", "/a.txt", "Your request to receive /a.txt was denied."},
        {"%d %x %n %s %%s 100%", "/a", "%d %x %n /a %/a 100%"},
        {"%s and %s", "%s", "%s and %s"},
        {"no placeholder", "/a", "no placeholder"},
        {"%s%s%s%s%s", "/a", "/a/a/a%s%s"},
        // Texts are cut to their bound without splitting a character.
        {"%s", std::string(MaxRefusalTextBytes - 1, 'x') + "\xC3\xA9", std::string(MaxRefusalTextBytes - 1, 'x')},
        {std::string(MaxRefusalTextBytes + 5, '.') + "%s", "/a", std::string(MaxRefusalTextBytes, '.')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillFileRequestResponse(c.Response, c.File), c.Expected) << c.Response;
}

// ---- requests through the dispatcher ----

namespace {

class SharedFilesTest : public ::testing::Test
{
public:
    // The starting point is sharing switched on with no approval needed, so an ordinary request
    // for a.txt or b.txt is offered at once and each case changes only what it tests.
    void SetUp() override
    {
        m_Tree.File("a.txt", 3);
        m_Tree.File("b.txt", 4);
        m_Tree.File("secret.txt", 3, m_Tree.m_Outside);
        CFileSharingPreferences& sharing = m_Bench.m_Account->GetPreferences().m_FileSharing;
        sharing.m_DisableFileSharing = false;
        sharing.m_EnableFileSharing = true;
        sharing.m_IMustApprove = false;
        sharing.m_ShareFolder = wxString::FromUTF8(m_Tree.m_Share);
    }

    // Returns the account's live settings, so a change made by a case applies to the next request
    // received.
    CFileSharingPreferences& Sharing() { return m_Bench.m_Account->GetPreferences().m_FileSharing; }

    // Declared before the bench so that it is destroyed after it: the folder is still there while
    // the bench shuts down.
    CShareTree m_Tree;
    CDispatchBench m_Bench;
};

// The contact id is fixed at 202, so the text only fits requests that come from kBob.
std::string Notice(const std::string& text)
{
    return "conversation FileMsg[BuddyID=202]{RequestNotification=" + text + "}";
}

} // namespace

TEST_F(SharedFilesTest, FileRequests)
{
    // The percent signs would garble the notice if the name were ever used as a format string.
    m_Tree.File("%s%n.txt", 1);
    // Listed as "/notes.txt": offered under that name, whatever the file it leads to is called.
    m_Tree.Link("notes.txt", m_Tree.m_Share + "/b.txt");
    const std::string a = m_Tree.Canonical("a.txt");
    const std::string b = m_Tree.Canonical("b.txt");
    const std::string percent = m_Tree.Canonical("%s%n.txt");
    struct Case
    {
        const char* Label;
        std::string Xml;
        std::int32_t Connection;
        // May be null for a case that runs on the plain settings; the loop checks before calling
        // it.
        std::function<void(SharedFilesTest&, CDispatchBench&)> Arrange;
        // Sent holds what goes back to the contact, Log what happens on our own side, such as
        // notices, offers and approval windows.
        std::vector<std::string> Sent;
        std::vector<std::string> Log;
    };
    // The "%s" goes out unfilled next to the file name; the side that made the request puts the
    // name in when it shows the refusal.
    const std::string denied = "202 FileReqResp{File=/a.txt,Response=Your request to receive %s was denied.}";
    // A refused request gets an answer but no notice. For a request with several names, the answer
    // carries the first name and adds "and others" only when more than one was asked for. As soon
    // as one file is found, the missing ones are passed over in silence and the notice counts only
    // the files found: with /a.txt, /x and /b.txt it says 2 files.
    const Case cases[] = {
        {"offered at once without approval", "<FileReq>/a.txt</FileReq>", kBob, nullptr, {},
         {Notice("Bobby has requested the file /a.txt."), "offer Bobby " + a + " as a.txt"}},
        {"approval asked", "<FileReq>/a.txt</FileReq>", kBob,
         [](SharedFilesTest& test, CDispatchBench&) { test.Sharing().m_IMustApprove = true; }, {},
         {Notice("Bobby has requested the file /a.txt."), "approval Bobby /a.txt=" + a}},
        {"a file offered before is offered again without asking", "<FileReq>/a.txt</FileReq>", kBob,
         [a](SharedFilesTest& test, CDispatchBench& bench) {
             test.Sharing().m_IMustApprove = true;
             // The key joins the contact's id and the resolved path, so an earlier offer counts
             // for that contact and that file only.
             bench.m_OfferedBefore.insert("202:" + a);
         },
         {}, {Notice("Bobby has requested the file /a.txt."), "offer Bobby " + a + " as a.txt"}},
        {"a contact in mode 'A' is not asked about", "<FileReq>/a.txt</FileReq>", kBob,
         [](SharedFilesTest& test, CDispatchBench& bench) {
             test.Sharing().m_IMustApprove = true;
             bench.Contact(kBob)->SetFileSharing('A');
         },
         {}, {Notice("Bobby has requested the file /a.txt."), "offer Bobby " + a + " as a.txt"}},
        {"a contact in mode 'N' is denied", "<FileReq>/a.txt</FileReq>", kBob,
         [](SharedFilesTest&, CDispatchBench& bench) { bench.Contact(kBob)->SetFileSharing('N'); }, {denied}, {}},
        {"shared file lists switched off by the administrator", "<FileReq>/a.txt</FileReq>", kBob,
         [](SharedFilesTest&, CDispatchBench& bench) { bench.SetFeatures({28, 36}); }, {denied}, {}},
        {"a temporary contact is denied",
         "<FileReq>/a.txt</FileReq>", kTom, nullptr,
         {"303 FileReqResp{File=/a.txt,Response=Your request to receive %s was denied.}"}, {}},
        {"a name out of the share is not found", "<FileReq>../outside/secret.txt</FileReq>", kBob, nullptr,
         {"202 FileReqResp{File=../outside/secret.txt,Response=%s could not be found and cannot be sent.}"}, {}},
        {"a missing file is not found", "<FileReq>/c.txt</FileReq>", kBob, nullptr,
         {"202 FileReqResp{File=/c.txt,Response=%s could not be found and cannot be sent.}"}, {}},
        {"a request without a name is dropped", "<FileReq></FileReq>", kBob, nullptr, {}, {}},
        {"a user outside the contact list is dropped", "<FileReq>/a.txt</FileReq>", 777, nullptr, {}, {}},
        {"none of three found",
         "<FileReqMultiple><FileReq>/x</FileReq><FileReq>/y</FileReq><FileReq>/z</FileReq></FileReqMultiple>", kBob,
         nullptr, {"202 FileReqResp{File=/x,Response=%s and others could not be found and cannot be sent.}"}, {}},
        {"the one name not found",
         "<FileReqMultiple><FileReq>/x</FileReq></FileReqMultiple>", kBob, nullptr,
         {"202 FileReqResp{File=/x,Response=%s could not be found and cannot be sent.}"}, {}},
        {"two of three found: one window for both, no answer for the third",
         "<FileReqMultiple><FileReq>/a.txt</FileReq><FileReq>/x</FileReq><FileReq>/b.txt</FileReq>"
         "</FileReqMultiple>",
         kBob, [](SharedFilesTest& test, CDispatchBench&) { test.Sharing().m_IMustApprove = true; }, {},
         {Notice("Bobby has requested 2 files."), "approval Bobby /a.txt=" + a + " /b.txt=" + b}},
        {"approval only for the files not offered before",
         "<FileReqMultiple><FileReq>/a.txt</FileReq><FileReq>/b.txt</FileReq></FileReqMultiple>", kBob,
         [b](SharedFilesTest& test, CDispatchBench& bench) {
             test.Sharing().m_IMustApprove = true;
             // Only b was offered before, so it is offered at once while a goes to the approval
             // window; the log shows the offer first.
             bench.m_OfferedBefore.insert("202:" + b);
         },
         {}, {Notice("Bobby has requested 2 files."), "offer Bobby " + b + " as b.txt", "approval Bobby /a.txt=" + a}},
        {"one of two found names that one file",
         "<FileReqMultiple><FileReq>/x</FileReq><FileReq>/a.txt</FileReq></FileReqMultiple>", kBob, nullptr, {},
         {Notice("Bobby has requested the file /a.txt."), "offer Bobby " + a + " as a.txt"}},
        {"several names denied",
         "<FileReqMultiple><FileReq>/a.txt</FileReq><FileReq>/b.txt</FileReq></FileReqMultiple>", kBob,
         [](SharedFilesTest& test, CDispatchBench&) { test.Sharing().m_DisableFileSharing = true; },
         {"202 FileReqResp{File=/a.txt,Response=Your request to receive %s and others was denied.}"}, {}},
        {"a notice shows the peer's name as text", "<FileReq>/%s%n.txt</FileReq>", kBob, nullptr, {},
         {Notice("Bobby has requested the file /%s%n.txt."), "offer Bobby " + percent + " as %s%n.txt"}},
        {"a link is offered under its own name", "<FileReq>/notes.txt</FileReq>", kBob, nullptr, {},
         {Notice("Bobby has requested the file /notes.txt."), "offer Bobby " + b + " as notes.txt"}},
        {"a link among several keeps its name",
         "<FileReqMultiple><FileReq>/a.txt</FileReq><FileReq>/notes.txt</FileReq></FileReqMultiple>", kBob, nullptr,
         {}, {Notice("Bobby has requested 2 files."), "offer Bobby " + a + " as a.txt", "offer Bobby " + b + " as notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Each case starts from the fixture's settings.
        Sharing().m_DisableFileSharing = false;
        Sharing().m_IMustApprove = false;
        m_Bench.SetFeatures({0});
        m_Bench.Contact(kBob)->SetFileSharing('D');
        // An entry left from an earlier case would turn an expected approval into an immediate
        // offer.
        m_Bench.m_OfferedBefore.clear();
        m_Bench.m_Sent.clear();
        m_Bench.m_Log.clear();
        // Has to come after the resets, which would otherwise undo the case's own settings.
        if (c.Arrange)
            c.Arrange(*this, m_Bench);
        m_Bench.Receive(c.Xml, c.Connection);
        // Whole vectors are compared, so an unexpected extra message or log entry fails the case
        // as well, also where the expected list is empty.
        EXPECT_EQ(m_Bench.SentTexts(), c.Sent);
        EXPECT_EQ(m_Bench.m_Log, c.Log);
    }
}

TEST_F(SharedFilesTest, RefusalGoesOverTheBrowserWhenOneIsOpen)
{
    // Serves only as an address to tell owners apart: a prompt owned by it is logged as "other",
    // one owned by the status window as "status".
    wxEvtHandler browser;
    GetDispatchHandlers().m_FindSharedFilesBrowser = [&browser](CClientCore&, std::int32_t contactId) {
        return contactId == kBob ? &browser : nullptr;
    };
    // The request itself is not sent; building it records the name, without which the answers
    // below would be dropped.
    BuildFileRequest(*m_Bench.m_Account, kBob, {"/a"});
    BuildFileRequest(*m_Bench.m_Account, kCarol, {"/a"});
    // "100% no" has to survive unchanged, as only "%s" is a placeholder.
    m_Bench.Receive("<FileReqResp><File>/a</File><Response>%s: 100% no</Response></FileReqResp>", kBob);
    m_Bench.Receive("<FileReqResp><File>/a</File><Response>%s: no</Response></FileReqResp>", kCarol);
    EXPECT_EQ(m_Bench.m_Log, (std::vector<std::string>{"prompt other info File Request Denied: /a: 100% no",
                                                      "prompt status info File Request Denied: /a: no"}));
}

TEST_F(SharedFilesTest, RefusalsAreTakenOnlyAsAnswersToOurRequestsAndOnlyOnce)
{
    const auto answer = [](const std::string& file, const std::string& response) {
        return "<FileReqResp><File>" + file + "</File><Response>" + response + "</Response></FileReqResp>";
    };
    const auto request = BuildFileRequest(*m_Bench.m_Account, kBob, {"/a.txt", "/b.txt"});
    ASSERT_TRUE(request);
    // Several names are wrapped in one FileReqMultiple, a single name is sent as a bare FileReq,
    // and an empty list gives null.
    EXPECT_EQ(Describe(*request->GetElement()), "FileReqMultiple{FileReq=/a.txt,FileReq=/b.txt}");
    EXPECT_EQ(Describe(*BuildFileRequest(*m_Bench.m_Account, kCarol, {"/c.txt"})->GetElement()), "FileReq=/c.txt");
    EXPECT_FALSE(BuildFileRequest(*m_Bench.m_Account, kCarol, {}));

    // Three answers that must be dropped: one from a contact never asked, one for a file asked of
    // Carol but answered by Bob, and one for a name that was in no request.
    m_Bench.Receive(answer("/b.txt", "not asked by %s"), kMallory);
    m_Bench.Receive(answer("/c.txt", "asked of someone else: %s"), kBob);
    m_Bench.Receive(answer("/x.txt", "a name never asked for: %s"), kBob);
    EXPECT_TRUE(m_Bench.m_Log.empty());
    // Answering one name settles the whole request, so the later answer for /a.txt, which belonged
    // to the same request, shows no second prompt.
    m_Bench.Receive(answer("/b.txt", "No %s for you"), kBob);
    m_Bench.Receive(answer("/a.txt", "the same request again: %s"), kBob);
    m_Bench.Receive(answer("/c.txt", "%s is gone"), kCarol);
    EXPECT_EQ(m_Bench.m_Log, (std::vector<std::string>{"prompt status info File Request Denied: No /b.txt for you",
                                                      "prompt status info File Request Denied: /c.txt is gone"}));

    // A 12 KB answer of placeholders and a long name: the box text stays a few kilobytes.
    m_Bench.m_Log.clear();
    const std::string longName = "/" + std::string(4000, 'n');
    BuildFileRequest(*m_Bench.m_Account, kBob, {longName});
    std::string placeholders;
    for (int i = 0; i < 6000; ++i)
        placeholders += "%s";
    m_Bench.Receive(answer(longName, placeholders), kBob);
    // Guards the index below and shows that the answer still produced a single prompt.
    ASSERT_EQ(m_Bench.m_Log.size(), 1u);
    const std::string prefix = "prompt status info File Request Denied: ";
    const std::size_t filled = MaxRefusalNamesFilled * MaxRefusalTextBytes;
    // The response is first cut to MaxRefusalTextBytes. Each placeholder filled takes 2 of those
    // bytes and is replaced by the name, itself cut to the same bound, so the total is the names
    // filled plus what is left of the response.
    const std::size_t unfilled = MaxRefusalTextBytes - 2 * MaxRefusalNamesFilled;
    EXPECT_EQ(m_Bench.m_Log[0].size(), prefix.size() + filled + unfilled);

    // Requests never answered do not pile up.
    for (std::size_t i = 0; i < MaxPendingFileRequests + 5; ++i)
        BuildFileRequest(*m_Bench.m_Account, kCarol, {"/n" + std::to_string(i)});
    m_Bench.m_Log.clear();
    m_Bench.Receive(answer("/n0", "%s"), kCarol);
    m_Bench.Receive(answer("/n" + std::to_string(MaxPendingFileRequests + 4), "%s"), kCarol);
    EXPECT_EQ(m_Bench.m_Log, (std::vector<std::string>{"prompt status info File Request Denied: /n" +
                                                      std::to_string(MaxPendingFileRequests + 4)}));
}

TEST_F(SharedFilesTest, ListRefusals)
{
    struct Case
    {
        const char* Label;
        std::int32_t Connection;
        std::function<void(SharedFilesTest&, CDispatchBench&)> Arrange;
        std::vector<std::string> Sent;
    };
    // A refused list is answered with an empty FileList, so the asking side is not left waiting; a
    // user who is not a contact gets no answer.
    const Case cases[] = {
        {"a temporary contact", kTom, nullptr, {"303 FileList"}},
        {"shared file lists switched off by the administrator", kTom,
         [](SharedFilesTest& test, CDispatchBench& bench) {
             // Non-contacts are allowed here so that the refusal can only come from the
             // administrator's feature setting.
             test.Sharing().m_AllowNonContacts = true;
             bench.SetFeatures({28, 36});
         },
         {"303 FileList"}},
        {"a contact in mode 'N'", kBob,
         [](SharedFilesTest&, CDispatchBench& bench) { bench.Contact(kBob)->SetFileSharing('N'); },
         {"202 FileList"}},
        {"a user outside the contact list", 777, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        m_Bench.m_Sent.clear();
        if (c.Arrange)
            c.Arrange(*this, m_Bench);
        m_Bench.Receive("<FileListReq>sendlist</FileListReq>", c.Connection);
        EXPECT_EQ(m_Bench.SentTexts(), c.Sent);
        // Refusals are sent with the queue flag set, unlike the chunks of a real list, which go
        // without it.
        for (const CSent& sent : m_Bench.m_Sent)
            EXPECT_TRUE(sent.m_Queue);
        // A refusal must be given without starting a list.
        EXPECT_EQ(CountSharedFileLists(kOwnId), 0);
    }
}

TEST_F(SharedFilesTest, TwoListsAtOnceArriveWholeAndInOrder)
{
    // Counting from 1000 gives names of equal length. The secret file in the outside folder is not
    // part of the 122.
    for (int i = 0; i < 120; ++i)
        m_Tree.File("sub/f" + std::to_string(1000 + i), 10);
    // 122 files: a.txt, b.txt and the 120.
    m_Bench.Receive("<FileListReq>sendlist</FileListReq>", kBob);
    m_Bench.Receive("<FileListReq>sendlist</FileListReq>", kCarol);
    // Any text other than "sendlist" is ignored, so the count below is 2, not 3.
    m_Bench.Receive("<FileListReq>other</FileListReq>", kAdmin);
    // Read before the event loop runs, while both lists still count as open.
    EXPECT_EQ(CountSharedFileLists(kOwnId), 2);
    const auto finished = [this] {
        return CountSharedFileLists(kOwnId) == 0;
    };
    ASSERT_TRUE(TestSupport::PumpUntil(finished));
    for (std::int32_t contact : {kBob, kCarol}) {
        SCOPED_TRACE(contact);
        std::vector<std::size_t> entries;
        std::string last;
        // The chunks of the two lists may alternate in m_Sent, so the order is checked for each
        // contact separately.
        for (const CSent& sent : m_Bench.m_Sent) {
            if (sent.m_To != contact)
                continue;
            EXPECT_FALSE(sent.m_Queue);
            // rfind from position 0 tests for a prefix; its 9 characters are what substr(9)
            // removes below.
            ASSERT_EQ(sent.m_Text.rfind("FileList=", 0), 0u) << sent.m_Text;
            last = sent.m_Text.substr(9);
            if (last != "**")
                entries.push_back(CountEntries(last));
        }
        // 122 files make 50 + 50 + 22.
        EXPECT_EQ(entries, (std::vector<std::size_t>{50, 50, 22}));
        // last keeps the final text seen for this contact, so a chunk arriving behind the end mark
        // would fail here.
        EXPECT_EQ(last, "**");
    }
    // The ignored request gets no refusal either.
    for (const CSent& sent : m_Bench.m_Sent)
        EXPECT_NE(sent.m_To, kAdmin);
}

TEST_F(SharedFilesTest, StoppedListSendsNothingMore)
{
    m_Bench.Receive("<FileListReq>sendlist</FileListReq>", kBob);
    // Called before the loop has run, so texts the thread may already have posted must be
    // discarded too; the pump below would deliver them otherwise.
    StopSharedFileLists(kOwnId);
    EXPECT_EQ(CountSharedFileLists(kOwnId), 0);
    TestSupport::PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_Bench.m_Sent.empty());
    // A new request is served in full.
    m_Bench.Receive("<FileListReq>sendlist</FileListReq>", kBob);
    // Stopping affects only the lists open at that moment, so this later request runs to its end
    // mark.
    ASSERT_TRUE(TestSupport::PumpUntil([] { return CountSharedFileLists(kOwnId) == 0; }));
    EXPECT_EQ(m_Bench.SentTexts(), (std::vector<std::string>{"202 FileList=/a.txt*3 bytes|/b.txt*4 bytes", "202 FileList=**"}));
}

TEST_F(SharedFilesTest, ListOfALoggedOffAccountIsDropped)
{
    m_Bench.Receive("<FileListReq>sendlist</FileListReq>", kBob);
    // The session goes while the thread may still be walking; what it posts finds no account.
    m_Bench.LogOff();
    // The list must still be closed although its account is gone, or the count would never return
    // to 0.
    ASSERT_TRUE(TestSupport::PumpUntil([] { return CountSharedFileLists(kOwnId) == 0; }));
    EXPECT_TRUE(m_Bench.m_Sent.empty());
}
