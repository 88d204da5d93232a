#pragma once
// CFileTransferRegistry: the file transfers of one account and the connections that carry them,
// the part of the File Transfer Manager that the direct connections rely on. The manager window
// (when there is one) gets every EVT_FT_* of FileTransferEvents.h from here; until then the hooks
// below play its part.
//
// A transfer is a record (CFileTransfer) with an id. A sending transfer opens its own connection
// in mode 3; when that cannot reach the contact, the connection asks the server for a reverse
// file connection, and the contact's mode 4 connection is adopted here: the record moves to it and
// the waiting connection is closed. An incoming mode 3 connection, or a mode 4 one this side made
// on the contact's request, gets a new receiving record.
//
// A sending transfer may wait in the manager's local queue: its connection is made but connects
// only on ReleaseQueued. The manager (SetManagerWindow) marks an automatically accepted offer as
// taken into its list itself (the record's started mark), after its queue limit applied; without
// a manager window the registry marks it at once.
//
// Threads: everything here runs on the main thread. A connection's worker asks for its run
// (PrepareRun) through the connection's link and reports through it, so nothing here is ever
// called from a worker. Ownership: connections made here and incoming ones handed over are owned
// here; a mode 4 connection made by the session's notice handler stays the session's and is only
// referred to. The owner of the registry destroys it before the account; that stops and joins
// every worker it owns.
#include "peer/DirectConnection.h"
#include "peer/FileTransfer.h"
#include "peer/FileTransferLoop.h"
#include "peer/FileTransferObserver.h"
#include "peer/TransferRestart.h"
#include "session/Contact.h"

#include <wx/event.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CClientCore;
class wxTimer;

// What a transfer connection's worker runs with; made on the main thread.
struct CFileTransferRun
{
    std::shared_ptr<CFileTransfer> m_Transfer;
    CFileTransferSettings m_Settings;
};

class CFileTransferRegistry : public wxEvtHandler
{
public:
    enum EStatus
    {
        StatusConnecting,
        StatusConnected,
        StatusAsking,  // the offer waits for the user (EVT_FT_STATE)
        StatusQueued,
        StatusTransferring,
        StatusComplete,
        StatusDisconnected,
        StatusDeclined,
        StatusClientVersion,
        StatusCantConnect
    };
    // A status no run goes on from.
    static bool IsEnded(EStatus status)
    {
        return status == StatusComplete || status == StatusDisconnected || status == StatusDeclined ||
               status == StatusClientVersion || status == StatusCantConnect;
    }

    // Every bound of the transfers, injectable for tests.
    struct CTimings
    {
        std::chrono::milliseconds m_ConnectDelay{4000}; // before a new record's first connection
        std::chrono::milliseconds m_PollInterval{500};
        std::chrono::milliseconds m_StartedTimeout{60000};
        std::chrono::milliseconds m_DecisionTimeout{86400000};
        std::chrono::milliseconds m_DeclineLinger{500};
        int m_Speed = -1; // -1: the "Speed" preference
    };

    struct CEntry
    {
        int m_Id = 0;
        bool m_Sending = false;
        ContactPtr m_Contact;
        std::shared_ptr<CFileTransfer> m_Transfer;
        wxWeakRef<CDirectConnection> m_Connection;
        std::unique_ptr<CDirectConnection> m_Owned; // null when someone else owns the connection
        EStatus m_Status = StatusConnecting;
        bool m_ConnectDelay = true; // cleared by the first outgoing connection
        bool m_Held = false;        // a sending transfer in the local queue: made, not connecting
        bool m_Closing = false;     // its connection was closed here; its worker is ending
        bool m_Running = false;     // its connection's worker took a run whose end is not reported yet
        struct CPendingRestart
        {
            bool m_Queued = false;
            bool m_Delayed = false;
        };
        // Asked for while the last worker was ending: runs when it is gone, unless that worker's
        // run reports its completion first.
        std::optional<CPendingRestart> m_RestartWhenGone;
        std::unique_ptr<wxTimer> m_DelayTimer;
        ~CEntry();
    };

    // The incoming-file dialog's part: sets the record's path, resume offset and decision (now or
    // later) and may mark it queued here. Absent: the offer stays undecided until its bound.
    std::function<void(int id, CFileTransfer& transfer)> m_AskIncoming;
    // Every event of every transfer, after the registry took it in.
    std::function<void(int id, EFileTransferEvent event, CFileTransfer& transfer)> m_OnEvent;
    // A sending transfer could not reach the contact (EVT_FT_CANT_CONNECT).
    std::function<void(int id)> m_OnCantConnect;

    // Registers itself as the account's registry (one per account; a second replaces the first
    // in the lookup until it goes).
    explicit CFileTransferRegistry(CClientCore& account);
    ~CFileTransferRegistry() override;
    CFileTransferRegistry(const CFileTransferRegistry&) = delete;
    CFileTransferRegistry& operator=(const CFileTransferRegistry&) = delete;

    CClientCore& GetAccount() const { return m_Account; }
    CTimings& GetTimings() { return m_Timings; }
    // EVT_FT_* go there as well (int: the transfer id; no client data).
    void SetManagerWindow(wxEvtHandler* window) { m_ManagerWindow = window; }

    struct COffer
    {
        ContactPtr m_Contact;
        std::string m_Path;
        std::string m_OfferedName; // the last component is what the receiver sees
        std::string m_Description; // empty: "No description provided"
        bool m_Requested = false;  // a shared file sent on the receiver's request
        bool m_Queued = false;     // waits in the local queue: made, connected on ReleaseQueued
        std::string m_SenderName;  // empty: the account's user name
    };

    // Offers the file at `path` to the contact under `offeredName` (the last component is what the
    // receiver sees); an empty description becomes "No description provided". The transfer id,
    // 0 when the file cannot be offered (missing, not a regular file, 4 GiB or more).
    int OfferFile(const ContactPtr& contact, const std::string& path, const std::string& offeredName,
                  const std::string& description, bool requested = false);
    int OfferFile(const COffer& offer);
    // A queued sending transfer leaves the local queue: its header says so and it connects (a
    // restart into the queue that waits for the last worker connects when it runs).
    bool ReleaseQueued(int id);
    // A sending transfer that ended disconnected or could not connect starts over on a new
    // connection (the receiver resumes from its partial file). False when it cannot.
    bool RetryTransfer(int id);
    // A sending transfer whose connection ended (whatever its end) starts over on a new
    // connection, in the local queue when `queued`, after the connect delay when `delayed`. The
    // file's size is read again. A connection whose end was reported (or that was closed here)
    // may still have its worker for a moment: the restart is then Deferred until the worker is
    // gone (a file that went meanwhile ends the transfer as disconnected; a completion the old
    // run reports meanwhile ends it as complete, and nothing starts). Refused while the
    // connection still carries the transfer.
    ETransferRestart RestartTransfer(int id, bool queued = false, bool delayed = false);
    // The user stops a transfer: a connection whose worker took a run is closed, connected or
    // not (its loop reports the end, which may be the completion); one that is not connected yet,
    // or whose run has reported its end already, is deleted with its waits. True when the end is
    // still to be reported.
    bool StopTransfer(int id);
    // The transfer's row went: the entry goes, and its connection with it (closed first).
    void ForgetTransfer(int id);
    // The throttle of every transfer of the account, read by the loops at each block.
    void SetSpeed(int speed);
    int GetSpeed() const { return m_Speed->load(); }
    // RetryTransfer for each such transfer to the contact.
    void RetryFailedTransfers(std::int32_t contactId);
    // Closes the connection of one transfer; the loops report the end.
    bool CloseTransfer(int id);
    // Transfers whose connection still has a worker.
    int CountActiveTransfers() const;
    // Closes the connected transfer connections and deletes the waiting outgoing ones.
    void CloseTransferConnections();
    // A sending transfer to the contact waits for the contact's reverse file connection.
    bool AwaitsReverse(std::int32_t contactId) const;
    // The contact asked (through the server) for a reverse file connection: a new mode 4
    // connection to it, owned here.
    void ConnectBack(const ContactPtr& contact);

    const CEntry* FindTransfer(int id) const;
    std::vector<int> GetTransferIds() const;

    // From the connections (main thread).
    // An accepted mode 3 or 4 connection, handed over by the listener when its handshake ended.
    void TakeIncoming(std::unique_ptr<CDirectConnection> connection);
    // The worker of a transfer connection asks what to run; nothing: the connection carries no
    // transfer and ends (a mode 4 connection that no transfer waits for is deleted).
    std::optional<CFileTransferRun> PrepareRun(CDirectConnection& connection, int mode, bool connectedHere,
                                               bool sending);
    void OnConnectionEvent(CDirectConnection& connection, EFileTransferEvent event);
    void OnCantConnect(CDirectConnection& connection, int mode);
    // The connection's worker was joined.
    void OnWorkerGone(CDirectConnection& connection);

private:
    CEntry* FindByConnection(const CDirectConnection* connection);
    const CEntry* FindById(int id) const;
    CEntry& AddEntry(bool sending, const ContactPtr& contact, std::shared_ptr<CFileTransfer> transfer);
    void StartConnection(int id);
    // The first connection of a new record waits the connect delay; later ones go at once.
    void ScheduleConnection(CEntry& entry);
    static bool ReadOfferableSize(const std::string& path, std::uint32_t& size);
    // Why the file cannot be sent again, or Restarted with its size.
    static ETransferRestart CheckResendable(const std::string& path, std::uint32_t& size);
    ETransferRestart StartAgain(CEntry& entry, bool queued, bool delayed);
    void RunPendingRestart(CEntry& entry);
    void Forward(CEntry& entry, wxEventType type);
    CFileTransferSettings MakeSettings(const CContact& contact) const;
    std::unique_ptr<CDirectConnection> TakeFromIncoming(const CDirectConnection* connection);
    static void DeleteLater(std::unique_ptr<CDirectConnection> connection);

    CClientCore& m_Account;
    CTimings m_Timings;
    std::shared_ptr<std::atomic<int>> m_Speed;
    wxWeakRef<wxEvtHandler> m_ManagerWindow;
    std::vector<std::unique_ptr<CEntry>> m_Entries;
    std::vector<std::unique_ptr<CDirectConnection>> m_Incoming;
    int m_NextId = 1;
};

// The account's registry; null when none exists (file connections are then refused).
CFileTransferRegistry* FindFileTransferRegistry(const CClientCore* account);

// Hooks of the connections and their workers' reports (main thread). Each finds the registry of
// the connection's account and does nothing without one.
std::optional<CFileTransferRun> PrepareTransferRun(CDirectConnection& connection, int mode, bool connectedHere,
                                                   bool sending);
void ReportTransferEvent(CDirectConnection& connection, EFileTransferEvent event);
void ReportTransferCantConnect(CDirectConnection& connection, int mode);
void ReportTransferWorkerGone(CDirectConnection& connection);
// A "FileMsg" notice for the conversation with the connection's contact, through the session.
void PostTransferNotice(CDirectConnection& connection, const std::string& kind, const std::string& text);
// Deletes the connection on a later turn of the main loop (its destructor joins its worker).
void DeleteConnectionLater(std::unique_ptr<CDirectConnection> connection);

// Fills the seams of the sessions (active transfers, closing them) and of the connections
// (whether a transfer waits for a reverse connection). Main thread, at start-up.
void InstallFileTransferServices();
