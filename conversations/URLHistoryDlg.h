#pragma once
// CURLHistoryDlg: the URL History window of one account (position key "_URLHistory"). It lists
// the account's URL history (URLHistory.h) filtered by the search row (URLHistoryRules.h), sorted
// by a header click, and lets the user open a URL (through core/UrlOpener.h, so only http,
// https, ftp, mailto and "www." links open), copy it, change its comment, edit it in place or
// delete it. Each row's data is its record's id in the account's list, never the record itself:
// a message that brings URLs may trim the list while the window is open, and the rows of the
// records that went leave the list at once.
//
// One window per account, registered under the account's user id. Changes reach the file when
// the window goes (or at the next save after a new URL arrives). The window lives no longer than
// its account: ShowURLHistory makes it a child of the account's main window. Dialogs and the row
// menu go through LogWindowPrompts.h. Main thread only.

#include "conversations/URLHistoryRules.h"
#include "conversations/URLList.h"
#include "core/PersistentFrame.h"

#include <string>

class CClientCore;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

class CURLHistoryDlg : public CPersistentFrame, private CURLListObserver
{
public:
    CURLHistoryDlg(CClientCore& client, wxWindow* parent, const std::string& searchText);
    ~CURLHistoryDlg() override;
    // Leaves the registry at once, so a ShowURLHistory before the deletion makes a new window.
    bool Destroy() override;

    // The account's open window, or null.
    static CURLHistoryDlg* Find(std::int32_t accountId);

    // Puts the text into the search box and lists what it finds.
    void SetSearchText(const std::string& text);
    void RefreshList();
    void DeleteSelected();

    wxListCtrl* GetList() const { return m_List; }
    const URLSortState& GetSortState() const { return m_SortState; }
    bool IsEditingLabel() const { return m_EditingLabel; }

private:
    CURLList* GetURLList() const;
    // The record of a row; null when it went.
    CURLRecord* RecordOf(long row) const;
    void OnURLRecordsRemoved(const std::vector<URLRecordId>& ids) override;
    CURLSearch ReadSearch() const;
    long GetSelectedRow() const;
    void Sort();
    void UpdateColumnImages();
    void Unregister();

    void OnSearchChanged(wxCommandEvent& event);
    void OnAllClicked(wxCommandEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnItemRightClick(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnBeginLabelEdit(wxListEvent& event);
    void OnEndLabelEdit(wxListEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnEditComment(wxCommandEvent& event);
    void OnEditURL(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnCopyURL(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    CClientCore& m_Account;
    wxTextCtrl* m_Search = nullptr;
    wxCheckBox* m_All = nullptr;
    wxCheckBox* m_Comment = nullptr;
    wxCheckBox* m_URL = nullptr;
    wxCheckBox* m_Sender = nullptr;
    wxListCtrl* m_List = nullptr;
    URLSortState m_SortState;
    bool m_EditingLabel = false;

    wxDECLARE_EVENT_TABLE();
};

// Shows the account's URL History window with the search text, making it when there is none;
// restores and raises it. Returns the window.
CURLHistoryDlg* ShowURLHistory(CClientCore& client, wxWindow* parent, const std::string& searchText);
