// A call as a user starts it: two copies of the program, bob's and alice's, logged in to the
// test server with each other on their lists; alice chooses "Voice Chat..." on bob in her contact
// menu, or in her conversation with him. Her program asks his for the call over their direct
// connection, and his program takes the request down its invitation path. Both event logs
// (written to disk) say so. Two copies on one machine need the peer port: when another program
// holds it, the test is skipped.
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

const std::string kServerAddress = OwnLoopbackAddress(36);
constexpr std::int32_t kAliceId = 1301;
constexpr std::int32_t kBobId = 1302;

// Whether a program may listen on the peer port (every copy tries port 4137 on all addresses,
// and of two copies on one machine only the first gets it).
bool IsPeerPortFree()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(4137);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    ::close(fd);
    return free;
}

class VoiceCallProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!IsPeerPortFree())
            GTEST_SKIP() << "another program holds port 4137, which the copies of this test need";
        m_Server.AddUser({"alice", "amber-river", kAliceId, {}});
        m_Server.AddUser({"bob", "quiet-harbour", kBobId, {}});
        m_Contacts.SetGroups(kAliceId, {"Friends"});
        m_Contacts.SetContacts(kAliceId, {{kBobId, "bob", "Bob", 'D', 0, 0}});
        m_Contacts.SetGroups(kBobId, {"Friends"});
        m_Contacts.SetContacts(kBobId, {{kAliceId, "alice", "Alice", 'D', 0, 0}});
        ASSERT_TRUE(m_Push.Start());
        m_Contacts.SetPushService(&m_Push);
        TestSupport::LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        m_Server.SetLoginReply(reply);
        for (const std::int32_t id : {kAliceId, kBobId})
            m_Push.AllowSession(id, reply.SessionValue);
        ASSERT_TRUE(m_Server.Start(4038, kServerAddress)) << "port 4038 on " << kServerAddress << " is taken";
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"),
                              "TalveraServer=" + kServerAddress + "\nServerPublicKey=" + m_Server.GetPublicKeyHex() + "\n"));
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        m_Contacts.SetPushService(nullptr);
        m_Push.Stop();
        m_Server.Stop();
    }

    // A copy of the program in a world of its own (home, settings, runtime folder), logging its
    // events to disk. Bob's copy uses the test's own folders.
    pid_t StartCopy(const std::string& user)
    {
        const std::string prefix = user == "bob" ? "" : user + "-";
        const std::string home = m_Folder / (prefix + "home");
        const std::string config = m_Folder / (prefix + "config");
        const std::string run = m_Folder / (prefix + "run");
        const std::string logs = m_Folder / (user + "-logs");
        for (const std::string& folder : {home, config, run, config + "/talvera", logs})
            ::mkdir(folder.c_str(), 0700);
        // Not asked for the interface style at the first login.
        EXPECT_TRUE(WriteFile(config + "/talvera/talvera.conf",
                              "[" + user + "]\nUIPrompt=0\n[" + user + "/Preferences/Logging Preferences]\nChatLocation=" +
                                  logs + "\nLogEventsToDisk=1\n"));
        m_EventFiles[user] = logs + "/" + user + "Events.txt";
        const std::string output = m_Folder / ("output-" + user);
        const pid_t pid = Spawn({"/usr/bin/env", "HOME=" + home, "XDG_CONFIG_HOME=" + config, "XDG_RUNTIME_DIR=" + run,
                                 m_Program, "-d", "-s"},
                                output);
        m_Outputs[pid] = output;
        return pid;
    }

    // The user's program has asked the server which contacts are online: its list is up.
    bool WaitForContactList(std::int32_t userId)
    {
        const auto deadline = Clock::now() + 20s;
        do {
            for (const TestSupport::ReceivedHeader& header : m_Server.GetHeaders())
                if (header.Code == TestSupport::kTestRequestOnlineContacts && header.UserId == userId)
                    return true;
            std::this_thread::sleep_for(kPollInterval);
        } while (Clock::now() < deadline);
        return false;
    }

    bool WaitForEvent(const std::string& user, const std::string& text, pid_t writer,
                      std::chrono::milliseconds timeout = 20s)
    {
        return WaitForText(m_EventFiles[user], text, timeout, writer);
    }

    void ExpectCleanEnd(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        EXPECT_EQ(WaitForExit(pid, 10s), std::optional<int>(0)) << Output(pid);
        for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer", "ThreadSanitizer"})
            EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
    }

    // Bob's copy first: it takes the peer port, and alice's reaches him there. Both logged in
    // with their lists up.
    void StartBoth()
    {
        m_Bob = StartCopy("bob");
        ASSERT_TRUE(WaitForWindow(kLoginTitle, kWindowTimeout, m_Bob)) << Output(m_Bob);
        LogIn("bob", "quiet-harbour");
        ASSERT_TRUE(WaitForWindow("bob", 20s, m_Bob)) << Output(m_Bob);
        ASSERT_TRUE(WaitForContactList(kBobId)) << Output(m_Bob);
        m_Alice = StartCopy("alice");
        ASSERT_TRUE(WaitForWindow(kLoginTitle, kWindowTimeout, m_Alice)) << Output(m_Alice);
        LogIn("alice", "amber-river");
        ASSERT_TRUE(WaitForWindow("alice", 20s, m_Alice)) << Output(m_Alice);
        ASSERT_TRUE(WaitForContactList(kAliceId)) << Output(m_Alice);
    }

    // Bob is the only contact, below the group that the tree selects first.
    bool SelectBob() { return Key("Tab") && Key("Down"); }

    // The keys start a call from alice to bob: her program asks his, and his takes the request
    // down its invitation path; neither has a call window yet to show, so both event logs tell.
    // A key that comes before a menu is up is lost: the keys are tried again then.
    void ExpectCallRequested(const std::vector<std::string>& keys)
    {
        bool requested = false;
        for (int attempt = 0; attempt < 3 && !requested; ++attempt) {
            for (const std::string& key : keys)
                ASSERT_TRUE(Key(key));
            requested = WaitForEvent("alice", "Request voice chat", m_Alice, 5s);
            if (!requested) {
                ASSERT_TRUE(Key("Escape"));
            }
        }
        EXPECT_TRUE(requested) << ReadFile(m_EventFiles["alice"]).value_or("") << Output(m_Alice);
        EXPECT_TRUE(WaitForEvent("bob", "Voice chat requested", m_Bob)) << ReadFile(m_EventFiles["bob"]).value_or("");
        // Ending either program ends its side of the call with it.
        ExpectCleanEnd(m_Alice);
        ExpectCleanEnd(m_Bob);
    }

    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Contacts{m_Server};
    TestSupport::CTestPushServer m_Push;
    std::map<std::string, std::string> m_EventFiles;
    pid_t m_Alice = -1;
    pid_t m_Bob = -1;
};

TEST_F(VoiceCallProgramTest, VoiceChatFromTheContactMenuCallsTheOtherCopy)
{
    StartBoth();
    ASSERT_TRUE(FocusWindow("alice"));
    ASSERT_TRUE(SelectBob());
    // The menu key opens Bob's menu, where "V" is "&Voice Chat...".
    ExpectCallRequested({"Menu", "v"});
}

TEST_F(VoiceCallProgramTest, VoiceChatOfAConversationCallsTheOtherCopy)
{
    StartBoth();
    ASSERT_TRUE(FocusWindow("alice"));
    ASSERT_TRUE(SelectBob());
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitForWindow("Bob (alice)", kWindowTimeout, m_Alice)) << Output(m_Alice);
    ASSERT_TRUE(FocusWindow("Bob \\(alice\\)"));
    // "&Voice Chat...\tCtrl-J" of the conversation's menu.
    ExpectCallRequested({"ctrl+j"});
}

} // namespace
