#pragma once
// CLogDisplayDlg: the "Log Display / Search" window (position key "_LogDisplay"). It holds the
// controls and nothing else: CLogViewerController does the scanning, loading and searching,
// tells the window what to show through CLogViewerView, and hears of the user's actions from the
// handlers here. Several may be open at once, for one account or several.
//
// The window lives no longer than its account: ShowLogViewer makes it a child of the account's
// main window. A close is refused while the controller is busy (a scan, a load, a tree search);
// a close that cannot be refused destroys the controller first, which detaches the scan thread
// and stops the loading steps. Dialogs go through LogWindowPrompts.h. Main thread only.

#include "conversations/LogViewerController.h"
#include "core/PersistentFrame.h"

#include <wx/textctrl.h>
#include <wx/treebase.h>

#include <memory>
#include <string>
#include <unordered_map>

class CChatTextCtrl;
class CClientCore;
class CLogProgress;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;
class wxTextUrlEvent;
class wxTreeCtrl;
class wxTreeEvent;

class CLogDisplayDlg : public CPersistentFrame, private CLogViewerView
{
public:
    // Builds and shows the window, then starts the first scan (for the contact alias, when given).
    CLogDisplayDlg(CClientCore& client, wxWindow* parent, const std::string& contactAlias);
    ~CLogDisplayDlg() override;

    CLogViewerController& GetController() { return *m_Controller; }
    wxTreeCtrl* GetTree() const { return m_Tree; }
    CChatTextCtrl* GetText() const { return m_Text; }
    // The tree item of a node of the controller's tree (the root for kRootId); invalid when none.
    wxTreeItemId FindItem(int nodeId) const;

private:
    // CLogViewerView.
    void ShowBar(const CLogSearchBar& bar) override;
    void ShowTree(const CLogViewerTree& tree) override;
    void SelectNode(int id) override;
    void SetStatus(const std::string& text) override;
    void ShowMessage(const std::string& caption, const std::string& text, bool error) override;
    void ClearText() override;
    void AppendText(const std::string& text, ELogTextStyle style) override;
    void ColourText(std::size_t start, std::size_t length, bool highlight) override;
    void ShowTextPosition(std::size_t position) override;
    void ScrollTextToEnd() override;
    void FocusSearchText() override;
    void BeginProgress(int maximum) override;
    bool StepProgress(int value) override;
    void EndProgress() override;

    void OnClose(wxCloseEvent& event);
    void OnCloseMenu(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnSaveCurrent(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnUpdateCopy(wxUpdateUIEvent& event);
    void OnLogType(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnSearchText(wxCommandEvent& event);
    void OnUserText(wxCommandEvent& event);
    void OnWithUser(wxCommandEvent& event);
    void OnSearch(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnFilterByDate(wxCommandEvent& event);
    void OnDateMode(wxCommandEvent& event);
    void OnDateButton(wxCommandEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnTextURL(wxTextUrlEvent& event);

    wxTextAttr StyleOf(ELogTextStyle style) const;

    CClientCore& m_Account;
    wxTreeCtrl* m_Tree = nullptr;
    CChatTextCtrl* m_Text = nullptr;
    wxTextCtrl* m_SearchText = nullptr;
    wxTextCtrl* m_UserText = nullptr;
    wxCheckBox* m_WithUser = nullptr;
    wxCheckBox* m_FilterByDate = nullptr;
    wxChoice* m_DateMode = nullptr;
    wxButton* m_Date1 = nullptr;
    wxButton* m_Date2 = nullptr;
    std::unordered_map<int, wxTreeItemId> m_Items;
    // Set while the window changes the tree's selection itself.
    bool m_SelectGuard = false;
    // The search text had the focus when a search disabled it.
    bool m_RefocusSearch = false;
    std::unique_ptr<CLogProgress> m_Progress;
    std::unique_ptr<CLogViewerController> m_Controller;

    wxDECLARE_EVENT_TABLE();
};

// Opens a new log viewer for the account, narrowed to the contact alias (empty: all logs).
CLogDisplayDlg* ShowLogViewer(CClientCore& client, wxWindow* parent, const std::string& contactAlias);
