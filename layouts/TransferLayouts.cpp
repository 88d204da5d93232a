/*
 * Builds the controls of the file-transfer windows and arranges them in sizers, with no event
 * handling of its own. Each public function creates its controls as children of the given window,
 * which then owns them, nests them in sizers and ends in FinishWithMargin, to which callFit and
 * setSizer are passed on. The send and incoming windows share the helpers for the path label and
 * the size row, so these controls have the same ids in both. Several labels and buttons start
 * empty or disabled and have to be filled or enabled through their ids afterwards.
 */
#include "layouts/TransferLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// These sizes are in device-independent pixels and go through FromDIP where they are used, so they
// scale with the window's display.
constexpr int kListWidth = 200;
constexpr int kListHeight = 150;
constexpr int kSliderHeight = 20;
constexpr int kSpacerSide = 10;
constexpr int kSendBoxWidth = 300;
constexpr int kIncomingBoxWidth = 250;
constexpr int kBoxHeight = 70;

// Falls back to a plain label when the maker is empty or returns null, so the caller gets a
// control to place either way. The maker is handed ID_FILE_PATH, and what it makes has to carry
// that id to be found like the plain label.
wxWindow* MakePath(wxWindow* parent, const CLayoutPathMaker& maker)
{
    if (maker)
        if (wxWindow* made = maker(parent, ID_FILE_PATH))
            return made;
    // Without auto-resize a path set later can't change the label's size, and the middle ellipsis
    // keeps both ends of a long path readable.
    return new wxStaticText(parent, ID_FILE_PATH, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
}

// "Size:" and the size's label in a two-column grid that may already hold a first row.
void AddSizeRow(wxWindow* parent, wxFlexGridSizer* grid)
{
    // The grid fills its cells from left to right, so these two calls must stay together and in
    // this order to form one row.
    grid->Add(new wxStaticText(parent, ID_FILE_TEXT, _("Size:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(parent, ID_FILE_SIZE, wxString()), 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
}

} // namespace

wxSizer* FileTransferManagerLayout(wxWindow* panel, bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxListCtrl(panel, ID_TRANSFER_LIST, wxDefaultPosition,
                             panel->FromDIP(wxSize(kListWidth, kListHeight)),
                             wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN),
              1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The order of this table is both the order on screen and the tab order. The labels are plain
    // literals here and are translated in the loop.
    const std::pair<int, const char*> kButtons[] = {
        {ID_TRANSFER_DESCRIPTION, "&Description"}, {ID_TRANSFER_PAUSE, "&Pause"},
        {ID_TRANSFER_CANCEL, "&Cancel"},           {ID_TRANSFER_OPEN_FOLDER, "Open &Folder"},
        {ID_TRANSFER_OPEN, "&Open"},               {ID_TRANSFER_FORWARD, "Forward &To..."}};
    for (const auto& [id, label] : kButtons) {
        auto* button = new wxButton(panel, id, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        button->Disable();
        buttons->Add(button, 0, wxRIGHT, gap);
    }
    // The stretch takes the spare width, which pushes "Clean Up" to the right edge, away from the
    // six buttons before it.
    buttons->AddStretchSpacer();
    auto* cleanUp = new wxButton(panel, ID_TRANSFER_CLEAN_UP, _("Clean &Up"), wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT);
    cleanUp->Disable();
    buttons->Add(cleanUp, 0);
    left->Add(buttons, 0, wxEXPAND | wxTOP, gap);
    top->Add(left, 1, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(panel, ID_TRANSFER_FAST, _("Fast")), 0, wxALIGN_CENTER_HORIZONTAL);
    // A vertical slider has its minimum at the top, so the start value 0 sits beside "Fast". The
    // height is a lower limit only, as proportion 1 lets the slider stretch between the two
    // labels.
    right->Add(new wxSlider(panel, ID_TRANSFER_SPEED, 0, 0, kTransferSpeedMaximum, wxDefaultPosition,
                            wxSize(-1, panel->FromDIP(kSliderHeight)), wxSL_VERTICAL),
               1, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, gap);
    right->Add(new wxStaticText(panel, ID_TRANSFER_SLOW, _("Slow")), 0, wxALIGN_CENTER_HORIZONTAL);
    right->Add(new wxStaticBitmap(panel, ID_TRANSFER_LOCK, wxNullBitmap), 0, wxALIGN_CENTER_HORIZONTAL | wxTOP,
               panel->FromDIP(kGroupGap));
    right->Add(new wxPanel(panel, ID_TRANSFER_SPACER, wxDefaultPosition, panel->FromDIP(wxSize(kSpacerSide, kSpacerSide))),
               0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(right, 0, wxEXPAND | wxLEFT, panel->FromDIP(kGroupGap));
    return FinishWithMargin(panel, top, callFit, setSizer);
}

wxSizer* SendFileLayout(wxWindow* panel, const CLayoutPathMaker& makePath, const CLayoutTextMaker& makeText,
                        bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    // Columns count from zero, so the spare width goes to the path and the size while the captions
    // keep their own width.
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(panel, ID_FILE_TEXT, _("File:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(MakePath(panel, makePath), 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    AddSizeRow(panel, grid);
    top->Add(grid, 0, wxEXPAND | wxBOTTOM, gap);
    top->Add(MakeLayoutText(panel, ID_FILE_DESCRIPTION, panel->FromDIP(wxSize(kSendBoxWidth, kBoxHeight)),
                            wxTE_MULTILINE | wxTE_RICH2, makeText),
             1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* send = new wxButton(panel, ID_SEND_FILE_SEND, _("&Send"));
    send->Disable();
    send->SetDefault();
    row->Add(send, 0, wxRIGHT, gap);
    row->Add(new wxButton(panel, ID_SEND_FILE_BROWSE, _("&Browse...")), 0, wxRIGHT, gap);
    row->Add(new wxButton(panel, ID_SEND_FILE_CANCEL, _("&Cancel")), 0);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, panel->FromDIP(kGroupGap));
    return FinishWithMargin(panel, top, callFit, setSizer);
}

wxSizer* IncomingFileLayout(wxWindow* panel, const CLayoutPathMaker& makePath, const CLayoutTextMaker& makeText,
                            bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(panel, ID_FILE_HEADLINE, wxString()), 0, wxEXPAND | wxBOTTOM, gap);
    top->Add(MakePath(panel, makePath), 0, wxEXPAND | wxLEFT | wxBOTTOM, gap);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1);
    // The path has a row of its own above, so here the size row is the only one in the grid.
    AddSizeRow(panel, grid);
    top->Add(grid, 0, wxEXPAND | wxBOTTOM, gap);
    top->Add(new wxStaticText(panel, ID_FILE_TEXT, _("Description:")), 0, wxBOTTOM, gap);
    top->Add(MakeLayoutText(panel, ID_FILE_DESCRIPTION, panel->FromDIP(wxSize(kIncomingBoxWidth, kBoxHeight)),
                            wxTE_MULTILINE | wxTE_RICH2 | wxTE_READONLY, makeText),
             1, wxEXPAND | wxBOTTOM, panel->FromDIP(kGroupGap));
    top->Add(new wxStaticText(panel, ID_FILE_TEXT, _("Would you like to accept or decline this file?")), 0,
             wxALIGN_CENTER_HORIZONTAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* accept = new wxButton(panel, ID_INCOMING_ACCEPT, _("&Accept..."));
    accept->SetDefault();
    row->Add(accept, 0, wxRIGHT, gap);
    row->Add(new wxButton(panel, ID_INCOMING_DECLINE, _("&Decline")), 0);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, panel->FromDIP(kGroupGap));
    return FinishWithMargin(panel, top, callFit, setSizer);
}
