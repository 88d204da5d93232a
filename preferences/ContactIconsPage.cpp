/*
 * Edits the contact-icon preferences through the page's controls. The label with the icon's path
 * is the working state: choosing or dropping an icon changes that label and the preview picture
 * m_Icon, and TransferFromControls later stores the file the label names. TransferToControls fills
 * the page and also clears a folder or file that has gone from the preferences. The destructor
 * stores the page, so closing it commits. UpdateEnabling has to run after a change of the icon
 * label or the storing box, since other controls follow them.
 */
#include "preferences/ContactIconsPage.h"

#include "core/BuiltinImages.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPickers.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <ctime>

namespace {

constexpr int kPreviewSide = CBuddyIconsPreferences::kIconSize;

// The own icon as the page shows it: the built-in picture while the user has none.
wxImage ShownIcon(const CBuddyIconsPreferences& icons)
{
    // The second test covers a stored file name whose picture could not be loaded.
    const wxImage own = icons.GetOwnIcon();
    return icons.GetOwnIconFile().empty() || !own.IsOk() ? GetNoContactIconImage() : own;
}

} // namespace

CContactIconsPage::CContactIconsPage(CClientCore& account, wxWindow* pageWindow)
    : CPreferencesPage(&account, pageWindow)
{
    ContactIconsPageLayout(pageWindow, MakePathLabelMaker(), true, true);
    if (wxWindow* preview = FindCtrl(ID_ICONS_PREVIEW)) {
        // SetSizer hands the sizer to the preview window, which deletes it; m_PreviewSizer only
        // refers to it and stays null when the page has no preview.
        m_PreviewSizer = new wxGridSizer(1, 0, 0);
        m_PreviewSizer->SetMinSize(kPreviewSide, kPreviewSide);
        preview->SetSizer(m_PreviewSizer);
        m_PreviewSizer->SetSizeHints(preview);
    }
    Bind(wxEVT_BUTTON, &CContactIconsPage::OnSelectIcon, this, ID_ICONS_SELECT);
    Bind(wxEVT_BUTTON, &CContactIconsPage::OnNoIcon, this, ID_ICONS_NONE);
    Bind(wxEVT_CHECKBOX, &CContactIconsPage::OnStoreIcons, this, ID_ICONS_STORE);
    Bind(wxEVT_BUTTON, &CContactIconsPage::OnBrowseStoreFolder, this, ID_ICONS_STORE_BROWSE);
    CContactIconsPage::TransferToControls();
}

CContactIconsPage::~CContactIconsPage()
{
    CContactIconsPage::TransferFromControls();
}

void CContactIconsPage::ResetDefaults()
{
    // Changes the stored group only. TransferToControls has to follow, or the next store writes
    // the old control values back over the defaults.
    GetAccount()->GetPreferences().m_BuddyIcons.ResetDefaults();
}

void CContactIconsPage::TransferToControls()
{
    CBuddyIconsPreferences& icons = GetAccount()->GetPreferences().m_BuddyIcons;
    SetChecked(ID_ICONS_STORE, icons.m_StoreIcons);
    if (auto* show = FindCtrlAs<wxRadioBox>(ID_ICONS_SHOW))
        show->SetSelection(icons.GetOnList());
    if (IsExistingFolder(icons.m_IconStore)) {
        SetLabelText(*this, ID_ICONS_STORE_FOLDER, icons.m_IconStore);
    } else {
        SetLabelText(*this, ID_ICONS_STORE_FOLDER, wxString());
        // Unticks the box set a few lines above, so the next store turns m_StoreIcons off as well.
        SetChecked(ID_ICONS_STORE, false);
        icons.m_IconStore.clear();
    }
    // An icon file that has gone leaves the user without an icon, in the group too.
    if (!IsExistingFile(icons.GetOwnIconFile()) && (!icons.GetOwnIconFile().empty() || icons.GetLastUpdated() != 0))
        icons.ClearOwnIcon();
    m_Icon = ShownIcon(icons);
    SetLabelText(*this, ID_ICONS_FILE, icons.GetOwnIconFile());
    UpdatePreview();
    UpdateEnabling();
}

void CContactIconsPage::TransferFromControls()
{
    CBuddyIconsPreferences& icons = GetAccount()->GetPreferences().m_BuddyIcons;
    // Provisional: the folder check below turns it off again when the folder does not exist.
    icons.m_StoreIcons = IsChecked(ID_ICONS_STORE);
    if (const auto* show = FindCtrlAs<wxRadioBox>(ID_ICONS_SHOW))
        icons.SetOnList(show->GetSelection());
    const wxString folder = GetLabelText(*this, ID_ICONS_STORE_FOLDER);
    if (IsExistingFolder(folder)) {
        icons.m_IconStore = folder;
    } else {
        icons.m_IconStore.clear();
        icons.m_StoreIcons = false;
    }
    const wxString file = GetLabelText(*this, ID_ICONS_FILE);
    if (!IsExistingFile(file)) {
        // Called only when there is a file or a time to clear, so the preferences of a user
        // without an icon are left untouched.
        if (!icons.GetOwnIconFile().empty() || icons.GetLastUpdated() != 0)
            icons.ClearOwnIcon();
        // The rest needs an existing file. Because of this return the icon has to be handled last
        // in the method.
        return;
    }
    // A new icon counts from now; the same file keeps its time.
    if (file != icons.GetOwnIconFile() && !icons.SetOwnIconFile(file, std::time(nullptr)))
        icons.ClearOwnIcon();
}

bool CContactIconsPage::Validate(bool leaving)
{
    // Asks only when leaving is false, storing is on and the folder does not exist.
    if (leaving || !IsChecked(ID_ICONS_STORE) || IsExistingFolder(GetLabelText(*this, ID_ICONS_STORE_FOLDER)))
        return true;
    // A No lets the page pass too; storing it then finds no folder and turns m_StoreIcons off.
    if (!AskPreferencesQuestion(GetPageWindow(), _("Error: Icon Store Folder Error"),
                                _("You have enabled storing contacts' icons but have not specified a valid folder for "
                                  "saving them. Do you want to specify a folder now?"),
                                wxICON_ERROR))
        return true;
    PostButtonClick(*this, ID_ICONS_STORE_BROWSE);
    return false;
}

void CContactIconsPage::UpdatePreview()
{
    wxWindow* preview = FindCtrl(ID_ICONS_PREVIEW);
    if (!preview || !m_PreviewSizer || !m_Icon.IsOk())
        return;
    // Clear(true) deletes the windows the sizer manages and DestroyChildren whatever else the
    // preview holds, so pictures do not pile up. No return may come between Freeze and Thaw, or
    // the preview stays frozen.
    preview->Freeze();
    m_PreviewSizer->Clear(true);
    preview->DestroyChildren();
    auto* picture = new wxStaticBitmap(preview, wxID_ANY, wxBitmap(m_Icon));
    m_PreviewSizer->Add(picture, 0, wxALIGN_CENTER);
    preview->Layout();
    preview->Thaw();
    picture->Refresh();
    picture->Update();
}

void CContactIconsPage::UpdateEnabling()
{
    EnableControl(*this, ID_ICONS_NONE, !GetLabelText(*this, ID_ICONS_FILE).empty());
    const bool storing = IsChecked(ID_ICONS_STORE);
    EnableControl(*this, ID_ICONS_STORE_FOLDER, storing);
    EnableControl(*this, ID_ICONS_STORE_BROWSE, storing);
}

void CContactIconsPage::OnSelectIcon(wxCommandEvent& /*event*/)
{
    const wxString shown = GetLabelText(*this, ID_ICONS_FILE);
    const wxString folder = shown.empty() ? wxString() : wxFileName(shown).GetPath();
    const wxString chosen = ChoosePreferencesFile(
        GetPageWindow(), _("Select a Contact Icon"), IsExistingFolder(folder) ? folder : wxString(),
        _("Any Image File (bmp,gif,ico,jpeg,png,xpm)|*.bmp;*.gif;*.ico;*.jpg;*.jpeg;*.png;*.xpm|All Files|*"));
    if (chosen.empty())
        return;
    if (chosen == shown) {
        UpdateEnabling();
        return;
    }
    const wxImage image = CBuddyIconsPreferences::LoadIconImage(chosen);
    if (image.IsOk()) {
        m_Icon = image;
        SetLabelText(*this, ID_ICONS_FILE, chosen);
    } else {
        // A No leaves label, picture and preview as they were.
        if (!AskPreferencesQuestion(GetPageWindow(), _("Error: Invalid Image"),
                                    _("The file you selected is not a valid image file\nWould you like to select "
                                      "another image?"),
                                    wxICON_ERROR))
            return;
        // With the label emptied the reopened chooser gets no start folder, and if the user
        // cancels it the page is left without an icon.
        SetLabelText(*this, ID_ICONS_FILE, wxString());
        m_Icon = GetNoContactIconImage();
        PostButtonClick(*this, ID_ICONS_SELECT);
    }
    UpdatePreview();
    UpdateEnabling();
}

void CContactIconsPage::OnNoIcon(wxCommandEvent& /*event*/)
{
    if (!AskSure(_("Are you sure you want to use the default icon?")))
        return;
    m_Icon = GetNoContactIconImage();
    UpdatePreview();
    // The empty label is what makes the next store clear the own icon.
    SetLabelText(*this, ID_ICONS_FILE, wxString());
    UpdateEnabling();
}

void CContactIconsPage::OnStoreIcons(wxCommandEvent& /*event*/)
{
    UpdateEnabling();
}

void CContactIconsPage::OnBrowseStoreFolder(wxCommandEvent& /*event*/)
{
    BrowseFolderIntoLabel(*this, ID_ICONS_STORE_FOLDER, _("Contact Icons Folder"));
}

TALVERA_PREFERENCES_PAGE(ContactIcons, "Contact Icons")
{
    return std::make_unique<CContactIconsPage>(account, page);
}

// A second page name for the same class; each entry creates its own page object.
TALVERA_PREFERENCES_PAGE(Icons, "Icons")
{
    return std::make_unique<CContactIconsPage>(account, page);
}
