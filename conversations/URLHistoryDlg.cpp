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

#include <memory>

namespace {

CWindowRegistry<CURLHistoryDlg>& Registry()
{
    static CWindowRegistry<CURLHistoryDlg> registry;
    return registry;
}

int wxCALLBACK CompareRows(wxIntPtr first, wxIntPtr second, wxIntPtr sortData)
{
    return CompareURLRecords(reinterpret_cast<const CURLRecord*>(first), reinterpret_cast<const CURLRecord*>(second),
                             reinterpret_cast<const URLSortState*>(sortData));
}

CURLRecord* RecordOf(const wxListCtrl& list, long row)
{
    return reinterpret_cast<CURLRecord*>(list.GetItemData(row));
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

    auto* images = new wxImageList(16, 16, true, 2);
    images->Add(GetSortDownIcon());
    images->Add(GetSortUpIcon());
    m_List->AssignImageList(images, wxIMAGE_LIST_SMALL);
    m_Search->ChangeValue(wxString::FromUTF8(searchText));
    RefreshList();
    UpdateColumnImages();
    m_Search->SetFocus();
}

CURLHistoryDlg::~CURLHistoryDlg()
{
    Unregister();
    if (CURLHistory* history = GetAccountURLHistory(m_Account))
        history->SaveFile();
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
            m_List->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(record.get()));
        }
    }
    Sort();
    m_List->Thaw();
}

void CURLHistoryDlg::Sort()
{
    m_List->SortItems(CompareRows, reinterpret_cast<wxIntPtr>(&m_SortState));
}

void CURLHistoryDlg::UpdateColumnImages()
{
    for (int column = URL_COLUMN_URL; column <= URL_COLUMN_TIME; ++column) {
        wxListItem item;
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
    if (!list->Remove(RecordOf(*m_List, row)) || !m_List->DeleteItem(row))
        return;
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
    if (const CURLRecord* record = RecordOf(*m_List, event.GetIndex()))
        OpenUrl(wxString::FromUTF8(record->GetTarget()), GetAccountId(), this);
}

void CURLHistoryDlg::OnBeginLabelEdit(wxListEvent&)
{
    m_EditingLabel = true;
}

void CURLHistoryDlg::OnEndLabelEdit(wxListEvent& event)
{
    m_EditingLabel = false;
    if (event.IsEditCancelled())
        return;
    if (event.GetLabel().empty()) {
        event.Veto();
        return;
    }
    CURLRecord* record = RecordOf(*m_List, event.GetIndex());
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
    const long row = GetSelectedRow();
    CURLRecord* record = row < 0 ? nullptr : RecordOf(*m_List, row);
    if (!record)
        return;
    const std::optional<wxString> answer = GetLogWindowPrompts().AskText(
        this, _("New comment:"),
        wxString::Format(_("Change URL comment for %s"), wxString::FromUTF8(record->GetTarget())),
        wxString::FromUTF8(record->GetComment()));
    if (!answer || answer->empty())
        return;
    record->SetComment(answer->utf8_string());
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
    const CURLRecord* record = row < 0 ? nullptr : RecordOf(*m_List, row);
    if (!record || !wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(record->GetTarget())));
    wxTheClipboard->Close();
}

void CURLHistoryDlg::OnCharHook(wxKeyEvent& event)
{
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
