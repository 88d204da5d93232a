/*
 * Shows an account's URL records as list rows and turns clicks, keys and menu choices into changes
 * of the list. Rows carry record ids, and RecordOf looks an id up afresh in the account's list, so
 * no record pointer is kept between events. Search changes rebuild the rows through RefreshList, a
 * header click only re-sorts them, and removals come back through OnURLRecordsRemoved, whoever
 * caused them. The window joins a registry and the list's observers on construction and has left
 * both by the end of its destructor, which also writes the file.
 */
#include "conversations/URLHistoryDlg.h"

#include "contacts/PresenceWindowSupport.h"
#include "conversations/LogWindowPrompts.h"
#include "conversations/URLHistory.h"
#include "core/BuiltinImages.h"
#include "core/UrlOpener.h"
#include "layouts/LogLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

namespace {

CWindowRegistry<CURLHistoryDlg>& Registry()
{
    static CWindowRegistry<CURLHistoryDlg> registry;
    return registry;
}

// What CompareRows needs, passed through the one integer that SortItems hands on. It lives on
// Sort's stack, which is enough because SortItems returns only when the sorting is done.
struct CRowSort
{
    const CURLList* m_List;
    const URLSortState* m_State;
};

// The two values are item data, hence record ids and not row numbers, so each comparison looks
// both records up.
int wxCALLBACK CompareRows(wxIntPtr first, wxIntPtr second, wxIntPtr sortData)
{
    const auto& sort = *reinterpret_cast<const CRowSort*>(sortData);
    return CompareURLRecords(sort.m_List->FindById(static_cast<URLRecordId>(first)),
                             sort.m_List->FindById(static_cast<URLRecordId>(second)), sort.m_State);
}

} // namespace

wxBEGIN_EVENT_TABLE(CURLHistoryDlg, CPersistentFrame)
    EVT_TEXT(ID_URL_SEARCH, CURLHistoryDlg::OnSearchChanged)
    EVT_CHECKBOX(ID_URL_COMMENT, CURLHistoryDlg::OnSearchChanged)
    EVT_CHECKBOX(ID_URL_URL, CURLHistoryDlg::OnSearchChanged)
    EVT_CHECKBOX(ID_URL_SENDER, CURLHistoryDlg::OnSearchChanged)
    EVT_CHECKBOX(ID_URL_ALL, CURLHistoryDlg::OnAllClicked)
    EVT_LIST_COL_CLICK(ID_URL_LIST, CURLHistoryDlg::OnColumnClick)
    EVT_LIST_ITEM_RIGHT_CLICK(ID_URL_LIST, CURLHistoryDlg::OnItemRightClick)
    EVT_LIST_ITEM_ACTIVATED(ID_URL_LIST, CURLHistoryDlg::OnItemActivated)
    EVT_LIST_BEGIN_LABEL_EDIT(ID_URL_LIST, CURLHistoryDlg::OnBeginLabelEdit)
    EVT_LIST_END_LABEL_EDIT(ID_URL_LIST, CURLHistoryDlg::OnEndLabelEdit)
    EVT_LIST_KEY_DOWN(ID_URL_LIST, CURLHistoryDlg::OnListKeyDown)
    EVT_MENU(ID_URL_EDIT_COMMENT, CURLHistoryDlg::OnEditComment)
    EVT_MENU(ID_URL_EDIT_URL, CURLHistoryDlg::OnEditURL)
    EVT_MENU(ID_URL_DELETE, CURLHistoryDlg::OnDelete)
    EVT_MENU(ID_URL_COPY, CURLHistoryDlg::OnCopyURL)
    EVT_CHAR_HOOK(CURLHistoryDlg::OnCharHook)
    EVT_CLOSE(CURLHistoryDlg::OnClose)
wxEND_EVENT_TABLE()

CURLHistoryDlg::CURLHistoryDlg(CClientCore& client, wxWindow* parent, const std::string& searchText)
    : m_Account(client)
{
    Create(client.GetUserId(), "_URLHistory", parent, wxID_ANY,
           _("URL History") + wxString::FromUTF8(client.FormatAccountSuffix()));
    Registry().Enter(client.GetUserId(), 0, this);
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetUrlHistoryIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    URLHistoryLayout(panel, true, true);
    m_Search = wxDynamicCast(FindWindow(ID_URL_SEARCH), wxTextCtrl);
    m_All = wxDynamicCast(FindWindow(ID_URL_ALL), wxCheckBox);
    m_Comment = wxDynamicCast(FindWindow(ID_URL_COMMENT), wxCheckBox);
    m_URL = wxDynamicCast(FindWindow(ID_URL_URL), wxCheckBox);
    m_Sender = wxDynamicCast(FindWindow(ID_URL_SENDER), wxCheckBox);
    m_List = wxDynamicCast(FindWindow(ID_URL_LIST), wxListCtrl);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    Centre(wxBOTH);
    RestorePosition(true, false);

    // Down arrow first, up arrow second: GetURLColumnImage answers with these indexes.
    // AssignImageList hands the images over to the list control, which deletes them.
    auto* images = new wxImageList(16, 16, true, 2);
    images->Add(GetSortDownIcon());
    images->Add(GetSortUpIcon());
    m_List->AssignImageList(images, wxIMAGE_LIST_SMALL);
    // ChangeValue sends no text event, so the list is filled once, by RefreshList below.
    m_Search->ChangeValue(wxString::FromUTF8(searchText));
    if (CURLList* list = GetURLList())
        list->AddObserver(this);
    RefreshList();
    UpdateColumnImages();
    m_Search->SetFocus();
}

CURLHistoryDlg::~CURLHistoryDlg()
{
    Unregister();
    if (CURLHistory* history = GetAccountURLHistory(m_Account)) {
        history->GetList().RemoveObserver(this);
        // The whole list is written because edited comments and URLs change records the file may
        // already hold, which appending could not correct.
        history->SaveFile();
    }
}

bool CURLHistoryDlg::Destroy()
{
    Unregister();
    return CPersistentFrame::Destroy();
}

void CURLHistoryDlg::Unregister()
{
    Registry().Leave(GetAccountId(), 0, this);
}

CURLHistoryDlg* CURLHistoryDlg::Find(std::int32_t accountId)
{
    return Registry().Find(accountId);
}

CURLList* CURLHistoryDlg::GetURLList() const
{
    CURLHistory* history = GetAccountURLHistory(m_Account);
    return history ? &history->GetList() : nullptr;
}

CURLSearch CURLHistoryDlg::ReadSearch() const
{
    CURLSearch search;
    search.m_Text = m_Search->GetValue().utf8_string();
    search.m_All = m_All->GetValue();
    search.m_Comment = m_Comment->GetValue();
    search.m_URL = m_URL->GetValue();
    search.m_Sender = m_Sender->GetValue();
    return search;
}

void CURLHistoryDlg::SetSearchText(const std::string& text)
{
    m_Search->ChangeValue(wxString::FromUTF8(text));
    RefreshList();
}

void CURLHistoryDlg::RefreshList()
{
    // Frozen until the sort is done, so that the rows do not appear one by one and then jump.
    m_List->Freeze();
    m_List->DeleteAllItems();
    if (const CURLList* list = GetURLList()) {
        const CURLSearch search = ReadSearch();
        for (const auto& record : list->GetRecords()) {
            if (!MatchesURLSearch(*record, search))
                continue;
            const long row = m_List->InsertItem(m_List->GetItemCount(), wxString::FromUTF8(record->GetTarget()));
            m_List->SetItem(row, URL_COLUMN_COMMENT, wxString::FromUTF8(record->GetComment()));
            m_List->SetItem(row, URL_COLUMN_SENDER, wxString::FromUTF8(record->GetSender()));
            const wxDateTime when(static_cast<time_t>(record->GetTimestamp()));
            m_List->SetItem(row, URL_COLUMN_TIME, when.Format("%c"));
            // The id is what ties a row to its record once sorting has moved it.
            m_List->SetItemPtrData(row, static_cast<wxUIntPtr>(record->GetId()));
        }
    }
    // Rows go in by the list's own order, so the chosen sort must be applied again after each
    // rebuild.
    Sort();
    m_List->Thaw();
}

void CURLHistoryDlg::Sort()
{
    const CURLList* list = GetURLList();
    if (!list)
        return;
    CRowSort sort{list, &m_SortState};
    m_List->SortItems(CompareRows, reinterpret_cast<wxIntPtr>(&sort));
}

// Takes any row number, including the -1 that GetSelectedRow gives for no selection, so callers
// can pass it on unchecked and test only for null.
CURLRecord* CURLHistoryDlg::RecordOf(long row) const
{
    const CURLList* list = GetURLList();
    if (!list || row < 0 || row >= m_List->GetItemCount())
        return nullptr;
    return list->FindById(static_cast<URLRecordId>(m_List->GetItemData(row)));
}

void CURLHistoryDlg::OnURLRecordsRemoved(const std::vector<URLRecordId>& ids)
{
    std::vector<long> going;
    for (long row = 0; row < m_List->GetItemCount(); ++row) {
        const auto id = static_cast<URLRecordId>(m_List->GetItemData(row));
        // The binary search needs ascending ids; the list gathers them from records that are held
        // in id order.
        if (std::binary_search(ids.begin(), ids.end(), id))
            going.push_back(row);
    }
    if (going.empty())
        return;
    // An edit in place names its row by place, which changes now.
    if (m_EditingLabel)
        m_List->EndEditLabel(true);
    m_List->Freeze();
    // Deleted from the bottom up, because each deletion moves the rows below it. With rows 2 and 5
    // going, deleting 2 first would turn the old row 5 into row 4.
    for (auto row = going.rbegin(); row != going.rend(); ++row)
        m_List->DeleteItem(*row);
    m_List->Thaw();
}

void CURLHistoryDlg::UpdateColumnImages()
{
    // Each header is set again, so that the arrow also leaves the column sorted before, which now
    // gets image -1.
    for (int column = URL_COLUMN_URL; column <= URL_COLUMN_TIME; ++column) {
        wxListItem item;
        // The mask limits the change to the image; the header's title and width stay as they are.
        item.SetMask(wxLIST_MASK_IMAGE);
        item.SetImage(GetURLColumnImage(m_SortState, column));
        m_List->SetColumn(column, item);
    }
}

long CURLHistoryDlg::GetSelectedRow() const
{
    return m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CURLHistoryDlg::DeleteSelected()
{
    const long row = GetSelectedRow();
    CURLList* list = GetURLList();
    if (row < 0 || !list)
        return;
    // The list tells this window, which takes the row out.
    if (!list->Remove(RecordOf(row)))
        return;
    // The row is already gone, so the item count is what remains. Deleting row 4 of five (counted
    // from 0) leaves 4 rows and selects row 3; deleting row 1 selects the new row 1.
    const long next = RowAfterURLDelete(row, m_List->GetItemCount());
    if (next < 0)
        return;
    m_List->SetItemState(next, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_List->EnsureVisible(next);
}

void CURLHistoryDlg::OnSearchChanged(wxCommandEvent&)
{
    RefreshList();
}

void CURLHistoryDlg::OnAllClicked(wxCommandEvent&)
{
    // With "all" ticked the three field boxes make no difference to the search, so they are
    // greyed; their ticks are kept for when it is unticked.
    const bool fields = !m_All->GetValue();
    m_Comment->Enable(fields);
    m_URL->Enable(fields);
    m_Sender->Enable(fields);
    RefreshList();
}

void CURLHistoryDlg::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < URL_COLUMN_URL || column > URL_COLUMN_TIME)
        return;
    ClickURLSortColumn(m_SortState, column);
    UpdateColumnImages();
    Sort();
}

void CURLHistoryDlg::OnItemRightClick(wxListEvent& event)
{
    if (GetSelectedRow() < 0)
        return;
    std::unique_ptr<wxMenu> menu(URLHistoryItemMenu());
    GetLogWindowPrompts().PopupMenu(*m_List, *menu, event.GetPoint());
}

void CURLHistoryDlg::OnItemActivated(wxListEvent& event)
{
    if (const CURLRecord* record = RecordOf(event.GetIndex()))
        OpenUrl(wxString::FromUTF8(record->GetTarget()), GetAccountId(), this);
}

void CURLHistoryDlg::OnBeginLabelEdit(wxListEvent&)
{
    // While this is set, Escape is left to the edit control, and a removal of rows ends the edit
    // first.
    m_EditingLabel = true;
}

void CURLHistoryDlg::OnEndLabelEdit(wxListEvent& event)
{
    m_EditingLabel = false;
    if (event.IsEditCancelled())
        return;
    // An empty URL is refused: the veto makes the control keep the old text, and the record is
    // left alone.
    if (event.GetLabel().empty()) {
        event.Veto();
        return;
    }
    CURLRecord* record = RecordOf(event.GetIndex());
    // The control shows the new label by itself, so only the record has to follow. It goes through
    // the list, which must keep its URL counts right. The row is neither sorted nor filtered again
    // here.
    if (CURLList* list = GetURLList(); record && list)
        list->SetTarget(*record, event.GetLabel().utf8_string());
}

void CURLHistoryDlg::OnListKeyDown(wxListEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE || key == WXK_BACK)
        DeleteSelected();
    else
        event.Skip();
}

void CURLHistoryDlg::OnEditComment(wxCommandEvent&)
{
    const CURLRecord* asked = RecordOf(GetSelectedRow());
    if (!asked)
        return;
    // Only the id is kept across the question; the pointer may no longer be valid once it is
    // answered.
    const URLRecordId id = asked->GetId();
    const std::optional<wxString> answer = GetLogWindowPrompts().AskText(
        this, _("New comment:"),
        wxString::Format(_("Change URL comment for %s"), wxString::FromUTF8(asked->GetTarget())),
        wxString::FromUTF8(asked->GetComment()));
    if (!answer || answer->empty())
        return;
    // Messages arrive while the question is open: the record may have gone, its row moved.
    const CURLList* list = GetURLList();
    CURLRecord* record = list ? list->FindById(id) : nullptr;
    // The record can still exist without a row, for instance after SetSearchText has filtered it
    // out meanwhile; the comment is then stored and no row is touched.
    const long row = m_List->FindItem(-1, static_cast<wxUIntPtr>(id));
    if (!record)
        return;
    record->SetComment(answer->utf8_string());
    if (row >= 0)
        m_List->SetItem(row, URL_COLUMN_COMMENT, *answer);
}

void CURLHistoryDlg::OnEditURL(wxCommandEvent&)
{
    const long row = GetSelectedRow();
    if (row >= 0)
        m_List->EditLabel(row);
}

void CURLHistoryDlg::OnDelete(wxCommandEvent&)
{
    DeleteSelected();
}

void CURLHistoryDlg::OnCopyURL(wxCommandEvent&)
{
    const long row = GetSelectedRow();
    const CURLRecord* record = RecordOf(row);
    if (!record || !wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(record->GetTarget())));
    wxTheClipboard->Close();
}

void CURLHistoryDlg::OnCharHook(wxKeyEvent& event)
{
    // During an edit in place Escape goes on to the edit control, where it cancels the edit
    // instead of closing the window.
    if (event.GetKeyCode() == WXK_ESCAPE && !m_EditingLabel) {
        Close(false);
        return;
    }
    event.Skip();
}

void CURLHistoryDlg::OnClose(wxCloseEvent&)
{
    SavePosition();
    Destroy();
}

CURLHistoryDlg* ShowURLHistory(CClientCore& client, wxWindow* parent, const std::string& searchText)
{
    CURLHistoryDlg* window = CURLHistoryDlg::Find(client.GetUserId());
    if (window) {
        window->SetSearchText(searchText);
    } else {
        // The account's main window goes at log-off and takes this window with it.
        if (auto* mainWindow = dynamic_cast<wxWindow*>(GetSessionMainFrame(&client)))
            parent = mainWindow;
        window = new CURLHistoryDlg(client, parent, searchText);
    }
    BringForward(*window);
    return window;
}
