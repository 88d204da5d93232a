#pragma once
// The transfer record of one file transfer connection: the header that describes the file and
// the state the file loops and the File Transfer Manager share.
//
// Sharing rule: the loops run on the connection's worker thread; the manager runs on the GUI
// thread and reads or sets decision, paused, queued here and started (and reads the progress
// fields) without the connection's lock, so every such field is atomic. The manager sets the
// path and the resume offset before it sets the decision to accepted (or, for an offer the loop
// accepted by itself, before it sets started); the loop reads them only after it saw that mark.
// The header is written by the receive loop before it reports the offer (EVT_FT_STATE or
// EVT_FT_STARTING) and by the offer before the send loop starts.
//
// Files, not paths: a resume names the part it goes on with (its identity, set with the path and
// the offset), and the receive loop writes onto it only while the file it opens is still that
// part. The loop tells which file it writes: once it opened it, and again when its bytes stopped
// (settled), before it reports the run's end.
#include "core/FileIdentity.h"
#include "peer/FileTransferHeader.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CFileTransfer
{
public:
    enum EDecision : std::int32_t
    {
        DecisionUndecided = 0,
        DecisionAccepted = 1, // sending side: transferring
        DecisionDeclined = 2
    };
    static constexpr std::int32_t InitialBlockSize = 2048;

    CFileTransfer() = default;
    CFileTransfer(const CFileTransfer&) = delete;
    CFileTransfer& operator=(const CFileTransfer&) = delete;

    std::string GetPath() const
    {
        std::lock_guard<std::mutex> lock(m_PathLock);
        return m_Path;
    }
    void SetPath(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_PathLock);
        m_Path = path;
    }
    CFileIdentity GetAgreedFile() const
    {
        std::lock_guard<std::mutex> lock(m_PathLock);
        return m_AgreedFile;
    }
    void SetAgreedFile(const CFileIdentity& identity)
    {
        std::lock_guard<std::mutex> lock(m_PathLock);
        m_AgreedFile = identity;
    }
    // Unknown until the receive loop opened its file.
    CFileIdentity GetFileIdentity(bool* settled = nullptr) const
    {
        std::lock_guard<std::mutex> lock(m_PathLock);
        if (settled)
            *settled = m_FileSettled;
        return m_FileIdentity;
    }
    void SetFileIdentity(const CFileIdentity& identity, bool settled)
    {
        std::lock_guard<std::mutex> lock(m_PathLock);
        m_FileIdentity = identity;
        m_FileSettled = settled;
    }

    CFileTransferHeader m_Header;
    std::int32_t m_ContactId = 0;

    std::atomic<std::int32_t> m_BlockSize{InitialBlockSize};
    std::atomic<std::uint32_t> m_ResumeOffset{0};
    std::atomic<std::uint32_t> m_Position{0};    // file position after the last block
    std::atomic<std::uint32_t> m_StartOffset{0}; // the resume offset when the data started
    std::atomic<std::int32_t> m_StartTime{0};    // seconds since 1970
    std::atomic<std::int32_t> m_StartTimeCopy{0};
    std::atomic<std::int32_t> m_Decision{DecisionUndecided};
    std::atomic<bool> m_Resumable{true};
    std::atomic<bool> m_Paused{false};
    std::atomic<bool> m_QueuedHere{false};
    std::atomic<bool> m_RemotelyQueued{false};
    std::atomic<bool> m_Requested{false};
    std::atomic<bool> m_Started{false};

private:
    mutable std::mutex m_PathLock;
    std::string m_Path; // the local file, UTF-8
    // What is at the path for this run: the part a resume from m_ResumeOffset goes on with, or the
    // file written anew from 0; unknown: nothing was there.
    CFileIdentity m_AgreedFile;
    CFileIdentity m_FileIdentity; // the file the receive loop writes; unknown once settled: none of its own
    bool m_FileSettled = false;   // its bytes stopped: length and time are final
};
