// The pages on conversations and attention in the running program, driven by keyboard as a user
// drives them: Away → "Edit Messa&ges / Prefs..." (Ctrl+G) opens the Preferences window on
// "Away / Idle", where a new away message is saved; from "&Preferences..." (Ctrl+P) the tree
// leads to "Conversation", "Fonts" (its font dialog), "Keys", "Alerts" and "Macros" (a new macro),
// and "&Save" writes what each page changed into the settings.
#include "app/PreferencesProgramFixture.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

class ConversationPreferencesProgramTest : public PreferencesProgramFixture
{
protected:
    ConversationPreferencesProgramTest() : PreferencesProgramFixture(43) {}

    // A small window that "&Add..." opened: the text, then the name below it, and "&Save". Tab
    // follows the window's order of focus, which the program sets in its idle time after it
    // showed the window; the text field's own menu, opened and closed, gives it that time (and
    // shows that the field has the keyboard).
    void SaveInWindow(const std::string& title, const std::string& text,
                      const std::string& name, pid_t pid)
    {
        ASSERT_TRUE(WaitForWindow(title, kWindowTimeout, pid));
        ASSERT_TRUE(PressUntilMenuShows(title, {"Menu"}, "the text field of \"" + title + "\" with the keyboard"));
        ASSERT_TRUE(FocusWindow(title));
        ASSERT_TRUE(Type(text));
        ASSERT_TRUE(Key("Tab"));
        ASSERT_TRUE(Type(name));
        ASSERT_TRUE(Key("alt+s"));
        ASSERT_TRUE(WaitForWindowToGo(title));
    }

};

TEST_F(ConversationPreferencesProgramTest, AwayOpensAwayIdleAndTheTreeLeadsToTheOtherPages)
{
    // The program's folders that the pages' defaults name: leaving a page whose folder is missing
    // asks for one.
    for (const char* folder : {"Logs", "Keys", "Themes"})
        ASSERT_EQ(::mkdir(ProgramFile(folder).c_str(), 0700), 0);
    pid_t pid = -1;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(pid));

    // "Away / Idle": the idle time hidden, and a new saved message.
    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(WaitForPreferencesWindow(pid));
    // The window opened on its first page and then switched to this one: its mnemonics wait for
    // the page's idle work, as on any page.
    ASSERT_TRUE(SettlePage());
    ASSERT_TRUE(Key("alt+i"));
    ASSERT_TRUE(Key("alt+a"));
    ASSERT_NO_FATAL_FAILURE(
        SaveInWindow("New Away Message (robin)", "Out to lunch", "Lunch", pid));
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    EXPECT_TRUE(WaitForText(UserStore(), "TellIdle=0", kWindowTimeout, pid))
        << ReadFile(UserStore()).value_or("<none>");
    EXPECT_TRUE(WaitForText(UserStore(), "Title=Lunch", kWindowTimeout, pid));

    // From "Basic / Quick" through the tree.
    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+p"));
    ASSERT_TRUE(WaitForPreferencesWindow(pid));
    // The tree is walked by arrow keys (Right shows the pages below a page): a letter would find a
    // page as well, but the tree takes letters that come within half a second of each other for
    // one name, and how soon the program sees a key shows nowhere.
    // "Conversation" (below "Encryption"): "Message timestamp:" off.
    ASSERT_TRUE(Keys({"Down", "Down"}));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(BackToTree());
    // "Fonts", the first page below "Conversation" (Right shows them): "Header Font..." opens the
    // font dialog.
    ASSERT_TRUE(Keys({"Right", "Down"}));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Keys({"Tab", "space"}));
    ASSERT_TRUE(WaitForWindow("Select Font", kWindowTimeout, pid));
    ASSERT_TRUE(FocusWindow("Select Font"));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo("Select Font"));
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("shift+Tab"));
    ASSERT_TRUE(BackToTree());
    // "Keys" (below "Contact Icons"): Enter inserts a newline.
    ASSERT_TRUE(Keys({"Down", "Down"}));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Key("Right"));
    ASSERT_TRUE(BackToTree());
    // "Alerts" (below "Voice" and "Logging"): "Enable sounds" off.
    ASSERT_TRUE(Keys({"Down", "Down", "Down"}));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(BackToTree());
    // "Macros" (below "Contact List", "File Transfer", "File Sharing", "Themes" and "Away / Idle"): a
    // new macro from the New Macro window.
    ASSERT_TRUE(Keys({"Down", "Down", "Down", "Down", "Down", "Down"}));
    ASSERT_TRUE(SettlePage());
    ASSERT_TRUE(Key("alt+a"));
    ASSERT_NO_FATAL_FAILURE(SaveInWindow("New Macro (robin)", "be right back", "brb", pid));
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("alt+s"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    for (const char* stored : {"TimestampEnabled=0", "EnterSends=0", "EnableSounds=0", "Name=brb"})
        EXPECT_TRUE(WaitForText(UserStore(), stored, kWindowTimeout, pid))
            << ReadFile(UserStore()).value_or("<none>");

    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

} // namespace
