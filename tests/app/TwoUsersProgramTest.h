#pragma once
// A program test with two users of one program, robin and sam, each the other's only contact in
// the group "Friends", on a test server at a loopback address of the test's own. sam logs in
// first, so that robin's list then holds sam's address; a second start of the program brings the
// login window back for robin, who opens his conversation with Sam from his contact list and says
// hello there, which connects them directly.
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

namespace AppTest {

class TwoUsersProgramTest : public ProgramTest
{
protected:
    static constexpr std::int32_t kRobin = 1301;
    static constexpr std::int32_t kSam = 1302;
    static constexpr char kConversation[] = "Sam (robin)";

    // The server on OwnLoopbackAddress(addressLast), named in the installation file beside the
    // program.
    void StartServer(int addressLast)
    {
        const std::string address = OwnLoopbackAddress(addressLast);
        m_Server.AddUser({"robin", "copper-kettle", kRobin, {}});
        m_Server.AddUser({"sam", "quiet-harbour", kSam, {}});
        m_Contacts.SetGroups(kRobin, {"Friends"});
        m_Contacts.SetContacts(kRobin, {{kSam, "sam", "Sam", 'D', 0, 0}});
        m_Contacts.SetGroups(kSam, {"Friends"});
        m_Contacts.SetContacts(kSam, {{kRobin, "robin", "robin", 'D', 0, 0}});
        ASSERT_TRUE(m_Server.Start(4038, address)) << "port 4038 on " << address << " is taken";
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"),
                              "TalveraServer=" + address + "\nServerPublicKey=" + m_Server.GetPublicKeyHex() + "\n"));
    }

    // sam logs in to the program just started; his main window takes the keys of its menus.
    void LogInSam(pid_t pid)
    {
        ASSERT_TRUE(WaitForService(pid));
        ASSERT_NO_FATAL_FAILURE(LogInToMainWindow("sam", "quiet-harbour", pid));
    }

    // A second start hands over to the running copy, which shows its login window again, still
    // holding sam's name; robin logs in there, and his main window shows. Its keys may still be
    // locked: for a test that answers a question over it first.
    void LogInRobinBesideSamUntilHisWindowShows(pid_t pid)
    {
        const pid_t second = StartProgram({"-d"});
        EXPECT_EQ(WaitForExit(second), std::optional<int>(0)) << "the second start to hand over\n" << Output(second);
        ASSERT_TRUE(FocusLoginWindow());
        ASSERT_TRUE(Key("ctrl+a"));
        ASSERT_TRUE(Type("robin"));
        ASSERT_TRUE(Key("Tab"));
        ASSERT_TRUE(Type("copper-kettle"));
        ASSERT_TRUE(Key("Return"));
        ASSERT_TRUE(WaitForWindow("robin", kStartTimeout, pid));
    }

    // As above, until robin's main window takes the keys of its menus.
    void LogInRobinBesideSam(pid_t pid)
    {
        ASSERT_NO_FATAL_FAILURE(LogInRobinBesideSamUntilHisWindowShows(pid));
        ASSERT_TRUE(WaitForUnlockedMainWindow("robin"));
    }

    // robin's contact list: the group, then Sam below it; Enter opens the conversation, where
    // robin says hello.
    void SayHelloToSam(pid_t pid)
    {
        ASSERT_TRUE(OpenConversationWithLastContact("robin", kConversation, pid));
        ASSERT_TRUE(FocusWindow(kConversation));
        ASSERT_TRUE(Type("hello"));
        ASSERT_TRUE(Key("Return"));
    }

    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Contacts{m_Server};
};

} // namespace AppTest
