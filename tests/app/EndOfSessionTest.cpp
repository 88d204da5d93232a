// The end of the desktop session (SIGTERM) with a modal window open, one kind of window at a
// time: the program must end its modal loops, save its settings and exit with status 0 within a
// few seconds, without a crash or a sanitizer report.
#include "app/ProgramTest.h"
#include "support/TestServer.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

// The client always uses port 4038: the server listens on an address of its own.
const std::string kServerAddress = OwnLoopbackAddress(25);
constexpr char kUser[] = "robin";
constexpr char kPassword[] = "copper-kettle";
// The program's own bound on its modal loops decides their end (status 0) from giving up on them
// (status 1); how long its exit then takes on a busy machine is no part of it. The wait for the
// exit only ends a program that hangs.
constexpr auto kEndBound = kExitTimeout;

class EndOfSessionTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_Server.AddUser({kUser, kPassword, 1201, {}});
        ASSERT_TRUE(m_Server.Start(4038, kServerAddress)) << "port 4038 on " << kServerAddress << " is taken";
    }

    void WriteInstallation(const std::string& server)
    {
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"),
                              "TalveraServer=" + server + "\nServerPublicKey=" + m_Server.GetPublicKeyHex() + "\n"));
    }

    // Ends the program as the desktop does and checks that it went cleanly.
    void ExpectCleanEnd(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        const std::optional<int> status = WaitForExit(pid, kEndBound);
        EXPECT_EQ(status, std::optional<int>(0)) << Output(pid);
        const std::string output = Output(pid);
        for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer", "munmap_chunk"})
            EXPECT_EQ(output.find(report), std::string::npos) << output;
        // The login window saved its place on the way out.
        EXPECT_NE(ReadFile(UserStore()).value_or("").find("LoginX="), std::string::npos);
    }

    enum class EOpen
    {
        LogIn,          // with the right password
        WrongPassword,
        ServerSetup,
        PromptOverSetup // the Override LAN IP prompt over Server Setup
    };

    // Opens a window from the login window with the keyboard.
    void Open(EOpen how)
    {
        switch (how) {
        case EOpen::LogIn:
            return LogIn(kUser, kPassword);
        case EOpen::WrongPassword:
            return LogIn(kUser, "wrong-password");
        case EOpen::ServerSetup:
        case EOpen::PromptOverSetup:
            ASSERT_TRUE(WaitForWindow(kLoginTitle));
            ASSERT_TRUE(FocusWindow(kLoginTitle));
            ASSERT_TRUE(Key("alt+s"));
            if (how == EOpen::ServerSetup)
                return;
            ASSERT_TRUE(WaitForWindow("Talvera Setup"));
            ASSERT_TRUE(FocusWindow("Talvera Setup"));
            ASSERT_TRUE(Key("alt+o"));
            return;
        }
    }

    TestSupport::CTestServer m_Server;
};

TEST_F(EndOfSessionTest, EachKindOfModalWindowEndsWithTheSession)
{
    struct Case {
        const char* name;
        const char* server; // the installation's login server
        EOpen open;
        const char* title;  // the modal window to see before the end
    };
    const Case kCases[] = {
        // A dialog of our own on the caller's stack, child of the login window.
        {"Server Unreachable", "login.invalid", EOpen::LogIn, "Talvera Server Unreachable"},
        // A native message box, opened while a socket event of the session is being handled.
        {"message box", kServerAddress.c_str(), EOpen::WrongPassword, "Authentication Error"},
        {"Server Setup", kServerAddress.c_str(), EOpen::ServerSetup, "Talvera Setup"},
        // A text prompt over a modal dialog: two nested loops.
        {"prompt over Server Setup", kServerAddress.c_str(), EOpen::PromptOverSetup,
         "Override Detected LAN IP Address"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ::unlink(UserStore().c_str());
        WriteInstallation(c.server);
        const pid_t pid = StartProgram({"-d"});
        ASSERT_TRUE(WaitForService(pid));
        Open(c.open);
        ASSERT_TRUE(WaitForWindow(c.title));
        ExpectCleanEnd(pid);
    }
}

TEST_F(EndOfSessionTest, AlreadyRunningBoxEndsWithTheSession)
{
    WriteInstallation(kServerAddress);
    const pid_t first = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(first));
    // The first copy holds the lock but can no longer be reached: the second says so in a box
    // before its event loop ever runs.
    ASSERT_EQ(::unlink(m_ServiceName.c_str()), 0);
    const pid_t second = StartProgram({"-d"});
    ASSERT_TRUE(WaitForWindow(kAlreadyRunningTitle));
    ::kill(second, SIGTERM);
    EXPECT_EQ(WaitForExit(second, kEndBound), std::optional<int>(1)) << Output(second);
    ExpectCleanEnd(first);
}

TEST_F(EndOfSessionTest, LoggedInClientEndsWithTheSession)
{
    WriteInstallation(kServerAddress);
    const pid_t pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    Open(EOpen::LogIn);
    ASSERT_TRUE(WaitForText(UserStore(), std::string("LastLoginUser=") + kUser, kStartTimeout));
    ExpectCleanEnd(pid);
    // Diagnostics of the login (the punch port, port mapping) stay off a normal run's output.
    EXPECT_EQ(Output(pid).find("Debug:"), std::string::npos) << Output(pid);
}

} // namespace
