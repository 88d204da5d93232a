#pragma once
// CThemesPage: "Themes" (only when the administrator allows themes): the icon theme, the folder of
// theme archives, a random theme at every login, and previews of the theme's status and
// file-transfer pictures; "View &Window Icons" shows the rest.
//
// The page works on a whole copy of the account's "Theme Preferences" (images included), which
// replaces the account's group only when the page commits; choosing a theme loads it into the
// copy. The list offers " <Default>" (the built-in images) and the base names of the "*.zip" files
// in the folder. A theme that yields no picture is reported, leaves the list, and the page falls
// back to the theme applied before it or to " <Default>". Closing the Preferences window after
// this page makes the open windows take up the theme (the window does that, not the page).
#include "core/ThemePreferences.h"
#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CThemesPage : public CPreferencesPage
{
public:
    CThemesPage(CClientCore& account, wxWindow* pageWindow);
    ~CThemesPage() override;

    void UndoChanges() override;
    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

    const CThemePreferences& GetWorkingTheme() const { return m_Theme; }

private:
    void FillThemeList();
    void ApplyThemeSelection();
    void RefreshIconPreviews();
    void OnThemeSelection(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnRandomTheme(wxCommandEvent& event);
    void OnWindowIcons(wxCommandEvent& event);

    CThemePreferences m_Theme;
};
