#pragma once
// What the file loops report, and to whom: the seam between a transfer connection's worker
// thread and the account's File Transfer Manager and conversations.
//
// Every call comes from the loop's thread. An implementation must not touch windows there: the
// program's one (CFileTransferEventPoster) queues EVT_FT_* command events to the manager window,
// with the transfer id as the integer, and the notices as "FileMsg" messages to the session; tests
// record the calls. The transfer record outlives the loop; an observer that keeps a reference to
// it past the call follows the record's sharing rule.
#include <string>

class CFileTransfer;

enum class EFileTransferEvent
{
    Connected,     // the send loop starts
    State,         // an offer waits for the user's decision (the manager asks)
    Starting,      // an offer was accepted automatically; the manager sets the record's started mark
    Queued,        // queued states changed (accepted, queued remotely, first block)
    Progress,      // a block went out or came in
    Complete,      // every byte arrived
    Disconnected,  // the connection ended before the end of the file
    ClientVersion, // the peer refused the header's version
    Declined       // the peer declined the file
};

// Kinds of the "FileMsg" notices: the child element's name.
namespace FileNotice {
constexpr const char* SendNotification = "SendNotification";
constexpr const char* RecvFinished = "RecvFinished";
constexpr const char* SendFinished = "SendFinished";
constexpr const char* Rejected = "Rejected";
constexpr const char* Disconnected = "Disconnected";
} // namespace FileNotice

class CFileTransferObserver
{
public:
    virtual ~CFileTransferObserver() = default;
    virtual void OnTransferEvent(EFileTransferEvent event, CFileTransfer& transfer) = 0;
    // A notice for the conversation with the contact (text translated, UTF-8).
    virtual void OnFileNotice(const std::string& kind, const std::string& text) = 0;
    // An event-log line for the contact ("Closed/Finished" or "Disconnected/dropped"); only
    // called while the "LogConnectionEvents" preference is on.
    virtual void OnConnectionLog(const std::string& event) = 0;
};
