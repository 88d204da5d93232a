// The shared-files browser in the running program, by keyboard alone: logged in with sharing set
// in the settings, the contact list's context menu on a contact, "Get Shared File List...", and
// the contact's browser opens; Escape closes it; the conversation with the contact opens it again
// with Ctrl+G.
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

const std::string kServerAddress = OwnLoopbackAddress(39);
constexpr char kUser[] = "robin";
constexpr char kPassword[] = "copper-kettle";
constexpr std::int32_t kRobin = 1201;
constexpr std::int32_t kSam = 1202;
// Downs from the opened context menu to "Get Shared File List...": the sixth item.
constexpr int kItemsAboveSharedFiles = 6;
constexpr char kBrowserTitle[] = "Sam's Shared Files (robin)";
// The same for xdotool's search, which takes a regular expression.
constexpr char kBrowserPattern[] = "Sam's Shared Files \\(robin\\)";

class SharedFilesProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_Server.AddUser({kUser, kPassword, kRobin, {}});
        m_Server.AddUser({"sam", "quiet-harbour", kSam, {}});
        m_Contacts.SetGroups(kRobin, {"Friends"});
        m_Contacts.SetContacts(kRobin, {{kSam, "sam", "Sam", 'D', 0, 0}});
        TestSupport::ServerPresence online;
        online.Online = true;
        m_Contacts.SetPresence(kSam, online);
        ASSERT_TRUE(m_Server.Start(4038, kServerAddress)) << "port 4038 on " << kServerAddress << " is taken";
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"), "TalveraServer=" + kServerAddress +
                                                                    "\nServerPublicKey=" + m_Server.GetPublicKeyHex() +
                                                                    "\n"));
        ASSERT_EQ(::mkdir(HomeFile("Shared").c_str(), 0700), 0);
        // No interface wizard on the first login; the user shares a folder.
        WriteUserStore(std::string("[") + kUser + "]\nUIPrompt=0\n[" + kUser +
                       "/Preferences/File\\ Sharing\\ Preferences]\nDisableFileSharing=0\nEnableFileSharing=1\n"
                       "ShareFolder=" +
                       HomeFile("Shared") + "\n");
    }

    bool WaitUntilGone(const std::string& title)
    {
        const auto deadline = Clock::now() + kWindowTimeout;
        while (IsWindowViewable(title) && Clock::now() < deadline)
            std::this_thread::sleep_for(kPollInterval);
        return !IsWindowViewable(title);
    }

    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Contacts{m_Server};
};

TEST_F(SharedFilesProgramTest, TheContactMenuAndTheConversationOpenTheBrowserByKeyboard)
{
    const pid_t pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid)) << Output(pid);
    LogIn(kUser, kPassword);
    ASSERT_TRUE(WaitForWindow(kUser, 20s, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(kUser));
    // The group is selected first and the contact is the last item below it; one Down more than
    // needed, as the first key can come before the tree has the keyboard.
    ASSERT_TRUE(Key("Down"));
    ASSERT_TRUE(Key("Down"));
    ASSERT_TRUE(Key("Menu"));
    for (int i = 0; i < kItemsAboveSharedFiles; ++i)
        ASSERT_TRUE(Key("Down"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitForWindow(kBrowserTitle, kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(kBrowserPattern));
    ASSERT_TRUE(Key("Escape"));
    EXPECT_TRUE(WaitUntilGone(kBrowserTitle));

    // The conversation's Actions menu has it under Ctrl+G.
    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("Return"));
    const std::string conversation = std::string("Sam (") + kUser + ")";
    ASSERT_TRUE(WaitForWindow(conversation, kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(std::string("Sam \\(") + kUser + "\\)"));
    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(WaitForWindow(kBrowserTitle, kWindowTimeout, pid)) << Output(pid);

    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

} // namespace
