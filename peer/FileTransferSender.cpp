/*
 * Sends one file to a peer as a state machine: each call of Pass takes one step and returns. The
 * first pass opens the file and writes the header record, the next three states read the peer's
 * version byte, block size and answer, and the data state then moves one block per pass. Blocks
 * are built by PrepareBlock in m_Frame ahead of the write, so m_PreparedLength tells whether one
 * is waiting. m_Position counts what was written and m_Acknowledged what the peer confirmed; End
 * compares the latter with the file size to tell a finished transfer from a broken one.
 */
#include "peer/FileTransferSender.h"

#include "peer/ByteTransport.h"
#include "peer/FileTransfer.h"
#include "peer/RecordFraming.h"

#include <wx/intl.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFileTransferSender::CFileTransferSender(CByteTransport& transport, const CCryptoKeys& keys, CFileTransfer& transfer,
                                         CFileTransferObserver& observer, const CFileTransferSettings& settings,
                                         std::mutex* sessionLock)
    : CFileTransferLoop(transport, keys, transfer, observer, settings, sessionLock)
{
}

// End closes the file and resets m_File, so this close matters only for an object destroyed
// without End having run.
CFileTransferSender::~CFileTransferSender()
{
    if (m_File >= 0)
        ::close(m_File);
}

bool CFileTransferSender::Start()
{
    // Set before anything can fail, so that a later pass cannot run Start again and open a second
    // descriptor.
    m_Started = true;
    Post(EFileTransferEvent::Connected);
    const std::string path = m_Transfer.GetPath();
    // An empty path becomes -1 without a call to open, and both cases then fail in the check
    // below.
    m_File = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info{};
    // The check is made on the open descriptor, not on the path, so it describes the very file
    // that will be read. Directories, pipes and devices are refused; pread needs a file with
    // offsets.
    if (m_File < 0 || ::fstat(m_File, &info) != 0 || !S_ISREG(info.st_mode))
        return Close();
    // A file that grew since the offer goes only as far as the header says.
    m_FileSize = m_Transfer.m_Header.m_FileSize;
    const auto header = m_Transfer.m_Header.Write();
    // The header goes through m_RecordCodec, while the file blocks have a codec of their own,
    // m_DataCodec.
    if (!WritePeerRecord(m_Transport, m_RecordCodec, header.data(), header.size()))
        return Close();
    m_State = WaitVersion;
    return true;
}

bool CFileTransferSender::Pass()
{
    if (!m_Started)
        return Start();

    switch (m_State) {
    case WaitVersion: {
        // A false result leaves m_State alone, so the next pass comes back to the same wait.
        if (!WaitForPeer())
            return true;
        std::uint8_t answer = 0;
        if (!ReadRecordByte(answer))
            return Close();
        if (answer != 0) {
            m_State = WaitBlockSize;
            return true;
        }
        // Cleared before Close so that End does not announce an automatic resume.
        m_Transfer.m_Resumable = false;
        Post(EFileTransferEvent::ClientVersion);
        return Close();
    }
    case WaitBlockSize: {
        if (!WaitForPeer())
            return true;
        std::int32_t peerBlockSize = 0;
        // Zero or a negative size must stop here: the cast to unsigned below would turn -1 into
        // 4294967295.
        if (!ReadRecordInt32(peerBlockSize) || peerBlockSize <= 0)
            return Close();
        // The smaller of the two sizes wins. A peer size of 1000 against an own size of 4000
        // within the limit gives blocks of 1000; an own size of 0 is first raised to 1.
        const std::int32_t own = std::clamp(m_Transfer.m_Header.m_ChunkSize, 1, MaxBlockSize);
        m_BlockSize = static_cast<std::uint32_t>(std::min(peerBlockSize, own));
        m_Transfer.m_BlockSize = static_cast<std::int32_t>(m_BlockSize);
        m_State = WaitAnswer;
        return true;
    }
    case WaitAnswer: {
        if (!WaitForPeer())
            return true;
        std::int32_t answer = -1;
        // A failed read is treated like an answer of -1: the transfer closes without a decline
        // notice and m_Resumable keeps its value.
        if (!ReadRecordInt32(answer))
            answer = -1;
        // Both values accept the file; 2 also marks it as queued at the peer, and that flag is set
        // before the event is posted.
        if (answer == 1 || answer == 2) {
            if (answer == 2)
                m_Transfer.m_RemotelyQueued = true;
            Post(EFileTransferEvent::Queued);
            m_Transfer.m_Decision = CFileTransfer::DecisionAccepted;
            m_State = SendData;
            return true;
        }
        if (answer == -1)
            return Close();
        // Whatever is left, such as 0 or 3, counts as a refusal. It is final, so m_Resumable is
        // cleared before End can look at it.
        Notice(FileNotice::Rejected, FormatFileNotice(wxTRANSLATE("%s has declined the file %s."),
                                                      m_Settings.m_ContactAlias, m_Transfer.m_Header.m_FileName));
        m_Transfer.m_Resumable = false;
        m_Transfer.m_Decision = CFileTransfer::DecisionDeclined;
        Post(EFileTransferEvent::Declined);
        return Close();
    }
    case SendData:
        break;
    }

    // A pause takes effect between blocks. A prepared block stays in m_Frame and an
    // acknowledgement already sent by the peer stays unread until the transfer goes on.
    if (m_Transfer.m_Paused && m_Transfer.m_Decision == CFileTransfer::DecisionAccepted) {
        Sleep(m_Settings.m_PollInterval);
        return true;
    }
    if (!m_DataStarted) {
        if (!StartData())
            return Close();
    } else {
        // Each pass after the first data pass starts by reading one byte for the block written
        // before, so no more than one block is ever unconfirmed.
        std::uint8_t acknowledgement = 0;
        if (!m_Transport.ReadExactly(&acknowledgement, 1) || acknowledgement != PeerFraming::TurnAcknowledgement)
            return Close();
        m_Acknowledged = m_Position;
        // The first acknowledgement shows that the receiver is taking data. The start time is
        // taken again, which leaves the time spent waiting for it out of m_StartTime.
        if (!m_FirstAcknowledged) {
            m_FirstAcknowledged = true;
            m_Transfer.m_QueuedHere = false;
            m_Transfer.m_RemotelyQueued = false;
            m_Transfer.m_StartTime = Now();
            Post(EFileTransferEvent::Queued);
        }
    }

    // Tested after the acknowledgement, so the last block is confirmed before the close. An empty
    // file, or a resume offset equal to the size, ends here without a block being sent.
    if (m_Position >= m_FileSize)
        return Close();
    // Normally only the first data pass finds nothing prepared; later blocks were made ready at
    // the end of the pass before.
    if (m_PreparedLength == 0 && !PrepareBlock())
        return Close();
    if (!m_Transport.WriteAll(m_Frame.data(), m_FrameLength))
        return Close();
    // The position must move before the next PrepareBlock, which reads from it, and m_Frame may be
    // overwritten only now that it has been written out.
    m_Position += m_PreparedLength;
    m_PreparedLength = 0;
    // The next block is compressed and enciphered while the receiver takes this one.
    if (m_Position < m_FileSize && !PrepareBlock())
        return Close();
    PauseAfterBlock();
    m_Transfer.m_Position = m_Position;
    Post(EFileTransferEvent::Progress);
    return true;
}

// Reads the offset the receiver wants to continue from and sets up the counters and buffers for
// the data passes. It runs once, after the block size is agreed, because the buffers are sized by
// it.
bool CFileTransferSender::StartData()
{
    m_DataStarted = true;
    std::int32_t offset = 0;
    if (!ReadRecordInt32(offset))
        return false;
    // The wire value is signed but is taken as unsigned, so offsets from 2 GiB up survive:
    // -2147483648 becomes 2147483648.
    const auto resume = static_cast<std::uint32_t>(offset);
    // An offset beyond the file cannot be honoured; the receiver's file is not ours to guess at.
    if (resume > m_FileSize)
        return false;
    m_Transfer.m_ResumeOffset = resume;
    m_Transfer.m_StartOffset = resume;
    m_Position = resume;
    // The bytes before the offset count as confirmed, so a receiver that already has the whole
    // file makes End report success.
    m_Acknowledged = resume;
    m_Transfer.m_Position = resume;
    m_Transfer.m_StartTime = Now();
    m_Transfer.m_StartTimeCopy = Now();
    m_Plain.resize(m_BlockSize);
    // Room for two length fields of four bytes and the largest stored form of a full block, so
    // PrepareBlock never has to resize.
    m_Frame.resize(8 + PeerFraming::StoredBound(m_BlockSize));
    return true;
}

bool CFileTransferSender::PrepareBlock()
{
    // Callers make sure that m_Position is below m_FileSize, which keeps the unsigned subtraction
    // from wrapping. With blocks of 4096, a size of 10000 and a position of 8192, the last block
    // is 1808 bytes.
    const std::uint32_t want = std::min(m_BlockSize, m_FileSize - m_Position);
    std::uint32_t got = 0;
    while (got < want) {
        // pread may return less than asked, so the loop continues at the offset reached. The
        // explicit offset also makes a resumed transfer work without a seek.
        const ssize_t read = ::pread(m_File, m_Plain.data() + got, want - got, static_cast<off_t>(m_Position) + got);
        if (read < 0 && errno == EINTR)
            continue;
        // A file that shrank since the offer ends the transfer as disconnected.
        if (read <= 0)
            return false;
        got += static_cast<std::uint32_t>(read);
    }
    const bool compressed = got > PeerFraming::CompressThreshold;
    // Above the threshold the frame is plain length, stored length, payload at byte 8; otherwise
    // it is plain length and payload at byte 4.
    const std::size_t header = compressed ? 8 : 4;
    const std::size_t stored = m_DataCodec.Encode(m_Plain.data(), got, m_Frame.data() + header);
    if (stored == 0)
        return false;
    PeerFraming::PutInt32(m_Frame.data(), got);
    if (compressed)
        PeerFraming::PutInt32(m_Frame.data() + 4, static_cast<std::uint32_t>(stored));
    m_FrameLength = header + stored;
    m_PreparedLength = got;
    return true;
}

void CFileTransferSender::End()
{
    const std::string& name = m_Transfer.m_Header.m_FileName;
    // Both counters start at 0, so without m_DataStarted a transfer that ended before its file was
    // opened would pass for a finished one.
    if (m_DataStarted && m_Acknowledged == m_FileSize) {
        Log("Closed/Finished");
        Notice(FileNotice::SendFinished, FormatFileNotice(wxTRANSLATE("%s has been successfully sent."), name));
        Post(EFileTransferEvent::Complete);
    } else {
        Log("Disconnected/dropped");
        if (m_Transfer.m_Resumable)
            Notice(FileNotice::Disconnected,
                   FormatFileNotice(wxTRANSLATE("%s was disconnected while transmitting and will resume "
                                                "automatically according to your file transfer preferences."),
                                    name));
        Post(EFileTransferEvent::Disconnected);
    }
    m_Plain.clear();
    m_Frame.clear();
    if (m_File >= 0) {
        ::close(m_File);
        // Keeps the destructor from closing the same number again, which by then could belong to
        // another open file.
        m_File = -1;
    }
}
