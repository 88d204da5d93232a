/*
 * Checks the URL history from the bottom up: the scan that cuts URLs out of message text, the list
 * that holds them as records, and the account's history that feeds the list and keeps it in an XML
 * file. The first tests work on a bare list or on single records, mostly in memory. The fixture
 * tests go through an account instead, handing it message texts and then reading both the list and
 * the file. There the logging settings decide whether and where a file is written, so some tests
 * change them between calls.
 */
#include "conversations/URLHistory.h"
#include "conversations/URLHistoryRules.h"
#include "conversations/URLList.h"

#include "LogTestSupport.h"
#include "support/FakeFileLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace LogTest;

namespace {

// Gives the URLs in list order, so one comparison checks which records are held, how often and in
// what sequence.
std::vector<std::string> Targets(const CURLList& list)
{
    std::vector<std::string> targets;
    for (const auto& record : list.GetRecords())
        targets.push_back(record->GetTarget());
    return targets;
}

} // namespace

TEST(URLList, FindsURLsInMessageTexts)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Text;
        std::vector<std::string> m_Urls;
    };
    const Case kCases[] = {
        {"comma, then a sentence end", "see http://a.example/x, and www.b.example. Bye",
         {"http://a.example/x", "www.b.example"}},
        {"a dot at the very end is no terminator", "www.b.example.", {"www.b.example."}},
        {"question mark at the end", "what about http://a.example/q?", {"http://a.example/q"}},
        {"question mark before a blank", "is http://a.example/q? yes", {"http://a.example/q"}},
        {"query kept", "http://a.example/?x=1 ok", {"http://a.example/?x=1"}},
        {"same URL twice", "http://a.example http://a.example", {"http://a.example", "http://a.example"}},
        {"https once, not again as http", "https://s.example/", {"https://s.example/"}},
        {"http with www once", "http://www.example.com/", {"http://www.example.com/"}},
        {"parentheses", "(see http://a.example/p) now", {"http://a.example/p"}},
        {"angle brackets and quotes", "<http://a.example/x> \"ftp://f.example/y\"", {"http://a.example/x", "ftp://f.example/y"}},
        {"line ends", "http://a.example/1\r\nhttp://a.example/2.\nwww.c.example\vend",
         {"http://a.example/1", "http://a.example/2", "www.c.example"}},
        {"dot inside a URL", "http://a.b.c/d.e", {"http://a.b.c/d.e"}},
        {"order by prefix, not position", "www.w.example http://h.example https://s.example ftp://f.example",
         {"https://s.example", "http://h.example", "ftp://f.example", "www.w.example"}},
        {"case matters", "HTTP://a.example WWW.b.example", {}},
        {"none", "no links here", {}},
        {"prefix alone", "http://", {"http://"}},
        // Cutting "http://a" out of "wwwhttp://a. b" leaves "www. b", where "www" is found
        // before the terminator ". " starts.
        {"a cut joins www to a dot", "wwwhttp://a. b", {"http://a", "www"}},
        {"a cut in the www turn joins too", "wwwwww.a. b", {"www.a", "www"}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FindURLs(c.m_Text), c.m_Urls) << c.m_Name;
}

// The return value counts the URLs found in the text, not the records added. Here it is 3: one URL
// twice and one that is already held, of which a single record is new.
TEST(URLList, ExtractingAddsEachURLOnceButCountsEveryOne)
{
    CURLList list;
    // Held beforehand with its own comment, so the last check can tell whether extraction
    // overwrote it.
    list.Add("http://known.example", "mine", "me", 7);
    EXPECT_EQ(ExtractURLs(list, "http://a.example and http://a.example and http://known.example", "bob", 1234), 3);
    EXPECT_EQ(Targets(list), (std::vector<std::string>{"http://known.example", "http://a.example"}));
    const CURLRecord* added = list.Find("http://a.example");
    // An ASSERT, because the next lines dereference the record.
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetComment(), "None");
    EXPECT_EQ(added->GetSender(), "bob");
    EXPECT_EQ(added->GetTimestamp(), 1234);
    EXPECT_EQ(list.Find("http://known.example")->GetComment(), "mine");
}

// Add refuses a URL that is held and returns null, but editing a target may still give two records
// the same URL. This test follows lookups and removals through that state.
TEST(URLList, AddFindRemoveAndEditedTargets)
{
    CURLList list;
    ASSERT_TRUE(list.Add("http://a", "", "", 1));
    EXPECT_FALSE(list.Add("http://a", "other", "", 2)) << "exact URL already held";
    ASSERT_TRUE(list.Add("http://A", "", "", 3)) << "URLs compare with case";
    CURLRecord* second = list.Find("http://A");
    list.SetTarget(*second, "http://a");
    // Succeeds only if lookups follow the edit. With the old URL still registered for the edited
    // record, Add would return null.
    EXPECT_FALSE(list.Add("http://A", "", "", 4) == nullptr) << "the old URL is free again";
    EXPECT_EQ(list.Find("http://a")->GetTimestamp(), 1) << "the first holder in list order";
    // Removing by pointer takes exactly this record and not the first one with the same URL. The
    // pointer must not be used afterwards.
    EXPECT_TRUE(list.Remove(second));
    EXPECT_TRUE(list.Find("http://a")) << "the other holder of the URL stays";
    // Removing by URL takes the remaining holder, so the lookup and the second removal after it
    // both find nothing.
    EXPECT_TRUE(list.Remove("http://a"));
    EXPECT_FALSE(list.Find("http://a"));
    EXPECT_FALSE(list.Remove("http://a"));
    // The cast selects the overload that takes a record. A null record is answered with false,
    // like a URL that is not held.
    EXPECT_FALSE(list.Remove(static_cast<const CURLRecord*>(nullptr)));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(list.Add("http://A", "", "", 5));
}

TEST(URLList, RecordsGoneByIdAndWatchersAreToldWhich)
{
    // Keeps each notice as a separate entry, so the tests can check how many notices came as well
    // as which ids each one carried.
    struct CWatcher : CURLListObserver
    {
        void OnURLRecordsRemoved(const std::vector<URLRecordId>& ids) override { m_Told.push_back(ids); }
        std::vector<std::vector<URLRecordId>> m_Told;
    };
    CURLList list;
    CWatcher watcher, gone;
    list.AddObserver(&watcher);
    // Registered twice on purpose: a second entry for the same observer would double every notice.
    list.AddObserver(&watcher);
    list.AddObserver(&gone);
    list.RemoveObserver(&gone);
    // The loop runs to MaxRecords inclusive and so adds one record too many. Add does not trim by
    // itself; the list stays over its limit until Trim is called.
    for (std::size_t i = 0; i <= CURLList::MaxRecords; ++i)
        list.Add("http://u" + std::to_string(i), "None", "bob", 1);
    // Ids are noted before trimming, because the records themselves are gone afterwards.
    const URLRecordId first = list.GetRecords().front()->GetId();
    const URLRecordId kept = list.GetRecords().back()->GetId();
    EXPECT_EQ(list.FindById(kept), list.GetRecords().back().get());
    // 0 finds no record even in a full list.
    EXPECT_EQ(list.FindById(0), nullptr);

    ASSERT_TRUE(list.Trim());
    ASSERT_EQ(watcher.m_Told.size(), 1u) << "told once however often it asked";
    const std::vector<URLRecordId>& trimmed = watcher.m_Told[0];
    // Trim removes the excess and TrimRecords more. With MaxRecords + 1 held, that is TrimRecords
    // + 1 removed and MaxRecords - TrimRecords left, so the next additions do not each need a
    // trim.
    EXPECT_EQ(trimmed.size(), CURLList::TrimRecords + 1);
    EXPECT_EQ(trimmed.front(), first);
    // Ids grow with each addition, so ascending ids starting at the first record mean that the
    // oldest went, in list order.
    EXPECT_TRUE(std::is_sorted(trimmed.begin(), trimmed.end()));
    for (URLRecordId id : trimmed)
        EXPECT_EQ(list.FindById(id), nullptr);
    // A URL that comes again is a new record with a new id.
    CURLRecord* again = list.Add("http://u0", "None", "bob", 2);
    ASSERT_TRUE(again);
    // The id kept was the highest given out so far. A larger one shows that ids of removed records
    // are not used again, so an id held by a watcher cannot come to mean another record.
    EXPECT_GT(again->GetId(), kept);

    EXPECT_TRUE(list.Remove(list.FindById(kept)));
    EXPECT_EQ(watcher.m_Told.back(), std::vector<URLRecordId>{kept});
    EXPECT_EQ(list.FindById(kept), nullptr);
    // Taken before Clear, which reports all the records it drops in a single notice.
    const std::size_t held = list.GetCount();
    list.Clear();
    EXPECT_EQ(watcher.m_Told.back().size(), held);
    EXPECT_TRUE(gone.m_Told.empty());
}

TEST(URLList, SortOrders)
{
    // The values are picked so that the rules give different answers. Ignoring case, "alpha" sorts
    // before "Beta", while by byte value the capital B would come first. The times 95, 100 and
    // 1000 are in numeric order but not in text order.
    const CURLRecord lower("http://a.example", "alpha", "bob", 95);
    const CURLRecord upper("HTTP://A.EXAMPLE", "Beta", "Alice", 100);
    const CURLRecord longer("http://b.example", "gamma", "carol", 1000);
    struct Case
    {
        const char* m_Name;
        const CURLRecord* m_First;
        const CURLRecord* m_Second;
        int m_Column;
        bool m_Ascending;
        int m_Expected;
    };
    // Times compare as text: "95" comes after "100" because 9 is greater than 1, and "100" comes
    // before "1000" because it is its beginning. Descending order turns the sign round. An unknown
    // column or a null record counts as equal.
    const Case kCases[] = {
        {"URL ignores case", &lower, &upper, URL_COLUMN_URL, true, 0},
        {"URL ascending", &lower, &longer, URL_COLUMN_URL, true, -1},
        {"URL descending", &lower, &longer, URL_COLUMN_URL, false, 1},
        {"comment ignores case", &lower, &upper, URL_COLUMN_COMMENT, true, -1},
        {"sender ignores case", &lower, &upper, URL_COLUMN_SENDER, true, 1},
        {"time as text: 95 after 100", &lower, &upper, URL_COLUMN_TIME, true, 1},
        {"time as text: 100 before 1000", &upper, &longer, URL_COLUMN_TIME, true, -1},
        {"time descending", &upper, &longer, URL_COLUMN_TIME, false, 1},
        {"unknown column", &lower, &longer, 9, true, 0},
        {"missing record", &lower, nullptr, URL_COLUMN_URL, true, 0},
    };
    for (const Case& c : kCases) {
        URLSortState state;
        state.m_Column = c.m_Column;
        state.m_Ascending = c.m_Ascending;
        // Compared with exact values, so the function has to return -1, 0 or 1 and not just any
        // number of the right sign.
        EXPECT_EQ(CompareURLRecords(c.m_First, c.m_Second, &state), c.m_Expected) << c.m_Name;
    }
    // Without a sort state there is no column to go by, and the records count as equal.
    EXPECT_EQ(CompareURLRecords(&lower, &longer, nullptr), 0);
}

// Fixes the exact layout of the file: two blanks of indent per level, the children in the order
// Comment, Timestamp, Sender, and lines ending in \n except the last, which ends in \r\n. Quotes
// are escaped in the attribute, angle brackets in the text.
TEST(URLList, FileByteForByte)
{
    CURLList list;
    list.Add("http://a.example/?x=1&y=\"2\"", "None", "bob", 1256656542);
    list.Add("www.b.example", "a <comment>", "Added from Logs", 7);
    EXPECT_EQ(list.ToXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<URLHistory>\n"
                            "  <URL target=\"http://a.example/?x=1&amp;y=&quot;2&quot;\">\n"
                            "    <Comment>None</Comment>\n"
                            "    <Timestamp>1256656542</Timestamp>\n"
                            "    <Sender>bob</Sender>\n"
                            "  </URL>\n"
                            "  <URL target=\"www.b.example\">\n"
                            "    <Comment>a &lt;comment&gt;</Comment>\n"
                            "    <Timestamp>7</Timestamp>\n"
                            "    <Sender>Added from Logs</Sender>\n"
                            "  </URL>\n"
                            "</URLHistory>\r\n");
    // An empty list still gives a complete document, with the root element closed in itself.
    EXPECT_EQ(CURLList().ToXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<URLHistory/>\r\n");
}

// AddFromXml merges into what the list holds instead of replacing it. Each row starts with "held"
// in memory, so the record at index 1 is the first one that came from the file.
TEST(URLList, LoadingKeepsFileOrderAndSkipsWhatIsHeld)
{
    struct Case
    {
        const char* m_Name;
        std::string m_File;
        bool m_Parsed;
        std::vector<std::string> m_Targets;
        std::string m_FirstComment;
        std::string m_FirstSender;
        std::int32_t m_FirstTimestamp;
    };
    const Case kCases[] = {
        {"order and duplicates",
         "<URLHistory><URL target=\"http://b\"><Comment>c</Comment><Timestamp>5</Timestamp><Sender>s</Sender></URL>"
         "<URL target=\"http://a\"/><URL target=\"http://b\"/><URL target=\"held\"/></URLHistory>",
         true, {"held", "http://b", "http://a"}, "c", "s", 5},
        {"a child out of order ends the reading",
         "<URLHistory><URL target=\"x\"><Sender>s</Sender><Comment>c</Comment></URL></URLHistory>", true,
         {"held", "x"}, "", "s", 0},
        {"missing target", "<URLHistory><URL><Comment>c</Comment></URL></URLHistory>", true, {"held", ""}, "c", "", 0},
        {"8-bit writer", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<URLHistory>\n  <URL target=\"x\">\n"
                         "    <Comment>caf\xE9</Comment>\n  </URL>\n</URLHistory>\r\n",
         true, {"held", "x"}, "caf\xC3\xA9", "", 0},
        {"not XML adds nothing", "http://a\n", false, {"held"}, "", "", 0},
        {"cut short adds nothing", "<URLHistory><URL target=\"a\"/>", false, {"held"}, "", "", 0},
    };
    for (const Case& c : kCases) {
        CURLList list;
        list.Add("held", "", "", 0);
        EXPECT_EQ(list.AddFromXml(c.m_File), c.m_Parsed) << c.m_Name;
        EXPECT_EQ(Targets(list), c.m_Targets) << c.m_Name;
        // Rows that add nothing have no second record to look at.
        if (list.GetCount() > 1) {
            const CURLRecord& first = *list.GetRecords()[1];
            EXPECT_EQ(first.GetComment(), c.m_FirstComment) << c.m_Name;
            EXPECT_EQ(first.GetSender(), c.m_FirstSender) << c.m_Name;
            EXPECT_EQ(first.GetTimestamp(), c.m_FirstTimestamp) << c.m_Name;
        }
    }
}

// Uses text beyond ASCII, empty fields and a negative time, none of which may change on the way
// through the file.
TEST(URLList, SaveAndLoadRoundTrip)
{
    CScratchFolder folder;
    const std::string path = folder / "aliceURLs.xml";
    CURLList list;
    // The literal is split before "e" because e is a hex digit: written together, it would be
    // taken as part of the \x9F escape.
    list.Add("http://a.example/\xC3\xA9", "gr\xC3\xBC\xC3\x9F" "e", "b\xC3\xB6rje", -5);
    list.Add("www.b.example", "", "", 0);
    ASSERT_TRUE(list.Save(path));
    CURLList loaded;
    ASSERT_TRUE(loaded.Load(path));
    ASSERT_EQ(loaded.GetCount(), 2u);
    EXPECT_EQ(loaded.GetRecords()[0]->GetTarget(), "http://a.example/\xC3\xA9");
    EXPECT_EQ(loaded.GetRecords()[0]->GetComment(), "gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(loaded.GetRecords()[0]->GetSender(), "b\xC3\xB6rje");
    EXPECT_EQ(loaded.GetRecords()[0]->GetTimestamp(), -5);
    // The folder may hold the finished file and nothing else once Save returns.
    EXPECT_EQ(ListFiles(folder.Path()), std::set<std::string>{"aliceURLs.xml"}) << "no temporary file left";
    // Save does not create the folder it is given, and Load reports a file that does not exist.
    // Both return false.
    EXPECT_FALSE(list.Save(folder / "missing/aliceURLs.xml"));
    EXPECT_FALSE(loaded.Load(folder / "missing.xml"));
}

// The search looks for the text anywhere in the target, the comment or the sender. The time is not
// searched: the record's time is 1, yet "1" does not match.
TEST(URLList, SearchIgnoresCaseInAnyScript)
{
    const CURLRecord record("http://straße.example/Ärger", "Über alles", "Jörg", 1);
    struct Case
    {
        const char* m_Text;
        bool m_Matches;
    };
    // Letters fold one for one, so the capital ẞ matches ß but "SS" does not. The empty text
    // matches every record, and blanks count: "jörg " fails because nothing follows the name.
    const Case kCases[] = {
        {"", true},          {"STRASSE", false}, {"STRAẞE", true}, {"straße", true},
        {"ärger", true},     {"ÜBER", true},     {"jÖRG", true},    {"jörg ", false},
        {"http://s", true},  {"1", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(MatchesURLSearch(record, CURLSearch{c.m_Text}), c.m_Matches) << c.m_Text;
}

TEST(URLList, RowSelectedAfterADeletion)
{
    struct Case
    {
        long m_Deleted;
        long m_Remaining;
        long m_Selected;
    };
    // Deleting row 2 with 3 left selects row 2, where the following record has moved up. Deleting
    // row 3 with 3 left selects 2, the new last row. With no rows left, or no row deleted (-1),
    // nothing is selected and the result is -1.
    const Case kCases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 2}, {1, 1, 0}, {0, 0, -1}, {-1, 2, -1}};
    for (const Case& c : kCases)
        EXPECT_EQ(RowAfterURLDelete(c.m_Deleted, c.m_Remaining), c.m_Selected) << c.m_Deleted << "/" << c.m_Remaining;
}

namespace {

// An account "alice" with a log folder of its own and an environment in which it has a URL
// history. Each test gets a new one, so no records carry over.
class URLHistoryTest : public ::testing::Test
{
protected:
    URLHistoryTest() : m_Log("alice", UrlHistoryEnvironment()) {}

    // Dereferences without a check, so it relies on the account having a history. The first test
    // asserts that.
    CURLHistory& History() { return *GetAccountURLHistory(m_Log.Account()); }
    // The file lies in the log folder and is named after the account.
    std::string FilePath() const { return m_Log.Folder() / "aliceURLs.xml"; }

    CLogAccount m_Log;
};

} // namespace

TEST_F(URLHistoryTest, EveryAccountHasItsHistoryFromTheStart)
{
    ASSERT_TRUE(GetAccountURLHistory(m_Log.Account()));
    EXPECT_EQ(History().GetFilePath(), FilePath());

    // The history takes the time from the clock itself, so the test notes the time on both sides
    // of the call and expects the record's time between them, ends included.
    const std::time_t before = std::time(nullptr);
    m_Log.Account().AddUrlsToHistory("see http://a.example, http://a.example", "bob");
    const std::time_t after = std::time(nullptr);

    ASSERT_EQ(History().GetList().GetCount(), 1u);
    const CURLRecord& record = *History().GetList().GetRecords()[0];
    EXPECT_EQ(record.GetSender(), "bob");
    EXPECT_GE(record.GetTimestamp(), before);
    EXPECT_LE(record.GetTimestamp(), after);
    EXPECT_TRUE(Exists(FilePath())) << "a new URL is saved at once";

    // Puts recognisable bytes where the history was. Any write after this would replace or extend
    // them, so finding them unchanged shows that a message with only known URLs does not touch the
    // file.
    WriteBytes(FilePath(), "changed behind our back");
    m_Log.Account().AddUrlsToHistory("http://a.example again", "bob");
    EXPECT_EQ(ReadBytes(FilePath()), "changed behind our back") << "nothing new, nothing written";
}

// In all three situations the URLs are still collected, and SaveFile reports success although it
// writes nothing: having nowhere to save is not a failure.
TEST_F(URLHistoryTest, SwitchedOffOrWithoutFolderItStaysInMemory)
{
    struct Case
    {
        const char* m_Name;
        bool m_UrlHistory;
        std::string m_Location;
    };
    const Case kCases[] = {
        {"switched off", false, m_Log.Folder().Path()},
        {"no log folder", true, ""},
        {"log folder missing", true, m_Log.Folder() / "gone"},
    };
    for (const Case& c : kCases) {
        // The settings change on the same account, so the list grows from row to row and holds
        // three records at the end.
        m_Log.Logging().m_URLHistory = c.m_UrlHistory;
        m_Log.Logging().m_ChatLocation = wxString::FromUTF8(c.m_Location);
        m_Log.Account().AddUrlsToHistory(std::string("http://") + c.m_Name, "bob");
        EXPECT_TRUE(History().SaveFile()) << c.m_Name;
        EXPECT_TRUE(ListFiles(m_Log.Folder().Path()).empty()) << c.m_Name;
    }
    EXPECT_EQ(History().GetList().GetCount(), 3u);
}

TEST_F(URLHistoryTest, LoadingWithThePreferencesMergesTheFile)
{
    CURLList file;
    file.Add("http://from.file", "kept", "carol", 9);
    file.Add("http://both", "file's", "carol", 9);
    ASSERT_TRUE(file.Save(FilePath()));
    // The same URL as in the file but with another comment, to show which of the two records wins.
    History().GetList().Add("http://both", "memory's", "bob", 1);

    ASSERT_TRUE(m_Log.Account().LoadPreferences());
    // LoadPreferences read the stored logging preferences: point them at the folder again.
    m_Log.Logging().m_ChatLocation = wxString::FromUTF8(m_Log.Folder().Path());
    EXPECT_TRUE(History().LoadFile());

    // Records in memory come first and stay as they are. The file only adds the URLs they lack.
    EXPECT_EQ(Targets(History().GetList()), (std::vector<std::string>{"http://both", "http://from.file"}));
    EXPECT_EQ(History().GetList().Find("http://both")->GetComment(), "memory's");

    // Loading from a folder that does not exist returns false, whereas saving to one returns true.
    m_Log.Logging().m_ChatLocation = wxString::FromUTF8(m_Log.Folder() / "gone");
    EXPECT_FALSE(History().LoadFile());
}

TEST_F(URLHistoryTest, NewURLsAreAppendedAndWhatOthersSendStaysBounded)
{
    // Counts the bytes written while the scope is alive. The scope has to outlast all the
    // messages, or some writes would be missed in the sum.
    CFakeFileLayer disk;
    CFakeFileLayer::CScope scope(disk);
    // 60 messages with 2,000 new URLs each (2.7 MB in all), one of them also far too long.
    std::size_t sent = 0;
    for (int message = 0; message < 60; ++message) {
        // The path alone is MaxURLBytes long, so the 20 characters before it push the URL over the
        // limit. It stands first in the text, so the normal URLs after it must still be taken.
        std::string text = "http://long.example/" + std::string(CURLList::MaxURLBytes, 'l') + " ";
        for (int url = 0; url < 2000; ++url)
            text += "http://m" + std::to_string(message) + "-" + std::to_string(url) + ".example/page ";
        sent += text.size();
        // Noted for each message, since the limit applies to what a single message may add.
        // Trimming can make the list shorter in between, hence "at most".
        const std::size_t before = History().GetList().GetCount();
        m_Log.Account().AddUrlsToHistory(text, "bob");
        EXPECT_LE(History().GetList().GetCount(), before + CURLList::MaxURLsPerMessage);
    }
    const CURLList& list = History().GetList();
    EXPECT_LE(list.GetCount(), CURLList::MaxRecords);
    EXPECT_FALSE(list.Find("http://long.example/" + std::string(CURLList::MaxURLBytes, 'l')));
    // This is the first normal URL of the last message. It is within that message's allowance, and
    // trimming takes records from the other end of the list.
    EXPECT_TRUE(list.Find("http://m59-0.example/page")) << "the newest stay";
    EXPECT_FALSE(list.Find("http://m0-0.example/page")) << "the oldest go";

    // The file holds what the list holds, in order.
    CURLList file;
    ASSERT_TRUE(file.Load(FilePath()));
    // Holds after trimming too, so records dropped from the list have also left the file.
    EXPECT_EQ(Targets(file), Targets(list));
    // Appending writes about what was taken; rewriting the whole history for every message wrote
    // some 200 times as much.
    const std::size_t taken = 60 * CURLList::MaxURLsPerMessage;
    // The average size of a record in the file, with the few bytes of the root element spread over
    // all of them. The bound below allows four times the bytes of everything that can have been
    // taken.
    const std::size_t recordBytes = ReadBytes(FilePath()).size() / list.GetCount();
    EXPECT_LE(disk.m_BytesWritten, 4 * taken * recordBytes)
        << disk.m_BytesWritten << " bytes written for " << sent << " bytes of messages";
}

TEST_F(URLHistoryTest, AFailedWriteKeepsTheFileAndTheNewRecordsForTheNextOne)
{
    std::vector<std::string> events;
    // Keeps the event text only, so the comparison below checks both the wording and the number of
    // events.
    m_Log.Account().SetEventLogPoster([&events](CClientCore&, CContact*, const wxString& event, const wxString&) {
        events.push_back(event.utf8_string());
    });
    // Written while there is still room, so there is a good file for the failed writes to leave
    // alone.
    m_Log.Account().AddUrlsToHistory("http://first.example", "bob");
    const std::string before = ReadBytes(FilePath());

    CFakeFileLayer disk;
    CFakeFileLayer::CScope scope(disk);
    // Ten bytes are too few for a record, so both of the following writes fail.
    disk.m_SpaceLeft = 10;
    m_Log.Account().AddUrlsToHistory("http://second.example", "bob");
    m_Log.Account().AddUrlsToHistory("http://third.example", "bob");
    // A write that fails must leave the old bytes as they were, without half a record at the end.
    EXPECT_EQ(ReadBytes(FilePath()), before);
    EXPECT_EQ(events, std::vector<std::string>{"URL history not written"}) << "told once";

    // Lifts the limit. The next message then writes the two records held back as well as its own,
    // in the order they arrived.
    disk.m_SpaceLeft.reset();
    m_Log.Account().AddUrlsToHistory("http://fourth.example", "bob");
    CURLList file;
    ASSERT_TRUE(file.Load(FilePath()));
    EXPECT_EQ(Targets(file), (std::vector<std::string>{"http://first.example", "http://second.example",
                                                       "http://third.example", "http://fourth.example"}));
}
