#pragma once
// CAddContactDlg: the "Add Contact / Group" window of one account. The user types a username,
// picks a group (or makes a new one on the way) and adds the user: on the server through
// request 1090 (CAddContactExchange) and locally through the account's CContactListEditor. It
// also opens the "User Search" window and the chatty users' list. At most one per account
// (ShowAddContactDlg); it enters its registry when made and leaves it in its destructor.
//
// Texts go to its status bar (a CBuddyListStatusBar without state picture): after an add, or for
// a name already listed, a click on the bar opens the conversation with that contact. Prompts and
// boxes go through CUserSearchEnvironment. Main thread only.
#include "contacts/AddContactExchange.h"

#include <wx/frame.h>

#include <cstdint>
#include <memory>

class CBuddyListStatusBar;
class CClientCore;
class CContactListEditor;
class wxButton;
class wxChoice;
class wxTextCtrl;

class CAddContactDlg : public wxFrame
{
public:
    // The editor is the account's contact-list controller, the main window's tree's
    // (FindContactListController); without one no contact or group can be added.
    CAddContactDlg(CContactListEditor* editor, CClientCore* client, wxWindow* parent);
    ~CAddContactDlg() override;

    // The account's window, or null.
    static CAddContactDlg* Find(const CClientCore* account);

    // Group names in list order, then "Add New Group..."; the first group selected.
    void FillGroupChoice();

    wxTextCtrl* GetUsernameField() const { return m_UsernameField; }
    wxChoice* GetGroupChoice() const { return m_GroupChoice; }
    wxButton* GetAddButton() const { return m_AddButton; }
    wxButton* GetCloseButton() const { return m_CloseButton; }
    CBuddyListStatusBar* GetBuddyStatusBar() const { return m_StatusBar; }
    wxString GetStatus() const;
    bool IsAdding() const;

private:
    void OnUsernameChanged(wxCommandEvent& event);
    void OnGroupSelected(wxCommandEvent& event);
    void OnAddContact(wxCommandEvent& event);
    void OnUserSearch(wxCommandEvent& event);
    void OnChattyUsers(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnAddResult(const CAddContactExchange::CResult& result);

    void SetStatus(const wxString& text);
    // The username field, "&Add Contact", "&Close" and the group choice.
    void EnableInputs(bool enable);

    CContactListEditor* m_Editor;
    CClientCore* m_Client;
    // The account may be gone by the time a parent destroys this window.
    std::int32_t m_AccountId;
    // The name as typed, and as sent (blanks taken out).
    wxString m_Username;
    std::unique_ptr<CAddContactExchange> m_Exchange;
    CBuddyListStatusBar* m_StatusBar = nullptr;
    wxTextCtrl* m_UsernameField = nullptr;
    wxChoice* m_GroupChoice = nullptr;
    wxButton* m_AddButton = nullptr;
    wxButton* m_CloseButton = nullptr;
    bool m_SuppressTextEvents = false;
};

// Shows the account's window (made when it has none), restored and raised; nothing without an
// account.
void ShowAddContactDlg(CContactListEditor* editor, CClientCore* client, wxWindow* parent);
