#pragma once
// What the file-transfer windows take from the desktop and the clock, behind replaceable
// functions: the time, the retry timer, message boxes and questions, the open and save choosers,
// the pop-up menu of Forward To, and the hand-over of a request to a contact's connection. The
// program uses the real ones; window tests install their own so that nothing waits on a person
// or on real seconds. Files are opened through the program-wide launcher (core/Launcher.h),
// which tests replace the same way. An empty member means the real thing. Main thread only.
#include "conversations/ChatWindowPlatform.h"
#include "session/Contact.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

class CClientCore;
class CXmlMessage;
class wxMenu;
class wxWindow;

struct CFileTransferPlatform
{
    // Seconds since 1970.
    std::function<std::int64_t()> m_Now;
    std::function<std::unique_ptr<CConversationTimer>(std::function<void()> fire)> m_MakeTimer;
    // A message box with wx's style flags; the answer as wx gives it (wxYES, wxNO, wxCANCEL, wxOK).
    std::function<int(wxWindow* parent, const wxString& caption, const wxString& text, long style)> m_MessageBox;
    // A file to send (must exist); empty when the user gave up.
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& folder,
                           const wxString& defaultName, const wxString& wildcard)>
        m_ChooseOpenFile;
    // Where to save a file; empty when the user gave up.
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& folder,
                           const wxString& defaultName, const wxString& defaultSuffix, const wxString& wildcard)>
        m_ChooseSaveFile;
    // Pops the menu up at the mouse and handles its choice before it returns.
    std::function<void(wxWindow& window, wxMenu& menu)> m_PopupMenu;
    // Hands an element to the contact's direct connection (SendToContact, queue flag 1).
    std::function<void(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message)> m_Send;
};

CFileTransferPlatform& GetFileTransferPlatform();

std::int64_t TransferNow();
std::unique_ptr<CConversationTimer> MakeTransferTimer(std::function<void()> fire);
int ShowTransferMessageBox(wxWindow* parent, const wxString& caption, const wxString& text, long style);
wxString ChooseFileToSend(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& defaultName,
                          const wxString& wildcard);
wxString ChooseFileToSave(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& defaultName,
                          const wxString& defaultSuffix, const wxString& wildcard);
void PopupTransferMenu(wxWindow& window, wxMenu& menu);
void SendTransferMessage(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message);
