// The program follows the machine's network. In a network namespace of the test's own, the
// user's copy logs in to the test server over a link with a default route. When the route goes,
// the account detaches (its event log says so); when a route comes back, the copy logs in again
// at once: long before the heartbeat (52 s) or the reconnect timer (120 s) would have noticed.
// Making namespaces needs root; elsewhere the test skips.
#include "app/PrivateNetworks.h"
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"

#include <arpa/inet.h>
#include <sys/stat.h>

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

constexpr std::int32_t kAliceId = 1401;
// Far below what the heartbeat and the reconnect timer take, far above the watch's settling.
constexpr auto kFollowBound = 25s;

class NetworkChangeProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!m_Networks.Make())
            GTEST_SKIP() << "no network namespaces can be made here (they need root)";
        ASSERT_TRUE(Route("add"));
        m_Server.AddUser({"alice", "amber-river", kAliceId, {}});
        m_Contacts.SetGroups(kAliceId, {"Friends"});
        bool started = false;
        ASSERT_TRUE(m_Networks.RunInside(0, [this, &started] {
            started = m_Push.Start(0, m_ServerAddress.c_str()) && m_Server.Start(4038, m_ServerAddress);
        }));
        ASSERT_TRUE(started) << "the servers cannot listen on " << m_ServerAddress;
        m_Contacts.SetPushService(&m_Push);
        TestSupport::LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        reply.PushAddress = ntohl(::inet_addr(m_ServerAddress.c_str()));
        m_Server.SetLoginReply(reply);
        m_Push.AllowSession(kAliceId, reply.SessionValue);
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"), "TalveraServer=" + m_ServerAddress +
                                                                    "\nServerPublicKey=" + m_Server.GetPublicKeyHex() + "\n"));
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        m_Contacts.SetPushService(nullptr);
        m_Push.Stop();
        m_Server.Stop();
    }

    // Adds or removes the default route of the program's network (through the other end).
    bool Route(const std::string& verb)
    {
        std::vector<std::string> command{"/usr/sbin/ip", "route", verb, "default"};
        if (verb == "add")
            command.insert(command.end(), {"via", CPrivateNetworks::Address(1), "dev", "talvera0"});
        const pid_t pid = Spawn(m_Networks.Inside(0, command), m_Folder / ("route-" + verb));
        return pid > 0 && WaitForExit(pid) == std::optional<int>(0);
    }

    int CountListFetches() const
    {
        int count = 0;
        for (const TestSupport::ReceivedHeader& header : m_Server.GetHeaders())
            count += header.Code == TestSupport::kTestRequestOnlineContacts && header.UserId == kAliceId;
        return count;
    }

    bool WaitForListFetches(int count, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (CountListFetches() < count) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(kPollInterval);
        }
        return true;
    }

    CPrivateNetworks m_Networks;
    const std::string m_ServerAddress = CPrivateNetworks::Address(0);
    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Contacts{m_Server};
    TestSupport::CTestPushServer m_Push;
};

} // namespace

TEST_F(NetworkChangeProgramTest, LosingTheDefaultRouteDetachesAndItsReturnLogsInAgain)
{
    const std::string logs = m_Folder / "logs";
    ASSERT_EQ(::mkdir(logs.c_str(), 0700), 0);
    WriteUserStore("[alice]\nUIPrompt=0\n[alice/Preferences/Logging Preferences]\nChatLocation=" + logs +
                   "\nLogEventsToDisk=1\n");
    const std::string events = logs + "/aliceEvents.txt";
    const std::string output = m_Folder / "output";
    const pid_t client = Spawn(m_Networks.Inside(0, {m_Program, "-s"}), output);
    ASSERT_GT(client, 0);
    m_Outputs[client] = output;
    ASSERT_TRUE(WaitForWindow(kLoginTitle, kStartTimeout, client));
    ASSERT_NO_FATAL_FAILURE(LogIn("alice", "amber-river"));
    ASSERT_TRUE(WaitForWindow("alice", kStartTimeout, client));
    ASSERT_TRUE(WaitForListFetches(1, kStartTimeout)) << "waited in vain for the login's contact list fetch\n"
                                                      << Output(client);

    ASSERT_TRUE(Route("del"));
    EXPECT_TRUE(WaitForText(events, "Detached from server", kFollowBound, client)) << ReadFile(events).value_or("");

    ASSERT_TRUE(Route("add"));
    EXPECT_TRUE(WaitForListFetches(2, kFollowBound))
        << "waited in vain for the list fetch of a new login\n" << ReadFile(events).value_or("") << Output(client);
    ExpectCleanEnd(client);
}
