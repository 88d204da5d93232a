#pragma once
// The base of a call's two worker threads (the connect thread and the audio thread). A thread
// holds its session (a shared_ptr share) while it runs, so a session is freed only after both
// threads have returned and its window has let it go, whichever comes last. Threads reach the
// call window only through the session's notices, and the main thread only through posted work.
//
// Threads are joined, never detached: the program keeps every launched thread until it is
// joined. When its work returns, a thread asks the main thread to join it (ReapVoiceThreads); the
// join then waits only for the thread's last instructions, and the thread's share of the session
// is let go on the main thread. WaitForVoiceThreads (the end of the program, tests) joins too.
//
// Threads run at priority 70 (on wx's scale, normal being 50) when the system allows it; raising
// a thread's priority needs CAP_SYS_NICE on Linux, and without it they run at normal priority.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class CVoiceChatSession;

class CVoiceWorkerThread
{
public:
    explicit CVoiceWorkerThread(std::shared_ptr<CVoiceChatSession> session);
    virtual ~CVoiceWorkerThread();
    CVoiceWorkerThread(const CVoiceWorkerThread&) = delete;
    CVoiceWorkerThread& operator=(const CVoiceWorkerThread&) = delete;

    // Starts the thread, which the program keeps until it is joined; false (and the object is
    // gone) when the system would not start one.
    static bool Launch(std::unique_ptr<CVoiceWorkerThread> thread);

    bool HasReturned() const { return m_Returned.load(); }

protected:
    // The thread's work; its last step ends the call (End(false) or Finish).
    virtual void Run() = 0;
    CVoiceChatSession& Session() { return *m_Session; }

private:
    friend void ReapVoiceThreads();
    void Entry();

    std::shared_ptr<CVoiceChatSession> m_Session;
    std::thread m_Thread;
    std::atomic<bool> m_Returned{false};
};

// Worker threads of every call whose work has not returned yet.
int CountVoiceThreads();
// Joins and deletes the threads whose work has returned. Any thread but a voice worker.
void ReapVoiceThreads();
// Waits until no work runs or the bound passes, then joins what has returned; true when none
// runs. A thread still at work after the bound stays with the program (it is joined later).
bool WaitForVoiceThreads(std::chrono::milliseconds bound);
