#pragma once
// CPreferencesDlg ("_Preferences"): the Preferences window of one logged-in account. A tree of
// page names on the left; beside it the host panel, in which the page of the selected name is
// built by its controller (CPreferencesPage, found in the page table). At most one per account.
//
// Leaving a page (another tree item, an import, closing) deletes its controller, which writes its
// controls into the account's preference groups; a page may refuse to be left, which keeps the
// selection, keeps the window open on a close that can be vetoed, and stops an export or import.
// Closing saves the account's settings and brings the windows that depend on the pages opened up
// to date. ClosePreferencesDlg (log-off) closes it whatever the page says.
//
// The window belongs to the account's main window (a conversation that asked for it may close
// first). It keeps the account: the main window closes it before the account goes. Main thread only.

#include "core/PersistentFrame.h"
#include "preferences/PreferencesTransfer.h"

#include <wx/treebase.h>

#include <cstdint>
#include <memory>

class CClientCore;
class CPreferencesPage;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxSizer;
class wxTreeCtrl;
class wxTreeEvent;

class CPreferencesDlg : public CPersistentFrame
{
public:
    // Use ShowPreferencesDlg.
    CPreferencesDlg(CClientCore& account, wxWindow* parent);
    ~CPreferencesDlg() override;
    // The page commits, the account saves and the window leaves the registry at once.
    bool Destroy() override;

    static CPreferencesDlg* Find(std::int32_t accountId);

    // Closes without asking the page whether it may be left.
    void CloseAndDestroy();

    wxTreeCtrl* GetTree() const { return m_Tree; }
    wxButton* GetUndoButton() const;
    wxButton* GetRestoreDefaultsButton() const;
    wxWindow* GetHostPanel() const { return m_Host; }
    CPreferencesPage* GetCurrentPage() const { return m_CurrentPage.get(); }
    wxTreeItemId GetClientItem() const { return m_ClientItem; }
    wxTreeItemId GetAwayItem() const { return m_AwayItem; }
    wxTreeItemId GetContactIconsItem() const { return m_ContactIconsItem; }
    // The tree item of a page name, or an invalid one.
    wxTreeItemId FindItem(const wxString& text) const;
    // The page name of the selected item (empty when none).
    wxString GetSelectedPageName() const;

    // The export and the four imports, after their file choosers.
    void Export();
    void Import(EPreferencesImport kind);

private:
    void BuildTree();
    void ShowPage(const wxString& name);
    void RemoveCurrentPage();
    // Grows the window until the host panel holds its page; it never shrinks.
    void GrowToHoldPage();
    // What closing does (commit, save, refresh), once.
    void Finish();

    void OnClose(wxCloseEvent& event);
    void OnTreeSelChanging(wxTreeEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnTreeBeginLabelEdit(wxTreeEvent& event);
    void OnUndoChanges(wxCommandEvent& event);
    void OnRestoreDefaults(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnImportPreferences(wxCommandEvent& event);
    void OnImportAwayMessages(wxCommandEvent& event);
    void OnImportMacros(wxCommandEvent& event);
    void OnImportFontSettings(wxCommandEvent& event);

    CClientCore* m_Account;
    std::unique_ptr<CPreferencesPage> m_CurrentPage;
    wxSizer* m_TopSizer = nullptr;
    wxWindow* m_Panel = nullptr;
    wxWindow* m_Host = nullptr;
    wxTreeCtrl* m_Tree = nullptr;
    wxTreeItemId m_ClientItem;
    wxTreeItemId m_AwayItem;
    wxTreeItemId m_ContactIconsItem;
    bool m_ThemesPageOpened = false;
    bool m_ContactListPageOpened = false;
    bool m_Finished = false;
};

// The account's window, shown, restored and raised (made when it has none); null without an
// account. Its parent is the account's main window whatever window asked.
CPreferencesDlg* ShowPreferencesDlg(CClientCore* account, wxWindow* parent);
// The same, at the "Away / Idle" page.
CPreferencesDlg* ShowAwayPreferences(CClientCore* account, wxWindow* parent);
// The same, at the "Contact Icons" page when the account has it (else on the page it showed).
CPreferencesDlg* ShowContactIconPreferences(CClientCore* account, wxWindow* parent);
// Closes the account's window, if open, whatever its page says; while a box is open, once it
// has returned (see CModalWindows::RunWhenNoBoxOpen).
void ClosePreferencesDlg(CClientCore* account);

// To the account's main window, when it has one: EVT_CONTACT_LIST_REFRESH (the contact tree takes
// the theme's pictures again) / EVT_CONTACT_FILTER (the contact list's display options).
void PostPreferencesChanged(CClientCore& account);
void PostShowPreferences(CClientCore& account);

// Fills the doors of the main window, the tray, the event log and the conversations. Main
// thread, at start-up.
void InstallPreferencesWindow();
