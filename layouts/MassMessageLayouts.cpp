/*
 * Lays out a window for writing one message to many recipients: a grid with two lists and a
 * message area, then a row of status boxes, a row of buttons and a wrapped note. Only the grid is
 * added with a proportion, so it takes all the extra height. The lists start empty and the boxes
 * unchecked; the window fills and reads them by id.
 */
#include "layouts/MassMessageLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <utility>

namespace {

const wxSize kListSize(150, 100);
const wxSize kMessageSize(320, 120);
// The grid is at least 150 + 150 + 320 plus two gaps of 12 wide, that is 644, so a note wrapped at
// 560 does not widen the window.
constexpr int kNoteWidth = 560;

} // namespace

wxSizer* MassMessageLayout(wxWindow* panel, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* grid = new wxFlexGridSizer(2, 3, kControlGap, kGroupGap);
    for (const char* label : {"Send to groups:", "Send to contacts:", "Message to send:"})
        grid->Add(new wxStaticText(panel, ID_MASS_TEXT, wxGetTranslation(label)), 0, wxALIGN_BOTTOM);
    const long listStyle = wxLB_EXTENDED | wxLB_NEEDED_SB;
    grid->Add(new wxListBox(panel, ID_MASS_GROUPS, wxDefaultPosition, kListSize, 0, nullptr, listStyle), 1, wxEXPAND);
    // Sorting applies to the contacts only. An item's position in this list can therefore differ
    // from the order in which it was added, while the groups keep their order.
    grid->Add(new wxListBox(panel, ID_MASS_CONTACTS, wxDefaultPosition, kListSize, 0, nullptr, listStyle | wxLB_SORT),
              1, wxEXPAND);
    auto* message = new wxPanel(panel, ID_MASS_MESSAGE_PANEL, wxDefaultPosition, kMessageSize, wxTAB_TRAVERSAL);
    // The panel has no children yet that could give it a size, so its minimum is fixed explicitly
    // to keep its place when the window is fitted.
    message->SetMinSize(kMessageSize);
    grid->Add(message, 1, wxEXPAND);
    // Row 0 holds the labels and keeps its height; row 1 takes the growth. Extra width is shared 1
    // : 1 : 2, so 80 more pixels give each list 20 and the message 40.
    grid->AddGrowableRow(1, 1);
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableCol(1, 1);
    grid->AddGrowableCol(2, 2);
    top->Add(grid, 1, wxEXPAND);

    auto* presence = new wxBoxSizer(wxHORIZONTAL);
    presence->Add(new wxStaticText(panel, ID_MASS_TEXT, _("Send to users: ")), 0, wxALIGN_CENTER_VERTICAL);
    for (const auto& box : {std::make_pair(ID_MASS_ONLINE, "Online"), std::make_pair(ID_MASS_AWAY, "Away"),
                            std::make_pair(ID_MASS_OFFLINE, "Offline")})
        presence->Add(new wxCheckBox(panel, box.first, wxGetTranslation(box.second)), 0,
                      wxALIGN_CENTER_VERTICAL | wxLEFT, kGroupGap);
    top->Add(presence, 0, wxTOP, kGroupGap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, ID_MASS_SEND, _("&Send Message")), 0, wxALIGN_CENTER_VERTICAL);
    buttons->Add(new wxStaticText(panel, ID_MASS_TEXT, _("or")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
                 kControlGap);
    buttons->Add(new wxButton(panel, ID_MASS_CLOSE, _("&Close")), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, kGroupGap);

    auto* note = new wxStaticText(panel, ID_MASS_TEXT,
                                  _("Mass messages sent through the server (e.g. to offline users) will be truncated "
                                    "at 900 characters."),
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    // Never wider than the lists and the message together.
    note->Wrap(kNoteWidth);
    top->Add(note, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, kGroupGap);
    return FinishWithMargin(panel, top, callFit, setSizer);
}
