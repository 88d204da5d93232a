/*
 * Fills the page's controls from the account's preferences, keeps that snapshot in m_Shown, and
 * writes the controls back through StoreBasicQuickValues. The constructor lays the page out and
 * fills it; the destructor stores it, so closing the page is itself a commit. A store compares the
 * controls with m_Shown, which changes only when the page is filled, so storing twice in a row
 * repeats the same decisions.
 */
#include "preferences/BasicQuickPage.h"

#include "conversations/ConversationFacade.h"
#include "conversations/URLHistory.h"
#include "layouts/PreferencesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

namespace {

// Must match the number of presets in BasicQuickRules.cpp and in the layout's bandwidth choice: an
// index from 0 to 2 is a preset, and the entry added behind them is "Mixed".
constexpr int kPresetCount = 3;

} // namespace

CBasicQuickPage::CBasicQuickPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    BasicQuickPageLayout(pageWindow, MakePathLabelMaker(), true, true);
    Bind(wxEVT_CHECKBOX, &CBasicQuickPage::OnFolderCheckBox, this, ID_BASIC_SHARE);
    Bind(wxEVT_CHECKBOX, &CBasicQuickPage::OnFolderCheckBox, this, ID_BASIC_LOG);
    Bind(wxEVT_BUTTON, &CBasicQuickPage::OnBrowseShareFolder, this, ID_BASIC_SHARE_BROWSE);
    Bind(wxEVT_BUTTON, &CBasicQuickPage::OnBrowseLogFolder, this, ID_BASIC_LOG_BROWSE);
    // Runs last, since filling looks up the controls the layout has just created.
    CBasicQuickPage::TransferToControls();
}

CBasicQuickPage::~CBasicQuickPage()
{
    CBasicQuickPage::TransferFromControls();
}

void CBasicQuickPage::TransferToControls()
{
    m_Shown = ReadBasicQuickValues(GetAccount()->GetPreferences());
    const auto check = [this](int id, bool value) {
        if (auto* box = FindCtrlAs<wxCheckBox>(id))
            box->SetValue(value);
    };
    const auto label = [this](int id, const wxString& text) {
        if (wxWindow* path = FindCtrl(id))
            path->SetLabel(text);
    };
    check(ID_BASIC_GROUPED, m_Shown.m_Grouped);
    check(ID_BASIC_SHOW_SEND, m_Shown.m_ShowSend);
    check(ID_BASIC_TASKBAR, m_Shown.m_DisplayInTaskbar);
    if (auto* bandwidth = FindCtrlAs<wxChoice>(ID_BASIC_BANDWIDTH)) {
        // A refill may find "Mixed" left from the last one. Cutting back to the presets first
        // keeps it from being listed twice, or from staying on offer once a preset matches.
        while (bandwidth->GetCount() > kPresetCount)
            bandwidth->Delete(bandwidth->GetCount() - 1);
        if (m_Shown.m_Bandwidth == CBasicQuickValues::BandwidthMixed)
            bandwidth->SetSelection(bandwidth->Append(_("Mixed")));
        else
            bandwidth->SetSelection(m_Shown.m_Bandwidth);
    }
    check(ID_BASIC_SHARE, m_Shown.m_Sharing);
    label(ID_BASIC_SHARE_FOLDER, m_Shown.m_ShareFolder);
    check(ID_BASIC_LOG, m_Shown.m_Logging);
    label(ID_BASIC_LOG_FOLDER, m_Shown.m_LogFolder);
    if (auto* profile = FindCtrlAs<wxTextCtrl>(ID_PROFILE_TEXT))
        profile->ChangeValue(m_Shown.m_StatusProfile);
    // Setting a box from code sends no wxEVT_CHECKBOX, so the folder controls are brought into
    // step here.
    EnableFolderControls();
}

CBasicQuickValues CBasicQuickPage::ReadControls() const
{
    // Starting from m_Shown means that a control the page lacks reads as unchanged rather than as
    // off or empty.
    CBasicQuickValues now = m_Shown;
    const auto checked = [this](int id, bool& value) {
        if (auto* box = FindCtrlAs<wxCheckBox>(id))
            value = box->GetValue();
    };
    const auto label = [this](int id, wxString& text) {
        if (wxWindow* path = FindCtrl(id))
            text = path->GetLabel();
    };
    checked(ID_BASIC_GROUPED, now.m_Grouped);
    checked(ID_BASIC_SHOW_SEND, now.m_ShowSend);
    checked(ID_BASIC_TASKBAR, now.m_DisplayInTaskbar);
    if (auto* bandwidth = FindCtrlAs<wxChoice>(ID_BASIC_BANDWIDTH)) {
        const int selection = bandwidth->GetSelection();
        // Index 3 ("Mixed") and -1 (nothing selected) both read as BandwidthMixed, so neither is
        // taken for a preset.
        now.m_Bandwidth = selection >= 0 && selection < kPresetCount ? selection : CBasicQuickValues::BandwidthMixed;
    }
    checked(ID_BASIC_SHARE, now.m_Sharing);
    label(ID_BASIC_SHARE_FOLDER, now.m_ShareFolder);
    checked(ID_BASIC_LOG, now.m_Logging);
    label(ID_BASIC_LOG_FOLDER, now.m_LogFolder);
    if (auto* profile = FindCtrlAs<wxTextCtrl>(ID_PROFILE_TEXT))
        now.m_StatusProfile = profile->GetValue();
    return now;
}

void CBasicQuickPage::TransferFromControls()
{
    CClientCore& account = *GetAccount();
    // now.m_Grouped is compared with the stored value, not with m_Shown: once stored the two
    // agree, so a second store closes no windows.
    const CBasicQuickValues now = ReadControls();
    // The windows of the old mode close while the account still names it.
    if (now.m_Grouped != account.GetPreferences().m_Chat.m_Grouped)
        DestroyConversationWindows(account);
    const CBasicQuickStored stored = StoreBasicQuickValues(account.GetPreferences(), m_Shown, now, &IsExistingFolder);
    // Also true for an unchanged folder that exists, unless logging was just switched off. The
    // history file is loaded after the store, when the preferences already name the folder.
    if (stored.m_LogFolderTaken) {
        if (CURLHistory* history = GetAccountURLHistory(account))
            history->LoadFile();
    }
}

void CBasicQuickPage::EnableFolderControls()
{
    // A missing check box counts as off, so its label and button are disabled.
    const auto follow = [this](int checkId, int labelId, int buttonId) {
        auto* box = FindCtrlAs<wxCheckBox>(checkId);
        const bool on = box && box->GetValue();
        for (int id : {labelId, buttonId}) {
            if (wxWindow* control = FindCtrl(id))
                control->Enable(on);
        }
    };
    follow(ID_BASIC_LOG, ID_BASIC_LOG_FOLDER, ID_BASIC_LOG_BROWSE);
    follow(ID_BASIC_SHARE, ID_BASIC_SHARE_FOLDER, ID_BASIC_SHARE_BROWSE);
}

void CBasicQuickPage::OnFolderCheckBox(wxCommandEvent& event)
{
    EnableFolderControls();
    event.Skip();
}

void CBasicQuickPage::OnBrowseShareFolder(wxCommandEvent& /*event*/)
{
    BrowseFolder(ID_BASIC_SHARE_FOLDER, _("Shared Files Folder"));
}

void CBasicQuickPage::OnBrowseLogFolder(wxCommandEvent& /*event*/)
{
    BrowseFolder(ID_BASIC_LOG_FOLDER, _("Logging Folder"));
}

void CBasicQuickPage::BrowseFolder(int labelId, const wxString& message)
{
    BrowseFolderIntoLabel(*this, labelId, message);
}

TALVERA_PREFERENCES_PAGE(BasicQuick, "Basic / Quick")
{
    return std::make_unique<CBasicQuickPage>(account, page);
}
