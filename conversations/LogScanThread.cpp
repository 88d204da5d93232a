/*
 * Walks a log folder on a detached worker thread and posts each find as an event. ScanLogFolder
 * does the walk and knows only a report callback; Entry supplies one that wraps the path in an
 * event and passes it to the shared CLogScanTarget. Once the target is detached, its false result
 * travels back through the callback and ends the walk. The target's mutex orders posting against
 * detaching, and the thread's own shared pointer keeps the target alive after the receiver lets go
 * of it.
 */
#include "conversations/LogScanThread.h"

#include "conversations/LogFormat.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

wxDEFINE_EVENT(EVT_LOG_SCAN, wxThreadEvent);

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string WithSeparator(const std::string& folder)
{
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The entries of one folder that are folders (wantFolders) or plain files, in listing order.
std::vector<std::string> ListFolder(const std::string& folder, bool wantFolders)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    const std::string prefix = WithSeparator(folder);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool folder = entry->d_type == DT_DIR;
        bool file = entry->d_type == DT_REG;
        // Links and file systems that do not say: ask for what the entry leads to.
        if (!folder && !file) {
            // stat follows links, so a link to a folder counts as a folder; a dangling link fails
            // here and is left out.
            struct stat info {};
            if (::stat((prefix + name).c_str(), &info) != 0)
                continue;
            folder = S_ISDIR(info.st_mode);
            file = S_ISREG(info.st_mode);
        }
        if (wantFolders ? folder : file)
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool ReportFiles(const std::string& folder, const CLogScanRequest& request, const std::string& exactName,
                 const std::function<bool(bool, const std::string&)>& report)
{
    const std::string prefix = WithSeparator(folder);
    for (const std::string& name : ListFolder(folder, false)) {
        // The name must be longer than the extension, so a file called just ".txt" is not
        // reported.
        const bool wanted = exactName.empty() ? name.size() > request.m_Extension.size() && EndsWith(name, request.m_Extension)
                                              : name == exactName;
        if (wanted && !report(false, prefix + name))
            return false;
    }
    return true;
}

} // namespace

// Waits for a Post in progress, since both hold the same mutex; without that, an event could still
// be queued after the handler is gone.
void CLogScanTarget::Detach()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handler = nullptr;
}

bool CLogScanTarget::IsDetached() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Handler == nullptr;
}

bool CLogScanTarget::Post(wxEvent* event)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The event belongs to this method from the call on, so it is deleted when it cannot be
    // queued; callers must not touch it afterwards.
    if (!m_Handler) {
        delete event;
        return false;
    }
    wxQueueEvent(m_Handler, event);
    return true;
}

void ScanLogFolder(const CLogScanRequest& request, const std::function<bool(bool isFolder, const std::string& path)>& report)
{
    if (!IsLogFolder(request.m_Folder))
        return;
    if (!request.m_PerContactFolders) {
        // A filter names the contact's one file, such as bob.txt.
        const std::string exactName =
            request.m_ContactFilter.empty() ? std::string() : request.m_ContactFilter + request.m_Extension;
        ReportFiles(request.m_Folder, request, exactName, report);
        return;
    }
    const std::string prefix = WithSeparator(request.m_Folder);
    for (const std::string& name : ListFolder(request.m_Folder, true)) {
        const std::string path = prefix + name;
        // As the path "ends in" the filter, both bob and jimbob are taken for bob.
        if (!request.m_ContactFilter.empty() && !EndsWith(path, request.m_ContactFilter))
            continue;
        // The folder is reported before its files, and the empty exact name selects those files by
        // extension alone.
        if (!report(true, path) || !ReportFiles(path, request, std::string(), report))
            return;
    }
}

CLogScanThread::CLogScanThread(std::shared_ptr<CLogScanTarget> target, CLogScanRequest request)
    : wxThread(wxTHREAD_DETACHED), m_Target(std::move(target)), m_Request(std::move(request))
{
}

void CLogScanThread::Start(const std::shared_ptr<CLogScanTarget>& target, const CLogScanRequest& request)
{
    auto* thread = new CLogScanThread(target, request);
    // Once Run succeeds the thread may already have finished and deleted itself, so `thread` is
    // not touched after that.
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        // A detached thread that never ran is deleted by its creator.
        delete thread;
        target->Post(new wxThreadEvent(EVT_LOG_SCAN, ID_LOGSCAN_DONE));
    }
}

wxThread::ExitCode CLogScanThread::Entry()
{
    ScanLogFolder(m_Request, [this](bool isFolder, const std::string& path) {
        auto* event = new wxThreadEvent(EVT_LOG_SCAN, isFolder ? ID_LOGSCAN_FOLDER : ID_LOGSCAN_FILE);
        // The payload keeps the name's bytes as they are, whatever their encoding.
        event->SetPayload(path);
        event->SetInt(isFolder ? 1 : 0);
        return m_Target->Post(event);
    });
    // Sent however the walk ended; after a detach, Post just deletes it.
    m_Target->Post(new wxThreadEvent(EVT_LOG_SCAN, ID_LOGSCAN_DONE));
    return nullptr;
}
