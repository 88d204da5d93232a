// The Preferences window in the running program, reached as a user reaches it: File →
// "&Preferences..." (Ctrl+P) and Away → "Edit Messa&ges / Prefs..." (Ctrl+G) in the main window
// open the account's one window; "&Save" and Escape close it, and the settings are saved. Its
// client pages are walked through the tree by keyboard, each proven on show by its own "&Restore
// Defaults"; the Window Icons dialog opens from "Themes", and a conversation's icon menu opens the
// window on "Contact Icons".
#include "app/PreferencesProgramFixture.h"

#include <sys/stat.h>

#include <sstream>

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

class PreferencesProgramTest : public PreferencesProgramFixture
{
protected:
    PreferencesProgramTest() : PreferencesProgramFixture(35) {}

    // Logs robin in and opens his Preferences window with Ctrl+P once his main window takes it;
    // the window has the keyboard.
    void LogInAndOpenPreferences(pid_t& pid, const std::string& settings)
    {
        ASSERT_NO_FATAL_FAILURE(StartLoggedIn(pid, settings));
        ASSERT_TRUE(FocusWindow(kUser));
        ASSERT_TRUE(Key("ctrl+p"));
        ASSERT_TRUE(WaitForPreferencesWindow(pid));
    }
};

TEST_F(PreferencesProgramTest, TheMainWindowsMenusOpenTheWindowAndSaveAndEscapeCloseIt)
{
    pid_t pid = -1;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(pid));

    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+p"));
    ASSERT_TRUE(WaitForPreferencesWindow(pid));
    ASSERT_TRUE(Key("alt+s"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));

    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(WaitForPreferencesWindow(pid));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    EXPECT_TRUE(
        WaitForText(UserStore(), "[robin/Preferences/Status\\ Profile\\ Preferences]", kWindowTimeout, pid))
        << ReadFile(UserStore()).value_or("<none>");
    EXPECT_TRUE(IsWindowViewable(kUser)) << "the account is still logged in";

    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

TEST_F(PreferencesProgramTest, TheClientPagesAreInTheTreeAndTheIconMenuOpensContactIcons)
{
    m_Server.AddUser({"sam", "quiet-harbour", 1236, {}});
    // robin's list on the server holds sam.
    m_Contacts.SetGroups(1235, {"Contacts"});
    m_Contacts.SetContacts(1235, {{1236, "sam", "sam", 'D', 0}});
    m_Contacts.SetTimestamps(1235, 5000, 5000);
    // The program's folders that the pages' defaults name.
    for (const char* folder : {"Logs", "Keys", "Themes"})
        ASSERT_EQ(::mkdir(ProgramFile(folder).c_str(), 0700), 0);
    // Each page's group off its defaults; a page's "&Restore Defaults" puts back only its own.
    const std::string settings = "[robin]\nUIPrompt=0\n"
                   "[robin/Preferences/Chat\\ Preferences]\nGrouped=0\n"
                   "[robin/Preferences/Logging\\ Preferences]\nChatLocation=" + ProgramFile("Logs") +
                   "\nLogEventsToDisk=1\nChatTimestamp=XYZ\nMonolithicXML=1\n"
                   "[robin/Preferences/File\\ Transfer\\ Preferences]\nMaxUploads=9\n"
                   "[robin/Preferences/File\\ Sharing\\ Preferences]\nAllowNonContacts=1\n"
                   "[robin/Preferences/Helpers\\ Preferences]\nUseTextForLogs=1\n"
                   "[robin/Preferences/Contact\\ List\\ Client\\ Preferences]\nAutoAccept=1\n"
                   "[robin/Preferences/Buddy\\ Icons\\ Preferences]\nOnList=1\n"
                   "[robin/Preferences/Encryption\\ Preferences]\nKeyReceivedAlert=1\n"
                   "[robin/Preferences/Theme\\ Preferences]\nRandomTheme=1\n";
    pid_t pid = -1;
    LogInAndOpenPreferences(pid, settings);
    ASSERT_FALSE(HasFatalFailure());
    // "&Restore Defaults" on the page on show, answered Yes. It is the last control of the window:
    // Shift+Tab from the tree reaches it once the page has settled, Tab goes back to the tree (the
    // first).
    const auto restore = [&](const char* page) {
        ASSERT_TRUE(SettlePage()) << page;
        ASSERT_TRUE(Key("shift+Tab"));
        ASSERT_TRUE(Key("space"));
        ASSERT_TRUE(WaitForWindow("Are You Sure?", kWindowTimeout, pid)) << page;
        // Its "_Yes": Return would press the window's default "&Save" should it still have the keyboard.
        ASSERT_TRUE(FocusWindow("Are You Sure?"));
        ASSERT_TRUE(Key("alt+y"));
        ASSERT_TRUE(WaitForWindowToGo("Are You Sure?")) << page;
        ASSERT_TRUE(FocusWindow(kPreferencesTitle)) << page;
        ASSERT_TRUE(Key("Tab"));
    };
    // The tree opens on "Basic / Quick" with "Client" and "Server" expanded; Right expands an item.
    const struct
    {
        const char* Keys;
        const char* Page; // restored there, or null
    } kWalk[] = {
        {"Down", "Encryption"},   {"Down Right", nullptr},      {"Down", nullptr} /* Fonts */,
        {"Down", nullptr} /* Contact Icons, below */,            {"Down Down Down", "Logging"},
        {"Right Down", "Advanced"}, {"Down", "Formats"},        {"Down Down", "Contact List"},
        {"Down", "File Transfer"}, {"Down", "File Sharing"},    {"Down", "Themes"},
        {"Down Down Down", "Helpers"},
    };
    for (const auto& step : kWalk) {
        std::vector<std::string> keys;
        std::istringstream words(step.Keys);
        for (std::string word; words >> word;)
            keys.push_back(word);
        ASSERT_TRUE(Keys(keys));
        if (step.Page)
            restore(step.Page);
        if (step.Page && std::string(step.Page) == "Themes") {
            ASSERT_TRUE(Key("alt+w"));
            ASSERT_TRUE(WaitForWindow("Window Icons (robin)", kWindowTimeout, pid));
            ASSERT_TRUE(FocusWindow("Window Icons (robin)"));
            ASSERT_TRUE(Key("Escape"));
            ASSERT_TRUE(WaitForWindowToGo("Window Icons (robin)"));
            ASSERT_TRUE(FocusWindow(kPreferencesTitle));
        }
    }
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    for (const char* saved : {"LogEventsToDisk=0", "ChatTimestamp=[%N/%D/%y, %h:%M:%S %A]", "MonolithicXML=0",
                              "MaxUploads=4", "AllowNonContacts=0", "UseTextForLogs=0", "AutoAccept=0",
                              "KeyReceivedAlert=0", "RandomTheme=0"})
        EXPECT_TRUE(WaitForText(UserStore(), saved, kWindowTimeout, pid)) << ReadFile(UserStore()).value_or("");
    EXPECT_NE(ReadFile(UserStore()).value_or("").find("OnList=1"), std::string::npos);

    // A conversation with sam (a double click on him, the first contact of the list, once the list
    // has its rows), and its icon's menu: "Open contact icon preferences".
    ASSERT_TRUE(SelectLastContact(kUser));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", WindowId(kUser), "87", "104", "click", "--repeat", "2", "--delay",
                         "80", "1"}));
    ASSERT_TRUE(WaitForWindow("sam (robin)", kWindowTimeout, pid));
    // The icon stands at the top left of the conversation, below the menu and tool bars.
    ASSERT_TRUE(FocusWindow("sam (robin)"));
    ASSERT_TRUE(OpenMenuBy([this] {
        return Xdotool({"mousemove", "--window", WindowId("sam (robin)"), "37", "104", "click", "3"});
    }));
    ASSERT_TRUE(Keys({"Down", "Return"}));
    ASSERT_TRUE(WaitForPreferencesWindow(pid));
    restore("Contact Icons");
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    EXPECT_TRUE(WaitForText(UserStore(), "OnList=0", kWindowTimeout, pid)) << ReadFile(UserStore()).value_or("");

    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

} // namespace
