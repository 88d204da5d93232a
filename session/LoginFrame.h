#pragma once
// The login window: one per program (ShowLoginFrame), created at start-up and shown again after a
// log-off and from the tray. It keeps the list of users who logged in here, completes names,
// can remember passwords (in the desktop's secret store, CSecretStore) and log in automatically
// at start-up, and offers detached login after checking the password against the stored
// verifier (LoginWindowRules.h).
//
// A login: CLoginThread makes the session and posts EVT_LOGIN_CONNECT / EVT_LOGIN_DETACHED with
// it as payload; the window keeps it as the pending session (owned), asks it to connect and waits
// for EVT_LOGGED_IN or EVT_CONNECT_FAILED. On failure the pending session is deleted (its
// requests are closed first, so no socket event reaches it afterwards); on success the session
// is handed to the registry and the main window (CLoginFrameServices::m_OpenMainWindow).
//
// Settings: the root group of the program's store ("_UserList", "_IDList", "LastLoginUser",
// "ConnectAutomatically", "InvisibleAutomatically", "LoginX", "LoginY").

#include "core/PopupWatch.h"
#include "session/ClientCore.h"

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <string>

class CLoginTrayIcon;
class CServerSession;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxConfigBase;
class wxDialUpEvent;
class wxTextCtrl;

// What the login window needs from later subsystems and what tests replace.
struct CLoginFrameServices
{
    // Opens the account's main window for the session (already registered); the login window
    // closes. Null: no window opens (tests of the login window alone).
    std::function<void(CServerSession& session)> m_OpenMainWindow;
    // Brings a logged-in account's main window forward.
    std::function<void(CClientCore& account)> m_ShowMainWindow;
    // Starts UPnP port mapping for the account (the peer folder installs it). knownWorldAddress:
    // "Do not use UPnP if my world IP is" ("UPnPWorldIP"); no mapping while the server sees the
    // account there.
    std::function<void(CClientCore& account, const std::string& knownWorldAddress)> m_StartUPnP;
    // Asks for the password of a detached login; empty: cancelled. Null: a password entry box.
    std::function<wxString(wxWindow* parent)> m_AskVerifyPassword;
    // Opens the Server Setup dialog modally. Null: the built-in dialog.
    std::function<void(wxWindow* parent)> m_ShowServerSetup;
    // Shows the Server Unreachable dialog modally. Null: the built-in dialog.
    std::function<void(wxWindow* parent)> m_ShowServerUnreachable;
    // Whether the desktop offers a tray. Null: the class library's answer (tests without a tray
    // host say yes to see the icon's menus and tooltips).
    std::function<bool()> m_IsTrayAvailable;
    // Handed to every login thread (tests point it at the test server).
    CClientCoreEnvironment m_Environment;
};

CLoginFrameServices& GetLoginFrameServices();

// The login window's entry of a user in the settings (root group): salted verifiers of the
// password in "_UserList" and "_IDList" and the password in the secret store; an empty password
// forgets it (empty entries). False when the secret store could not keep the password.
bool StoreLoginUserEntry(wxConfigBase& config, const std::string& username, const std::string& password,
                         std::int32_t userId);
// Forgets a remembered user: the entries in "_UserList" and "_IDList" (each group goes when it
// becomes empty), the password in the secret store (both know the name without case), and the
// automatic login and the last login's name where they name that user. Says what could not be
// done.
struct CForgottenUser
{
    bool m_PasswordRemoved = true; // the secret store let the password go
    bool m_SettingsWritten = true; // the settings were written without the entries
};
CForgottenUser ForgetLoginUser(wxConfigBase& config, const std::string& username);
// After a password change: where the login window remembers the user (an entry of more than one
// character in "_UserList", name compared without case), its entry takes the new password.
// False when the secret store could not keep it; true also when nothing is remembered.
bool UpdateRememberedPassword(const std::string& username, const std::string& password, std::int32_t userId);

class CLoginFrame : public wxFrame
{
public:
    explicit CLoginFrame(bool atStartup);
    ~CLoginFrame() override;

    // True when the window was created while the program was starting.
    bool IsAtStartup() const { return m_AtStartup; }
    // Writes the window's position to the settings store.
    void SaveState();
    // The window's share of the dial-up connected and disconnected events.
    void OnDialUpEvent(wxDialUpEvent& event);
    // Fills the user-name box from the stored users (and logs in automatically at start-up).
    void LoadUserList(bool atStartup);

    bool HasPendingSession() const { return m_PendingSession != nullptr; }
    // A login thread runs or a session is pending.
    bool IsLoginUnderWay() const { return m_PendingSession != nullptr || m_LoginStarting; }
    CLoginTrayIcon* GetTrayIcon() const { return m_TrayIcon; }
    wxComboBox* GetUsernameBox() const { return m_UsernameBox; }
    wxTextCtrl* GetPasswordField() const { return m_PasswordField; }
    wxButton* GetLogInButton() const { return m_LogInButton; }
    wxCheckBox* GetRememberBox() const { return m_RememberBox; }
    wxCheckBox* GetAutomaticBox() const { return m_AutomaticBox; }
    wxCheckBox* GetInvisibleBox() const { return m_InvisibleBox; }
    wxCheckBox* GetDetachedBox() const { return m_DetachedBox; }
    wxTextCtrl* GetNetworkField() const { return m_NetworkField; }
    // Starts a login as the Log In button does.
    void StartLogin();

private:
    void OnLogin(wxCommandEvent& event);
    void OnSetup(wxCommandEvent& event);
    void OnUsernameChanged(wxCommandEvent& event);
    void OnPasswordChanged(wxCommandEvent& event);
    void OnRememberClicked(wxCommandEvent& event);
    void OnAutomaticClicked(wxCommandEvent& event);
    void OnInvisibleClicked(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnShowWindow(wxCommandEvent& event);
    void OnLoginConnect(wxCommandEvent& event);
    void OnLoginDetached(wxCommandEvent& event);
    void OnLoggedIn(wxCommandEvent& event);
    void OnConnectFailed(wxCommandEvent& event);
    void OnStatusText(wxCommandEvent& event);
    void OnContactListError(wxCommandEvent& event);

    wxConfigBase* Config() const;
    std::string Username() const;
    std::string Password() const;
    // The remembered password of the user (and the option boxes set to match).
    std::string FetchRememberedPassword(const std::string& username);
    void StoreUserEntry(const std::string& username, const std::string& password, std::int32_t userId);
    void ClearAutomaticLogin();
    void ResetLoginOptions();
    void RefreshLogInButton();
    void EnableLoginControls(bool enable);
    void DetachedLogin();
    void StartLoginThread(bool connect);
    void StartUPnP(CClientCore& account);
    void OpenMainWindow();
    std::vector<std::string> KnownUsers() const;

    bool m_AtStartup;
    CLoginTrayIcon* m_TrayIcon = nullptr;
    std::unique_ptr<CServerSession> m_PendingSession;
    // A login thread runs and has not yet handed over its session.
    bool m_LoginStarting = false;
    bool m_Loading = false;
    bool m_SelectionMade = false;
    bool m_NetworkRowShown = false;
    bool m_SavedChecks[4] = {false, false, false, false};
    std::string m_Username;
    int m_LastKey = 0;
    // Escape that closes a menu or the user-name list must not also close the window, which
    // would end the program.
    CPopupWatch m_Popups{*this};
    wxConfigBase* m_Config = nullptr;

    wxComboBox* m_UsernameBox = nullptr;
    wxTextCtrl* m_PasswordField = nullptr;
    wxTextCtrl* m_NetworkField = nullptr;
    wxButton* m_LogInButton = nullptr;
    wxButton* m_SetupButton = nullptr;
    wxCheckBox* m_RememberBox = nullptr;
    wxCheckBox* m_AutomaticBox = nullptr;
    wxCheckBox* m_InvisibleBox = nullptr;
    wxCheckBox* m_DetachedBox = nullptr;
};

// Shows and raises the login window, creating it when absent (then shown only when show is true).
CLoginFrame* ShowLoginFrame(bool atStartup, bool show);
// Saves and destroys the login window when it exists.
void CloseLoginFrame();
// The login window, or null.
CLoginFrame* GetLoginFrame();
// Passes a dial-up event to the login window when it exists.
void LoginFrameDialUpEvent(wxDialUpEvent& event);
