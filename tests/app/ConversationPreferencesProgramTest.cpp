// The pages on conversations and attention in the running program, driven by keyboard as a user
// drives them: Away → "Edit Messa&ges / Prefs..." (Ctrl+G) opens the Preferences window on
// "Away / Idle", where a new away message is saved; from "&Preferences..." (Ctrl+P) the tree
// leads to "Conversation", "Fonts" (its font dialog), "Keys", "Alerts" and "Macros" (a new macro),
// and "&Save" writes what each page changed into the settings.
#include "app/PreferencesProgramFixture.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

// The tree finds an item by the letters typed; a letter typed after this pause starts afresh.
constexpr auto kTreeSearchPause = 700ms;

class ConversationPreferencesProgramTest : public PreferencesProgramFixture
{
protected:
    ConversationPreferencesProgramTest() : PreferencesProgramFixture(43) {}

    // A small window that "&Add..." opened: the text, then the name below it, and "&Save".
    void SaveInWindow(const std::string& title, const std::string& text,
                      const std::string& name, pid_t pid)
    {
        ASSERT_TRUE(WaitForWindow(title, kWindowTimeout, pid)) << Output(pid);
        ASSERT_TRUE(FocusWindow(title));
        ASSERT_TRUE(Type(text));
        ASSERT_TRUE(Key("Tab"));
        ASSERT_TRUE(Type(name));
        ASSERT_TRUE(Key("alt+s"));
        ASSERT_TRUE(WaitForWindowToGo(title));
    }

    // Keys pressed one after the other.
    bool Keys(std::initializer_list<const char*> keys)
    {
        std::vector<std::string> arguments{"key"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        return Xdotool(arguments);
    }
    // From the tree into the page's first control, and back (past "Export...", "Import...", "&Save").
    bool IntoPage() { return Keys({"Tab", "Tab", "Tab", "Tab"}); }
    bool BackToTree() { return Keys({"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab"}); }
    // The next tree item beginning with the letter (after a pause, so that the tree does not take
    // it for the next letter of the name typed before). The pause after it lets the new page's
    // controls reach the screen: keys that come sooner pass controls that cannot take the focus yet.
    bool TreeItem(const char* letter)
    {
        std::this_thread::sleep_for(kTreeSearchPause);
        const bool pressed = Key(letter);
        std::this_thread::sleep_for(kTreeSearchPause);
        return pressed;
    }
};

TEST_F(ConversationPreferencesProgramTest, AwayOpensAwayIdleAndTheTreeLeadsToTheOtherPages)
{
    pid_t pid = -1;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(pid));

    // "Away / Idle": the idle time hidden, and a new saved message.
    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(WaitForWindow(kPreferencesTitle, kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("alt+i"));
    ASSERT_TRUE(Key("alt+a"));
    ASSERT_NO_FATAL_FAILURE(
        SaveInWindow("New Away Message (robin)", "Out to lunch", "Lunch", pid));
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    EXPECT_TRUE(WaitForText(UserStore(), "TellIdle=0", 5s, pid)) << ReadFile(UserStore()).value_or("<none>");
    EXPECT_TRUE(WaitForText(UserStore(), "Title=Lunch", 5s, pid));

    // From "Basic / Quick" through the tree.
    ASSERT_TRUE(FocusWindow(kUser));
    ASSERT_TRUE(Key("ctrl+p"));
    ASSERT_TRUE(WaitForWindow(kPreferencesTitle, kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    // "Conversation": "Message timestamp:" off.
    ASSERT_TRUE(TreeItem("c"));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(BackToTree());
    // "Fonts": "Header Font..." opens the font dialog.
    ASSERT_TRUE(TreeItem("f"));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Keys({"Tab", "space"}));
    ASSERT_TRUE(WaitForWindow("Select Font", kWindowTimeout, pid)) << Output(pid);
    ASSERT_TRUE(FocusWindow("Select Font"));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo("Select Font"));
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("shift+Tab"));
    ASSERT_TRUE(BackToTree());
    // "Keys": Enter inserts a newline.
    ASSERT_TRUE(TreeItem("k"));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Key("Right"));
    ASSERT_TRUE(BackToTree());
    // "Alerts" (after "Advanced" below "Logging"): "Enable sounds" off.
    ASSERT_TRUE(TreeItem("a"));
    ASSERT_TRUE(TreeItem("a"));
    ASSERT_TRUE(IntoPage());
    ASSERT_TRUE(Key("space"));
    ASSERT_TRUE(BackToTree());
    // "Macros": a new macro from the New Macro window.
    ASSERT_TRUE(TreeItem("m"));
    ASSERT_TRUE(Key("alt+a"));
    ASSERT_NO_FATAL_FAILURE(SaveInWindow("New Macro (robin)", "be right back", "brb", pid));
    ASSERT_TRUE(FocusWindow(kPreferencesTitle));
    ASSERT_TRUE(Key("alt+s"));
    ASSERT_TRUE(WaitForWindowToGo(kPreferencesTitle));
    for (const char* stored : {"TimestampEnabled=0", "EnterSends=0", "EnableSounds=0", "Name=brb"})
        EXPECT_TRUE(WaitForText(UserStore(), stored, 5s, pid)) << stored << "\n"
                                                               << ReadFile(UserStore()).value_or("<none>");

    EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
}

} // namespace
