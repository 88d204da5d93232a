#pragma once
// What a transfer connection's worker needs to run the file loops, gathered on the main thread
// (the preferences and the contact belong to it), and the one call that runs them.
//
// The connection's worker calls RunFileTransfer after the handshake of a mode 3 or 4
// connection, with the record attached to the connection; the loop ends when the transfer ends,
// the peer goes, or the transport is shut from another thread (a stop: every wait of the loops
// checks the transport at least every poll interval).
#include "peer/FileTransferLoop.h"

#include <mutex>

class CClientCore;
class CContact;

// Main thread: "File Transfer Preferences", "LogConnectionEvents" and the contact's alias,
// visibility letter and "Autoreceive" byte.
CFileTransferSettings MakeFileTransferSettings(const CClientCore& account, const CContact& contact);

// Worker thread: the send loop when `outgoing`, else the receive loop, to its end.
void RunFileTransfer(bool outgoing, CByteTransport& transport, const CCryptoKeys& keys, CFileTransfer& transfer,
                     CFileTransferObserver& observer, const CFileTransferSettings& settings,
                     std::mutex* sessionLock = nullptr);
