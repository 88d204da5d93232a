#pragma once
// The running program with one user, robin, on a test server of the test's own at a loopback
// address of its own (its contact list served, so that the account stays logged in): the
// Preferences window's program tests.
#include "app/ProgramTest.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

class PreferencesProgramFixture : public AppTest::ProgramTest
{
protected:
    static constexpr char kUser[] = "robin";
    static constexpr char kPassword[] = "copper-kettle";
    static constexpr char kPreferencesTitle[] = "Preferences (robin)";

    // `addressByte` tells the tests' servers apart (AppTest::OwnLoopbackAddress).
    explicit PreferencesProgramFixture(int addressByte) : m_ServerAddress(AppTest::OwnLoopbackAddress(addressByte)) {}

    void SetUp() override
    {
        ProgramTest::SetUp();
        m_Server.AddUser({kUser, kPassword, 1235, {}});
        ASSERT_TRUE(m_Server.Start(4038, m_ServerAddress)) << "port 4038 on " << m_ServerAddress << " is taken";
        ASSERT_TRUE(AppTest::WriteFile(ProgramFile("TalveraConfig.ini"),
                                       "TalveraServer=" + m_ServerAddress +
                                           "\nServerPublicKey=" + m_Server.GetPublicKeyHex() + "\n"));
    }

    // Starts the program on the settings and logs robin in until his main window takes the keys
    // of its menus (Ctrl+P, Ctrl+G). The first login's interface question stays away.
    void StartLoggedIn(pid_t& pid, const std::string& settings = "[robin]\nUIPrompt=0\n")
    {
        WriteUserStore(settings);
        pid = StartProgram({"-d"});
        ASSERT_TRUE(WaitForService(pid));
        ASSERT_NO_FATAL_FAILURE(LogInToMainWindow(kUser, kPassword, pid));
    }

    // Waits for the Preferences window that a key just asked for and gives it the keyboard. The
    // window's order of Tab is set in the program's idle time after it showed the window, which
    // shows nowhere, and a Tab pressed before goes elsewhere. A menu of the main window, opened and
    // closed, gives the program that time with no key that depends on that order.
    ::testing::AssertionResult WaitForPreferencesWindow(pid_t pid)
    {
        if (::testing::AssertionResult shown = WaitForWindow(kPreferencesTitle, AppTest::kWindowTimeout, pid); !shown)
            return shown;
        if (::testing::AssertionResult idle =
                PressUntilMenuShows(kUser, {"alt+f"}, "the File menu of \"" + std::string(kUser) + "\" to open");
            !idle)
            return idle;
        return FocusWindow(kPreferencesTitle);
    }

    // The controls of a page just shown in the window take keys (Tab, their mnemonics) only once
    // the program has done its idle work after showing it, which shows nowhere. The window's
    // Import menu (two Tabs from the tree), opened and closed, gives it that time: while the menu
    // is open the program has nothing to do but wait for the key that closes it. Back to the tree
    // then.
    ::testing::AssertionResult SettlePage()
    {
        if (!Keys({"Tab", "Tab"}))
            return ::testing::AssertionFailure() << "xdotool failed to press Tab Tab";
        if (::testing::AssertionResult opened = OpenMenu("space"); !opened)
            return opened;
        if (::testing::AssertionResult closed = CloseMenu(); !closed)
            return closed;
        if (!Keys({"shift+Tab", "shift+Tab"}))
            return ::testing::AssertionFailure() << "xdotool failed to press Shift+Tab Shift+Tab";
        return ::testing::AssertionSuccess();
    }
    // From the tree into the first control of the page on show (past "Export...", "Import..." and
    // "&Save"), and back.
    ::testing::AssertionResult IntoPage()
    {
        if (::testing::AssertionResult settled = SettlePage(); !settled)
            return settled;
        if (!Keys({"Tab", "Tab", "Tab", "Tab"}))
            return ::testing::AssertionFailure() << "xdotool failed to press Tab four times";
        return ::testing::AssertionSuccess();
    }
    bool BackToTree() { return Keys({"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab"}); }

    std::string m_ServerAddress;
    TestSupport::CTestServer m_Server;
    // The main window fetches the (empty) contact list; without it the account logs off again.
    TestSupport::CTestContactService m_Contacts{m_Server};
};
