#pragma once
// CContactListPage: "Contact List": status notices in open conversations, how conference
// invitations are treated, and what the main window shows ("Contact List Client Preferences").
// Each "Contacts only" box is usable while the box it qualifies is on, and is stored as shown
// either way. Closing the Preferences window after this page makes the main window apply its
// display options (the window does that, not the page).
#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CContactListPage : public CPreferencesPage
{
public:
    CContactListPage(CClientCore& account, wxWindow* pageWindow);
    ~CContactListPage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

private:
    void UpdateEnabling();
    void OnConferenceOption(wxCommandEvent& event);
};
