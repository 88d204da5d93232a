// The three server pages in the running program, reached as a user reaches them: File →
// "&Preferences..." (Ctrl+P), the tree's last items "Contacts", "Offline E-mail" and "Password"
// under "Server", driven by keyboard against the test server with its contact service. What the
// user sends is on the server afterwards, and the next start of the program logs in only with
// the new password.
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

const std::string kServerAddress = OwnLoopbackAddress(37);
constexpr std::int32_t kRobin = 1235;
constexpr char kUser[] = "robin";
constexpr char kPassword[] = "copper-kettle";
constexpr char kNewPassword[] = "silver-spoon-7";
constexpr char kPreferencesTitle[] = "Preferences (robin)";

class ServerPagesProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_Server.AddUser({kUser, kPassword, kRobin, {}});
        ASSERT_TRUE(m_Server.Start(4038, kServerAddress)) << "port 4038 on " << kServerAddress << " is taken";
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"), "TalveraServer=" + kServerAddress +
                                                                    "\nServerPublicKey=" + m_Server.GetPublicKeyHex() +
                                                                    "\n"));
    }

    template <class Condition>
    bool WaitFor(Condition condition, std::chrono::milliseconds timeout = kWindowTimeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (condition())
                return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        return condition();
    }
    bool WaitForWindowToGo(const std::string& title)
    {
        return WaitFor([&] { return !IsWindowViewable(title); });
    }

    // Opens the Preferences window from the main window and selects the page that lies `up` items
    // above the tree's last one.
    void OpenPage(pid_t pid, int up)
    {
        ASSERT_TRUE(FocusWindow(kUser));
        ASSERT_TRUE(Key("ctrl+p"));
        ASSERT_TRUE(WaitForWindow(kPreferencesTitle, kWindowTimeout, pid)) << Output(pid);
        ASSERT_TRUE(FocusWindow(kPreferencesTitle));
        ASSERT_TRUE(Key("End"));
        for (int i = 0; i < up; ++i)
            ASSERT_TRUE(Key("Up"));
    }
    // The page asked the server when it opened; the answer is given time to reach it.
    void WaitForFetch(std::int32_t code, int before)
    {
        ASSERT_TRUE(WaitFor([&] { return m_Server.CountHeaders(code) > before; }));
        std::this_thread::sleep_for(1s);
    }
    bool Keys(std::vector<std::string> keys)
    {
        keys.insert(keys.begin(), {"key", "--delay", "60"});
        return Xdotool(keys);
    }
    void CloseWindow()
    {
        ASSERT_TRUE(FocusWindow(kPreferencesTitle));
        ASSERT_TRUE(Key("Escape"));
        ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    }

    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Service{m_Server};
};

TEST_F(ServerPagesProgramTest, TheThreePagesSendWhatTheUserTypesAndTheNewPasswordIsTheOneThatLogsIn)
{
    // The first login's interface question stays away.
    WriteUserStore("[robin]\nUIPrompt=0\n");
    pid_t pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    LogIn(kUser, kPassword);
    ASSERT_TRUE(WaitForWindow(kUser, 20s, pid)) << Output(pid);

    // Contacts: the add notification off, whitelist and super buddy on.
    OpenPage(pid, 0);
    WaitForFetch(1115, 0);
    ASSERT_TRUE(Keys({"Tab", "Tab", "Tab", "Tab", "space", "Tab", "space", "Tab", "space", "Tab", "space"}));
    ASSERT_TRUE(WaitFor([&] {
        const TestSupport::ServerContactSettings settings = m_Service.GetContactSettings(kRobin);
        return settings.SuperBuddy == 'Y' && settings.AddNotification == 'N' && settings.Whitelist;
    })) << Output(pid);
    CloseWindow();

    // Offline E-mail: forwarding on, the three texts, sent.
    OpenPage(pid, 1);
    WaitForFetch(1113, 0);
    ASSERT_TRUE(Keys({"Tab", "Tab", "Tab", "Tab", "space", "Tab", "Tab", "Tab"}));
    ASSERT_TRUE(Type("robin@example.org"));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type("talvera@example.org"));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type("While you were out"));
    ASSERT_TRUE(Keys({"Tab", "Tab", "Tab", "space"}));
    ASSERT_TRUE(WaitFor([&] {
        const auto email = TestSupport::CTestContactService::DecodeOfflineEmail(m_Service.GetOfflineEmail(kRobin));
        return email.Enabled == 'Y' && email.Recipient == "robin@example.org" &&
               email.Sender == "talvera@example.org" && email.Subject == "While you were out";
    })) << Output(pid);
    CloseWindow();

    // Password: the current one opens the new fields, the new one twice, "Send to Server".
    OpenPage(pid, 2);
    ASSERT_TRUE(Type(kPassword));
    ASSERT_TRUE(Type(kNewPassword));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type(kNewPassword));
    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(WaitFor([&] { return m_Server.GetUsers().front().Password == kNewPassword; })) << Output(pid);
    CloseWindow();
    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);

    // The old password is refused, the new one logs in.
    WriteUserStore("[robin]\nUIPrompt=0\n");
    pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    LogIn(kUser, kPassword);
    ASSERT_TRUE(WaitForWindow("Authentication Error", 20s, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow("Authentication Error"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitForWindowToGo("Authentication Error"));
    EXPECT_FALSE(IsWindowViewable(kUser));
    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);

    WriteUserStore("[robin]\nUIPrompt=0\n");
    pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    LogIn(kUser, kNewPassword);
    ASSERT_TRUE(WaitForWindow(kUser, 20s, pid)) << Output(pid);
    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
}

} // namespace
