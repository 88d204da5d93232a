#pragma once
// CUserDisplayDlg ("_UserDisplay"): a search results window, listing the users a user search
// (request 1074) or the chatty-users request (1073) returns; every search opens a new one, and
// there is no registry. The list's request (CUserDisplayExchange) is handed over by whoever
// started it; rows appear as records arrive and the list ends when the server closes.
//
// From a row the user sends a message or views the directory information (at once for a user
// the contact list holds, a temporary contact included; otherwise request 1120 first makes the
// user a temporary contact, CContactInfoExchange), or adds the user (CAddToGroupDlg, then request
// 1090, CAddContactExchange). Conversations and the directory viewer open through
// CContactWindowServices. While a 1090 or 1120 runs, the list and its buttons are disabled.
// Boxes go through ShowErrorMessage and CUserSearchEnvironment. Main thread only.
#include "contacts/AddContactExchange.h"
#include "contacts/ContactInfoExchange.h"
#include "contacts/ContactListRecords.h"
#include "contacts/UserDisplayRows.h"
#include "core/PersistentFrame.h"
#include "session/Contact.h"

#include <wx/iconbndl.h>

#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CUserDisplayExchange;
class wxButton;
class wxListCtrl;
class wxListEvent;

class CUserDisplayDlg : public CPersistentFrame
{
public:
    // What a row's user is fetched for, when request 1120 must run first.
    enum EAction
    {
        ACTION_CONVERSATION = 0,
        ACTION_DIRECTORY = 1
    };

    // Shows the window; the title gets the account suffix. capNote: the note that results can
    // be capped (searches).
    CUserDisplayDlg(CClientCore* client, wxWindow* parent, const wxString& title, const wxIconBundle& icons,
                    bool capNote);
    ~CUserDisplayDlg() override;

    // The list's request. Null, or one that is not running: nothing could be started, which the
    // user is told; the window stays empty.
    void SetRequest(std::unique_ptr<CUserDisplayExchange> request);

    wxListCtrl* GetList() const { return m_List; }
    wxButton* GetDirectoryButton() const { return m_DirectoryButton; }
    wxButton* GetAddButton() const { return m_AddButton; }
    wxButton* GetSendButton() const { return m_SendButton; }
    wxString GetStatus() const;
    // The record of a row (in the list's present order), or null.
    const UserDirectoryRecord* GetRowRecord(long row) const;
    UserDisplayRows::CSortState GetSortState() const { return m_Sort; }
    // The header picture of a column: 0 ascending, 1 descending, -1 none.
    int GetColumnImage(int column) const;
    // The list is still coming, or a 1090 or 1120 runs.
    bool IsBusy() const;

    void OnColumnClick(int column);

private:
    void EnableButtons(bool enable);
    void EnableAll(bool enable);
    const UserDirectoryRecord* SelectedRecord() const;
    void AppendRow(std::unique_ptr<UserDirectoryRecord> record);
    void OnListEnded();
    void SetColumnImages();

    void OnSelected(wxListEvent& event);
    void OnDeselected(wxListEvent& event);
    void OnColumnClickEvent(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnViewDirectoryInfo(wxCommandEvent& event);
    void OnSendMessage(wxCommandEvent& event);
    void OnAddContact(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // Opens the conversation or the directory information of the selected row's user.
    void Act(EAction action);
    void Open(const ContactPtr& contact, EAction action);
    void OnInfoResult(const CContactInfoExchange::CResult& result);
    void OnAddResult(const CAddContactExchange::CResult& result);
    void SetStatus(const wxString& text);

    CClientCore* m_Client;
    wxListCtrl* m_List = nullptr;
    wxButton* m_DirectoryButton = nullptr;
    wxButton* m_AddButton = nullptr;
    wxButton* m_SendButton = nullptr;
    std::unique_ptr<CUserDisplayExchange> m_ListRequest;
    std::unique_ptr<CContactInfoExchange> m_InfoRequest;
    std::unique_ptr<CAddContactExchange> m_AddRequest;
    EAction m_InfoAction = ACTION_CONVERSATION;
    // The username of the row a 1090 or 1120 is about.
    std::string m_Name;
    std::string m_GroupName;
    std::int32_t m_GroupIndex = 0;
    // The rows' records; each row's data points to its own.
    std::vector<std::unique_ptr<UserDirectoryRecord>> m_Records;
    UserDisplayRows::CSortState m_Sort;
};

// A "Chatty Users" results window with request 1073 under way (or the box that none could start).
CUserDisplayDlg* ShowChattyUsers(CClientCore& account, wxWindow* parent);
