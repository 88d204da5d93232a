#pragma once
// CConquestRulesDlg: "Conquest Rules", how the game is played, with the table of square changes
// in the board's own pictures and the three key sets. Not modal: each "&How to Play..." opens
// another one, and "&Close" destroys it. Main thread only.
#include <wx/dialog.h>

class CConquestRulesDlg : public wxDialog
{
public:
    // Built and centred; the caller shows it.
    explicit CConquestRulesDlg(wxWindow* parent);
};
