#pragma once
// The receive loop of a transfer connection (see FileTransferLoop.h for the exchange).
//
// After the header it either asks (EVT_FT_STATE: the manager's incoming-file dialog sets the
// record's path, resume offset and decision, and may mark it queued here) or accepts on its own
// when the contact is in the list, its "Autoreceive" byte is 'Y' (or not 'N' with the
// "AutoReceive" preference on) and the default receive folder exists. Then the file goes into the
// receive folder under the last component of the offered name, or, when a file is there already,
// under a name with the time in it: nothing is overwritten. Such an offer is answered once the
// manager marks it taken in (EVT_FT_STARTING); the manager may by then have changed the file and
// offset (it knows the downloads' parts, and which of them the offer goes on with), and a manager
// that declined it has it refused.
//
// Writing resumes exactly at the offset: the file is opened for writing (never appending),
// cut to the offset and written from there; blocks of zeros are skipped and the length is set at
// the end, so sparse files stay sparse. Only the file agreed to is written (see FileTransfer.h);
// before each block the file must still end where this run's bytes end, else another program
// writes it too and the run stops, its file reported as no part of its own. A run that arrives
// whole completes only while its path still names the file it wrote.
#include "peer/FileTransferLoop.h"

#include <cstdint>
#include <vector>

class CFileTransferReceiver : public CFileTransferLoop
{
public:
    enum EState
    {
        WaitHeader = 0,
        WaitDecision = 1,
        WaitQueue = 2,
        ReceiveData = 3
    };

    CFileTransferReceiver(CByteTransport& transport, const CCryptoKeys& keys, CFileTransfer& transfer,
                          CFileTransferObserver& observer, const CFileTransferSettings& settings,
                          std::mutex* sessionLock = nullptr);
    ~CFileTransferReceiver() override;

    EState GetState() const { return m_State; }

    // Whether an offer from this contact is accepted without asking (see the top of this file).
    static bool IsAutoAccepted(const CFileTransferSettings& settings);

protected:
    bool Pass() override;
    void End() override;

private:
    bool ReadHeader();
    bool AcceptAutomatically();
    bool WaitForStartedMark();
    bool StartData();
    bool ReceiveBlock();
    // Writes a block at the position. When only part of it lands (a full disk), the position and
    // the written end move over what did, and it fails.
    bool WriteFile(const std::uint8_t* data, std::uint32_t length);
    // The file's length is where this run's written bytes end.
    bool IsStillOwnLength() const;
    // Why the file was not written, or not complete, in the program's log.
    void LogProblem(const char* what) const;
    bool SendAnswer();
    // Refuses the offer (its answer 0) and ends.
    bool Decline();

    EState m_State = WaitHeader;
    bool m_PastHeader = false;
    bool m_AutoAccepted = false;
    bool m_FirstData = false;
    bool m_AskedAgain = false; // waiting in the queue for the user's answer once more
    bool m_Foreign = false;    // another program wrote the file: it is no longer this run's
    int m_File = -1;
    std::string m_Path;
    std::uint32_t m_FileSize = 0;
    std::uint32_t m_Position = 0;
    std::uint32_t m_Written = 0; // file length up to which bytes were really written
    std::uint32_t m_BlockSize = 0;
    std::vector<std::uint8_t> m_Plain;
    std::vector<std::uint8_t> m_Stored;
    std::chrono::steady_clock::time_point m_DecisionSince;
};
