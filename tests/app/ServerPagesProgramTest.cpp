// The three server pages in the running program, reached as a user reaches them: File →
// "&Preferences..." (Ctrl+P), the tree's last items "Contacts", "Offline E-mail" and "Password"
// under "Server", driven by keyboard against the test server with its contact service. What the
// user sends is on the server afterwards, and the next start of the program logs in only with
// the new password.
#include "app/PreferencesProgramFixture.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

constexpr std::int32_t kRobin = 1235;
constexpr char kNewPassword[] = "silver-spoon-7";

class ServerPagesProgramTest : public PreferencesProgramFixture
{
protected:
    ServerPagesProgramTest() : PreferencesProgramFixture(37) {}

    // Opens the Preferences window from the main window (which takes Ctrl+P since StartLoggedIn)
    // and selects the page that lies `up` items above the tree's last one.
    void OpenPage(pid_t pid, int up)
    {
        ASSERT_TRUE(FocusWindow(kUser));
        ASSERT_TRUE(Key("ctrl+p"));
        ASSERT_TRUE(WaitForPreferencesWindow(pid));
        std::vector<std::string> keys{"End"};
        keys.insert(keys.end(), static_cast<std::size_t>(up), "Up");
        ASSERT_TRUE(Keys(keys));
    }
    // The page asked the server when it opened, and takes the keyboard once the answer is in; the
    // server closes each request once it has answered. The program reads the answer in its idle
    // time, which IntoPage gives it.
    void WaitForFetch(std::int32_t code, int before)
    {
        ASSERT_TRUE(WaitFor(
            [&] { return m_Server.CountHeaders(code) > before && m_Server.CountOpenConnections() == 0; }))
            << "waited in vain for the page's request " << code << " answered and closed" << ProgramOutputs();
    }
    // The Password page gives its current-password field the keyboard as it shows, which shows
    // nowhere; but the Menu key opens the field's own menu only once it has it (the tree has
    // none). Keys typed before would go to the tree.
    AssertionResult WaitForCurrentPasswordField()
    {
        return PressUntilMenuShows(kPreferencesTitle, {"Menu"}, "the current-password field with the keyboard");
    }
    void CloseWindow()
    {
        ASSERT_TRUE(FocusWindow(kPreferencesTitle));
        ASSERT_TRUE(Key("Escape"));
        ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    }
};

TEST_F(ServerPagesProgramTest, TheThreePagesSendWhatTheUserTypesAndTheNewPasswordIsTheOneThatLogsIn)
{
    pid_t pid = -1;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(pid));

    // Contacts: the add notification off, whitelist and super buddy on.
    ASSERT_NO_FATAL_FAILURE(OpenPage(pid, 0));
    ASSERT_NO_FATAL_FAILURE(WaitForFetch(1115, 0));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Keys({"space", "Tab", "space", "Tab", "space", "Tab", "space"}));
    ASSERT_TRUE(WaitFor([&] {
        const TestSupport::ServerContactSettings settings = m_Contacts.GetContactSettings(kRobin);
        return settings.SuperBuddy == 'Y' && settings.AddNotification == 'N' && settings.Whitelist;
    })) << "waited in vain for the contact settings on the server\n" << Output(pid);
    CloseWindow();

    // Offline E-mail: forwarding on, the three texts, sent.
    ASSERT_NO_FATAL_FAILURE(OpenPage(pid, 1));
    ASSERT_NO_FATAL_FAILURE(WaitForFetch(1113, 0));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Keys({"space", "Tab", "Tab", "Tab"}));
    ASSERT_TRUE(Type("robin@example.org"));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type("talvera@example.org"));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type("While you were out"));
    ASSERT_TRUE(Keys({"Tab", "Tab", "Tab", "space"}));
    ASSERT_TRUE(WaitFor([&] {
        const auto email = TestSupport::CTestContactService::DecodeOfflineEmail(m_Contacts.GetOfflineEmail(kRobin));
        return email.Enabled == 'Y' && email.Recipient == "robin@example.org" &&
               email.Sender == "talvera@example.org" && email.Subject == "While you were out";
    })) << "waited in vain for the offline e-mail settings on the server\n" << Output(pid);
    CloseWindow();

    // Password: the current one opens the new fields, the new one twice, "Send to Server".
    ASSERT_NO_FATAL_FAILURE(OpenPage(pid, 2));
    ASSERT_TRUE(WaitForCurrentPasswordField());
    ASSERT_TRUE(Type(kPassword));
    ASSERT_TRUE(Type(kNewPassword));
    // Tab follows the page's order of focus, which the program sets in its idle time after it
    // showed the page; the field's own menu, opened and closed, gives it that time.
    ASSERT_TRUE(OpenMenu("Menu"));
    ASSERT_TRUE(CloseMenu());
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type(kNewPassword));
    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(WaitFor([&] { return m_Server.GetUsers().front().Password == kNewPassword; }))
        << "waited in vain for the new password on the server\n" << Output(pid);
    CloseWindow();
    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);

    // The old password is refused, the new one logs in.
    WriteUserStore("[robin]\nUIPrompt=0\n");
    pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    ASSERT_NO_FATAL_FAILURE(LogIn(kUser, kPassword));
    ASSERT_TRUE(WaitForWindow("Authentication Error", kStartTimeout, pid));
    ASSERT_TRUE(FocusWindow("Authentication Error"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitForWindowToGo("Authentication Error"));
    EXPECT_FALSE(IsWindowViewable(kUser));
    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);

    WriteUserStore("[robin]\nUIPrompt=0\n");
    pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    ASSERT_NO_FATAL_FAILURE(LogIn(kUser, kNewPassword));
    ASSERT_TRUE(WaitForWindow(kUser, kStartTimeout, pid));
    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
}

} // namespace
