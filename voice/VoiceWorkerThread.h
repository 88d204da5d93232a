#pragma once
// The base of a call's two worker threads (the connect thread and the audio thread). A thread
// is detached: it holds its session (a shared_ptr share) while it runs, deletes itself when its
// Run returns, and only then lets the session go, so a session is freed after both threads have
// returned and its window has let it go, whichever comes last. Threads reach the call window only
// through the session's notices, and the main thread only through posted work.
//
// Threads run at priority 70 (on wx's scale, normal being 50) when the system allows it; raising
// a thread's priority needs CAP_SYS_NICE on Linux, and without it they run at normal priority.
#include <chrono>
#include <memory>

class CVoiceChatSession;

class CVoiceWorkerThread
{
public:
    explicit CVoiceWorkerThread(std::shared_ptr<CVoiceChatSession> session);
    virtual ~CVoiceWorkerThread();
    CVoiceWorkerThread(const CVoiceWorkerThread&) = delete;
    CVoiceWorkerThread& operator=(const CVoiceWorkerThread&) = delete;

    // Starts the thread, which owns itself from then on; false (and the object is gone) when the
    // system would not start one.
    static bool Launch(std::unique_ptr<CVoiceWorkerThread> thread);

protected:
    // The thread's work; its last step ends the call (End(false) or Finish).
    virtual void Run() = 0;
    CVoiceChatSession& Session() { return *m_Session; }

private:
    void Entry();

    std::shared_ptr<CVoiceChatSession> m_Session;
};

// Worker threads of every call still running (their objects not yet deleted).
int CountVoiceThreads();
// Waits until none runs or the bound passes; true when none runs.
bool WaitForVoiceThreads(std::chrono::milliseconds bound);
