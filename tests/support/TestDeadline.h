#pragma once
// A bound on a whole test, for what no pump's bound reaches: a main thread held by the code under
// test (a loop that never ends, a stream of events, a modal window, a worker that is never
// joined). Past the bound the test program ends at once, telling which test ran over and what it
// waited for last. A pump's own bound fails a test long before that; this one only keeps a hung
// test from running until the runner kills the whole program.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport {

class CTestDeadline
{
public:
    CTestDeadline() = default;
    CTestDeadline(const CTestDeadline&) = delete;
    CTestDeadline& operator=(const CTestDeadline&) = delete;
    ~CTestDeadline() { Stop(); }

    // Starts the watch of the running test (main thread).
    void Start(std::chrono::seconds bound);
    // What the test waits for now, and what it shows meanwhile: told if the bound passes.
    void Note(std::string waiting);
    // The test ended in time.
    void Stop();

private:
    void Watch(std::chrono::steady_clock::time_point end, std::chrono::seconds bound, std::string test);

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Stopped = true;
    std::string m_Waiting;
    std::thread m_Thread;
};

} // namespace TestSupport
