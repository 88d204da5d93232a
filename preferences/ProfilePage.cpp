/*
 * Shows the account's status profile in a text control and writes it back when the page object is
 * destroyed, so destroying the page is what saves the edit.
 */
#include "preferences/ProfilePage.h"

#include "layouts/PreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"

#include <wx/textctrl.h>

CProfilePage::CProfilePage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    // The layout creates the control that the transfer looks up, so it has to come first.
    ProfilePageLayout(pageWindow, true, true);
    CProfilePage::TransferToControls();
}

CProfilePage::~CProfilePage()
{
    CProfilePage::TransferFromControls();
}

void CProfilePage::ResetDefaults()
{
    // Changes the store only. Without a TransferToControls afterwards, the destructor would write
    // the old text from the control back.
    GetAccount()->GetPreferences().m_StatusProfile.ResetDefaults();
}

void CProfilePage::TransferToControls()
{
    // Unlike SetValue, ChangeValue sends no text event.
    if (auto* text = FindCtrlAs<wxTextCtrl>(ID_PROFILE_TEXT))
        text->ChangeValue(GetAccount()->GetPreferences().m_StatusProfile.GetStatusProfile());
}

void CProfilePage::TransferFromControls()
{
    if (auto* text = FindCtrlAs<wxTextCtrl>(ID_PROFILE_TEXT))
        GetAccount()->GetPreferences().m_StatusProfile.SetStatusProfile(text->GetValue());
}

TALVERA_PREFERENCES_PAGE(Profile, "Profile")
{
    return std::make_unique<CProfilePage>(account, page);
}
