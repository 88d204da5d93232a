#pragma once
// A program test whose user robin (1201) has one contact, Sam (user "sam", 1202), online in the
// group "Friends", on a test server at a loopback address of the test's own; the first login
// shows no interface wizard. A test logs in and picks an item of Sam's context menu by keyboard.
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

namespace AppTest {

class OneContactProgramTest : public ProgramTest
{
protected:
    static constexpr char kUser[] = "robin";
    static constexpr char kPassword[] = "copper-kettle";
    static constexpr std::int32_t kRobin = 1201;
    static constexpr std::int32_t kSam = 1202;

    // The server on OwnLoopbackAddress(addressLast); `settings` go into robin's node of the
    // settings store after "UIPrompt=0" (whole groups, each with its "[...]" line).
    void StartServer(int addressLast, const std::string& settings = std::string())
    {
        const std::string address = OwnLoopbackAddress(addressLast);
        m_Server.AddUser({kUser, kPassword, kRobin, {}});
        m_Server.AddUser({"sam", "quiet-harbour", kSam, {}});
        m_Contacts.SetGroups(kRobin, {"Friends"});
        m_Contacts.SetContacts(kRobin, {{kSam, "sam", "Sam", 'D', 0, 0}});
        TestSupport::ServerPresence online;
        online.Online = true;
        m_Contacts.SetPresence(kSam, online);
        ASSERT_TRUE(m_Server.Start(4038, address)) << "port 4038 on " << address << " is taken";
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"),
                              "TalveraServer=" + address + "\nServerPublicKey=" + m_Server.GetPublicKeyHex() + "\n"));
        WriteUserStore(std::string("[") + kUser + "]\nUIPrompt=0\n" + settings);
    }

    // Starts the program, logs robin in until his main window takes keys and chooses the item
    // `downs` Downs from the top of Sam's context menu in the main window (the menu skips disabled
    // items). The program's pid.
    pid_t LogInAndChooseContactMenuItem(int downs)
    {
        const pid_t pid = StartProgram({"-d"});
        EXPECT_TRUE(WaitForService(pid));
        LogIn(kUser, kPassword);
        if (AssertionResult shown = WaitForMainWindow(kUser, pid); !shown) {
            ADD_FAILURE() << shown.message();
            return pid;
        }
        // Sam is the last row, below his group; the keys after the menu key wait for his menu.
        AssertionResult opened = SelectLastContact(kUser);
        if (opened)
            opened = OpenMenu("Menu");
        if (!opened) {
            ADD_FAILURE() << "Sam's menu did not open: " << opened.message();
            return pid;
        }
        std::vector<std::string> keys(static_cast<std::size_t>(downs), "Down");
        keys.push_back("Return");
        EXPECT_TRUE(Keys(keys));
        return pid;
    }

    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Contacts{m_Server};
};

} // namespace AppTest
