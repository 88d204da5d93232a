#pragma once
// The alert settings window ("_ContactAlertSet") of a contact or of a whole group: when to alert
// (comes online, returns from away) and how (the alert window, updated or removed when the
// contact goes offline; a sound of the user's choice). "&Save" writes the check boxes as they
// stand, also those the window has disabled, into the contact or every contact of the group.
//
// One registered window per account and contact (a second request raises it); group windows
// are not registered. The window keeps the account's user id and the ContactPtr; the file
// dialog of "&Browse..." is replaceable for tests (CContactAlertEnvironment). Main thread only.
#include "core/PersistentFrame.h"
#include "session/Contact.h"

#include <cstdint>
#include <string>

class CClientCore;
class wxCheckBox;
class wxRadioButton;

class CContactAlertSetDlg : public CPersistentFrame
{
public:
    // A contact's window when `contact` is set, else the group's of that name. Shown and raised.
    CContactAlertSetDlg(wxWindow* parent, CClientCore& account, const ContactPtr& contact, const std::string& groupName);
    ~CContactAlertSetDlg() override;

    // The enabled states after a change of a check box.
    void UpdateControls();

    const ContactPtr& GetContact() const { return m_Contact; }
    const std::string& GetGroupName() const { return m_GroupName; }
    // The sound file's full path as the label holds it.
    wxString GetSoundPath() const;

private:
    wxCheckBox* CheckBox(int id) const;
    wxRadioButton* RadioButton(int id) const;
    void OnCheck(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);

    ContactPtr m_Contact;
    std::string m_GroupName;
};

// The account's registered settings window of the contact, or null.
CContactAlertSetDlg* FindContactAlertSetDlg(std::int32_t accountId, std::int32_t contactId);

// Opens the settings window of the contact (raising, and restoring when iconised, a registered
// one) or, with a null contact or the tree's record of a group, a new one for the group.
void ShowContactAlertSetDlg(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                            const std::string& groupName);
