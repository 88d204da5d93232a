/*
 * Pins down, byte for byte, how chat messages become log lines and XML records and how these are
 * added to files. The first two tests call the formatters alone; those after them append to files
 * in scratch folders and read the bytes back, on good logs, foreign content, a full disk and paths
 * that cannot hold a log. One helper and one finished record are shared, so a change of the record
 * layout shows in several tests at once. The last test cuts outside names down to file names.
 */
#include "conversations/LogFormat.h"
#include "conversations/LogReader.h"

#include "LogTestSupport.h"
#include "support/FakeFileLayer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace LogTest;

namespace {

CLogRecord Record(const std::string& name, bool isTo, std::int64_t time, const std::string& number,
                  const std::string& text)
{
    CLogRecord record;
    record.m_Name = name;
    record.m_IsTo = isTo;
    record.m_Time = time;
    record.m_Number = number;
    record.m_Text = text;
    return record;
}

// Has to stay equal to what Record("alice", false, 1256656542, "1", "hello") formats to, since the
// file tests build their expected contents from it. Lines inside a record end in a bare line feed;
// only the record itself ends in CR LF.
const char kHelloRecord[] = "<msg>\n  <From>alice</From>\n  <Time>1256656542</Time>\n  <Num>1</Num>\n"
                            "  <Text>hello</Text>\n</msg>\r\n";

} // namespace

TEST(LogFormat, TextLinesByteForByte)
{
    struct Case
    {
        const char* m_Name;
        const char* m_Timestamp;
        const char* m_Sender;
        const char* m_Text;
        const char* m_Expected;
    };
    // Each line feed in the text becomes CR LF and one more CR LF closes the entry, while a CR LF
    // already there is not doubled. A lone byte E9 is no valid UTF-8, so it is widened to C3 A9.
    // Literals are split before "e" because a hex escape would take that letter in as another
    // digit.
    const Case kCases[] = {
        {"plain", "[10/27/09, 03:15:42 pm] ", "bob", "hello", "[10/27/09, 03:15:42 pm] bob: hello\r\n"},
        {"empty timestamp", "", "bob", "hello", "bob: hello\r\n"},
        {"two line feeds make three lines", "", "bob", "one\ntwo\nthree", "bob: one\r\ntwo\r\nthree\r\n"},
        {"a CR LF stays one line end", "", "bob", "one\r\ntwo", "bob: one\r\ntwo\r\n"},
        {"new conversation marker gets an empty line", "[t] ", "Bob", "**New conversation started.**",
         "\r\n[t] Bob: **New conversation started.**\r\n"},
        {"marker inside a text is plain text", "", "Bob", "x **New conversation started.**",
         "Bob: x **New conversation started.**\r\n"},
        {"UTF-8 is written as it is", "", "b\xC3\xB6rje", "gr\xC3\xBC\xC3\x9F" "e",
         "b\xC3\xB6rje: gr\xC3\xBC\xC3\x9F" "e\r\n"},
        {"8-bit text becomes UTF-8", "", "bob", "caf\xE9", "bob: caf\xC3\xA9\r\n"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FormatTextLogLine(c.m_Timestamp, c.m_Sender, c.m_Text), c.m_Expected) << c.m_Name;
}

TEST(LogFormat, XmlRecordsByteForByte)
{
    struct Case
    {
        const char* m_Name;
        CLogRecord m_Record;
        const char* m_Expected;
    };
    // 4294967296 is 2 to the power of 32, one more than 32 unsigned bits can hold, and comes out
    // as -1, not as a wrapped 0. Line feeds stay bare, unlike in text logs, because the Text
    // element marks where a message ends. Byte 01 is not allowed in XML 1.0, so keeping it would
    // make the log unreadable.
    const Case kCases[] = {
        {"from", Record("alice", false, 1256656542, "1", "hello"), kHelloRecord},
        {"to", Record("Bob", true, 1256656542, "2", "hi"),
         "<msg>\n  <To>Bob</To>\n  <Time>1256656542</Time>\n  <Num>2</Num>\n  <Text>hi</Text>\n</msg>\r\n"},
        {"escaped text", Record("a<b", false, 0, "0", "1 < 2 & 3 > 2"),
         "<msg>\n  <From>a&lt;b</From>\n  <Time>0</Time>\n  <Num>0</Num>\n  <Text>1 &lt; 2 &amp; 3 &gt; 2</Text>\n"
         "</msg>\r\n"},
        {"a name with \" to \" stays From", Record("Back to work", false, 5, "3", "x"),
         "<msg>\n  <From>Back to work</From>\n  <Time>5</Time>\n  <Num>3</Num>\n  <Text>x</Text>\n</msg>\r\n"},
        {"time out of range", Record("a", false, 4294967296LL, "0", ""),
         "<msg>\n  <From>a</From>\n  <Time>-1</Time>\n  <Num>0</Num>\n  <Text></Text>\n</msg>\r\n"},
        {"line feeds stay in one Text", Record("a", false, 1, "1", "one\ntwo\nthree"),
         "<msg>\n  <From>a</From>\n  <Time>1</Time>\n  <Num>1</Num>\n  <Text>one\ntwo\nthree</Text>\n</msg>\r\n"},
        {"control characters are dropped, not written", Record("a", false, 1, "1", "x\x01y"),
         "<msg>\n  <From>a</From>\n  <Time>1</Time>\n  <Num>1</Num>\n  <Text>xy</Text>\n</msg>\r\n"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FormatXmlLogRecord(c.m_Record), c.m_Expected) << c.m_Name;
}

TEST(LogFormat, XmlLogFileGrowsBeforeItsEnd)
{
    CScratchFolder folder;
    const std::string path = folder / "bob.xml";
    const CLogRecord first = Record("alice", false, 1256656542, "1", "hello");
    const CLogRecord second = Record("Bob", false, 1256656543, "2", "hi");

    // The first append creates the file with its opening tag; after the second, the new record
    // stands where the closing tag was and that tag follows it again. No line end comes after the
    // closing tag, and the next append relies on exactly that ending.
    ASSERT_TRUE(AppendXmlLogRecord(path, first).m_Written);
    EXPECT_EQ(ReadBytes(path), std::string("<Log>\n") + kHelloRecord + "</Log>");
    ASSERT_TRUE(AppendXmlLogRecord(path, second).m_Written);
    EXPECT_EQ(ReadBytes(path), std::string("<Log>\n") + kHelloRecord + FormatXmlLogRecord(second) + "</Log>");

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask 0077 keeps the group and other bits: mode 0600 gives 0 and passes, 0644 gives 0044
    // and fails.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "logs are the owner's";

    const CXmlLogContent content = ReadXmlLog(path);
    EXPECT_TRUE(content.m_WellFormed);
    ASSERT_EQ(content.m_Records.size(), 2u);
    EXPECT_EQ(content.m_Records[1].m_Name, "Bob");
    EXPECT_EQ(content.m_Records[1].m_Text, "hi");
}

TEST(LogFormat, ForeignXmlLogIsMovedAsideUntouched)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Content;
    };
    // A log must have both the right start and the closing tag as its very last bytes. One line
    // feed after the tag makes it foreign, though it is still well-formed XML, and the right
    // ending alone does not help, as the last row shows. An existing empty file counts as damaged
    // too, unlike a missing one.
    const Case kCases[] = {
        {"a line end after the closing tag", std::string("<Log>\n") + kHelloRecord + "</Log>\n"},
        {"cut short", std::string("<Log>\n") + kHelloRecord + "</Lo"},
        {"shorter than the closing tag", "</Lo"},
        {"closing tag alone", "</Log>"},
        {"empty", ""},
        {"not a log", "just some text </Log>"},
    };
    for (const Case& c : kCases) {
        // A fresh folder for each row, since a .2.damaged left from the row before would change
        // the number expected below.
        CScratchFolder folder;
        const std::string path = folder / "bob.xml";
        WriteBytes(path, c.m_Content);
        // Number 1 is taken, so the foreign log must go to number 2; reusing the name would lose
        // the earlier file.
        WriteBytes(path + ".1.damaged", "an earlier one");

        const CXmlLogAppendResult result = AppendXmlLogRecord(path, Record("alice", false, 1256656542, "1", "hello"));

        EXPECT_TRUE(result.m_Written) << c.m_Name;
        EXPECT_EQ(result.m_DamagedPath, path + ".2.damaged") << c.m_Name;
        EXPECT_EQ(ReadBytes(path + ".2.damaged"), c.m_Content) << c.m_Name;
        EXPECT_EQ(ReadBytes(path + ".1.damaged"), "an earlier one") << c.m_Name;
        EXPECT_EQ(ReadBytes(path), std::string("<Log>\n") + kHelloRecord + "</Log>") << c.m_Name;
    }
}

TEST(LogFormat, AFullDiskLeavesEveryLogAsItWas)
{
    // A message of 5,000 bytes onto a disk with room for none, some or most of it: the write fails
    // and the log keeps its bytes (a new one is not left behind); with room again it is written
    // whole and still reads.
    const std::string text(5000, 'x');
    const std::string xmlBefore = std::string("<Log>\n") + kHelloRecord + "</Log>";
    const std::string textBefore = "[1] alice: hello\r\n";
    struct Case
    {
        const char* m_Name;
        bool m_Xml;
        bool m_Exists;
        std::size_t m_Room;
    };
    // The message alone has 5,000 bytes, so even 4900 bytes of room stop the write partway. Rows
    // without an existing log check that a file begun by the failed append is gone afterwards.
    const Case kCases[] = {
        {"XML log, no room", true, true, 0},          {"XML log, room for a little", true, true, 100},
        {"XML log, room for most", true, true, 4900}, {"new XML log, some room", true, false, 100},
        {"text log, no room", false, true, 0},         {"text log, room for a little", false, true, 4096},
        {"new text log, some room", false, false, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        CScratchFolder folder;
        const std::string path = folder / (c.m_Xml ? "bob.xml" : "bob.txt");
        const std::string before = c.m_Xml ? xmlBefore : textBefore;
        if (c.m_Exists)
            WriteBytes(path, before);
        // The starting log is on disk before the limit is set, so the whole room is left for the
        // append. The scope is declared after the layer and so ends before it.
        CFakeFileLayer disk;
        CFakeFileLayer::CScope scope(disk);
        disk.m_SpaceLeft = c.m_Room;
        const auto append = [&] {
            if (c.m_Xml)
                return AppendXmlLogRecord(path, Record("alice", false, 1256656542, "2", text)).m_Error;
            int error = 0;
            AppendLogBytes(path, FormatTextLogLine("[2] ", "alice", text), &error);
            return error;
        };
        EXPECT_EQ(append(), ENOSPC);
        EXPECT_EQ(ListFiles(folder.Path()), c.m_Exists ? std::set<std::string>{c.m_Xml ? "bob.xml" : "bob.txt"}
                                                       : std::set<std::string>{});
        if (c.m_Exists) {
            EXPECT_EQ(ReadBytes(path), before);
        }
        // Again on the full disk: still nothing moved aside or glued on.
        EXPECT_EQ(append(), ENOSPC);
        // Lifts the limit. The two failed attempts must have left nothing that this append would
        // take for damage or that would show in the final bytes.
        disk.m_SpaceLeft.reset();
        EXPECT_EQ(append(), 0);
        if (c.m_Xml) {
            const CXmlLogContent content = ReadXmlLog(path);
            EXPECT_TRUE(content.m_WellFormed);
            ASSERT_EQ(content.m_Records.size(), c.m_Exists ? 2u : 1u);
            EXPECT_EQ(content.m_Records.back().m_Text, text);
        } else {
            EXPECT_EQ(ReadBytes(path), (c.m_Exists ? textBefore : std::string()) + FormatTextLogLine("[2] ", "alice", text));
        }
        EXPECT_EQ(ListFiles(folder.Path()).size(), 1u) << "no log was taken for damaged";
    }
}

TEST(LogFormat, NothingIsWrittenWhereNoLogCanBe)
{
    CScratchFolder folder;
    // A folder sits at the log's own path here. It must be refused and not moved aside like a
    // foreign log, and the count of 0 at the end holds although this folder exists, since only
    // files are listed.
    const std::string directory = folder.MakeFolder("bob.xml");
    EXPECT_FALSE(AppendXmlLogRecord(directory, Record("a", false, 1, "1", "x")).m_Written);
    EXPECT_FALSE(AppendXmlLogRecord(folder / "missing/bob.xml", Record("a", false, 1, "1", "x")).m_Written);
    EXPECT_FALSE(AppendXmlLogRecord("", Record("a", false, 1, "1", "x")).m_Written);
    EXPECT_FALSE(AppendLogBytes(folder / "missing/bob.txt", "x"));
    EXPECT_FALSE(AppendLogBytes("", "x"));
    EXPECT_EQ(ListFiles(folder.Path()).size(), 0u);
}

TEST(LogFormat, NamesFromOutsideStayInTheirFolder)
{
    const std::string longName(300, 'n');
    // 199 ASCII bytes and a two-byte character: the character would straddle the cut.
    const std::string straddling = std::string(199, 'a') + "\xC3\xA9" + "tail";
    struct Case
    {
        const char* m_Name;
        std::string m_Input;
        std::string m_Expected;
    };
    // Forbidden characters go first, then the name is cut to 200 bytes, and only then is a name of
    // nothing but dots emptied. So "./." becomes ".." and then "", and 250 dots with an "x" behind
    // them are cut to 200 dots and emptied as well. "....etcpasswd" may keep its dots because
    // other characters follow.
    const Case kCases[] = {
        {"plain", "bob", "bob"},
        {"asterisk", "b*o*b", "bob"},
        {"slash", "../../etc/passwd", "....etcpasswd"},
        {"dot dot", "..", ""},
        {"only dots after removal", "./.", ""},
        {"nothing left", "*/?", ""},
        {"300 bytes", longName, std::string(200, 'n')},
        {"cut before a split character", straddling, std::string(199, 'a')},
        {"dots within the first 200 bytes only", std::string(250, '.') + "x", ""},
        {"backslash and colon", "c:\\x", "cx"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SanitizeLogName(c.m_Input), c.m_Expected) << c.m_Name;
}
