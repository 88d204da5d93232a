/*
 * Checks how log files are read back: decoding bytes to UTF-8, fetching the recent end of a text
 * log, and taking records out of an XML log. Text logs are cut to a byte limit and then moved to a
 * sensible starting point, while XML logs are walked record by record, either into a list or
 * through a callback that can stop the walk. Damaged input is part of the contract, so many rows
 * expect partial results.
 */
#include "conversations/LogReader.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

using namespace LogTest;

TEST(LogReader, DecodesUtf8AndFallsBackPerLine)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Bytes;
        std::string m_Expected;
    };
    // The choice between UTF-8 and Latin-1 is made for each line. Judged as a whole, the mixed log
    // would be invalid because of its first line, and the good C3 A9 in the second would be
    // widened a second time.
    const Case kCases[] = {
        {"ASCII", "bob: hi\r\n", "bob: hi\r\n"},
        {"UTF-8 stays", "b\xC3\xB6rje\r\n", "b\xC3\xB6rje\r\n"},
        {"Latin-1 is widened", "caf\xE9\r\n", "caf\xC3\xA9\r\n"},
        {"old Latin-1 lines before new UTF-8 ones", "caf\xE9\r\ncaf\xC3\xA9\r\n", "caf\xC3\xA9\r\ncaf\xC3\xA9\r\n"},
        {"last line without line end", "ok\nx\xFF", "ok\nx\xC3\xBF"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(DecodeLogBytes(c.m_Bytes), c.m_Expected) << c.m_Name;
}

TEST(LogReader, TextPathsAreToldByTheirLastThreeCharacters)
{
    // Only the three letters count, in either case and without the dot, which is why "notes.ctxt"
    // passes. "tx" is too short to have three and must give false without reading before its
    // start.
    EXPECT_TRUE(IsTextLogPath("/l/alice/user/bob.txt"));
    EXPECT_TRUE(IsTextLogPath("/l/alice/user/bob.TXT"));
    EXPECT_TRUE(IsTextLogPath("notes.ctxt"));
    EXPECT_FALSE(IsTextLogPath("/l/alice/user/bob.xml"));
    EXPECT_FALSE(IsTextLogPath("tx"));
}

TEST(LogReader, RecentLinesStartAtALineStart)
{
    CScratchFolder folder;
    const std::string path = folder / "bob.txt";
    const std::string line = std::string(98, 'x') + "\r\n"; // 100 bytes
    struct Case
    {
        const char* m_Name;
        std::string m_Content;
        std::size_t m_Limit;
        std::string m_Expected;
    };
    const Case kCases[] = {
        {"short file whole", "a\r\nb\r\n", 8192, "a\r\nb\r\n"},
        {"tail begins mid-line", "head\r\n" + line + line, 150, line},
        {"tail begins exactly at a line", "head\r\n" + line + line, 200, line + line},
        {"no line start in the tail: first whole character", "ab\xC3\xA9" "cd", 4, "\xC3\xA9" "cd"},
        {"Latin-1 tail is widened", "x\r\ncaf\xE9\r\n", 7, "caf\xC3\xA9\r\n"},
        {"empty file", "", 8192, ""},
    };
    for (const Case& c : kCases) {
        WriteBytes(path, c.m_Content);
        std::string text;
        ASSERT_TRUE(ReadRecentTextLog(path, text, c.m_Limit)) << c.m_Name;
        EXPECT_EQ(text, c.m_Expected) << c.m_Name;
    }
    // A failed read must also clear the output, or the text of an earlier log would stay.
    std::string text = "stale";
    EXPECT_FALSE(ReadRecentTextLog(folder / "missing.txt", text));
    EXPECT_TRUE(text.empty());
}

TEST(LogReader, TenThousandByteLogShowsAtMostItsLast8192Bytes)
{
    CScratchFolder folder;
    const std::string path = folder / "bob.txt";
    std::string content;
    for (int i = 0; content.size() < 10000; ++i)
        content += "[t] bob: line " + std::to_string(i) + "\r\n";
    WriteBytes(path, content);
    std::string text;
    ASSERT_TRUE(ReadRecentTextLog(path, text));
    // The longest line here has 19 bytes: 14 fixed ones, three digits and CR LF. Moving to the
    // next line start therefore drops at most 18 bytes of the 8192, well within the 40 allowed.
    EXPECT_LE(text.size(), kRecentLogBytes);
    EXPECT_GT(text.size(), kRecentLogBytes - 40);
    EXPECT_EQ(text.compare(0, 9, "[t] bob: "), 0);
    EXPECT_EQ(content.compare(content.size() - text.size(), text.size(), text), 0);
}

TEST(LogReader, XmlRecordsInFileOrder)
{
    // Record two has a time too large to keep and record three one that is no number; both read as
    // -1. The third has neither From nor To and is still delivered, marked by m_HasName.
    const std::string log = "<Log>\n"
                            "<msg>\n  <From>alice</From>\n  <Time>1256656542</Time>\n  <Num>1</Num>\n"
                            "  <Text>a &lt; b</Text>\n</msg>\r\n"
                            "<msg>\n  <To>Bob</To>\n  <Time>99999999999</Time>\n  <Num>2</Num>\n  <Text>hi</Text>\n"
                            "</msg>\r\n"
                            "<msg>\n  <Time>x</Time>\n  <Text>nameless</Text>\n</msg>\r\n"
                            "</Log>";
    const CXmlLogContent content = ParseXmlLog(log);
    EXPECT_TRUE(content.m_WellFormed);
    const std::vector<CLogRecord>& records = content.m_Records;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].m_Name, "alice");
    EXPECT_FALSE(records[0].m_IsTo);
    EXPECT_EQ(records[0].m_Time, 1256656542);
    EXPECT_EQ(records[0].m_Number, "1");
    EXPECT_EQ(records[0].m_Text, "a < b");
    EXPECT_EQ(records[1].m_Name, "Bob");
    EXPECT_TRUE(records[1].m_IsTo);
    EXPECT_EQ(records[1].m_Time, -1);
    EXPECT_FALSE(records[2].m_HasName);
    EXPECT_EQ(records[2].m_Time, -1);
}

TEST(LogReader, XmlLogsOfOtherWritersAndBrokenOnes)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Bytes;
        bool m_WellFormed;
        std::vector<std::string> m_Texts;
    };
    // Records completed before the break are kept, and the one in which it happens is not: in the
    // cut log the second msg has a sender but no end, so only "one" remains. An empty list alone
    // does not mean damage, since a log without records is well-formed.
    const Case kCases[] = {
        {"8-bit writer", "<Log>\n<msg>\n  <From>b</From>\n  <Text>caf\xE9</Text>\n</msg>\r\n</Log>", true,
         {"caf\xC3\xA9"}},
        {"declared ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Log><msg><Text>caf\xE9</Text></msg></Log>", true,
         {"caf\xC3\xA9"}},
        {"text kept as written", "<Log><msg><Text>  a\n  b </Text></msg></Log>", true, {"  a\n  b "}},
        {"empty log", "<Log>\n</Log>", true, {}},
        // What can be read of a damaged log is shown.
        {"cut short after a record", "<Log>\n<msg><Text>one</Text></msg>\r\n<msg>\n  <From>b</From>", false, {"one"}},
        {"edited in the middle", "<Log><msg><Text>one</Text></msg><msg><Text>t<wo</Text></msg></Log>", false, {"one"}},
        {"not XML", "bob: hello\r\n", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : kCases) {
        const CXmlLogContent content = ParseXmlLog(c.m_Bytes);
        EXPECT_EQ(content.m_WellFormed, c.m_WellFormed) << c.m_Name;
        std::vector<std::string> texts;
        for (const CLogRecord& record : content.m_Records)
            texts.push_back(record.m_Text);
        EXPECT_EQ(texts, c.m_Texts) << c.m_Name;
    }
}

TEST(LogReader, VisitingStopsWhenAsked)
{
    std::string log = "<Log>\n";
    for (int i = 0; i < 5; ++i)
        log += "<msg><From>a</From><Text>" + std::to_string(i) + "</Text></msg>\r\n";
    log += "</Log>";
    int visited = 0;
    // The end of the log is never read: it may even be broken.
    log.resize(log.size() - 3);
    // The callback's false ends the walk after records "0", "1" and "2", so the count is 3. The
    // result is still true: stopping on request is no failure, and the broken closing tag was not
    // reached.
    EXPECT_TRUE(ForEachXmlLogRecord(log, [&](const CLogRecord& record) {
        ++visited;
        return record.m_Text != "2";
    }));
    EXPECT_EQ(visited, 3);
}
