#include "transfer/FileTransferSeams.h"

#include "contacts/ContactWindowServices.h"
#include "session/DispatchHandlers.h"
#include "session/ServerNotices.h"
#include "transfer/FileTransferManager.h"
#include "transfer/SendFileDlg.h"

void InstallFileTransfer()
{
    CContactWindowServices& contacts = GetContactWindowServices();
    contacts.m_CreateFileTransferManager = [](CClientCore& account) { GetFileTransferManager(&account, true); };
    contacts.m_ShowFileTransferManager = ShowFileTransferManager;
    contacts.m_CloseFileTransferManager = CloseFileTransferManager;
    contacts.m_RefreshFileTransferManager = RefreshFileTransferManager;
    contacts.m_SendFile = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        CSendFileDlg::Open(parent, account, contact, std::string(), false);
    };
    contacts.m_SendDroppedFiles = SendDroppedFiles;

    CNoticeServices& notices = GetNoticeServices();
    notices.m_RetryFailedTransfers = [previous = notices.m_RetryFailedTransfers](CClientCore& account,
                                                                                   std::int32_t contactId) {
        if (previous)
            previous(account, contactId);
        RetryFailedTransfers(account, contactId);
    };

    CDispatchHandlers& handlers = GetDispatchHandlers();
    handlers.m_IsFileOfferedToPeer = IsFileOfferedToPeer;
    handlers.m_OfferSharedFile = [](CClientCore& account, const ContactPtr& contact, const std::string& path,
                                    const std::string& description) {
        OfferFile(account, contact, path, description, true);
    };
}
