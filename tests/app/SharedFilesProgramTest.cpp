// The shared-files browser in the running program, by keyboard alone: logged in with sharing set
// in the settings, the contact list's context menu on a contact, "Get Shared File List...", and
// the contact's browser opens; Escape closes it; the conversation with the contact opens it again
// with Ctrl+G.
#include "app/OneContactProgramTest.h"

namespace {

using namespace AppTest;

// Downs from the opened context menu to "Get Shared File List...": the sixth item.
constexpr int kItemsAboveSharedFiles = 6;
constexpr char kBrowserTitle[] = "Sam's Shared Files (robin)";

class SharedFilesProgramTest : public OneContactProgramTest
{
protected:
    void SetUp() override
    {
        OneContactProgramTest::SetUp();
        ASSERT_EQ(::mkdir(HomeFile("Shared").c_str(), 0700), 0);
        StartServer(39, std::string("[") + kUser +
                            "/Preferences/File\\ Sharing\\ Preferences]\nDisableFileSharing=0\nEnableFileSharing=1\n"
                            "ShareFolder=" +
                            HomeFile("Shared") + "\n");
    }
};

TEST_F(SharedFilesProgramTest, TheContactMenuAndTheConversationOpenTheBrowserByKeyboard)
{
    const pid_t pid = LogInAndChooseContactMenuItem(kItemsAboveSharedFiles);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(WaitForWindow(kBrowserTitle, kWindowTimeout, pid));
    ASSERT_TRUE(FocusWindow(kBrowserTitle));
    ASSERT_TRUE(Key("Escape"));
    EXPECT_TRUE(WaitForWindowToGo(kBrowserTitle));

    // The conversation's Actions menu has it under Ctrl+G.
    const std::string conversation = std::string("Sam (") + kUser + ")";
    ASSERT_TRUE(OpenConversationWithLastContact(kUser, conversation, pid));
    ASSERT_TRUE(FocusWindow(conversation));
    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(WaitForWindow(kBrowserTitle, kWindowTimeout, pid));
    ExpectCleanEnd(pid);
}

} // namespace
