// The login window as a new user meets it, driven by real keys and clicks: Escape that closes a
// menu or the user-name list closes nothing else (the program would end with the window), Escape
// on the window itself still closes it; and under a window manager the first login window is as
// tall as its controls need.
#include "app/ProgramTest.h"

#include <functional>

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

class FirstUseTest : public ProgramTest
{
protected:
    // Starts the program with two remembered users and waits for its login window.
    pid_t StartToLogin()
    {
        WriteUserStore("[_UserList]\nalex=\nsam=\n");
        const pid_t program = StartProgram();
        EXPECT_GT(program, 0);
        EXPECT_TRUE(WaitForWindow(kLoginTitle, kStartTimeout, program));
        EXPECT_TRUE(FocusWindow(kLoginTitle));
        return program;
    }
};

TEST_F(FirstUseTest, EscapeThatClosesAMenuOrTheUserListClosesNothingElse)
{
    const pid_t program = StartToLogin();
    const std::optional<std::array<int, 4>> login = WindowGeometry(kLoginTitle);
    ASSERT_TRUE(login);
    struct Case
    {
        const char* m_Name;
        std::function<bool()> m_Open;
    };
    const Case kCases[] = {
        // Without a window manager the window's top-left corner is its menu bar's.
        {"the File menu, opened with the mouse", [&] { return Click((*login)[0] + 15, (*login)[1] + 10); }},
        {"the Help menu, opened with the mouse", [&] { return Click((*login)[0] + 60, (*login)[1] + 10); }},
        {"the File menu, opened with Alt+F", [&] { return Key("alt+f"); }},
        {"the user-name list", [&] { return Key("alt+Down"); }},
    };
    // Each popup is opened twice: the second opening shows that the program still runs after the
    // first Escape, and has handled that key in full.
    for (const Case& c : kCases) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(c.m_Name) + (round ? ", again" : ""));
            ASSERT_TRUE(FocusWindow(kLoginTitle));
            ASSERT_TRUE(OpenMenuBy(c.m_Open)) << "the popup opens";
            ASSERT_TRUE(CloseMenu()) << "the popup closes";
            ASSERT_FALSE(HasEnded(program)) << Output(program);
            ASSERT_TRUE(IsWindowViewable(kLoginTitle));
        }
    }
    ASSERT_TRUE(IsWindowViewable(kLoginTitle));

    // Escape on the window itself still closes it, which ends a program with nobody logged in.
    ASSERT_TRUE(FocusWindow(kLoginTitle));
    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(WaitForExit(program), std::optional<int>(0));
}

// Under a window manager the first window of a run is sized before the manager's frame is known;
// the login window then lost a row ("Setup..." squashed into a sliver) and GTK said so.
TEST_F(FirstUseTest, TheFirstLoginWindowUnderAWindowManagerFitsItsControls)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "no window manager to run";
    const pid_t program = StartToLogin();
    // A menu opened and closed: the program has laid the window out and drawn it by then.
    ASSERT_TRUE(OpenMenu("alt+f"));
    ASSERT_TRUE(CloseMenu());
    ASSERT_TRUE(IsWindowViewable(kLoginTitle));
    EXPECT_EQ(Output(program).find("Negative content height"), std::string::npos) << Output(program);
    ASSERT_TRUE(FocusWindow(kLoginTitle));
    ASSERT_TRUE(Key("Escape"));
    EXPECT_EQ(WaitForExit(program), std::optional<int>(0));
}

} // namespace
