/*
 * Shows one account's event lines in a sortable list, and appends them to the events file when the
 * account's preferences ask for it. The constructor enters the window in a registry by account id,
 * through which the rest of the program reaches it. An entry arrives as an event and goes through
 * AddEntry, which writes the file line, makes room by dropping the oldest entries, inserts the row
 * and sorts if the current order needs it. Each row's item data points into m_Entries, so rows and
 * entries have to be removed in step. An ordinary close only hides the window; Destroy takes it
 * out of the registry.
 */
#include "core/EventLogDlg.h"

#include <algorithm>

#include "core/BuiltinImages.h"
#include "core/ErrorMessage.h"
#include "core/PreferenceStore.h"
#include "core/WindowMenu.h"
#include "layouts/CoreLayouts.h"

#include <wx/filefn.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <unordered_map>

namespace {

// Holds plain pointers without owning them and has no lock, so it is for the main thread only.
// Being a local static, it exists from its first use.
std::unordered_map<std::int32_t, CEventLogDlg*>& Registry()
{
    static std::unordered_map<std::int32_t, CEventLogDlg*> registry;
    return registry;
}

int wxCALLBACK CompareRows(wxIntPtr first, wxIntPtr second, wxIntPtr sortData)
{
    // The list control passes the item data of two rows, here entry pointers, and the value given
    // to SortItems, here the address of the window's m_Sort.
    const auto* sort = reinterpret_cast<const CEventLogSort*>(sortData);
    return CompareEventLogEntries(reinterpret_cast<const CEventLogEntry*>(first),
                                  reinterpret_cast<const CEventLogEntry*>(second), sort->GetColumn(),
                                  sort->IsAscending());
}

// The built-in logs picture while the theme has none (or no theme is plugged in).
wxIconBundle BuiltinLogsIcons()
{
    wxIconBundle icons;
    for (int index : {0, 1}) {
        const wxBitmap bitmap = GetDefaultLogsImage(index);
        if (!bitmap.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        icons.AddIcon(icon);
    }
    return icons;
}

} // namespace

wxBEGIN_EVENT_TABLE(CEventLogDlg, CPersistentFrame)
    EVT_MENU_RANGE(ID_MENU_WINDOW_CLOSE, ID_MENU_WINDOW_LAST, CEventLogDlg::OnWindowMenu)
    EVT_MENU_OPEN(CEventLogDlg::OnMenuOpen)
    EVT_BUTTON(wxID_CANCEL, CEventLogDlg::OnHide)
    EVT_CLOSE(CEventLogDlg::OnClose)
    EVT_MENU(ID_MENU_CLOSE, CEventLogDlg::OnHide)
    EVT_MENU(ID_MENU_CLEAR, CEventLogDlg::OnClear)
    EVT_MENU(ID_MENU_VIEW_SAVED_EVENT_LOG, CEventLogDlg::OnViewSaved)
    EVT_LIST_COL_CLICK(ID_EVENT_LOG_LIST, CEventLogDlg::OnColumnClick)
    EVT_CHAR_HOOK(CEventLogDlg::OnCharHook)
    EVT_MENU_RANGE(ID_MENU_HELP_SUPPORT, ID_MENU_HELP_WHATS_NEW, CEventLogDlg::OnHelp)
    EVT_MENU(ID_MENU_ABOUT, CEventLogDlg::OnAbout)
    EVT_MENU(ID_MENU_PREFERENCES, CEventLogDlg::OnPreferences)
wxEND_EVENT_TABLE()

CEventLogDlg::CEventLogDlg(std::int32_t accountId)
{
    wxString title = _("Event Log");
    if (const std::optional<CAccountView> account = FindAccount(accountId))
        title += account->FormatAccountSuffix();
    Create(accountId, "_EventLog", nullptr, wxID_ANY, title);
    // From here on Find returns this window, so lines posted for the account reach it even while
    // it is hidden.
    Registry()[accountId] = this;
    Bind(EVT_EVENT_LOG_ENTRY, &CEventLogDlg::OnEntry, this);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    EventLogLayout(panel, true, true);
    m_List = wxDynamicCast(panel->FindWindow(ID_EVENT_LOG_LIST), wxListCtrl);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);

    auto* images = new wxImageList(16, 16, true, 2);
    // The order matters: the down mark becomes image 0 and the up mark image 1, and
    // UpdateColumnImages sets headings by these indexes.
    images->Add(GetSortDownIcon());
    images->Add(GetSortUpIcon());
    // AssignImageList hands the image list over to the control, which deletes it.
    m_List->AssignImageList(images, wxIMAGE_LIST_SMALL);
    // The time's form follows the locale: the column is as wide as its widest time and the sort
    // mark, never narrower than its usual 150 pixels.
    const int timeWidth = m_List->GetTextExtent(wxString::FromUTF8(WidestEventTimeText())).x;
    // At 100% scaling a widest time of 130 pixels gives max(150, 130 + 40) = 170 for the first
    // column, while one of 100 pixels gives 140 and so stays at 150.
    const int columns[] = {std::max(FromDIP(150), timeWidth + FromDIP(40)), FromDIP(140), FromDIP(250), FromDIP(110)};
    m_List->AppendColumn(_("Time"), wxLIST_FORMAT_LEFT, columns[0]);
    m_List->AppendColumn(_("User"), wxLIST_FORMAT_LEFT, columns[1]);
    m_List->AppendColumn(_("Event"), wxLIST_FORMAT_LEFT, columns[2]);
    m_List->AppendColumn(_("IP Address"), wxLIST_FORMAT_LEFT, columns[3]);
    UpdateColumnImages();
    // With the usual widths at 100% scaling this is 150 + 140 + 250 + 110 + 4 = 654 pixels. A
    // narrower list gets that as its minimum width, and the panel and frame are fitted again
    // around it.
    const int allColumns = columns[0] + columns[1] + columns[2] + columns[3] + FromDIP(4);
    if (allColumns > m_List->GetSize().x) {
        m_List->SetMinSize(wxSize(allColumns, m_List->GetSize().y));
        panel->GetSizer()->SetSizeHints(panel);
        Fit();
    }

    wxMenuBar* menuBar = EventLogMenuBar();
    RemoveHelpDonateItem(menuBar, accountId);
    SetMenuBar(menuBar);

    RefreshIcons();
    Centre(wxBOTH);
    // Comes after Centre, so that centring does not overwrite a restored position.
    RestorePosition(true, true);
    m_List->SetFocus();
}

CEventLogDlg::~CEventLogDlg()
{
    // Destroy has normally removed the entry already. A new window may have registered under the
    // same account id since then, so the entry is erased only if it still points to this window.
    auto& registry = Registry();
    const auto found = registry.find(GetAccountId());
    if (found != registry.end() && found->second == this)
        registry.erase(found);
}

bool CEventLogDlg::Destroy()
{
    // A destroyed top-level window is deleted later, not at once. Leaving the registry now keeps
    // Find and GetAll from returning it in the meantime, and lets a new window be created for the
    // account.
    auto& registry = Registry();
    const auto found = registry.find(GetAccountId());
    if (found != registry.end() && found->second == this)
        registry.erase(found);
    return CPersistentFrame::Destroy();
}

CEventLogDlg* CEventLogDlg::Find(std::int32_t accountId)
{
    const auto found = Registry().find(accountId);
    return found == Registry().end() ? nullptr : found->second;
}

std::vector<CEventLogDlg*> CEventLogDlg::GetAll()
{
    // The pointers are copied out, so a caller's loop does not depend on the registry staying
    // unchanged.
    std::vector<CEventLogDlg*> all;
    for (const auto& [id, window] : Registry())
        all.push_back(window);
    return all;
}

void CEventLogDlg::RefreshIcons()
{
    wxIconBundle icons = GetAccountThemeIcons(GetAccountId(), "logs");
    if (icons.IsEmpty())
        icons = BuiltinLogsIcons();
    // With no picture from either source the window keeps the icons it has.
    if (!icons.IsEmpty())
        SetIcons(icons);
}

wxString CEventLogDlg::GetEventsFilePath() const
{
    const std::optional<CAccountView> account = FindAccount(GetAccountId());
    // An empty path stands for an account that is no longer logged in; callers test for it before
    // using the file.
    if (!account)
        return wxString();
    const wxString folder = account->m_Preferences->m_Logging.GetLogFolder();
    const std::string path = EventsFilePath(std::string(folder.fn_str()), account->m_Username);
    return wxString(path.c_str(), *wxConvFileName);
}

void CEventLogDlg::AddEntry(const CEventLogEntry& entry)
{
    // Events can also be sent straight to the window, past the filter in EventLog.cpp, so the test
    // is repeated here.
    if (!IsLoggedEntry(entry))
        return;
    const std::string timeText = FormatEventTime(entry.m_Time);
    const wxString noContact = _("N/A");

    if (const std::optional<CAccountView> account = FindAccount(GetAccountId());
        account && account->m_Preferences->m_Logging.IsLogEventsToDisk()) {
        const wxString path = GetEventsFilePath();
        if (!path.empty())
            AppendEventsFileLine(std::string(path.fn_str()),
                                 FormatEventFileLine(timeText, entry, noContact.utf8_string()));
    }

    // The oldest goes before the newest comes: deleting a row after the insertion would scroll
    // the list.
    while (m_Entries.size() >= MaxEntries)
        DropOldest();
    // Each entry has its own heap allocation, so its address stays valid as row data while others
    // are added and removed.
    m_Entries.push_back(std::make_unique<CEventLogEntry>(entry));
    const CEventLogEntry* stored = m_Entries.back().get();
    // New rows go in at the top, which is already the right place when the newest come first; for
    // other orders the sort below moves them.
    const long row = m_List->InsertItem(0, wxString(timeText.c_str(), wxConvLibc));
    m_List->SetItem(row, EVENT_COLUMN_USER, entry.m_HasContact ? wxString::FromUTF8(entry.m_Alias) : noContact);
    m_List->SetItem(row, EVENT_COLUMN_EVENT, wxString::FromUTF8(entry.m_Event));
    m_List->SetItem(row, EVENT_COLUMN_DETAIL, wxString::FromUTF8(entry.m_Detail));
    m_List->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(stored));
    if (m_Sort.NeedsSortOnAdd())
        Sort();
    if (m_Dropped == 0)
        return;
    if (wxWindow* note = FindWindow(ID_EVENT_LOG_DROPPED)) {
        note->SetLabel(wxString::Format(_("The newest %lu events are kept here; %lu older ones were dropped."),
                                        static_cast<unsigned long>(MaxEntries), static_cast<unsigned long>(m_Dropped)));
        if (!note->IsShown()) {
            // The layout is redone only when the note first appears; later drops just change its
            // text.
            note->Show();
            note->GetParent()->Layout();
        }
    }
}

void CEventLogDlg::DropOldest()
{
    const wxUIntPtr oldest = reinterpret_cast<wxUIntPtr>(m_Entries.front().get());
    // Newest first, as at the start, the oldest row is the last one.
    long row = m_List->GetItemCount() - 1;
    // Under another sort order the oldest entry can be in any row, so the whole list is searched
    // for its pointer.
    if (row >= 0 && m_List->GetItemData(row) != oldest)
        row = m_List->FindItem(-1, oldest);
    // No row is found when OnClear has already removed it; the entry itself must still go.
    if (row >= 0)
        m_List->DeleteItem(row);
    // Only after its row is gone may the entry be freed, since the row's data points to it and
    // CompareRows would read it.
    m_Entries.pop_front();
    ++m_Dropped;
}

void CEventLogDlg::SortByColumn(int column)
{
    if (column < EVENT_COLUMN_TIME || column > EVENT_COLUMN_DETAIL)
        return;
    // The sort state changes first, because both the heading marks and the comparison read it.
    m_Sort.OnColumnClick(column);
    UpdateColumnImages();
    Sort();
}

void CEventLogDlg::Sort()
{
    m_List->SortItems(CompareRows, reinterpret_cast<wxIntPtr>(&m_Sort));
}

void CEventLogDlg::UpdateColumnImages()
{
    for (int column = EVENT_COLUMN_TIME; column <= EVENT_COLUMN_DETAIL; ++column) {
        wxListItem item;
        // The mask limits the change to the image, so heading text and width stay as they are.
        item.SetMask(wxLIST_MASK_IMAGE);
        item.SetImage(m_Sort.GetColumnImage(column));
        m_List->SetColumn(column, item);
    }
}

void CEventLogDlg::OnEntry(CEventLogEntryEvent& event)
{
    AddEntry(event.GetEntry());
}

void CEventLogDlg::OnMenuOpen(wxMenuEvent& event)
{
    if (wxMenuBar* menuBar = GetMenuBar()) {
        const wxString path = GetEventsFilePath();
        // Checked each time a menu opens, because the file can appear or vanish while the window
        // exists.
        menuBar->Enable(ID_MENU_VIEW_SAVED_EVENT_LOG, !path.empty() && wxFileExists(path));
        const int window = menuBar->FindMenu(_("Window"));
        if (window != wxNOT_FOUND)
            UpdateWindowMenu(menuBar->GetMenu(static_cast<size_t>(window)), false);
    }
    event.Skip();
}

void CEventLogDlg::OnClose(wxCloseEvent& event)
{
    // A close that can be refused, such as the user's, only hides the window, so it goes on
    // collecting entries. A forced close destroys it.
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

void CEventLogDlg::OnHide(wxCommandEvent&)
{
    Hide();
}

void CEventLogDlg::OnClear(wxCommandEvent&)
{
    // Only the rows go: their entries stay in m_Entries until DropOldest removes them, and the
    // events file is untouched.
    m_List->DeleteAllItems();
}

void CEventLogDlg::OnViewSaved(wxCommandEvent&)
{
    const wxString path = GetEventsFilePath();
    // The file may have disappeared since the menu item was enabled.
    if (path.empty() || !wxFileExists(path))
        return;
    if (const auto& open = GetAccountServices().m_OpenLogInViewer)
        open(GetAccountId(), path, this);
}

void CEventLogDlg::OnColumnClick(wxListEvent& event)
{
    SortByColumn(event.GetColumn());
}

void CEventLogDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        // Without force the close can be vetoed, so OnClose hides the window just as the close
        // button does.
        Close(false);
        return;
    }
    event.Skip();
}

void CEventLogDlg::OnHelp(wxCommandEvent& event)
{
    OnHelpWebLink(event.GetId(), GetAccountId(), this);
}

void CEventLogDlg::OnAbout(wxCommandEvent&)
{
    if (const auto& show = GetAccountServices().m_ShowAbout)
        show(GetAccountId(), this);
}

void CEventLogDlg::OnPreferences(wxCommandEvent&)
{
    if (const auto& show = GetAccountServices().m_ShowPreferences; show && FindAccount(GetAccountId()))
        show(GetAccountId(), this);
}

void CEventLogDlg::OnWindowMenu(wxCommandEvent& event)
{
    OnWindowMenuCommand(event.GetId());
}
