/*
 * Checks what the chat logs write, byte for byte, in text and XML and in four layouts: per
 * contact, per day, per contact and day, and one log for the whole account. The fixture pairs a
 * fixed clock with an account whose log folder is its own, so file names and time stamps are known
 * beforehand. Most tests choose the logging switches, log a message or two, then compare the set
 * of files and their content. Others read the logs back, search them, damage one, or let the disk
 * run full, first with a fake file layer and then on a small real disk in a child process.
 */
#include "conversations/ConversationLog.h"
#include "conversations/LogReader.h"
#include "conversations/LogSearch.h"

#include "LogTestSupport.h"
#include "support/FakeFileLayer.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

// POSIX leaves it to the program to declare this. The small-disk test copies it for its child.
extern char** environ;

using namespace LogTest;

namespace {

const wxDateTime kToday = Moment(2009, 10, 27);
// kToday as it stands at the head of a text line, month first; the two must be changed together.
const std::string kStamp = "[10/27/09, 03:15:42 pm] ";

// The lines inside a record end in a bare line feed and the record itself in CR LF. The text goes
// in unescaped, so pass none that XML would need to escape.
std::string XmlRecord(const char* element, const std::string& name, const wxDateTime& when, int number,
                      const std::string& text)
{
    return std::string("<msg>\n  <") + element + ">" + name + "</" + element + ">\n  <Time>"
        + std::to_string(static_cast<long long>(when.GetTicks())) + "</Time>\n  <Num>" + std::to_string(number)
        + "</Num>\n  <Text>" + text + "</Text>\n</msg>\r\n";
}

// Nothing follows the closing tag, not even a line end. The test for damaged logs relies on this:
// one extra newline there is enough.
std::string XmlLog(const std::string& records)
{
    return "<Log>\n" + records + "</Log>";
}

class ConversationLogTest : public ::testing::Test
{
protected:
    ConversationLogTest() : m_Clock(kToday) { m_Bob = m_Log.AddContact("bob", 1001, "Bob"); }

    std::string At(const std::string& relative) const { return m_Log.Folder() / relative; }
    std::set<std::string> Files() const { return ListFiles(m_Log.Folder().Path()); }
    // Sets the four layouts of each format. The sub-folder and conference switches keep their
    // values.
    void SetAllModes(bool text, bool xml)
    {
        CLoggingPreferences& logging = m_Log.Logging();
        logging.m_UserText = logging.m_DailyText = logging.m_UserDailyText = logging.m_MonolithicText = text;
        logging.m_UserXML = logging.m_DailyXML = logging.m_UserDailyXML = logging.m_MonolithicXML = xml;
    }
    void Send(const std::string& text, int number = 1)
    {
        LogConversationMessage(m_Log.Account(), *m_Bob, text, kToday, number, "alice", ELogDirection::Sent);
    }

    CFixedLogClock m_Clock;
    CLogAccount m_Log;
    ContactPtr m_Bob;
};

} // namespace

TEST_F(ConversationLogTest, DefaultsWriteThePerContactTextAndPerDayXmlLogs)
{
    Send("hello");
    LogConversationMessage(m_Log.Account(), *m_Bob, "hi", kToday, 2, "Bob", ELogDirection::Received);

    // An exact set, so it also shows that the other layouts write nothing unless switched on.
    EXPECT_EQ(Files(), (std::set<std::string>{"alice/user/bob.txt", "alice/user/bob/2009-10-27.xml"}));
    EXPECT_EQ(ReadBytes(At("alice/user/bob.txt")), kStamp + "alice: hello\r\n" + kStamp + "Bob: hi\r\n");
    EXPECT_EQ(ReadBytes(At("alice/user/bob/2009-10-27.xml")),
              XmlLog(XmlRecord("From", "alice", kToday, 1, "hello") + XmlRecord("From", "Bob", kToday, 2, "hi")));
}

TEST_F(ConversationLogTest, MixedLogsNameTheContactOfWhatTheUserSent)
{
    SetAllModes(false, false);
    CLoggingPreferences& logging = m_Log.Logging();
    // The two layouts in which different contacts share a file. There a sent line needs the
    // receiver: "alice to Bob" in text, and in XML a To element holding the contact's alias in
    // place of From with the sender's name.
    logging.m_DailyText = logging.m_DailyXML = logging.m_MonolithicText = logging.m_MonolithicXML = true;
    // An alias holding " to " is a received message all the same.
    const ContactPtr carol = m_Log.AddContact("carol", 1002, "Back to work");

    Send("hello");
    LogConversationMessage(m_Log.Account(), *carol, "hi", kToday, 2, "Back to work", ELogDirection::Received);

    const std::string text = kStamp + "alice to Bob: hello\r\n" + kStamp + "Back to work: hi\r\n";
    const std::string xml =
        XmlLog(XmlRecord("To", "Bob", kToday, 1, "hello") + XmlRecord("From", "Back to work", kToday, 2, "hi"));
    EXPECT_EQ(Files(), (std::set<std::string>{"alice/daily/2009-10-27.txt", "alice/daily/2009-10-27.xml",
                                              "alice/aliceLog.txt", "alice/aliceLog.xml"}));
    EXPECT_EQ(ReadBytes(At("alice/daily/2009-10-27.txt")), text);
    EXPECT_EQ(ReadBytes(At("alice/daily/2009-10-27.xml")), xml);
    EXPECT_EQ(ReadBytes(At("alice/aliceLog.txt")), text);
    EXPECT_EQ(ReadBytes(At("alice/aliceLog.xml")), xml);

    const CXmlLogContent content = ReadXmlLog(At("alice/daily/2009-10-27.xml"));
    ASSERT_TRUE(content.m_WellFormed);
    ASSERT_EQ(content.m_Records.size(), 2u);
    EXPECT_TRUE(content.m_Records[0].m_IsTo);
    // The alias "Back to work" puts " to " into the line. The direction must come from the element
    // name and not from the text.
    EXPECT_FALSE(content.m_Records[1].m_IsTo) << "a received message must not read back as sent";
}

TEST_F(ConversationLogTest, SubFolderSwitchesAndTheDayOfWriting)
{
    SetAllModes(true, false);
    CLoggingPreferences& logging = m_Log.Logging();
    // Without sub-folders "user" and "daily" drop out of the paths, but the logs per contact and
    // day keep their "bob" folder. Otherwise they would share the name 2009-10-27.txt with the
    // daily log.
    logging.m_UserSubDir = logging.m_DailySubDir = logging.m_UserDailySubDir = false;
    // The message is old; daily logs take the day they are written on.
    LogConversationMessage(m_Log.Account(), *m_Bob, "late", Moment(2001, 1, 1), 1, "Bob", ELogDirection::Received);

    EXPECT_EQ(Files(), (std::set<std::string>{"alice/bob.txt", "alice/2009-10-27.txt", "alice/bob/2009-10-27.txt",
                                              "alice/aliceLog.txt"}));
}

TEST_F(ConversationLogTest, NewConversationMarker)
{
    SetAllModes(true, true);
    LogNewConversation(m_Log.Account(), *m_Bob);

    // The marker puts an empty line before itself even in a new file. It carries the contact's
    // alias as its name, and the number 0 in XML, where messages here count from 1.
    EXPECT_EQ(ReadBytes(At("alice/user/bob.txt")), "\r\n" + kStamp + "Bob: **New conversation started.**\r\n");
    const std::vector<CLogRecord> records = ReadXmlLog(At("alice/user/bob.xml")).m_Records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_Name, "Bob");
    EXPECT_EQ(records[0].m_Number, "0");
    EXPECT_EQ(records[0].m_Text, "**New conversation started.**");
    EXPECT_EQ(records[0].m_Time, kToday.GetTicks());
}

TEST_F(ConversationLogTest, NothingWithoutLoggingOrLogFolder)
{
    struct Case
    {
        const char* m_Name;
        bool m_Logging;
        std::string m_Location;
    };
    const Case kCases[] = {
        {"logging off", false, m_Log.Folder().Path()},
        {"no log folder", true, ""},
        {"log folder missing", true, m_Log.Folder() / "gone"},
    };
    SetAllModes(true, true);
    // Nothing is cleaned up between rows, so a file written by one row would also fail those after
    // it.
    for (const Case& c : kCases) {
        m_Log.Logging().m_ChatLogging = c.m_Logging;
        m_Log.Logging().m_ChatLocation = wxString::FromUTF8(c.m_Location);
        Send("hello");
        LogNewConversation(m_Log.Account(), *m_Bob);
        EXPECT_TRUE(Files().empty()) << c.m_Name;
        // A log folder that does not exist is not created; logging simply does nothing.
        EXPECT_FALSE(Exists(m_Log.Folder() / "gone")) << c.m_Name;
    }
    // A per-contact path cannot be built without a contact, and an empty name is the answer.
    EXPECT_EQ(BuildLogFileName(m_Log.Account(), nullptr, ELogPathMode::User, false), "");
}

TEST_F(ConversationLogTest, NamesFromOutsideNeverLeaveTheLogFolder)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Username;
        std::set<std::string> m_Files;
    };
    const std::string longName(300, 'z');
    const std::string cut(200, 'z');
    // Slashes and asterisks are removed, not replaced: "../../x" becomes "....x", which is an
    // ordinary file name. A name of nothing but dots is refused, and since both default logs are
    // per contact, that row leaves no file. Long names are cut to 200 bytes, which leaves room for
    // the extension.
    const Case kCases[] = {
        {"asterisks and slashes", "b*o/b", {"alice/user/bob.txt", "alice/user/bob/2009-10-27.xml"}},
        {"parent folder", "../../x", {"alice/user/....x.txt", "alice/user/....x/2009-10-27.xml"}},
        {"only dots: no per-contact log", "..", {}},
        {"300 bytes", longName, {"alice/user/" + cut + ".txt", "alice/user/" + cut + "/2009-10-27.xml"}},
    };
    std::int32_t id = 2000;
    for (const Case& c : kCases) {
        // An account and folder for each row, so the listing holds that row's files alone.
        CLogAccount log;
        const ContactPtr contact = log.AddContact(c.m_Username, ++id, "Someone");
        ASSERT_TRUE(contact) << c.m_Name;
        LogConversationMessage(log.Account(), *contact, "x", kToday, 1, "Someone", ELogDirection::Received);
        EXPECT_EQ(ListFiles(log.Folder().Path()), c.m_Files) << c.m_Name;
    }
}

TEST_F(ConversationLogTest, OwnUsernameFromTheServerIsSanitisedToo)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Username;
        std::string m_Folder;
    };
    const Case kCases[] = {
        {"slash and dots", "../ev*il", "..evil"},
        {"nothing left: no logs at all", "*/*", ""},
    };
    for (const Case& c : kCases) {
        CLogAccount log(c.m_Username);
        log.Logging().m_MonolithicText = true;
        const ContactPtr bob = log.AddContact("bob", 1001, "Bob");
        LogConversationMessage(log.Account(), *bob, "x", kToday, 1, c.m_Username, ELogDirection::Sent);
        const std::set<std::string> expected = c.m_Folder.empty()
            ? std::set<std::string>{}
            : std::set<std::string>{c.m_Folder + "/user/bob.txt", c.m_Folder + "/user/bob/2009-10-27.xml",
                                    c.m_Folder + "/" + c.m_Folder + "Log.txt"};
        EXPECT_EQ(ListFiles(log.Folder().Path()), expected) << c.m_Name;
    }
}

TEST_F(ConversationLogTest, NonAsciiTextThroughWriterReaderAndSearch)
{
    SetAllModes(true, true);
    // The literal is split after \x9F because a hex escape takes in all hex digits that follow,
    // and the "e" would become part of it.
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen";
    Send(text);

    std::string shown;
    ASSERT_TRUE(ReadTextLog(At("alice/user/bob.txt"), shown));
    EXPECT_EQ(shown, kStamp + "alice: " + text + "\r\n");
    const std::vector<CLogRecord> records = ReadXmlLog(At("alice/user/bob.xml")).m_Records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_Text, text);

    // The pattern begins with a small "m" and the text with a capital, so the match ignores case.
    // Accents still count: "munchen" is not found.
    const CLogSearchPattern pattern("m\xC3\xBCnchen");
    EXPECT_TRUE(SearchLogFile(At("alice/user/bob.txt"), pattern));
    EXPECT_TRUE(SearchLogFile(At("alice/user/bob.xml"), pattern));
    EXPECT_FALSE(SearchLogFile(At("alice/user/bob.xml"), CLogSearchPattern("munchen")));
}

TEST_F(ConversationLogTest, DamagedXmlLogIsMovedAsideAndReported)
{
    std::vector<std::string> events;
    m_Log.Account().SetEventLogPoster(
        [&events](CClientCore&, CContact*, const wxString& event, const wxString& detail) {
            events.push_back((event + "|" + detail).utf8_string());
        });
    Send("first");
    const std::string path = At("alice/user/bob/2009-10-27.xml");
    // One newline after the closing tag makes the file differ from what the writer leaves behind,
    // and that is taken for damage.
    const std::string edited = ReadBytes(path) + "\n";
    WriteBytes(path, edited);

    Send("second", 2);

    EXPECT_EQ(ReadBytes(path + ".1.damaged"), edited);
    // The new log starts with the second message alone. The first one stays in the file moved
    // aside, whose bytes are unchanged.
    EXPECT_EQ(ReadBytes(path), XmlLog(XmlRecord("From", "alice", kToday, 2, "second")));
    EXPECT_EQ(events, std::vector<std::string>{"Damaged log moved aside|" + path + ".1.damaged"});
}

TEST_F(ConversationLogTest, AFailedWriteIsToldOnceAndNoLogIsTakenForDamaged)
{
    std::vector<std::string> events;
    m_Log.Account().SetEventLogPoster(
        [&events](CClientCore&, CContact*, const wxString& event, const wxString& detail) {
            events.push_back((event + "|" + detail).utf8_string());
        });
    // The returned string is the failure to tell the user: empty when the logs were written, and
    // also when the failure has been told before.
    const auto log = [this](const std::string& text, int number) {
        return LogConversationMessage(m_Log.Account(), *m_Bob, text, kToday, number, "alice", ELogDirection::Sent);
    };
    EXPECT_EQ(log("before", 1), "");
    const std::string text = At("alice/user/bob.txt");
    const std::string xml = At("alice/user/bob/2009-10-27.xml");
    const std::string textBefore = ReadBytes(text);
    const std::string xmlBefore = ReadBytes(xml);

    CFakeFileLayer disk;
    // Put in place after the first message, so both logs already exist and have content that a
    // failed write could spoil.
    CFakeFileLayer::CScope scope(disk);
    disk.m_SpaceLeft = 0;
    // Both logs fail in this one call. The returned text names just the text log, while the event
    // log gets an entry for each.
    EXPECT_EQ(log("while full", 2), "Could not write the log bob.txt: " + DescribeFileError(ENOSPC));
    for (int number = 3; number < 10; ++number)
        EXPECT_EQ(log("still full", number), "") << "told once";
    const std::string reason = ": " + DescribeFileError(ENOSPC);
    EXPECT_EQ(events, (std::vector<std::string>{"Log not written|" + text + reason, "Log not written|" + xml + reason}));
    // A write that fails must leave no part of a record behind, or the next message would find the
    // XML log damaged.
    EXPECT_EQ(ReadBytes(text), textBefore);
    EXPECT_EQ(ReadBytes(xml), xmlBefore);

    // With room again the logs go on where they were; a later failure is told again.
    disk.m_SpaceLeft.reset();
    // This success makes a later failure news again. Messages 2 to 9 are not made up for: the logs
    // go from number 1 straight to number 10.
    EXPECT_EQ(log("after", 10), "");
    EXPECT_EQ(ReadBytes(xml), XmlLog(XmlRecord("From", "alice", kToday, 1, "before") +
                                     XmlRecord("From", "alice", kToday, 10, "after")));
    EXPECT_EQ(ReadBytes(text), kStamp + "alice: before\r\n" + kStamp + "alice: after\r\n");
    disk.m_SpaceLeft = 0;
    EXPECT_NE(log("full again", 11), "");
    // Two events from the first failure and two from this one.
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(Files(), (std::set<std::string>{"alice/user/bob.txt", "alice/user/bob/2009-10-27.xml"}));
}

// Run by the test below inside a mount namespace of its own, where TALVERA_SMALL_DISK names a
// 200 KB disk: the logs of 400 messages of 1 KB each fill it.
TEST_F(ConversationLogTest, DISABLED_LogsOntoASmallDisk)
{
    const char* disk = std::getenv("TALVERA_SMALL_DISK");
    // The variable is set by the parent test, so running this one by hand without it fails here.
    ASSERT_TRUE(disk);
    std::vector<std::string> events;
    m_Log.Account().SetEventLogPoster([&events](CClientCore&, CContact*, const wxString& event, const wxString&) {
        events.push_back(event.utf8_string());
    });
    m_Log.Logging().m_ChatLocation = wxString::FromUTF8(disk);
    std::vector<std::string> failures;
    // Two logs of about 400 KB each would be needed, twice over what the disk holds, so both run
    // out of room on the way.
    for (int number = 1; number <= 400; ++number) {
        const std::string text = "message " + std::to_string(number) + " " + std::string(1000, 'x');
        const std::string failure =
            LogConversationMessage(m_Log.Account(), *m_Bob, text, kToday, number, "alice", ELogDirection::Sent);
        if (!failure.empty())
            failures.push_back(failure);
    }
    // Unlike with the fake layer, the two logs do not fail in the same call here, so a failure
    // text comes back for each.
    EXPECT_EQ(failures.size(), 2u) << "once for each log";
    EXPECT_EQ(events, (std::vector<std::string>{"Log not written", "Log not written"}));

    // Each log holds whole messages only, in order, and nothing was taken for damaged.
    const std::string folder = std::string(disk) + "/alice/user/";
    const CXmlLogContent xml = ReadXmlLog(folder + "bob/2009-10-27.xml");
    EXPECT_TRUE(xml.m_WellFormed);
    ASSERT_FALSE(xml.m_Records.empty());
    // Record i must hold message i + 1. The loop thus finds a gap or a wrong order as well as a
    // text cut short.
    for (std::size_t i = 0; i < xml.m_Records.size(); ++i)
        EXPECT_EQ(xml.m_Records[i].m_Text, "message " + std::to_string(i + 1) + " " + std::string(1000, 'x'));
    const std::string text = ReadBytes(folder + "bob.txt");
    std::size_t lines = 0;
    // Steps through the file line by line, moving two bytes past each CR LF. A last line without
    // that ending is one that was only partly written.
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line cut short";
        EXPECT_EQ(text.substr(at, end - at),
                  kStamp + "alice: message " + std::to_string(lines + 1) + " " + std::string(1000, 'x'));
        at = end + 2;
    }
    // An empty file would pass the loop above without a single check.
    EXPECT_GT(lines, 0u);
    for (const std::string& file : ListFiles(disk))
        EXPECT_EQ(file.find("damaged"), std::string::npos) << file;
}

TEST_F(ConversationLogTest, AFullRealDiskLeavesTheLogsAsTheyWere)
{
    // A tmpfs of 200 KB in a private mount namespace, when this system lets a process make one.
    std::error_code error;
    // The path of the running test program, which the child starts again. /proc makes this test
    // one for Linux.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    ASSERT_FALSE(error);
    const std::string disk = m_Log.Folder() / "disk";
    // The mount point has to exist before the script can mount on it.
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    const std::string variable = "TALVERA_SMALL_DISK=" + disk;
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    // The array holds a pointer into variable, so that string must outlive the calls to run.
    // posix_spawn expects the list to end with a null pointer, added next.
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    // With "sh -c" the arguments after the script become $0 and $1, here the mount point and the
    // test program. Exit code 77 is kept for a mount that fails. exec replaces the shell, so any
    // other code is that of the test run itself.
    const char* script = "mount -t tmpfs -o size=200k none \"$0\" 2>/dev/null || exit 77; "
                         "exec \"$1\" --gtest_also_run_disabled_tests "
                         "--gtest_filter=ConversationLogTest.DISABLED_LogsOntoASmallDisk";
    // Takes the arguments by value in order to add the closing null pointer. Returns the exit
    // code, or -1 when the child could not be started or waited for, or was ended by a signal.
    const auto run = [&environment](std::vector<const char*> argv) {
        argv.push_back(nullptr);
        pid_t child = -1;
        int status = 0;
        if (::posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()),
                           environment.data()) != 0 ||
            ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    };
    // Tries the namespaces with a command that does nothing, so a system that forbids them skips
    // the test instead of failing it. -r makes the user root inside a user namespace, which
    // mounting needs; -m keeps the mount private, so it goes away with the child.
    if (run({"unshare", "-rm", "true"}) != 0)
        GTEST_SKIP() << "no private namespaces here";
    const int result = run({"unshare", "-rm", "sh", "-c", script, disk.c_str(), self.c_str()});
    if (result == 77)
        GTEST_SKIP() << "no tmpfs in a private mount namespace here";
    EXPECT_EQ(result, 0) << "the run on the small disk failed (its output is above)";
}

TEST_F(ConversationLogTest, ConferenceLogs)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Room;
        std::string m_RoomId;
        std::string m_LogName;
    };
    // The room name is cleaned like a username, and the room ID steps in when nothing usable is
    // left: ".." with "id/3" gives "id3". If both come out empty, the log name is empty too.
    const Case kCases[] = {
        {"plain", "Team", "id-1", "Team"},
        {"sanitised", "My/Room*", "id-2", "MyRoom"},
        {"nothing left: the room ID", "..", "id/3", "id3"},
        {"neither", "*", "/", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ConferenceLogName(c.m_Room, c.m_RoomId), c.m_LogName) << c.m_Name;

    m_Log.Logging().m_ChatRoomsXML = true;
    LogConferenceLine(m_Log.Account(), "MyRoom", "one\ntwo", "Bob", 4);
    EXPECT_EQ(Files(), (std::set<std::string>{"alice/conferences/MyRoom.txt", "alice/conferences/MyRoom.xml"}));
    // The call takes no time, so the comparison starts after the stamp. The line feed inside the
    // message is written as CR LF, and the second line gets no stamp or name of its own.
    EXPECT_EQ(ReadBytes(At("alice/conferences/MyRoom.txt")).substr(kStamp.size()), "Bob: one\r\ntwo\r\n");
    // An empty log name, as in the last row above, gives an empty path and so no file.
    EXPECT_EQ(BuildConferenceLogFileName(m_Log.Account(), "", false), "");

    // This switch alone stops the room logs, although the XML switch set above is still on.
    m_Log.Logging().m_RoomLogging = false;
    LogConferenceLine(m_Log.Account(), "Other", "x", "Bob", 5);
    EXPECT_FALSE(Exists(At("alice/conferences/Other.txt")));
}
