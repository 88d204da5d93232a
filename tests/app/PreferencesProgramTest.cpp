// The Preferences window in the running program, reached as a user reaches it: File →
// "&Preferences..." (Ctrl+P) and Away → "Edit Messa&ges / Prefs..." (Ctrl+G) in the main window
// open the account's one window; "&Save" and Escape close it, and the settings are saved.
#include "app/ProgramTest.h"
#include "support/TestServer.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

const std::string kServerAddress = OwnLoopbackAddress(35);
constexpr char kUser[] = "robin";
constexpr char kPassword[] = "copper-kettle";
constexpr char kPreferencesTitle[] = "Preferences (robin)";
// The same for xdotool, which takes a pattern.
constexpr char kPreferencesPattern[] = "Preferences \\(robin\\)";

class PreferencesProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_Server.AddUser({kUser, kPassword, 1235, {}});
        ASSERT_TRUE(m_Server.Start(4038, kServerAddress)) << "port 4038 on " << kServerAddress << " is taken";
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"), "TalveraServer=" + kServerAddress +
                                                                    "\nServerPublicKey=" + m_Server.GetPublicKeyHex() +
                                                                    "\n"));
    }

    bool WaitForWindowToGo(const std::string& title)
    {
        const auto deadline = Clock::now() + kWindowTimeout;
        while (Clock::now() < deadline) {
            if (!IsWindowViewable(title))
                return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        return false;
    }

    TestSupport::CTestServer m_Server;
};

TEST_F(PreferencesProgramTest, TheMainWindowsMenusOpenTheWindowAndSaveAndEscapeCloseIt)
{
    // The first login's interface question stays away.
    WriteUserStore("[robin]\nUIPrompt=0\n");
    const pid_t pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    LogIn(kUser, kPassword);
    ASSERT_TRUE(WaitForWindow(kUser, 20s, pid)) << Output(pid);

    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+p"));
    ASSERT_TRUE(WaitForWindow(kPreferencesTitle, kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(kPreferencesPattern));
    ASSERT_TRUE(Key("alt+s"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));

    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(WaitForWindow(kPreferencesTitle, kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(kPreferencesPattern));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    EXPECT_TRUE(WaitForText(UserStore(), "[robin/Preferences/Status\\ Profile\\ Preferences]", 5s, pid))
        << ReadFile(UserStore()).value_or("<none>");

    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

} // namespace
