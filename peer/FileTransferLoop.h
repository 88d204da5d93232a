#pragma once
// The file data loops of a transfer connection (CFileTransferSender on the side that offers the
// file, CFileTransferReceiver on the other), run by the connection's worker thread after the
// handshake, over the connection's byte transport and session key.
//
// Exchange (S sender, R receiver; "record" = a handshake record of RecordFraming.h):
//   1  S  the 864-byte transfer header, as a record
//   2  R  one byte record: 1 when the header's version is 0, else 0 (and R closes)
//   3  R  int32 record: R's block size; both use the smaller of the two
//   4  R  int32 record: 0 declined, 1 accepted, 2 accepted but queued at R
//   5  R  int32 record: the resume offset (bytes R already holds)
//   6  S  the file from the offset in blocks: n (int32, clear), m (int32, clear, only when
//         n > 48), the payload (zlib stream of the n bytes when n > 48, else the bytes),
//         enciphered as one run; compression by S's preference
//   7  R  one clear byte 1 after each whole block; S writes the next block only after it
//
// Every length from the peer is checked before use: block sizes ≤ 0 close, a block's n lies in
// 1..min(block size, bytes still due), its m within the codec's bound, a resume offset beyond the
// file closes. Each pass holds the connection's lock (when one is given) for its work, not for
// its sleeps. Every wait has an injectable bound; RequestStop ends waits at once.
#include "peer/BlockCodec.h"
#include "peer/FileTransferObserver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CByteTransport;
class CCryptoKeys;
class CFileTransfer;

struct CFileTransferSettings
{
    // "File Transfer Preferences".
    std::int32_t m_ChunkSize = 8192;
    bool m_Compression = false;
    int m_Speed = 3; // pause of Speed² ms after each block and on each idle pass
    // When set, the speed is read from here at every block instead (the manager's slider moves it
    // during a transfer); values below 0 count as 0, above 40 as 40.
    std::shared_ptr<const std::atomic<int>> m_LiveSpeed;
    bool m_AutoReceive = false;
    std::string m_DefaultReceivePath;
    // "LogConnectionEvents".
    bool m_LogConnectionEvents = true;

    // The contact.
    std::int32_t m_ContactId = 0;
    std::string m_ContactAlias;
    char m_ContactVisibility = 0;  // 0: not a contact of the list (no automatic accept)
    char m_ContactAutoReceive = 0; // 'Y', 'N' or anything else (the preference decides)

    // Waits.
    std::chrono::milliseconds m_PassSleep{1};
    std::chrono::milliseconds m_PollInterval{500};   // paused, undecided, queued here
    std::chrono::milliseconds m_StartedPoll{50};     // waiting for the manager's started mark
    std::chrono::milliseconds m_StartedTimeout{60000};
    std::chrono::milliseconds m_DecisionTimeout{86400000};
    std::chrono::milliseconds m_DeclineLinger{500};  // after writing a refusal, before closing

    // Clock for the start times and for the time stamp of a renamed file; null: the system's.
    std::function<std::time_t()> m_Clock;
};

class CFileTransferLoop
{
public:
    static constexpr std::int32_t MaxBlockSize = 1 << 20;
    // The slider's bottom: 40² = 1600 ms between blocks.
    static constexpr int MaxSpeed = 40;

    // Everything given must outlive the loop. `sessionLock` (may be null) is the connection's
    // lock, held for the work of each pass.
    CFileTransferLoop(CByteTransport& transport, const CCryptoKeys& keys, CFileTransfer& transfer,
                      CFileTransferObserver& observer, const CFileTransferSettings& settings,
                      std::mutex* sessionLock = nullptr);
    virtual ~CFileTransferLoop();
    CFileTransferLoop(const CFileTransferLoop&) = delete;
    CFileTransferLoop& operator=(const CFileTransferLoop&) = delete;

    // Runs until the connection closes or a stop is asked for, then reports the ending.
    void Run();
    // Any thread.
    void RequestStop();

protected:
    // One pass; false ends the loop.
    virtual bool Pass() = 0;
    virtual void End() = 0;

    bool IsConnected() const;
    bool ShouldStop() const { return m_Stop.load(); }
    // Input waiting (or the peer's end of stream); waits up to the idle pause for it.
    bool WaitForPeer();
    // Sleeps up to `wait`; a stop ends it early. False when stopped.
    bool Sleep(std::chrono::milliseconds wait);
    void PauseAfterBlock();
    // The speed now: the live one when there is one.
    int CurrentSpeed() const;
    // Shuts the transport; the loop ends after the pass.
    bool Close();

    bool WriteRecordByte(std::uint8_t value);
    bool WriteRecordInt32(std::int32_t value);
    bool ReadRecordByte(std::uint8_t& value);
    bool ReadRecordInt32(std::int32_t& value);

    void Post(EFileTransferEvent event);
    void Notice(const char* kind, const std::string& text);
    void Log(const char* event);
    std::int32_t Now() const;
    std::time_t NowTime() const;

    CByteTransport& m_Transport;
    CFileTransfer& m_Transfer;
    CFileTransferObserver& m_Observer;
    CFileTransferSettings m_Settings;
    CBlockCodec m_RecordCodec; // handshake records: always compressed
    CBlockCodec m_DataCodec;   // file blocks: by the sender's preference

private:
    std::mutex* m_SessionLock;
    std::atomic<bool> m_Stop{false};
    std::mutex m_SleepLock;
    std::condition_variable m_SleepWake;
};

// Texts of the notices, translated, with the names put in.
std::string FormatFileNotice(const char* format, const std::string& first, const std::string& second = std::string(),
                             const std::string& third = std::string());
