#pragma once
// CBuddyListDlg: the main window of one logged-in account ("_ContactList"): the contact tree
// under an optional search bar, the menus, tool bar, status bar and tray icon through which the
// user changes his own presence, and log-off and exit.
//
// The login window opens it once a login succeeds (attached or detached); it lives until the
// session reports the log-off (EVT_SESSION_LOGGED_OFF), and its destruction ends the account:
// the session is unregistered and deleted and the account data with it. Closing never destroys
// it; it hides, goes to the tray or is iconised.
//
// Presence commands: while attached the window locks itself (tree and menus) and posts the
// command to the session, whose answer unlocks it; while detached the state changes at once.
// The login and log-off sequences run through the pending action: the step to take when the
// contact-list fetch or upload under way ends (EVT_CONTACT_LIST_UPLOADED or _FAILED).
//
// The window keeps the account registered with the installation's routing server, if it names
// one (CRoutingServerLink): at the start, on EVT_MAIN_REFRESH, and after "&Refresh Statuses" when
// the last connection had been answered and has since dropped.
//
// What the window asks of later folders goes through CContactWindowServices; what tests replace
// (the session's door, the tray, the login window, information boxes) through
// CMainWindowEnvironment. Main thread only.
#include "contacts/BuddyListCtrl.h"
#include "contacts/RoutingServerLink.h"
#include "core/PersistentFrame.h"
#include "session/TrayIcon.h"

#include <wx/event.h>

#include <functional>
#include <memory>
#include <vector>

class CBuddyListStatusBar;
class CClientCore;
class CContactListEditor;
class wxMenu;
class wxMenuEvent;
class wxPanel;
class wxTextCtrl;

struct CMainWindowEnvironment
{
    // A message box with the information icon (the error boxes go through ShowErrorMessage).
    // Null: wxMessageBox.
    std::function<void(wxWindow* parent, const wxString& caption, const wxString& text)> m_ShowInformation;
    // An event to the account's session. Null: PostToSession.
    std::function<void(CClientCore& account, wxEventType type)> m_PostToSession;
    // The account's tray icon. Null: MakeTrayIcon.
    std::function<TrayIconPtr(CClientCore& account, wxTopLevelWindow* window, CTrayIconServices services)>
        m_MakeTrayIcon;
    // Whether the tray icon shows in a working tray. Null: IsIconInstalled.
    std::function<bool(const CTrayIcon& icon)> m_IsTrayWorking;
    // The login window, shown (created when absent). Null: ShowLoginFrame.
    std::function<wxWindow*()> m_ShowLoginWindow;
    // Whether a folder exists. Null: wxDirExists.
    std::function<bool(const wxString& path)> m_DirectoryExists;
    // The routing-server connection's resolver and time-out.
    CRoutingServerLink::CEnvironment m_Routing;
};

CMainWindowEnvironment& MainWindowEnvironment();

class CBuddyListDlg : public CPersistentFrame
{
public:
    static constexpr int MinimumWidth = 172;
    static constexpr int MinimumHeight = 220;
    // Wide enough for the status bar's texts beside its state picture.
    static constexpr int StartWidth = 240;
    static constexpr int StartHeight = 380;
    static constexpr int SearchCharacters = 31;

    // The account belongs to its session (registered), which the destructor deletes with it.
    explicit CBuddyListDlg(CClientCore* client);
    ~CBuddyListDlg() override;

    CClientCore* GetClient() const { return m_Client; }
    CBuddyListCtrl* GetBuddyListCtrl() const { return m_Tree; }
    CContactListEditor* GetContactListEditor() const;
    CBuddyListStatusBar* GetBuddyStatusBar() const { return m_StatusBar; }
    CTrayIcon* GetTrayIcon() const { return m_TrayIcon.get(); }
    // The search box, or null while "DisplaySearch" is off.
    wxTextCtrl* GetSearchBox() const;
    bool IsContactListEnabled() const;
    wxMenu* BuildContactMenu(std::vector<ContactPtr>& records, int firstId, bool useFilter = true) const;
    // Ticks and enables the status items of the menu (the Status menu or the tray's) and
    // rebuilds its Away submenu.
    void UpdateStatusMenu(wxMenu& menu);
    void SaveState();
    // The desktop session ends: windows closed, detached, the list stamped.
    void PrepareShutdown();
    void StartContactListFetch();
    void LockControls();
    void UnlockControls();
    void RefreshPresenceDisplay();
    void RefreshMenus();
    // The account's logged-off handling (also run directly at the end of the desktop session):
    // the windows close and the main window goes, once no box of the account's windows is open.
    void FinishLogOff();
    // Connects to the routing server unless a connection exists or the settings name none.
    void ConnectRoutingServer();
    const CRoutingServerLink& GetRoutingLink() const { return *m_Routing; }

    wxEventType GetPendingAction() const { return m_PendingAction; }
    bool IsShuttingDown() const { return m_ShuttingDown; }
    bool IsTrayWorking() const;
    // Tests: a menu command as the menus, tool bar and tray send it.
    void RunCommand(int id, bool checked = false);
    // Tests and the tool bar: the Away submenu as it would pop up (the caller owns it).
    wxMenu* BuildAwayPopup();

    // The account's main window, or null.
    static CBuddyListDlg* Find(const CClientCore* account);

private:
    // The tree and the first four menus.
    void EnableControls(bool enable);
    void BuildSearchBar();
    void RemoveSearchBar();
    void RebuildToolBar();
    void UpdateToolBarState();
    void BuildAwayMenu(wxMenu& away);
    void SyncDisplayChecks();
    void PostToSession(wxEventType type);
    void ShowStatus(const wxString& text);
    void MakeTray();
    void ShowMinorUpdate();
    void CheckForNewVersion();
    void OpenFolder(const wxString& path);
    // Conference, preference and voice windows closed, the controls locked (once no box is open).
    void CloseSessionWindows();
    // What FinishLogOff does once no box of the account's windows is open.
    void TearDownAccount();
    CContactListController* GetController() const;
    // The list into the account's settings (nothing without a tree or settings).
    void SaveContactList();

    // Presence commands.
    void OnM_Online();
    void GoAway();
    // "&Detached": leaves the server, or goes back to it while detached; the reconnect timer's
    // command only ever goes back.
    void OnDetachedCommand(bool fromReconnectTimer);
    void OnInvisibleCommand();
    void OnChattyCommand();
    void OnSavedAway(int id);
    void LogOff();
    void RunPendingAction();

    void OnMenu(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSearchText(wxCommandEvent& event);
    void OnSearchEnter(wxCommandEvent& event);
    void OnStatusText(wxCommandEvent& event);
    void OnLoggedIn(wxCommandEvent& event);
    void OnUploadEnded(wxCommandEvent& event);
    void OnFetchFailed(wxCommandEvent& event);
    void OnGetOnlineContacts(wxCommandEvent& event);
    void OnOnlineContactsDone(wxCommandEvent& event);
    void OnOnlineContactsLost(wxCommandEvent& event);
    void OnServerNotify(wxCommandEvent& event);
    void OnAwayOrAvailableSet(wxCommandEvent& event);
    void OnInvisibleChanged(wxCommandEvent& event);
    void OnChattyChanged(wxCommandEvent& event);
    void OnAwayMessagesChanged(wxCommandEvent& event);
    void OnDetached(wxCommandEvent& event);
    void OnConnectFailed(wxCommandEvent& event);
    void OnConnectGaveUp(wxCommandEvent& event);
    void OnLoggedOff(wxCommandEvent& event);
    void OnIdleOut(wxCommandEvent& event);
    void OnIdleReturn(wxCommandEvent& event);
    void OnWindowOpened(wxCommandEvent& event);
    void OnWindowNotify(wxCommandEvent& event);
    void OnCloseAllConversations(wxCommandEvent& event);
    void OnContactListRefresh(wxCommandEvent& event);
    void OnContactFilter(wxCommandEvent& event);
    void OnMainRefresh(wxCommandEvent& event);
    // While the forced-refresh flag is set: a new LAN address and a new routing connection when
    // the last one had been answered and has dropped.
    void RefreshRoutingRegistration();
    void ShowNoticePopup(const ContactPtr& contact, int alertIndex, const wxString& text);

    CClientCore* m_Client;
    wxPanel* m_Panel = nullptr;
    CBuddyListCtrl* m_Tree = nullptr;
    TrayIconPtr m_TrayIcon;
    bool m_ShuttingDown = false;
    // Set once the account starts logging off, for good: nothing brings it back online.
    bool m_LoggingOff = false;
    wxEventType m_PendingAction = 0;
    bool m_ContactListError = false;
    CBuddyListStatusBar* m_StatusBar = nullptr;
    std::unique_ptr<CRoutingServerLink> m_Routing;
};

// The contact tree's editing interface of the account's main window, or null without one.
CContactListEditor* GetSessionContactTree(const CClientCore* account);

// Fills the seams the main window closes: the login window opens and shows it, the tray icon is
// made with it, the desktop session's end goes through it. At start-up, before any login.
void InstallContactListWindows();
