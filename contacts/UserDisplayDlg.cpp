/*
 * Fills a list window from a running exchange and lets the user act on the selected row. AppendRow
 * stores each arriving record in m_Records and puts a raw pointer to it in the row's item data,
 * and sorting, selection and the actions all reach the record through that pointer. Act and
 * OnAddContact copy what they need into members, disable the controls and start an exchange;
 * OnInfoResult or OnAddResult later reports the outcome and enables the controls again. A refused
 * start goes through the same result handler, so the window cannot stay disabled.
 */
#include "contacts/UserDisplayDlg.h"

#include "contacts/AddToGroupDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/UserDisplayExchange.h"
#include "contacts/UserSearchEnvironment.h"
#include "core/BuiltinImages.h"
#include "core/ErrorMessage.h"
#include "core/ServerClock.h"
#include "core/SharedHandlers.h"
#include "layouts/UserSearchLayouts.h"
#include "session/ClientCore.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

using namespace UserDisplayRows;

namespace {

// FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such a field shows as an
// empty cell while the record keeps its bytes.
wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

struct CSortKey
{
    int m_Column;
    bool m_Ascending;
};

// The first two arguments are the rows' item data, not row numbers, so a row must have its record
// pointer set before a sort can run.
int wxCALLBACK CompareItems(wxIntPtr first, wxIntPtr second, wxIntPtr data)
{
    const auto* key = reinterpret_cast<const CSortKey*>(data);
    return CompareRows(*reinterpret_cast<const UserDirectoryRecord*>(first),
                       *reinterpret_cast<const UserDirectoryRecord*>(second), key->m_Column, key->m_Ascending);
}

} // namespace

CUserDisplayDlg::CUserDisplayDlg(CClientCore* client, wxWindow* parent, const wxString& title,
                                 const wxIconBundle& icons, bool capNote)
    : CPersistentFrame(client->GetUserId(), "_UserDisplay", parent, wxID_ANY,
                       title + Utf8(client->FormatAccountSuffix()), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL, "Talvera"),
      m_Client(client)
{
    // Must exist before the first SetStatus below, as wxFrame::SetStatusText needs a status bar.
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    UserDisplayLayout(panel, true, true);
    // The note goes before the frame is fitted, so no room is kept for it.
    if (!capNote)
        panel->FindWindow(ID_USER_DISPLAY_NOTE)->Destroy();
    m_List = wxDynamicCast(panel->FindWindow(ID_USER_DISPLAY_LIST), wxListCtrl);
    m_DirectoryButton = wxDynamicCast(panel->FindWindow(ID_USER_DISPLAY_DIRECTORY), wxButton);
    m_AddButton = wxDynamicCast(panel->FindWindow(ID_USER_DISPLAY_ADD), wxButton);
    m_SendButton = wxDynamicCast(panel->FindWindow(ID_USER_DISPLAY_SEND), wxButton);

    for (int column = 0; column < ColumnCount; ++column) {
        // Only column 3 depends on the network: network 0 gives "Interests", network 2 gives
        // "Expertise".
        const char* heading = column == InterestsColumn && client->GetNetwork() > 0 ? PrivateInterestsHeading
                                                                                    : Columns[column].m_Heading;
        m_List->AppendColumn(wxGetTranslation(heading), wxLIST_FORMAT_LEFT, FromDIP(Columns[column].m_Width));
    }
    // The order of the two Add calls fixes the picture numbers SetColumnImages uses: the down
    // arrow is 0 (ascending), the up arrow 1 (descending). AssignImageList makes the list control
    // the owner, so the images are not deleted here.
    auto* arrows = new wxImageList(16, 16);
    arrows->Add(GetSortDownIcon());
    arrows->Add(GetSortUpIcon());
    m_List->AssignImageList(arrows, wxIMAGE_LIST_SMALL);
    SetColumnImages();
    EnableButtons(false);

    FitUserSearchFrame(*this, panel);
    RestorePosition(true, false);
    SetIcons(icons);
    SetStatus(FormatRetrieving(_("users")));

    // List events are bound on the list itself, and each needs its matching Unbind in the
    // destructor. Button clicks are command events that travel up to the frame, so those are bound
    // here by id.
    m_List->Bind(wxEVT_LIST_ITEM_SELECTED, &CUserDisplayDlg::OnSelected, this);
    m_List->Bind(wxEVT_LIST_ITEM_DESELECTED, &CUserDisplayDlg::OnDeselected, this);
    m_List->Bind(wxEVT_LIST_COL_CLICK, &CUserDisplayDlg::OnColumnClickEvent, this);
    m_List->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CUserDisplayDlg::OnActivated, this);
    Bind(wxEVT_BUTTON, &CUserDisplayDlg::OnViewDirectoryInfo, this, ID_USER_DISPLAY_DIRECTORY);
    Bind(wxEVT_BUTTON, &CUserDisplayDlg::OnAddContact, this, ID_USER_DISPLAY_ADD);
    Bind(wxEVT_BUTTON, &CUserDisplayDlg::OnSendMessage, this, ID_USER_DISPLAY_SEND);
    Bind(wxEVT_CLOSE_WINDOW, &CUserDisplayDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    Show();
    Raise();
}

CUserDisplayDlg::~CUserDisplayDlg()
{
    // The requests go before the rows they could still add to.
    m_ListRequest.reset();
    m_InfoRequest.reset();
    m_AddRequest.reset();
    // The list outlives this part of the window; nothing it still sends may reach the handlers.
    m_List->Unbind(wxEVT_LIST_ITEM_SELECTED, &CUserDisplayDlg::OnSelected, this);
    m_List->Unbind(wxEVT_LIST_ITEM_DESELECTED, &CUserDisplayDlg::OnDeselected, this);
    m_List->Unbind(wxEVT_LIST_COL_CLICK, &CUserDisplayDlg::OnColumnClickEvent, this);
    m_List->Unbind(wxEVT_LIST_ITEM_ACTIVATED, &CUserDisplayDlg::OnActivated, this);
    // The rows still point into m_Records, which is freed after this body ends, so they are
    // removed first.
    m_List->DeleteAllItems();
}

void CUserDisplayDlg::OnClose(wxCloseEvent& /*event*/)
{
    // Saved while the window still has its place on the screen. Destroy then defers the deletion
    // until pending events are handled, so returning from this handler is still valid.
    SavePosition();
    Destroy();
}

wxString CUserDisplayDlg::GetStatus() const
{
    return GetStatusBar() ? GetStatusBar()->GetStatusText() : wxString();
}

void CUserDisplayDlg::SetStatus(const wxString& text)
{
    SetStatusText(text);
}

const UserDirectoryRecord* CUserDisplayDlg::GetRowRecord(long row) const
{
    // Catches the -1 that GetNextItem returns when nothing is selected. The row number is no index
    // into m_Records: after a sort, row 0 may show the record that arrived sixth, and only the
    // item data tells which.
    if (row < 0 || row >= m_List->GetItemCount())
        return nullptr;
    return reinterpret_cast<const UserDirectoryRecord*>(m_List->GetItemData(row));
}

const UserDirectoryRecord* CUserDisplayDlg::SelectedRecord() const
{
    return GetRowRecord(m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

int CUserDisplayDlg::GetColumnImage(int column) const
{
    wxListItem item;
    // Without the mask, GetColumn would not be asked for the picture number.
    item.SetMask(wxLIST_MASK_IMAGE);
    if (!m_List->GetColumn(column, item))
        return -1;
    return item.GetImage();
}

bool CUserDisplayDlg::IsBusy() const
{
    // A finished exchange stays in its pointer until the next one replaces it, so a pointer that
    // is set does not yet mean work is under way.
    return (m_ListRequest && m_ListRequest->IsRunning()) || (m_InfoRequest && m_InfoRequest->IsRunning()) ||
           (m_AddRequest && m_AddRequest->IsRunning());
}

void CUserDisplayDlg::EnableButtons(bool enable)
{
    const UserDirectoryRecord* record = SelectedRecord();
    // A missing selection overrides the caller's wish, which lets EnableAll(true) be called
    // without checking for one. The Add button has one more condition, looked up anew at each
    // call: a temporary contact may still be added, a permanent one may not.
    if (!record)
        enable = false;
    m_DirectoryButton->Enable(enable);
    m_SendButton->Enable(enable);
    bool listed = false;
    if (record) {
        const ContactPtr contact = m_Client->GetContactList().FindContact(record->m_UserId);
        listed = contact && !contact->IsTemporary();
    }
    m_AddButton->Enable(enable && !listed);
}

void CUserDisplayDlg::EnableAll(bool enable)
{
    m_List->Enable(enable);
    EnableButtons(enable);
}

// ---- the list ----

void CUserDisplayDlg::SetRequest(std::unique_ptr<CUserDisplayExchange> request)
{
    if (!request || !request->IsRunning()) {
        // Removes the "retrieving" text the constructor set, since no records will come to replace
        // it.
        SetStatus(wxString());
        ShowErrorMessage(this, _("Error: Detached From Server"),
                         _("Users cannot be retrieved from the server while detached."));
        return;
    }
    CUserDisplayExchange::CHandlers handlers;
    // Capturing this is sound because the window owns the exchange and resets it in the destructor
    // before anything else. The m_Connected handler stays empty, as the window does nothing at
    // that point.
    handlers.m_Record = [this](std::unique_ptr<UserDirectoryRecord> record) { AppendRow(std::move(record)); };
    handlers.m_Ended = [this](bool /*connected*/) { OnListEnded(); };
    request->SetHandlers(std::move(handlers));
    m_ListRequest = std::move(request);
}

void CUserDisplayDlg::AppendRow(std::unique_ptr<UserDirectoryRecord> record)
{
    // New rows are inserted at the end whatever the sort state, so a click while records still
    // arrive orders just the rows present then.
    const long row = m_List->InsertItem(m_List->GetItemCount(), Utf8(CellText(*record, 0)));
    // The record is still owned by the parameter here, so it is freed and leaves no trace in
    // m_Records.
    if (row < 0)
        return;
    // Column 0 was filled by InsertItem, and the last-login column is left out because CellText
    // returns no text for it.
    for (int column = 1; column < LastLoginColumn; ++column)
        m_List->SetItem(row, column, Utf8(CellText(*record, column)));
    if (HasLastLogin(*record)) {
        // The offset changes only what is displayed; CompareRows sorts by the unshifted
        // m_LastLogin.
        const std::int32_t local = AddSeconds(record->m_LastLogin, m_Client->GetServerTimeOffset());
        m_List->SetItem(row, LastLoginColumn, wxDateTime(static_cast<time_t>(local)).Format("%c"));
    }
    // The pointer is taken before the move empties record. It stays valid when m_Records grows,
    // because the vector then moves the owning pointers and not the records.
    m_List->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(record.get()));
    m_Records.push_back(std::move(record));
}

void CUserDisplayDlg::OnListEnded()
{
    m_List->Enable();
    const int rows = m_List->GetItemCount();
    // Counts the rows received, however the list ended: the connected flag is not passed on, so
    // three rows before a lost connection also read as "3 users found".
    SetStatus(wxString::Format(_("%d users found"), rows));
    if (rows == 0)
        ShowUserSearchInformation(this, _("No Results Returned"),
                                  _("We're sorry, but your search returned no results. Please try again using wider "
                                    "search criteria."));
}

// ---- sorting ----

void CUserDisplayDlg::SetColumnImages()
{
    for (int column = 0; column < ColumnCount; ++column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_IMAGE);
        // Every column is written, so the arrow leaves the previously sorted one (-1). The mask
        // keeps headings and widths untouched.
        item.SetImage(column == m_Sort.m_Column ? (m_Sort.m_Ascending ? 0 : 1) : -1);
        m_List->SetColumn(column, item);
    }
}

void CUserDisplayDlg::OnColumnClickEvent(wxListEvent& event)
{
    OnColumnClick(event.GetColumn());
}

void CUserDisplayDlg::OnColumnClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Updated first, as both the arrows and the sort key are read from it. From the initial state
    // (10, descending), a click on column 0 gives (0, ascending) and a second click gives (0,
    // descending).
    m_Sort = m_Sort.Click(column);
    SetColumnImages();
    // A local is enough because SortItems returns only when the sort is done. It moves list items
    // together with their data; m_Records keeps its arrival order.
    CSortKey key{m_Sort.m_Column, m_Sort.m_Ascending};
    m_List->SortItems(CompareItems, reinterpret_cast<wxIntPtr>(&key));
}

// ---- acting on a row ----

void CUserDisplayDlg::OnSelected(wxListEvent& /*event*/)
{
    // The record is looked up again, so the Add button follows the row now selected.
    EnableButtons(true);
}

void CUserDisplayDlg::OnDeselected(wxListEvent& /*event*/)
{
    EnableButtons(false);
}

void CUserDisplayDlg::OnActivated(wxListEvent& /*event*/)
{
    Act(ACTION_DIRECTORY);
}

void CUserDisplayDlg::OnViewDirectoryInfo(wxCommandEvent& /*event*/)
{
    Act(ACTION_DIRECTORY);
}

void CUserDisplayDlg::OnSendMessage(wxCommandEvent& /*event*/)
{
    Act(ACTION_CONVERSATION);
}

void CUserDisplayDlg::Open(const ContactPtr& contact, EAction action)
{
    const CContactWindowServices& services = GetContactWindowServices();
    if (action == ACTION_CONVERSATION) {
        // The service callbacks may be unset, and then nothing opens. They receive this window's
        // parent, not the window itself.
        if (services.m_OpenConversation)
            services.m_OpenConversation(*m_Client, contact, true, true, GetParent());
    } else if (services.m_ShowDirectoryInfo) {
        services.m_ShowDirectoryInfo(*m_Client, contact, GetParent());
    }
}

void CUserDisplayDlg::Act(EAction action)
{
    const UserDirectoryRecord* record = SelectedRecord();
    // Starting a second exchange would replace the running one and overwrite m_Name, which its
    // result handler still needs. A list that is still coming does not block the action.
    if (!record || (m_InfoRequest && m_InfoRequest->IsRunning()) || (m_AddRequest && m_AddRequest->IsRunning()))
        return;
    if (const ContactPtr contact = m_Client->GetContactList().FindContact(record->m_UserId)) {
        Open(contact, action);
        return;
    }
    // The answer comes later, so the name and the action are kept here instead of relying on the
    // row still being selected then.
    m_Name = record->m_Fields[UserDirectoryRecord::Username];
    m_InfoAction = action;
    EnableAll(false);
    SetStatus(FormatRetrieving(_("contact information")));
    m_InfoRequest = std::make_unique<CContactInfoExchange>(
        *m_Client, [this](const CContactInfoExchange::CResult& result) { OnInfoResult(result); });
    if (!m_InfoRequest->Start(m_Name)) {
        // The request door refused: as a connection lost before the user was known.
        CContactInfoExchange::CResult lost;
        lost.m_Outcome = CContactInfoExchange::EOutcome::ConnectionLost;
        OnInfoResult(lost);
    }
}

void CUserDisplayDlg::OnInfoResult(const CContactInfoExchange::CResult& result)
{
    using EOutcome = CContactInfoExchange::EOutcome;
    // Comes before the switch so that the controls are usable by the time another window or an
    // error box opens.
    EnableAll(true);
    switch (result.m_Outcome) {
    case EOutcome::Retrieved:
        Open(result.m_Contact, m_InfoAction);
        SetStatus(_("Contact information successfully retrieved"));
        break;
    case EOutcome::NoSuchUser:
        SetStatus(wxString::Format(_("No Talvera user exists named %s"), Utf8(m_Name)));
        break;
    case EOutcome::Refused:
    case EOutcome::ConnectionLost:
        SetStatus(_("Could not retrieve contact information"));
        ShowErrorMessage(this, _("Error: Could Not Retrieve Contact Information"),
                         wxString::Format(_("We're sorry, we could not retrieve information about %s.  Please try "
                                            "again in a minute."),
                                          Utf8(m_Name)));
        break;
    case EOutcome::RecordLost:
        break;
    }
}

void CUserDisplayDlg::OnAddContact(wxCommandEvent& /*event*/)
{
    const UserDirectoryRecord* record = SelectedRecord();
    if (!record || (m_InfoRequest && m_InfoRequest->IsRunning()) || (m_AddRequest && m_AddRequest->IsRunning()))
        return;
    // A copy, because the question below runs an event loop and the name is needed after it.
    const std::string username = record->m_Fields[UserDirectoryRecord::Username];
    const ContactPtr contact = m_Client->GetContactList().FindContact(record->m_UserId);
    // Tested here too, since the contact list can change after the buttons were last updated.
    if (contact && !contact->IsTemporary()) {
        SetStatus(wxString::Format(_("%s is already on your contact list"), Utf8(username)));
        return;
    }
    CContactListEditor* editor = FindContactListController(m_Client);
    auto* question = new CAddToGroupDlg(editor, m_Client, username, this);
    wxWeakRef<CUserDisplayDlg> alive(this);
    wxWeakRef<CAddToGroupDlg> asked(question);
    const int answer = question->ShowModal();
    // The window may have gone while the question was open (log-off): it took the question along.
    if (!alive || !asked)
        return;
    // The answers are read before Destroy, and Destroy comes before the test of the answer so that
    // a cancelled question is removed as well.
    m_GroupName = question->GetGroupName();
    m_GroupIndex = question->GetGroupIndex();
    question->Destroy();
    if (answer != wxID_OK)
        return;
    m_Name = username;
    SetStatus(FormatSending(_("request")));
    EnableAll(false);
    // The controller is looked up again: events ran while the question was open, so the earlier
    // pointer may no longer be current.
    m_AddRequest = std::make_unique<CAddContactExchange>(
        *m_Client, FindContactListController(m_Client),
        [this](const CAddContactExchange::CResult& result) { OnAddResult(result); }, UserSearchHooks());
    if (!m_AddRequest->Start(m_Name, m_GroupName, m_GroupIndex)) {
        // The request door refused: as a connection lost before the server answered.
        CAddContactExchange::CResult lost;
        lost.m_Outcome = CAddContactExchange::EOutcome::ConnectionLost;
        OnAddResult(lost);
    }
}

void CUserDisplayDlg::OnAddResult(const CAddContactExchange::CResult& result)
{
    using EOutcome = CAddContactExchange::EOutcome;
    const wxString name = Utf8(m_Name);
    switch (result.m_Outcome) {
    case EOutcome::Added:
        // Prefers the name held by the new contact and falls back to the one sent with the
        // request.
        SetStatus(wxString::Format(_("%s has been successfully added"),
                                   result.m_Contact ? Utf8(result.m_Contact->GetUsername()) : name));
        break;
    case EOutcome::AddedRecordLost:
        SetStatus(wxString::Format(_("%s has been successfully added"), name));
        break;
    case EOutcome::FeatureDisabled:
        SetStatus(FormatDisabledByAdmin(_("Adding contacts")));
        break;
    case EOutcome::ServerFailed:
        SetStatus(FormatServerUnreachable(_("Adding contacts")));
        break;
    case EOutcome::ConnectionLost:
        SetStatus(_("The server could not be reached, try again later"));
        break;
    case EOutcome::NoSuchUser:
    case EOutcome::SystemContact:
        SetStatus(wxString::Format(_("No Talvera user exists named %s."), name));
        break;
    // Both outcomes share one text that names both possible causes.
    case EOutcome::ListFull:
    case EOutcome::Refused:
        SetStatus(wxString::Format(_("Either %s is on your list or your list is full"), name));
        break;
    }
    // Runs after the outcome is known, so EnableButtons sees the contact list as it now stands:
    // Add stays disabled for a user now listed, and becomes available again after a failure.
    EnableAll(true);
}

CUserDisplayDlg* ShowChattyUsers(CClientCore& account, wxWindow* parent)
{
    // The caller gets a pointer but must not delete it; closing the window destroys it.
    auto* window = new CUserDisplayDlg(&account, parent, _("Chatty Users"),
                                       account.GetPreferences().m_Theme.GetChattyIcons(), false);
    auto request = std::make_unique<CUserDisplayExchange>(account);
    // The exchange starts before SetRequest installs the handlers, so both must happen without
    // returning to the event loop in between: a record read with no handler set is answered and
    // dropped.
    if (!request->StartChattyUsers())
        request.reset();
    window->SetRequest(std::move(request));
    return window;
}
