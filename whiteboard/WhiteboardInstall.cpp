/*
 * Stores a function in the shared conversation window services; each call of it creates a new
 * CWhiteboardDlg and returns it as an IConversationWhiteboard.
 */
#include "whiteboard/WhiteboardInstall.h"

#include "conversations/ConversationWindowServices.h"
#include "whiteboard/WhiteboardDlg.h"

void InstallWhiteboard()
{
    GetConversationWindowServices().m_CreateWhiteboard =
        [](CClientCore& account, IWhiteboardOwner& owner, wxWindow* ownerWindow, const ContactPtr& contact,
           const std::string& titleName) -> IConversationWhiteboard* {
        return new CWhiteboardDlg(account, owner, ownerWindow, contact, titleName);
    };
}
