/*
 * Walks one share folder on a worker thread and posts the listing to the main thread in pieces.
 * Start launches Run, which feeds the collected paths through a CFileListChunker and posts each
 * text it yields, then the end notice. RequestStop sets the flag that both the collecting and the
 * listing loop check.
 */
#include "session/SharedFilesListThread.h"

#include <system_error>
#include <utility>

CSharedFilesListThread::CSharedFilesListThread(CFileListJob job, Poster poster, Deliver deliver, Finished finished)
    : m_Job(std::move(job)),
      m_Poster(std::move(poster)),
      m_Deliver(std::move(deliver)),
      m_Finished(std::move(finished))
{
}

// Asks for a stop before joining, so the wait does not last for the rest of the listing.
CSharedFilesListThread::~CSharedFilesListThread()
{
    RequestStop();
    Join();
}

bool CSharedFilesListThread::Start()
{
    // A second start is refused: assigning to a joinable std::thread would end the program.
    if (m_Thread.joinable() || !m_Poster)
        return false;
    try {
        m_Thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CSharedFilesListThread::Join()
{
    // A thread cannot join itself, so a call from the worker does nothing.
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
        m_Thread.join();
}

void CSharedFilesListThread::Post(std::function<void()> work) const
{
    m_Poster(std::move(work));
}

void CSharedFilesListThread::Run()
{
    const std::int32_t accountId = m_Job.m_AccountId;
    const std::int32_t contactId = m_Job.m_ContactId;
    const auto deliver = [this, accountId, contactId](std::string text) {
        // The work carries copies: it may run after this object is gone.
        Post([deliver = m_Deliver, accountId, contactId, text = std::move(text)] {
            if (deliver)
                deliver(accountId, contactId, text);
        });
    };
    CFileListChunker chunker;
    for (const std::string& path : CollectSharedPaths(m_Job.m_ShareFolder, m_Job.m_ShareSubfolders, &m_Stop)) {
        if (m_Stop.load())
            break;
        if (std::optional<std::string> text =
                chunker.Add(MakeFileListEntry(m_Job.m_ShareFolder, path, m_Job.m_ShareSubfolders, m_Job.m_Units)))
            deliver(std::move(*text));
    }
    // A stopped walk sends no end: the peer must not take a part for the whole list.
    if (!m_Stop.load())
        for (std::string& text : chunker.Finish())
            deliver(std::move(text));
    // Posted even after a stop, and last, since the main thread may destroy this object when it
    // runs; hence the copies.
    Post([finished = m_Finished, accountId, contactId] {
        if (finished)
            finished(accountId, contactId);
    });
}
