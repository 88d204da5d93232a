#include "game/ConquestRulesDlg.h"

#include "core/BuiltinImages.h"
#include "core/SharedHandlers.h"
#include "layouts/ConquestLayouts.h"

CConquestRulesDlg::CConquestRulesDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Conquest Rules"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetIcons(GetConquestIcons());
    ConquestRulesLayout(this, [](int index) { return GetConquestBitmap(index); });
    CentreOnScreen();
    Bind(wxEVT_BUTTON, &OnCloseDestroy, ID_CONQUEST_RULES_CLOSE);
    // The close box destroys it too: nothing waits for its answer.
    Bind(wxEVT_CLOSE_WINDOW, &OnCloseDestroy);
}
