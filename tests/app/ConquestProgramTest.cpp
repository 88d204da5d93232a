// A user starts a game of Conquest in the running program by keyboard alone: logged in, the
// contact list's context menu on a contact, "Play Conquest...", and the game window opens,
// waiting for the contact to join; Alt-F4 closes it again.
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

const std::string kServerAddress = OwnLoopbackAddress(27);
constexpr char kUser[] = "robin";
constexpr char kPassword[] = "copper-kettle";
constexpr std::int32_t kRobin = 1201;
constexpr std::int32_t kSam = 1202;
// Downs from the opened context menu to "Play Conquest...": the tenth item.
constexpr int kItemsAboveConquest = 10;

class ConquestProgramTest : public ProgramTest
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
        // No interface wizard on the first login: the test goes straight to the contact list.
        WriteUserStore(std::string("[") + kUser + "]\nUIPrompt=0\n");
    }

    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Contacts{m_Server};
};

TEST_F(ConquestProgramTest, TheContactMenuOpensAGameByKeyboard)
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
    for (int i = 0; i < kItemsAboveConquest; ++i)
        ASSERT_TRUE(Key("Down"));
    ASSERT_TRUE(Key("Return"));
    const std::string game = std::string("Conquest-Sam (") + kUser + ")";
    ASSERT_TRUE(WaitForWindow(game, kWindowTimeout, pid)) << Output(pid);

    // The pattern of a window search is a regular expression.
    ASSERT_TRUE(FocusWindow(std::string("Conquest-Sam \\(") + kUser + "\\)"));
    ASSERT_TRUE(Key("alt+F4"));
    const auto deadline = Clock::now() + kWindowTimeout;
    while (IsWindowViewable(game) && Clock::now() < deadline)
        std::this_thread::sleep_for(kPollInterval);
    EXPECT_FALSE(IsWindowViewable(game));

    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

} // namespace
