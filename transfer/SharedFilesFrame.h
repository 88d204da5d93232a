#pragma once
// CSharedFilesFrame: the window "%s's Shared Files" ("_FileShareList") in which the user browses
// a contact's shared files and requests some; one per account and contact. It asks the contact
// for the list ("FileListReq" "sendlist"), shows what the list model (CSharedFileList) makes of
// the "FileList" answers (folder tree on the left, the selected folder's files on the right),
// searches, refreshes, and requests the selected files with one "FileReq" or one
// "FileReqMultiple" (BuildFileRequest), telling the File Transfer Manager where each file lives
// on the owner's side so that an interrupted download can be asked for again.
//
// The answers reach the window as queued EVT_XML_MESSAGE events (DeliverSharedFileList); only
// answers that the connection stamped with this window's contact count. Two timers, made through
// the transfer platform so tests work them by hand: the answer timer (45 s, one shot) marks the
// list unavailable when nothing came, the request timer (5 s) ends the lock-out after a request.
// The window keeps the account; CloseSharingWindows closes it before the account goes. Main
// thread only.
#include "core/PersistentFrame.h"
#include "session/Contact.h"
#include "transfer/SharedFileList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CConversationTimer;
class CSessionEvent;
class CXmlDocument;
class wxListCtrl;
class wxListEvent;
class wxTreeCtrl;
class wxTreeEvent;
class wxTreeItemId;
class wxWindow;

class CSharedFilesFrame : public CPersistentFrame
{
public:
    static constexpr int AnswerMilliseconds = 45000;
    static constexpr int RequestLockMilliseconds = 5000;

    CSharedFilesFrame(CClientCore& account, const ContactPtr& contact);
    ~CSharedFilesFrame() override;

    std::int32_t GetContactId() const { return m_ContactId; }
    const CSharedFileList& GetList() const { return m_List; }
    wxTreeCtrl* GetTree() const { return m_Tree; }
    wxListCtrl* GetFileList() const { return m_Files; }
    // The folder whose files the list shows; -1: none.
    int GetListedFolder() const { return m_ListedFolder; }
    // The tree item of a folder of the model.
    wxTreeItemId GetFolderItem(int folder) const;
    bool IsRequestLocked() const;

    // Asks for the list again (Refresh List): everything shown is forgotten.
    void RequestList();
    // No connection to the contact can be made: the list is unavailable at once.
    void MarkUnavailable();
    // One "FileList" text, as an answer delivers it.
    void ReceiveText(const std::string& text);
    // Requests the selected files (Request, or a row activated).
    void RequestSelectedFiles();
    // The next match of the search field from the current place (Search).
    void SearchNext();
    // The account is going: the timers stop and nothing more is received or sent.
    void Detach();

private:
    void ShowNewFolders();
    void ShowFiles();
    void ListFolder(int folder);
    void ShowStatus();
    std::vector<const CSharedFile*> SelectedFiles() const;
    void SetLocked(bool locked);
    wxString ItemText(long item, long column) const;

    void OnXmlMessage(CSessionEvent& event);
    void OnFolderSelected(wxTreeEvent& event);
    void OnClose(wxCloseEvent& event);

    CClientCore& m_Account;
    ContactPtr m_Contact;
    std::int32_t m_ContactId;
    CSharedFileList m_List;
    wxTreeCtrl* m_Tree = nullptr;
    wxListCtrl* m_Files = nullptr;
    std::vector<wxTreeItemId> m_FolderItems;
    int m_ListedFolder = -1;
    bool m_WasComplete = false;
    bool m_Detached = false;
    std::unique_ptr<CConversationTimer> m_AnswerTimer;
    std::unique_ptr<CConversationTimer> m_RequestTimer;
};

// Raises the contact's browser, or opens one and asks for the list; none (and the user is told)
// when the administrator switched shared file lists off (`parent` holds that box).
CSharedFilesFrame* ShowSharedFiles(CClientCore& account, const ContactPtr& contact, wxWindow* parent = nullptr);
// The open browser of the contact, or null.
CSharedFilesFrame* FindSharedFilesFrame(const CClientCore& account, std::int32_t contactId);
// Destroys the account's browsers (the account is going).
void CloseSharedFilesFrames(const CClientCore& account);
// A "FileList" from a contact: queued to the browser of the contact whose id the connection
// stamped in "BuddyID"; dropped when none is open.
void DeliverSharedFileList(CClientCore& account, std::unique_ptr<CXmlDocument> message);
