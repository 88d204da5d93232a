/*
 * Lets the user pick an icon theme on a working copy, m_Theme, and writes it to the account when
 * the page is destroyed. FillThemeList rebuilds the choice from the folder, ApplyThemeSelection
 * loads the chosen archive into the copy, and TransferToControls shows the copy and refreshes the
 * previews. Position 0 of the list stands for the default theme, which is stored as an empty
 * archive name. After a change of folder the list must be filled before TransferToControls, which
 * selects the archive by its name.
 */
#include "preferences/ThemesPage.h"

#include "core/ErrorMessage.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/ClientPagesRules.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "preferences/ThemePictures.h"
#include "preferences/WindowIconsDlg.h"
#include "session/ClientCore.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/statbmp.h>

namespace {

// Networks above this number have no chatty presence.
constexpr int kLastNetworkWithChatty = 9;

} // namespace

CThemesPage::CThemesPage(CClientCore& account, wxWindow* pageWindow)
    : CPreferencesPage(&account, pageWindow), m_Theme(account.GetPreferences().m_Theme)
{
    ThemesPageLayout(pageWindow, MakePathLabelMaker(), &GetBuiltInThemePicture, true, true);
    FillThemeList();
    if (account.GetNetwork() > kLastNetworkWithChatty) {
        // The column stays, without picture or caption.
        if (wxWindow* chatty = FindCtrl(ID_THEMES_CHATTY))
            chatty->Destroy();
        SetLabelText(*this, ID_THEMES_CHATTY_CAPTION, wxString());
    }
    Bind(wxEVT_BUTTON, &CThemesPage::OnBrowse, this, ID_THEMES_BROWSE);
    Bind(wxEVT_CHOICE, &CThemesPage::OnThemeSelection, this, ID_THEMES_LIST);
    Bind(wxEVT_BUTTON, &CThemesPage::OnThemeSelection, this, ID_THEMES_RELOAD);
    Bind(wxEVT_CHECKBOX, &CThemesPage::OnRandomTheme, this, ID_THEMES_RANDOM);
    Bind(wxEVT_BUTTON, &CThemesPage::OnWindowIcons, this, ID_THEMES_WINDOW_ICONS);
    // The qualified call names this class's version outright, since virtual dispatch in a
    // constructor would not reach a further derived class anyway.
    CThemesPage::TransferToControls();
}

CThemesPage::~CThemesPage()
{
    // Destroying the page is what commits it. The folder label is read on the way, so the controls
    // should still exist at this point.
    CThemesPage::TransferFromControls();
}

void CThemesPage::UndoChanges()
{
    if (!AskSure(_("Are you sure you want to undo your changes?")))
        return;
    m_Theme = GetAccount()->GetPreferences().m_Theme;
    // The list belongs to the folder the group names, which a browse may have changed.
    FillThemeList();
    TransferToControls();
}

void CThemesPage::ResetDefaults()
{
    m_Theme.ResetDefaults();
    FillThemeList();
}

void CThemesPage::FillThemeList()
{
    auto* list = FindCtrlAs<wxChoice>(ID_THEMES_LIST);
    if (!list)
        return;
    // Taken before the list is rebuilt, so the earlier choice can be found again among the new
    // entries.
    const wxString remembered = m_Theme.m_ZipFileName;
    list->Clear();
    for (const wxString& entry : MakeThemeList(m_Theme.m_ThemeDirectory))
        list->Append(entry);
    const int found = remembered.empty() ? wxNOT_FOUND : list->FindString(remembered, true);
    // Position 0 is treated like not found: both select the first entry and clear the archive
    // name, so the copy never keeps a name that the list does not offer.
    if (found != wxNOT_FOUND && found != 0) {
        list->SetSelection(found);
    } else {
        list->SetSelection(0);
        m_Theme.m_ZipFileName.clear();
    }
}

void CThemesPage::ApplyThemeSelection()
{
    auto* list = FindCtrlAs<wxChoice>(ID_THEMES_LIST);
    if (!list)
        return;
    // Each failed theme leaves the list, so this ends at a good theme or at " <Default>".
    for (int position = list->GetSelection(); position != wxNOT_FOUND; position = list->GetSelection()) {
        const wxString name = list->GetString(static_cast<unsigned>(position));
        // Both tests are needed: an archive whose name equals the default entry's text is still
        // loaded as an archive when it stands further down.
        if (position == 0 && name == GetDefaultThemeEntry()) {
            m_Theme.LoadTheme();
            m_Theme.m_ZipFileName.clear();
            TransferToControls();
            return;
        }
        // Kept so that a failed load can put the last applied name back and the fallback search
        // can use it.
        const wxString previous = m_Theme.m_ZipFileName;
        if (m_Theme.SetThemeFromZip(name)) {
            TransferToControls();
            return;
        }
        m_Theme.m_ZipFileName = previous;
        ShowErrorMessage(nullptr, _("Error: Cannot Load Theme"),
                         wxString::Format(_("%s does not appear to contain a valid Talvera theme."), name));
        list->Delete(static_cast<unsigned>(position));
        // With " <Default>", A and B in the list and A applied, a failing B is deleted, A is
        // selected at position 1, and the loop loads A again. If A now fails too, it is deleted as
        // well, the search finds nothing, and position 0 ends the loop with the default theme.
        const int fallback = previous.empty() ? wxNOT_FOUND : list->FindString(previous, true);
        if (fallback != wxNOT_FOUND && fallback != 0) {
            list->SetSelection(fallback);
        } else {
            list->SetSelection(0);
            m_Theme.m_ZipFileName.clear();
        }
    }
}

void CThemesPage::RefreshIconPreviews()
{
    for (const int id : GetThemesPagePictureIds()) {
        // The chatty picture is not there on networks without that presence.
        if (auto* picture = FindCtrlAs<wxStaticBitmap>(id))
            picture->SetBitmap(GetThemePicture(m_Theme, id));
    }
}

void CThemesPage::TransferToControls()
{
    SetChecked(ID_THEMES_RANDOM, m_Theme.m_RandomTheme);
    auto* list = FindCtrlAs<wxChoice>(ID_THEMES_LIST);
    const bool hasFolder = IsExistingFolder(m_Theme.m_ThemeDirectory);
    if (hasFolder) {
        SetLabelText(*this, ID_THEMES_FOLDER, m_Theme.m_ThemeDirectory);
        if (list && !m_Theme.m_ZipFileName.empty())
            list->SetStringSelection(m_Theme.m_ZipFileName);
    } else {
        SetLabelText(*this, ID_THEMES_FOLDER, wxString());
        // Without a folder the path is cleared before the refill, so the list is built for an
        // empty path and no longer offers archives from the missing folder.
        m_Theme.m_ThemeDirectory.clear();
        FillThemeList();
    }
    EnableControl(*this, ID_THEMES_LIST, hasFolder);
    EnableControl(*this, ID_THEMES_RANDOM, hasFolder);
    RefreshIconPreviews();
}

void CThemesPage::TransferFromControls()
{
    CThemePreferences& theme = GetAccount()->GetPreferences().m_Theme;
    // The whole group is replaced, images included. The corrections below touch only the account's
    // group and leave m_Theme as it was.
    theme = m_Theme;
    // The folder is tested again at commit time, because it may have disappeared since the label
    // was set.
    if (!IsExistingFolder(GetLabelText(*this, ID_THEMES_FOLDER))) {
        theme.m_ThemeDirectory.clear();
        theme.m_ZipFileName.clear();
    }
}

void CThemesPage::OnThemeSelection(wxCommandEvent& /*event*/)
{
    ApplyThemeSelection();
}

void CThemesPage::OnBrowse(wxCommandEvent& /*event*/)
{
    const wxString shown = GetLabelText(*this, ID_THEMES_FOLDER);
    const wxString chosen =
        ChoosePreferencesFolder(GetPageWindow(), _("Themes Folder"), IsExistingFolder(shown) ? shown : wxString());
    // An empty answer means no folder was chosen, and the current theme stays.
    if (chosen.empty())
        return;
    SetLabelText(*this, ID_THEMES_FOLDER, chosen);
    m_Theme.m_ThemeDirectory = chosen;
    // The archive name belongs to the old folder. It is cleared before LoadTheme and
    // FillThemeList, so neither works with a name from the folder just left.
    m_Theme.m_ZipFileName.clear();
    m_Theme.LoadTheme();
    FillThemeList();
    TransferToControls();
}

void CThemesPage::OnRandomTheme(wxCommandEvent& event)
{
    // Goes into the copy at once, because TransferFromControls does not read this check box.
    m_Theme.m_RandomTheme = event.IsChecked();
}

void CThemesPage::OnWindowIcons(wxCommandEvent& /*event*/)
{
    // The dialog receives the working copy, so it deals with the theme being previewed and not the
    // one the account holds.
    CWindowIconsDlg dialog(*GetAccount(), GetPageWindow(), m_Theme);
    dialog.ShowModal();
}

TALVERA_PREFERENCES_PAGE(Themes, "Themes")
{
    return std::make_unique<CThemesPage>(account, page);
}
