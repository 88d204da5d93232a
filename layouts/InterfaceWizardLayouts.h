#pragma once
// Layout of the Interface Selection Wizard: the introduction on top; under it two columns, each
// with its radio button ("Grouped / \"Tabbed\"" 10346, which starts the group, and
// "Traditional / \"Single\"" 10347), its picture (10348, 10349) and its caption; then a line
// (10074, 250 wide), the remark that the choice can be changed later, and "&Apply" (5102).
// Fills the dialog and returns the top sizer (set with setSizer, the dialog fitted with callFit).
#include <wx/bitmap.h>

class wxSizer;
class wxWindow;

enum InterfaceWizardLayoutId : int {
    ID_WIZARD_APPLY = 5102,
    ID_WIZARD_TEXT = 10002,
    ID_WIZARD_LINE = 10074,
    ID_WIZARD_GROUPED = 10346,
    ID_WIZARD_SINGLE = 10347,
    ID_WIZARD_GROUPED_PICTURE = 10348,
    ID_WIZARD_SINGLE_PICTURE = 10349
};

wxSizer* InterfaceWizardLayout(wxWindow* parent, const wxBitmap& grouped, const wxBitmap& single, bool callFit = true,
                               bool setSizer = true);
