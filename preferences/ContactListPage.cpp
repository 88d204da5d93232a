/*
 * Shows and stores the contact list's on/off options. One table pairs each check box with its
 * preference member and serves both transfers, so a flag that is shown is also stored. The
 * constructor fills the page and the destructor stores it, so closing the page commits the boxes
 * as they stand. Two of the boxes are enabled only while the box they depend on is ticked.
 */
#include "preferences/ContactListPage.h"

#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"

namespace {

// A new option needs a row here and a check box with that ID in the layout; the transfers need no
// change.
const CFlagBox<CContactListClientPreferences> kFlagBoxes[] = {
    {ID_CONTACT_LIST_STATUS_UPDATES, &CContactListClientPreferences::m_ShowContactStatusUpdates},
    {ID_CONTACT_LIST_AUTO_ACCEPT, &CContactListClientPreferences::m_AutoAccept},
    {ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS, &CContactListClientPreferences::m_AutoAcceptContactsOnly},
    {ID_CONTACT_LIST_SELF_INVITE, &CContactListClientPreferences::m_AllowSelfInvite},
    {ID_CONTACT_LIST_SELF_INVITE_CONTACTS, &CContactListClientPreferences::m_AllowSelfInviteContactsOnly},
    {ID_CONTACT_LIST_SEARCH, &CContactListClientPreferences::m_DisplaySearch},
    {ID_CONTACT_LIST_TOOLBAR, &CContactListClientPreferences::m_DisplayToolbar},
    {ID_CONTACT_LIST_ON_LOGIN, &CContactListClientPreferences::m_DisplayOnLogin},
    {ID_CONTACT_LIST_TASKBAR, &CContactListClientPreferences::m_DisplayInTaskbar},
    {ID_CONTACT_LIST_LAST_EVENT, &CContactListClientPreferences::m_ShowLastEvent},
};

} // namespace

CContactListPage::CContactListPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    ContactListPageLayout(pageWindow, true, true);
    Bind(wxEVT_CHECKBOX, &CContactListPage::OnConferenceOption, this, ID_CONTACT_LIST_AUTO_ACCEPT);
    Bind(wxEVT_CHECKBOX, &CContactListPage::OnConferenceOption, this, ID_CONTACT_LIST_SELF_INVITE);
    CContactListPage::TransferToControls();
}

CContactListPage::~CContactListPage()
{
    CContactListPage::TransferFromControls();
}

void CContactListPage::ResetDefaults()
{
    // Resets the group, not the boxes: until TransferToControls runs, a store would write the old
    // ticks back.
    GetAccount()->GetPreferences().m_ContactListClient.ResetDefaults();
}

void CContactListPage::TransferToControls()
{
    const CContactListClientPreferences& contactList = GetAccount()->GetPreferences().m_ContactListClient;
    ShowFlags(*this, contactList, kFlagBoxes);
    // Filling the boxes from code sends no wxEVT_CHECKBOX, so the dependent ones are enabled or
    // disabled here.
    UpdateEnabling();
}

void CContactListPage::TransferFromControls()
{
    CContactListClientPreferences& contactList = GetAccount()->GetPreferences().m_ContactListClient;
    StoreFlags(*this, contactList, kFlagBoxes);
}

void CContactListPage::UpdateEnabling()
{
    // Only the enabling changes; a greyed box keeps its tick, so ticking the first box again
    // brings the earlier choice back.
    EnableControl(*this, ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS, IsChecked(ID_CONTACT_LIST_AUTO_ACCEPT));
    EnableControl(*this, ID_CONTACT_LIST_SELF_INVITE_CONTACTS, IsChecked(ID_CONTACT_LIST_SELF_INVITE));
}

void CContactListPage::OnConferenceOption(wxCommandEvent& event)
{
    UpdateEnabling();
    event.Skip();
}

TALVERA_PREFERENCES_PAGE(ContactList, "Contact List")
{
    return std::make_unique<CContactListPage>(account, page);
}
