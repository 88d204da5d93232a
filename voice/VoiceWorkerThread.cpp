#include "voice/VoiceWorkerThread.h"

#include "voice/VoiceChatSession.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// wx's priority 70 as a nice value (its scale maps 0..100 onto 19..-20).
constexpr int ThreadNice = -8;

std::mutex g_ThreadsLock;
std::condition_variable g_ThreadsEnded;
int g_Threads = 0;

void CountThread(int change)
{
    std::lock_guard<std::mutex> lock(g_ThreadsLock);
    g_Threads += change;
    if (g_Threads == 0)
        g_ThreadsEnded.notify_all();
}

} // namespace

CVoiceWorkerThread::CVoiceWorkerThread(std::shared_ptr<CVoiceChatSession> session) : m_Session(std::move(session)) {}

CVoiceWorkerThread::~CVoiceWorkerThread() = default;

bool CVoiceWorkerThread::Launch(std::unique_ptr<CVoiceWorkerThread> thread)
{
    if (!thread || !thread->m_Session)
        return false;
    CVoiceWorkerThread* raw = thread.get();
    raw->m_Session->OnThreadStarted(raw);
    CountThread(1);
    try {
        std::thread([raw] {
            raw->Entry();
            delete raw;
            CountThread(-1);
        }).detach();
    } catch (const std::system_error&) {
        raw->m_Session->OnThreadEnded(raw);
        CountThread(-1);
        return false;
    }
    thread.release();
    return true;
}

void CVoiceWorkerThread::Entry()
{
    // Without CAP_SYS_NICE this fails, and the thread keeps the normal priority.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), ThreadNice);
    Run();
    m_Session->OnThreadEnded(this);
}

int CountVoiceThreads()
{
    std::lock_guard<std::mutex> lock(g_ThreadsLock);
    return g_Threads;
}

bool WaitForVoiceThreads(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(g_ThreadsLock);
    return g_ThreadsEnded.wait_for(lock, bound, [] { return g_Threads == 0; });
}
