/*
 * Builds the preview in one constructor: the layout call makes the controls, and the loop then
 * looks up each picture by id and gives it the theme's bitmap.
 */
#include "preferences/WindowIconsDlg.h"

#include "core/ThemePreferences.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/ThemePictures.h"
#include "session/ClientCore.h"

#include <wx/intl.h>
#include <wx/statbmp.h>

CWindowIconsDlg::CWindowIconsDlg(CClientCore& account, wxWindow* parent, CThemePreferences theme)
    : wxDialog(parent, wxID_ANY, _("Window Icons") + wxString::FromUTF8(account.FormatAccountSuffix()),
               wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "Talvera")
{
    WindowIconsDlgLayout(this, &GetBuiltInThemePicture, true, true);
    CentreOnParent(wxBOTH);
    SetIcons(theme.GetPreferencesIcons());
    for (const int id : GetWindowIconsPictureIds()) {
        // An id without a static bitmap behind it is passed over: the cast gives null for a
        // missing window as well as for another type.
        if (auto* picture = wxDynamicCast(FindWindow(id), wxStaticBitmap))
            picture->SetBitmap(GetThemePicture(theme, id));
    }
    // Escape does what "&Close" does.
    SetEscapeId(ID_WINDOW_ICONS_CLOSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); }, ID_WINDOW_ICONS_CLOSE);
}
