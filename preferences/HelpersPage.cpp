/*
 * Lets the user pick, for each of several helper programs, between the default and a program of
 * their own. A table row ties each helper's controls to its two members in the preference group,
 * and the same loops show, store, enable and browse for every row. The constructor fills the
 * controls and the destructor stores them; in between, the chosen path is held by its label.
 */
#include "preferences/HelpersPage.h"

#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPickers.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/radiobut.h>

namespace {

// Where the program chooser starts when the shown program's folder is gone.
const char kProgramFolder[] = "/usr/bin";

// One helper: its radio pair, path label and browse button, with pointers to the group members
// they edit. The ids within a row must belong together, since the handlers find a helper's other
// controls through its row.
struct CHelperBlock
{
    const char* m_Name; // chooser title and filter name (translated)
    int m_DefaultId;
    int m_OverrideId;
    int m_PathId;
    int m_BrowseId;
    wxString CHelpersPreferences::*m_Program;
    bool CHelpersPreferences::*m_UseDefault;
};

const CHelperBlock kBlocks[] = {
    {wxTRANSLATE("Log Viewer"), ID_HELPERS_VIEWER_DEFAULT, ID_HELPERS_VIEWER_OVERRIDE, ID_HELPERS_VIEWER,
     ID_HELPERS_VIEWER_BROWSE, &CHelpersPreferences::m_LogViewer, &CHelpersPreferences::m_LogViewerDefault},
    {wxTRANSLATE("File Shell"), ID_HELPERS_SHELL_DEFAULT, ID_HELPERS_SHELL_OVERRIDE, ID_HELPERS_SHELL,
     ID_HELPERS_SHELL_BROWSE, &CHelpersPreferences::m_FileShell, &CHelpersPreferences::m_FileShellDefault},
    {wxTRANSLATE("Web Browser"), ID_HELPERS_BROWSER_DEFAULT, ID_HELPERS_BROWSER_OVERRIDE, ID_HELPERS_BROWSER,
     ID_HELPERS_BROWSER_BROWSE, &CHelpersPreferences::m_WebBrowser, &CHelpersPreferences::m_WebBrowserDefault},
};

// A radio button that is not found counts as not selected.
bool IsSelected(const CPreferencesPage& page, int id)
{
    const auto* radio = page.FindCtrlAs<wxRadioButton>(id);
    return radio && radio->GetValue();
}

wxString ProgramOrEmpty(const wxString& path)
{
    return IsExistingFile(path) ? path : wxString();
}

} // namespace

CHelpersPage::CHelpersPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    HelpersPageLayout(pageWindow, MakePathLabelMaker(), true, true);
    for (const CHelperBlock& block : kBlocks) {
        // A radio event comes from the button that becomes selected, so both of the pair are bound
        // to catch a switch in either direction.
        Bind(wxEVT_RADIOBUTTON, &CHelpersPage::OnRadio, this, block.m_DefaultId);
        Bind(wxEVT_RADIOBUTTON, &CHelpersPage::OnRadio, this, block.m_OverrideId);
        Bind(wxEVT_BUTTON, &CHelpersPage::OnBrowse, this, block.m_BrowseId);
    }
    CHelpersPage::TransferToControls();
}

CHelpersPage::~CHelpersPage()
{
    CHelpersPage::TransferFromControls();
}

void CHelpersPage::ResetDefaults()
{
    // Only the group changes here; storing before TransferToControls has run would bring the old
    // choices back.
    GetAccount()->GetPreferences().m_Helpers.ResetDefaults();
}

void CHelpersPage::TransferToControls()
{
    const CHelpersPreferences& helpers = GetAccount()->GetPreferences().m_Helpers;
    for (const CHelperBlock& block : kBlocks) {
        // A path whose file is gone shows as empty but stays in the group until the next store,
        // which then writes the empty text.
        SetLabelText(*this, block.m_PathId, ProgramOrEmpty(helpers.*block.m_Program));
        const int selected = helpers.*block.m_UseDefault ? block.m_DefaultId : block.m_OverrideId;
        // Selecting one button clears the others of its group, so the partner needs no call.
        // SetValue sends no event, which is why UpdateEnabling is called explicitly at the end.
        if (auto* radio = FindCtrlAs<wxRadioButton>(selected))
            radio->SetValue(true);
    }
    SetChecked(ID_HELPERS_TEXT_FOR_LOGS, helpers.m_UseTextForLogs);
    UpdateEnabling();
}

void CHelpersPage::TransferFromControls()
{
    CHelpersPreferences& helpers = GetAccount()->GetPreferences().m_Helpers;
    for (const CHelperBlock& block : kBlocks) {
        // Only the default button is read; anything else is stored as an override.
        helpers.*block.m_UseDefault = IsSelected(*this, block.m_DefaultId);
        // Stored whichever button is selected, so a program path survives a switch to the default
        // and is there again when the user switches back.
        helpers.*block.m_Program = ProgramOrEmpty(GetLabelText(*this, block.m_PathId));
    }
    helpers.m_UseTextForLogs = IsChecked(ID_HELPERS_TEXT_FOR_LOGS);
}

void CHelpersPage::UpdateEnabling()
{
    for (const CHelperBlock& block : kBlocks) {
        const bool overridden = IsSelected(*this, block.m_OverrideId);
        EnableControl(*this, block.m_PathId, overridden);
        EnableControl(*this, block.m_BrowseId, overridden);
    }
}

void CHelpersPage::OnRadio(wxCommandEvent& /*event*/)
{
    UpdateEnabling();
}

void CHelpersPage::OnBrowse(wxCommandEvent& event)
{
    for (const CHelperBlock& block : kBlocks) {
        if (block.m_BrowseId != event.GetId())
            continue;
        wxWindow* label = FindCtrl(block.m_PathId);
        if (!label)
            return;
        // The label holds a full path, so /opt/tools/viewer starts the chooser in /opt/tools. If
        // that folder is gone, kProgramFolder is tried, and if that is missing too, the start
        // stays empty.
        wxString start = wxFileName(label->GetLabel()).GetPath();
        if (!IsExistingFolder(start))
            start = IsExistingFolder(kProgramFolder) ? wxString(kProgramFolder) : wxString();
        const wxString name = wxGetTranslation(block.m_Name);
        // The filter is a description and a pattern parted by a bar, for example "Log Viewer
        // (*)|*", with the name in the user's language.
        const wxString chosen = ChoosePreferencesFile(GetPageWindow(), name, start, name + " (*)|*");
        // An empty result leaves the label, and so the program stored later, unchanged.
        if (!chosen.empty())
            label->SetLabel(chosen);
        return;
    }
}

// The body is the page's factory; account and page are parameters supplied by the macro.
TALVERA_PREFERENCES_PAGE(Helpers, "Helpers")
{
    return std::make_unique<CHelpersPage>(account, page);
}
