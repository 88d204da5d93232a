// The Preferences window in the running program, reached as a user reaches it: File →
// "&Preferences..." (Ctrl+P) and Away → "Edit Messa&ges / Prefs..." (Ctrl+G) in the main window
// open the account's one window; "&Save" and Escape close it, and the settings are saved.
#include "app/PreferencesProgramFixture.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

class PreferencesProgramTest : public PreferencesProgramFixture
{
protected:
    PreferencesProgramTest() : PreferencesProgramFixture(35) {}
};

TEST_F(PreferencesProgramTest, TheMainWindowsMenusOpenTheWindowAndSaveAndEscapeCloseIt)
{
    pid_t pid = -1;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(pid));

    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+p"));
    ASSERT_TRUE(WaitForWindow(kPreferencesTitle, kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("alt+s"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));

    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(WaitForWindow(kPreferencesTitle, kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    EXPECT_TRUE(WaitForText(UserStore(), "[robin/Preferences/Status\\ Profile\\ Preferences]", 5s, pid))
        << ReadFile(UserStore()).value_or("<none>");

    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

} // namespace
