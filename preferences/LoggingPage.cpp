/*
 * Edits the log folder and the four switches that depend on it. The folder label is the page's
 * only record of the chosen folder: browsing writes to it, and validating and storing read it
 * back. Both transfer directions enforce the same rule, that without an existing folder all four
 * switches are off. Validate gives the user the chance to pick a folder before storing would apply
 * that rule.
 */
#include "preferences/LoggingPage.h"

#include "conversations/URLHistory.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <iterator>

namespace {

// The four switches that write to disk, by their check boxes.
const CFlagBox<CLoggingPreferences> kDiskSwitches[] = {
    {ID_LOGGING_CONFERENCES, &CLoggingPreferences::m_RoomLogging},
    {ID_LOGGING_CONVERSATIONS, &CLoggingPreferences::m_ChatLogging},
    {ID_LOGGING_URL_HISTORY, &CLoggingPreferences::m_URLHistory},
    {ID_LOGGING_EVENTS, &CLoggingPreferences::m_LogEventsToDisk},
};

// Works on the group only; a caller that wants the check boxes to agree must clear them itself, as
// TransferToControls does.
void ClearDiskSwitches(CLoggingPreferences& logging)
{
    for (const auto& entry : kDiskSwitches)
        logging.*entry.m_Flag = false;
}

} // namespace

CLoggingPage::CLoggingPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    LoggingPageLayout(pageWindow, MakePathLabelMaker(), true, true);
    // The files carry the user name directly in front of their own names.
    const wxString user = wxString::FromUTF8(account.GetUsername());
    // For a user name of "anna" the note names annaEvents.txt, with no separator.
    SetLabelText(*this, ID_LOGGING_EVENTS_NOTE, wxString::Format(_("(file will be named %sEvents.txt)"), user));
    SetLabelText(*this, ID_LOGGING_URL_HISTORY_NOTE, wxString::Format(_("(file will be named %sURLs.xml)"), user));
    Bind(wxEVT_BUTTON, &CLoggingPage::OnBrowse, this, ID_LOGGING_BROWSE);
    CLoggingPage::TransferToControls();
}

CLoggingPage::~CLoggingPage()
{
    CLoggingPage::TransferFromControls();
}

void CLoggingPage::ResetDefaults()
{
    GetAccount()->GetPreferences().m_Logging.ResetLocationDefaults();
}

void CLoggingPage::TransferToControls()
{
    // Not const, because showing the page can also change the group when the folder is gone.
    CLoggingPreferences& logging = GetAccount()->GetPreferences().m_Logging;
    ShowFlags(*this, logging, kDiskSwitches);
    if (IsExistingFolder(logging.m_ChatLocation)) {
        SetLabelText(*this, ID_LOGGING_FOLDER, logging.m_ChatLocation);
        return;
    }
    // A folder that has gone takes the switches with it, in the group too.
    SetLabelText(*this, ID_LOGGING_FOLDER, wxString());
    for (const auto& entry : kDiskSwitches)
        SetChecked(entry.m_Id, false);
    ClearDiskSwitches(logging);
}

void CLoggingPage::TransferFromControls()
{
    CClientCore& account = *GetAccount();
    CLoggingPreferences& logging = account.GetPreferences().m_Logging;
    // The switches are stored first, so that the clearing below has the last word when the folder
    // does not exist.
    StoreFlags(*this, logging, kDiskSwitches);
    const wxString folder = GetLabelText(*this, ID_LOGGING_FOLDER);
    if (!IsExistingFolder(folder)) {
        logging.m_ChatLocation.clear();
        ClearDiskSwitches(logging);
        return;
    }
    logging.m_ChatLocation = folder;
    // Reached only with an existing folder, after the new location is in the group. An account may
    // have no URL history, hence the null check.
    if (CURLHistory* history = GetAccountURLHistory(account))
        history->LoadFile();
}

bool CLoggingPage::Validate(bool leaving)
{
    // Nothing is checked when leaving is true; the folder rule is then left to
    // TransferFromControls.
    if (leaving)
        return true;
    const bool anyOn = std::any_of(std::begin(kDiskSwitches), std::end(kDiskSwitches),
                                   [this](const auto& entry) { return IsChecked(entry.m_Id); });
    if (!anyOn || IsExistingFolder(GetLabelText(*this, ID_LOGGING_FOLDER)))
        return true;
    // Answering No accepts the page as it is, and a later store turns the switches off.
    if (!AskPreferencesQuestion(GetPageWindow(), _("Error: Conversation Log Folder Error"),
                                _("You have enabled logging to disk but have not specified a valid folder to store "
                                  "the logs. Do you want to specify a folder now?"),
                                wxICON_ERROR))
        return true;
    // The click is posted rather than handled here, so the folder chooser opens after this method
    // has returned false.
    PostButtonClick(*this, ID_LOGGING_BROWSE);
    return false;
}

void CLoggingPage::OnBrowse(wxCommandEvent& /*event*/)
{
    BrowseFolderIntoLabel(*this, ID_LOGGING_FOLDER, _("Logging Folder"));
}

TALVERA_PREFERENCES_PAGE(Logging, "Logging")
{
    return std::make_unique<CLoggingPage>(account, page);
}
