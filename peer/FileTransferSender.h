#pragma once
// The send loop of a transfer connection (see FileTransferLoop.h for the exchange). The record's
// header describes the file (size, name, the sender's block size) and its path names it; the
// file is opened when the loop starts, and a file that cannot be opened ends the transfer as
// disconnected before anything is sent. The file counts as sent only when the receiver
// acknowledged its last block.
#include "peer/FileTransferLoop.h"

#include <cstdint>
#include <vector>

class CFileTransferSender : public CFileTransferLoop
{
public:
    enum EState
    {
        WaitVersion = 0,
        WaitBlockSize = 1,
        WaitAnswer = 2,
        SendData = 3
    };

    CFileTransferSender(CByteTransport& transport, const CCryptoKeys& keys, CFileTransfer& transfer,
                        CFileTransferObserver& observer, const CFileTransferSettings& settings,
                        std::mutex* sessionLock = nullptr);
    ~CFileTransferSender() override;

    EState GetState() const { return m_State; }

protected:
    bool Pass() override;
    void End() override;

private:
    bool Start();
    bool StartData();
    // Reads and enciphers the next block ahead of its turn.
    bool PrepareBlock();

    EState m_State = WaitVersion;
    bool m_Started = false;
    bool m_DataStarted = false;
    bool m_FirstAcknowledged = false;
    int m_File = -1;
    std::uint32_t m_FileSize = 0;
    std::uint32_t m_Position = 0;     // bytes of the file sent
    std::uint32_t m_Acknowledged = 0; // bytes of the file the receiver confirmed
    std::uint32_t m_BlockSize = 0;
    std::vector<std::uint8_t> m_Plain;
    std::vector<std::uint8_t> m_Frame; // n, m and the stored payload of the prepared block
    std::size_t m_FrameLength = 0;
    std::uint32_t m_PreparedLength = 0; // plain bytes of the prepared block, 0: none
};
