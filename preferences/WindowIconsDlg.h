#pragma once
// CWindowIconsDlg: "Window Icons": how a theme draws the windows that the Themes page does not
// preview. The page passes a copy of its working theme, so the dialog shows the theme as chosen on
// the page before it is stored. It only shows; modal, made and destroyed by the Themes page.
#include <wx/dialog.h>

class CClientCore;
class CThemePreferences;

class CWindowIconsDlg : public wxDialog
{
public:
    CWindowIconsDlg(CClientCore& account, wxWindow* parent, CThemePreferences theme);
};
