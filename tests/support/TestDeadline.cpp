/*
 * Ends the whole program when a test outlasts its bound. Start launches a watcher thread that
 * sleeps until Stop wakes it or the end time comes, and Note replaces the text its failure message
 * shows.
 */
#include "support/TestDeadline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace TestSupport {

void CTestDeadline::Start(std::chrono::seconds bound)
{
    // Joins any earlier watcher first, since assigning to a joinable std::thread terminates the
    // program.
    Stop();
    std::string test = "a test";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stopped = false;
        m_Waiting = "nothing yet";
    }
    m_Thread = std::thread(&CTestDeadline::Watch, this, std::chrono::steady_clock::now() + bound, bound, test);
}

void CTestDeadline::Note(std::string waiting)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Waiting = std::move(waiting);
}

void CTestDeadline::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The lock is released before the join, because the watcher must retake it to leave its
        // wait.
        m_Stopped = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}

void CTestDeadline::Watch(std::chrono::steady_clock::time_point end, std::chrono::seconds bound, std::string test)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The predicate covers spurious wake-ups and a Stop that came before the wait began.
    if (m_Wake.wait_until(lock, end, [this] { return m_Stopped; }))
        return;
    // The main thread is held: nothing of the test can report any more, so the program ends here.
    std::fprintf(stderr, "\n[  FAILED  ] %s ran past its bound of %lld s; it waited for: %s\n", test.c_str(),
                 static_cast<long long>(bound.count()), m_Waiting.c_str());
    // std::_Exit need not flush stdio buffers, so both streams are flushed first.
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
}

} // namespace TestSupport
