/*
 * Keeps one account's file transfers, each an entry with an id, a record shared with its run, a
 * status and a connection. An offer adds an entry and connects at once, after a delay, or once
 * released from the queue; an incoming connection waits in m_Incoming until PrepareRun gives it an
 * entry or joins it to a waiting one. What connections then report becomes the entry's status and
 * goes on to the manager window and the callbacks. A restart reuses the record, so it waits while
 * the old worker exists. Connections reach their registry through the free functions at the end,
 * which look it up by account.
 */
#include "peer/FileTransferRegistry.h"

#include "core/XmlDocument.h"
#include "peer/ConnectionSetup.h"
#include "peer/DirectConnection.h"
#include "peer/FileTransferEvents.h"
#include "peer/FileTransferSetup.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionServices.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/timer.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

using namespace PeerSetup;

namespace {

// Held inside a function so that the map exists from the first use, whatever the order in which
// other statics are set up. It does not own the registries: each one enters itself when made and
// takes itself out when destroyed.
std::map<const CClientCore*, CFileTransferRegistry*>& Registries()
{
    static std::map<const CClientCore*, CFileTransferRegistry*> registries;
    return registries;
}

} // namespace

// The timer's handler holds the registry's address, so it must not fire for an entry that is gone.
CFileTransferRegistry::CEntry::~CEntry()
{
    if (m_DelayTimer)
        m_DelayTimer->Stop();
}

// The speed lives in a shared atomic because MakeSettings hands the same one to the runs: SetSpeed
// changes the value in place and no settings have to be made again. A second registry for the same
// account replaces the first in the lookup.
CFileTransferRegistry::CFileTransferRegistry(CClientCore& account)
    : m_Account(account)
    , m_Speed(std::make_shared<std::atomic<int>>(0))
{
    SetSpeed(account.GetPreferences().m_FileTransfer.GetSpeed());
    Registries()[&account] = this;
}

CFileTransferRegistry::~CFileTransferRegistry()
{
    // The registry leaves the map before its connections go, so that a report looked up by account
    // while they shut down does not reach a half-destroyed object. It is erased only if it is
    // still the one registered: a later registry for the same account keeps its place.
    auto found = Registries().find(&m_Account);
    if (found != Registries().end() && found->second == this)
        Registries().erase(found);
    // Each connection's destructor stops and joins its worker; no worker outlives the account.
    m_Incoming.clear();
    m_Entries.clear();
}

CFileTransferRegistry* FindFileTransferRegistry(const CClientCore* account)
{
    if (!account)
        return nullptr;
    auto found = Registries().find(account);
    return found == Registries().end() ? nullptr : found->second;
}

void DeleteConnectionLater(std::unique_ptr<CDirectConnection> connection)
{
    if (!connection)
        return;
    // Often called from inside the connection or its worker's question: never delete in place.
    std::shared_ptr<CDirectConnection> held(connection.release());
    // The shared pointer makes the queued function copyable, which a captured unique_ptr would not
    // be; the connection dies with the last copy, once the event loop has run it. With no
    // application object there is no loop to wait for, and it is deleted as this function returns.
    if (wxTheApp)
        wxTheApp->CallAfter([held]() mutable { held.reset(); });
}

void CFileTransferRegistry::DeleteLater(std::unique_ptr<CDirectConnection> connection)
{
    DeleteConnectionLater(std::move(connection));
}

CFileTransferRegistry::CEntry* CFileTransferRegistry::FindByConnection(const CDirectConnection* connection)
{
    // A stopped transfer has no connection, so a null argument would otherwise match the first
    // such entry.
    if (!connection)
        return nullptr;
    for (auto& entry : m_Entries)
        if (entry->m_Connection.get() == connection)
            return entry.get();
    return nullptr;
}

// Ids only count up and are not given out twice, so an id kept by a timer, a queued event or a
// manager row finds either its own transfer or nothing.
const CFileTransferRegistry::CEntry* CFileTransferRegistry::FindById(int id) const
{
    for (const auto& entry : m_Entries)
        if (entry->m_Id == id)
            return entry.get();
    return nullptr;
}

const CFileTransferRegistry::CEntry* CFileTransferRegistry::FindTransfer(int id) const
{
    return FindById(id);
}

// A copy, so that a caller can go through the ids while entries come and go.
std::vector<int> CFileTransferRegistry::GetTransferIds() const
{
    std::vector<int> ids;
    for (const auto& entry : m_Entries)
        ids.push_back(entry->m_Id);
    return ids;
}

// Entries are held by pointer, so the reference returned here stays good when the list grows and
// ends only when the entry is erased. A new entry has no connection yet; the caller must set one.
CFileTransferRegistry::CEntry& CFileTransferRegistry::AddEntry(bool sending, const ContactPtr& contact,
                                                               std::shared_ptr<CFileTransfer> transfer)
{
    auto entry = std::make_unique<CEntry>();
    entry->m_Id = m_NextId++;
    entry->m_Sending = sending;
    entry->m_Contact = contact;
    entry->m_Transfer = std::move(transfer);
    if (contact)
        entry->m_Transfer->m_ContactId = contact->GetUserId();
    m_Entries.push_back(std::move(entry));
    return *m_Entries.back();
}

CFileTransferSettings CFileTransferRegistry::MakeSettings(const CContact& contact) const
{
    CFileTransferSettings settings = MakeFileTransferSettings(m_Account, contact);
    settings.m_PollInterval = m_Timings.m_PollInterval;
    settings.m_StartedTimeout = m_Timings.m_StartedTimeout;
    settings.m_DecisionTimeout = m_Timings.m_DecisionTimeout;
    settings.m_DeclineLinger = m_Timings.m_DeclineLinger;
    // A speed of 0 or more in the timings is fixed for the run, and SetSpeed does not touch it. A
    // negative one means none was set, and the run gets the shared live value instead.
    if (m_Timings.m_Speed >= 0)
        settings.m_Speed = m_Timings.m_Speed;
    else
        settings.m_LiveSpeed = m_Speed;
    return settings;
}

// ---- sending ----

int CFileTransferRegistry::OfferFile(const ContactPtr& contact, const std::string& path, const std::string& offeredName,
                                     const std::string& description, bool requested)
{
    COffer offer;
    offer.m_Contact = contact;
    offer.m_Path = path;
    offer.m_OfferedName = offeredName;
    offer.m_Description = description;
    offer.m_Requested = requested;
    return OfferFile(offer);
}

// Sets the size only on success. Links are followed, so one that leads to a regular file can be
// offered. A file of 4294967295 bytes is still accepted, one of 4294967296 is not; an empty file
// passes here, though CheckResendable refuses it for a restart.
bool CFileTransferRegistry::ReadOfferableSize(const std::string& path, std::uint32_t& size)
{
    struct stat info{};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // The header's size field is 32 bits wide.
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > 0xFFFFFFFFull)
        return false;
    size = static_cast<std::uint32_t>(info.st_size);
    return true;
}

// Returns the new transfer's id, or 0 when there is no contact or the file cannot be offered; the
// check comes first, so a refused offer leaves no entry behind. The connection object is made even
// for a queued offer, but it does not connect until ReleaseQueued.
int CFileTransferRegistry::OfferFile(const COffer& offer)
{
    std::uint32_t size = 0;
    if (!offer.m_Contact || !ReadOfferableSize(offer.m_Path, size))
        return 0;
    auto transfer = std::make_shared<CFileTransfer>();
    transfer->SetPath(offer.m_Path);
    CFileTransferHeader& header = transfer->m_Header;
    header.m_Version = 0;
    header.m_ChunkSize = m_Account.GetPreferences().m_FileTransfer.GetChunkSize();
    header.m_FileSize = size;
    header.m_Requested = offer.m_Requested ? 1 : 0;
    header.m_Queued = offer.m_Queued ? 1 : 0;
    header.m_SenderName = offer.m_SenderName.empty() ? m_Account.GetUsername() : offer.m_SenderName;
    // Only the part after the last "/" is offered, so the folders of a local path are not sent:
    // "/data/out/a.txt" goes as "a.txt". A name that ends in "/" leaves nothing and takes the
    // fallback.
    std::string name = offer.m_OfferedName;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    header.m_FileName = name.empty() ? std::string("Received File") : name;
    header.m_Description = offer.m_Description.empty() ? wxGetTranslation("No description provided").utf8_string()
                                                       : offer.m_Description;
    transfer->m_QueuedHere = offer.m_Queued;

    CEntry& entry = AddEntry(true, offer.m_Contact, std::move(transfer));
    entry.m_Owned = std::make_unique<CDirectConnection>(&m_Account, offer.m_Contact, nullptr, MODE_FILE);
    entry.m_Connection = entry.m_Owned.get();
    entry.m_Status = StatusConnecting;
    if (offer.m_Queued) {
        entry.m_Held = true;
        entry.m_Status = StatusQueued;
    } else {
        ScheduleConnection(entry);
    }
    return entry.m_Id;
}

// The timer keeps the id and not the entry, and StartConnection looks it up again, so a transfer
// removed or stopped during the delay is simply not connected. Without a delay the connection
// starts inside this call.
void CFileTransferRegistry::ScheduleConnection(CEntry& entry)
{
    const int id = entry.m_Id;
    if (entry.m_ConnectDelay && m_Timings.m_ConnectDelay.count() > 0) {
        entry.m_DelayTimer = std::make_unique<wxTimer>();
        entry.m_DelayTimer->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) { StartConnection(id); });
        // The timer takes an int of milliseconds; a longer delay is cut to the largest one instead
        // of wrapping to a negative number.
        entry.m_DelayTimer->StartOnce(static_cast<int>(std::min<long long>(m_Timings.m_ConnectDelay.count(), 0x7fffffff)));
    } else {
        StartConnection(id);
    }
}

// Lets a queued sending transfer go, and returns whether there was one to release. The header's
// queued mark is cleared before connecting, so the peer is not told that the file still waits.
// m_Held is cleared too, so a second call returns false and does not connect twice.
bool CFileTransferRegistry::ReleaseQueued(int id)
{
    auto* entry = const_cast<CEntry*>(FindById(id));
    if (entry && entry->m_Sending && entry->m_RestartWhenGone && entry->m_RestartWhenGone->m_Queued) {
        // Resumed into the queue while the last worker ends: the restart connects when it runs.
        entry->m_RestartWhenGone->m_Queued = false;
        entry->m_Transfer->m_Header.m_Queued = 0;
        entry->m_Transfer->m_QueuedHere = false;
        entry->m_Transfer->m_Paused = false;
        return true;
    }
    if (!entry || !entry->m_Sending || !entry->m_Held || !entry->m_Connection)
        return false;
    entry->m_Held = false;
    entry->m_Transfer->m_Header.m_Queued = 0;
    entry->m_Transfer->m_QueuedHere = false;
    entry->m_Transfer->m_Paused = false;
    entry->m_Status = StatusConnecting;
    ScheduleConnection(*entry);
    return true;
}

void CFileTransferRegistry::StartConnection(int id)
{
    auto* entry = const_cast<CEntry*>(FindById(id));
    if (!entry || !entry->m_Connection)
        return;
    // The delay counts for one connect only; StartAgain sets it anew when asked to. The status is
    // written before Connect, so that whatever the connection reports from then on is not
    // overwritten.
    entry->m_ConnectDelay = false;
    entry->m_Status = StatusConnecting;
    entry->m_Connection->Connect();
}

// Only a transfer that was cut off or never connected is tried again. A declined or complete one,
// or one refused for its version, stays as it is.
bool CFileTransferRegistry::RetryTransfer(int id)
{
    const CEntry* entry = FindById(id);
    if (!entry || (entry->m_Status != StatusDisconnected && entry->m_Status != StatusCantConnect))
        return false;
    return IsRestartUnderWay(RestartTransfer(id, false));
}

// The order of the tests tells the reasons apart: once the file is known to be regular and not
// empty, ReadOfferableSize can normally refuse it only for its size. "Restarted" as the result
// means just that the file can be sent; nothing has been started here.
ETransferRestart CFileTransferRegistry::CheckResendable(const std::string& path, std::uint32_t& size)
{
    struct stat info{};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return ETransferRestart::FileMissing;
    if (info.st_size == 0)
        return ETransferRestart::FileEmpty;
    if (!ReadOfferableSize(path, size))
        return ETransferRestart::FileTooLarge;
    return ETransferRestart::Restarted;
}

// Starts a sending transfer again under its old id. With no worker left it starts at once; with a
// worker that has ended or is closing it is only noted, and OnWorkerGone runs it; with a live one
// it is refused. A second request while one is noted replaces its queued and delayed choices.
ETransferRestart CFileTransferRegistry::RestartTransfer(int id, bool queued, bool delayed)
{
    auto* entry = const_cast<CEntry*>(FindById(id));
    if (!entry || !entry->m_Sending)
        return ETransferRestart::NoTransfer;
    if (!entry->m_Contact)
        return ETransferRestart::NoContact;
    std::uint32_t size = 0;
    if (const ETransferRestart file = CheckResendable(entry->m_Transfer->GetPath(), size);
        file != ETransferRestart::Restarted)
        return file;
    if (entry->m_Connection && entry->m_Connection->HasWorker()) {
        // The worker shares the record, which is made new only once the worker is joined. Its
        // end is reported before it is joined, so a prompt Resume lands here.
        if (!IsEnded(entry->m_Status) && !entry->m_Closing)
            return ETransferRestart::StillRunning;
        entry->m_RestartWhenGone = CEntry::CPendingRestart{queued, delayed};
        return ETransferRestart::Deferred;
    }
    return StartAgain(*entry, queued, delayed);
}

// Needs the old worker to be gone, because the record is rewritten here without a lock. The file
// is checked before anything is changed, so a refusal leaves the entry as it was. The run gets a
// new connection object, while the record and the id stay, and with them the manager's row.
ETransferRestart CFileTransferRegistry::StartAgain(CEntry& entry, bool queued, bool delayed)
{
    CFileTransfer& transfer = *entry.m_Transfer;
    // The file may have changed since the offer: it goes as it is now.
    std::uint32_t size = 0;
    if (const ETransferRestart file = CheckResendable(transfer.GetPath(), size); file != ETransferRestart::Restarted)
        return file;
    entry.m_RestartWhenGone.reset();
    if (entry.m_DelayTimer)
        entry.m_DelayTimer->Stop();
    DeleteLater(std::move(entry.m_Owned));
    transfer.m_Header.m_FileSize = size;
    transfer.m_Header.m_Queued = queued ? 1 : 0;
    // A decline left over from the last run would make OnConnectionEvent show the next plain
    // disconnection as declined.
    transfer.m_Decision = CFileTransfer::DecisionUndecided;
    transfer.m_Resumable = true;
    // Waiting in the local queue counts as paused, as the manager keeps it (a deferred restart
    // runs after the manager has set its flags).
    transfer.m_Paused = queued;
    transfer.m_QueuedHere = queued;
    transfer.m_RemotelyQueued = false;
    transfer.m_BlockSize = CFileTransfer::InitialBlockSize;
    entry.m_Owned = std::make_unique<CDirectConnection>(&m_Account, entry.m_Contact, nullptr, MODE_FILE);
    entry.m_Connection = entry.m_Owned.get();
    entry.m_Held = queued;
    // Left set, this would make RestartTransfer take the new live run for one on its way out and
    // defer a restart that it should refuse.
    entry.m_Closing = false;
    entry.m_Running = false;
    entry.m_ConnectDelay = delayed;
    if (queued)
        entry.m_Status = StatusQueued;
    else
        ScheduleConnection(entry);
    return ETransferRestart::Restarted;
}

void CFileTransferRegistry::RunPendingRestart(CEntry& entry)
{
    // The request is copied and cleared first, because StartAgain returns before its own reset
    // when the file is gone. A request left behind would make OnConnectionEvent go on swallowing
    // this transfer's reports.
    const CEntry::CPendingRestart pending = *entry.m_RestartWhenGone;
    entry.m_RestartWhenGone.reset();
    if (StartAgain(entry, pending.m_Queued, pending.m_Delayed) == ETransferRestart::Restarted)
        return;
    // The file went while the worker ended: the transfer stays ended, and says so again.
    entry.m_Status = StatusDisconnected;
    const int id = entry.m_Id;
    Forward(entry, EVT_FT_DISCONNECTED);
    if (m_OnEvent)
        m_OnEvent(id, EFileTransferEvent::Disconnected, *entry.m_Transfer);
}

// The moment a deferred restart waits for: the record is no longer shared with a worker. A
// connection that was stopped or forgotten finds no entry, and without a noted restart nothing
// happens.
void CFileTransferRegistry::OnWorkerGone(CDirectConnection& connection)
{
    CEntry* entry = FindByConnection(&connection);
    if (entry && entry->m_RestartWhenGone)
        RunPendingRestart(*entry);
}

// True means that the end is still to come as an event, and the caller should wait for it; false
// means that no event will follow, because the transfer was ended here, had no connection or does
// not exist. The delay, the queue hold and a noted restart are cancelled in each case, so none of
// them can bring it back.
bool CFileTransferRegistry::StopTransfer(int id)
{
    auto* entry = const_cast<CEntry*>(FindById(id));
    if (!entry)
        return false;
    if (entry->m_DelayTimer)
        entry->m_DelayTimer->Stop();
    entry->m_Held = false;
    entry->m_RestartWhenGone.reset();
    if (!entry->m_Connection)
        return false;
    // A run that has just ended (its last block acknowledged, its socket shut) still reports its
    // end: wait for it as for a live one, or a completion would find no transfer.
    if (entry->m_Connection->HasWorker() && (entry->m_Connection->IsConnected() || entry->m_Running)) {
        entry->m_Connection->Close();
        // Marks a run on its way out, so that a Resume before its worker is gone is deferred and
        // not refused as still running.
        entry->m_Closing = true;
        return true;
    }
    // Not connected yet, or its run's end was reported already: nothing more will report it, so
    // the transfer ends here.
    if (!IsEnded(entry->m_Status))
        entry->m_Status = StatusDisconnected;
    // A connection that PrepareRun only attached to the entry belongs to someone else, so it is
    // closed and not deleted. Clearing the pointer afterwards makes later reports from either kind
    // find no entry.
    if (entry->m_Owned)
        DeleteLater(std::move(entry->m_Owned));
    else
        entry->m_Connection->Close();
    entry->m_Connection = nullptr;
    return false;
}

void CFileTransferRegistry::ForgetTransfer(int id)
{
    auto found = std::find_if(m_Entries.begin(), m_Entries.end(),
                              [id](const std::unique_ptr<CEntry>& held) { return held->m_Id == id; });
    if (found == m_Entries.end())
        return;
    CEntry& entry = **found;
    if (entry.m_Connection)
        entry.m_Connection->Close();
    // What the worker still reports finds no entry; the record lives on with its run.
    DeleteLater(std::move(entry.m_Owned));
    // Erasing the entry also stops a connect delay that is still counting, through the entry's
    // destructor.
    m_Entries.erase(found);
}

void CFileTransferRegistry::SetSpeed(int speed)
{
    // Values outside the range are moved to its nearest end: -5 is stored as 0. Runs with a fixed
    // speed from the timings do not see the change.
    m_Speed->store(std::clamp(speed, 0, CFileTransferLoop::MaxSpeed));
}

void CFileTransferRegistry::RetryFailedTransfers(std::int32_t contactId)
{
    // Each id is looked up afresh, so the loop does not depend on the list staying the same during
    // a retry. RetryTransfer picks out the failed ones; the others are left alone.
    for (int id : GetTransferIds()) {
        const CEntry* entry = FindById(id);
        if (entry && entry->m_Sending && entry->m_Contact && entry->m_Contact->GetUserId() == contactId)
            RetryTransfer(id);
    }
}

// Closes the connection and nothing more: unlike StopTransfer it leaves the status, the connect
// delay and a noted restart as they are, and the entry keeps its connection.
bool CFileTransferRegistry::CloseTransfer(int id)
{
    auto* entry = const_cast<CEntry*>(FindById(id));
    if (!entry || !entry->m_Connection)
        return false;
    entry->m_Connection->Close();
    entry->m_Closing = true;
    return true;
}

// Counts transfers whose connection has a worker. Incoming connections that have not asked for
// their run yet are not among them.
int CFileTransferRegistry::CountActiveTransfers() const
{
    int count = 0;
    for (const auto& entry : m_Entries)
        count += entry->m_Connection && entry->m_Connection->HasWorker();
    return count;
}

void CFileTransferRegistry::CloseTransferConnections()
{
    for (auto& entry : m_Entries) {
        if (entry->m_DelayTimer)
            entry->m_DelayTimer->Stop();
        // Dropped before the connection is closed, or the worker's end would start a new
        // connection through OnWorkerGone. The entries themselves stay in the list.
        entry->m_RestartWhenGone.reset();
        if (!entry->m_Connection)
            continue;
        if (entry->m_Connection->IsConnected() || !entry->m_Owned)
            entry->m_Connection->Close();
        else
            entry->m_Owned.reset(); // still waiting: its worker's waits end at once
    }
    for (auto& incoming : m_Incoming)
        incoming->Close();
}

// Whether a reverse connection from this contact would find an offer to carry; PrepareRun picks
// the waiting transfer by the same conditions.
bool CFileTransferRegistry::AwaitsReverse(std::int32_t contactId) const
{
    for (const auto& entry : m_Entries)
        if (entry->m_Sending && entry->m_Contact && entry->m_Contact->GetUserId() == contactId &&
            entry->m_Connection && entry->m_Connection->IsReverseOutstanding())
            return true;
    return false;
}

// The entry gets its connection before Connect is called, so PrepareRun finds it and does not add
// a second one. If the contact cannot be reached, OnCantConnect removes the entry again without an
// event.
void CFileTransferRegistry::ConnectBack(const ContactPtr& contact)
{
    if (!contact)
        return;
    CEntry& entry = AddEntry(false, contact, std::make_shared<CFileTransfer>());
    entry.m_ConnectDelay = false;
    entry.m_Owned = std::make_unique<CDirectConnection>(&m_Account, contact, nullptr, MODE_REVERSE_FILE);
    entry.m_Connection = entry.m_Owned.get();
    entry.m_Connection->Connect();
}

// ---- from the connections ----

void CFileTransferRegistry::TakeIncoming(std::unique_ptr<CDirectConnection> connection)
{
    // One whose worker ended before it asked for its run is not kept.
    for (auto it = m_Incoming.begin(); it != m_Incoming.end();) {
        if (!(*it)->HasWorker()) {
            // Moved out before the erase, so that the erase destroys an empty pointer and the
            // connection itself is deleted later.
            DeleteLater(std::move(*it));
            it = m_Incoming.erase(it);
        } else {
            ++it;
        }
    }
    // Added after the sweep, so a connection just handed over is not judged by it. A null
    // connection only sweeps.
    if (connection)
        m_Incoming.push_back(std::move(connection));
}

// Hands ownership to the caller, so an incoming connection can be claimed once; a second claim, or
// one for a connection not held here, gets null.
std::unique_ptr<CDirectConnection> CFileTransferRegistry::TakeFromIncoming(const CDirectConnection* connection)
{
    auto found = std::find_if(m_Incoming.begin(), m_Incoming.end(),
                              [&](const std::unique_ptr<CDirectConnection>& held) { return held.get() == connection; });
    if (found == m_Incoming.end())
        return nullptr;
    std::unique_ptr<CDirectConnection> taken = std::move(*found);
    m_Incoming.erase(found);
    return taken;
}

std::optional<CFileTransferRun> CFileTransferRegistry::PrepareRun(CDirectConnection& connection, int mode,
                                                                  bool connectedHere, bool sending)
{
    // The mode and the side that connected decide who sends. A plain file connection carries the
    // file from the side that connected; a reverse one carries it towards that side. So a reverse
    // connection made here receives, and one made by the contact serves an offer that waits here.
    // An empty result means that there is no run for this connection.
    const ContactPtr& contact = connection.GetContact();
    if (!contact || connection.GetAccount() != &m_Account)
        return std::nullopt;
    CEntry* entry = FindByConnection(&connection);
    if (mode == MODE_FILE && connectedHere) {
        // Our own offer.
        if (!entry || !entry->m_Sending)
            return std::nullopt;
    } else if (mode == MODE_FILE) {
        std::unique_ptr<CDirectConnection> owned = TakeFromIncoming(&connection);
        if (!owned)
            return std::nullopt;
        entry = &AddEntry(false, contact, std::make_shared<CFileTransfer>());
        entry->m_Owned = std::move(owned);
        entry->m_Connection = &connection;
    } else if (mode == MODE_REVERSE_FILE && connectedHere) {
        // We connected back on the contact's request: a new receiving transfer, unless this
        // registry made the connection and already holds its record.
        if (!entry) {
            entry = &AddEntry(false, contact, std::make_shared<CFileTransfer>());
            // The entry only refers to this connection: m_Owned stays empty, which StopTransfer
            // and CloseTransferConnections take as the sign to close it and leave its deletion to
            // its owner.
            entry->m_Connection = &connection;
        }
    } else if (mode == MODE_REVERSE_FILE) {
        // The contact's answer to our reverse request: it takes over the waiting connection.
        std::unique_ptr<CDirectConnection> owned = TakeFromIncoming(&connection);
        // With several offers waiting for the same contact, the first in the list, which is the
        // oldest, gets this connection; the others wait for further ones.
        CEntry* waiting = nullptr;
        for (auto& candidate : m_Entries)
            if (candidate->m_Sending && candidate->m_Contact && candidate->m_Contact->GetUserId() == contact->GetUserId() &&
                candidate->m_Connection && candidate->m_Connection.get() != &connection &&
                candidate->m_Connection->IsReverseOutstanding()) {
                waiting = candidate.get();
                break;
            }
        if (!owned || !waiting) {
            DeleteLater(std::move(owned));
            return std::nullopt;
        }
        // The queue must be taken while the old connection is still held, so this comes before
        // that one is given up. The entry then points to the new connection, and the offer goes on
        // under the id it already had.
        connection.TakeOverQueue(*waiting->m_Connection);
        DeleteLater(std::move(waiting->m_Owned));
        waiting->m_Owned = std::move(owned);
        waiting->m_Connection = &connection;
        entry = waiting;
    } else {
        return std::nullopt;
    }
    // The role that the connection claims must match the entry's, or a record meant for sending
    // could be used to receive.
    if (!entry || !entry->m_Transfer || entry->m_Sending != sending)
        return std::nullopt;
    entry->m_Transfer->m_ContactId = contact->GetUserId();
    entry->m_Status = StatusConnected;
    // From here on an end is owed: StopTransfer waits for its report even if the socket is already
    // shut, until OnConnectionEvent clears this.
    entry->m_Running = true;
    CFileTransferRun run;
    // The run shares the record, so the record outlives the entry if the transfer is forgotten
    // while the run goes on.
    run.m_Transfer = entry->m_Transfer;
    run.m_Settings = MakeSettings(*contact);
    return run;
}

void CFileTransferRegistry::OnConnectionEvent(CDirectConnection& connection, EFileTransferEvent event)
{
    CEntry* entry = FindByConnection(&connection);
    if (!entry)
        return;
    // The run's end is in: a Stop from now on waits for no report of it.
    if (event == EFileTransferEvent::Complete || event == EFileTransferEvent::Disconnected)
        entry->m_Running = false;
    if (entry->m_RestartWhenGone) {
        // Once a restart waits for this connection's worker, what the old run reports is no news:
        // the restart is what the user sees (a manager told of the end would take the row for
        // ended). Only a completion is: the file arrived, so the restart is called off.
        if (event != EFileTransferEvent::Complete)
            return;
        entry->m_RestartWhenGone.reset();
    }
    CFileTransfer& transfer = *entry->m_Transfer;
    switch (event) {
    case EFileTransferEvent::Connected:
        entry->m_Status = StatusConnected;
        break;
    case EFileTransferEvent::State:
        entry->m_Status = StatusAsking;
        break;
    case EFileTransferEvent::Starting:
        // Taken into the list: the receive loop waits for this mark. A manager window sets it
        // itself once its row holds the transfer (and its queue limit applies).
        if (!m_ManagerWindow.get())
            transfer.m_Started = true;
        entry->m_Status = transfer.m_QueuedHere ? StatusQueued : StatusTransferring;
        break;
    case EFileTransferEvent::Queued:
    case EFileTransferEvent::Progress:
        // Either side's queue keeps the row queued. If the header said that the sender had queued
        // the file, the report at the start of the data still gives StatusQueued; the receive loop
        // clears both flags with the first block and reports again, which gives
        // StatusTransferring.
        entry->m_Status = transfer.m_QueuedHere || transfer.m_RemotelyQueued ? StatusQueued : StatusTransferring;
        break;
    case EFileTransferEvent::Complete:
        entry->m_Status = StatusComplete;
        break;
    case EFileTransferEvent::Disconnected:
        // A reason already known is kept, since the disconnection that follows it says less.
        if (entry->m_Status == StatusDeclined || entry->m_Status == StatusClientVersion)
            break;
        entry->m_Status = transfer.m_Decision == CFileTransfer::DecisionDeclined ? StatusDeclined : StatusDisconnected;
        break;
    case EFileTransferEvent::ClientVersion:
        entry->m_Status = StatusClientVersion;
        break;
    case EFileTransferEvent::Declined:
        entry->m_Status = StatusDeclined;
        break;
    }
    const int id = entry->m_Id;
    // The status is set before anyone is told, so a handler that looks the transfer up sees the
    // new one. The window's event is only queued here, while the two callbacks below run at once.
    Forward(*entry, FileTransferEventType(event));
    // The receive loop reports this state when it does not accept an offer by itself, and then
    // waits for a decision in the record until its time runs out.
    if (event == EFileTransferEvent::State && m_AskIncoming)
        m_AskIncoming(id, transfer);
    if (m_OnEvent)
        m_OnEvent(id, event, transfer);
}

// Ends in one of three ways: a receiving entry made for a reverse connection vanishes, a noted
// restart runs, or the transfer stays listed as unreachable, a status from which RetryTransfer can
// start it again.
void CFileTransferRegistry::OnCantConnect(CDirectConnection& connection, int mode)
{
    CEntry* entry = FindByConnection(&connection);
    if (!entry)
        return;
    if (mode == MODE_REVERSE_FILE && !entry->m_Sending) {
        // Nothing was agreed on this side yet: the record goes with its connection.
        auto found = std::find_if(m_Entries.begin(), m_Entries.end(),
                                  [&](const std::unique_ptr<CEntry>& held) { return held.get() == entry; });
        DeleteLater(std::move(entry->m_Owned));
        m_Entries.erase(found);
        return;
    }
    // Closed while connecting and restarted meanwhile: the restart is what the user sees.
    if (entry->m_RestartWhenGone) {
        RunPendingRestart(*entry);
        return;
    }
    entry->m_Status = StatusCantConnect;
    const int id = entry->m_Id;
    Forward(*entry, EVT_FT_CANT_CONNECT);
    if (m_OnCantConnect)
        m_OnCantConnect(id);
}

void CFileTransferRegistry::Forward(CEntry& entry, wxEventType type)
{
    // Without a manager window the event is dropped; the callbacks are separate and still run.
    wxEvtHandler* window = m_ManagerWindow.get();
    if (!window)
        return;
    // The transfer id only: the connection is often deleted before the event is handled.
    auto* command = new wxCommandEvent(type);
    command->SetInt(entry.m_Id);
    // The queue takes ownership of the event and delivers it later, so the window must be ready
    // for an id whose transfer is gone by then.
    wxQueueEvent(window, command);
}

// ---- seams ----

std::optional<CFileTransferRun> PrepareTransferRun(CDirectConnection& connection, int mode, bool connectedHere,
                                                   bool sending)
{
    CFileTransferRegistry* registry = FindFileTransferRegistry(connection.GetAccount());
    if (!registry) {
        // A handed-over incoming connection has nobody to run it.
        return std::nullopt;
    }
    return registry->PrepareRun(connection, mode, connectedHere, sending);
}

// A report for an account without a registry is dropped, as happens once the registry's destructor
// has begun.
void ReportTransferEvent(CDirectConnection& connection, EFileTransferEvent event)
{
    if (CFileTransferRegistry* registry = FindFileTransferRegistry(connection.GetAccount()))
        registry->OnConnectionEvent(connection, event);
}

void ReportTransferCantConnect(CDirectConnection& connection, int mode)
{
    if (CFileTransferRegistry* registry = FindFileTransferRegistry(connection.GetAccount()))
        registry->OnCantConnect(connection, mode);
}

void ReportTransferWorkerGone(CDirectConnection& connection)
{
    if (CFileTransferRegistry* registry = FindFileTransferRegistry(connection.GetAccount()))
        registry->OnWorkerGone(connection);
}

void PostTransferNotice(CDirectConnection& connection, const std::string& kind, const std::string& text)
{
    // The session's dispatcher hands it to the conversation with the contact; it never travels.
    PostPayloadEvent(FindSession(connection.GetAccount()), EVT_XML_MESSAGE,
                     BuildFileNotice(connection.GetContactId(), kind, text));
}

// Lets the session count and close transfers without knowing this class. The functions look up the
// registry when they are called, so they can be installed before any exists, and an account
// without one counts 0 transfers.
void InstallFileTransferServices()
{
    CSessionServices& services = GetSessionServices();
    services.m_CountActiveTransfers = [](CClientCore& account) {
        CFileTransferRegistry* registry = FindFileTransferRegistry(&account);
        return registry ? registry->CountActiveTransfers() : 0;
    };
    services.m_CloseTransferConnections = [](CClientCore& account) {
        if (CFileTransferRegistry* registry = FindFileTransferRegistry(&account))
            registry->CloseTransferConnections();
    };
}
