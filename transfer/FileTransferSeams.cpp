/*
 * Plugs the file transfer functions into the slots of four service tables: contact windows,
 * session, notices and dispatch. Callers reach file transfer only through those slots, with the
 * account passed on each call, so nothing here keeps an account. Most slots are simply
 * overwritten, but closing connections and retrying failed transfers wrap the handler found there.
 * The function therefore has to run once, after the handlers it wraps are installed.
 */
#include "transfer/FileTransferSeams.h"

#include "contacts/ContactWindowServices.h"
#include "core/XmlDocument.h"
#include "session/DispatchHandlers.h"
#include "session/ServerNotices.h"
#include "session/SessionServices.h"
#include "transfer/FileTransferManager.h"
#include "transfer/SendFileDlg.h"
#include "transfer/SharedFileRequestDlg.h"
#include "transfer/SharedFilesFrame.h"

void InstallFileTransfer()
{
    CContactWindowServices& contacts = GetContactWindowServices();
    // The returned manager is dropped; the slot is called for the effect of having one.
    contacts.m_CreateFileTransferManager = [](CClientCore& account) { GetFileTransferManager(&account, true); };
    contacts.m_ShowFileTransferManager = ShowFileTransferManager;
    contacts.m_CloseFileTransferManager = [](CClientCore& account) {
        // The sharing windows go with the manager, before the account.
        CloseSharedFilesFrames(account);
        CSharedFileRequestDlg::CloseAll(account);
        CloseFileTransferManager(account);
    };
    contacts.m_RefreshFileTransferManager = RefreshFileTransferManager;
    contacts.m_FileTransferSettingsChanged = FileTransferSettingsChanged;
    contacts.m_SendFile = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        CSendFileDlg::Open(parent, account, contact, std::string(), false);
    };
    contacts.m_SendDroppedFiles = SendDroppedFiles;
    contacts.m_ShowSharedFiles = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        ShowSharedFiles(account, contact, parent);
    };

    // Log-off and a lost server close the transfers while the manager stays open: its place is
    // kept now, before the account's windows go.
    CSessionServices& session = GetSessionServices();
    // The capture reads the old slot before the assignment replaces it. The manager is looked up
    // again after the previous handler instead of keeping the first pointer across that call, and
    // OnConnectionsClosed comes last because it deals with connections that handler has closed.
    session.m_CloseTransferConnections = [previous = session.m_CloseTransferConnections](CClientCore& account) {
        if (CFileTransferManager* manager = GetFileTransferManager(&account, false))
            manager->SavePosition();
        if (previous)
            previous(account);
        // Transfers whose waiting connections went are over, and hold no place in the queue.
        if (CFileTransferManager* manager = GetFileTransferManager(&account, false); manager && manager->GetModel())
            manager->GetModel()->OnConnectionsClosed();
    };

    CNoticeServices& notices = GetNoticeServices();
    // The earlier handler runs first, then the retry. A second installation would capture this
    // lambda as its own predecessor and retry twice for one notice.
    notices.m_RetryFailedTransfers = [previous = notices.m_RetryFailedTransfers](CClientCore& account,
                                                                                   std::int32_t contactId) {
        if (previous)
            previous(account, contactId);
        RetryFailedTransfers(account, contactId);
    };

    CDispatchHandlers& handlers = GetDispatchHandlers();
    handlers.m_IsFileOfferedToPeer = IsFileOfferedToPeer;
    handlers.m_OfferSharedFile = [](CClientCore& account, const ContactPtr& contact, const std::string& path,
                                    const std::string& offeredName) {
        OfferSharedFile(account, contact, path, offeredName);
    };
    handlers.m_OpenSharedFileRequest = [](CClientCore& account, const ContactPtr& contact,
                                          const std::vector<std::string>& names,
                                          const std::vector<std::string>& fullPaths, wxEvtHandler* statusWindow) {
        // The status handler need not be a window; dynamic_cast checks before it casts.
        CSharedFileRequestDlg::Open(account, contact, names, fullPaths, dynamic_cast<wxWindow*>(statusWindow));
    };
    handlers.m_DeliverSharedFileList = DeliverSharedFileList;
    handlers.m_FileRequestRefused = FileRequestRefused;
    // The stated return type turns the frame pointer into its wxEvtHandler base, so the dispatcher
    // needs no knowledge of the frame class.
    handlers.m_FindSharedFilesBrowser = [](CClientCore& account, std::int32_t contactId) -> wxEvtHandler* {
        return FindSharedFilesFrame(account, contactId);
    };
}
