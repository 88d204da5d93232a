// Test entry point: a real wx application object (GUI, so window tests work under Xvfb).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {
// A wx assertion would open a modal dialog and hang the run under Xvfb: fail the test instead.
void ReportAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "wx assertion in " << func.utf8_str().data() << ": "
                                                  << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

// A long run's output is often seen only by its head and tail: the failed assertions are repeated
// at the end, where they are read.
class CFailureSummary : public ::testing::EmptyTestEventListener
{
public:
    // The test is noted here: asking the unit test for it from a result would wait on the lock
    // that the report holds.
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Current = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Current = "(outside a test)";
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        // A worker thread may report too.
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::string where = m_Current;
        where += std::string(" at ") + (result.file_name() ? result.file_name() : "?") + ":" +
                 std::to_string(result.line_number());
        std::string message = result.message();
        if (message.size() > 4000)
            message = message.substr(0, 4000) + " [...]";
        m_Failures.push_back(where + "\n" + message);
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        if (m_Failures.empty())
            return;
        std::fprintf(stdout, "\n[ FAILURES ] %zu failed assertion(s), repeated:\n", m_Failures.size());
        for (const std::string& failure : m_Failures)
            std::fprintf(stdout, "%s\n\n", failure.c_str());
        std::fflush(stdout);
    }

private:
    std::mutex m_Mutex;
    std::string m_Current = "(outside a test)";
    std::vector<std::string> m_Failures;
};
} // namespace

int main(int argc, char** argv)
{
    // A death test's child is this program started afresh, not a fork of a process whose other
    // threads (GLib's, the sound libraries', the sanitizers') may hold locks at that moment: the
    // child would wait on such a lock for ever. Set before the command line, which may override it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CFailureSummary);
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "wx could not start: run the tests under xvfb-run -a\n");
        return 2;
    }
    wxSetAssertHandler(ReportAssert);
    // The program registers every image handler at start-up; so do the tests.
    wxInitAllImageHandlers();
    // Diagnostics go to stderr, never to a modal log window.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
