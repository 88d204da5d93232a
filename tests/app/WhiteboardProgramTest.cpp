// The whiteboard in the running program, reached by keyboard alone as a person would: from a
// conference window that robin opens with Ctrl-R (Ctrl-B opens its whiteboard, Alt-F4 hides it),
// and between two users of one program: sam logs in, a second start of the program brings the
// login window back for robin, robin opens the conversation with Sam from the contact list, says
// hello (which connects them directly), opens its whiteboard with Ctrl-B and pastes a text there
// with Ctrl-V, copied in another window or by a clipboard tool while the whiteboard stays active;
// sam's whiteboard opens by itself with it ("WhiteboardOpenAuto").
#include "app/TwoUsersProgramTest.h"

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

class WhiteboardProgramTest : public TwoUsersProgramTest
{
protected:
    void SetUp() override
    {
        TwoUsersProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartServer(28));
        // No interface wizard on the first logins; sam's whiteboard opens by itself.
        WriteUserStore("[robin]\nUIPrompt=0\n[sam]\nUIPrompt=0\n[sam/Preferences/Chat Preferences]\n"
                       "WhiteboardOpenAuto=1\n");
    }

    // sam and robin log in, robin says hello to Sam (which connects them directly) and opens the
    // conversation's whiteboard.
    void OpenRobinsWhiteboardWithSam(pid_t pid)
    {
        ASSERT_NO_FATAL_FAILURE(LogInSam(pid));
        ASSERT_NO_FATAL_FAILURE(LogInRobinBesideSam(pid));
        ASSERT_NO_FATAL_FAILURE(SayHelloToSam(pid));
        ASSERT_TRUE(PressUntilShown(kConversation, "ctrl+b", kRobinsBoard, pid));
    }

    static constexpr const char* kRobinsBoard = "Sam (robin) - Whiteboard";
};

TEST_F(WhiteboardProgramTest, AConferenceWindowOpensItsWhiteboardWithCtrlB)
{
    const pid_t pid = StartProgram({"-d"});
    ASSERT_TRUE(WaitForService(pid));
    // Each Ctrl+R opens a window of its own: pressed once, when the main window takes it.
    ASSERT_NO_FATAL_FAILURE(LogInToMainWindow("robin", "copper-kettle", pid));
    ASSERT_TRUE(FocusWindow("robin"));
    ASSERT_TRUE(Key("ctrl+r"));
    ASSERT_TRUE(WaitForWindow("Create Conference (robin)", kWindowTimeout, pid));
    ASSERT_TRUE(FocusWindow("Create Conference (robin)"));
    ASSERT_TRUE(Type("Plans"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitForWindow("Plans (robin)", kWindowTimeout, pid));

    const std::string board = "Plans (robin) - Whiteboard";
    ASSERT_TRUE(PressUntilShown("Plans (robin)", "ctrl+b", board, pid));
    // Alt-F4 only hides a whiteboard; Ctrl-B brings it back.
    ASSERT_TRUE(FocusWindow("Plans (robin) - Whiteboard"));
    ASSERT_TRUE(Key("alt+F4"));
    EXPECT_TRUE(WaitForWindowToGo(board));
    EXPECT_TRUE(PressUntilShown("Plans (robin)", "ctrl+b", board, pid));
    ExpectCleanEnd(pid);
}

TEST_F(WhiteboardProgramTest, APastedTextReachesTheOtherUserOfTheProgram)
{
    if (const std::string why = WhyNoDirectConnection(); !why.empty())
        GTEST_SKIP() << why;
    const pid_t pid = StartProgram({"-d"});
    ASSERT_NO_FATAL_FAILURE(OpenRobinsWhiteboardWithSam(pid));
    // A text copied from the conversation's input box, pasted on the whiteboard.
    ASSERT_TRUE(FocusWindow("Sam (robin)"));
    ASSERT_TRUE(Type("Agenda"));
    ASSERT_TRUE(Key("ctrl+a"));
    ASSERT_TRUE(Key("ctrl+c"));
    ASSERT_TRUE(FocusWindow(kRobinsBoard));
    ASSERT_TRUE(Key("ctrl+v"));
    EXPECT_TRUE(WaitForWindow("robin (sam) - Whiteboard", kWindowTimeout, pid));
    ExpectCleanEnd(pid);
}

TEST_F(WhiteboardProgramTest, TextAToolCopiesWhileTheWhiteboardIsActiveIsPastedWithCtrlV)
{
    if (const std::string why = WhyNoDirectConnection(); !why.empty())
        GTEST_SKIP() << why;
    const pid_t pid = StartProgram({"-d"});
    ASSERT_NO_FATAL_FAILURE(OpenRobinsWhiteboardWithSam(pid));
    ASSERT_TRUE(FocusWindow(kRobinsBoard));
    // The whiteboard keeps the keyboard while a clipboard tool takes the clipboard.
    const std::string said = m_Folder / "clipboard-tool";
    const pid_t tool = Spawn({TALVERA_TEST_CLIPBOARD_PROGRAM, "Agenda"}, said);
    ASSERT_TRUE(WaitForText(said, "ready", kWindowTimeout, tool)) << ReadFile(said).value_or("");
    ASSERT_TRUE(Key("ctrl+v"));
    EXPECT_TRUE(WaitForWindow("robin (sam) - Whiteboard", kWindowTimeout, pid));
    ExpectCleanEnd(pid);
}

} // namespace
