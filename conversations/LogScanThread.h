#pragma once
// CLogScanThread lists the log files of one log type on a worker thread so that the log viewer
// stays responsive while a large log folder is read. It reads directory entries only, never the
// files, and keeps no result: it posts what it finds and forgets it.
//
// Events: EVT_LOG_SCAN (wxThreadEvent) with the id
//   ID_LOGSCAN_FOLDER  a per-contact folder; the files that follow are in it
//   ID_LOGSCAN_FILE    a log file
// whose payload (GetPayload<std::string>) is the full path as the file system spells it, and
//   ID_LOGSCAN_DONE    the scan has ended; always the last event of a scan, also when the folder
//                      does not exist or the thread could not start
// They go to the handler of a CLogScanTarget, in order, handled on the main thread. The receiver
// holds the target and detaches it before it is destroyed; from then on nothing reaches it and
// the scan stops at its next entry. The thread deletes itself when done.
#include <wx/event.h>
#include <wx/thread.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

wxDECLARE_EVENT(EVT_LOG_SCAN, wxThreadEvent);

enum ELogScanEventId : int
{
    ID_LOGSCAN_DONE = 7402,
    ID_LOGSCAN_FILE = 7403,
    ID_LOGSCAN_FOLDER = 7404
};

// Where a scan's events go; shared by the receiver and its scans.
class CLogScanTarget
{
public:
    explicit CLogScanTarget(wxEvtHandler* handler) : m_Handler(handler) {}

    // Main thread. No event is queued to the handler after this returns.
    void Detach();
    bool IsDetached() const;
    // Any thread. Queues the event (taking it) unless detached; false when detached.
    bool Post(wxEvent* event);

private:
    mutable std::mutex m_Mutex;
    wxEvtHandler* m_Handler;
};

struct CLogScanRequest
{
    // The folder to list (not its sub-folders, except per-contact folders).
    std::string m_Folder;
    // The extension of the files to report, with its dot: ".txt" or ".xml".
    std::string m_Extension;
    // The folder holds one folder per contact (types "User / Daily").
    bool m_PerContactFolders = false;
    // Sanitised username that narrows the scan: per-contact folders whose path ends in it, or
    // the one file named by it; empty: everything.
    std::string m_ContactFilter;
};

// The walk without threads or events: reports (isFolder, path) in listing order until report
// returns false. A missing folder reports nothing.
void ScanLogFolder(const CLogScanRequest& request, const std::function<bool(bool isFolder, const std::string& path)>& report);

class CLogScanThread : public wxThread
{
public:
    // Starts a scan; when no thread can be started, ID_LOGSCAN_DONE is posted at once.
    static void Start(const std::shared_ptr<CLogScanTarget>& target, const CLogScanRequest& request);

protected:
    ExitCode Entry() override;

private:
    CLogScanThread(std::shared_ptr<CLogScanTarget> target, CLogScanRequest request);

    const std::shared_ptr<CLogScanTarget> m_Target;
    const CLogScanRequest m_Request;
};
