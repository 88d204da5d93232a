#include "peer/FileTransferReceiver.h"

#include "peer/ByteTransport.h"
#include "peer/FileTransfer.h"
#include "peer/FileTransferPaths.h"
#include "peer/RecordFraming.h"

#include <wx/intl.h>
#include <wx/log.h>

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

    case WaitQueue: {
        // Asked about again (its file changed while it waited): the user's new answer counts. The
        // queue is read first: the manager takes the answer back before it lets the run go.
        const bool queued = m_Transfer.m_QueuedHere;
        const std::int32_t decision = m_Transfer.m_Decision;
        if (decision == CFileTransfer::DecisionDeclined)
            return Close();
        const bool undecided = decision != CFileTransfer::DecisionAccepted;
        if (queued || undecided) {
            if (m_Transport.HasInput())
                return Close();
            if (!undecided) {
                m_AskedAgain = false;
            } else if (!m_AskedAgain) {
                m_AskedAgain = true;
                m_DecisionSince = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - m_DecisionSince > m_Settings.m_DecisionTimeout) {
                return Close();
            }
            Sleep(m_Settings.m_PollInterval);
            return true;
        }
        if (!StartData())
            return Close();
        m_State = ReceiveData;
        return true;
    }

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
    const CFileIdentity agreed = m_Transfer.GetAgreedFile();
    // Only the file agreed to is written. An automatically chosen new name must not exist by now,
    // and nothing in the receive folder is followed through a link; a path the user chose is taken
    // as chosen, but where nothing was there when the user chose it, the file is made here and now
    // (never one another program made meanwhile), and a file the user agreed to write anew or go on
    // with is only that very file.
    int flags = O_WRONLY | O_CLOEXEC;
    if (m_AutoAccepted)
        flags |= O_NOFOLLOW | (offset == 0 ? O_CREAT | O_EXCL : 0);
    else if (offset == 0 && !agreed.IsKnown())
        flags |= O_CREAT | O_EXCL;
    const int file = ::open(m_Path.c_str(), flags, 0666);
    struct stat info{};
    if (file < 0) {
        if (errno == EEXIST)
            LogProblem("Not written: a file was made there after it was chosen, and is left as it is");
        return false;
    }
    // Until it is cut to the offset the file is as the run found it: a failure leaves it so.
    const auto leave = [file] {
        ::close(file);
        return false;
    };
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode))
        return leave();
    const bool made = (flags & O_EXCL) != 0;
    if (!made && (offset > 0 || agreed.IsKnown())) {
        const std::optional<CFileIdentity> opened = ReadFileIdentity(file);
        const bool same = opened && (offset > 0 ? agreed.IsUnchanged(*opened) : agreed.IsSameFile(*opened));
        if (!same) {
            // Not ours: never written, nor told of as the file this run wrote.
            LogProblem(offset > 0 ? "Not written: the file there is no longer the part it was to go on with, and "
                                    "is left as it is"
                                  : "Not written: the file there is no longer the one agreed to be written anew, "
                                    "and is left as it is");
            return leave();
        }
    }
    // Resume exactly where the bytes end: never past what the file holds, never past the offer.
    offset = static_cast<std::uint32_t>(
        std::min<long long>({static_cast<long long>(offset), static_cast<long long>(info.st_size),
                             static_cast<long long>(m_FileSize)}));
    if (::ftruncate(file, static_cast<off_t>(offset)) != 0)
        return leave();
    m_File = file;
    m_Position = offset;
    m_Written = offset;
    if (const std::optional<CFileIdentity> opened = ReadFileIdentity(m_File))
        m_Transfer.SetFileIdentity(*opened, false);
    if (!WriteRecordInt32(static_cast<std::int32_t>(offset)))
        return false;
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

void CFileTransferReceiver::LogProblem(const char* what) const
{
    wxLogVerbose("%s: %s from %s.", what, wxString::FromUTF8(m_Path), wxString::FromUTF8(m_Settings.m_ContactAlias));
}

bool CFileTransferReceiver::IsStillOwnLength() const
{
    // Only this run writes the file: its length is where its written bytes end. Anything else
    // means another program wrote or cut it.
    struct stat info{};
    return ::fstat(m_File, &info) == 0 && static_cast<unsigned long long>(info.st_size) == m_Written;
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
    if (!IsStillOwnLength()) {
        // Its bytes are no longer its own alone: nothing more goes into that file.
        m_Foreign = true;
        LogProblem("Stopped: another program wrote to the file while it arrived; what it holds is left as it is");
        return false;
    }
    // Zeros past the written end are left as a hole; End sets the length.
    if (IsAllZero(data, length))
        return true;
    std::uint32_t done = 0;
    while (done < length) {
        const ssize_t put = ::pwrite(m_File, data + done, length - done, static_cast<off_t>(m_Position) + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<std::uint32_t>(put);
    }
    if (done == length) {
        m_Written = m_Position + length;
        return true;
    }
    // A full disk often takes part of a block: the bytes that landed are this run's own and stay
    // its part, so that a resume goes on from them.
    if (done > 0) {
        m_Position += done;
        m_Written = m_Position;
    }
    return false;
}

void CFileTransferReceiver::End()
{
    bool complete = false;
    bool gone = false;
    if (m_File >= 0) {
        // A run settles only its own bytes: a file another program made longer or shorter is not
        // its part (and its length is not set: those bytes are not the run's to cut).
        const bool own = !m_Foreign && IsStillOwnLength();
        if (!own && !m_Foreign)
            LogProblem("Not complete: another program wrote to the file while it arrived; what it holds is left as "
                       "it is");
        bool lengthSet = true;
        if (own && m_Written != m_Position) {
            // The holes left for zero blocks become part of the file up to what arrived.
            lengthSet = ::ftruncate(m_File, static_cast<off_t>(m_Position)) == 0;
            if (!lengthSet)
                m_Position = m_Written;
        }
        complete = own && m_Position == m_FileSize && lengthSet;
        // The file as its bytes stopped: what a later resume checks it against.
        const std::optional<CFileIdentity> stopped = own ? ReadFileIdentity(m_File) : std::nullopt;
        m_Transfer.SetFileIdentity(stopped && stopped->m_Length == m_Position ? *stopped : CFileIdentity(), true);
        if (::close(m_File) != 0)
            complete = false;
        m_File = -1;
        m_Transfer.m_Position = m_Position;
        // "Complete" only where the row says: the path still names the file written (the user may
        // have moved or removed it, or its folder, meanwhile).
        if (complete) {
            const std::optional<CFileIdentity> there = ReadFileIdentity(m_Path);
            if (!stopped || !there || !stopped->IsSameFile(*there)) {
                complete = false;
                gone = true;
                LogProblem("Not complete: the file arrived whole, but was moved or removed meanwhile, and its path "
                           "names another file or none");
            }
        }
    }
    const std::string& name = m_Transfer.m_Header.m_FileName;
    if (m_PastHeader && complete) {
        Log("Closed/Finished");
        Notice(FileNotice::RecvFinished, FormatFileNotice(wxTRANSLATE("%s has been successfully received."), name));
        Post(EFileTransferEvent::Complete);
    } else {
        Log("Disconnected/dropped");
        if (m_Transfer.m_Resumable && m_PastHeader && !gone)
            Notice(FileNotice::Disconnected,
                   FormatFileNotice(wxTRANSLATE("%s was disconnected while transmitting."), name));
        Post(EFileTransferEvent::Disconnected);
    }
    m_Plain.clear();
    m_Stored.clear();
}
