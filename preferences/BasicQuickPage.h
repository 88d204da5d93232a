#pragma once
// CBasicQuickPage: "Basic / Quick", the page the Preferences window opens with: the most used
// settings of several groups on one page (BasicQuickRules.h), among them the status profile.
//
// Storing a changed "Group conversations in one window" first closes the account's conversation
// windows, which the old value still names; this happens once, whether the value is stored by an
// export or when the page goes. A log folder taken from the page merges the URL history kept
// there. Undo is off; Restore Defaults only shows the groups' values again.
#include "preferences/BasicQuickRules.h"
#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CBasicQuickPage : public CPreferencesPage
{
public:
    CBasicQuickPage(CClientCore& account, wxWindow* pageWindow);
    ~CBasicQuickPage() override;

    bool CanUndo() const override { return false; }
    void ResetDefaults() override {}
    void TransferToControls() override;
    void TransferFromControls() override;

    // Each folder's label and "Browse..." follow its check box.
    void EnableFolderControls();

private:
    CBasicQuickValues ReadControls() const;
    void OnFolderCheckBox(wxCommandEvent& event);
    void OnBrowseShareFolder(wxCommandEvent& event);
    void OnBrowseLogFolder(wxCommandEvent& event);
    void BrowseFolder(int labelId, const wxString& message);

    // What the controls showed when they were last filled.
    CBasicQuickValues m_Shown;
};
