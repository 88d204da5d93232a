#pragma once
// CSharedFilesListThread: walks the share folder for one contact's shared-file list on a worker
// thread.
//
// The thread is given plain values only (account and contact ids, folder, subfolder flag, size
// words) and reaches the rest of the program only through its poster, which carries work to the
// main thread: each finished "FileList" text in order, and last its own end. That work runs
// m_Deliver / m_Finished on the main thread, which look the account and contact up again and
// send through the session; so the thread never touches a session, an account, a contact list
// or a window, and the texts of an account that logged off meanwhile are dropped there.
//
// Ownership: the main thread owns the object; it may be destroyed only after Join (or from the
// m_Finished work, after which the thread posts nothing more). RequestStop is safe from any
// thread and makes the walk end early, without the rest of the list and without its end mark.
#include "session/SharedFilesRules.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

struct CFileListJob
{
    std::int32_t m_AccountId = 0;
    std::int32_t m_ContactId = 0;
    std::string m_ShareFolder;
    bool m_ShareSubfolders = true;
    CByteSizeUnits m_Units;
};

class CSharedFilesListThread
{
public:
    // Queues work for the main thread; called on the worker thread.
    using Poster = std::function<void(std::function<void()> work)>;
    // Run on the main thread by the posted work.
    using Deliver = std::function<void(std::int32_t accountId, std::int32_t contactId, const std::string& text)>;
    using Finished = std::function<void(std::int32_t accountId, std::int32_t contactId)>;

    CSharedFilesListThread(CFileListJob job, Poster poster, Deliver deliver, Finished finished);
    ~CSharedFilesListThread();
    CSharedFilesListThread(const CSharedFilesListThread&) = delete;
    CSharedFilesListThread& operator=(const CSharedFilesListThread&) = delete;

    bool Start();
    void RequestStop() { m_Stop.store(true); }
    void Join();

private:
    void Run();
    void Post(std::function<void()> work) const;

    const CFileListJob m_Job;
    const Poster m_Poster;
    const Deliver m_Deliver;
    const Finished m_Finished;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};
