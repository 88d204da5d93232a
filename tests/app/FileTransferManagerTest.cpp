// The File Transfer Manager in the running program: after a login, Ctrl+F in the main window
// shows the account's manager, and Escape hides it again (it stays for the next time).
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

const std::string kServerAddress = OwnLoopbackAddress(34);
constexpr char kUser[] = "robin";
constexpr char kPassword[] = "copper-kettle";
constexpr char kManagerTitle[] = "File Transfer Manager (robin)";

class FileTransferManagerTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_Server.AddUser({kUser, kPassword, 1201, {}});
        ASSERT_TRUE(m_Server.Start(4038, kServerAddress)) << "port 4038 on " << kServerAddress << " is taken";
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"),
                              "TalveraServer=" + kServerAddress + "\nServerPublicKey=" + m_Server.GetPublicKeyHex() +
                                  "\n"));
    }

    TestSupport::CTestServer m_Server;
    // Serves the contact list the login fetches: a fetch that fails logs the account off.
    TestSupport::CTestContactService m_Contacts{m_Server};
};

TEST_F(FileTransferManagerTest, LoggedInUserOpensTheManagerByKeyboard)
{
    const pid_t pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    ASSERT_NO_FATAL_FAILURE(LogIn(kUser, kPassword));
    // A first login asks for the interface style before the main window shows.
    ASSERT_TRUE(WaitForWindow("Interface Selection Wizard", kStartTimeout, pid));
    ASSERT_TRUE(FocusWindow("Interface Selection Wizard"));
    ASSERT_TRUE(Key("Return"));
    // Ctrl+F is pressed once the main window takes it.
    ASSERT_TRUE(WaitForMainWindow(kUser, pid));
    // Made hidden with the main window.
    EXPECT_FALSE(IsWindowViewable(kManagerTitle));

    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+f"));
    ASSERT_TRUE(WaitForWindow(kManagerTitle, kWindowTimeout, pid));
    ASSERT_TRUE(FocusWindow(kManagerTitle));
    ASSERT_TRUE(Key("Escape"));
    EXPECT_TRUE(WaitForWindowToGo(kManagerTitle));

    // Hidden, not gone: the command shows the same window again.
    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+f"));
    EXPECT_TRUE(WaitForWindow(kManagerTitle, kWindowTimeout, pid));
    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

} // namespace
