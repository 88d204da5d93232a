#pragma once
// An account's transfers without connections, for the File Transfer Manager's tests and pictures:
// it hands out records for offers (the file's size read from the disk) and for offers from a
// contact (Incoming), and remembers what the manager asked of each (releases, restarts, stops,
// forgotten ids); a restart may be made to answer as the registry can. Whether a transfer is
// connected, and whether its run's end is still to be reported, is the caller's to set. Main
// thread only.
#include "transfer/TransferEngine.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>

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
        if (m_RestartAnswer && *m_RestartAnswer != ETransferRestart::Restarted)
            return *m_RestartAnswer;
        ++entry->m_Restarts;
        entry->m_Delayed = delayed;
        entry->m_Stopped = false;
        entry->m_Connected = false;
        entry->m_Running = false;
        CFileTransfer& transfer = *entry->m_Transfer;
        transfer.m_Header.m_FileSize = static_cast<std::uint32_t>(info.st_size);
        transfer.m_Header.m_Queued = queued ? 1 : 0;
        transfer.m_QueuedHere = queued;
        transfer.m_Decision = CFileTransfer::DecisionUndecided;
        transfer.m_Resumable = true;
        transfer.m_RemotelyQueued = false;
        return ETransferRestart::Restarted;
    }

    bool Stop(int id) override
    {
        CEntry* entry = Find(id);
        if (!entry)
            return false;
        const bool reported = entry->m_Connected || entry->m_Running;
        entry->m_Stopped = true;
        entry->m_Connected = false;
        return reported;
    }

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
};
