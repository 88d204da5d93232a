/*
 * Shows one contact's shared files as a folder tree beside a file list, and asks the contact for
 * the files the user picks. RequestList empties the model and the tree and sends the list request.
 * Answers come in through DeliverSharedFileList as posted events, and ReceiveText feeds them to
 * m_List before it brings tree, rows and status up to date. m_FolderItems runs parallel to the
 * model's folders, and m_ListedFolder says whose files the list shows, -1 for none. One timer
 * limits the wait for an answer, the other holds the lock after a file request.
 */
#include "transfer/SharedFilesFrame.h"

#include "contacts/PresenceWindowSupport.h"
#include "conversations/ChatWindowPlatform.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/SharingLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SharedFiles.h"
#include "transfer/FileTransferManager.h"
#include "transfer/TransferPlatform.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <charconv>
#include <functional>

namespace {

constexpr char kWindowName[] = "_FileShareList";
constexpr int kClientWidth = 500;
constexpr int kClientHeight = 400;
constexpr int kSizeColumnWidth = 75;
// The status bar's borders, padding and size grip beside its text.
constexpr int kStatusMargin = 100;
// The Name column takes the list's width less this.
constexpr int kNameColumnMargin = 100;

CWindowRegistry<CSharedFilesFrame>& Registry()
{
    static CWindowRegistry<CSharedFilesFrame> registry;
    return registry;
}

// The file list shows the model's rows without copying them.
class CSharedFilesListCtrl : public wxListCtrl
{
public:
    // With wxLC_VIRTUAL the control stores no rows: it is told a row count and asks OnGetItemText
    // for the cells it needs to draw.
    CSharedFilesListCtrl(wxWindow* parent, wxWindowID id, const wxSize& size, long style)
        : wxListCtrl(parent, id, wxDefaultPosition, size, style | wxLC_VIRTUAL)
    {
    }
    std::function<wxString(long item, long column)> m_Text;

protected:
    wxString OnGetItemText(long item, long column) const override
    {
        return m_Text ? m_Text(item, column) : wxString();
    }
};

// The folder of a tree item.
class CFolderData : public wxTreeItemData
{
public:
    explicit CFolderData(int folder) : m_Folder(folder) {}
    int m_Folder;
};

wxString FromModel(std::string_view text)
{
    return ToDisplayText(std::string(text));
}

// Reads a user id that must fill the whole text, and gives 0 for anything else: "12" gives 12,
// while an empty text, "12a", " 12" and "3000000000" (beyond 32 bits) give 0. A negative number is
// returned as it is, so callers that need a real id test for that.
std::int32_t ReadUserId(const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return text.empty() || error != std::errc() || stop != end ? 0 : value;
}

} // namespace

CSharedFilesFrame::CSharedFilesFrame(CClientCore& account, const ContactPtr& contact)
    : m_Account(account), m_Contact(contact), m_ContactId(contact->GetUserId()), m_List(contact->GetAlias())
{
    Create(account.GetUserId(), kWindowName, nullptr, wxID_ANY,
           wxString::Format(_("%s's Shared Files"), wxString::FromUTF8(contact->GetAlias())) +
               wxString::FromUTF8(account.FormatAccountSuffix()),
           wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, kWindowName);
    SetIcons(account.GetPreferences().m_Theme.GetFileSharedIcons());
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    SharedFilesLayout(
        panel,
        [this](wxWindow* parent, wxWindowID id, const wxSize& size, long style) -> wxListCtrl* {
            auto* list = new CSharedFilesListCtrl(parent, id, size, style);
            // The callback reads m_List through this frame. Child controls are deleted by the base
            // class, after the frame's own members are gone, so the destructor has to clear it.
            list->m_Text = [this](long item, long column) { return ItemText(item, column); };
            return list;
        },
        false, true);
    wxStatusBar* status = CreateStatusBar(1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizer(sizer);
    // Wide enough for the longest status text, which would otherwise end in "...".
    const int statusWidth =
        status->GetTextExtent(wxGetTranslation(CSharedFileList::NavigateText)).x + FromDIP(kStatusMargin);
    SetClientSize(std::max(FromDIP(kClientWidth), statusWidth), FromDIP(kClientHeight));

    m_Tree = wxDynamicCast(panel->FindWindow(ID_SHARED_FOLDERS), wxTreeCtrl);
    m_Files = wxDynamicCast(panel->FindWindow(ID_SHARED_FILES), wxListCtrl);
    m_Files->InsertColumn(0, _("Name"));
    m_Files->InsertColumn(1, _("Size"), wxLIST_FORMAT_LEFT, FromDIP(kSizeColumnWidth));
    // The list needs its real size before the Name column is measured from it.
    Layout();
    const int margin = FromDIP(kNameColumnMargin);
    // The Size column and a scroll bar fit in the margin. At 100% scaling a list 420 wide gives
    // 320 for names; one 150 wide gives the minimum of 100.
    m_Files->SetColumnWidth(0, std::max(margin, m_Files->GetClientSize().x - margin));
    // The root item stands for folder 0 and stays through every refresh. The tree owns the
    // CFolderData and deletes it with its item.
    m_FolderItems.push_back(m_Tree->AddRoot(wxString::FromUTF8(contact->GetAlias()), -1, -1, new CFolderData(0)));
    RestorePosition(true, true);

    // Runs once per request and is stopped by the first text that arrives, so it does not limit
    // the time a long list takes to finish.
    m_AnswerTimer = MakeTransferTimer([this] {
        m_List.OnAnswerTimeout();
        ShowFiles();
        ShowStatus();
    });
    // The lock ends by time alone; neither an offer from the contact nor a refreshed list lifts
    // it.
    m_RequestTimer = MakeTransferTimer([this] { SetLocked(false); });

    Bind(EVT_XML_MESSAGE, &CSharedFilesFrame::OnXmlMessage, this);
    m_Tree->Bind(wxEVT_TREE_SEL_CHANGED, &CSharedFilesFrame::OnFolderSelected, this);
    m_Files->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { RequestSelectedFiles(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RequestSelectedFiles(); }, ID_SHARED_REQUEST);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RequestList(); }, ID_SHARED_REFRESH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SearchNext(); }, ID_SHARED_SEARCH);
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { SearchNext(); }, ID_SHARED_SEARCH_TEXT);
    // Enter in an empty field still reaches SearchNext, where the model finds nothing for an empty
    // text.
    Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        FindWindow(ID_SHARED_SEARCH)->Enable(!event.GetString().empty());
    }, ID_SHARED_SEARCH_TEXT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, ID_SHARED_CLOSE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CSharedFilesFrame::OnClose, this);
    Registry().Enter(account.GetUserId(), m_ContactId, this);
}

CSharedFilesFrame::~CSharedFilesFrame()
{
    // Needed for frames destroyed without a close event, as CloseSharedFilesFrames does.
    Registry().Leave(GetAccountId(), m_ContactId, this);
    // The list outlives the model it shows by a moment.
    if (auto* list = dynamic_cast<CSharedFilesListCtrl*>(m_Files))
        list->m_Text = nullptr;
}

void CSharedFilesFrame::OnClose(wxCloseEvent&)
{
    // Leaves the registry at once, so that opening the contact's files again makes a new browser
    // instead of finding this one on its way out.
    Registry().Leave(GetAccountId(), m_ContactId, this);
    SavePosition();
    Destroy();
}

// Gives an invalid item for -1 or for a folder that has no tree item yet.
wxTreeItemId CSharedFilesFrame::GetFolderItem(int folder) const
{
    return folder >= 0 && static_cast<std::size_t>(folder) < m_FolderItems.size()
               ? m_FolderItems[static_cast<std::size_t>(folder)]
               : wxTreeItemId();
}

// The button's enabled state is the lock itself; there is no separate flag. Disabling the button
// for another reason would also block requests.
bool CSharedFilesFrame::IsRequestLocked() const
{
    return !FindWindow(ID_SHARED_REQUEST)->IsEnabled();
}

void CSharedFilesFrame::RequestList()
{
    if (m_Detached)
        return;
    m_List.Reset();
    // Lets the next "**" select the root again, as it did for the list before.
    m_WasComplete = false;
    // Folder indexes of the old list mean nothing in the new one, so no folder is listed until one
    // is selected or the list is complete.
    m_ListedFolder = -1;
    m_Tree->DeleteChildren(m_FolderItems.front());
    // Deleting the children made their item ids invalid. Keeping just the root makes
    // ShowNewFolders start again at folder 1.
    m_FolderItems.resize(1);
    ShowFiles();
    // Each request has its own time to answer.
    m_AnswerTimer->Stop();
    m_AnswerTimer->Start(AnswerMilliseconds, true);
    // The answer timer is already running here; if it fires, it leads to the same unavailable
    // state.
    if (IsPeerUnreachable(&m_Account, m_Contact.get())) {
        MarkUnavailable();
        return;
    }
    ShowStatus();
    auto request = std::make_unique<CXmlMessage>("FileListReq");
    request->SetText("sendlist");
    SendTransferMessage(m_Account, m_Contact, std::move(request));
}

void CSharedFilesFrame::MarkUnavailable()
{
    m_List.MarkUnavailable();
    ShowFiles();
    ShowStatus();
}

// Cuts the frame off from its account before the account goes. m_Account is a reference and the
// frame may live on for a while after Destroy, so m_Detached keeps list requests, file requests
// and late messages from using it, and the stopped timers no longer call back.
void CSharedFilesFrame::Detach()
{
    m_Detached = true;
    m_AnswerTimer->Stop();
    m_RequestTimer->Stop();
}

void CSharedFilesFrame::OnXmlMessage(CSessionEvent& event)
{
    // Takes ownership before any test, so the document is freed on every early return.
    const std::unique_ptr<CXmlDocument> message = TakeEventPayload<CXmlDocument>(event);
    if (m_Detached || !message || !message->GetRoot())
        return;
    const CXmlMessage root(*message);
    // The event may hold another kind of message or another sender's list; an unreadable BuddyID
    // reads as 0.
    if (root.GetName() != "FileList" || ReadUserId(root.GetAttribute("BuddyID")) != m_ContactId)
        return;
    ReceiveText(root.GetText());
}

void CSharedFilesFrame::ReceiveText(const std::string& text)
{
    // Any text ends the wait, even an empty one.
    m_AnswerTimer->Stop();
    m_List.Receive(text);
    // The tree follows the model before anything selects a folder, since GetFolderItem can only
    // find folders that already have an item.
    ShowNewFolders();
    ShowFiles();
    ShowStatus();
    // The state stays Complete when further texts arrive. Without m_WasComplete each of them would
    // throw the user back to the root folder.
    if (m_List.GetState() == CSharedFileList::EState::Complete && !m_WasComplete) {
        m_WasComplete = true;
        m_Tree->Expand(m_FolderItems.front());
        m_Tree->SelectItem(m_FolderItems.front());
        // Selecting an item that is already selected need not raise an event, so the root's files
        // are listed directly as well.
        ListFolder(0);
        // A placeholder row is not a file and is left unselected.
        if (m_Files->GetItemCount() > 0 && *m_List.GetPlaceholder() == '\0') {
            m_Files->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            m_Files->EnsureVisible(0);
        }
    }
}

void CSharedFilesFrame::ShowNewFolders()
{
    const std::vector<CSharedFolder>& folders = m_List.GetFolders();
    // Continues where the last text stopped: with three items and five folders in the model,
    // folders 3 and 4 are appended. The model puts parents before their children, so the parent's
    // item exists by the time a child needs it.
    for (std::size_t index = m_FolderItems.size(); index < folders.size(); ++index) {
        const CSharedFolder& folder = folders[index];
        m_FolderItems.push_back(m_Tree->AppendItem(GetFolderItem(folder.m_Parent), FromModel(folder.m_Name), -1, -1,
                                                   new CFolderData(static_cast<int>(index))));
    }
}

void CSharedFilesFrame::ShowFiles()
{
    long count = 0;
    // The placeholder takes one row, whichever folder is listed.
    if (*m_List.GetPlaceholder() != '\0')
        count = 1;
    else if (m_ListedFolder >= 0)
        count = static_cast<long>(m_List.GetFolder(m_ListedFolder).m_Files.size());
    if (m_Files->GetItemCount() != count)
        m_Files->SetItemCount(count);
    // Redrawn even when the count is unchanged, because the texts may differ: "<None>" and a
    // single file both take one row.
    m_Files->Refresh();
}

void CSharedFilesFrame::ListFolder(int folder)
{
    if (folder != m_ListedFolder) {
        // In a virtual list the selection belongs to row numbers, not to files. Left alone, row 3
        // selected in the old folder would come up selected in the new one. When the same folder
        // is listed again, the selection is kept.
        for (long item = -1; (item = m_Files->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
            m_Files->SetItemState(item, 0, wxLIST_STATE_SELECTED);
        m_ListedFolder = folder;
        m_Files->SetItemCount(0);
    }
    ShowFiles();
}

// Gives the text of one cell, and an empty text for any cell without content. The model can change
// before ShowFiles adjusts the row count, so a repaint may ask for a row that no longer exists;
// the range tests cover that.
wxString CSharedFilesFrame::ItemText(long item, long column) const
{
    const char* placeholder = m_List.GetPlaceholder();
    if (*placeholder != '\0')
        return column == 0 && item == 0 ? wxGetTranslation(placeholder) : wxString();
    if (m_ListedFolder < 0)
        return wxString();
    const std::vector<CSharedFile>& files = m_List.GetFolder(m_ListedFolder).m_Files;
    if (item < 0 || static_cast<std::size_t>(item) >= files.size())
        return wxString();
    const CSharedFile& file = files[static_cast<std::size_t>(item)];
    return column == 0 ? FromModel(file.GetName()) : FromModel(file.m_Size);
}

void CSharedFilesFrame::ShowStatus()
{
    const char* key = m_List.GetStatusKey();
    wxString text = wxGetTranslation(key);
    // Keys are told apart by address, as the model hands out its own arrays. This text alone has a
    // "%d", which needs an int, hence the cast; the count stays within MaxEntries.
    if (key == CSharedFileList::RetrievingText)
        text = wxString::Format(text, static_cast<int>(m_List.GetCount()));
    SetStatusText(text);
}

void CSharedFilesFrame::OnFolderSelected(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    const auto* data = item.IsOk() ? dynamic_cast<CFolderData*>(m_Tree->GetItemData(item)) : nullptr;
    if (data)
        ListFolder(data->m_Folder);
}

// The pointers lead into the model's own vector and hold until the next Receive or Reset, so
// callers use them at once and do not keep them. A placeholder row gives no files.
std::vector<const CSharedFile*> CSharedFilesFrame::SelectedFiles() const
{
    std::vector<const CSharedFile*> files;
    if (m_ListedFolder < 0 || *m_List.GetPlaceholder() != '\0')
        return files;
    const std::vector<CSharedFile>& shown = m_List.GetFolder(m_ListedFolder).m_Files;
    for (long item = -1; (item = m_Files->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
        if (static_cast<std::size_t>(item) < shown.size())
            files.push_back(&shown[static_cast<std::size_t>(item)]);
    return files;
}

void CSharedFilesFrame::SetLocked(bool locked)
{
    FindWindow(ID_SHARED_REQUEST)->Enable(!locked);
    // The list is disabled too, so that a double click cannot start a request during the lock.
    m_Files->Enable(!locked);
}

void CSharedFilesFrame::RequestSelectedFiles()
{
    // Activating a row comes here without the button, so the lock is tested again.
    if (m_Detached || IsRequestLocked())
        return;
    const std::vector<const CSharedFile*> files = SelectedFiles();
    // Returns before locking: with nothing selected, the button stays usable.
    if (files.empty())
        return;
    SetLocked(true);
    m_RequestTimer->Start(RequestLockMilliseconds, true);
    std::vector<std::string> paths;
    for (const CSharedFile* file : files) {
        // Noted before the message goes out, so the note is in place when the contact answers.
        RememberRequestedFile(m_Account, m_ContactId, std::string(file->GetName()), file->m_Path);
        paths.push_back(file->m_Path);
    }
    // Without a message nothing is sent, though the lock still runs its time.
    if (std::unique_ptr<CXmlMessage> request = BuildFileRequest(m_Account, m_ContactId, paths))
        SendTransferMessage(m_Account, m_Contact, std::move(request));
}

void CSharedFilesFrame::SearchNext()
{
    const std::string text =
        wxDynamicCast(FindWindow(ID_SHARED_SEARCH_TEXT), wxTextCtrl)->GetValue().utf8_string();
    const bool folderNames = wxDynamicCast(FindWindow(ID_SHARED_FOLDER_NAMES), wxCheckBox)->GetValue();
    CSharedFilePlace from;
    // With no folder listed, the search starts at the root: max(-1, 0) is 0.
    from.m_Folder = std::max(m_ListedFolder, 0);
    // The focused row marks where the last search stopped. With folder 4 listed and row 2 focused,
    // the search goes on after file 2; with no focus GetNextItem gives -1, which stands for the
    // folder itself.
    if (m_ListedFolder >= 0 && *m_List.GetPlaceholder() == '\0')
        from.m_File = static_cast<int>(m_Files->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
    const std::optional<CSharedFilePlace> found = m_List.Search(text, folderNames, from);
    if (!found)
        return;
    const wxTreeItemId item = GetFolderItem(found->m_Folder);
    m_Tree->EnsureVisible(item);
    m_Tree->SelectItem(item);
    // Lists the folder even if SelectItem raised no event; if it did, the folder is already listed
    // and this just refreshes the rows.
    ListFolder(found->m_Folder);
    // ListFolder clears the selection only when the folder changes, so a second match in the same
    // folder would otherwise leave the first one selected.
    for (long row = -1; (row = m_Files->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
        m_Files->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    if (found->m_File >= 0) {
        m_Files->SetItemState(found->m_File, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_Files->EnsureVisible(found->m_File);
    } else if (m_Files->GetItemCount() > 0) {
        // The folder itself matched: the next search goes on with its files.
        m_Files->SetItemState(0, 0, wxLIST_STATE_FOCUSED);
    }
}

// ---- the account's browsers ----

CSharedFilesFrame* ShowSharedFiles(CClientCore& account, const ContactPtr& contact, wxWindow* parent)
{
    if (!contact)
        return nullptr;
    if (!account.IsFeatureEnabled(FEATURE_SHARED_FILE_LISTS)) {
        ShowTransferMessageBox(parent, _("Feature Disabled"),
                               _("Getting shared file lists has been disabled by your Talvera administrator."),
                               wxOK | wxICON_ERROR);
        return nullptr;
    }
    // An open browser is brought forward with the list it has; no new request is sent.
    if (CSharedFilesFrame* open = FindSharedFilesFrame(account, contact->GetUserId())) {
        BringForward(*open);
        return open;
    }
    auto* frame = new CSharedFilesFrame(account, contact);
    frame->Show();
    frame->RequestList();
    return frame;
}

CSharedFilesFrame* FindSharedFilesFrame(const CClientCore& account, std::int32_t contactId)
{
    CSharedFilesFrame* frame = Registry().Find(account.GetUserId(), contactId);
    return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

void CloseSharedFilesFrames(const CClientCore& account)
{
    // Frames are matched by account id, and those already being deleted are passed over.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<CSharedFilesFrame*>(window);
            frame && frame->GetAccountId() == account.GetUserId() && !frame->IsBeingDeleted()) {
            // Detached first, because the frame may still receive events between Destroy and its
            // deletion.
            frame->Detach();
            frame->Destroy();
        }
}

// Hands a contact's list message to that contact's browser. It is posted, not handled in this
// call, so OnXmlMessage runs later from the event loop and tests the message again.
void DeliverSharedFileList(CClientCore& account, std::unique_ptr<CXmlDocument> message)
{
    if (!message || !message->GetRoot())
        return;
    const std::int32_t senderId = ReadUserId(message->GetRoot()->GetPropVal("BuddyID", std::string()));
    // An unreadable id reads as 0 and is dropped, as is a message for a contact without an open
    // browser; the document is then freed on return.
    if (CSharedFilesFrame* frame = senderId > 0 ? FindSharedFilesFrame(account, senderId) : nullptr)
        PostPayloadEvent(frame, EVT_XML_MESSAGE, std::move(message), senderId);
}
