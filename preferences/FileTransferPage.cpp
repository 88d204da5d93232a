/*
 * Carries the file-transfer settings between the account's preference group and the page's
 * controls, mostly by looping over two tables, one for check boxes and one for number fields. The
 * constructor builds and fills the controls and limits typing; the destructor stores them, so
 * destroying the page commits it. Number limits are applied at that store, while the receive
 * folder is checked in both directions and can switch automatic receiving off.
 */
#include "preferences/FileTransferPage.h"

#include "core/SharedHandlers.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/ClientPagesRules.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"

#include <wx/arrstr.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

const CFlagBox<CFileTransferPreferences> kFlagBoxes[] = {
    {ID_TRANSFER_AUTO_RECEIVE, &CFileTransferPreferences::m_AutoReceive},
    {ID_TRANSFER_PROMPT_DESCRIPTION, &CFileTransferPreferences::m_PromptForDescription},
    {ID_TRANSFER_SHOW_MANAGER, &CFileTransferPreferences::m_ShowManager},
    {ID_TRANSFER_COMPRESSION, &CFileTransferPreferences::m_Compression},
    {ID_TRANSFER_RETRY_LOGS_IN, &CFileTransferPreferences::m_RetryLogsIn},
};

// One number field: its control, the member it edits, the limits for storing it, and what may be
// typed. The constructor and both transfers loop over these rows, so a new count needs no code of
// its own there.
struct CCountField
{
    int m_Id;
    int CFileTransferPreferences::*m_Count;
    int m_Low;
    int m_High;
    unsigned long m_MaxLength;
    bool m_DigitsOnly;
};

// The length matches the digits of the high limit: 99 takes 2, 999 takes 3. It cannot enforce the
// low one, so a retry interval of 5 can be typed; the 10 comes into play only when the field is
// stored.
const CCountField kCountFields[] = {
    {ID_TRANSFER_MAX_UPLOADS, &CFileTransferPreferences::m_MaxUploads, 0, 99, 2, true},
    {ID_TRANSFER_MAX_DOWNLOADS, &CFileTransferPreferences::m_MaxDownloads, 0, 99, 2, true},
    {ID_TRANSFER_RETRY_TIMES, &CFileTransferPreferences::m_RetryTimes, 0, 99, 2, false},
    {ID_TRANSFER_RETRY_INTERVAL, &CFileTransferPreferences::m_RetryInterval, 10, 999, 3, false},
};

// Uses the same ChunkSizeName as TransferToControls, which finds the current size by its exact
// text. Names made in another way would leave the choice unselected.
wxArrayString ChunkSizeNames()
{
    wxArrayString names;
    for (const int size : CFileTransferPreferences::GetChunkSizes())
        names.Add(CFileTransferPreferences::ChunkSizeName(size));
    return names;
}

} // namespace

CFileTransferPage::CFileTransferPage(CClientCore& account, wxWindow* pageWindow)
    : CPreferencesPage(&account, pageWindow)
{
    FileTransferPageLayout(pageWindow, ChunkSizeNames(), MakePathLabelMaker(), true, true);
    Bind(wxEVT_CHOICE, &SkipEvent, ID_TRANSFER_CHUNK_SIZE);
    Bind(wxEVT_BUTTON, &CFileTransferPage::OnBrowse, this, ID_TRANSFER_BROWSE);
    CFileTransferPage::TransferToControls();
    for (const CCountField& field : kCountFields) {
        auto* text = FindCtrlAs<wxTextCtrl>(field.m_Id);
        if (!text)
            continue;
        // SetValidator keeps a clone, so a temporary is enough. With no string bound to it, the
        // validator filters typing and transfers nothing.
        if (field.m_DigitsOnly)
            text->SetValidator(wxTextValidator(wxFILTER_DIGITS));
        text->SetMaxLength(field.m_MaxLength);
    }
}

CFileTransferPage::~CFileTransferPage()
{
    CFileTransferPage::TransferFromControls();
}

void CFileTransferPage::ResetDefaults()
{
    // Resets the group alone; TransferToControls must follow before any store, or the old control
    // values overwrite the defaults.
    GetAccount()->GetPreferences().m_FileTransfer.ResetDefaults();
}

void CFileTransferPage::TransferToControls()
{
    CFileTransferPreferences& transfer = GetAccount()->GetPreferences().m_FileTransfer;
    ShowFlags(*this, transfer, kFlagBoxes);
    // A size whose name is not in the list gives wxNOT_FOUND, which leaves the choice without a
    // selection.
    if (auto* chunkSize = FindCtrlAs<wxChoice>(ID_TRANSFER_CHUNK_SIZE))
        chunkSize->SetSelection(chunkSize->FindString(CFileTransferPreferences::ChunkSizeName(transfer.m_ChunkSize),
                                                      true));
    for (const CCountField& field : kCountFields) {
        // ChangeValue, unlike SetValue, sends no text event.
        if (auto* text = FindCtrlAs<wxTextCtrl>(field.m_Id))
            text->ChangeValue(wxString::Format("%d", transfer.*field.m_Count));
    }
    if (IsExistingFolder(transfer.m_DefaultReceivePath)) {
        SetLabelText(*this, ID_TRANSFER_RECEIVE_FOLDER, transfer.m_DefaultReceivePath);
    } else {
        // Nowhere to put files that nobody was asked about.
        SetLabelText(*this, ID_TRANSFER_RECEIVE_FOLDER, wxString());
        SetChecked(ID_TRANSFER_AUTO_RECEIVE, false);
        // The group is corrected along with the box, so automatic receiving is off before the page
        // is ever stored.
        transfer.m_AutoReceive = false;
    }
}

void CFileTransferPage::TransferFromControls()
{
    CFileTransferPreferences& transfer = GetAccount()->GetPreferences().m_FileTransfer;
    // Must precede the folder check below, which overrules the automatic receiving flag stored
    // here.
    StoreFlags(*this, transfer, kFlagBoxes);
    if (auto* chunkSize = FindCtrlAs<wxChoice>(ID_TRANSFER_CHUNK_SIZE))
        transfer.m_ChunkSize = CFileTransferPreferences::ChunkSizeFromName(chunkSize->GetStringSelection());
    for (const CCountField& field : kCountFields) {
        // A count whose control is not found keeps its stored value.
        if (auto* text = FindCtrlAs<wxTextCtrl>(field.m_Id))
            transfer.*field.m_Count = ReadCountField(text->GetValue(), field.m_Low, field.m_High);
    }
    const wxString folder = GetLabelText(*this, ID_TRANSFER_RECEIVE_FOLDER);
    if (IsExistingFolder(folder)) {
        transfer.m_DefaultReceivePath = folder;
    } else {
        transfer.m_DefaultReceivePath.clear();
        transfer.m_AutoReceive = false;
    }
}

bool CFileTransferPage::Validate(bool leaving)
{
    if (leaving || !IsChecked(ID_TRANSFER_AUTO_RECEIVE) ||
        IsExistingFolder(GetLabelText(*this, ID_TRANSFER_RECEIVE_FOLDER)))
        return true;
    // A No returns true; the next store then finds no folder and switches automatic receiving off.
    if (!AskPreferencesQuestion(GetPageWindow(), _("Error: Default Receive Folder Error"),
                                _("You have enabled file auto recieve but have not specified a valid default folder "
                                  "for receiving files. Do you want to specify a folder now?"),
                                wxICON_ERROR))
        return true;
    // The posted click reaches OnBrowse through the constructor's binding, so the page has to
    // stay, hence the false.
    PostButtonClick(*this, ID_TRANSFER_BROWSE);
    return false;
}

void CFileTransferPage::OnBrowse(wxCommandEvent& /*event*/)
{
    BrowseFolderIntoLabel(*this, ID_TRANSFER_RECEIVE_FOLDER, _("Default Receive Files Folder"));
}

TALVERA_PREFERENCES_PAGE(FileTransfer, "File Transfer")
{
    return std::make_unique<CFileTransferPage>(account, page);
}
