// What the test server keeps when it stops: its users' contact lists and the offline messages
// that wait for their addressee, in a state file that survives a restart, written whole or not
// at all, and moved aside (never emptied) when it cannot be read. End to end through the server
// program and the client as a person drives them: a contact added, the server restarted, the
// list there for a fresh login, a relayed message delivered after the restart.
#include "app/ProgramTest.h"

#include "support/TestServerContacts.h"
#include "support/TestServerOffline.h"
#include "support/TestServerState.h"

#include <csignal>
#include <fstream>

namespace {

using namespace AppTest;
using namespace std::chrono_literals;
using TestSupport::CTestServerState;
using TestSupport::KeptServerState;

KeptServerState SampleState()
{
    KeptServerState state;
    state.Lists.NextStamp = 100042;
    TestSupport::KeptContactList list;
    list.UserId = 1001;
    list.HasStamps = true;
    list.ListStamp = 100040;
    list.GroupsStamp = 100041;
    list.Groups = {{0, "Friends and family"}, {1, "100% work"}};
    list.Contacts = {{1002, "sam", "Sam the \xC3\xA9" "ditor", 'D', 0, 0}, {1003, "kim", "", 'B', 1, 999}};
    state.Lists.Lists.push_back(list);
    TestSupport::KeptContactList empty;
    empty.UserId = 1002;
    state.Lists.Lists.push_back(empty);
    state.Offline = {{1001, 1002, 1700000000, "two lines\r\nand 100%\ta tab"}, {1002, 1001, 1700000100, ""}};
    return state;
}

TEST(ServerStateFile, WhatIsWrittenIsReadBack)
{
    const KeptServerState state = SampleState();
    const std::string text = TestSupport::FormatServerState(state);
    std::string error;
    const std::optional<KeptServerState> read = TestSupport::ParseServerState(text, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(TestSupport::FormatServerState(*read), text);
    ASSERT_EQ(read->Lists.Lists.size(), 2u);
    EXPECT_EQ(read->Lists.NextStamp, 100042);
    EXPECT_EQ(read->Lists.Lists[0].Groups[1].Name, "100% work");
    EXPECT_EQ(read->Lists.Lists[0].Contacts[0].Alias, "Sam the \xC3\xA9" "ditor");
    EXPECT_EQ(read->Lists.Lists[0].Contacts[1].Alias, "");
    EXPECT_EQ(read->Lists.Lists[0].Contacts[1].Visibility, 'B');
    ASSERT_EQ(read->Offline.size(), 2u);
    EXPECT_EQ(read->Offline[0].Text, "two lines\r\nand 100%\ta tab");
    EXPECT_EQ(read->Offline[1].Text, "");
    // One record a line: no text field breaks a line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
}

TEST(ServerStateFile, ADamagedFileIsNamedWithItsLine)
{
    const std::string good = TestSupport::FormatServerState(SampleState());
    struct Case
    {
        const char* m_Name;
        std::string m_Text;
        const char* m_Line; // the start of the error
    };
    const Case kCases[] = {
        {"empty", "", "line 1:"},
        {"another file", "ServerPublicKey=305A\n", "line 1:"},
        {"cut short", good.substr(0, good.size() - 5), "line 10:"},
        {"unknown record", good + "friend 1 2\n", "line 11:"},
        {"a field missing", good + "list 7 1 2\n", "line 11:"},
        {"not a number", good + "next-stamp 12x\n", "line 11:"},
        {"a number too large", good + "next-stamp 99999999999\n", "line 11:"},
        {"a group without its list", good + "group 77 0 Lost\n", "line 11:"},
        {"a list twice", good + "list 1001 0 0 0\n", "line 11:"},
        {"a bad escape", good + "offline 1 2 3 broken%4\n", "line 11:"},
        {"two letters of visibility", good + "contact 1001 9 0 0 DD x y\n", "line 11:"},
    };
    for (const Case& c : kCases) {
        std::string error;
        EXPECT_FALSE(TestSupport::ParseServerState(c.m_Text, error)) << c.m_Name;
        EXPECT_EQ(error.rfind(c.m_Line, 0), 0u) << c.m_Name << ": " << error;
    }
}

// The state of a running server: loaded at start, written on change, moved aside when damaged.
class ServerStateTest : public ::testing::Test
{
protected:
    std::string Path() const { return m_Folder / "state"; }

    CTempFolder m_Folder;
    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Contacts{m_Server};
    TestSupport::CTestOfflineStore m_Offline{m_Server};
};

TEST_F(ServerStateTest, AMissingFileStartsEmptyAndADamagedOneIsMovedAsideWhole)
{
    CTestServerState state(Path(), m_Contacts, m_Offline);
    std::string message;
    EXPECT_EQ(state.Load(message), CTestServerState::ELoad::Missing) << message;

    const std::string damaged = "talvera-test-server-state 1\nlist 1001 1 5 6\ncontact 1001 1002 0 0 D sam\n";
    ASSERT_TRUE(WriteFile(Path(), damaged));
    EXPECT_EQ(state.Load(message), CTestServerState::ELoad::MovedAside);
    EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    EXPECT_NE(message.find(state.GetDamagedPath()), std::string::npos) << message;
    EXPECT_FALSE(Exists(Path()));
    EXPECT_EQ(ReadFile(state.GetDamagedPath()), damaged) << "kept byte for byte";
    EXPECT_TRUE(m_Contacts.GetContacts(1001).empty());

    // A second damaged file goes beside the first, not over it.
    ASSERT_TRUE(WriteFile(Path(), "garbage"));
    const std::string first = state.GetDamagedPath();
    EXPECT_EQ(state.Load(message), CTestServerState::ELoad::MovedAside);
    EXPECT_NE(state.GetDamagedPath(), first);
    EXPECT_EQ(ReadFile(first), damaged);
}

TEST_F(ServerStateTest, SavedStateComesBackIntoAnotherServer)
{
    const KeptServerState sample = SampleState();
    m_Contacts.RestoreKeptLists(sample.Lists);
    m_Offline.RestoreKept(sample.Offline);
    {
        CTestServerState state(Path(), m_Contacts, m_Offline);
        ASSERT_TRUE(state.Save());
    }
    // Written aside and renamed: nothing but the file is left.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u);

    TestSupport::CTestServer server;
    TestSupport::CTestContactService contacts(server);
    TestSupport::CTestOfflineStore offline(server);
    CTestServerState state(Path(), contacts, offline);
    std::string message;
    ASSERT_EQ(state.Load(message), CTestServerState::ELoad::Loaded) << message;
    EXPECT_EQ(contacts.GetContacts(1001).size(), 2u);
    EXPECT_EQ(contacts.GetTimestamps(1001), std::make_pair(100040, 100041));
    EXPECT_EQ(contacts.GetKeptLists().NextStamp, 100042);
    EXPECT_EQ(offline.GetKept().size(), 2u);
}

class ServerRestartTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // New users are not asked which conversation windows they like.
        WriteUserStore("[alex]\nUIPrompt=0\n[sam]\nUIPrompt=0\n");
        // The default log folder beside the program: the URL history goes there.
        ASSERT_EQ(::mkdir(ProgramFile("Logs").c_str(), 0700), 0);
    }

    std::string State() const { return m_Folder / "server-state"; }

    // Starts the server program and points the client at it; false when it did not come up.
    bool StartServer()
    {
        const std::string log = m_Folder / ("server-" + std::to_string(++m_ServerRuns));
        m_Server = Spawn({TALVERA_TEST_SERVER_PROGRAM, "--address", m_Address, "--key", m_Folder / "server-key",
                          "--state", State(), "--user", "alex:amber-river:1001", "--user", "sam:quiet-harbour:1002"},
                         log);
        if (m_Server < 0 || !WaitForText(log, "ServerPublicKey=", kStartTimeout, m_Server))
            return false;
        const std::string printed = ReadFile(log).value_or("");
        const std::size_t key = printed.find("ServerPublicKey=");
        m_ServerLog = log;
        return WriteFile(ProgramFile("TalveraConfig.ini"), "TalveraServer=" + m_Address + "\n" +
                                                              printed.substr(key, printed.find('\n', key) - key) + "\n");
    }

    void StopServer()
    {
        ::kill(m_Server, SIGTERM);
        EXPECT_EQ(WaitForExit(m_Server), std::optional<int>(0)) << ReadFile(m_ServerLog).value_or("");
    }


    // Types the text into the window's focused field and presses Enter.
    void EnterLine(const std::string& title, const std::string& text)
    {
        ASSERT_TRUE(FocusWindow(title));
        ASSERT_TRUE(Type(text));
        ASSERT_TRUE(Key("Return"));
    }

    // The client as on a new machine: nothing stored from before.
    void ForgetTheClient()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Folder / "config/talvera", error);
        WriteUserStore("[alex]\nUIPrompt=0\n[sam]\nUIPrompt=0\n");
    }

    const std::string m_Address = OwnLoopbackAddress(46);
    pid_t m_Server = -1;
    std::string m_ServerLog;
    int m_ServerRuns = 0;
};

TEST_F(ServerRestartTest, AListAndAWaitingMessageSurviveARestartOfTheServer)
{
    ASSERT_TRUE(StartServer()) << "the server program to start and print its key";
    pid_t client = StartProgram();
    ASSERT_GT(client, 0);
    ASSERT_NO_FATAL_FAILURE(LogInToMainWindow("alex", "amber-river", client));

    // alex adds sam with the keyboard, as the README says.
    const std::string adding = "Add Contact / Group (alex)";
    ASSERT_TRUE(FocusWindow("alex"));
    ASSERT_TRUE(Key("ctrl+b"));
    ASSERT_TRUE(WaitForWindow(adding, kWindowTimeout, client));
    EnterLine(adding, "sam");
    ASSERT_TRUE(WaitForText(State(), "contact 1001 1002 ", kWindowTimeout, m_Server));
    // The window keeps its fields locked until the server's answer is in, and a key pressed
    // then is lost; the user-name field's own menu opens (Menu) only once they are not.
    ASSERT_TRUE(PressUntilMenuShows(adding, {"Menu"}, "the user-name field of \"" + adding + "\" unlocked"));
    ASSERT_TRUE(FocusWindow(adding));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(adding));

    // sam is not logged in: what alex writes him waits at the server.
    ASSERT_TRUE(OpenConversationWithLastContact("alex", "sam (alex)", client));
    EnterLine("sam (alex)", "kept for you: https://example.org/kept");
    ASSERT_TRUE(WaitForText(State(), "offline 1002 1001 ", kWindowTimeout, m_Server));
    // File, Exit: the client hands the server its list (with its groups) as it logs off.
    ASSERT_TRUE(FocusWindow("alex"));
    ASSERT_TRUE(OpenMenu("alt+f"));
    ASSERT_TRUE(Key("x"));
    ASSERT_EQ(WaitForExit(client), std::optional<int>(0)) << "the client to exit after File, Exit\n"
                                                           << Output(client);
    EXPECT_NE(ReadFile(State()).value_or("").find("group 1001 "), std::string::npos) << ReadFile(State()).value_or("");

    StopServer();
    ASSERT_TRUE(StartServer()) << "the server program to start and print its key";
    EXPECT_NE(ReadFile(m_ServerLog).value_or("").find("1 waiting offline message(s)"), std::string::npos)
        << ReadFile(m_ServerLog).value_or("");

    // A client that knows nothing: alex's list comes from the server, and sam, logging in beside
    // him, gets the message that waited.
    ForgetTheClient();
    client = StartProgram();
    ASSERT_GT(client, 0);
    ASSERT_NO_FATAL_FAILURE(LogInToMainWindow("alex", "amber-river", client));
    ASSERT_TRUE(FocusWindow("alex"));
    ASSERT_TRUE(OpenMenu("alt+f"));
    ASSERT_TRUE(Key("l"));
    ASSERT_NO_FATAL_FAILURE(LogInToMainWindow("sam", "quiet-harbour", client));
    ASSERT_TRUE(WaitForWindow("alex (sam)", kWindowTimeout, client)) << "the message arrived";
    EXPECT_TRUE(WaitForText(ProgramFile("Logs/samURLs.xml"), "https://example.org/kept", kWindowTimeout, client))
        << "its URL is in sam's URL history";
    const auto waiting = [this] { return ReadFile(State()).value_or("").find("\noffline ") != std::string::npos; };
    EXPECT_TRUE(WaitFor([&] { return !waiting(); })) << "delivered, it waits no more\n"
                                                     << ReadFile(State()).value_or("");

    // Two accounts' main windows side by side, not one over the other.
    const auto alex = WindowGeometry("alex");
    const auto sam = WindowGeometry("sam");
    ASSERT_TRUE(alex && sam);
    EXPECT_GE(std::abs((*alex)[0] - (*sam)[0]) + std::abs((*alex)[1] - (*sam)[1]), 40);

    ASSERT_TRUE(Terminate(client).has_value());
    const std::string stored = ReadFile(UserStore()).value_or("");
    const std::size_t list = stored.find("[alex/Contact\\ List/10/100]");
    ASSERT_NE(list, std::string::npos) << stored;
    EXPECT_NE(stored.substr(list, stored.find('[', list + 1) - list).find("Username=sam"), std::string::npos)
        << stored;
    StopServer();
}

} // namespace
