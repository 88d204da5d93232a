#pragma once
// What came of asking to start a sending transfer again on a new connection
// (CFileTransferRegistry::RestartTransfer, CTransferEngine::Restart). Plain C++.

enum class ETransferRestart
{
    Restarted,
    // The last connection's worker still shares the record: the restart runs once it is gone.
    Deferred,
    NoTransfer,   // no sending transfer has that id
    NoContact,
    StillRunning, // its connection still carries it
    FileMissing,  // gone, or no longer a regular file
    FileEmpty,
    FileTooLarge  // 4 GiB or more: the header's size is 32 bits wide
};

// Restarted, or about to be.
inline bool IsRestartUnderWay(ETransferRestart result)
{
    return result == ETransferRestart::Restarted || result == ETransferRestart::Deferred;
}
