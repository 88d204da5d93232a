// The first run as a new user would make it: the README's run command with no server
// configured, a login as one of the demo users it prints, and the end of the session, which
// leaves what the next run needs.
#include "app/ProgramTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

const std::string kDemoAddress = OwnLoopbackAddress(26);
// The script may have to build the client and the test server first.
constexpr auto kScriptStartTimeout = 600s;

// Whether something listens on the address at the client's port.
bool IsListening(const std::string& address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(4038);
    ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    ::close(fd);
    return connected;
}

std::vector<std::string> DemoFolders(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("talvera-demo.", 0) == 0)
            found.push_back(entry.path());
    return found;
}

class RunScriptTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_Temporary = m_Folder / "tmp";
        ASSERT_EQ(::mkdir(m_Temporary.c_str(), 0700), 0);
        ASSERT_FALSE(IsListening(kDemoAddress)) << "another server holds " << kDemoAddress;
        // The demo's lasting folder is the test's own, not the build's.
        m_Demo = m_Folder / "demo";
        m_ExtraEnvironment = {std::string("BUILD_DIR=") + TALVERA_BINARY_DIR,
                              "TALVERA_DEMO_ADDRESS=" + kDemoAddress, "TALVERA_DEMO_DIR=" + m_Demo,
                              "TMPDIR=" + m_Temporary, "JOBS=2"};
    }

    pid_t StartScript()
    {
        return Spawn({"/bin/bash", std::string(TALVERA_SOURCE_DIR) + "/scripts/run.sh", "-d"}, ScriptOutput(),
                     ScriptErrors());
    }
    std::string ScriptOutput() const { return m_Folder / "run-output"; }
    std::string ScriptErrors() const { return m_Folder / "run-errors"; }

    std::string m_Temporary;
    std::string m_Demo;
};

TEST_F(RunScriptTest, WithoutAServerTheRunCommandStartsOneAndADemoUserLogsIn)
{
    const std::string& temporary = m_Temporary;
    const std::string output = ScriptOutput();
    const std::string errors = ScriptErrors();
    const pid_t script = StartScript();
    ASSERT_GT(script, 0);

    ASSERT_TRUE(WaitForText(output, "README.md says", kScriptStartTimeout, script))
        << ReadFile(output).value_or("") << ReadFile(errors).value_or("");
    const std::string printed = ReadFile(output).value_or("");
    std::smatch user;
    ASSERT_TRUE(std::regex_search(printed, user, std::regex("user name (\\S+) +password (\\S+)"))) << printed;
    EXPECT_TRUE(IsListening(kDemoAddress));

    // The configuration of the run lies beside the demo's copy of the client, never beside the
    // built program; the temporary folder holds the server's log for the run.
    EXPECT_EQ(DemoFolders(temporary).size(), 1u);
    const std::string client = m_Demo + "/client";
    EXPECT_NE(ReadFile(client + "/TalveraConfig.ini").value_or("").find(std::string("TalveraServer=") + kDemoAddress),
              std::string::npos);
    EXPECT_FALSE(Exists(std::string(TALVERA_BINARY_DIR) + "/app/TalveraConfig.ini"));
    // What lasts from run to run lies in the demo folder: the server's key, the client's log
    // folder, which the client finds beside its copy, and the alert sounds beside that copy.
    EXPECT_TRUE(Exists(m_Demo + "/server-key"));
    EXPECT_TRUE(std::filesystem::is_directory(client + "/Logs"));
    EXPECT_TRUE(std::filesystem::equivalent(client + "/Logs", m_Demo + "/Logs"));
    for (const char* sound : {"New.wav", "Received.wav", "Buzz.wav", "Online.wav"})
        EXPECT_TRUE(Exists(client + "/Sounds/" + sound)) << sound;

    ASSERT_NO_FATAL_FAILURE(LogIn(user[1], user[2]));
    // Only a login the server accepted stores the user as the last one.
    EXPECT_TRUE(WaitForText(UserStore(), "LastLoginUser=" + user[1].str(), kStartTimeout)) << ReadFile(errors).value_or("");

    ::kill(script, SIGTERM);
    EXPECT_EQ(WaitForExit(script, kExitTimeout), std::optional<int>(0)) << ReadFile(errors).value_or("");
    EXPECT_FALSE(IsListening(kDemoAddress)) << "the server stops with the client";
    EXPECT_TRUE(DemoFolders(temporary).empty());
    EXPECT_EQ(ProgramErrors(errors), "");
    // The alert settings keep the path of each sound: it still names the file for the next run.
    const std::string newConversation = client + "/Sounds/New.wav";
    EXPECT_NE(ReadFile(UserStore()).value_or("").find("Sound=" + newConversation), std::string::npos);
    EXPECT_TRUE(Exists(newConversation));
}

TEST_F(RunScriptTest, AServerStoredByTheUserIsLeftAlone)
{
    struct Case {
        const char* stored; // "TalveraServer" in the user's settings
        bool demo;
    };
    const Case kCases[] = {
        {"login.example.invalid", false},
        // What Server Setup saves during a demo run is the demo's own server.
        {kDemoAddress.c_str(), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        WriteUserStore(std::string("TalveraServer=") + c.stored + "\n[alex]\nTalveraServer=ignored\n");
        const pid_t script = StartScript();
        ASSERT_GT(script, 0);
        ASSERT_TRUE(WaitForWindow(kLoginTitle, kScriptStartTimeout, script)) << ReadFile(ScriptErrors()).value_or("");
        EXPECT_EQ(IsListening(kDemoAddress), c.demo);
        EXPECT_EQ(DemoFolders(m_Temporary).size(), c.demo ? 1u : 0u);
        EXPECT_EQ(ReadFile(ScriptOutput()).value_or("").find("demo users") != std::string::npos, c.demo);
        ::kill(script, SIGTERM);
        EXPECT_EQ(WaitForExit(script, kExitTimeout), std::optional<int>(0)) << ReadFile(ScriptErrors()).value_or("");
        EXPECT_FALSE(IsListening(kDemoAddress));
    }
}

} // namespace
