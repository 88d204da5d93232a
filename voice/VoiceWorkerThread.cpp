#include "voice/VoiceWorkerThread.h"

#include "voice/VoiceChatSession.h"

#include <wx/app.h>
#include <wx/log.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

// wx's priority 70 as a nice value (its scale maps 0..100 onto 19..-20).
constexpr int ThreadNice = -8;

struct CThreadRegistry
{
    std::mutex m_Lock;
    std::condition_variable m_Returned;
    std::vector<std::unique_ptr<CVoiceWorkerThread>> m_Threads;
    int m_Working = 0;
};

// Never destroyed: a thread that outlived the end of the program's wait must not meet a
// destroyed registry (or a joinable std::thread's destructor) when the process exits.
CThreadRegistry& Registry()
{
    static auto* registry = new CThreadRegistry;
    return *registry;
}

} // namespace

CVoiceWorkerThread::CVoiceWorkerThread(std::shared_ptr<CVoiceChatSession> session) : m_Session(std::move(session)) {}

CVoiceWorkerThread::~CVoiceWorkerThread()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

bool CVoiceWorkerThread::Launch(std::unique_ptr<CVoiceWorkerThread> thread)
{
    if (!thread || !thread->m_Session)
        return false;
    CVoiceWorkerThread* raw = thread.get();
    CThreadRegistry& registry = Registry();
    raw->m_Session->OnThreadStarted(raw);
    std::lock_guard<std::mutex> lock(registry.m_Lock);
    try {
        raw->m_Thread = std::thread([raw] { raw->Entry(); });
    } catch (const std::system_error&) {
        raw->m_Session->OnThreadEnded(raw);
        return false;
    }
    ++registry.m_Working;
    registry.m_Threads.push_back(std::move(thread));
    return true;
}

void CVoiceWorkerThread::Entry()
{
    // Without CAP_SYS_NICE this fails, and the thread keeps the normal priority.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), ThreadNice);
    Run();
    m_Session->OnThreadEnded(this);
    CThreadRegistry& registry = Registry();
    {
        std::lock_guard<std::mutex> lock(registry.m_Lock);
        m_Returned = true;
        --registry.m_Working;
    }
    registry.m_Returned.notify_all();
    if (wxTheApp)
        wxTheApp->CallAfter(&ReapVoiceThreads);
}

int CountVoiceThreads()
{
    CThreadRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.m_Lock);
    return registry.m_Working;
}

void ReapVoiceThreads()
{
    CThreadRegistry& registry = Registry();
    std::vector<std::unique_ptr<CVoiceWorkerThread>> done;
    {
        std::lock_guard<std::mutex> lock(registry.m_Lock);
        auto& threads = registry.m_Threads;
        const auto returned = std::stable_partition(threads.begin(), threads.end(),
                                                    [](const auto& thread) { return !thread->HasReturned(); });
        std::move(returned, threads.end(), std::back_inserter(done));
        threads.erase(returned, threads.end());
    }
    // Each has left its work: the join waits for its last instructions only. Deleting the thread
    // lets its share of the session go here.
    done.clear();
}

bool WaitForVoiceThreads(std::chrono::milliseconds bound)
{
    CThreadRegistry& registry = Registry();
    bool none = false;
    {
        std::unique_lock<std::mutex> lock(registry.m_Lock);
        none = registry.m_Returned.wait_for(lock, bound, [&registry] { return registry.m_Working == 0; });
    }
    ReapVoiceThreads();
    if (!none)
        wxLogDebug("A voice thread was still at work after %lld ms", static_cast<long long>(bound.count()));
    return none;
}
