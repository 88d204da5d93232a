#pragma once
// What the File Transfer Manager's rows ask of the account's transfers: the program's
// CFileTransferRegistry (CRegistryTransferEngine), or a fake in tests. A row names its transfer
// by the id the engine gave it; the engine owns the transfer records and their connections, and
// the manager keeps no other map of them. Main thread only.
#include "peer/FileTransfer.h"
#include "peer/TransferRestart.h"
#include "session/Contact.h"

#include <memory>
#include <string>

class CFileTransferRegistry;

struct CTransferOffer
{
    ContactPtr m_Contact;
    std::string m_Path;
    std::string m_OfferedName;
    std::string m_Description; // empty: "No description provided"
    bool m_Shared = false;
    bool m_Queued = false;     // made in the local queue: not connecting until released
    std::string m_SenderName;  // empty: the account's own
};

class CTransferEngine
{
public:
    virtual ~CTransferEngine() = default;
    // The new transfer's id; 0 when the file cannot be offered.
    virtual int Offer(const CTransferOffer& offer) = 0;
    // A queued upload leaves the local queue and connects; false when it has no connection.
    virtual bool Release(int id) = 0;
    // An upload whose connection ended starts again (in the local queue when `queued`; after the
    // connect delay when `delayed`), with the file's size read again; Deferred when the last
    // connection is still closing (it starts once that is done, unless that connection's run
    // reports its completion meanwhile: then nothing starts), otherwise why it cannot.
    virtual ETransferRestart Restart(int id, bool queued, bool delayed) = 0;
    // Closes the transfer's connection (a connection not yet connected is dropped at once). True
    // when the transfer's end is still to be reported: the connection is connected or its worker
    // took a run (even one that has just ended by itself); false when nothing will report it.
    virtual bool Stop(int id) = 0;
    // The row went: the engine lets the transfer and its connection go.
    virtual void Forget(int id) = 0;
    // The transfer's last run has ended, and no restart waits or has started since: an end report
    // the rows take in. A report of an older run that arrives after a restart is not one.
    virtual bool HasEnded(int id) const = 0;
    // The transfer still has a connection (the account's log-off deletes those that wait).
    virtual bool HasConnection(int id) const = 0;
    virtual std::shared_ptr<CFileTransfer> GetTransfer(int id) const = 0;
    virtual ContactPtr GetContact(int id) const = 0;
    virtual bool IsSending(int id) const = 0;
    virtual bool IsConnected(int id) const = 0;
    // The throttle of the account's transfers (the slider's 0..40), read at every block.
    virtual void SetSpeed(int speed) = 0;
};

class CRegistryTransferEngine : public CTransferEngine
{
public:
    explicit CRegistryTransferEngine(CFileTransferRegistry& registry) : m_Registry(registry) {}

    int Offer(const CTransferOffer& offer) override;
    bool Release(int id) override;
    ETransferRestart Restart(int id, bool queued, bool delayed) override;
    bool Stop(int id) override;
    void Forget(int id) override;
    bool HasEnded(int id) const override;
    bool HasConnection(int id) const override;
    std::shared_ptr<CFileTransfer> GetTransfer(int id) const override;
    ContactPtr GetContact(int id) const override;
    bool IsSending(int id) const override;
    bool IsConnected(int id) const override;
    void SetSpeed(int speed) override;

private:
    CFileTransferRegistry& m_Registry;
};
