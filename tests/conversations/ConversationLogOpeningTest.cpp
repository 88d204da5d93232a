/*
 * Checks how a conversation log is opened: with the desktop's default application, with a program
 * from the preferences, or in the viewer window. The fixture swaps in a recording launcher, a
 * fixed clock and an error handler that collects texts, so nothing is started or shown. A log has
 * to be written before it can be opened, which is why most tests call LogSomething first; a
 * missing file is a result of its own. The later tests go through the installed services instead
 * of calling the opening functions directly.
 */
#include "conversations/ConversationLogOpening.h"

#include "LogTestSupport.h"
#include "contacts/ContactWindowServices.h"
#include "core/AccountServices.h"
#include "core/ErrorMessage.h"
#include "core/HelpersPreferences.h"
#include "support/FakeLauncher.h"

#include <gtest/gtest.h>

#include <vector>

using namespace LogTest;

namespace {

class LogOpeningTest : public ::testing::Test
{
protected:
    // The scope refers to m_Launcher, so m_Launcher has to stay declared before it. While the
    // scope lives, code that is given no launcher reaches this one.
    LogOpeningTest() : m_LauncherScope(m_Launcher), m_Clock(Moment(2009, 10, 27))
    {
        // Caption and text are joined with "|", so one string comparison covers both.
        m_PreviousErrors = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Errors.push_back((caption + "|" + text).utf8_string());
        });
        // Kept as a copy because a test replaces the entry that shows the viewer.
        m_PreviousViewer = GetLogViewerWindows();
        m_Bob = m_Log.AddContact("bob", 1001, "Bob");
        InstallConversationLogServices();
    }
    // The error handler captures this, so the previous one must be back before the members are
    // destroyed.
    ~LogOpeningTest() override
    {
        SetErrorMessageHandler(m_PreviousErrors);
        GetLogViewerWindows() = m_PreviousViewer;
    }

    CHelpersPreferences& Helpers() { return m_Log.Account().GetPreferences().m_Helpers; }
    // The file is named after the username "bob", not the alias "Bob".
    std::string BobsLog() const { return m_Log.Folder() / "alice/user/bob.txt"; }
    void LogSomething()
    {
        LogConversationMessage(m_Log.Account(), *m_Bob, "hello", Moment(2009, 10, 27), 1, "alice", ELogDirection::Sent);
    }

    CFakeLauncher m_Launcher;
    CFakeLauncher::CScope m_LauncherScope;
    CFixedLogClock m_Clock;
    CLogAccount m_Log;
    ContactPtr m_Bob;
    std::vector<std::string> m_Errors;
    CErrorMessageHandler m_PreviousErrors;
    CLogViewerWindows m_PreviousViewer;
};

} // namespace

TEST_F(LogOpeningTest, OutsideViewerByHelperPreferences)
{
    LogSomething();
    struct Case
    {
        const char* m_Name;
        bool m_SystemViewer;
        wxString m_Program;
        bool m_Fails;
        ELogOpenResult m_Expected;
    };
    const Case kCases[] = {
        {"the desktop's", true, "", false, ELogOpenResult::Opened},
        {"the desktop cannot", true, "", true, ELogOpenResult::DesktopRefused},
        {"a program", false, "/usr/bin/my viewer", false, ELogOpenResult::Opened},
        {"no program", false, "", false, ELogOpenResult::NoViewer},
        {"a program that does not start", false, "/gone/viewer", true, ELogOpenResult::ViewerUnusable},
    };
    for (const Case& c : kCases) {
        // A launcher for each row, so that its records begin empty. It is passed in directly and
        // m_Launcher is not used here.
        CFakeLauncher launcher;
        launcher.m_DefaultApplicationResult = !c.m_Fails;
        // In the row "the desktop cannot" this adds an empty name, which has no effect because
        // that row starts no program.
        if (c.m_Fails)
            launcher.m_FailingPrograms.push_back(c.m_Program);
        Helpers().m_LogViewerDefault = c.m_SystemViewer;
        Helpers().m_LogViewer = c.m_Program;
        EXPECT_EQ(OpenLogWith(Helpers(), BobsLog(), launcher), c.m_Expected) << c.m_Name;
        if (c.m_SystemViewer) {
            // The attempt is recorded even when the desktop refuses, so the rows that fail are
            // checked in the same way. The same holds for programs that do not start.
            EXPECT_EQ(launcher.m_OpenedWithDefault, std::vector<wxString>{wxString::FromUTF8(BobsLog())}) << c.m_Name;
            EXPECT_TRUE(launcher.m_StartedPrograms.empty()) << c.m_Name;
        } else if (!c.m_Program.empty()) {
            // One argument for the path, however many blanks or quotes it holds.
            const CArgumentVector expected{c.m_Program, wxString::FromUTF8(BobsLog())};
            EXPECT_EQ(launcher.m_StartedPrograms, std::vector<CArgumentVector>{expected}) << c.m_Name;
        } else {
            EXPECT_TRUE(launcher.m_StartedPrograms.empty()) << c.m_Name;
        }
    }
    // This launcher refuses nothing, so the result comes from the absent file alone, and no viewer
    // is tried.
    CFakeLauncher launcher;
    EXPECT_EQ(OpenLogWith(Helpers(), m_Log.Folder() / "alice/user/nobody.txt", launcher), ELogOpenResult::Missing);
    EXPECT_TRUE(launcher.m_StartedPrograms.empty() && launcher.m_OpenedWithDefault.empty());
}

TEST_F(LogOpeningTest, FailuresAreToldInErrorBoxes)
{
    Helpers().m_LogViewerDefault = false;
    Helpers().m_LogViewer = "";
    // Neither the log nor a viewer exists at this point. The first box is about the file, which
    // shows that the file is checked before the viewer.
    OpenLogInViewer(m_Log.Account(), BobsLog(), nullptr);
    LogSomething();
    OpenLogInViewer(m_Log.Account(), BobsLog(), nullptr);
    Helpers().m_LogViewer = "/gone/viewer";
    // The preference now names a program, so the third box comes from the failed start and not
    // from an empty setting.
    m_Launcher.m_FailingPrograms.push_back("/gone/viewer");
    OpenLogInViewer(m_Log.Account(), BobsLog(), nullptr);

    ASSERT_EQ(m_Errors.size(), 3u);
    EXPECT_EQ(m_Errors[0], "Error: Log File Does Not Exist|Sorry, but the log file does not exist. Has anything been "
                           "logged yet?");
    EXPECT_EQ(m_Errors[1], "Error: Helper Program Missing|You have not defined what program to use as your log "
                           "viewer.  Please specify a log viewer from the Helper preferences page.");
    EXPECT_EQ(m_Errors[2], "Error: Helper Program Missing|The log viewer that you specified no longer exists or "
                           "cannot be used in this way.  Please specify a different log viewer from the Helper "
                           "preferences page.");
}

TEST_F(LogOpeningTest, ViewingAContactsLog)
{
    LogSomething();
    Helpers().m_LogViewerDefault = true;
    std::vector<std::string> viewers;
    GetLogViewerWindows().m_ShowLogViewer = [&](CClientCore&, wxWindow*, const std::string& alias) {
        viewers.push_back(alias);
    };
    // A reference to the installed service, which reads the preferences and the viewer entry at
    // each call; the changes below therefore take effect without installing again.
    const auto& view = GetContactWindowServices().m_ViewConversationLog;
    ASSERT_TRUE(view);

    Helpers().m_UseTextForLogs = false;
    view(m_Log.Account(), m_Bob, nullptr);
    // The viewer window is asked for by alias, whereas the text log is found by username.
    EXPECT_EQ(viewers, std::vector<std::string>{"Bob"});
    EXPECT_TRUE(m_Launcher.m_OpenedWithDefault.empty());

    Helpers().m_UseTextForLogs = true;
    view(m_Log.Account(), m_Bob, nullptr);
    EXPECT_EQ(m_Launcher.m_OpenedWithDefault, std::vector<wxString>{wxString::FromUTF8(BobsLog())});

    // Until the viewer window is installed the text log opens outside.
    GetLogViewerWindows().m_ShowLogViewer = nullptr;
    Helpers().m_UseTextForLogs = false;
    view(m_Log.Account(), m_Bob, nullptr);
    // The desktop's list grew from one to two while the viewer's stayed at one, so the call fell
    // back to the text file.
    EXPECT_EQ(m_Launcher.m_OpenedWithDefault.size(), 2u);
    EXPECT_EQ(viewers.size(), 1u);
    EXPECT_TRUE(m_Errors.empty());
}

TEST_F(LogOpeningTest, EventLogOpensOnlyForALoggedInAccount)
{
    const auto& open = GetAccountServices().m_OpenLogInViewer;
    ASSERT_TRUE(open);
    // No session registers this account: nothing opens, nothing is shown.
    open(m_Log.Account().GetUserId(), wxString::FromUTF8(BobsLog()), nullptr);
    // Bob's log is not written in this test either. The empty error list shows that not even the
    // box for a missing file is reached.
    EXPECT_TRUE(m_Launcher.m_OpenedWithDefault.empty());
    EXPECT_TRUE(m_Errors.empty());
}
