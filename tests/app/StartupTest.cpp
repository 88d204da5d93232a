// Starts the real program in a private world: a copy of it in a temporary folder (so that an
// installation file can sit beside it) and temporary home, configuration and runtime folders.
// Every program a test starts is killed when the test ends.
#include "core/RemoteControl.h"

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 20s;
constexpr auto kExitTimeout = 20s;
constexpr auto kWindowTimeout = 10s;
constexpr auto kPollInterval = 50ms;
constexpr char kLoginTitle[] = "Talvera";
constexpr char kAlreadyRunningTitle[] = "Error: Talvera Already Running";

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        for (const char* name : {"program", "home", "config", "run"})
            ASSERT_EQ(::mkdir((m_Folder / name).c_str(), 0700), 0);
        m_Program = m_Folder / "program/talvera";
        std::error_code error;
        std::filesystem::copy_file(TALVERA_PROGRAM, m_Program, error);
        ASSERT_FALSE(error) << error.message();
        ::chmod(m_Program.c_str(), 0700);
        m_ServiceName = BuildIpcServiceName(m_Folder / "run", wxGetUserId().utf8_string());
        ASSERT_FALSE(m_ServiceName.empty());
    }

    void TearDown() override
    {
        for (const pid_t pid : m_Started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::string ProgramFile(const std::string& name) const { return m_Folder / ("program/" + name); }
    std::string HomeFile(const std::string& name) const { return m_Folder / ("home/" + name); }
    std::string ConfigFile(const std::string& name) const { return m_Folder / ("config/" + name); }
    std::string UserStore() const { return ConfigFile("talvera/talvera.conf"); }

    void WriteUserStore(const std::string& text)
    {
        ::mkdir((m_Folder / "config/talvera").c_str(), 0700);
        ASSERT_TRUE(AppTest::WriteFile(UserStore(), text));
    }

    // Starts a program with an argument vector and the test's environment (less the variables
    // named in `unset`); its output goes to "<output>", its error output there too unless
    // "<errors>" is given.
    pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output, const std::string& errors = {},
                const std::vector<std::string>& unset = {})
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_RUNTIME_DIR" &&
                std::find(unset.begin(), unset.end(), name) == unset.end())
                environment.push_back(text);
        }
        environment.push_back("HOME=" + (m_Folder / "home"));
        environment.push_back("XDG_CONFIG_HOME=" + (m_Folder / "config"));
        environment.push_back("XDG_RUNTIME_DIR=" + (m_Folder / "run"));
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors.empty())
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int result = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0)
            return -1;
        m_Started.push_back(pid);
        return pid;
    }

    pid_t StartProgram(const std::vector<std::string>& switches = {})
    {
        std::vector<std::string> arguments{m_Program};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        const std::string output = m_Folder / ("output-" + std::to_string(m_Outputs.size()));
        const pid_t pid = Spawn(arguments, output);
        m_Outputs[pid] = output;
        return pid;
    }

    std::string Output(pid_t pid) const
    {
        const auto found = m_Outputs.find(pid);
        return found == m_Outputs.end() ? std::string() : AppTest::ReadFile(found->second).value_or("");
    }

    // The exit status, or nullopt when the program did not end in time (or ended by a signal).
    std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout = kExitTimeout)
    {
        const auto deadline = Clock::now() + timeout;
        do {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                m_Started.erase(std::remove(m_Started.begin(), m_Started.end(), pid), m_Started.end());
                if (WIFEXITED(status))
                    return WEXITSTATUS(status);
                return std::nullopt;
            }
            std::this_thread::sleep_for(kPollInterval);
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

    // Running program whose start-up has at least opened its remote-control service.
    bool WaitForService(pid_t pid)
    {
        const auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline) {
            if (Exists(m_ServiceName))
                return true;
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return false;
            std::this_thread::sleep_for(kPollInterval);
        }
        return false;
    }

    // Asks the X server whether a top-level window of that title is on screen.
    bool IsWindowViewable(const std::string& title)
    {
        const std::string output = m_Folder / "xwininfo";
        const pid_t pid = Spawn({"/usr/bin/xwininfo", "-name", title}, output);
        if (pid < 0 || !WaitForExit(pid, 5s))
            return false;
        return AppTest::ReadFile(output).value_or("").find("IsViewable") != std::string::npos;
    }

    bool WaitForWindow(const std::string& title, std::chrono::milliseconds timeout = kWindowTimeout)
    {
        const auto deadline = Clock::now() + timeout;
        do {
            if (IsWindowViewable(title))
                return true;
            std::this_thread::sleep_for(kPollInterval);
        } while (Clock::now() < deadline);
        return false;
    }

    // Ends a started program the way a desktop session does, so that it saves its settings.
    std::optional<int> Terminate(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        return WaitForExit(pid);
    }

    AppTest::CTempFolder m_Folder;
    std::string m_Program;
    std::string m_ServiceName;
    std::vector<pid_t> m_Started;
    std::map<pid_t, std::string> m_Outputs;
};

TEST_F(StartupTest, CommandLineIsReadBeforeTheWindowingSystemStarts)
{
    struct Case {
        std::vector<std::string> switches;
        bool display;
        int status;
        bool usageOnStandardOutput; // else on standard error
    };
    const Case kCases[] = {
        {{"-h"}, true, 0, true},
        {{"--help"}, true, 0, true},
        {{"-h"}, false, 0, true},
        {{"--help"}, false, 0, true},
        {{"-d", "-h"}, false, 0, true},
        {{"-x"}, true, 2, false},
        {{"--bogus"}, true, 2, false},
        {{"--bogus"}, false, 2, false},
        {{"-d", "extra"}, true, 2, false},
        {{"-h", "extra"}, false, 0, true}, // asking for help wins
    };
    for (const Case& c : kCases) {
        std::string name;
        for (const std::string& part : c.switches)
            name += part + " ";
        SCOPED_TRACE(name + (c.display ? "with a display" : "without a display"));
        std::vector<std::string> arguments{m_Program};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        const std::string output = m_Folder / "usage-out";
        const std::string errors = m_Folder / "usage-err";
        const std::vector<std::string> unset =
            c.display ? std::vector<std::string>{} : std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY"};
        const pid_t pid = Spawn(arguments, output, errors, unset);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitForExit(pid), c.status);
        const std::string out = AppTest::ReadFile(output).value_or("");
        const std::string err = AppTest::ReadFile(errors).value_or("");
        const std::string& usage = c.usageOnStandardOutput ? out : err;
        const std::string& other = c.usageOnStandardOutput ? err : out;
        for (const char* line : {"--disable-dialup", "--disable-systray", "--disable-large-systray", "--help"})
            EXPECT_NE(usage.find(line), std::string::npos) << line << " in " << usage;
        EXPECT_EQ(usage.find("Windows"), std::string::npos) << usage;
        EXPECT_EQ(other, "");
        // It never got as far as the single-instance lock or the service.
        EXPECT_FALSE(Exists(HomeFile(".talveralock")));
        EXPECT_FALSE(Exists(m_ServiceName));
    }
}

TEST_F(StartupTest, WithoutADisplayAPlainStartFailsWithAMessage)
{
    const std::string output = m_Folder / "plain-out";
    const std::string errors = m_Folder / "plain-err";
    const pid_t pid = Spawn({m_Program, "-d"}, output, errors, {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 1);
    EXPECT_NE(AppTest::ReadFile(errors).value_or(""), "");
}

TEST_F(StartupTest, ANormalRunWritesNothingToStandardError)
{
    const std::string output = m_Folder / "run-out";
    const std::string errors = m_Folder / "run-err";
    const pid_t pid = Spawn({m_Program, "-d"}, output, errors);
    ASSERT_TRUE(WaitForService(pid));
    EXPECT_TRUE(WaitForWindow(kLoginTitle));
    ASSERT_EQ(Terminate(pid), 0);
    EXPECT_EQ(AppTest::ReadFile(errors).value_or("<missing>"), "");
}

TEST_F(StartupTest, SecondStartHandsOverToTheFirstAndExits)
{
    WriteUserStore("StartShowLogin=0\n");
    const pid_t first = StartProgram();
    ASSERT_TRUE(WaitForService(first));
    // Asked not to show the login window at start, the first copy keeps it hidden.
    EXPECT_FALSE(WaitForWindow(kLoginTitle, 1500ms));

    const pid_t second = StartProgram({"-d"});
    EXPECT_EQ(WaitForExit(second), 0) << Output(second);
    EXPECT_TRUE(WaitForWindow(kLoginTitle));
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the first copy must keep running";
    EXPECT_EQ(Terminate(first), 0);
    EXPECT_FALSE(Exists(HomeFile(".talveralock")));
}

TEST_F(StartupTest, UnreachableFirstCopyMakesTheSecondSayItIsAlreadyRunning)
{
    const pid_t first = StartProgram();
    ASSERT_TRUE(WaitForService(first));
    // The first copy still holds the lock but can no longer be reached.
    ASSERT_EQ(::unlink(m_ServiceName.c_str()), 0);
    const pid_t second = StartProgram();
    EXPECT_TRUE(WaitForWindow(kAlreadyRunningTitle));
    EXPECT_FALSE(WaitForExit(second, 200ms).has_value());
}

TEST_F(StartupTest, SettingsGoWhereTheInstallationAndTheUserSay)
{
    struct Case {
        const char* name;
        std::optional<std::string> installation; // TalveraConfig.ini beside the program
        std::optional<std::string> userStore;
        const char* folder; // below the test's folder
        const char* written;
    };
    const Case kCases[] = {
        {"with program", std::string("WithProgram=1\n"), std::nullopt, "program/", "Talvera.ini"},
        {"with program wins over force file", std::string("WithProgram=1\n"), std::string("ForceFile=1\n"),
         "program/", "Talvera.ini"},
        {"force file", std::nullopt, std::string("ForceFile=1\n"), "home/", "Talvera.ini"},
        {"no installation file", std::nullopt, std::nullopt, "config/", "talvera/talvera.conf"},
        {"malformed installation file", std::string("=1\n[g]\n[g]\nWithProgram=yes\n\xff\xfe"), std::nullopt,
         "config/", "talvera/talvera.conf"},
        {"installation setting in a group", std::string("[Settings]\nWithProgram=1\n"), std::nullopt,
         "config/", "talvera/talvera.conf"},
        {"damaged user store", std::nullopt, std::string("=1\n[g]\n[g]\nForceFile=0\n"), "config/",
         "talvera/talvera.conf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const std::string& path :
             {ProgramFile("Talvera.ini"), HomeFile("Talvera.ini"), UserStore(), ProgramFile("TalveraConfig.ini")})
            ::unlink(path.c_str());
        if (c.installation) {
            ASSERT_TRUE(AppTest::WriteFile(ProgramFile("TalveraConfig.ini"), *c.installation));
        }
        if (c.userStore)
            WriteUserStore(*c.userStore);

        const pid_t pid = StartProgram({"-d"});
        ASSERT_TRUE(WaitForService(pid)) << Output(pid);
        EXPECT_TRUE(WaitForWindow(kLoginTitle));
        ASSERT_EQ(Terminate(pid), 0) << Output(pid);

        const std::string expected = m_Folder / (std::string(c.folder) + c.written);
        const std::string text = AppTest::ReadFile(expected).value_or("<missing>");
        EXPECT_NE(text.find("LoginX="), std::string::npos) << expected << ": " << text;
        for (const std::string& other : {ProgramFile("Talvera.ini"), HomeFile("Talvera.ini"), UserStore()}) {
            if (other != expected) {
                EXPECT_EQ(AppTest::ReadFile(other).value_or("").find("LoginX="), std::string::npos) << other;
            }
        }
        // The installation file is only ever read.
        EXPECT_EQ(AppTest::ReadFile(ProgramFile("TalveraConfig.ini")), c.installation);
    }
}

TEST_F(StartupTest, AutostartEntryFollowsTheProgramButIsNeverCreated)
{
    const std::string entry = ConfigFile("autostart/talvera.desktop");
    pid_t pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    ASSERT_EQ(Terminate(pid), 0);
    EXPECT_FALSE(Exists(entry));

    ::mkdir(ConfigFile("autostart").c_str(), 0700);
    ASSERT_TRUE(AppTest::WriteFile(entry, "[Desktop Entry]\nType=Application\nName=Talvera\nExec=/old/talvera\n"));
    pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    ASSERT_EQ(Terminate(pid), 0);
    EXPECT_EQ(AppTest::ReadFile(entry),
              "[Desktop Entry]\nType=Application\nName=Talvera\nExec=\"" + m_Program + "\"\n");
}

} // namespace
