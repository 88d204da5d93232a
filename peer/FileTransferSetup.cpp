/*
 * Gathers the preferences and contact details a file transfer works with into one settings object,
 * and runs the sending or receiving loop with it.
 */
#include "peer/FileTransferSetup.h"

#include "peer/FileTransferReceiver.h"
#include "peer/FileTransferSender.h"
#include "session/ClientCore.h"
#include "session/Contact.h"

// The getters are read once, here; the loops are given the resulting object and not the account or
// the contact.
CFileTransferSettings MakeFileTransferSettings(const CClientCore& account, const CContact& contact)
{
    const CPreferenceStore& preferences = account.GetPreferences();
    const CFileTransferPreferences& transfer = preferences.m_FileTransfer;
    CFileTransferSettings settings;
    settings.m_ChunkSize = transfer.GetChunkSize();
    settings.m_Compression = transfer.IsCompression();
    settings.m_Speed = transfer.GetSpeed();
    settings.m_AutoReceive = transfer.IsAutoReceive();
    // Turned from a wxString into UTF-8 bytes.
    settings.m_DefaultReceivePath = transfer.GetDefaultReceivePath().utf8_string();
    settings.m_LogConnectionEvents = preferences.m_Logging.IsLogConnectionEvents();
    settings.m_ContactId = contact.GetUserId();
    settings.m_ContactAlias = contact.GetAlias();
    settings.m_ContactVisibility = contact.GetVisibility();
    settings.m_ContactAutoReceive = contact.GetAutoReceive();
    return settings;
}

// Blocks until the chosen loop returns. The loop object is a local, so its destructor runs before
// this function ends, and the objects passed by reference must stay alive until then.
void RunFileTransfer(bool outgoing, CByteTransport& transport, const CCryptoKeys& keys, CFileTransfer& transfer,
                     CFileTransferObserver& observer, const CFileTransferSettings& settings,
                     std::mutex* sessionLock)
{
    if (outgoing) {
        CFileTransferSender sender(transport, keys, transfer, observer, settings, sessionLock);
        sender.Run();
    } else {
        CFileTransferReceiver receiver(transport, keys, transfer, observer, settings, sessionLock);
        receiver.Run();
    }
}
