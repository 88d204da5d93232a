#pragma once
// An account's transfers without connections, for the File Transfer Manager's tests and pictures:
// it hands out records for offers (the file's size read from the disk) and for offers from a
// contact (Incoming), and remembers what the manager asked of each (releases, restarts, stops,
// forgotten ids); a restart may be made to answer as the registry can, Deferred included (it then
// waits for WorkerGone, and the old run's reports but its completion are swallowed, see
// TakeEnd). Whether a transfer is connected, and whether its run's end is still to be reported,
// is the caller's to set. Main thread only.
#include "transfer/TransferEngine.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class CFakeTransferEngine : public CTransferEngine
{
public:
    struct CEntry
    {
        std::shared_ptr<CFileTransfer> m_Transfer;
        ContactPtr m_Contact;
        bool m_Sending = false;
        bool m_Connected = false;
        bool m_Running = false; // its worker took a run whose end is not reported yet (connected or not)
        int m_Releases = 0;
        int m_Restarts = 0;
        bool m_Stopped = false;
        bool m_Delayed = false; // the last restart waits the connect delay
        bool m_Held = false;    // an upload in the local queue: made, not connecting until released
        // The run's end was taken in by the manager (Delivered), or no report of it will come.
        bool m_EndTaken = false;
        bool m_Overtaken = false; // restarted since its last end was taken in (or about to be)
        struct CPendingRestart
        {
            bool m_Queued = false;
            bool m_Delayed = false;
        };
        // A Deferred restart: it runs at WorkerGone.
        std::optional<CPendingRestart> m_RestartWhenGone;
    };

    // How a run ends, as the engine reports it.
    enum class EEnd
    {
        Complete,
        Disconnected,
        CantConnect
    };

    int Offer(const CTransferOffer& offer) override
    {
        struct stat info{};
        if (!offer.m_Contact || ::stat(offer.m_Path.c_str(), &info) != 0 || info.st_size > 0xFFFFFFFFll)
            return 0;
        const int id = m_NextId++;
        CEntry& entry = m_Entries[id];
        entry.m_Transfer = std::make_shared<CFileTransfer>();
        entry.m_Transfer->SetPath(offer.m_Path);
        CFileTransferHeader& header = entry.m_Transfer->m_Header;
        header.m_FileSize = static_cast<std::uint32_t>(info.st_size);
        header.m_FileName = offer.m_OfferedName;
        header.m_Description = offer.m_Description.empty() ? "No description provided" : offer.m_Description;
        header.m_SenderName = offer.m_SenderName.empty() ? "alice" : offer.m_SenderName;
        header.m_Requested = offer.m_Shared ? 1 : 0;
        header.m_Queued = offer.m_Queued ? 1 : 0;
        entry.m_Transfer->m_QueuedHere = offer.m_Queued;
        entry.m_Contact = offer.m_Contact;
        entry.m_Sending = true;
        entry.m_Held = offer.m_Queued;
        return id;
    }

    // An offer from the contact, as the receive loop reports it.
    int Incoming(const ContactPtr& contact, const std::string& name, std::uint32_t size,
                 const std::string& description = "for you")
    {
        const int id = m_NextId++;
        CEntry& entry = m_Entries[id];
        entry.m_Transfer = std::make_shared<CFileTransfer>();
        entry.m_Transfer->m_Header.m_FileName = name;
        entry.m_Transfer->m_Header.m_FileSize = size;
        entry.m_Transfer->m_Header.m_Description = description;
        entry.m_Transfer->m_Header.m_SenderName = contact->GetUsername();
        entry.m_Transfer->m_ContactId = contact->GetUserId();
        entry.m_Contact = contact;
        entry.m_Connected = true;
        return id;
    }

    bool Release(int id) override
    {
        CEntry* entry = Find(id);
        if (!entry || entry->m_Stopped)
            return false;
        ++entry->m_Releases;
        entry->m_Held = false;
        // A restart that waits for the old worker goes out of the queue when it runs.
        if (entry->m_RestartWhenGone)
            entry->m_RestartWhenGone->m_Queued = false;
        entry->m_Transfer->m_Header.m_Queued = 0;
        entry->m_Transfer->m_QueuedHere = false;
        return true;
    }

    ETransferRestart Restart(int id, bool queued, bool delayed) override
    {
        CEntry* entry = Find(id);
        struct stat info{};
        if (!entry || !entry->m_Sending)
            return ETransferRestart::NoTransfer;
        if (::stat(entry->m_Transfer->GetPath().c_str(), &info) != 0)
            return ETransferRestart::FileMissing;
        if (info.st_size == 0)
            return ETransferRestart::FileEmpty;
        if (m_RestartAnswer == ETransferRestart::Deferred) {
            entry->m_RestartWhenGone = CEntry::CPendingRestart{queued, delayed};
            entry->m_Stopped = false;
            entry->m_Held = queued;
            entry->m_EndTaken = false;
            entry->m_Overtaken = true;
            return ETransferRestart::Deferred;
        }
        if (m_RestartAnswer && *m_RestartAnswer != ETransferRestart::Restarted)
            return *m_RestartAnswer;
        StartAgain(*entry, queued, delayed);
        return ETransferRestart::Restarted;
    }

    // The last worker of a transfer whose restart was Deferred is gone: the restart runs.
    void WorkerGone(int id)
    {
        CEntry* entry = Find(id);
        if (!entry || !entry->m_RestartWhenGone)
            return;
        const CEntry::CPendingRestart pending = *entry->m_RestartWhenGone;
        entry->m_RestartWhenGone.reset();
        StartAgain(*entry, pending.m_Queued, pending.m_Delayed);
    }

    // The engine takes in the end of the transfer's run: false when it swallows the report (a
    // restart waits for the run's worker, and only a completion calls that restart off), else the
    // report goes to the manager (Delivered once it is there).
    // A receive loop opened the download's file (making it when nothing was there): it tells which
    // file it writes, as the real one does before its Queued report.
    void Opened(int id)
    {
        CEntry* entry = Find(id);
        if (!entry || entry->m_Sending)
            return;
        const std::string path = entry->m_Transfer->GetPath();
        if (path.empty() || path[0] != '/')
            return;
        if (const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); made >= 0)
            ::close(made);
        if (const std::optional<CFileIdentity> opened = ReadFileIdentity(path))
            entry->m_Transfer->SetFileIdentity(*opened, false);
    }

    bool TakeEnd(int id, EEnd end)
    {
        CEntry* entry = Find(id);
        if (!entry)
            return true; // the manager hears of it and finds no row
        // A run that opened its file tells where its bytes stopped (the file it wrote, even if
        // another was put at its path since).
        if (const CFileIdentity written = entry->m_Transfer->GetFileIdentity(); written.IsKnown()) {
            const std::optional<CFileIdentity> now = ReadFileIdentity(entry->m_Transfer->GetPath());
            entry->m_Transfer->SetFileIdentity(now && now->IsSameFile(written) ? *now : written, true);
        }
        entry->m_Connected = false;
        entry->m_Running = false;
        if (entry->m_RestartWhenGone) {
            if (end != EEnd::Complete)
                return false;
            entry->m_RestartWhenGone.reset();
        }
        entry->m_Overtaken = false;
        return true;
    }
    // A report of the run's end reached the manager: taken in, unless a restart overtook it.
    void Delivered(int id)
    {
        if (CEntry* entry = Find(id); entry && HasEnded(id))
            entry->m_EndTaken = true;
    }
    bool HasEnded(int id) const override
    {
        auto found = m_Entries.find(id);
        return found != m_Entries.end() && !found->second.m_Overtaken && !found->second.m_RestartWhenGone;
    }

    // The run holds one of the limit's places: let go (not waiting in the local queue) and its
    // end not yet taken in. Downloads wait in the queue on the record's flag.
    bool HoldsPlace(int id) const
    {
        auto found = m_Entries.find(id);
        if (found == m_Entries.end())
            return false;
        const CEntry& entry = found->second;
        return !entry.m_EndTaken && !IsWaiting(entry);
    }
    bool IsWaiting(int id) const
    {
        auto found = m_Entries.find(id);
        return found != m_Entries.end() && !found->second.m_EndTaken && IsWaiting(found->second);
    }

    bool Stop(int id) override
    {
        CEntry* entry = Find(id);
        if (!entry)
            return false;
        const bool reported = entry->m_Connected || entry->m_Running;
        entry->m_Stopped = true;
        entry->m_Connected = false;
        entry->m_Held = false;
        entry->m_RestartWhenGone.reset();
        if (!reported)
            entry->m_EndTaken = true;
        return reported;
    }

    bool HasConnection(int id) const override { return m_Entries.count(id) != 0; }

    void Forget(int id) override
    {
        m_Forgotten.insert(id);
        m_Entries.erase(id);
    }

    std::shared_ptr<CFileTransfer> GetTransfer(int id) const override
    {
        auto found = m_Entries.find(id);
        return found == m_Entries.end() ? nullptr : found->second.m_Transfer;
    }
    ContactPtr GetContact(int id) const override
    {
        auto found = m_Entries.find(id);
        return found == m_Entries.end() ? nullptr : found->second.m_Contact;
    }
    bool IsSending(int id) const override
    {
        auto found = m_Entries.find(id);
        return found != m_Entries.end() && found->second.m_Sending;
    }
    bool IsConnected(int id) const override
    {
        auto found = m_Entries.find(id);
        return found != m_Entries.end() && found->second.m_Connected;
    }
    void SetSpeed(int speed) override { m_Speed = speed; }

    CEntry* Find(int id)
    {
        auto found = m_Entries.find(id);
        return found == m_Entries.end() ? nullptr : &found->second;
    }

    std::map<int, CEntry> m_Entries;
    std::set<int> m_Forgotten;
    // What every restart answers once the file is there (a refusal, or Deferred).
    std::optional<ETransferRestart> m_RestartAnswer;
    int m_NextId = 1;
    int m_Speed = -1;

private:
    static bool IsWaiting(const CEntry& entry)
    {
        return entry.m_Sending ? entry.m_Held : entry.m_Transfer->m_QueuedHere.load();
    }

    void StartAgain(CEntry& entry, bool queued, bool delayed)
    {
        struct stat info{};
        ::stat(entry.m_Transfer->GetPath().c_str(), &info);
        ++entry.m_Restarts;
        entry.m_Delayed = delayed;
        entry.m_Stopped = false;
        entry.m_Connected = false;
        entry.m_Running = false;
        entry.m_Held = queued;
        entry.m_EndTaken = false;
        entry.m_Overtaken = true;
        CFileTransfer& transfer = *entry.m_Transfer;
        transfer.m_Header.m_FileSize = static_cast<std::uint32_t>(info.st_size);
        transfer.m_Header.m_Queued = queued ? 1 : 0;
        transfer.m_QueuedHere = queued;
        transfer.m_Paused = queued;
        transfer.m_Decision = CFileTransfer::DecisionUndecided;
        transfer.m_Resumable = true;
        transfer.m_RemotelyQueued = false;
    }
};
