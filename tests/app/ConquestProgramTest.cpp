// A user starts a game of Conquest in the running program by keyboard alone: logged in, the
// contact list's context menu on a contact, "Play Conquest...", and the game window opens,
// waiting for the contact to join; Alt-F4 closes it again.
#include "app/OneContactProgramTest.h"

namespace {

using namespace AppTest;

// Downs from the opened context menu to "Play Conquest...": the tenth item.
constexpr int kItemsAboveConquest = 10;

class ConquestProgramTest : public OneContactProgramTest
{
protected:
    void SetUp() override
    {
        OneContactProgramTest::SetUp();
        StartServer(27);
    }
};

TEST_F(ConquestProgramTest, TheContactMenuOpensAGameByKeyboard)
{
    const pid_t pid = LogInAndChooseContactMenuItem(kItemsAboveConquest);
    ASSERT_FALSE(HasFailure());
    const std::string game = std::string("Conquest-Sam (") + kUser + ")";
    ASSERT_TRUE(WaitForWindow(game, kWindowTimeout, pid));

    ASSERT_TRUE(FocusWindow(game));
    ASSERT_TRUE(Key("alt+F4"));
    EXPECT_TRUE(WaitForWindowToGo(game));
    ExpectCleanEnd(pid);
}

} // namespace
