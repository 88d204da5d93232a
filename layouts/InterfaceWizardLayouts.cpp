/*
 * Builds the contents of a two-way choice dialog as one vertical stack: introduction, a grid with
 * the options side by side, a separator, a remark and the default button. The controls are
 * children of the parent and the sizers only position them, so their creation order is also the
 * tab order. No event is bound and no choice is read here. FinishWithMargin adds the outer margin
 * and attaches the result when asked.
 */
#include "layouts/InterfaceWizardLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {

constexpr int kLineWidth = 250;

} // namespace

wxSizer* InterfaceWizardLayout(wxWindow* parent, const wxBitmap& grouped, const wxBitmap& single, bool callFit,
                               bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(parent, ID_WIZARD_TEXT, _("Talvera offers two interface styles:")), 0, wxBOTTOM,
             kGroupGap);

    // The grid fills row by row, so the items have to be added in pairs: both radio buttons, both
    // pictures, both captions. Adding one option's three items in a run would mix the columns. The
    // gaps are 6 between rows and 12 * 2 = 24 between columns.
    auto* grid = new wxFlexGridSizer(3, 2, kControlGap, kGroupGap * 2);
    grid->Add(new wxRadioButton(parent, ID_WIZARD_GROUPED, _("Grouped / \"Tabbed\""), wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP),
              0, wxALIGN_CENTER_HORIZONTAL);
    grid->Add(new wxRadioButton(parent, ID_WIZARD_SINGLE, _("Traditional / \"Single\"")), 0,
              wxALIGN_CENTER_HORIZONTAL);
    grid->Add(new wxStaticBitmap(parent, ID_WIZARD_GROUPED_PICTURE, grouped), 0, wxALIGN_CENTER_HORIZONTAL);
    grid->Add(new wxStaticBitmap(parent, ID_WIZARD_SINGLE_PICTURE, single), 0, wxALIGN_CENTER_HORIZONTAL);
    grid->Add(new wxStaticText(parent, ID_WIZARD_TEXT, _("All conversations in one window")), 0,
              wxALIGN_CENTER_HORIZONTAL);
    grid->Add(new wxStaticText(parent, ID_WIZARD_TEXT, _("One conversation per window")), 0,
              wxALIGN_CENTER_HORIZONTAL);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);

    top->Add(new wxStaticLine(parent, ID_WIZARD_LINE, wxDefaultPosition, wxSize(kLineWidth, -1)), 0,
             wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, kGroupGap);
    top->Add(new wxStaticText(parent, ID_WIZARD_TEXT, _("You may change your selection later using the preferences.")),
             0, wxALIGN_CENTER_HORIZONTAL);
    auto* apply = new wxButton(parent, ID_WIZARD_APPLY, _("&Apply"));
    apply->SetDefault();
    top->Add(apply, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, kGroupGap);
    return FinishWithMargin(parent, top, callFit, setSizer);
}
