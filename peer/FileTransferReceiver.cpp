#include "peer/FileTransferReceiver.h"

#include "peer/ByteTransport.h"
#include "peer/FileTransfer.h"
#include "peer/FileTransferPaths.h"
#include "peer/RecordFraming.h"

#include <wx/intl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAllZero(const std::uint8_t* data, std::size_t length)
{
    return length > 0 && data[0] == 0 && std::memcmp(data, data + 1, length - 1) == 0;
}

} // namespace

CFileTransferReceiver::CFileTransferReceiver(CByteTransport& transport, const CCryptoKeys& keys,
                                             CFileTransfer& transfer, CFileTransferObserver& observer,
                                             const CFileTransferSettings& settings, std::mutex* sessionLock)
    : CFileTransferLoop(transport, keys, transfer, observer, settings, sessionLock)
{
}

CFileTransferReceiver::~CFileTransferReceiver()
{
    if (m_File >= 0)
        ::close(m_File);
}

bool CFileTransferReceiver::IsAutoAccepted(const CFileTransferSettings& settings)
{
    if (settings.m_ContactVisibility == 0)
        return false;
    const bool wanted = settings.m_ContactAutoReceive == 'Y'
        || (settings.m_ContactAutoReceive != 'N' && settings.m_AutoReceive);
    if (!wanted || settings.m_DefaultReceivePath.empty())
        return false;
    struct stat info{};
    return ::stat(settings.m_DefaultReceivePath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CFileTransferReceiver::Pass()
{
    switch (m_State) {
    case WaitHeader:
        if (!WaitForPeer())
            return true;
        return ReadHeader();

    case WaitDecision: {
        const std::int32_t decision = m_Transfer.m_Decision;
        if (decision == CFileTransfer::DecisionDeclined)
            return Decline();
        if (decision == CFileTransfer::DecisionAccepted) {
            if (!SendAnswer())
                return Close();
            m_State = WaitQueue;
            return true;
        }
        // The sender says nothing until it has the answer: input now is its end of stream.
        if (m_Transport.HasInput()
            || std::chrono::steady_clock::now() - m_DecisionSince > m_Settings.m_DecisionTimeout)
            return Close();
        Sleep(m_Settings.m_PollInterval);
        return true;
    }

    case WaitQueue:
        if (m_Transfer.m_QueuedHere) {
            if (m_Transport.HasInput())
                return Close();
            Sleep(m_Settings.m_PollInterval);
            return true;
        }
        if (!StartData())
            return Close();
        m_State = ReceiveData;
        return true;

    case ReceiveData:
        break;
    }

    if (m_Transfer.m_Paused && m_Transfer.m_Decision == CFileTransfer::DecisionAccepted) {
        Sleep(m_Settings.m_PollInterval);
        return true;
    }
    if (m_Position < m_FileSize && !ReceiveBlock())
        return Close();
    m_Transfer.m_Position = m_Position;
    Post(EFileTransferEvent::Progress);
    if (m_Position >= m_FileSize)
        return Close();
    PauseAfterBlock();
    return true;
}

bool CFileTransferReceiver::ReadHeader()
{
    auto record = ReadPeerRecord(m_Transport, m_RecordCodec, CFileTransferHeader::WireSize);
    if (!record)
        return Close();
    auto header = CFileTransferHeader::Parse(record->data(), record->size());
    if (!header)
        return Close();
    if (header->m_Version != 0) {
        WriteRecordByte(0);
        return Close();
    }
    if (header->m_ChunkSize <= 0)
        return Close();
    m_Transfer.m_Header = *header;
    if (!WriteRecordByte(1) || !WriteRecordInt32(m_Settings.m_ChunkSize))
        return Close();
    m_BlockSize = static_cast<std::uint32_t>(std::min(m_Settings.m_ChunkSize, header->m_ChunkSize));
    m_Transfer.m_BlockSize = static_cast<std::int32_t>(m_BlockSize);
    m_FileSize = header->m_FileSize;
    if (header->m_Queued > 0)
        m_Transfer.m_RemotelyQueued = true;
    if (header->m_Requested != 0)
        m_Transfer.m_Requested = true;
    m_PastHeader = true;

    if (m_Transfer.m_Requested)
        Notice(FileNotice::SendNotification, FormatFileNotice(wxTRANSLATE("%s has approved your request for %s."),
                                                              m_Settings.m_ContactAlias, header->m_FileName));
    else
        Notice(FileNotice::SendNotification,
               FormatFileNotice(wxTRANSLATE("%s is trying to send you a file named %s.\nDescription: %s"),
                                m_Settings.m_ContactAlias, header->m_FileName, header->m_Description));

    m_AutoAccepted = IsAutoAccepted(m_Settings);
    if (m_AutoAccepted)
        return AcceptAutomatically();
    Post(EFileTransferEvent::State);
    m_DecisionSince = std::chrono::steady_clock::now();
    m_State = WaitDecision;
    return true;
}

bool CFileTransferReceiver::AcceptAutomatically()
{
    const std::time_t now = NowTime();
    std::tm local{};
    localtime_r(&now, &local);
    // The manager sees this choice before it marks the offer taken in, and may change it.
    m_Transfer.SetPath(ChooseAutomaticReceipt(m_Settings.m_DefaultReceivePath, m_Transfer.m_Header.m_FileName, local));
    m_Transfer.m_ResumeOffset = 0;
    m_Transfer.m_Decision = CFileTransfer::DecisionAccepted;
    Post(EFileTransferEvent::Starting);
    if (!WaitForStartedMark())
        return Close();
    // The manager may refuse it before it marks it taken in (the file arrives on another row).
    if (m_Transfer.m_Decision == CFileTransfer::DecisionDeclined)
        return Decline();
    if (!SendAnswer())
        return Close();
    m_State = WaitQueue;
    return true;
}

bool CFileTransferReceiver::WaitForStartedMark()
{
    const auto until = std::chrono::steady_clock::now() + m_Settings.m_StartedTimeout;
    while (!m_Transfer.m_Started) {
        if (ShouldStop() || !IsConnected() || m_Transport.HasInput() || std::chrono::steady_clock::now() > until)
            return false;
        Sleep(m_Settings.m_StartedPoll);
    }
    return true;
}

bool CFileTransferReceiver::SendAnswer()
{
    return WriteRecordInt32(m_Transfer.m_QueuedHere ? 2 : 1);
}

bool CFileTransferReceiver::Decline()
{
    // A declined file is not resumed, and its end is no disconnection to report.
    m_Transfer.m_Resumable = false;
    WriteRecordInt32(0);
    Sleep(m_Settings.m_DeclineLinger);
    return Close();
}

bool CFileTransferReceiver::StartData()
{
    m_Path = m_Transfer.GetPath();
    if (m_Path.empty())
        return false;
    std::uint32_t offset = m_Transfer.m_ResumeOffset;
    // An automatically chosen new name must not exist by now, and nothing in the receive folder
    // is followed through a link; a path the user chose is taken as chosen.
    // A resume goes on only in the part it was given, never in a file made in its place.
    int flags = O_WRONLY | O_CLOEXEC;
    if (m_AutoAccepted)
        flags |= O_NOFOLLOW | (offset == 0 ? O_CREAT | O_EXCL : 0);
    else if (offset == 0)
        flags |= O_CREAT;
    m_File = ::open(m_Path.c_str(), flags, 0666);
    struct stat info{};
    if (m_File < 0 || ::fstat(m_File, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (offset > 0) {
        const std::optional<CFileIdentity> opened = ReadFileIdentity(m_File);
        if (!opened || !m_Transfer.GetPartIdentity().IsUnchanged(*opened)) {
            // Not ours: never written, nor told of as the file this run wrote.
            ::close(m_File);
            m_File = -1;
            return false;
        }
    }
    // Resume exactly where the bytes end: never past what the file holds, never past the offer.
    offset = static_cast<std::uint32_t>(
        std::min<long long>({static_cast<long long>(offset), static_cast<long long>(info.st_size),
                             static_cast<long long>(m_FileSize)}));
    if (::ftruncate(m_File, static_cast<off_t>(offset)) != 0)
        return false;
    if (const std::optional<CFileIdentity> opened = ReadFileIdentity(m_File))
        m_Transfer.SetFileIdentity(*opened, false);
    if (!WriteRecordInt32(static_cast<std::int32_t>(offset)))
        return false;
    m_Position = offset;
    m_Written = offset;
    m_Transfer.m_ResumeOffset = offset;
    m_Transfer.m_StartOffset = offset;
    m_Transfer.m_Position = offset;
    m_Transfer.m_StartTime = Now();
    m_Transfer.m_StartTimeCopy = Now();
    m_Plain.resize(std::max<std::uint32_t>(m_BlockSize, 1));
    m_Stored.resize(PeerFraming::StoredBound(m_BlockSize));
    Post(EFileTransferEvent::Queued);
    return true;
}

bool CFileTransferReceiver::ReceiveBlock()
{
    std::uint8_t word[4];
    if (!m_Transport.ReadExactly(word, sizeof word))
        return false;
    const std::uint32_t due = m_FileSize - m_Position;
    const std::uint32_t length = PeerFraming::GetInt32(word);
    if (length == 0 || length > m_BlockSize || length > due)
        return false;
    std::uint32_t stored = length;
    if (length > PeerFraming::CompressThreshold) {
        if (!m_Transport.ReadExactly(word, sizeof word))
            return false;
        stored = PeerFraming::GetInt32(word);
        if (!CBlockCodec::IsStoredLengthValid(length, static_cast<std::int32_t>(stored)))
            return false;
    }
    if (!m_Transport.ReadExactly(m_Stored.data(), stored))
        return false;
    // A block is acknowledged as soon as it is here, so the next one travels while this one is
    // deciphered and written; only the last waits until it is in the file, because the sender
    // counts the file as sent on that acknowledgement. A block that then fails closes the
    // connection before the end, which the sender reports as a disconnection.
    const std::uint8_t acknowledgement = PeerFraming::TurnAcknowledgement;
    const bool last = length == due;
    if (!last && !m_Transport.WriteAll(&acknowledgement, 1))
        return false;
    if (!m_DataCodec.Decode(m_Stored.data(), stored, m_Plain.data(), length) || !WriteFile(m_Plain.data(), length))
        return false;
    if (last && !m_Transport.WriteAll(&acknowledgement, 1))
        return false;
    m_Position += length;
    if (!m_FirstData) {
        m_FirstData = true;
        m_Transfer.m_QueuedHere = false;
        m_Transfer.m_RemotelyQueued = false;
        m_Transfer.m_StartTime = Now();
        Post(EFileTransferEvent::Queued);
    }
    return true;
}

bool CFileTransferReceiver::WriteFile(const std::uint8_t* data, std::uint32_t length)
{
    // Zeros past the written end are left as a hole; End sets the length.
    if (IsAllZero(data, length))
        return true;
    std::uint32_t done = 0;
    while (done < length) {
        const ssize_t put = ::pwrite(m_File, data + done, length - done, static_cast<off_t>(m_Position) + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::uint32_t>(put);
    }
    m_Written = m_Position + length;
    return true;
}

void CFileTransferReceiver::End()
{
    bool complete = false;
    if (m_File >= 0) {
        // The holes left for zero blocks become part of the file up to what arrived.
        bool lengthSet = m_Written == m_Position || ::ftruncate(m_File, static_cast<off_t>(m_Position)) == 0;
        if (!lengthSet)
            m_Position = m_Written;
        complete = m_Position == m_FileSize && lengthSet;
        // The file as its bytes stopped: what a later resume checks it against.
        if (const std::optional<CFileIdentity> stopped = ReadFileIdentity(m_File))
            m_Transfer.SetFileIdentity(*stopped, true);
        if (::close(m_File) != 0)
            complete = false;
        m_File = -1;
        m_Transfer.m_Position = m_Position;
    }
    const std::string& name = m_Transfer.m_Header.m_FileName;
    if (m_PastHeader && complete) {
        Log("Closed/Finished");
        Notice(FileNotice::RecvFinished, FormatFileNotice(wxTRANSLATE("%s has been successfully received."), name));
        Post(EFileTransferEvent::Complete);
    } else {
        Log("Disconnected/dropped");
        if (m_Transfer.m_Resumable && m_PastHeader)
            Notice(FileNotice::Disconnected,
                   FormatFileNotice(wxTRANSLATE("%s was disconnected while transmitting."), name));
        Post(EFileTransferEvent::Disconnected);
    }
    m_Plain.clear();
    m_Stored.clear();
}
