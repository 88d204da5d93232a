/*
 * Runs the login window, from the stored user names to the hand-over to the main window.
 * StartLogin locks the controls and goes through dial-up or the detached check to
 * StartLoginThread; an event then brings a session, which m_PendingSession owns while the login is
 * open. EVT_LOGGED_IN, or a detached login, passes that session to the registry and destroys the
 * window, while EVT_CONNECT_FAILED deletes it and unlocks the controls. m_Loading silences the
 * field handlers while code fills the fields, and m_LoginStarting covers the time before the
 * session arrives.
 */
#include "session/LoginFrame.h"

#include "core/AboutBox.h"
#include "core/BuiltinImages.h"
#include "core/ContentFit.h"
#include "core/ErrorMessage.h"
#include "core/ForwardingComboBox.h"
#include "core/HyperLink.h"
#include "core/InstallationConfig.h"
#include "core/ProductLinks.h"
#include "core/ProgramFolder.h"
#include "core/SecretStore.h"
#include "core/SettingsStore.h"
#include "core/WindowMenu.h"
#include "layouts/SessionLayouts.h"
#include "session/AppServices.h"
#include "session/DialUpDlg.h"
#include "session/LoginKeyQuestion.h"
#include "session/LoginThread.h"
#include "session/LoginTrayIcon.h"
#include "session/LoginWindowRules.h"
#include "session/ServerSession.h"
#include "session/ServerSettings.h"
#include "session/ServerSetupDlg.h"
#include "session/ServerUnreachableDlg.h"
#include "session/SessionEvents.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/dialup.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/valtext.h>

#include <algorithm>

namespace {

// The file behind the program's settings store, as start-up chose it (see ChooseSettingsStore).
std::string CurrentSettingsFilePath()
{
    // The choice in order: the program's own folder when the settings live with the program and
    // that folder is known, else the home settings file when a file is forced, else the user
    // store.
    const CApplicationState& state = GetApplicationState();
    if (state.m_WithProgram && !GetProgramFolder().empty())
        return GetProgramFolder() + "/" + kSettingsFileName;
    return state.m_ForceFile ? GetHomeSettingsFilePath() : GetUserStorePath();
}

// The login window in use, or null. It is cleared as soon as a window starts to close, because
// Destroy only takes effect later and ShowLoginFrame would otherwise raise the dying window.
CLoginFrame* g_LoginFrame = nullptr;

// Maps each user name to a password verifier, or to an empty text when the name is known but its
// password is not remembered. The password itself goes to the secret store.
const char kUserList[] = "/_UserList";
// Maps the same names to a verifier made from password and user id, which the detached login
// checks.
const char kIdList[] = "/_IDList";
const char kDefaultEntry[] = "(Default)";
// The start-up tests find the window by this title.
const char kWindowTitle[] = "Talvera";
const char kVersionText[] = "Talvera IM Version 1.7.3a";
const char kCannotRemember[] =
    "The password cannot be remembered: no secret service answers on this desktop.";

wxWindow* MakeLink(wxWindow* parent, wxWindowID id, const wxString& label, long style, const wxString& name)
{
    return new wxHyperLink(parent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(), wxNullColour,
                           wxNullColour, name);
}

wxComboBox* MakeUserBox(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    return new CForwardComboBox(parent, id, wxString(), wxDefaultPosition, size, wxArrayString(),
                                wxCB_DROPDOWN | wxCB_SORT);
}

// wxConfig takes "/" as a path separator; such a name cannot be a stored user.
bool IsStorableName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != kDefaultEntry;
}

wxString EntryKey(const char* group, const std::string& name)
{
    return wxString(group) + "/" + wxString::FromUTF8(name);
}

// Text that does not begin with a number, such as an empty field, makes std::stol throw and gives
// 0. Digits at the start are enough: "12a" gives 12.
std::int32_t ToNumber(const std::string& text)
{
    try {
        return static_cast<std::int32_t>(std::stol(text));
    } catch (...) {
        return 0;
    }
}

// The network number a login uses: the installation's when it uses one, else 0.
std::int32_t ConfiguredNetwork(const CServerSettings& settings)
{
    return settings.m_UsePrivateGroup ? ToNumber(settings.m_PrivateGroup) : 0;
}

bool InstallationForces()
{
    return GetInstallationConfig().m_Force;
}

// A tray icon only where the application wants one and the desktop has a tray.
bool IsTrayIconUsable()
{
    // An installed hook replaces the desktop's own answer, but neither is asked when the
    // application has the tray icon turned off.
    const auto& available = GetLoginFrameServices().m_IsTrayAvailable;
    return GetApplicationState().m_TrayIconEnabled && (available ? available() : wxTaskBarIcon::IsAvailable());
}

} // namespace

// One set of hooks for the program, made on first use. Where a hook is empty its caller uses the
// built-in dialog or, for UPnP and the opening of the main window, skips the step.
CLoginFrameServices& GetLoginFrameServices()
{
    static CLoginFrameServices services;
    return services;
}

CLoginFrame::CLoginFrame(bool atStartup)
    : wxFrame(nullptr, wxID_ANY, kWindowTitle, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "Talvera")
    , m_AtStartup(atStartup)
    , m_Config(wxConfigBase::Get(false))
{
    // Keys are looked up from the root, and the config object keeps whatever path its last user
    // set.
    if (m_Config)
        m_Config->SetPath("/");
    SetIcons(GetLoginIcons());

    SetMenuBar(LoginMenuBar());
    RemoveHelpDonateItem(GetMenuBar());
    CreateStatusBar();
    SetStatusText(kVersionText);

    auto* panel = new wxPanel(this, wxID_ANY);
    LoginLayout(panel, GetDefaultContactOnlineImage(1), GetLoginBitmap(1), MakeLink, MakeUserBox);
    // The controls are found by id, so LoginLayout must have created each of these before this
    // point.
    m_UsernameBox = wxStaticCast(FindWindow(ID_LOGIN_USERNAME), wxComboBox);
    m_PasswordField = wxStaticCast(FindWindow(ID_LOGIN_PASSWORD), wxTextCtrl);
    // The same limit is applied to a password fetched from the secret store and to the one typed
    // for a detached login, so that all three compare alike.
    m_PasswordField->SetMaxLength(LoginRules::MaxPasswordLength);
    m_NetworkField = wxStaticCast(FindWindow(ID_LOGIN_NETWORK), wxTextCtrl);
    m_LogInButton = wxStaticCast(FindWindow(ID_LOGIN_LOG_IN), wxButton);
    m_SetupButton = wxStaticCast(FindWindow(ID_LOGIN_SETUP), wxButton);
    m_RememberBox = wxStaticCast(FindWindow(ID_LOGIN_REMEMBER), wxCheckBox);
    m_AutomaticBox = wxStaticCast(FindWindow(ID_LOGIN_AUTOMATIC), wxCheckBox);
    m_InvisibleBox = wxStaticCast(FindWindow(ID_LOGIN_INVISIBLE), wxCheckBox);
    m_DetachedBox = wxStaticCast(FindWindow(ID_LOGIN_DETACHED), wxCheckBox);

    const wxString site = GetProductWebSite();
    if (auto* link = wxDynamicCast(FindWindow(ID_LOGIN_HOME_LINK), wxHyperLink))
        link->SetURL(site);
    if (auto* link = wxDynamicCast(FindWindow(ID_LOGIN_SIGN_UP_LINK), wxHyperLink))
        link->SetURL(site + "/register");
    if (auto* link = wxDynamicCast(FindWindow(ID_LOGIN_FORGOT_LINK), wxHyperLink))
        link->SetURL(site + "/reset-password");

    const CServerSettings settings;
    if (settings.m_UsePrivateGroup) {
        FindWindow(ID_LOGIN_SIGN_UP_LINK)->Destroy();
        FindWindow(ID_LOGIN_FORGOT_LINK)->Destroy();
    }
    // Remembered because the row is settled here for the life of the window; OnSetup compares it
    // with the new settings and opens another window when they differ.
    m_NetworkRowShown = settings.m_UsePrivateGroup && settings.m_ShowGroupOnLogin && !InstallationForces();
    if (m_NetworkRowShown) {
        m_NetworkField->SetValidator(wxTextValidator(wxFILTER_DIGITS));
        m_NetworkField->ChangeValue(wxString::FromUTF8(settings.m_PrivateGroup));
    } else {
        FindWindow(ID_LOGIN_NETWORK_LABEL)->Destroy();
        m_NetworkField->Destroy();
        // Null stands for "no such field", and later code tests for it. The detached box below is
        // treated in the same way.
        m_NetworkField = nullptr;
    }
    if (!settings.m_ShowDetachedLogin) {
        m_DetachedBox->Destroy();
        m_DetachedBox = nullptr;
    }

    // Measured only after the unused rows are gone, since the result becomes the window's smallest
    // size.
    panel->GetSizer()->Layout();
    panel->GetSizer()->SetSizeHints(panel);
    Fit();
    // The fields take what the window gains in width; nothing would take more height.
    SetSizeHints(GetSize(), wxSize(-1, GetSize().GetHeight()));
    KeepContentFitted(*this, *panel, true);
    Centre();
    if (m_Config) {
        long x = 0;
        long y = 0;
        const wxSize screen = wxGetDisplaySize();
        // Both coordinates must be stored and fit the present screen, which may be smaller than
        // when they were saved. Otherwise the window stays centred.
        if (m_Config->Read("/LoginX", &x) && m_Config->Read("/LoginY", &y) &&
            LoginRules::IsUsablePosition(x, y, screen.GetWidth(), screen.GetHeight()))
            Move(static_cast<int>(x), static_cast<int>(y));
    }

    if (IsTrayIconUsable())
        m_TrayIcon = new CLoginTrayIcon(this);

    Bind(wxEVT_BUTTON, &CLoginFrame::OnLogin, this, ID_LOGIN_LOG_IN);
    Bind(wxEVT_TEXT_ENTER, &CLoginFrame::OnLogin, this, ID_LOGIN_PASSWORD);
    Bind(wxEVT_BUTTON, &CLoginFrame::OnSetup, this, ID_LOGIN_SETUP);
    Bind(wxEVT_MENU, &CLoginFrame::OnSetup, this, ID_MENU_LOGIN_SETUP);
    Bind(wxEVT_MENU, &CLoginFrame::OnExit, this, ID_MENU_EXIT);
    Bind(wxEVT_MENU, &CLoginFrame::OnShowWindow, this, ID_MENU_LOGIN_SHOW);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowAboutDlg(this); }, ID_MENU_ABOUT);
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnHelpWebLink(event.GetId(), 0, this); },
         ID_MENU_HELP_SUPPORT, ID_MENU_HELP_WHATS_NEW);
    Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& event) { event.Skip(); });
    Bind(wxEVT_COMBOBOX, &CLoginFrame::OnUsernameChanged, this, ID_LOGIN_USERNAME);
    Bind(wxEVT_TEXT, &CLoginFrame::OnUsernameChanged, this, ID_LOGIN_USERNAME);
    Bind(wxEVT_TEXT, &CLoginFrame::OnPasswordChanged, this, ID_LOGIN_PASSWORD);
    Bind(wxEVT_CHECKBOX, &CLoginFrame::OnRememberClicked, this, ID_LOGIN_REMEMBER);
    Bind(wxEVT_CHECKBOX, &CLoginFrame::OnAutomaticClicked, this, ID_LOGIN_AUTOMATIC);
    Bind(wxEVT_CHECKBOX, &CLoginFrame::OnInvisibleClicked, this, ID_LOGIN_INVISIBLE);
    panel->Bind(wxEVT_KEY_DOWN, &CLoginFrame::OnKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, &CLoginFrame::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CLoginFrame::OnClose, this);
    Bind(EVT_LOGIN_CONNECT, &CLoginFrame::OnLoginConnect, this);
    Bind(EVT_LOGIN_DETACHED, &CLoginFrame::OnLoginDetached, this);
    Bind(EVT_LOGGED_IN, &CLoginFrame::OnLoggedIn, this);
    Bind(EVT_CONNECT_FAILED, &CLoginFrame::OnConnectFailed, this);
    Bind(EVT_STATUS_TEXT, &CLoginFrame::OnStatusText, this);
    Bind(EVT_CONTACT_LIST_ERROR, &CLoginFrame::OnContactListError, this);

    // Must stay last: with an automatic user at program start this begins the login at once, which
    // needs the fields, the handlers and the button state.
    LoadUserList(atStartup);
}

CLoginFrame::~CLoginFrame()
{
    // The icon was given a pointer to this window, so it goes first.
    delete m_TrayIcon;
    m_TrayIcon = nullptr;
    if (g_LoginFrame == this)
        g_LoginFrame = nullptr;
    SaveState();
    const std::string user = Username();
    // A password field left empty for a stored user means that the password is to be forgotten:
    // both verifiers are blanked and the secret is removed, while the name stays in the list.
    if (Password().empty() && IsStorableName(user) && Config() && Config()->HasEntry(EntryKey(kUserList, user)))
        StoreUserEntry(user, std::string(), 0);
    if (Config())
        Config()->Flush();
    // A session still pending dies here; its destructor closes its requests first.
    m_PendingSession.reset();
}

// Asks for the current config each time, because Server Setup may have put another in its place,
// and sets the path to the root. With `false` none is created, so callers must expect null.
wxConfigBase* CLoginFrame::Config() const
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (config)
        config->SetPath("/");
    return config;
}

std::string CLoginFrame::Username() const
{
    return m_UsernameBox->GetValue().utf8_string();
}

std::string CLoginFrame::Password() const
{
    return m_PasswordField->GetValue().utf8_string();
}

void CLoginFrame::SaveState()
{
    wxConfigBase* config = Config();
    if (!config)
        return;
    // Restored first, so that the position read below is that of the normal window.
    if (IsIconized())
        Iconize(false);
    const wxPoint position = GetPosition();
    if (LoginRules::IsSavablePosition(position.x, position.y)) {
        config->Write("/LoginX", static_cast<long>(position.x));
        config->Write("/LoginY", static_cast<long>(position.y));
    }
}

std::vector<std::string> CLoginFrame::KnownUsers() const
{
    std::vector<std::string> names;
    for (unsigned int i = 0; i < m_UsernameBox->GetCount(); ++i)
        names.push_back(m_UsernameBox->GetString(i).utf8_string());
    return names;
}

// Fills the list, then the fields, from the config. The automatic user comes before the last one
// who logged in; with neither, the fields stay empty and the options are reset. Without a config
// only the empty window remains.
void CLoginFrame::LoadUserList(bool atStartup)
{
    wxConfigBase* config = Config();
    // Filling the box and the fields can raise text events. OnUsernameChanged would take them for
    // typing and might clear the stored automatic login.
    m_Loading = true;
    m_UsernameBox->Clear();
    if (config && config->HasGroup(kUserList)) {
        config->SetPath(kUserList);
        wxString name;
        long cookie = 0;
        for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie))
            if (!name.empty() && name != kDefaultEntry)
                m_UsernameBox->Append(name);
        config->SetPath("/");
    }
    m_Username.clear();
    m_UsernameBox->ChangeValue(wxString());
    m_PasswordField->ChangeValue(wxString());
    m_Loading = false;
    if (!config) {
        RefreshLogInButton();
        return;
    }

    const std::string automatic = config->Read("/ConnectAutomatically", wxString()).utf8_string();
    std::string user = automatic.empty() ? config->Read("/LastLoginUser", wxString()).utf8_string() : automatic;
    if (!user.empty()) {
        m_Loading = true;
        m_UsernameBox->ChangeValue(wxString::FromUTF8(user));
        m_Username = user;
        m_PasswordField->ChangeValue(wxString::FromUTF8(FetchRememberedPassword(user)));
        m_Loading = false;
    } else {
        ResetLoginOptions();
    }
    // Needed before the automatic start below, because StartLogin does nothing while the button is
    // disabled.
    RefreshLogInButton();
    if (!automatic.empty()) {
        // OnSetup also reloads the list, with atStartup false: the boxes then show the automatic
        // login but do not start it.
        m_AutomaticBox->SetValue(true);
        m_InvisibleBox->SetValue(config->ReadBool("/InvisibleAutomatically", false));
        if (atStartup)
            StartLogin();
    }
}

// Returns the password for the field and sets the option boxes to match, so callers need not set
// the remember box themselves. An empty result can mean either that nothing is remembered or that
// the secret store gave no answer.
std::string CLoginFrame::FetchRememberedPassword(const std::string& username)
{
    wxConfigBase* config = Config();
    wxString entry;
    if (config && IsStorableName(username))
        entry = config->Read(EntryKey(kUserList, username), wxString());
    // A remembered password leaves a verifier longer than one character. A missing entry, or the
    // empty one of a forgotten password, ends here, and the options that need a remembered
    // password are turned off.
    if (entry.length() <= 1) {
        m_RememberBox->SetValue(false);
        m_AutomaticBox->Disable();
        if (m_DetachedBox)
            m_DetachedBox->Disable();
        return std::string();
    }
    m_RememberBox->Enable();
    m_RememberBox->SetValue(true);
    m_AutomaticBox->Enable();
    if (m_DetachedBox)
        m_DetachedBox->Enable();
    // Provisional: both callers finish with RefreshLogInButton, which disables the button again
    // when no password came back.
    m_LogInButton->Enable();
    const std::optional<std::string> password = GetSecretStore().Lookup(username);
    if (!password) {
        SetStatusText(kCannotRemember);
        return std::string();
    }
    return password->substr(0, LoginRules::MaxPasswordLength);
}

// Remembers a password, or forgets it when it is empty: the entries are then written as empty
// texts, so that the name is still offered. The result is false only when the secret store did not
// keep the password; a name that cannot be stored is passed over with true.
bool StoreLoginUserEntry(wxConfigBase& config, const std::string& username, const std::string& password,
                         std::int32_t userId)
{
    if (!IsStorableName(username))
        return true;
    std::string passwordEntry;
    std::string idEntry;
    bool kept = true;
    if (password.empty()) {
        GetSecretStore().Remove(username);
    } else {
        passwordEntry = LoginRules::MakePasswordVerifier(password);
        idEntry = LoginRules::MakeUserIdVerifier(password, userId);
        // The verifiers are written whatever the result. Detached login checks those and a typed
        // password, so it does not depend on the secret store.
        kept = GetSecretStore().Store(username, password);
    }
    config.Write(EntryKey(kUserList, username), wxString::FromUTF8(passwordEntry));
    config.Write(EntryKey(kIdList, username), wxString::FromUTF8(idEntry));
    config.Flush();
    return kept;
}

// Removes the user altogether, name included, where StoreLoginUserEntry with an empty password
// keeps the name listed.
CForgottenUser ForgetLoginUser(wxConfigBase& config, const std::string& username)
{
    for (const char* group : {kUserList, kIdList}) {
        config.DeleteEntry(EntryKey(group, username), true);
        // Deleting a group's last entry deletes the group too, so the path is put back to one that
        // surely exists.
        config.SetPath("/");
    }
    // A start must not log in, or offer, a user whose password is gone.
    if (LoginRules::EqualsNoCase(config.Read("/ConnectAutomatically", wxString()).utf8_string(), username)) {
        config.Write("/ConnectAutomatically", wxString());
        config.Write("/InvisibleAutomatically", false);
    }
    if (LoginRules::EqualsNoCase(config.Read("/LastLoginUser", wxString()).utf8_string(), username))
        config.DeleteEntry("/LastLoginUser", false);
    CForgottenUser result;
    // Settings first, then the secret, each with its own result: a failure of one does not keep
    // the other from being tried, and the caller can tell which part is left.
    result.m_SettingsWritten = config.Flush();
    result.m_PasswordRemoved = GetSecretStore().Remove(username);
    return result;
}

// Replaces a password that is already remembered and never starts remembering one. With no config,
// no list or no matching entry there is nothing to do, which counts as success.
bool UpdateRememberedPassword(const std::string& username, const std::string& password, std::int32_t userId)
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config || !config->HasGroup(kUserList))
        return true;
    // The login window keeps the name as it was typed, the server may spell it otherwise.
    std::string stored;
    config->SetPath(kUserList);
    wxString name;
    long cookie = 0;
    for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie)) {
        if (LoginRules::EqualsNoCase(name.utf8_string(), username) && config->Read(name, wxString()).length() > 1) {
            // The entry's own spelling is kept for the write. If the list has "Anna" and the
            // server says "anna", writing under the latter would add a second user.
            stored = name.utf8_string();
            break;
        }
    }
    config->SetPath("/");
    return stored.empty() || StoreLoginUserEntry(*config, stored, password, userId);
}

void CLoginFrame::StoreUserEntry(const std::string& username, const std::string& password, std::int32_t userId)
{
    wxConfigBase* config = Config();
    if (config && !StoreLoginUserEntry(*config, username, password, userId))
        SetStatusText(kCannotRemember);
}

void CLoginFrame::ClearAutomaticLogin()
{
    if (wxConfigBase* config = Config()) {
        // An empty text stands for "no automatic user", as the readers of this entry test for
        // that.
        config->Write("/ConnectAutomatically", wxString());
        config->Write("/InvisibleAutomatically", false);
    }
}

// The automatic and detached boxes are disabled because they rest on a remembered password. The
// remember box is only unticked, since it is where the user starts again.
void CLoginFrame::ResetLoginOptions()
{
    if (m_DetachedBox) {
        m_DetachedBox->SetValue(false);
        m_DetachedBox->Disable();
    }
    m_RememberBox->SetValue(false);
    m_AutomaticBox->SetValue(false);
    m_AutomaticBox->Disable();
    m_InvisibleBox->SetValue(false);
}

void CLoginFrame::RefreshLogInButton()
{
    m_LogInButton->Enable(!Password().empty() && !Username().empty());
}

// Completes the typed name from the known users and loads what is stored for the result. An empty
// or unknown name clears the password and the options; an empty one also drops the automatic
// login.
void CLoginFrame::OnUsernameChanged(wxCommandEvent& event)
{
    event.Skip();
    if (m_Loading)
        return;
    if (event.GetEventType() == wxEVT_COMBOBOX) {
        // Picking from the list only leaves a mark here. The text event that goes with the pick
        // does the work, and the mark tells it to take the name as it stands.
        m_SelectionMade = true;
        return;
    }
    // The text before this change, completion included; the erasing test below needs it.
    const std::string previous = m_Username;
    const std::string typed = Username();
    m_Username = typed;
    m_Loading = true;
    if (typed.empty()) {
        m_PasswordField->ChangeValue(wxString());
        ClearAutomaticLogin();
        ResetLoginOptions();
        m_Loading = false;
        RefreshLogInButton();
        return;
    }
    const std::optional<std::string> found = LoginRules::FindCompletion(KnownUsers(), typed);
    if (!found) {
        m_PasswordField->ChangeValue(wxString());
        ResetLoginOptions();
        m_Loading = false;
        RefreshLogInButton();
        return;
    }
    const bool erasing = m_LastKey == WXK_BACK || m_LastKey == WXK_DELETE || m_LastKey == WXK_NUMPAD_DELETE;
    std::string user = typed;
    // Erasing must not bring back what was erased. With "anna" known, typing "an" shows "anna"
    // with "na" selected; Backspace leaves "an" while `previous` is "anna", which the match starts
    // with, so the name stays "an" and is not completed again.
    if (erasing && LoginRules::StartsWithNoCase(*found, previous)) {
        ClearAutomaticLogin();
        ResetLoginOptions();
    } else if (!m_SelectionMade) {
        user = *found;
    }
    m_SelectionMade = false;
    m_Username = user;
    // ChangeValue raises no text event, so the completed name does not come back here as typing.
    if (user != typed)
        m_UsernameBox->ChangeValue(wxString::FromUTF8(user));

    m_PasswordField->ChangeValue(wxString::FromUTF8(FetchRememberedPassword(user)));
    wxConfigBase* config = Config();
    const std::string automatic = config ? config->Read("/ConnectAutomatically", wxString()).utf8_string() : "";
    // Only the exact automatic user keeps the setting. Going to another user drops the stored
    // automatic login at once, not just the tick.
    if (!automatic.empty() && automatic == user) {
        m_AutomaticBox->SetValue(true);
        m_InvisibleBox->SetValue(config->ReadBool("/InvisibleAutomatically", false));
    } else {
        ClearAutomaticLogin();
        if (m_DetachedBox)
            m_DetachedBox->SetValue(false);
        m_AutomaticBox->SetValue(false);
        m_InvisibleBox->SetValue(false);
    }
    m_Loading = false;
    RefreshLogInButton();
    // Selects the added part so that the next key overwrites it: for "an" completed to "anna",
    // from 2 to 4. Lengths are taken from wxString, because the selection counts characters and
    // not UTF-8 bytes.
    if (user != typed)
        static_cast<wxTextEntry*>(m_UsernameBox)->SetSelection(static_cast<long>(wxString::FromUTF8(typed).length()),
                                        static_cast<long>(wxString::FromUTF8(user).length()));
}

void CLoginFrame::OnPasswordChanged(wxCommandEvent& event)
{
    event.Skip();
    if (!m_Loading)
        RefreshLogInButton();
}

void CLoginFrame::OnRememberClicked(wxCommandEvent& event)
{
    event.Skip();
    // Ticking stores nothing yet; OnLoggedIn does so once the server has accepted the password.
    // The detached box stays as it is, since it needs a verifier that is already stored.
    if (m_RememberBox->GetValue()) {
        m_AutomaticBox->Enable();
        return;
    }
    const std::string user = Username();
    wxConfigBase* config = Config();
    // Unticking acts at once, without waiting for a login: the secret and the verifiers go now.
    if (config && IsStorableName(user) && config->HasEntry(EntryKey(kUserList, user)))
        StoreUserEntry(user, std::string(), 0);
    ClearAutomaticLogin();
    ResetLoginOptions();
}

void CLoginFrame::OnAutomaticClicked(wxCommandEvent& event)
{
    event.Skip();
    // Like the remember box, this is stored only after a successful login when ticked, but cleared
    // at once when unticked.
    if (!m_AutomaticBox->GetValue()) {
        m_InvisibleBox->SetValue(false);
        ClearAutomaticLogin();
    }
}

void CLoginFrame::OnInvisibleClicked(wxCommandEvent& event)
{
    event.Skip();
    if (!m_InvisibleBox->GetValue())
        if (wxConfigBase* config = Config())
            config->Write("/InvisibleAutomatically", false);
}

void CLoginFrame::OnKeyDown(wxKeyEvent& event)
{
    m_LastKey = event.GetKeyCode();
    event.Skip();
}

void CLoginFrame::OnCharHook(wxKeyEvent& event)
{
    // Noted before the key reaches the control, so that the text event it causes finds it in
    // OnUsernameChanged.
    m_LastKey = event.GetKeyCode();
    // With a popup open, Escape is passed on to it. Otherwise it asks to close with a veto
    // allowed, so OnClose may refuse during a login or hide the window in the tray.
    if (event.GetKeyCode() == WXK_ESCAPE && !m_Popups.IsPopupOpen()) {
        Close(false);
        return;
    }
    event.Skip();
}

void CLoginFrame::OnLogin(wxCommandEvent& /*event*/)
{
    StartLogin();
}

void CLoginFrame::StartLogin()
{
    const std::string user = Username();
    // Keeps a second login from starting beside the first: m_LoginStarting holds until the
    // thread's event arrives, m_PendingSession from then until the outcome. The automatic start
    // passes the same test as the button.
    if (user.empty() || Password().empty() || !m_LogInButton->IsEnabled() || m_PendingSession || m_LoginStarting)
        return;
    CServerSettings settings;
    std::int32_t network = ConfiguredNetwork(settings);
    // The number in the field is not saved yet, so it takes precedence over the configured one
    // when looking for an account already logged in.
    if (m_NetworkField)
        network = ToNumber(m_NetworkField->GetValue().utf8_string());

    if (CClientCore* account = FindLoggedInAccount(user, network)) {
        // An account that still has its session is brought to the front instead of being logged in
        // twice; one without a session goes on to a normal login.
        if (FindSession(account)) {
            SetStatusText("Already logged in");
            if (GetLoginFrameServices().m_ShowMainWindow) {
                GetLoginFrameServices().m_ShowMainWindow(*account);
            } else if (auto* window = dynamic_cast<wxTopLevelWindow*>(GetSessionMainFrame(account))) {
                if (window->IsIconized())
                    window->Iconize(false);
                window->Show();
                window->Raise();
            }
            return;
        }
    }

    // Locked before the slow steps. DetachedLogin, StartLoginThread and OnConnectFailed unlock the
    // controls when the login comes to nothing.
    EnableLoginControls(false);
    if (m_NetworkField) {
        settings.m_PrivateGroup = m_NetworkField->GetValue().utf8_string();
        // Has to be saved here, because StartLoginThread reads the network number from the
        // settings again and not from the field.
        settings.Save();
    }
    // A detached login makes no connection, so it skips the dial-up.
    if (m_DetachedBox && m_DetachedBox->GetValue()) {
        DetachedLogin();
        return;
    }
    SetStatusText("Determining connection status");
    // Dialling goes on in the dial-up dialog; its event continues the login.
    if (BeginDialUp(this) == EDialUpStart::Dialling) {
        SetStatusText("Dialing / Connecting");
        return;
    }
    StartLoginThread(true);
}

void CLoginFrame::DetachedLogin()
{
    const CLoginFrameServices& services = GetLoginFrameServices();
    const wxString answer = services.m_AskVerifyPassword
                                ? services.m_AskVerifyPassword(this)
                                : wxGetPasswordFromUser("In order to log in detached, you must verify your stored password:",
                                                        "Verify Password", wxString(), this, wxDefaultCoord,
                                                        wxDefaultCoord, true);
    // Cancelling and confirming an empty password look the same here; both just return to the
    // window.
    if (answer.empty()) {
        EnableLoginControls(true);
        return;
    }
    const std::string user = Username();
    const std::string typed = answer.utf8_string().substr(0, LoginRules::MaxPasswordLength);
    wxConfigBase* config = Config();
    std::string passwordEntry;
    std::string idEntry;
    long storedId = 0;
    std::string storedName;
    if (config && IsStorableName(user)) {
        passwordEntry = config->Read(EntryKey(kUserList, user), wxString()).utf8_string();
        idEntry = config->Read(EntryKey(kIdList, user), wxString()).utf8_string();
        const CServerSettings settings;
        // The account's node in the config. A private group of 5 puts it under "/5/", while no
        // group, an empty one or "0" puts it directly under "/".
        wxString node = "/";
        if (settings.m_UsePrivateGroup && settings.m_PrivateGroup != "0" && !settings.m_PrivateGroup.empty())
            node << wxString::FromUTF8(settings.m_PrivateGroup) << "/";
        node << AccountNodeName(user);
        config->Read(node + "/UserID", &storedId, 0);
        storedName = config->Read(node + "/Username", wxString()).utf8_string();
        config->SetPath("/");
    }
    // Checked before the id, so that a mistyped password gets its own message. With no stored
    // entry the verifier is empty and is compared all the same.
    if (!LoginRules::CheckPasswordVerifier(passwordEntry, typed)) {
        ShowErrorMessage(this, "Error: Password Verification Failed",
                         "The password that you entered does not match the stored password. Detached login is denied.");
        SetStatusText("Detached login failed");
        EnableLoginControls(true);
        m_PasswordField->SetFocus();
        return;
    }
    // The verifier ties the user id to the password, so an id that was edited in the settings no
    // longer matches it. A missing id, name or verifier is treated in the same way, as no server
    // will check the login.
    if (storedId <= 0 || storedName.empty() || idEntry.empty() || !LoginRules::EqualsNoCase(storedName, user) ||
        !LoginRules::CheckUserIdVerifier(idEntry, typed, static_cast<std::int32_t>(storedId))) {
        ShowErrorMessage(this, "Error: Settings File Inconsistent",
                         "It appears that you have attempted to hack the system by changing stored Talvera values. "
                         "Detached login is denied.");
        SetStatusText("Detached login failed");
        EnableLoginControls(true);
        m_UsernameBox->SetFocus();
        return;
    }
    StartLoginThread(false);
}

void CLoginFrame::StartLoginThread(bool connect)
{
    const CServerSettings settings;
    SetStatusText("Initializing Talvera");
    CLoginParameters parameters;
    parameters.m_Username = Username();
    parameters.m_Password = Password();
    parameters.m_Detached = m_DetachedBox && m_DetachedBox->GetValue();
    parameters.m_Invisible = m_InvisibleBox->GetValue();
    parameters.m_ServerHost = settings.m_LoginServer;
    parameters.m_Network = ConfiguredNetwork(settings);
    parameters.m_ReconnectAllowed = settings.m_ReconnectAutomatically;
    parameters.m_MaxAttempts = ToNumber(settings.m_MaxAttempts);
    parameters.m_AttemptInterval = ToNumber(settings.m_AttemptInterval);
    // Set before the start, since the thread's event is what clears it again; a start that fails
    // clears it here.
    m_LoginStarting = true;
    // A copy, so that the settings file filled in below does not change the shared services. It is
    // filled in only when they name neither a file nor a config.
    CClientCoreEnvironment environment = GetLoginFrameServices().m_Environment;
    if (environment.m_SettingsFile.empty() && !environment.m_Config)
        environment.m_SettingsFile = CurrentSettingsFilePath();
    if (!CLoginThread::Start(this, parameters, connect, environment)) {
        m_LoginStarting = false;
        SetStatusText("Could not start the login");
        EnableLoginControls(true);
    }
}

// Locks or unlocks the window for a login. Locking records which boxes were usable, and unlocking
// gives back just those: an automatic box that was off for want of a remembered password stays
// off. Two locks in a row would record every box as unusable.
void CLoginFrame::EnableLoginControls(bool enable)
{
    if (wxMenuBar* bar = GetMenuBar())
        bar->EnableTop(0, enable);
    wxCheckBox* boxes[4] = {m_AutomaticBox, m_InvisibleBox, m_RememberBox, m_DetachedBox};
    if (!enable)
        for (int i = 0; i < 4; ++i)
            m_SavedChecks[i] = boxes[i] && boxes[i]->IsEnabled();
    for (int i = 0; i < 4; ++i)
        if (boxes[i])
            boxes[i]->Enable(enable && m_SavedChecks[i]);
    m_LogInButton->Enable(enable);
    m_SetupButton->Enable(enable);
    m_UsernameBox->Enable(enable);
    m_PasswordField->Enable(enable);
    if (m_NetworkField)
        m_NetworkField->Enable(enable);
    // The button was enabled above without a test; this applies the rule that name and password
    // must both be there.
    if (enable)
        RefreshLogInButton();
}

void CLoginFrame::OnLoginConnect(wxCommandEvent& event)
{
    m_LoginStarting = false;
    std::unique_ptr<CServerSession> session = TakeEventPayload<CServerSession>(event);
    if (!session)
        return;
    // Owned by the window before it is told to connect, because the events that follow look for
    // the session here.
    m_PendingSession = std::move(session);
    m_PendingSession->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
}

void CLoginFrame::OnLoginDetached(wxCommandEvent& event)
{
    m_LoginStarting = false;
    std::unique_ptr<CServerSession> session = TakeEventPayload<CServerSession>(event);
    if (!session)
        return;
    if (wxConfigBase* config = Config())
        config->Write("/LastLoginUser", m_UsernameBox->GetValue());
    CClientCore* account = session->GetClientCore();
    // A detached login has no server exchange to register the session, so it is done here. If that
    // fails, the local pointer deletes the session on return.
    if (!account || !RegisterSession(account, session.get())) {
        EnableLoginControls(true);
        return;
    }
    m_PendingSession = std::move(session);
    StartUPnP(*account);
    OpenMainWindow();
}

void CLoginFrame::OnLoggedIn(wxCommandEvent& /*event*/)
{
    if (!m_PendingSession || !m_PendingSession->GetClientCore())
        return;
    CClientCore* account = m_PendingSession->GetClientCore();
    const std::string user = Username();
    // Saved only now that the server has accepted the password and the account has its user id,
    // which the second verifier needs. Without the tick an empty password is passed, which forgets
    // an older one.
    StoreUserEntry(user, m_RememberBox->GetValue() ? Password() : std::string(), account->GetUserId());
    if (wxConfigBase* config = Config()) {
        config->Write("/LastLoginUser", wxString::FromUTF8(user));
        if (m_AutomaticBox->GetValue()) {
            config->Write("/ConnectAutomatically", wxString::FromUTF8(user));
            config->Write("/InvisibleAutomatically", m_InvisibleBox->GetValue());
        }
        config->Flush();
    }
    // The login exchange normally registers the session before it posts this event, so this is
    // done only if the registry does not have it.
    if (FindSession(account) != m_PendingSession.get())
        RegisterSession(account, m_PendingSession.get());
    StartUPnP(*account);
    OpenMainWindow();
}

void CLoginFrame::OpenMainWindow()
{
    // From here on the registry owns the session, and the account's main window takes the
    // login window's place.
    CServerSession* session = m_PendingSession.release();
    if (g_LoginFrame == this)
        g_LoginFrame = nullptr;
    if (GetLoginFrameServices().m_OpenMainWindow)
        GetLoginFrameServices().m_OpenMainWindow(*session);
    // Asked once the main window has had its chance to open, and before this window goes.
    if (CClientCore* account = session->GetClientCore())
        AskPrivateKeyAfterLogin(*account);
    Destroy();
}

void CLoginFrame::StartUPnP(CClientCore& account)
{
    // Both callers register their session first, so the count includes it: 1 is the first session,
    // which starts the port mapping, and from 2 on it is left alone.
    if (CountSessions() > 1)
        return;
    const CServerSettings settings;
    if (settings.m_UseUPnP && GetLoginFrameServices().m_StartUPnP)
        GetLoginFrameServices().m_StartUPnP(account, settings.m_UPnPWorldAddress);
}

void CLoginFrame::OnConnectFailed(wxCommandEvent& event)
{
    m_LoginStarting = false;
    // The session's destructor closes its requests, so no socket event reaches it afterwards.
    m_PendingSession.reset();
    // 1 is what the login exchange posts when the server fell silent after its greeting. The other
    // failures have shown their own message or status text.
    if (event.GetInt() == 1) {
        if (GetLoginFrameServices().m_ShowServerUnreachable)
            GetLoginFrameServices().m_ShowServerUnreachable(this);
        else {
            CServerUnreachableDlg dialog(this);
            dialog.ShowModal();
        }
    }
    EnableLoginControls(true);
    m_PasswordField->SetFocus();
}

void CLoginFrame::OnStatusText(wxCommandEvent& event)
{
    SetStatusText(event.GetString());
}

void CLoginFrame::OnContactListError(wxCommandEvent& /*event*/)
{
    ShowErrorMessage(this, "Error: Could Not Retrieve Contact List",
                     "An error occured while retrieving or loading your contact list, and you cannot be logged in.  "
                     "Please try again in a minute.");
}

void CLoginFrame::OnSetup(wxCommandEvent& /*event*/)
{
    // Saved before the dialog opens, so that a number typed here is not lost when the settings are
    // read again below.
    if (m_NetworkField) {
        CServerSettings settings;
        settings.m_PrivateGroup = m_NetworkField->GetValue().utf8_string();
        settings.Save();
    }
    const std::vector<std::string> usersBefore = KnownUsers();
    if (GetLoginFrameServices().m_ShowServerSetup)
        GetLoginFrameServices().m_ShowServerSetup(this);
    else
        ShowServerSetupDialog(this);

    wxConfigBase* config = wxConfigBase::Get(false);
    // Server Setup may have moved the program to another settings store. A different config object
    // means different users, so everything is loaded again.
    if (config != m_Config) {
        m_Config = config;
        LoadUserList(false);
    } else {
        std::vector<std::string> usersNow;
        if (config && config->HasGroup(kUserList)) {
            config->SetPath(kUserList);
            wxString name;
            long cookie = 0;
            for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie))
                if (!name.empty() && name != kDefaultEntry)
                    usersNow.push_back(name.utf8_string());
            config->SetPath("/");
        }
        std::vector<std::string> before = usersBefore;
        // Sorted on both sides, as the box and the config may list names in different orders. The
        // list is reloaded only on a real difference, because that replaces the name and password
        // typed so far.
        std::sort(before.begin(), before.end());
        std::sort(usersNow.begin(), usersNow.end());
        if (before != usersNow)
            LoadUserList(false);
        if (m_LogInButton->IsEnabled())
            m_LogInButton->SetFocus();
        else
            m_UsernameBox->SetFocus();
    }

    const CServerSettings settings;
    const bool wantRow = settings.m_UsePrivateGroup && settings.m_ShowGroupOnLogin && !InstallationForces();
    if (wantRow != m_NetworkRowShown) {
        // Cleared before the new window is asked for; ShowLoginFrame would otherwise raise this
        // one, which is closing. The new one is opened with atStartup false, so it does not log in
        // by itself.
        if (g_LoginFrame == this)
            g_LoginFrame = nullptr;
        Close(true);
        ShowLoginFrame(false, true);
        return;
    }
    if (m_NetworkField)
        m_NetworkField->ChangeValue(wxString::FromUTF8(settings.m_PrivateGroup));
}

void CLoginFrame::OnExit(wxCommandEvent& /*event*/)
{
    // A forced close cannot be vetoed, so OnClose neither hides the window in the tray nor refuses
    // because of a login.
    Close(true);
}

void CLoginFrame::OnShowWindow(wxCommandEvent& /*event*/)
{
    Show();
    Raise();
    if (wxMenuBar* bar = GetMenuBar()) {
        const int file = bar->FindMenu("&File");
        // Remove hands the menu over to the caller, hence the delete. A second call does not find
        // the menu and leaves the bar alone.
        if (file != wxNOT_FOUND)
            delete bar->Remove(static_cast<size_t>(file));
    }
}

void CLoginFrame::OnDialUpEvent(wxDialUpEvent& event)
{
    // Only a dial-up that this window started continues the login.
    if (!event.IsOwnEvent() || !GetDialUpWindow())
        return;
    CloseOpenDialUpWindow();
    if (event.IsConnectedEvent()) {
        StartLoginThread(true);
        return;
    }
    SetStatusText("Connection unavailable");
    // Takes the common failure path with value 0: the controls come back without the
    // server-unreachable dialog.
    wxQueueEvent(this, new wxCommandEvent(EVT_CONNECT_FAILED));
}

void CLoginFrame::OnClose(wxCloseEvent& event)
{
    // While a login is under way an ordinary close is refused, because the login's events are sent
    // to this window. A forced close goes through.
    if ((m_PendingSession || m_LoginStarting) && event.CanVeto()) {
        event.Veto();
        return;
    }
    // With an icon in the tray and no session open, closing only hides the window, so that the
    // program can still be reached through the icon.
    if (m_TrayIcon && m_TrayIcon->IsIconInstalled() && event.CanVeto() && CountSessions() == 0) {
        Hide();
        event.Veto();
        return;
    }
    if (g_LoginFrame == this)
        g_LoginFrame = nullptr;
    Destroy();
}

// Keeps to one login window: an existing one is shown and raised, whatever `show` says. The
// parameters apply only to a new one.
CLoginFrame* ShowLoginFrame(bool atStartup, bool show)
{
    if (g_LoginFrame) {
        g_LoginFrame->Show();
        g_LoginFrame->Raise();
        g_LoginFrame->GetUsernameBox()->SetFocus();
        return g_LoginFrame;
    }
    g_LoginFrame = new CLoginFrame(atStartup);
    if (show) {
        g_LoginFrame->Show();
        g_LoginFrame->Raise();
    }
    return g_LoginFrame;
}

void CloseLoginFrame()
{
    CLoginFrame* frame = g_LoginFrame;
    if (!frame)
        return;
    // Cleared first, so that nothing that asks for the login window from here on gets one that is
    // going away.
    g_LoginFrame = nullptr;
    // The program may end before the deferred destruction runs: save now.
    frame->SaveState();
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Flush();
    frame->Destroy();
}

CLoginFrame* GetLoginFrame()
{
    return g_LoginFrame;
}

void LoginFrameDialUpEvent(wxDialUpEvent& event)
{
    // Without a login window the event is dropped, as there is no login that it could continue.
    if (g_LoginFrame)
        g_LoginFrame->OnDialUpEvent(event);
}
