// The program's start: command line, single instance, where settings go, the autostart entry.
#include "app/ProgramTest.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

class StartupTest : public ProgramTest
{
};

// Rows run with and without a display because switches must be handled before one is opened. Help
// exits with 0 and prints on standard output; a bad option or stray argument exits with 2 and
// prints the usage on standard error. Thus "-h extra" gives 0, where "-d extra" gives 2.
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
        // Removing both variables leaves the program neither an X nor a Wayland display to find.
        const std::vector<std::string> unset =
            c.display ? std::vector<std::string>{} : std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY"};
        const pid_t pid = Spawn(arguments, output, errors, unset);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitForExit(pid), c.status);
        const std::string out = AppTest::ReadFile(output).value_or("");
        const std::string err = AppTest::ReadFile(errors).value_or("");
        // Swapped by the row, so one set of checks covers both streams: the usage stands on one,
        // and the other must be empty.
        const std::string& usage = c.usageOnStandardOutput ? out : err;
        const std::string& other = c.usageOnStandardOutput ? err : out;
        for (const char* line : {"--disable-dialup", "--disable-systray", "--disable-large-systray", "--help"})
            EXPECT_NE(usage.find(line), std::string::npos) << line << " in " << usage;
        EXPECT_EQ(usage.find("Windows"), std::string::npos) << usage;
        // "-d" is offered, but nothing is ever dialled here, and the help says so.
        EXPECT_NE(usage.find("Dial-up networking is not available on this system"), std::string::npos) << usage;
        EXPECT_EQ(other, "");
        // It never got as far as the single-instance lock or the service.
        EXPECT_FALSE(Exists(HomeFile(".talveralock")));
        EXPECT_FALSE(Exists(m_ServiceName));
    }
}

// Status 1 sets this failure apart from the usage error's 2. The message has only to exist; its
// wording is not checked.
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
    // Waiting for the service and then the login window lets start-up get that far before the
    // program is ended, so its messages are covered too.
    ASSERT_TRUE(WaitForService(pid));
    EXPECT_TRUE(WaitForWindow(kLoginTitle));
    ASSERT_EQ(Terminate(pid), 0);
    EXPECT_EQ(AppTest::ProgramErrors(errors), "");
}

// The login window is the evidence: the first copy starts with it hidden, so when it appears after
// the second copy has exited, the request must have reached the first.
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
    // With WNOHANG, waitpid returns 0 while the child still runs; had it exited, its process id
    // would come back.
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the first copy must keep running";
    EXPECT_EQ(Terminate(first), 0);
    EXPECT_FALSE(Exists(HomeFile(".talveralock")));
}

// With the service's file gone, the second copy can neither hand over nor run beside the first, so
// it shows its message and stays open.
TEST_F(StartupTest, UnreachableFirstCopyMakesTheSecondSayItIsAlreadyRunning)
{
    const pid_t first = StartProgram();
    ASSERT_TRUE(WaitForService(first));
    // The first copy still holds the lock but can no longer be reached.
    ASSERT_EQ(::unlink(m_ServiceName.c_str()), 0);
    const pid_t second = StartProgram();
    EXPECT_TRUE(WaitForWindow(kAlreadyRunningTitle));
    // An empty result means the process had not ended within 200 ms.
    EXPECT_FALSE(WaitForExit(second, 200ms).has_value());
}

// Each row prepares the files, runs the program once and looks for where it saved. WithProgram=1
// counts only at the top level: inside [Settings] it is ignored, and the settings go to the user
// store as if there were no installation file.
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
        // Files left by the row before would decide this one's outcome. For a missing file unlink
        // merely fails, which does not matter here.
        for (const std::string& path :
             {ProgramFile("Talvera.ini"), HomeFile("Talvera.ini"), UserStore(), ProgramFile("TalveraConfig.ini")})
            ::unlink(path.c_str());
        if (c.installation) {
            ASSERT_TRUE(AppTest::WriteFile(ProgramFile("TalveraConfig.ini"), *c.installation));
        }
        if (c.userStore)
            WriteUserStore(*c.userStore);

        const pid_t pid = StartProgram({"-d"});
        ASSERT_TRUE(WaitForService(pid));
        EXPECT_TRUE(WaitForWindow(kLoginTitle));
        ASSERT_EQ(Terminate(pid), 0) << Output(pid);

        const std::string expected = m_Folder / (std::string(c.folder) + c.written);
        const std::string text = AppTest::ReadFile(expected).value_or("<missing>");
        // None of the rows' own texts contains LoginX=, so finding it shows that the program saved
        // its settings here.
        EXPECT_NE(text.find("LoginX="), std::string::npos) << expected << ": " << text;
        // The other files may exist, as the user store does when it holds ForceFile=1, so the
        // check is for saved settings and not for a missing file.
        for (const std::string& other : {ProgramFile("Talvera.ini"), HomeFile("Talvera.ini"), UserStore()}) {
            if (other != expected) {
                EXPECT_EQ(AppTest::ReadFile(other).value_or("").find("LoginX="), std::string::npos) << other;
            }
        }
        // The installation file is only ever read.
        EXPECT_EQ(AppTest::ReadFile(ProgramFile("TalveraConfig.ini")), c.installation);
    }
}

// Nothing is ever dialled here, so "-d" changes nothing at all: Server Setup shows the same and
// saves the same (no dial-up choice is stored either way).
TEST_F(StartupTest, DisablingDialUpChangesNothingWhereNothingIsDialled)
{
    for (const std::vector<std::string>& switches : {std::vector<std::string>{}, std::vector<std::string>{"-d"}}) {
        SCOPED_TRACE(switches.empty() ? "without -d" : "with -d");
        WriteUserStore("StartShowLogin=1\n");
        const pid_t pid = StartProgram(switches);
        ASSERT_TRUE(WaitForService(pid));
        ASSERT_TRUE(WaitForWindow(kLoginTitle));
        ASSERT_TRUE(FocusWindow(kLoginTitle));
        // Alt+S does two things in this test: in the login window it opens Server Setup, and in
        // that dialog it saves. The focus has to move in between.
        ASSERT_TRUE(Key("alt+s"));
        ASSERT_TRUE(WaitForWindow("Talvera Setup"));
        ASSERT_TRUE(FocusWindow("Talvera Setup"));
        ASSERT_TRUE(Key("alt+s"));
        EXPECT_TRUE(WaitForWindowToGo("Talvera Setup")) << "Save closes the dialog";
        ASSERT_EQ(Terminate(pid), 0) << Output(pid);
        const std::string store = AppTest::ReadFile(UserStore()).value_or("<missing>");
        EXPECT_NE(store.find("TalveraServer="), std::string::npos) << "Server Setup saved: " << store;
        EXPECT_EQ(store.find("TRManageISP"), std::string::npos) << store;
    }
}

// The first run finds no entry and must leave none behind. The second finds one with an old path
// and must replace its Exec value with the program's own path.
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
    // Comparing the whole file shows that the other lines survive unchanged. The quotes keep a
    // path with spaces together as one argument.
    EXPECT_EQ(AppTest::ReadFile(entry),
              "[Desktop Entry]\nType=Application\nName=Talvera\nExec=\"" + m_Program + "\"\n");
}

} // namespace
