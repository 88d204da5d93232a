/*
 * Builds two windows for file sharing: a browser with a search row, a folder tree beside a file
 * list and a row of buttons, and a prompt that lists requested files above four allow and deny
 * buttons. The tree and both lists are created empty, and no event is bound, so content and
 * behaviour come from code that reaches the controls by id. The caller can supply the browser's
 * file list through makeList. Each function ends by passing its column to FinishWithMargin.
 */
#include "layouts/SharingLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace {

// These three are device-independent sizes, converted by FromDIP where they are used: at double
// scaling a value of 60 becomes 120 pixels.
constexpr int kMinimumPaneSize = 60;
constexpr int kApprovalListWidth = 400;
constexpr int kApprovalListHeight = 150;

} // namespace

wxSizer* SharedFilesLayout(wxWindow* panel, const CLayoutListMaker& makeList, bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* search = new wxBoxSizer(wxHORIZONTAL);
    search->Add(new wxStaticText(panel, ID_SHARED_TEXT, _("Search for:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    search->Add(new wxTextCtrl(panel, ID_SHARED_SEARCH_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_PROCESS_ENTER),
                1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    auto* find = new wxButton(panel, ID_SHARED_SEARCH, _("&Search"));
    // Disabling the button does not silence the text field: Enter there still sends
    // wxEVT_TEXT_ENTER, so its handler has to judge by itself whether a search can start.
    find->Disable();
    search->Add(find, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, panel->FromDIP(kGroupGap));
    search->Add(new wxCheckBox(panel, ID_SHARED_FOLDER_NAMES, _("Include Folder Names")), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(search, 0, wxEXPAND | wxBOTTOM, gap);

    // The splitter can only manage its own children, so the tree and the list are created with it
    // as parent, not with the panel.
    auto* splitter = new wxSplitterWindow(panel, ID_SHARED_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                          wxSP_3DSASH | wxSP_LIVE_UPDATE, "splitter");
    auto* folders = new wxTreeCtrl(splitter, ID_SHARED_FOLDERS, wxDefaultPosition, wxDefaultSize,
                                   wxTR_DEFAULT_STYLE | wxTR_SINGLE | wxBORDER_SUNKEN);
    const long listStyle = wxLC_REPORT | wxBORDER_SUNKEN;
    // An empty maker and one that returns null both lead to the stock list below, with the same id
    // and style. A maker has to create its list in the parent it is handed.
    wxListCtrl* files = makeList ? makeList(splitter, ID_SHARED_FILES, wxDefaultSize, listStyle) : nullptr;
    if (!files)
        files = new wxListCtrl(splitter, ID_SHARED_FILES, wxDefaultPosition, wxDefaultSize, listStyle);
    // A minimum above zero also keeps the user from closing a pane by dragging the sash to the
    // edge.
    splitter->SetMinimumPaneSize(panel->FromDIP(kMinimumPaneSize));
    // The sash is vertical: folders on the left, files on the right. A positive position is the
    // width of the left pane.
    splitter->SplitVertically(folders, files, panel->FromDIP(kSharedFilesSash));
    top->Add(splitter, 1, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* request = new wxButton(panel, ID_SHARED_REQUEST, _("&Request File"));
    request->SetDefault();
    row->Add(request, 0, wxRIGHT, gap);
    row->Add(new wxButton(panel, ID_SHARED_REFRESH, _("Refresh &List")), 0, wxRIGHT, gap);
    row->AddStretchSpacer();
    row->Add(new wxButton(panel, ID_SHARED_CLOSE, _("&Close")), 0);
    top->Add(row, 0, wxEXPAND | wxTOP, panel->FromDIP(kGroupGap));
    return FinishWithMargin(panel, top, callFit, setSizer);
}

wxSizer* SharedFileRequestLayout(wxWindow* panel, bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Created without text; once the headline is set, the panel needs a new layout to give it its
    // room.
    top->Add(new wxStaticText(panel, ID_APPROVE_HEADLINE, wxString()), 0, wxEXPAND | wxBOTTOM, gap);
    // wxLB_EXTENDED allows several selected rows, so the selection has to be read with
    // GetSelections, not GetSelection.
    top->Add(new wxListBox(panel, ID_APPROVE_FILES, wxDefaultPosition,
                           panel->FromDIP(wxSize(kApprovalListWidth, kApprovalListHeight)), 0, nullptr,
                           wxLB_EXTENDED | wxLB_HSCROLL),
             1, wxEXPAND | wxBOTTOM, panel->FromDIP(kGroupGap));
    // The note at the bottom has the same id, so a search by id cannot tell the two texts apart.
    top->Add(new wxStaticText(panel, ID_APPROVE_TEXT, _("Would you like to allow or deny this file request?")), 0,
             wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, gap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* allow = new wxButton(panel, ID_APPROVE_ALLOW, _("&Allow"));
    allow->SetDefault();
    row->Add(allow, 0, wxRIGHT, gap);
    // The wider gap after this button separates the allow pair from the deny pair.
    row->Add(new wxButton(panel, ID_APPROVE_ALWAYS_ALLOW, _("Always Allo&w")), 0, wxRIGHT, panel->FromDIP(kGroupGap));
    row->Add(new wxButton(panel, ID_APPROVE_DENY, _("&Deny")), 0, wxRIGHT, gap);
    row->Add(new wxButton(panel, ID_APPROVE_ALWAYS_DENY, _("Always Den&y")), 0);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, panel->FromDIP(kGroupGap));
    top->Add(
        new wxStaticText(panel, ID_APPROVE_TEXT, _("The Always buttons apply to the user, not the specific file(s)")),
        0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(panel, top, callFit, setSizer);
}
