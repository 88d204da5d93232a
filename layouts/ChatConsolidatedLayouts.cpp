/*
 * Builds the controls and menus of a conversation window that holds several conversations.
 * ChatConsolidatedOuterLayout creates the splitter and its two panels and has the two pane
 * functions fill them; only the outermost call decides about fitting. The menu bar is not built
 * from scratch but taken from ChatSingleMenuBar and altered, so a change to the order or labels of
 * those menus affects the code here. Nothing here handles events: the window reaches the controls
 * and menu items through their ids.
 */
#include "layouts/ChatConsolidatedLayouts.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

namespace {

constexpr int kBorder = 5;
constexpr int kListWidth = 102;
constexpr int kIconSide = 64;
constexpr int kMinimumPaneSize = 64;
// The input pane's height at first; the window moves the sash later.
constexpr int kInputPaneHeight = 80;
// Counted from zero: the item goes in as the seventh entry when the menu already has at least six.
constexpr std::size_t kRollPosition = 6;

wxListCtrl* MakeList(wxWindow* parent, const CLayoutListMaker& maker)
{
    const long style = wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxSUNKEN_BORDER;
    const wxSize size(kListWidth, -1);
    // Both an empty maker and one that returns null end in the plain list below. The maker gets
    // the same id, size and style, so the layout does not depend on which list it holds.
    if (maker)
        if (wxListCtrl* made = maker(parent, ID_GROUPED_LIST, size, style))
            return made;
    return new wxListCtrl(parent, ID_GROUPED_LIST, wxDefaultPosition, size, style);
}

// The label without mnemonics and accelerator.
wxString PlainLabel(const wxMenuItem& item)
{
    return wxMenuItem::GetLabelText(item.GetItemLabel());
}

} // namespace

wxSizer* ChatConsolidatedTopPaneLayout(wxWindow* pane, const CLayoutListMaker& makeList, const wxBitmap& closeTab,
                                       bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* conversations = new wxBoxSizer(wxHORIZONTAL);
    conversations->Add(MakeList(pane, makeList), 0, wxEXPAND | wxRIGHT, kBorder);
    // Proportion 1 against the list's 0: extra width goes to the display panel while the list
    // keeps its own.
    conversations->Add(new wxPanel(pane, ID_GROUPED_DISPLAY_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
                       1, wxEXPAND);
    sizer->Add(conversations, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);

    auto* line = new wxBoxSizer(wxHORIZONTAL);
    auto* close = new wxBitmapButton(pane, ID_GROUPED_CLOSE_TAB_BUTTON, closeTab);
    close->SetToolTip(_("Close Tab"));
    line->Add(close, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    // Without automatic resizing a new label leaves the control's size alone, so a long text is
    // cut with an ellipsis instead of pushing at the button beside it.
    line->Add(new wxStaticText(pane, ID_GROUPED_SENDING_LINE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END),
              1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    line->Add(new wxButton(pane, ID_GROUPED_SEND, _("&Send")), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(line, 0, wxEXPAND | wxALL, kBorder);
    return FinishLayout(pane, sizer, callFit, setSizer);
}

wxSizer* ChatConsolidatedBottomPaneLayout(wxWindow* pane, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // A spacer without width that keeps the row at least as high as the icon.
    row->Add(0, kIconSide);
    auto* grid = new wxFlexGridSizer(1, 1, 0, 0);
    grid->SetMinSize(kIconSide, kIconSide);
    auto* icon = new wxPanel(pane, ID_GROUPED_ICON_PANE, wxDefaultPosition, wxSize(kIconSide, kIconSide),
                             wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    // Keeps the sizer from shrinking the icon pane below 64 by 64; with the top alignment it also
    // stays up there, unstretched, when the input pane grows.
    icon->SetMinSize(wxSize(kIconSide, kIconSide));
    grid->Add(icon, 0, wxALIGN_TOP);
    row->Add(grid, 0, wxALIGN_TOP | wxRIGHT, kBorder);
    row->Add(new wxPanel(pane, ID_GROUPED_INPUT_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), 1,
             wxEXPAND);
    sizer->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    return FinishLayout(pane, sizer, callFit, setSizer);
}

wxSizer* ChatConsolidatedOuterLayout(wxWindow* panel, const CLayoutListMaker& makeList, const wxBitmap& closeTab,
                                     bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* splitter = new wxSplitterWindow(panel, ID_GROUPED_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                          wxSP_3DSASH | wxSP_LIVE_UPDATE, "splitter");
    auto* top = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Not fitted, since the splitter sets the size of its panes. The sizer must still be set, or
    // the controls would not follow the sash.
    ChatConsolidatedTopPaneLayout(top, makeList, closeTab, false, true);
    auto* bottom = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    ChatConsolidatedBottomPaneLayout(bottom, false, true);
    // A minimum above zero also stops the user from dragging a pane shut, which would unsplit the
    // window. It is below the 80 pixels the input pane starts with, so that height is allowed.
    splitter->SetMinimumPaneSize(kMinimumPaneSize);
    // A negative position measures the lower pane: -80 gives the bottom 80 pixels and the top the
    // rest.
    splitter->SplitHorizontally(top, bottom, -kInputPaneHeight);
    sizer->Add(splitter, 1, wxEXPAND);
    return FinishLayout(panel, sizer, callFit, setSizer);
}

wxMenuBar* ChatConsolidatedMenuBar()
{
    wxMenuBar* bar = ChatSingleMenuBar();
    // Menus 0 and 1 are taken by position, so ChatSingleMenuBar has to keep File and Conversation
    // first.
    wxMenu* file = bar->GetMenu(0);
    bool hasClose = false;
    // Only looks, and leaves the changes until after the loop, so the item list is not altered
    // while it is being walked. Labels are compared without mnemonic and shortcut, so
    // "&Close\tCtrl-W" matches "Close".
    for (const wxMenuItem* item : file->GetMenuItems())
        hasClose = hasClose || PlainLabel(*item) == _("Close");
    if (hasClose) {
        // The old item has to go first, because ID_CONV_CLOSE_WINDOW has the same value as
        // ID_CONV_CLOSE. Both new items land at the end of the menu.
        file->Destroy(ID_CONV_CLOSE);
        file->Append(ID_CONV_CLOSE_WINDOW, _("Close Window\tCtrl-Shift-W"));
        file->Append(ID_CONV_CLOSE_TAB, _("&Close Tab\tCtrl-W"));
    }

    wxMenu* conversation = bar->GetMenu(1);
    // The position is capped at the item count, as a menu takes no insertion beyond its end: with
    // four items the new one goes to position 4, the end.
    conversation->InsertCheckItem(std::min(kRollPosition, conversation->GetMenuItemCount()), ID_CONV_ROLL,
                                  _("&Roll"));

    // Found by title, which FindMenu compares without mnemonics, so "&Help" matches. Without such
    // a menu the item is left out.
    const int help = bar->FindMenu(_("Help"));
    if (help != wxNOT_FOUND)
        bar->GetMenu(static_cast<std::size_t>(help))->Insert(0, ID_CONV_EXPLAIN_GROUPED, _("Explain &Grouped View..."));
    return bar;
}

wxMenu* ChatConsolidatedContextMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_LIST_STATUS_PROFILE, _("View Status/&Profile..."));
    menu->Append(ID_LIST_VIEW_LOG, _("View &Log..."));
    menu->Append(ID_LIST_DIRECTORY_INFO, _("View &Directory Info..."));
    menu->Append(ID_LIST_URL_HISTORY, _("View URL &History..."));
    menu->AppendSeparator();
    menu->Append(ID_LIST_SEND_FILE, _("&Send File..."));
    menu->Append(ID_LIST_SHARED_FILES, _("&Get Shared File List..."));
    menu->Append(ID_LIST_VOICE_CHAT, _("&Voice Chat..."));
    menu->Append(ID_LIST_CONFERENCES, _("Get Active Confe&rences..."));
    auto* invite = new wxMenu;
    invite->Append(ID_LIST_NEW_CONFERENCE, _("&New Conference..."));
    // The submenu belongs to the context menu from here on and is deleted with it.
    menu->Append(ID_LIST_INVITE, _("&Invite to Conference"), invite);
    menu->Append(ID_LIST_BUZZ, _("Buz&z (Request Attention)"));
    menu->AppendSeparator();
    menu->Append(ID_LIST_RESET_CONNECTION, _("R&eset Connection"));
    menu->Append(ID_LIST_DISABLE_DIRECT, _("Disa&ble Direct Connect"));
    menu->AppendSeparator();
    menu->Append(ID_LIST_CLOSE, _("&Close"));
    return menu;
}
