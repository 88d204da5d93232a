/*
 * Carries the file-sharing settings between the account's preference group and the page's
 * controls. The constructor lays out the controls, binds the handlers and fills the controls from
 * the group; the destructor writes them back, so destroying the page commits what it shows. In
 * between, the chosen folder lives in its label. Both transfers check that the folder exists and
 * correct the switches when it does not.
 */
#include "preferences/FileSharingPage.h"

#include "core/SharedHandlers.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {

const CFlagBox<CFileSharingPreferences> kFlagBoxes[] = {
    {ID_SHARING_NON_CONTACTS, &CFileSharingPreferences::m_AllowNonContacts},
    {ID_SHARING_APPROVE, &CFileSharingPreferences::m_IMustApprove},
    {ID_SHARING_SUBFOLDERS, &CFileSharingPreferences::m_ShareSubfolders},
    {ID_SHARING_DISABLE, &CFileSharingPreferences::m_DisableFileSharing},
    {ID_SHARING_ENABLE, &CFileSharingPreferences::m_EnableFileSharing},
};

// The disable box itself is left out: greyed along with the rest, it could not be switched off
// again.
const int kGreyedWithDisable[] = {ID_SHARING_ENABLE,   ID_SHARING_NOTE,       ID_SHARING_FOLDER_CAPTION,
                                  ID_SHARING_FOLDER,   ID_SHARING_BROWSE,     ID_SHARING_SUBFOLDERS,
                                  ID_SHARING_APPROVE,  ID_SHARING_NON_CONTACTS};

} // namespace

CFileSharingPage::CFileSharingPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    FileSharingPageLayout(pageWindow, MakePathLabelMaker(), true, true);
    Bind(wxEVT_CHECKBOX, &CFileSharingPage::OnDisableSharing, this, ID_SHARING_DISABLE);
    Bind(wxEVT_CHECKBOX, &SkipEvent, ID_SHARING_ENABLE);
    Bind(wxEVT_BUTTON, &CFileSharingPage::OnBrowse, this, ID_SHARING_BROWSE);
    CFileSharingPage::TransferToControls();
}

CFileSharingPage::~CFileSharingPage()
{
    CFileSharingPage::TransferFromControls();
}

void CFileSharingPage::ResetDefaults()
{
    // Changes the group alone. The controls keep the old values until TransferToControls runs, and
    // a store before that would write them back over the defaults.
    GetAccount()->GetPreferences().m_FileSharing.ResetDefaults();
}

void CFileSharingPage::TransferToControls()
{
    CFileSharingPreferences& sharing = GetAccount()->GetPreferences().m_FileSharing;
    ShowFlags(*this, sharing, kFlagBoxes);
    if (IsExistingFolder(sharing.m_ShareFolder)) {
        SetLabelText(*this, ID_SHARING_FOLDER, sharing.m_ShareFolder);
    } else {
        SetLabelText(*this, ID_SHARING_FOLDER, wxString());
        SetChecked(ID_SHARING_ENABLE, false);
        // Showing also corrects the group, so sharing is off there at once. The old path stays in
        // the group until the next store, which reads the empty label and clears it.
        sharing.m_EnableFileSharing = false;
    }
    UpdateEnabling();
}

void CFileSharingPage::TransferFromControls()
{
    CFileSharingPreferences& sharing = GetAccount()->GetPreferences().m_FileSharing;
    // Comes before the folder check, which must have the last word: with the enable box ticked and
    // no folder, this stores enabled as true, then the lines below make it false and set disabled.
    StoreFlags(*this, sharing, kFlagBoxes);
    const wxString folder = GetLabelText(*this, ID_SHARING_FOLDER);
    if (IsExistingFolder(folder)) {
        sharing.m_ShareFolder = folder;
    } else {
        sharing.m_ShareFolder.clear();
        sharing.m_EnableFileSharing = false;
        sharing.m_DisableFileSharing = true;
    }
}

bool CFileSharingPage::Validate(bool leaving)
{
    // With leaving true nothing is asked, whatever the controls hold. A No to the question also
    // returns true, and the next store then turns sharing off.
    if (leaving || !IsChecked(ID_SHARING_ENABLE) || IsExistingFolder(GetLabelText(*this, ID_SHARING_FOLDER)))
        return true;
    // Yes keeps the page; the user presses "Browse..." there.
    return !AskPreferencesQuestion(GetPageWindow(), _("Error: File Share Folder Error"),
                                   _("You have enabled file sharing but have not specified a valid share folder. Do "
                                     "you want to specify a share folder now?"),
                                   wxICON_ERROR);
}

void CFileSharingPage::UpdateEnabling()
{
    const bool usable = !IsChecked(ID_SHARING_DISABLE);
    for (const int id : kGreyedWithDisable)
        EnableControl(*this, id, usable);
}

void CFileSharingPage::OnDisableSharing(wxCommandEvent& /*event*/)
{
    UpdateEnabling();
}

void CFileSharingPage::OnBrowse(wxCommandEvent& /*event*/)
{
    BrowseFolderIntoLabel(*this, ID_SHARING_FOLDER, _("Shared Files Folder"));
}

TALVERA_PREFERENCES_PAGE(FileSharing, "File Sharing")
{
    return std::make_unique<CFileSharingPage>(account, page);
}
