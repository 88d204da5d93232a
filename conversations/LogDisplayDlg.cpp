/*
 * Turns the controller's output into wx controls and the user's input into controller calls. The
 * constructor builds the controls, then creates the controller and calls Open; from then on the
 * controller drives the window through overrides such as ShowBar, ShowTree and AppendText. Text
 * crosses between the two as UTF-8. Tree items and controller nodes are matched by node id:
 * m_Items leads from id to item, the item data from item to id. m_SelectGuard keeps selections
 * made by the window itself from being reported to the controller as the user's.
 */
#include "conversations/LogDisplayDlg.h"

#include "conversations/LogWindowPrompts.h"
#include "core/ChatTextCtrl.h"
#include "core/SharedHandlers.h"
#include "core/UrlOpener.h"
#include "core/WindowMenu.h"
#include "layouts/LogLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace {

// Carries the controller's node id on a tree item; the tree control owns the object and deletes it
// with the item. The root is added without one, and OnTreeSelChanged takes missing data to mean
// kRootId.
class CLogTreeItemData : public wxTreeItemData
{
public:
    explicit CLogTreeItemData(int nodeId) : m_NodeId(nodeId) {}
    int m_NodeId;
};

// ShowBar sets all its controls on every call, so comparing first spares the date buttons a
// needless update when the day is the same.
void SetLabelIfChanged(wxWindow* window, const wxString& label)
{
    if (window->GetLabel() != label)
        window->SetLabel(label);
}

} // namespace

// The EVT_MENU_RANGE entries catch every id between their two ends, so the log type ids and the
// help ids must each stay one unbroken run.
wxBEGIN_EVENT_TABLE(CLogDisplayDlg, CPersistentFrame)
    EVT_CLOSE(CLogDisplayDlg::OnClose)
    EVT_CHAR_HOOK(CLogDisplayDlg::OnCharHook)
    EVT_MENU(ID_MENU_CLOSE, CLogDisplayDlg::OnCloseMenu)
    EVT_MENU(ID_MENU_SAVE_CURRENT, CLogDisplayDlg::OnSaveCurrent)
    EVT_MENU(ID_MENU_LOG_COPY, CLogDisplayDlg::OnCopy)
    EVT_UPDATE_UI(ID_MENU_LOG_COPY, CLogDisplayDlg::OnUpdateCopy)
    EVT_MENU_RANGE(ID_MENU_LOG_USER_XML, ID_MENU_LOG_USER_DAILY_TEXT, CLogDisplayDlg::OnLogType)
    EVT_MENU_RANGE(ID_MENU_HELP_SUPPORT, ID_MENU_HELP_WHATS_NEW, CLogDisplayDlg::OnHelp)
    EVT_MENU(ID_MENU_ABOUT, CLogDisplayDlg::OnAbout)
    EVT_TEXT(ID_LOG_SEARCH_TEXT, CLogDisplayDlg::OnSearchText)
    EVT_TEXT(ID_LOG_USER_TEXT, CLogDisplayDlg::OnUserText)
    EVT_CHECKBOX(ID_LOG_WITH_USER, CLogDisplayDlg::OnWithUser)
    EVT_BUTTON(ID_LOG_SEARCH, CLogDisplayDlg::OnSearch)
    EVT_BUTTON(ID_LOG_RESET, CLogDisplayDlg::OnReset)
    EVT_CHECKBOX(ID_LOG_FILTER_BY_DATE, CLogDisplayDlg::OnFilterByDate)
    EVT_CHOICE(ID_LOG_DATE_MODE, CLogDisplayDlg::OnDateMode)
    EVT_BUTTON(ID_LOG_DATE1, CLogDisplayDlg::OnDateButton)
    EVT_BUTTON(ID_LOG_DATE2, CLogDisplayDlg::OnDateButton)
    EVT_TREE_SEL_CHANGED(ID_LOG_TREE, CLogDisplayDlg::OnTreeSelChanged)
    EVT_TEXT_URL(ID_LOG_TEXT, CLogDisplayDlg::OnTextURL)
wxEND_EVENT_TABLE()

CLogDisplayDlg::CLogDisplayDlg(CClientCore& client, wxWindow* parent, const std::string& contactAlias)
    : m_Account(client)
{
    Create(client.GetUserId(), "_LogDisplay", parent, wxID_ANY,
           _("Log Display / Search") + wxString::FromUTF8(client.FormatAccountSuffix()));
    CreateStatusBar(1);
    wxMenuBar* menuBar = LogDisplayMenuBar();
    RemoveHelpDonateItem(menuBar, client.GetUserId());
    SetMenuBar(menuBar);
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetLogsIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    // Handed to the layout so that the log text becomes a CChatTextCtrl. The lookup of ID_LOG_TEXT
    // below casts to that type, and a plain wxTextCtrl would leave m_Text null.
    const auto makeText = [](wxWindow* parent, wxWindowID id, const wxSize& size, long style) -> wxTextCtrl* {
        auto* text = new CChatTextCtrl(parent, id, wxString(), wxDefaultPosition, size, style);
        // Its keys and clicks reach this window first: splitter, panel, frame.
        text->SetForwardDepth(3);
        text->SetAutoScroll(false);
        return text;
    };
    LogDisplayLayout(panel, makeText, true, true);
    // These lookups work only once the layout has made the controls. The window owns the controls;
    // the members are plain pointers, null if an id is missing or has another type.
    m_Tree = wxDynamicCast(FindWindow(ID_LOG_TREE), wxTreeCtrl);
    m_Text = wxDynamicCast(FindWindow(ID_LOG_TEXT), CChatTextCtrl);
    m_SearchText = wxDynamicCast(FindWindow(ID_LOG_SEARCH_TEXT), wxTextCtrl);
    m_UserText = wxDynamicCast(FindWindow(ID_LOG_USER_TEXT), wxTextCtrl);
    m_WithUser = wxDynamicCast(FindWindow(ID_LOG_WITH_USER), wxCheckBox);
    m_FilterByDate = wxDynamicCast(FindWindow(ID_LOG_FILTER_BY_DATE), wxCheckBox);
    m_DateMode = wxDynamicCast(FindWindow(ID_LOG_DATE_MODE), wxChoice);
    m_Date1 = wxDynamicCast(FindWindow(ID_LOG_DATE1), wxButton);
    m_Date2 = wxDynamicCast(FindWindow(ID_LOG_DATE2), wxButton);

    const wxColour background = client.GetPreferences().m_Fonts.GetBackgroundColour();
    if (background.IsOk())
        m_Text->SetBackgroundColour(background);
    m_Text->SetDefaultStyle(StyleOf(ELogTextStyle::Default));

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    Centre(wxBOTH);
    // Comes after fitting and centring, which would otherwise overwrite the restored placement.
    RestorePosition(true, true);

    // The view overrides use the control pointers unchecked, so the controller is created only
    // when all of them are set. Open waits until m_Controller is assigned, because handlers
    // triggered by its calls use that member.
    m_Controller = std::make_unique<CLogViewerController>(client, static_cast<CLogViewerView&>(*this));
    Show();
    Raise();
    m_Controller->Open(contactAlias);
}

CLogDisplayDlg::~CLogDisplayDlg()
{
    // The progress display was made with this window as its parent, so it goes while the window is
    // still whole. StoreLogType needs the live controller and so runs before the reset.
    m_Progress.reset();
    if (m_Controller) {
        m_Controller->StoreLogType();
        // Detaches the scan thread and stops the loading steps before the controls go.
        m_Controller.reset();
    }
}

wxTreeItemId CLogDisplayDlg::FindItem(int nodeId) const
{
    const auto found = m_Items.find(nodeId);
    return found == m_Items.end() ? wxTreeItemId() : found->second;
}

// ---- What the controller shows ----

void CLogDisplayDlg::ShowBar(const CLogSearchBar& bar)
{
    // Typing at the root starts searches that disable the box for a while; the typing goes on
    // where it was once they are done.
    if (!bar.m_SearchEnabled && FindFocus() == m_SearchText)
        m_RefocusSearch = true;
    m_Tree->Enable(bar.m_SearchEnabled);
    m_SearchText->Enable(bar.m_SearchEnabled);
    // A disabled control can't take the focus, so this follows the Enable call above. Clearing the
    // flag first makes the focus return once per interruption, and the caret goes to the end so
    // that further typing appends.
    if (bar.m_SearchEnabled && m_RefocusSearch) {
        m_RefocusSearch = false;
        m_SearchText->SetFocus();
        m_SearchText->SetInsertionPointEnd();
    }
    FindWindow(ID_LOG_SEARCH)->Enable(bar.m_SearchEnabled);
    FindWindow(ID_LOG_RESET)->Enable(bar.m_ResetEnabled);
    m_WithUser->SetValue(bar.m_WithUser);
    m_WithUser->Enable(bar.m_WithUserEnabled);
    const wxString user = wxString::FromUTF8(bar.m_UserText);
    // ChangeValue sends no text event, unlike SetValue, so the controller doesn't get its own text
    // back through OnUserText. Skipping equal text also leaves the caret alone while the user
    // types.
    if (m_UserText->GetValue() != user)
        m_UserText->ChangeValue(user);
    m_UserText->Enable(bar.m_UserTextEnabled);
    m_FilterByDate->SetValue(bar.m_FilterByDate);
    m_FilterByDate->Enable(bar.m_FilterByDateEnabled);
    // The enum value serves as the list index, and OnDateMode sends the index back, so the entries
    // of the choice must keep the order of the enum.
    m_DateMode->SetSelection(static_cast<int>(bar.m_DateMode));
    m_DateMode->Enable(bar.m_DateModeEnabled);
    SetLabelIfChanged(m_Date1, LogDayMoment(bar.m_Date1).Format("%x"));
    m_Date1->Enable(bar.m_Date1Enabled);
    SetLabelIfChanged(m_Date2, LogDayMoment(bar.m_Date2).Format("%x"));
    m_Date2->Enable(bar.m_Date2Enabled);
    if (wxMenuBar* menuBar = GetMenuBar()) {
        // Disables at most the first three top-level menus; with four menus, the one at index 3
        // stays usable.
        for (size_t menu = 0; menu < 3 && menu < menuBar->GetMenuCount(); ++menu)
            menuBar->EnableTop(menu, bar.m_MenusEnabled);
        for (int type = 0; type < kLogTypeCount; ++type)
            menuBar->Check(LogTypeMenuId(type), type == bar.m_LogType);
    }
}

void CLogDisplayDlg::ShowTree(const CLogViewerTree& tree)
{
    // Deleting and selecting items can send selection events, which OnTreeSelChanged would pass on
    // as clicks. The guard covers the whole rebuild.
    m_SelectGuard = true;
    m_Tree->Freeze();
    m_Tree->DeleteAllItems();
    // DeleteAllItems makes the stored item ids invalid, so the map is emptied with the tree and
    // filled again below.
    m_Items.clear();
    const wxTreeItemId root = m_Tree->AddRoot(wxGetTranslation(tree.GetRootLabel()));
    m_Items[CLogViewerTree::kRootId] = root;
    // The tree shows two levels under the root: nodes and their children. Anything nested deeper
    // would be neither shown nor entered in m_Items.
    for (const CLogViewerTree::CNode& node : tree.GetNodes()) {
        const wxTreeItemId item =
            m_Tree->AppendItem(root, wxString::FromUTF8(node.m_Label), -1, -1, new CLogTreeItemData(node.m_Id));
        m_Items[node.m_Id] = item;
        for (const CLogViewerTree::CNode& child : node.m_Children)
            m_Items[child.m_Id] = m_Tree->AppendItem(item, wxString::FromUTF8(child.m_Label), -1, -1,
                                                     new CLogTreeItemData(child.m_Id));
    }
    m_Tree->Expand(root);
    m_Tree->SelectItem(root);
    m_Tree->Thaw();
    m_SelectGuard = false;
}

void CLogDisplayDlg::SelectNode(int id)
{
    // An id without an item in the present tree is ignored, leaving the selection as it is.
    const wxTreeItemId item = FindItem(id);
    if (!item.IsOk())
        return;
    m_SelectGuard = true;
    m_Tree->SelectItem(item);
    m_Tree->EnsureVisible(item);
    m_SelectGuard = false;
}

void CLogDisplayDlg::SetStatus(const std::string& text)
{
    SetStatusText(wxString::FromUTF8(text));
}

void CLogDisplayDlg::ShowMessage(const std::string& caption, const std::string& text, bool error)
{
    GetLogWindowPrompts().ShowMessage(this, wxString::FromUTF8(caption), wxString::FromUTF8(text), error);
}

void CLogDisplayDlg::ClearText()
{
    m_Text->Clear();
}

wxTextAttr CLogDisplayDlg::StyleOf(ELogTextStyle style) const
{
    // Fonts and colours are read from the preferences on each call, so a changed preference
    // affects text appended later, not text already shown.
    const CFontPreferences& fonts = m_Account.GetPreferences().m_Fonts;
    CFontPreferences::EStyle which = CFontPreferences::FromOthersMessage;
    switch (style) {
    case ELogTextStyle::Default:
    case ELogTextStyle::ReceivedText:
        which = CFontPreferences::FromOthersMessage;
        break;
    case ELogTextStyle::ReceivedName:
        which = CFontPreferences::FromOthersName;
        break;
    case ELogTextStyle::SentName:
        which = CFontPreferences::ToOthersName;
        break;
    case ELogTextStyle::SentText:
        which = CFontPreferences::ToOthersMessage;
        break;
    }
    const wxFontData& data = fonts.GetStyle(which);
    return wxTextAttr(data.GetColour(), fonts.GetBackgroundColour(), data.GetInitialFont());
}

void CLogDisplayDlg::AppendText(const std::string& text, ELogTextStyle style)
{
    // The default style applies to text added after it is set, so it must be set before the
    // append.
    m_Text->SetDefaultStyle(StyleOf(style));
    m_Text->AppendWithoutScrolling(wxString::FromUTF8(text));
}

void CLogDisplayDlg::ColourText(std::size_t start, std::size_t length, bool highlight)
{
    const CLoggingPreferences& logging = m_Account.GetPreferences().m_Logging;
    wxColour colour = highlight ? logging.GetHighlightColor() : logging.GetUnhighlightColor();
    // Without a usable colour in the preferences, highlighted text becomes red and other matches
    // green.
    if (!colour.IsOk())
        colour = highlight ? wxColour(255, 0, 0) : wxColour(40, 140, 40);
    const long from = static_cast<long>(start);
    // The end is exclusive: start 10 and length 4 colour positions 10 to 13. The attribute holds
    // just a text colour, so font and background stay as they were.
    m_Text->SetStyle(from, from + static_cast<long>(length), wxTextAttr(colour));
}

void CLogDisplayDlg::ShowTextPosition(std::size_t position)
{
    m_Text->ShowPosition(static_cast<long>(position));
}

void CLogDisplayDlg::ScrollTextToEnd()
{
    m_Text->ScrollToBottom();
}

void CLogDisplayDlg::FocusSearchText()
{
    m_SearchText->SetFocus();
}

void CLogDisplayDlg::BeginProgress(int maximum)
{
    m_Progress = GetLogWindowPrompts().BeginProgress(this, _("Searching Log Files"),
                                                     _("Please wait while Talvera searches through the logs."),
                                                     maximum);
}

bool CLogDisplayDlg::StepProgress(int value)
{
    // Without a progress display the answer is true, so the caller is not told to stop.
    return !m_Progress || m_Progress->Update(value);
}

void CLogDisplayDlg::EndProgress()
{
    m_Progress.reset();
}

// ---- The user's actions ----

void CLogDisplayDlg::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && m_Controller && !m_Controller->CanClose()) {
        event.Veto();
        return;
    }
    // The position is saved while the frame still exists. Destroy queues a top-level window for
    // deletion, so the destructor, and with it the controller's shutdown, normally runs after this
    // handler has returned.
    SavePosition();
    Destroy();
}

void CLogDisplayDlg::OnCloseMenu(wxCommandEvent&)
{
    // False means the close is not forced, so OnClose may still veto it while the controller is
    // busy.
    Close(false);
}

void CLogDisplayDlg::OnCharHook(wxKeyEvent& event)
{
    // The hook sees keys before the focused control does, so Escape works from any control here;
    // Skip lets the other keys through.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Close(false);
        return;
    }
    event.Skip();
}

void CLogDisplayDlg::OnSaveCurrent(wxCommandEvent&)
{
    const wxString path = GetLogWindowPrompts().AskSaveFile(this, _("Save Currently Displayed Text"),
                                                            _("Text Files (*.txt)|*.txt"), wxString());
    // An empty path means no file was chosen, and the status text stays unchanged.
    if (path.empty())
        return;
    if (m_Controller->SaveShownText(std::string(path.fn_str())))
        SetStatusText(_("Currently displayed text saved to file"));
    else
        SetStatusText(_("Save failed, could not write to file"));
}

void CLogDisplayDlg::OnCopy(wxCommandEvent&)
{
    // The accelerator may come while the user works in one of the search boxes.
    if (auto* focused = dynamic_cast<wxTextCtrl*>(FindFocus()); focused && focused != m_Text && focused->CanCopy()) {
        focused->Copy();
        return;
    }
    // Also reached when a search box has the focus but nothing selected: the selection in the log
    // text is then copied.
    if (m_Text->CanCopy())
        m_Text->Copy();
}

void CLogDisplayDlg::OnUpdateCopy(wxUpdateUIEvent& event)
{
    event.Enable(m_Text->CanCopy());
}

void CLogDisplayDlg::OnLogType(wxCommandEvent& event)
{
    const int type = LogTypeOfMenuId(event.GetId());
    if (type >= 0)
        m_Controller->SetLogType(type);
    // A check item flips itself; the bar says which type is shown.
    ShowBar(m_Controller->GetBar());
}

void CLogDisplayDlg::OnHelp(wxCommandEvent& event)
{
    OnMenuHelp(event);
}

void CLogDisplayDlg::OnAbout(wxCommandEvent& event)
{
    OnMenuAbout(event);
}

void CLogDisplayDlg::OnSearchText(wxCommandEvent&)
{
    // Text events can arrive while the controls are being built or taken down, when there is no
    // controller.
    if (m_Controller)
        m_Controller->OnSearchTextChanged(m_SearchText->GetValue().utf8_string());
}

void CLogDisplayDlg::OnUserText(wxCommandEvent&)
{
    if (m_Controller)
        m_Controller->OnUserTextChanged(m_UserText->GetValue().utf8_string());
}

void CLogDisplayDlg::OnWithUser(wxCommandEvent& event)
{
    m_Controller->OnWithUserClicked(event.IsChecked());
}

void CLogDisplayDlg::OnSearch(wxCommandEvent&)
{
    m_Controller->OnSearch();
}

void CLogDisplayDlg::OnReset(wxCommandEvent&)
{
    m_Controller->OnReset();
}

void CLogDisplayDlg::OnFilterByDate(wxCommandEvent& event)
{
    m_Controller->OnFilterByDateClicked(event.IsChecked());
}

void CLogDisplayDlg::OnDateMode(wxCommandEvent& event)
{
    m_Controller->OnDateModeChanged(event.GetSelection());
}

void CLogDisplayDlg::OnDateButton(wxCommandEvent& event)
{
    // One handler serves both buttons; the number picks the date shown first in the prompt and the
    // one SetDate replaces.
    const int which = event.GetId() == ID_LOG_DATE2 ? 2 : 1;
    const CLogSearchBar& bar = m_Controller->GetBar();
    const std::optional<wxDateTime> chosen =
        GetLogWindowPrompts().AskDate(this, _("Select Date"), LogDayMoment(which == 2 ? bar.m_Date2 : bar.m_Date1));
    // An empty or invalid answer leaves the date as it was.
    if (chosen && chosen->IsValid())
        m_Controller->SetDate(which, LogDayOf(*chosen));
}

void CLogDisplayDlg::OnTreeSelChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (m_SelectGuard || !m_Controller || !item.IsOk())
        return;
    m_Tree->EnsureVisible(item);
    const auto* data = dynamic_cast<CLogTreeItemData*>(m_Tree->GetItemData(item));
    // Item data is missing on the root alone, hence the fallback to kRootId.
    m_Controller->OnTreeSelChanged(data ? data->m_NodeId : CLogViewerTree::kRootId);
}

void CLogDisplayDlg::OnTextURL(wxTextUrlEvent& event)
{
    event.Skip();
    const wxMouseEvent& mouse = event.GetMouseEvent();
    // URL events come for mouse movement as well as clicks. Drags end here, and plain movement
    // matches neither button test below, so nothing opens by hovering.
    if (mouse.Dragging())
        return;
    const wxString url = m_Text->GetRange(event.GetURLStart(), event.GetURLEnd());
    if (mouse.LeftDown()) {
        OpenUrl(url, GetAccountId(), this);
        m_Controller->RecordOpenedUrl(url.utf8_string());
    } else if (mouse.RightDown()) {
        m_Text->ShowURLMenu(url, mouse.GetPosition());
    }
}

CLogDisplayDlg* ShowLogViewer(CClientCore& client, wxWindow* parent, const std::string& contactAlias)
{
    // The account's main window goes at log-off and takes the viewer with it.
    if (auto* mainWindow = dynamic_cast<wxWindow*>(GetSessionMainFrame(&client)))
        parent = mainWindow;
    // The frame belongs to wx and destroys itself when closed, so the caller must not delete the
    // returned pointer or rely on it after a close.
    return new CLogDisplayDlg(client, parent, contactAlias);
}
