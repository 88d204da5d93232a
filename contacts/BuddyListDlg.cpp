/*
 * Runs the main window of one account, from its construction around the contact tree to the
 * release of the account in the destructor. Menu, tool bar and tray commands either act on the
 * account directly while it is detached, or lock the controls and post a request to the session,
 * whose answer comes back as a bound event that refreshes the display and unlocks. Steps that must
 * wait for a contact-list upload or fetch are kept in m_PendingAction and sent by RunPendingAction
 * when the exchange ends. Logging off goes through that same mechanism and finishes in
 * TearDownAccount. Windows of other folders are reached through service tables whose entries may
 * be empty, and MainWindowEnvironment holds hooks that replace parts of the surroundings.
 */
#include "contacts/BuddyListDlg.h"

#include "contacts/BuddyListStatusBar.h"
#include "contacts/ContactMenuRules.h"
#include "contacts/ContactWindowEvents.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/MainWindowRules.h"
#include "contacts/PresenceWindowSupport.h"
#include "core/AboutBox.h"
#include "core/AccountServices.h"
#include "core/ContentFit.h"
#include "core/ErrorMessage.h"
#include "core/EventLog.h"
#include "core/ModalWindows.h"
#include "core/NewVersionDialog.h"
#include "core/NotifyPopup.h"
#include "core/ProductLinks.h"
#include "core/TextConversions.h"
#include "core/ThemeSlots.h"
#include "core/UrlOpener.h"
#include "core/WindowMenu.h"
#include "layouts/ContactLayouts.h"
#include "session/ClientCore.h"
#include "session/DetachedModeInfoDlg.h"
#include "session/DialUpDlg.h"
#include "session/DispatchHandlers.h"
#include "session/LoginFrame.h"
#include "session/PushChannel.h"
#include "session/ServerNotice.h"
#include "session/ServerSession.h"
#include "session/ServerSettings.h"
#include "session/SessionEvents.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

using namespace MainWindowRules;

namespace {

// How many menus, counted from the left of the bar, EnableControls turns off while a request is
// running; menus further right stay usable.
constexpr int kLockedMenus = 4;

// The theme's picture of a slot key at 24 pixels (the tool bar's size).
wxBitmap ToolBitmap(const CClientCore& account, const char* key)
{
    // A key may occur in several slots, so the size and the tray flag are compared as well; the
    // first slot that fits all three wins.
    for (int slot = 0; slot < kThemeSlotCount; ++slot) {
        const CThemeSlotInfo& info = GetThemeSlotInfo(slot);
        if (info.m_Size == 24 && !info.m_TrayForm && std::string(info.m_Key) == key)
            return account.GetPreferences().m_Theme.GetBitmap(slot);
    }
    // An unknown key still gives a bitmap of the tool size, so AddTool and ConvertToDisabled get
    // something valid to work on.
    return wxBitmap(24, 24);
}

void EnableItem(wxMenuBar* bar, int id, bool enable)
{
    // The constructor removes some items from the bar, and wxWidgets asserts when an absent id is
    // enabled, so a missing item has to be a silent no-op here.
    if (bar && bar->FindItem(id))
        bar->Enable(id, enable);
}

void EnableItem(wxMenu& menu, int id, bool enable)
{
    if (menu.FindItem(id))
        menu.Enable(id, enable);
}

void CheckItem(wxMenu& menu, int id, bool check)
{
    // Check asserts on an item that cannot be checked, and the same ids are looked up in more than
    // one menu, so both presence and kind are tested first.
    wxMenuItem* item = menu.FindItem(id);
    if (item && item->IsCheckable())
        item->Check(check);
}

bool FolderExists(const wxString& path)
{
    // The hook, when set, answers instead of the real file system.
    const auto& exists = MainWindowEnvironment().m_DirectoryExists;
    return exists ? exists(path) : wxDirExists(path);
}

// The routing server the connection settings name, read afresh: the settings may change.
std::optional<RoutingServer::CTarget> ConfiguredRoutingServer()
{
    // An empty result means there is no server to register with; ConnectRoutingServer and
    // RefreshRoutingRegistration both test for it.
    const CServerSettings settings;
    return RoutingServer::TargetFromSettings(settings.m_UseRoutingServer, settings.m_RoutingServerAddress,
                                             settings.m_RoutingServerPort);
}

} // namespace

CMainWindowEnvironment& MainWindowEnvironment()
{
    // One instance serves the whole program, handed out by reference so that assigned hooks take
    // effect for later callers. A window passes on m_Routing, m_DirectoryExists and the tray
    // factory's result while it is being built, so these hooks must be set before the window is
    // made.
    static CMainWindowEnvironment environment;
    return environment;
}

CBuddyListDlg* CBuddyListDlg::Find(const CClientCore* account)
{
    // Gives null when the account has no main frame or the frame is of another class. The
    // constructor registers the window part way through, so before that point the lookup does not
    // find it.
    return dynamic_cast<CBuddyListDlg*>(GetSessionMainFrame(account));
}

CContactListEditor* GetSessionContactTree(const CClientCore* account)
{
    // The editor is the tree's controller, so the result is null without a window and also once
    // the window has given up its tree. Callers must test it.
    CBuddyListDlg* window = CBuddyListDlg::Find(account);
    return window ? window->GetContactListEditor() : nullptr;
}

// ---- construction ----

CBuddyListDlg::CBuddyListDlg(CClientCore* client)
    : CPersistentFrame(client->GetUserId(), "_ContactList", nullptr, ID_MAIN_WINDOW, "Talvera", wxDefaultPosition,
                       wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL, "_ContactList"),
      m_Client(client)
{
    // The search box, tool bar, icons and tray decisions further down all read the preferences, so
    // they are loaded before anything else is built.
    m_Client->LoadPreferences();
    const CPreferenceStore& preferences = m_Client->GetPreferences();

    // Made before the handlers are bound, because several of them, OnLoggedIn for one, use
    // m_StatusBar without testing it.
    m_StatusBar = new CBuddyListStatusBar(this, wxSTB_DEFAULT_STYLE, true, m_Client, this);
    SetStatusBar(m_StatusBar);
    // Bound before anything below can run an event loop (the interface wizard is modal).
    Bind(wxEVT_MENU, &CBuddyListDlg::OnMenu, this);
    Bind(wxEVT_MENU_OPEN, &CBuddyListDlg::OnMenuOpen, this);
    Bind(wxEVT_CLOSE_WINDOW, &CBuddyListDlg::OnClose, this);
    // Text events travel up from the box through the panel to the frame. Binding them here by id
    // means the search box can be destroyed and rebuilt without binding again.
    Bind(wxEVT_TEXT, &CBuddyListDlg::OnSearchText, this, ID_SEARCH_BOX);
    Bind(wxEVT_TEXT_ENTER, &CBuddyListDlg::OnSearchEnter, this, ID_SEARCH_BOX);
    Bind(EVT_STATUS_TEXT, &CBuddyListDlg::OnStatusText, this);
    Bind(EVT_LOGGED_IN, &CBuddyListDlg::OnLoggedIn, this);
    // Success and failure share a handler on purpose: the pending action follows either way, so a
    // failed upload does not hold up a log-off or a reconnect.
    Bind(EVT_CONTACT_LIST_UPLOADED, &CBuddyListDlg::OnUploadEnded, this);
    Bind(EVT_CONTACT_LIST_UPLOAD_FAILED, &CBuddyListDlg::OnUploadEnded, this);
    Bind(EVT_CONTACT_LIST_FETCH_FAILED, &CBuddyListDlg::OnFetchFailed, this);
    Bind(EVT_GET_ONLINE_CONTACTS, &CBuddyListDlg::OnGetOnlineContacts, this);
    Bind(EVT_ONLINE_CONTACTS_DONE, &CBuddyListDlg::OnOnlineContactsDone, this);
    Bind(EVT_ONLINE_CONTACTS_APPLIED, &CBuddyListDlg::OnOnlineContactsLost, this);
    Bind(EVT_SERVER_NOTIFY, &CBuddyListDlg::OnServerNotify, this);
    Bind(EVT_AWAY_SET, &CBuddyListDlg::OnAwayOrAvailableSet, this);
    Bind(EVT_AVAILABLE_SET, &CBuddyListDlg::OnAwayOrAvailableSet, this);
    Bind(EVT_INVISIBLE_CHANGED, &CBuddyListDlg::OnInvisibleChanged, this);
    Bind(EVT_CHATTY_CHANGED, &CBuddyListDlg::OnChattyChanged, this);
    Bind(EVT_AWAY_MESSAGES_CHANGED, &CBuddyListDlg::OnAwayMessagesChanged, this);
    Bind(EVT_DETACHED, &CBuddyListDlg::OnDetached, this);
    Bind(EVT_CONNECT_FAILED, &CBuddyListDlg::OnConnectFailed, this);
    Bind(EVT_CONNECT_GAVE_UP, &CBuddyListDlg::OnConnectGaveUp, this);
    Bind(EVT_SESSION_LOGGED_OFF, &CBuddyListDlg::OnLoggedOff, this);
    Bind(EVT_IDLE_OUT, &CBuddyListDlg::OnIdleOut, this);
    Bind(EVT_IDLE_RETURN, &CBuddyListDlg::OnIdleReturn, this);
    Bind(EVT_WINDOW_OPENED, &CBuddyListDlg::OnWindowOpened, this);
    Bind(EVT_WINDOW_NOTIFY, &CBuddyListDlg::OnWindowNotify, this);
    Bind(EVT_CLOSE_ALL_CONVERSATIONS, &CBuddyListDlg::OnCloseAllConversations, this);
    Bind(EVT_CONTACT_LIST_REFRESH, &CBuddyListDlg::OnContactListRefresh, this);
    Bind(EVT_CONTACT_FILTER, &CBuddyListDlg::OnContactFilter, this);
    Bind(EVT_MAIN_REFRESH, &CBuddyListDlg::OnMainRefresh, this);

    // Items the network or the feature set rules out are destroyed before the bar is attached.
    // Code that touches the bar later must therefore expect ids to be absent, which is why
    // EnableItem looks them up first.
    wxMenuBar* bar = MainMenuBar();
    for (int id : RemovedMenuItems(m_Client->GetNetwork(), m_Client->IsFeatureEnabled(UserSearchFeatureBit))) {
        wxMenu* menu = nullptr;
        if (wxMenuItem* item = bar->FindItem(id, &menu); item && menu)
            menu->Destroy(item);
    }
    RemoveHelpDonateItem(bar, m_Client->GetUserId());
    SetMenuBar(bar);

    m_Panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    // The layout decides where the tree goes and the callback decides what is made there. The
    // layout has to pass on the id ID_CONTACT_TREE, because the lookup below finds the tree by it
    // and SetClient is later called on the result without a test.
    ContactListPanelLayout(m_Panel, [](wxWindow* parent, wxWindowID id, long style) -> wxWindow* {
        return new CBuddyListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style);
    });
    m_Tree = wxDynamicCast(m_Panel->FindWindow(ID_CONTACT_TREE), CBuddyListCtrl);
    if (wxTextCtrl* search = GetSearchBox())
        search->SetMaxLength(SearchCharacters);
    // The layout comes with the search row in place, so the preference is applied by taking the
    // row out again.
    if (!preferences.m_ContactListClient.IsDisplaySearch())
        RemoveSearchBar();

    // The panel's minimum feeds Fit, which shrinks the frame to its content. SetSize then raises
    // the width to at least StartWidth and sets the height to StartHeight whatever Fit arrived at.
    m_Panel->GetSizer()->SetMinSize(MinimumWidth, MinimumHeight);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_Panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    Fit();
    SetSize(wxSize(std::max(GetSize().GetWidth(), StartWidth), StartHeight));
    CentreOnScreen();

    // The controller is created here with this window as the receiver of its events, so it must
    // exist before StartContactListFetch. Once SetSessionMainFrame has run, Find and the other
    // folders can reach the window.
    m_Tree->SetClient(*m_Client, this);
    SetSessionMainFrame(m_Client, this);
    SetTitle(wxString::FromUTF8(m_Client->GetUsername()));
    RebuildToolBar();
    // The start size shows the whole tool bar and the longest everyday status beside the
    // detached picture.
    const bool stateShown = GetStatusBar() && GetStatusBar()->GetFieldsCount() > 1;
    // The last argument reserves room for the state field only when the bar does not have it yet:
    // with two fields it is 0, with one field it is StateFieldWidth, so the field can appear later
    // without squeezing the text.
    SetSize(WidenForBars(*this, GetSize(), _("Detached: Trying to reconnect"),
                         stateShown ? 0 : CBuddyListStatusBar::StateFieldWidth));
    CentreOnScreen();
    // Comes after all sizing and centring, which would otherwise override what it restores.
    RestorePosition(true, false);

    // The unlocking here is not final: StartContactListFetch below locks the controls again, and
    // the detached branch of OnGetOnlineContacts is what releases them at the end of that step.
    if (m_Client->IsDetached()) {
        m_Client->SetPresenceState(CClientCore::PRESENCE_AVAILABLE);
        ShowStatus(_("Detached from server"));
        UnlockControls();
    }

    // The controls sit inside m_Panel rather than directly in the frame, and without this style
    // validation would stop at the frame's direct children.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    const CContactWindowServices& services = GetContactWindowServices();
    // Paired with m_CloseFileTransferManager in the destructor, which runs while the account still
    // exists.
    if (services.m_CreateFileTransferManager)
        services.m_CreateFileTransferManager(*m_Client);
    GetEventLogDlg(m_Client->GetUserId());

    if (m_Client->GetUIPrompt() && services.m_ShowInterfaceWizard)
        services.m_ShowInterfaceWizard(*m_Client, this);

    // The tray icon has to exist before the next lines, because whether it works decides if the
    // window may leave the taskbar and start hidden.
    MakeTray();
    RefreshPresenceDisplay();

    // Without a working tray icon a hidden window could not be brought back. If the preferences
    // say neither taskbar nor show on login, but the tray fails, the window keeps its taskbar
    // button and is shown all the same.
    const bool trayWorks = IsTrayWorking();
    if (!preferences.m_ContactListClient.IsDisplayInTaskbar() && trayWorks)
        SetWindowStyleFlag(GetWindowStyleFlag() | wxFRAME_NO_TASKBAR);
    if (preferences.m_ContactListClient.IsDisplayOnLogin() || !trayWorks) {
        Show();
        Raise();
    }

    StartContactListFetch();
    // The callback for a refused registration holds this window, so the link must not outlive it;
    // the destructor drops the link before anything else.
    m_Routing = std::make_unique<CRoutingServerLink>(MainWindowEnvironment().m_Routing, [this] {
        ShowErrorMessage(this, _("Error: Talvera Routing Server Connection Denied"),
                         _("Sorry, but your registration with the Talvera Routing Server was denied.  Double-check "
                           "the version of the Routing Server and your security settings."));
    });
    ConnectRoutingServer();
    if (m_Client->HasNewerMinorVersion()) {
        // The reminder counts as wanted unless the user's configuration says NoMoreReminders, so a
        // missing configuration or entry still shows the notice. The menu's version check does not
        // look at this setting.
        long remind = CNewVersionDlg::RemindAgain;
        if (wxConfigBase* config = m_Client->GetUserConfig()) {
            remind = config->ReadLong("MajorRemind", CNewVersionDlg::RemindAgain);
            // The current path is part of the configuration object's state and other code uses the
            // same object, so it is put back to the root.
            config->SetPath("/");
        }
        if (remind != CNewVersionDlg::NoMoreReminders)
            ShowMinorUpdate();
    }
}

CBuddyListDlg::~CBuddyListDlg()
{
    // The order in this destructor matters. The link goes first because its callback refers to
    // this window; the tree and its controller go next, while the account they work on still
    // exists.
    m_Routing.reset();
    if (m_Tree) {
        m_Tree->Destroy();
        // Cleared because GetController, IsContactListEnabled and BuildContactMenu test the
        // pointer, and steps further down can still lead to them.
        m_Tree = nullptr;
    }
    SavePosition();
    // Kept in a local because it is needed after the account has left the session registry.
    const std::int32_t accountId = m_Client->GetUserId();
    // Nothing may reach the icon once the account goes.
    m_TrayIcon.reset();
    // Unregistering hands over ownership, so the account lives on in this local and m_Client stays
    // valid for the file transfer manager. The reset below is the point where it ends.
    std::unique_ptr<CClientCore> account = UnregisterSession(m_Client);
    CloseEventLogDlg(accountId);
    if (const auto& close = GetContactWindowServices().m_CloseFileTransferManager)
        close(*m_Client);
    account.reset();
    // Set by OnFetchFailed. The login window is told only after the account is gone, and by a
    // posted event, so its handler runs outside this destructor.
    if (m_ContactListError) {
        const auto& show = MainWindowEnvironment().m_ShowLoginWindow;
        wxWindow* login = show ? show() : ShowLoginFrame(false, true);
        PostSessionEvent(login, EVT_CONTACT_LIST_ERROR);
    }
}

void CBuddyListDlg::MakeTray()
{
    // Some callbacks hold this window, others look it up from the account when they are called.
    // Holding it works because the icon belongs to this window and is reset in the destructor
    // before the account goes.
    CTrayIconServices services;
    services.m_BuildContactMenu = [this](std::vector<ContactPtr>& contacts, int firstId) {
        return BuildContactMenu(contacts, firstId, true);
    };
    services.m_UpdateStatusMenu = [this](wxMenu& menu) { UpdateStatusMenu(menu); };
    services.m_IsContactListEnabled = [this] { return IsContactListEnabled(); };
    services.m_OpenConversation = [](CClientCore& account, const ContactPtr& contact) {
        if (const auto& open = GetContactWindowServices().m_OpenConversation)
            open(account, contact, true, true, CBuddyListDlg::Find(&account));
    };
    services.m_ShowAwayWindow = [](CClientCore& account) {
        if (const auto& show = GetContactWindowServices().m_ShowAwayWindow)
            show(account, false, true);
    };
    // Assigned only when a hook exists, so that an empty hook does not replace what the services
    // structure starts with.
    if (MainWindowEnvironment().m_DirectoryExists)
        services.m_DirectoryExists = MainWindowEnvironment().m_DirectoryExists;
    const auto& make = MainWindowEnvironment().m_MakeTrayIcon;
    m_TrayIcon = make ? make(*m_Client, this, std::move(services)) : MakeTrayIcon(*m_Client, this, std::move(services));
}

bool CBuddyListDlg::IsTrayWorking() const
{
    // The icon is missing until MakeTray has run, and having an icon is not enough: it must really
    // be installed. The answer decides whether closing may hide the window.
    if (!m_TrayIcon)
        return false;
    const auto& works = MainWindowEnvironment().m_IsTrayWorking;
    return works ? works(*m_TrayIcon) : m_TrayIcon->IsIconInstalled();
}

wxTextCtrl* CBuddyListDlg::GetSearchBox() const
{
    // Looked up each time instead of being kept in a member, because RemoveSearchBar destroys the
    // box and a stored pointer would go stale.
    return m_Panel ? wxDynamicCast(m_Panel->FindWindow(ID_SEARCH_BOX), wxTextCtrl) : nullptr;
}

void CBuddyListDlg::RemoveSearchBar()
{
    wxTextCtrl* search = GetSearchBox();
    // This return protects the tree as well: with the search row already gone, position 0 of the
    // sizer would be another row, and the Remove call below would take that out.
    if (!search)
        return;
    if (wxWindow* label = m_Panel->FindWindow(ID_SEARCH_LABEL))
        label->Destroy();
    search->Destroy();
    // Destroying the two windows takes them out of their sizer but leaves the row's own sizer
    // behind; removing position 0 deletes it.
    m_Panel->GetSizer()->Remove(0);
    m_Panel->Layout();
}

void CBuddyListDlg::BuildSearchBar()
{
    // Together with the test in RemoveSearchBar this keeps at most one search row, so both can be
    // called whenever the preferences may have changed.
    if (GetSearchBox())
        return;
    // The row has to go in at position 0, because that is the position RemoveSearchBar removes.
    m_Panel->GetSizer()->Insert(0, SearchBarLayout(m_Panel), 0, wxEXPAND | wxALL, 5);
    m_Panel->Layout();
}

CContactListEditor* CBuddyListDlg::GetContactListEditor() const
{
    return GetController();
}

CContactListController* CBuddyListDlg::GetController() const
{
    // Null once the destructor has destroyed the tree, so each caller tests the result before
    // starting an exchange.
    return m_Tree ? m_Tree->GetController() : nullptr;
}

void CBuddyListDlg::SaveContactList()
{
    CContactListController* controller = GetController();
    wxConfigBase* config = m_Client->GetUserConfig();
    // Without a controller or a user configuration there is nothing to write or nowhere to write
    // it, and the call quietly does nothing.
    if (!controller || !config)
        return;
    controller->SaveContactList(*config);
    config->SetPath("/");
}

bool CBuddyListDlg::IsContactListEnabled() const
{
    // The tree's enabled state doubles as the sign that no request is running, since LockControls
    // disables the tree and UnlockControls enables it. The tray icon asks through this method.
    return m_Tree && m_Tree->IsEnabled();
}

wxMenu* CBuddyListDlg::BuildContactMenu(std::vector<ContactPtr>& records, int firstId, bool useFilter) const
{
    return m_Tree ? m_Tree->BuildContactMenu(records, firstId, useFilter) : nullptr;
}

void CBuddyListDlg::SaveState()
{
    // Covers the window position and the user settings only; the contact list is written by
    // SaveContactList.
    SavePosition();
    m_Client->SaveUserSettings();
}

// ---- tool bar, menus, presence display ----

void CBuddyListDlg::RebuildToolBar()
{
    if (wxToolBar* old = GetToolBar()) {
        old->Hide();
        // The frame must let go of the bar before it is destroyed, or it would keep pointing at a
        // deleted window. Clearing it also allows CreateToolBar to make a new one.
        SetToolBar(nullptr);
        old->Destroy();
    }
    if (m_Client->GetPreferences().m_ContactListClient.IsDisplayToolbar()) {
        wxToolBar* tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
        tools->SetToolBitmapSize(wxSize(24, 24));
        tools->SetMargins(2, 2);
        const auto add = [&](int id, const wxString& label, const char* key) {
            const wxBitmap bitmap = ToolBitmap(*m_Client, key);
            tools->AddTool(id, label, bitmap, bitmap.ConvertToDisabled(), wxITEM_NORMAL, label);
            tools->SetToolLongHelp(id, label);
        };
        add(ID_TOOL_ADD_CONTACT, _("Add Contact / Group"), "add");
        add(ID_TOOL_PREFERENCES, _("Preferences"), "preferences");
        add(ID_TOOL_FILE_MANAGER, _("File Transfer Manager"), "filemanager");
        tools->AddSeparator();
        add(ID_TOOL_AVAILABLE, _("Available"), "contactonline");
        add(ID_TOOL_AWAY, _("Away"), "contactaway");
        // Tools added to the bar take effect only after Realize, so the enabled states are applied
        // after it.
        tools->Realize();
        UpdateToolBarState();
    }
    // Sent whether or not a new bar was made, because the client area changes in both cases and
    // the frame has to lay out its panel again.
    SendSizeEvent();
}

void CBuddyListDlg::UpdateToolBarState()
{
    wxToolBar* tools = GetToolBar();
    if (!tools)
        return;
    // When available, the Available tool has nothing to do and is turned off. Away stays on even
    // while away, since it opens the menu for choosing another message. Any other state leaves the
    // tools as they are.
    switch (m_Client->GetPresenceState()) {
    case CClientCore::PRESENCE_AVAILABLE:
        tools->EnableTool(ID_TOOL_AVAILABLE, false);
        tools->EnableTool(ID_TOOL_AWAY, true);
        break;
    case CClientCore::PRESENCE_AWAY:
        tools->EnableTool(ID_TOOL_AVAILABLE, true);
        tools->EnableTool(ID_TOOL_AWAY, true);
        break;
    default:
        break;
    }
}

void CBuddyListDlg::EnableControls(bool enable)
{
    if (m_Tree)
        m_Tree->Enable(enable);
    if (wxMenuBar* bar = GetMenuBar()) {
        // Bounded by both numbers: with six menus, positions 0 to 3 are switched and 4 and 5 are
        // left alone; with three menus, only 0 to 2 are touched.
        for (int i = 0; i < kLockedMenus && i < static_cast<int>(bar->GetMenuCount()); ++i)
            bar->EnableTop(i, enable);
    }
}

void CBuddyListDlg::LockControls()
{
    EnableControls(false);
}

void CBuddyListDlg::UnlockControls()
{
    // The answer handlers end here, undoing the LockControls made before a request was posted. The
    // Add Contact tool is set separately, because OnMenu ignores that command while detached.
    EnableControls(true);
    if (wxToolBar* tools = GetToolBar())
        tools->EnableTool(ID_TOOL_ADD_CONTACT, !m_Client->IsDetached());
}

void CBuddyListDlg::BuildAwayMenu(wxMenu& away)
{
    // The account's state is gathered into plain facts, PlanAwayMenu decides from them, and the
    // result is then applied to the menu. Rules about which entries are on belong in the planner,
    // not here.
    CAwayMenuFacts facts;
    facts.m_PresenceState = m_Client->GetPresenceState();
    facts.m_AwayTitle = m_Client->GetAwayTitle();
    facts.m_AwayText = m_Client->GetAwayMessage();
    const CAwayMenuPlan plan = PlanAwayMenu(facts);
    EnableItem(away, ID_MAIN_PREVIOUS_AWAY, plan.m_PreviousEnabled);
    EnableItem(away, ID_MAIN_EDIT_AWAY, plan.m_EditEnabled);
    EnableItem(away, ID_MAIN_AWAY_INFO, plan.m_InfoEnabled);
    CheckItem(away, ID_MAIN_NEW_AWAY, plan.m_NewChecked);
    const CPreferenceStore& preferences = m_Client->GetPreferences();
    std::vector<std::string> titles;
    // OnSavedAway turns an item's id back into a position in this list, so both places must sort
    // by the same preference. A different order here would set the wrong message.
    for (const CAwayMessage* message : preferences.m_AwayMessages.GetSorted(preferences.m_Away.GetSorting()))
        titles.push_back(message->GetTitle().utf8_string());
    const CSavedAwayItems items = PlanSavedAwayItems(titles, facts.m_AwayTitle, plan.m_CheckSavedTitle);
    AppendSavedAwayItems(away, items.m_Labels, items.m_Checked);
}

void CBuddyListDlg::UpdateStatusMenu(wxMenu& menu)
{
    // Serves both the Status menu of the bar and the menu of the tray icon, so it takes the menu
    // as an argument and relies on helpers that skip ids the menu does not have.
    TrayRules::CTrayStatusFacts facts;
    facts.m_PresenceState = m_Client->GetPresenceState();
    facts.m_Detached = m_Client->IsDetached();
    facts.m_Invisible = m_Client->IsInvisible();
    facts.m_Chatty = m_Client->IsChatty();
    facts.m_Network = m_Client->GetNetwork();
    facts.m_InvisibleFeature = m_Client->IsFeatureEnabled(TrayRules::InvisibleFeatureBit);
    const TrayRules::CTrayStatusMarks marks = TrayRules::StatusMarksFor(facts);
    CheckItem(menu, ID_MAIN_AVAILABLE, marks.m_Available);
    if (wxMenuItem* awayItem = menu.FindItem(ID_MAIN_AWAY); awayItem && awayItem->GetSubMenu()) {
        wxMenu& away = *awayItem->GetSubMenu();
        // The saved messages follow the six fixed entries; they are made anew each time. Taken
        // out after the walk: destroying an item frees the list node the walk stands on.
        std::vector<wxMenuItem*> saved;
        for (wxMenuItem* item : away.GetMenuItems())
            if (item->GetId() >= ID_MAIN_SAVED_AWAY_FIRST)
                saved.push_back(item);
        // Without this removal each opening of the menu would append the saved messages once more
        // below the earlier ones.
        for (wxMenuItem* item : saved)
            away.Destroy(item);
        BuildAwayMenu(away);
    }
    CheckItem(menu, ID_MAIN_DETACHED, marks.m_Detached);
    CheckItem(menu, ID_MAIN_INVISIBLE, marks.m_Invisible);
    // On networks above MaxChattyNetwork the chatty item is left untouched.
    if (m_Client->GetNetwork() <= TrayRules::MaxChattyNetwork) {
        CheckItem(menu, ID_MAIN_CHATTY, marks.m_Chatty);
        EnableItem(menu, ID_MAIN_CHATTY, marks.m_ChattyEnabled);
    }
    EnableItem(menu, ID_MAIN_INVISIBLE, marks.m_InvisibleEnabled);
}

void CBuddyListDlg::OnMenuOpen(wxMenuEvent& event)
{
    // Lets other handlers of the menu event run as well.
    event.Skip();
    RefreshMenus();
}

void CBuddyListDlg::RefreshMenus()
{
    wxMenuBar* bar = GetMenuBar();
    if (bar) {
        const CPreferenceStore& preferences = m_Client->GetPreferences();
        const auto& voice = GetContactWindowServices().m_HasVoiceChatSession;
        CMenuOpenFacts facts;
        facts.m_Attached = !m_Client->IsDetached();
        facts.m_VoiceSession = voice && voice();
        facts.m_ChatLogging = preferences.m_Logging.IsChatLogging();
        const wxString received = preferences.m_FileTransfer.GetDefaultReceivePath();
        // The empty path is tested first, so the folder check is not asked about a folder that was
        // not set.
        facts.m_ReceivedFolderExists = !received.empty() && FolderExists(received);
        facts.m_Network = m_Client->GetNetwork();
        for (const auto& [id, enabled] : MenuEnables(facts))
            EnableItem(bar, id, enabled);
        // The menu is found by its translated title, so this text has to stay the same as the
        // label used in the bar's layout; otherwise the status marks silently stop being updated.
        const int status = bar->FindMenu(_("&Status"));
        if (status != wxNOT_FOUND)
            UpdateStatusMenu(*bar->GetMenu(static_cast<std::size_t>(status)));
    }
    UpdateToolBarState();
}

void CBuddyListDlg::RefreshPresenceDisplay()
{
    const CThemePreferences& theme = m_Client->GetPreferences().m_Theme;
    // Being detached outranks the presence state, and chatty matters only when available. The
    // title follows presence alone: an account that is detached and away shows the detached icon
    // together with "(Away)". A state not covered here keeps the previous icons.
    if (m_Client->IsDetached())
        SetIcons(theme.GetDetachedIcons());
    else if (m_Client->GetPresenceState() == CClientCore::PRESENCE_AVAILABLE)
        SetIcons(m_Client->IsChatty() ? theme.GetChattyIcons() : theme.GetOnlineIcons());
    else if (m_Client->GetPresenceState() == CClientCore::PRESENCE_AWAY)
        SetIcons(theme.GetAwayIcons());
    if (m_TrayIcon)
        m_TrayIcon->UpdateIcon();
    wxString title = wxString::FromUTF8(m_Client->GetUsername());
    if (m_Client->GetPresenceState() == CClientCore::PRESENCE_AWAY)
        title += " " + _("(Away)");
    SetTitle(title);
    RefreshMenus();
}

void CBuddyListDlg::SyncDisplayChecks()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar || !m_Tree)
        return;
    // The tree's style is the source and the two menu checks follow it. Setting a check from code
    // sends no menu event, so this does not loop back into OnMenu. A style of online plus offline
    // leaves Show Away unchecked and Show Offline checked.
    const int style = m_Tree->GetListStyle();
    if (bar->FindItem(ID_MAIN_SHOW_AWAY))
        bar->Check(ID_MAIN_SHOW_AWAY, (style & LIST_STYLE_AWAY) != 0);
    if (bar->FindItem(ID_MAIN_SHOW_OFFLINE))
        bar->Check(ID_MAIN_SHOW_OFFLINE, (style & LIST_STYLE_OFFLINE) != 0);
}

void CBuddyListDlg::ShowStatus(const wxString& text)
{
    if (m_StatusBar)
        m_StatusBar->SetStatusText(text);
}

void CBuddyListDlg::PostToSession(wxEventType type)
{
    // The hook takes the place of the session. The leading :: below is needed because the
    // unqualified name would find this one-argument member instead of the free function.
    if (const auto& post = MainWindowEnvironment().m_PostToSession)
        post(*m_Client, type);
    else
        ::PostToSession(m_Client, type);
}

// ---- commands ----

void CBuddyListDlg::RunCommand(int id, bool checked)
{
    // Calls the handler directly, so the command has run when this returns. The event carries no
    // source object, which is how the display commands in OnMenu know to take the check from the
    // event.
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(checked ? 1 : 0);
    OnMenu(event);
}

wxMenu* CBuddyListDlg::BuildAwayPopup()
{
    // The menu belongs to the caller. It starts as the fixed entries, and BuildAwayMenu adds the
    // saved messages with the ids that OnMenu passes to OnSavedAway.
    wxMenu* away = MainAwayMenu();
    BuildAwayMenu(*away);
    return away;
}

void CBuddyListDlg::OpenFolder(const wxString& path)
{
    if (!path.empty() && FolderExists(path))
        m_Client->GetPreferences().m_Helpers.OpenInFileShell(path, this);
}

void CBuddyListDlg::OnMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    CClientCore& account = *m_Client;
    const CContactWindowServices& services = GetContactWindowServices();
    const bool attached = !account.IsDetached();
    // Services taking the account and a parent window go through this helper, which makes an empty
    // entry a no-op; those with other arguments test their entry themselves.
    const auto call = [&](const std::function<void(CClientCore&, wxWindow*)>& service) {
        if (service)
            service(account, this);
    };
    // Saved messages take up a range of ids rather than single ones, so they are picked out before
    // the switch.
    if (id >= ID_MAIN_SAVED_AWAY_FIRST && id <= ID_MAIN_SAVED_AWAY_LAST) {
        OnSavedAway(id);
        return;
    }
    switch (id) {
    case ID_MAIN_PREFERENCES:
    case ID_TOOL_PREFERENCES:
        if (const auto& show = GetAccountServices().m_ShowPreferences)
            show(account.GetUserId(), this);
        break;
    case ID_MAIN_VOICE_INFO:
        if (services.m_RaiseVoiceChatDlg)
            services.m_RaiseVoiceChatDlg();
        break;
    case ID_MAIN_EDIT_DIRECTORY:
        if (attached)
            call(services.m_ShowEditDirectoryInfo);
        break;
    case ID_MAIN_CHECK_VERSION:
        CheckForNewVersion();
        break;
    case ID_MAIN_NEW_CONFERENCE:
        call(services.m_CreateConference);
        break;
    case ID_MAIN_FILE_MANAGER:
    case ID_TOOL_FILE_MANAGER:
        if (services.m_ShowFileTransferManager)
            services.m_ShowFileTransferManager(account);
        break;
    case ID_MAIN_URL_HISTORY:
        call(services.m_ShowUrlHistory);
        break;
    case ID_MAIN_EVENT_LOG:
        ShowEventLogDlg(account.GetUserId());
        break;
    case ID_MAIN_LOG_VIEWER:
        call(services.m_ShowLogViewer);
        break;
    case ID_MAIN_LOG_FOLDER: {
        const wxString folder = account.GetPreferences().m_Logging.GetLogFolder();
        // Tested here because appending the user name would make an empty folder look like a real
        // path and get past the empty check in OpenFolder. The pieces are simply joined: "logs/"
        // and "anna" give "logs/anna/".
        if (!folder.empty())
            OpenFolder(folder + wxString::FromUTF8(account.GetUsername()) + wxFileName::GetPathSeparator());
        break;
    }
    case ID_MAIN_RECEIVED_FOLDER:
        OpenFolder(account.GetPreferences().m_FileTransfer.GetDefaultReceivePath());
        break;
    case ID_MAIN_MASS_MESSAGE:
        call(services.m_ShowMassMessage);
        break;
    case ID_MAIN_WEB_SERVICES:
        OpenUrl(GetProductWebSite() + "/services.php", account.GetUserId(), this);
        break;
    case ID_MAIN_FORUM:
        OpenUrl(GetProductWebSite() + "/forum.php", account.GetUserId(), this);
        break;
    case ID_MAIN_ALWAYS_ON_TOP:
        SetAlwaysOnTop(event.IsChecked());
        break;
    case ID_MAIN_HIDE:
        Hide();
        break;
    case ID_MAIN_LOGIN_AGAIN:
        if (const auto& show = MainWindowEnvironment().m_ShowLoginWindow)
            show();
        else
            ShowLoginFrame(false, true);
        break;
    case ID_MAIN_LOG_OFF:
        LogOff();
        break;
    case ID_MAIN_EXIT:
        // Makes TearDownAccount skip the login window, which is the only difference between
        // leaving the program and logging off.
        m_ShuttingDown = true;
        LogOff();
        break;
    case ID_MAIN_AVAILABLE:
    case ID_TOOL_AVAILABLE:
        OnM_Online();
        break;
    case ID_MAIN_NEW_AWAY:
        if (services.m_ShowAwayMessageEditor)
            services.m_ShowAwayMessageEditor(account, this, std::string());
        break;
    case ID_MAIN_EDIT_AWAY:
        if (services.m_EditAwayMessage)
            services.m_EditAwayMessage(account, this, account.GetAwayTitle(), account.GetAwayMessage());
        break;
    case ID_MAIN_PREVIOUS_AWAY: {
        // The text is taken afresh from the saved message with the current title, so a changed
        // wording is picked up. When no saved message has that title, the account's present text
        // is used again.
        const CAwayMessage* saved =
            account.GetPreferences().m_AwayMessages.Find(wxString::FromUTF8(account.GetAwayTitle()));
        if (saved)
            account.SetAwayMessage(saved->GetMessage().utf8_string());
        GoAway();
        break;
    }
    case ID_MAIN_AWAY_PREFERENCES:
        call(services.m_ShowAwayPreferences);
        break;
    case ID_MAIN_AWAY_INFO:
        // The away window belongs to an away state the user chose. GoAway does not open it for an
        // idle account either, so there is nothing to show in that case.
        if (!account.IsIdle() && account.GetPresenceState() == CClientCore::PRESENCE_AWAY &&
            services.m_ShowAwayWindow)
            services.m_ShowAwayWindow(account, false, true);
        break;
    case ID_MAIN_DETACHED:
        // The reconnect timer sends the same command as the menu and marks it in the extra long
        // value; OnDetachedCommand treats the two differently.
        OnDetachedCommand(event.GetExtraLong() == CServerSession::ReconnectTimerCommand);
        break;
    case ID_MAIN_INVISIBLE:
        OnInvisibleCommand();
        break;
    case ID_MAIN_CHATTY:
        OnChattyCommand();
        break;
    case ID_MAIN_ADD_CONTACT:
    case ID_TOOL_ADD_CONTACT:
        if (attached)
            call(services.m_ShowAddContact);
        break;
    case ID_MAIN_USER_SEARCH:
        if (attached)
            call(services.m_ShowUserSearch);
        break;
    case ID_MAIN_CHATTY_USERS:
        if (attached)
            call(services.m_ShowChattyUsers);
        break;
    case ID_MAIN_SHOW_AWAY:
    case ID_MAIN_SHOW_OFFLINE: {
        wxMenuBar* bar = GetMenuBar();
        if (!bar || !m_Tree)
            break;
        // A command from elsewhere (a test, a second accelerator) states its own check.
        if (event.GetEventObject() == nullptr && bar->FindItem(id))
            bar->Check(id, event.IsChecked());
        // An item chosen in the menu has already flipped its own check, so both checks are read
        // back from the bar. Online contacts are part of every style: with Away checked and
        // Offline unchecked, the result is online plus away.
        const bool away = bar->FindItem(ID_MAIN_SHOW_AWAY) && bar->IsChecked(ID_MAIN_SHOW_AWAY);
        const bool offline = bar->FindItem(ID_MAIN_SHOW_OFFLINE) && bar->IsChecked(ID_MAIN_SHOW_OFFLINE);
        m_Tree->SetListStyle(LIST_STYLE_ONLINE | (away ? LIST_STYLE_AWAY : 0) | (offline ? LIST_STYLE_OFFLINE : 0));
        break;
    }
    case ID_MAIN_SORT:
        if (m_Tree)
            m_Tree->SortAlphabetically();
        break;
    case ID_MAIN_REFRESH_STATUSES:
        // A controller implies that the tree exists, so the tree can be used directly. Only the
        // tree is disabled here, and OnOnlineContactsDone enables it again through UnlockControls.
        if (attached && GetController()) {
            m_Tree->Enable(false);
            account.SetForcedOnlineRefresh(true);
            // The request below is made directly, not through EVT_GET_ONLINE_CONTACTS, so the
            // forced refresh's own steps run here.
            RefreshRoutingRegistration();
            GetController()->RequestOnlineContacts(true);
        }
        break;
    case ID_TOOL_AWAY: {
        std::unique_ptr<wxMenu> away(BuildAwayPopup());
        // The call returns when the menu has closed, so the menu can belong to this block. A
        // chosen saved message comes back to OnMenu through its id.
        PopupMenu(away.get(), ScreenToClient(wxGetMousePosition()));
        break;
    }
    case ID_MENU_HELP_SUPPORT:
    case ID_MENU_HELP_FORUMS:
    case ID_MENU_HELP_DONATE:
    case ID_MENU_HELP_HOME_PAGE:
    case ID_MENU_HELP_WHATS_NEW:
        OnHelpWebLink(id, account.GetUserId(), this);
        break;
    case ID_MENU_ABOUT:
        ShowAboutDlg(this, account.GetUserId());
        break;
    default:
        // Unknown ids are passed on, so other handlers of menu events still get them.
        event.Skip();
        break;
    }
}

void CBuddyListDlg::CheckForNewVersion()
{
    // Tested before the detached state, so a newer version that is already known is offered even
    // without a connection.
    if (m_Client->HasNewerMinorVersion()) {
        ShowMinorUpdate();
        return;
    }
    // What is current is learnt from the server's greeting at login; a detached account has none.
    if (m_Client->IsDetached()) {
        ShowErrorMessage(this, _("Error: Could Not Check for a New Version"),
                         _("Talvera could not check for a new version: this account is detached from the server, "
                           "which tells at login whether a newer version exists.  Please check again once you are "
                           "connected."));
        return;
    }
    const wxString caption = _("No New Version Available");
    const wxString text = _("Your version of Talvera is up to date!");
    if (const auto& show = MainWindowEnvironment().m_ShowInformation)
        show(nullptr, caption, text);
    else
        wxMessageBox(text, caption, wxOK | wxICON_INFORMATION);
}

void CBuddyListDlg::ShowMinorUpdate()
{
    // Shown without waiting for an answer. The window is its parent, so the dialog is destroyed
    // with it at the latest.
    auto* dialog = new CNewVersionDlg(this, m_Client->GetUserId(), m_Client->GetOsCodeLetter(), _("Minor Update"),
                                      _("There is a minor new release of Talvera available to download.  While it is "
                                        "not required to connect, please upgrade as soon as possible.  The new version "
                                        "contains bug fixes and new features that improve Talvera."));
    dialog->Show();
    dialog->Raise();
}

// ---- presence commands ----

void CBuddyListDlg::OnM_Online()
{
    CClientCore& account = *m_Client;
    // The network's return asks a session it detached to go online again; one that is logging
    // off finishes that instead.
    if (m_LoggingOff)
        return;
    // Available while detached is not the end of the road: the command then means reconnecting, so
    // only an account that is both available and attached has nothing to do.
    if (account.GetPresenceState() == CClientCore::PRESENCE_AVAILABLE && !account.IsDetached())
        return;
    // Undoes what GoAway did to the windows: the away window closes and hidden conversations come
    // back.
    const CContactWindowServices& services = GetContactWindowServices();
    if (services.m_DestroyAwayWindow)
        services.m_DestroyAwayWindow(account);
    if (account.GetPreferences().m_Away.IsHideWhenAway() && services.m_ShowConversationWindows)
        services.m_ShowConversationWindows(account, true);
    // The presence state is left alone here. The session answers with EVT_AVAILABLE_SET, whose
    // handler refreshes the display and unlocks the controls.
    if (!account.IsDetached()) {
        LockControls();
        PostToSession(EVT_SET_AVAILABLE);
        return;
    }
    if (account.GetPresenceState() == CClientCore::PRESENCE_AWAY) {
        account.SetPresenceState(CClientCore::PRESENCE_AVAILABLE);
        RefreshPresenceDisplay();
    }
    // While the line is being dialled, no upload is started and no action is left pending; the
    // account is only marked as dialling.
    if (BeginDialUp(this) == EDialUpStart::Dialling) {
        account.SetDialing(true);
        return;
    }
    // Set before the upload starts, so that the event ending it finds the connect request waiting
    // in RunPendingAction.
    m_PendingAction = EVT_SESSION_CONNECT;
    if (CContactListController* controller = GetController())
        controller->UploadContactList(this, false, true);
}

void CBuddyListDlg::GoAway()
{
    CClientCore& account = *m_Client;
    const CContactWindowServices& services = GetContactWindowServices();
    const CPreferenceStore& preferences = account.GetPreferences();
    // Callers store the title and text first. Macros are expanded before the away window opens and
    // before the session is asked, so both work from the expanded text.
    account.ExpandStatusMacros();
    if (!account.IsIdle() && services.m_ShowAwayWindow)
        services.m_ShowAwayWindow(account, true, preferences.m_Away.IsShowAwayDlg());
    // Applies when status messages are sent in general but not while away, so conversations are
    // told that no more will follow.
    if (preferences.m_Chat.IsSendStatus() && !preferences.m_Chat.IsSendStatusEvenAway() &&
        services.m_SendNoMoreToConversations)
        services.m_SendNoMoreToConversations(account);
    if (preferences.m_Away.IsHideWhenAway() && services.m_ShowConversationWindows)
        services.m_ShowConversationWindows(account, false);
    if (!account.IsDetached()) {
        LockControls();
        PostToSession(EVT_SET_AWAY);
        return;
    }
    // With no session to ask, the state is changed on the spot and the controls are not locked.
    account.SetPresenceState(CClientCore::PRESENCE_AWAY);
    RefreshPresenceDisplay();
}

void CBuddyListDlg::OnSavedAway(int id)
{
    const CPreferenceStore& preferences = m_Client->GetPreferences();
    const std::vector<CAwayMessage*> saved = preferences.m_AwayMessages.GetSorted(preferences.m_Away.GetSorting());
    // The offset from the first id is the position in the sorted list. With three saved messages,
    // the first id plus 2 picks the last one, while plus 3 gives index 3 and is ignored; that can
    // happen when messages were deleted after the menu was built.
    const std::size_t index = static_cast<std::size_t>(id - ID_MAIN_SAVED_AWAY_FIRST);
    if (index >= saved.size())
        return;
    m_Client->SetAwayTitle(saved[index]->GetTitle().utf8_string());
    m_Client->SetAwayMessage(saved[index]->GetMessage().utf8_string());
    GoAway();
}

void CBuddyListDlg::OnDetachedCommand(bool fromReconnectTimer)
{
    // The reconnect timer of a server lost meanwhile asks here too; a log-off goes on regardless.
    if (m_LoggingOff)
        return;
    if (!m_Client->IsDetached()) {
        // A tick that was on its way when a login completed: the account is where it should be.
        if (fromReconnectTimer)
            return;
        // The controls stay locked until the session answers; OnDetached is one of the handlers
        // that unlock them.
        LockControls();
        PostToSession(EVT_CONTACT_LIST_UPLOAD);
        return;
    }
    // The timer's attempt asks the session to connect, which it never takes for leaving: the
    // account may be back on the server by the time the session hears it.
    m_PendingAction = fromReconnectTimer ? EVT_SESSION_CONNECT : EVT_CONTACT_LIST_UPLOAD;
    if (CContactListController* controller = GetController())
        controller->UploadContactList(this, false, true);
}

void CBuddyListDlg::OnInvisibleCommand()
{
    // Asked again even though the menu may show the item disabled, because the command can arrive
    // from elsewhere. The session is told, and nothing changes here.
    if (!m_Client->IsFeatureEnabled(TrayRules::InvisibleFeatureBit)) {
        PostToSession(EVT_FEATURE_DISABLED);
        return;
    }
    if (!m_Client->IsDetached()) {
        LockControls();
        PostToSession(EVT_TOGGLE_INVISIBLE);
        return;
    }
    // Detached, there is no server to confirm the change, so the flag is flipped locally and the
    // display is brought in line at once.
    m_Client->SetInvisible(!m_Client->IsInvisible());
    RefreshPresenceDisplay();
    m_StatusBar->UpdateIcons();
}

void CBuddyListDlg::OnChattyCommand()
{
    if (!m_Client->IsDetached()) {
        LockControls();
        PostToSession(EVT_TOGGLE_CHATTY);
        return;
    }
    m_Client->SetChatty(!m_Client->IsChatty());
    // Saved straight away, as no session exchange follows that could do it.
    m_Client->SaveUserSettings();
    RefreshPresenceDisplay();
    m_StatusBar->UpdateIcons();
}

void CBuddyListDlg::LogOff()
{
    // The way out is: upload the list, let RunPendingAction post the log-off, and tear down when
    // EVT_SESSION_LOGGED_OFF arrives. The m_LoggingOff flag keeps reconnect and detach commands,
    // and the unlocking in OnDetached, from interfering on the way.
    CloseSessionWindows();
    m_LoggingOff = true;
    m_PendingAction = EVT_SESSION_LOG_OFF;
    if (CContactListController* controller = GetController())
        controller->UploadContactList(this, false, false);
    else
        RunPendingAction();
}

void CBuddyListDlg::CloseSessionWindows()
{
    // A window of the account may have a box open, its code waiting on this stack to go on.
    CModalWindows::Get().RunWhenNoBoxOpen(*this, m_Client->GetUserId(), [this] {
        // This body may run after CloseSessionWindows has returned, when a box was open. Callers
        // must not rely on the windows being gone or the controls being locked on their next line.
        const CContactWindowServices& services = GetContactWindowServices();
        if (services.m_DestroyConferenceWindows)
            services.m_DestroyConferenceWindows(*m_Client);
        if (services.m_ClosePreferences)
            services.m_ClosePreferences(*m_Client);
        if (services.m_HangUpVoiceChat)
            services.m_HangUpVoiceChat(*m_Client);
        LockControls();
    });
}

void CBuddyListDlg::PrepareShutdown()
{
    CloseSessionWindows();
    m_ShuttingDown = true;
    m_Client->SetDetached(true);
    // Nothing is to follow this upload: the session's shutdown service finishes the work by
    // calling FinishLogOff itself, so an end event must not post a further request.
    m_PendingAction = 0;
    if (CContactListController* controller = GetController())
        controller->UploadContactList(this, true, false);
}

// ---- the session flow ----

void CBuddyListDlg::StartContactListFetch()
{
    // Runs from the constructor and again after each login. The pending request for online
    // contacts is sent when the exchange ends, unless the download already fetched them, in which
    // case OnOnlineContactsDone clears it.
    LockControls();
    m_PendingAction = EVT_GET_ONLINE_CONTACTS;
    CContactListController* controller = GetController();
    if (controller && controller->FetchContactList())
        SyncDisplayChecks();
}

void CBuddyListDlg::RunPendingAction()
{
    // Taken and cleared before acting, so a second end event finds 0 and does nothing. The request
    // for online contacts goes to this window; the others go to the session.
    const wxEventType action = m_PendingAction;
    m_PendingAction = 0;
    if (action == EVT_GET_ONLINE_CONTACTS) {
        SyncDisplayChecks();
        PostSessionEvent(this, EVT_GET_ONLINE_CONTACTS);
    } else if (action == EVT_SESSION_LOG_OFF) {
        ShowStatus(_("Closing connections"));
        PostToSession(EVT_SESSION_LOG_OFF);
    } else if (action == EVT_CONTACT_LIST_UPLOAD || action == EVT_SESSION_CONNECT) {
        PostToSession(action);
    }
}

void CBuddyListDlg::OnUploadEnded(wxCommandEvent& /*event*/)
{
    RunPendingAction();
}

void CBuddyListDlg::OnFetchFailed(wxCommandEvent& /*event*/)
{
    CloseSessionWindows();
    m_Client->GetContactList().ResetTimestamps();
    m_LoggingOff = true;
    // Goes around LogOff and its upload: the list could not be fetched, so none is sent, and the
    // log-off is posted directly.
    m_PendingAction = 0;
    PostToSession(EVT_SESSION_LOG_OFF);
    // Read in the destructor, which then reports the failure to the login window.
    m_ContactListError = true;
}

void CBuddyListDlg::OnGetOnlineContacts(wxCommandEvent& /*event*/)
{
    if (m_Client->IsDetached()) {
        // A detached account cannot ask for anything, so the step ends here. The forced flag is
        // cleared so that it does not colour a later request, and the controls locked by
        // StartContactListFetch are released.
        m_Client->SetForcedOnlineRefresh(false);
        UnlockControls();
        return;
    }
    RefreshRoutingRegistration();
    ShowStatus(_("Getting online contacts"));
    if (CContactListController* controller = GetController())
        controller->RequestOnlineContacts(m_Client->IsForcedOnlineRefresh());
}

void CBuddyListDlg::RefreshRoutingRegistration()
{
    // Whether a refresh should register again depends on three things: a forced refresh, a
    // configured server, and whether the link has had an answer.
    if (!m_Routing || !RoutingServer::ReconnectsOnRefresh(m_Client->IsForcedOnlineRefresh(),
                                                           ConfiguredRoutingServer().has_value(),
                                                           m_Routing->HasAnswered()))
        return;
    // The account's internal address is brought up to date before the registration is sent.
    UpdateInternalAddress(m_Client);
    ConnectRoutingServer();
}

void CBuddyListDlg::ConnectRoutingServer()
{
    // Does nothing when connected or when no server is configured, so it can be called at startup,
    // on a refresh and after the settings change alike.
    if (!m_Routing || m_Routing->IsConnected())
        return;
    if (const std::optional<RoutingServer::CTarget> target = ConfiguredRoutingServer())
        m_Routing->Connect(*target, RoutingServer::BuildRegistration(m_Client->GetUserId(), m_Client->GetNetwork(),
                                                                     m_Client->GetUsername()));
}

void CBuddyListDlg::OnMainRefresh(wxCommandEvent& /*event*/)
{
    ConnectRoutingServer();
}

void CBuddyListDlg::OnOnlineContactsDone(wxCommandEvent& /*event*/)
{
    // A download asks for the online contacts itself: the fetch's step is taken.
    if (m_PendingAction == EVT_GET_ONLINE_CONTACTS)
        m_PendingAction = 0;
    SyncDisplayChecks();
    UnlockControls();
    RefreshPresenceDisplay();
    ShowStatus(_("Retrieving offline messages"));
    // The push channel first: the server learns where to push before it is asked for what
    // waited (the session holds the offline fetch until the channel is registered).
    if (m_Client->IsListenerRestart()) {
        // Cleared before posting, so one restart request leads to one message.
        m_Client->SetListenerRestart(false);
        PostToSession(EVT_LISTENER_RESTART);
    }
    PostToSession(EVT_GET_OFFLINE_MESSAGES);
}

void CBuddyListDlg::OnOnlineContactsLost(wxCommandEvent& /*event*/)
{
    ReportServerFailure(m_Client, false);
}

void CBuddyListDlg::OnStatusText(wxCommandEvent& event)
{
    ShowStatus(event.GetString());
}

void CBuddyListDlg::OnLoggedIn(wxCommandEvent& /*event*/)
{
    m_StatusBar->UpdateIcons();
    // The constructor starts the first fetch itself; this one serves logins that complete while
    // the window is already open, such as a reconnect.
    StartContactListFetch();
}

void CBuddyListDlg::OnServerNotify(wxCommandEvent& event)
{
    // Takes ownership of the notice from the event, so it is freed on every way out of this
    // method.
    const std::unique_ptr<ServerNotice> notice = TakeEventPayload<ServerNotice>(event);
    if (!notice)
        return;
    const ContactPtr contact = m_Client->GetContactList().FindContact(notice->m_ContactId);
    CNoticeFacts facts;
    // A temporary contact counts as not on the list. The code after the next test uses the contact
    // without checking it, so the plan must turn down notices for which this is false.
    facts.m_OnList = contact && !contact->IsTemporary();
    if (!PlanNotice(facts).m_RefreshTree)
        return;
    if (CContactListEditor* editor = GetContactListEditor())
        editor->RefreshContact(contact, false);

    const CPreferenceStore& preferences = m_Client->GetPreferences();
    const CNoticeLook look = LookOfNotice(notice->m_Kind);
    facts.m_Type = notice->m_Kind;
    facts.m_Quiet = event.GetInt() == 1;
    facts.m_Blocked = contact->GetVisibility() == 'B';
    // An alert index below zero means the notice has no alert; it is tested first, so
    // IsPopupEnabled is not called with it.
    facts.m_PopupEnabled = look.m_AlertIndex >= 0 && preferences.m_Alerts.IsPopupEnabled(look.m_AlertIndex);
    facts.m_SuppressedWhileAway = m_Client->GetPresenceState() == CClientCore::PRESENCE_AWAY &&
                                  preferences.m_Alerts.GetSuppressWhenAway();
    facts.m_ContactDisablesPopups = contact->GetDisablePopups();
    // The planner is asked a second time with all the facts. The first call only decided whether
    // the notice concerns this list at all.
    const CNoticePlan plan = PlanNotice(facts);
    // The status line is the alias, a space and the translated text; a notice without text gives
    // the alias and the space alone.
    const wxString line = wxString::FromUTF8(contact->GetAlias()) + " " +
                          (look.m_Text ? wxGetTranslation(look.m_Text) : wxString());
    if (plan.m_ShowText) {
        ShowStatus(line);
        m_StatusBar->SetNoticeContact(contact);
        if (m_TrayIcon) {
            m_TrayIcon->SetLastEvent(line.utf8_string());
            // The stored event text is kept even when the preference is off; only the redrawing of
            // the icon depends on it.
            if (preferences.m_ContactListClient.IsShowLastEvent() && IsTrayWorking())
                m_TrayIcon->UpdateIcon();
        }
    }
    if (plan.m_DispatchAlert) {
        if (const auto& dispatch = GetContactWindowServices().m_DispatchContactAlert)
            dispatch(*m_Client, contact, notice->m_Kind);
    }
    if (plan.m_Popup)
        ShowNoticePopup(contact, look.m_AlertIndex, wxGetTranslation(look.m_Text));
}

void CBuddyListDlg::ShowNoticePopup(const ContactPtr& contact, int alertIndex, const wxString& text)
{
    // The notice takes neither the focus nor the foreground.
    wxWindow* foreground = wxGetActiveWindow();
    // Both windows are noted before the popup is created, since creating it may change them, and
    // put back afterwards.
    wxWindow* focus = wxWindow::FindFocus();
    const wxImage picture = contact->HasOwnIcon() ? ImageFromHex(HexEncode(contact->GetIcon())) : wxImage();
    // Not kept in a variable: the popup has this window as its parent and is destroyed with it at
    // the latest.
    new CNotifyPopup(m_Client->GetUserId(), contact->GetUserId(), this, alertIndex,
                     wxString::FromUTF8(contact->GetAlias()), text, false, picture);
    // The focus is put back only when it was inside the window that was active, so the user is not
    // moved to another window.
    if (focus && foreground && wxGetTopLevelParent(focus) == foreground)
        focus->SetFocus();
    if (foreground && foreground->IsShown())
        foreground->Raise();
}

void CBuddyListDlg::OnAwayOrAvailableSet(wxCommandEvent& /*event*/)
{
    // Ends the requests begun by OnM_Online and GoAway, which locked the controls while the
    // session worked.
    RefreshPresenceDisplay();
    UnlockControls();
}

void CBuddyListDlg::OnInvisibleChanged(wxCommandEvent& /*event*/)
{
    // The window's icons and title do not depend on invisibility, so refreshing the menus and the
    // status bar icons is enough.
    RefreshMenus();
    UnlockControls();
    m_StatusBar->UpdateIcons();
}

void CBuddyListDlg::OnChattyChanged(wxCommandEvent& /*event*/)
{
    RefreshPresenceDisplay();
    UnlockControls();
    m_StatusBar->UpdateIcons();
}

void CBuddyListDlg::OnAwayMessagesChanged(wxCommandEvent& event)
{
    const std::unique_ptr<CAwayMessage> message = TakeEventPayload<CAwayMessage>(event);
    if (!message)
        return;
    // A message handed over this way becomes the account's away message and is put to use at once.
    m_Client->SetAwayTitle(message->GetTitle().utf8_string());
    m_Client->SetAwayMessage(message->GetMessage().utf8_string());
    GoAway();
}

void CBuddyListDlg::OnDetached(wxCommandEvent& event)
{
    m_StatusBar->UpdateIcons();
    // Written to the user's configuration on every detachment, so the list's current state is on
    // disk while no server is attached.
    SaveContactList();
    ShowStatus(event.GetInt() == 1 ? _("Detached for other login") : _("Detached from server"));
    RefreshPresenceDisplay();
    // Detached while logging off (the network went): the log-off goes on, the window stays locked.
    if (m_LoggingOff)
        return;
    UnlockControls();
    ShowDetachedModeInfo(this, m_Client);
}

void CBuddyListDlg::OnConnectFailed(wxCommandEvent& /*event*/)
{
    // A failure that arrives after the account got back on the server is out of date and must not
    // overwrite the status.
    if (!m_Client->IsDetached())
        return;
    UnlockControls();
    ShowStatus(_("Detached: Trying to reconnect"));
}

void CBuddyListDlg::OnConnectGaveUp(wxCommandEvent& /*event*/)
{
    ShowStatus(_("Detached: Unable to connect"));
    UnlockControls();
}

void CBuddyListDlg::OnLoggedOff(wxCommandEvent& /*event*/)
{
    FinishLogOff();
}

void CBuddyListDlg::FinishLogOff()
{
    // The account and its windows go only once no box of theirs is open.
    CModalWindows::Get().RunWhenNoBoxOpen(*this, m_Client->GetUserId(), [this] { TearDownAccount(); });
}

void CBuddyListDlg::TearDownAccount()
{
    // Shown before this window is destroyed, because wxWidgets by default ends the program when
    // the last top-level window goes. When the whole program is leaving, that is what is wanted
    // and the login window is skipped.
    if (!m_ShuttingDown) {
        if (const auto& show = MainWindowEnvironment().m_ShowLoginWindow)
            show();
        else
            ShowLoginFrame(false, true);
    }
    const CContactWindowServices& services = GetContactWindowServices();
    if (services.m_DestroyConversationWindows)
        services.m_DestroyConversationWindows(*m_Client);
    if (services.m_CloseConquestGames)
        services.m_CloseConquestGames(*m_Client);
    CloseSessionWindows();
    // Has to come before Destroy, since the controller holding the list goes away with the tree.
    SaveContactList();
    // A frame is deleted later from the event loop, not inside this call, so code further up the
    // stack can still use it. The destructor then releases the account.
    Destroy();
}

void CBuddyListDlg::OnIdleOut(wxCommandEvent& /*event*/)
{
    const CPreferenceStore& preferences = m_Client->GetPreferences();
    // The idle message is looked up by the title set in the preferences. If it no longer exists,
    // the title becomes empty and a standard sentence is used, so GoAway has a text either way.
    const CAwayMessage* saved = preferences.m_AwayMessages.Find(preferences.m_Away.GetAwayIdleMessage());
    if (saved) {
        m_Client->SetIdleAwayTitle(saved->GetTitle().utf8_string());
        m_Client->SetIdleAwayMessage(saved->GetMessage().utf8_string());
    } else {
        m_Client->SetIdleAwayTitle(std::string());
        m_Client->SetIdleAwayMessage(_("I am currently away from the computer.").utf8_string());
    }
    GoAway();
}

void CBuddyListDlg::OnIdleReturn(wxCommandEvent& /*event*/)
{
    // OnM_Online would try to reconnect a detached account; coming back to the computer should
    // only end the away state.
    if (m_Client->IsDetached())
        m_Client->SetPresenceState(CClientCore::PRESENCE_AVAILABLE);
    else
        OnM_Online();
}

void CBuddyListDlg::OnWindowOpened(wxCommandEvent& event)
{
    auto* window = static_cast<wxWindow*>(event.GetClientData());
    // The tray test comes first because it also establishes that m_TrayIcon exists before it is
    // used.
    if (window && IsTrayWorking() &&
        (m_Client->GetPreferences().m_Chat.IsTray() || m_TrayIcon->AcceptsAllUnread()))
        m_TrayIcon->AddUnreadWindow(window);
}

void CBuddyListDlg::OnWindowNotify(wxCommandEvent& event)
{
    if (m_TrayIcon)
        m_TrayIcon->RemoveUnreadWindow(static_cast<wxWindow*>(event.GetClientData()));
}

void CBuddyListDlg::OnCloseAllConversations(wxCommandEvent& /*event*/)
{
    if (m_TrayIcon)
        m_TrayIcon->ShowUnreadWindows();
}

void CBuddyListDlg::OnContactListRefresh(wxCommandEvent& event)
{
    // Images, icons and title change under one freeze, so the window does not repaint in between.
    // OnContactFilter then freezes again for the search row and the tool bar.
    Freeze();
    if (m_Tree)
        m_Tree->ReloadImages();
    RefreshPresenceDisplay();
    Thaw();
    OnContactFilter(event);
    m_Panel->Refresh();
    m_Panel->Update();
}

void CBuddyListDlg::OnContactFilter(wxCommandEvent& /*event*/)
{
    Freeze();
    // Both branches do nothing when the row is already as wanted, so this can run after any change
    // of preferences.
    if (m_Client->GetPreferences().m_ContactListClient.IsDisplaySearch())
        BuildSearchBar();
    else
        RemoveSearchBar();
    RebuildToolBar();
    if (m_TrayIcon && IsTrayWorking())
        m_TrayIcon->UpdateIcon();
    Thaw();
}

// ---- search box, closing ----

void CBuddyListDlg::OnSearchText(wxCommandEvent& event)
{
    if (m_Tree)
        m_Tree->SetFilter(event.GetString());
}

void CBuddyListDlg::OnSearchEnter(wxCommandEvent& event)
{
    // An empty box means no search, and Enter should not open a conversation with whoever happens
    // to be first in the full list.
    if (event.GetString().empty() || !m_Tree)
        return;
    const ContactPtr first = m_Tree->GetFirstContact();
    const auto& open = GetContactWindowServices().m_OpenConversation;
    if (first && open)
        open(*m_Client, first, true, true, this);
}

void CBuddyListDlg::OnClose(wxCloseEvent& event)
{
    // Closing the window does not log the account off; it is only hidden or iconized. The real end
    // comes from Destroy in TearDownAccount, which sends no close event. CanVeto is asked first
    // because Veto is not allowed on a forced close.
    if (event.CanVeto())
        event.Veto();
    const bool toolWindow = (GetWindowStyleFlag() & wxFRAME_NO_TASKBAR) != 0;
    // The three facts are whether the window lacks a taskbar button, whether it is iconized and
    // whether the tray icon works; the rule itself lives in DecideClose.
    switch (DecideClose(toolWindow, IsIconized(), IsTrayWorking())) {
    case ECloseAction::Hide:
        Hide();
        break;
    case ECloseAction::Iconize:
        Iconize(true);
        break;
    case ECloseAction::RestoreAndHide:
        Iconize(false);
        Hide();
        break;
    case ECloseAction::Nothing:
        break;
    }
}

// ---- seams ----

void InstallContactListWindows()
{
    // Must run before the first login completes, as the login code opens the main window through
    // these entries. The functions hold no window; all but the opening one look it up from the
    // account, so they keep working as windows come and go.
    CLoginFrameServices& login = GetLoginFrameServices();
    login.m_OpenMainWindow = [](CServerSession& session) {
        if (CClientCore* account = session.GetClientCore())
            new CBuddyListDlg(account);
    };
    login.m_ShowMainWindow = [](CClientCore& account) {
        if (CBuddyListDlg* window = CBuddyListDlg::Find(&account))
            BringForward(*window);
    };
    CSessionServices& session = GetSessionServices();
    session.m_PrepareSystemShutdown = [](CServerSession& closing) {
        if (CBuddyListDlg* window = CBuddyListDlg::Find(closing.GetClientCore()))
            window->PrepareShutdown();
    };
    session.m_FinishSystemShutdown = [](CServerSession& closing) {
        if (CBuddyListDlg* window = CBuddyListDlg::Find(closing.GetClientCore())) {
            // The window is still valid on the next line even when the teardown ran at once,
            // because Destroy only schedules the deletion.
            window->FinishLogOff();
            window->SaveState();
        }
    };
}
