#pragma once
// Two ends of a file transfer over loopback TCP: a sender and a receiver loop on their own
// threads, an observer per end that records what the loops report and plays the File Transfer
// Manager's part (decision, queue, started mark), and temporary send and receive folders.
#include "core/CryptoKeys.h"
#include "peer/ByteTransport.h"
#include "peer/FileTransfer.h"
#include "peer/FileTransferHeader.h"
#include "peer/FileTransferLoop.h"
#include "peer/FileTransferObserver.h"
#include "peer/SocketTransport.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace FileTransferTest {

struct CNotice
{
    std::string Kind;
    std::string Text;
};

// Records every report; `OnState` plays the manager's incoming-file dialog, `OnStarting` what the
// manager does with an automatically accepted offer before it marks it taken in.
class CRecordingObserver : public CFileTransferObserver
{
public:
    std::function<void(CFileTransfer&)> OnState;
    std::function<void(CFileTransfer&)> OnStarting;
    // Every report, on the loop's thread before it goes on: what happens on the disk meanwhile.
    std::function<void(EFileTransferEvent, CFileTransfer&)> OnEvent;

    void OnTransferEvent(EFileTransferEvent event, CFileTransfer& transfer) override;
    void OnFileNotice(const std::string& kind, const std::string& text) override;
    void OnConnectionLog(const std::string& event) override;

    std::vector<EFileTransferEvent> Events();
    std::vector<CNotice> Notices();
    std::vector<std::string> Logs();
    bool Has(EFileTransferEvent event);
    // m_RemotelyQueued as it was at each Queued event.
    std::vector<bool> RemotelyQueuedAtQueued();

private:
    std::mutex m_Lock;
    std::vector<EFileTransferEvent> m_Events;
    std::vector<CNotice> m_Notices;
    std::vector<std::string> m_Logs;
    std::vector<bool> m_RemotelyQueued;
};

// Passes everything through to another transport; what it writes is the kinds' own below.
class CPassingTransport : public CByteTransport
{
public:
    explicit CPassingTransport(CByteTransport& inner) : m_Inner(inner) {}
    bool ReadExactly(void* data, std::size_t size) override { return m_Inner.ReadExactly(data, size); }
    bool WaitForInput(std::chrono::milliseconds wait) override { return m_Inner.WaitForInput(wait); }
    void Wake() override { m_Inner.Wake(); }
    void Shutdown() override { m_Inner.Shutdown(); }
    bool IsOpen() const override { return m_Inner.IsOpen(); }
    void SetTimeout(std::chrono::milliseconds timeout) override { m_Inner.SetTimeout(timeout); }

protected:
    CByteTransport& m_Inner;
};

// Shuts the other transport after `limit` bytes were written.
class CDroppingTransport : public CPassingTransport
{
public:
    CDroppingTransport(CByteTransport& inner, std::size_t limit) : CPassingTransport(inner), m_Limit(limit) {}
    bool WriteAll(const void* data, std::size_t size) override;

private:
    std::size_t m_Limit;
    std::size_t m_Written = 0;
};

// The first record written (the transfer header) is `header` with `nameBytes` in its file-name
// field as they are: a client that writes ISO-8859-1.
class CRawNameTransport : public CPassingTransport
{
public:
    CRawNameTransport(CByteTransport& inner, const CCryptoKeys& keys, const CFileTransferHeader& header,
                      const std::string& nameBytes);
    bool WriteAll(const void* data, std::size_t size) override;

private:
    const CCryptoKeys& m_Keys;
    std::array<std::uint8_t, CFileTransferHeader::WireSize> m_Header;
    bool m_HeaderWritten = false;
};

class CTempFolder
{
public:
    CTempFolder();
    ~CTempFolder();
    const std::string& Path() const { return m_Path; }
    std::string MakeFolder(const std::string& name) const;

private:
    std::string m_Path;
};

// Settings for tests: no pacing, short polls.
CFileTransferSettings QuickSettings();
// A file of `size` bytes of repeatable mixed content (text-like runs and noise).
bool WriteTestFile(const std::string& path, std::uint64_t size, unsigned seed = 7);
bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// Hex SHA-256 of a whole file; empty when it cannot be read.
std::string FileSha256(const std::string& path);
long long FileSize(const std::string& path); // -1 when missing

// A full disk, as far as files go: while it lives no file this process writes grows past `bytes`
// (a write that would is cut short, then fails), and nobody needs root for it. Freed at its end.
class CFullDisk
{
public:
    explicit CFullDisk(std::uint64_t bytes);
    ~CFullDisk();
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;
    // Space is freed before the end.
    void Free();
    bool IsSet() const { return m_Set; }

private:
    bool m_Set = false;
    unsigned long long m_Before = 0;
    void (*m_Signal)(int) = nullptr;
};

// One transfer between two loops.
struct CTransferRun
{
    CTransferRun();

    // The sender's record: the file at `path` offered under `name`.
    void Offer(const std::string& path, const std::string& name, std::uint32_t size, std::int32_t chunkSize = 8192);
    // Runs both loops until both end (bounded); false when they did not end in time.
    bool Run(std::chrono::seconds bound = std::chrono::seconds(60));
    // The sender writes through this many bytes, then its connection drops.
    void DropSenderAfter(std::size_t bytes) { SenderDropAfter = bytes; }

    std::unique_ptr<CCryptoKeys> SenderKeys;
    std::unique_ptr<CCryptoKeys> ReceiverKeys;
    CFileTransfer Sent;
    CFileTransfer Received;
    CFileTransferSettings SenderSettings;
    CFileTransferSettings ReceiverSettings;
    CRecordingObserver SenderObserver;
    CRecordingObserver ReceiverObserver;
    std::size_t SenderDropAfter = 0; // 0: no drop
    std::string SentNameBytes;       // non-empty: the header's name field as sent (CRawNameTransport)
    std::chrono::milliseconds SenderDuration{0};
};

} // namespace FileTransferTest
