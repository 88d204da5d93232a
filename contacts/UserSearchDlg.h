#pragma once
// CUserSearchDlg: the "User Search" window of one account. The user fills some of six fields and
// searches: request 1074 goes out with the criteria (CUserDisplayExchange), and once they are
// written the exchange is handed to a new search results window (CUserDisplayDlg, parented like
// this window) that reads the users; this window is ready for the next search at once, and
// closing it leaves the results window alone. At most one per account (ShowUserSearchDlg).
// Boxes go through ShowErrorMessage. Main thread only.
#include "contacts/UserDisplayDlg.h"
#include "contacts/UserSearchCriteria.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <array>
#include <cstdint>
#include <memory>

class CClientCore;
class CUserDisplayExchange;
class wxButton;
class wxTextCtrl;

class CUserSearchDlg : public wxFrame
{
public:
    CUserSearchDlg(CClientCore* client, wxWindow* parent);
    ~CUserSearchDlg() override;

    static CUserSearchDlg* Find(const CClientCore* account);

    wxTextCtrl* GetField(UserSearchCriteria::ESearchField field) const { return m_Fields[field]; }
    wxButton* GetSearchButton() const { return m_SearchButton; }
    bool IsSearching() const;
    // The results window the last search opened, while it exists.
    CUserDisplayDlg* GetLastResults() const { return m_LastResults.get(); }

private:
    void UpdateSearchButton(wxCommandEvent& event);
    void OnSearch(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnCriteriaSent();
    void OnLostBeforeCriteria();
    UserSearchCriteria::CSearchFields ReadFields() const;

    CClientCore* m_Client;
    // The account may be gone by the time a parent destroys this window.
    std::int32_t m_AccountId;
    std::unique_ptr<CUserDisplayExchange> m_Request;
    std::array<wxTextCtrl*, UserSearchCriteria::SearchFieldCount> m_Fields{};
    wxButton* m_SearchButton = nullptr;
    wxWeakRef<CUserDisplayDlg> m_LastResults;
};

// Shows the account's window (made when it has none), restored and raised; nothing without an
// account.
void ShowUserSearchDlg(CClientCore* client, wxWindow* parent);
