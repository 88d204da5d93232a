#include "transfer/TransferPlatform.h"

#include "core/XmlMessage.h"
#include "session/ServerSession.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include <ctime>

CFileTransferPlatform& GetFileTransferPlatform()
{
    static CFileTransferPlatform platform;
    return platform;
}

std::int64_t TransferNow()
{
    const CFileTransferPlatform& platform = GetFileTransferPlatform();
    return platform.m_Now ? platform.m_Now() : static_cast<std::int64_t>(std::time(nullptr));
}

std::unique_ptr<CConversationTimer> MakeTransferTimer(std::function<void()> fire)
{
    const CFileTransferPlatform& platform = GetFileTransferPlatform();
    if (platform.m_MakeTimer)
        return platform.m_MakeTimer(std::move(fire));
    return MakeChatTimer(std::move(fire));
}

int ShowTransferMessageBox(wxWindow* parent, const wxString& caption, const wxString& text, long style)
{
    const CFileTransferPlatform& platform = GetFileTransferPlatform();
    if (platform.m_MessageBox)
        return platform.m_MessageBox(parent, caption, text, style);
    return wxMessageBox(text, caption, style, parent);
}

wxString ChooseFileToSend(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& defaultName,
                          const wxString& wildcard)
{
    const CFileTransferPlatform& platform = GetFileTransferPlatform();
    if (platform.m_ChooseOpenFile)
        return platform.m_ChooseOpenFile(parent, title, folder, defaultName, wildcard);
    return wxFileSelector(title, folder, defaultName, wxEmptyString, wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent);
}

wxString ChooseFileToSave(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& defaultName,
                          const wxString& defaultSuffix, const wxString& wildcard)
{
    const CFileTransferPlatform& platform = GetFileTransferPlatform();
    if (platform.m_ChooseSaveFile)
        return platform.m_ChooseSaveFile(parent, title, folder, defaultName, defaultSuffix, wildcard);
    // The dialog itself asks nothing about an existing file: the caller does, knowing the offer.
    return wxFileSelector(title, folder, defaultName, defaultSuffix, wildcard, wxFD_SAVE | wxFD_CHANGE_DIR, parent);
}

void PopupTransferMenu(wxWindow& window, wxMenu& menu)
{
    const CFileTransferPlatform& platform = GetFileTransferPlatform();
    if (platform.m_PopupMenu)
        platform.m_PopupMenu(window, menu);
    else
        window.PopupMenu(&menu);
}

void SendTransferMessage(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message)
{
    const CFileTransferPlatform& platform = GetFileTransferPlatform();
    if (platform.m_Send)
        platform.m_Send(account, contact, std::move(message));
    else
        SendToContact(&account, contact, std::move(message), true);
}
