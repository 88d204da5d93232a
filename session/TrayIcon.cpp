/*
 * Turns an account's state into a tray picture with a tooltip, and clicks and menu picks into
 * actions. State flows from the account through LookFor into ShowImage, which remembers the last
 * usable picture; while windows wait, a timer alternates that state with the message image until
 * the base class's list runs empty. A left click gathers facts, lets DecideLeftClick choose and
 * carries out the answer. BuildMenu fills m_MenuContacts in step with the contact item ids and
 * OnMenuCommand reads that list later, so a contact pick refers to the menu built last.
 */
#include "session/TrayIcon.h"

#include "session/AppServices.h"
#include "session/ClientCore.h"

#include <wx/filefn.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

using namespace TrayRules;

namespace {

// Unchanged has no images of its own and yields an empty bundle; ShowImage tests for that value
// first and does not ask for it.
wxIconBundle BundleFor(const CClientCore& account, ETrayImage image)
{
    const CThemeImages& theme = account.GetPreferences().m_Theme;
    switch (image) {
    case ETrayImage::Online:
        return theme.GetTrayOnlineIcons();
    case ETrayImage::Chatty:
        return theme.GetTrayChattyIcons();
    case ETrayImage::Away:
        return theme.GetTrayAwayIcons();
    case ETrayImage::Detached:
        return theme.GetTrayDetachedIcons();
    case ETrayImage::Message:
        return theme.GetTrayMessagedIcons();
    case ETrayImage::Unchanged:
        break;
    }
    return wxIconBundle();
}

// FindItem also searches sub-menus, so one call on the popup reaches nested items. An id may be
// absent because a service can supply its own layout and BuildMenu can delete the Chatty item.
void EnableIfPresent(wxMenu& menu, int id, bool enable)
{
    if (wxMenuItem* item = menu.FindItem(id))
        item->Enable(enable);
}

// wxMenuItem::Check may only be used on checkable items, and a layout supplied by a service may
// hold the same id as a plain item.
void CheckIfCheckable(wxMenu& menu, int id, bool check)
{
    wxMenuItem* item = menu.FindItem(id);
    if (item && item->IsCheckable())
        item->Check(check);
}

} // namespace

wxMenuBar* BuildTrayMenuBar()
{
    // Appending hands over ownership: the sub-menus belong to the status menu and that one to the
    // bar, so deleting the bar frees whatever is still attached.
    auto* away = new wxMenu;
    away->AppendCheckItem(ID_TRAY_NEW_AWAY, "&New Away Message...");
    away->Append(ID_TRAY_EDIT_AWAY, "&Edit Current Message...");
    away->Append(ID_TRAY_PREVIOUS_AWAY, "Use Previous &Message");
    away->Append(ID_TRAY_AWAY_PREFERENCES, "Edit Messa&ges / Prefs...");
    away->Append(ID_TRAY_AWAY_INFO, "Show Away &Info Window...");
    away->AppendSeparator();

    auto* tools = new wxMenu;
    tools->Append(ID_TRAY_NEW_CONFERENCE, "New Confe&rence...");
    tools->Append(ID_TRAY_FILE_MANAGER, "&File Transfer Manager...");
    tools->Append(ID_TRAY_URL_HISTORY, "&URL History...");
    tools->Append(ID_TRAY_EVENT_LOG, "&Event Log...");
    tools->Append(ID_TRAY_LOG_VIEWER, "Log &Viewer...");
    tools->Append(ID_TRAY_RECEIVED_FOLDER, "Re&ceived Files Folder... ");

    auto* status = new wxMenu;
    status->AppendCheckItem(ID_TRAY_AVAILABLE, "&Available");
    status->Append(ID_TRAY_AWAY, "A&way", away);
    status->AppendSeparator();
    status->AppendCheckItem(ID_TRAY_DETACHED, "&Detached");
    status->AppendSeparator();
    status->AppendCheckItem(ID_TRAY_INVISIBLE, "&Invisible");
    status->AppendCheckItem(ID_TRAY_CHATTY, "Cha&tty");
    status->AppendSeparator();
    status->Append(ID_TRAY_PREFERENCES, "&Preferences...");
    status->Append(ID_TRAY_OPEN, "&Open", tools);

    auto* bar = new wxMenuBar;
    bar->Append(status, "&Status");
    return bar;
}

CTrayIcon::CTrayIcon(CClientCore* account, wxTopLevelWindow* mainWindow, CTrayIconServices services)
    : CTrayIconBase(account, mainWindow), m_Services(std::move(services)), m_BlinkTimer(this)
{
    // The second press of a quick pair can arrive as a double click instead of another
    // button-down; both lead to the same handler, so neither press is lost.
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &CTrayIcon::OnLeftClick, this);
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, &CTrayIcon::OnLeftClick, this);
    Bind(wxEVT_MENU, &CTrayIcon::OnMenuCommand, this);
    Bind(wxEVT_TIMER, &CTrayIcon::OnBlink, this, m_BlinkTimer.GetId());
}

CTrayIcon::~CTrayIcon()
{
    m_BlinkTimer.Stop();
}

void CTrayIcon::ShowImage(ETrayImage image, const wxString& tooltip)
{
    m_Tooltip = tooltip;
    if (image != ETrayImage::Unchanged && m_Account) {
        // A theme without a usable image gives an invalid icon. Picture and m_ShownImage then both
        // stay as they were, so GetShownImage keeps naming what is really displayed, while the new
        // tooltip is still applied.
        const wxIcon icon = BundleFor(*m_Account, image).GetIcon(wxSize(16, 16), wxIconBundle::FALLBACK_NEAREST_LARGER);
        if (icon.IsOk()) {
            m_ShownIcon = icon;
            m_ShownImage = image;
        }
    }
    // A state without tray image keeps the picture; before the first picture there is nothing to show.
    if (m_ShownIcon.IsOk())
        SetIcon(wxBitmapBundle::FromBitmap(m_ShownIcon), m_Tooltip);
}

void CTrayIcon::UpdateIcon()
{
    if (!m_Account)
        return;
    const CPreferenceStore& preferences = m_Account->GetPreferences();
    CTrayState state;
    state.m_Username = m_Account->GetUsername();
    state.m_PresenceState = m_Account->GetPresenceState();
    state.m_Chatty = m_Account->IsChatty();
    state.m_Detached = m_Account->IsDetached();
    state.m_AwayMessage = m_Account->GetAwayMessage();
    // SetLastEvent in the base only stores the text; it reaches LookFor, and so the tooltip, with
    // the next call of this method.
    state.m_LastEvent = m_LastEvent;
    state.m_ShowLastEvent = preferences.m_ContactListClient.IsShowLastEvent();
    const CTrayLook look = LookFor(state);
    ShowImage(look.m_Image, wxString::FromUTF8(look.m_Tooltip));
}

void CTrayIcon::AddUnreadWindow(wxWindow* window)
{
    // Only the step from 0 to 1 waiting windows starts the timer. A second window (1 to 2), a
    // repeated one (1 to 1) or a null one (0 to 0) leaves the running rhythm alone. With the phase
    // set to true the first tick shows the message image, one interval after the window was added.
    const int before = GetUnreadCount();
    CTrayIconBase::AddUnreadWindow(window);
    if (before == 0 && GetUnreadCount() == 1) {
        m_BlinkPhase = true;
        m_BlinkTimer.Start(BlinkIntervalMs);
    }
}

bool CTrayIcon::ShowUnreadWindows()
{
    // RemoveUnreadWindow in the base calls this override with an already empty list. The base part
    // then returns false, but the timer still runs, so the blinking ends and the caller still gets
    // false.
    const bool shown = CTrayIconBase::ShowUnreadWindows();
    // Also reached when the last waiting window was taken off the list: the blinking ends then.
    if (shown || m_BlinkTimer.IsRunning())
        EndBlinking();
    return shown;
}

void CTrayIcon::EndBlinking()
{
    // The timer stops before the redraw, so UpdateIcon has the last word on the picture.
    m_BlinkTimer.Stop();
    m_BlinkPhase = false;
    UpdateIcon();
}

void CTrayIcon::OnBlink(wxTimerEvent& /*event*/)
{
    // A waiting window that was destroyed without being taken off the list ends its wait here.
    ForgetDeadWindows();
    if (GetUnreadCount() == 0) {
        EndBlinking();
        return;
    }
    // Ticks alternate: message image on the first, state on the second, and so on. The message
    // half reuses the stored tooltip; the state half reads the account afresh, so a presence
    // change during the blinking shows up there.
    if (m_BlinkPhase)
        ShowImage(ETrayImage::Message, m_Tooltip);
    else
        UpdateIcon();
    m_BlinkPhase = !m_BlinkPhase;
}

void CTrayIcon::OnLeftClick(wxTaskBarIconEvent& /*event*/)
{
    if (m_Services.m_NotifyUserActivity)
        m_Services.m_NotifyUserActivity();
    else
        NotifyUserActivity();

    // Without an account the account facts keep their defaults. The main window comes from a weak
    // reference and is null once destroyed, in which case the hide and show actions below do
    // nothing.
    CTrayClickFacts facts;
    facts.m_UnreadCount = GetUnreadCount();
    wxTopLevelWindow* main = m_MainWindow.get();
    facts.m_MainShownAndActive = main && main->IsShown() && main->IsActive();
    if (m_Account) {
        facts.m_Idle = m_Account->IsIdle();
        facts.m_ShowAwayDlg = m_Account->GetPreferences().m_Away.IsShowAwayDlg();
        facts.m_PresenceState = m_Account->GetPresenceState();
    }
    const CTrayClickAnswer answer = DecideLeftClick(facts);
    switch (answer.m_Action) {
    case ETrayClick::ShowUnreadWindows:
        ShowUnreadWindows();
        // Returns instead of breaking, so showing the unread windows skips the away window step
        // after the switch.
        return;
    case ETrayClick::HideMainWindow:
        if (main)
            main->Hide();
        break;
    case ETrayClick::ShowMainWindow:
        if (main) {
            if (main->IsIconized())
                main->Iconize(false);
            main->Show();
            main->Raise();
        }
        break;
    }
    if (answer.m_ShowAwayWindow && m_Account && m_Services.m_ShowAwayWindow)
        m_Services.m_ShowAwayWindow(*m_Account);
}

// The service, when set, replaces the whole marking and not just a part of it. Otherwise ticks and
// enabled states come from StatusMarksFor, and ids the menu lacks are passed over.
void CTrayIcon::MarkStatusItems(wxMenu& menu) const
{
    if (m_Services.m_UpdateStatusMenu) {
        m_Services.m_UpdateStatusMenu(menu);
        return;
    }
    if (!m_Account)
        return;
    CTrayStatusFacts facts;
    facts.m_PresenceState = m_Account->GetPresenceState();
    facts.m_Detached = m_Account->IsDetached();
    facts.m_Invisible = m_Account->IsInvisible();
    facts.m_Chatty = m_Account->IsChatty();
    facts.m_Network = m_Account->GetNetwork();
    facts.m_InvisibleFeature = m_Account->IsFeatureEnabled(InvisibleFeatureBit);
    const CTrayStatusMarks marks = StatusMarksFor(facts);
    CheckIfCheckable(menu, ID_TRAY_AVAILABLE, marks.m_Available);
    CheckIfCheckable(menu, ID_TRAY_DETACHED, marks.m_Detached);
    CheckIfCheckable(menu, ID_TRAY_INVISIBLE, marks.m_Invisible);
    CheckIfCheckable(menu, ID_TRAY_CHATTY, marks.m_Chatty);
    EnableIfPresent(menu, ID_TRAY_INVISIBLE, marks.m_InvisibleEnabled);
    EnableIfPresent(menu, ID_TRAY_CHATTY, marks.m_ChattyEnabled);
}

wxMenu* CTrayIcon::BuildMenu()
{
    std::unique_ptr<wxMenuBar> bar(m_Services.m_BuildTrayMenuBar ? m_Services.m_BuildTrayMenuBar()
                                                                 : BuildTrayMenuBar());
    // Remove detaches the first menu, so deleting the bar afterwards frees the other menus but not
    // this one. A null or empty bar leads to an empty menu, to which the contact list and exit
    // items are still added.
    wxMenu* menu = bar && bar->GetMenuCount() > 0 ? bar->Remove(0) : nullptr;
    bar.reset();
    if (!menu)
        menu = new wxMenu;

    CTrayMenuFacts facts;
    if (m_Account)
        facts.m_Network = m_Account->GetNetwork();
    const bool removeChatty = facts.m_Network > MaxChattyNetwork;
    if (removeChatty) {
        wxMenu* owner = nullptr;
        // The item may sit in a sub-menu, and Destroy has to be called on the menu that holds it;
        // FindItem reports that one in owner.
        if (wxMenuItem* chatty = menu->FindItem(ID_TRAY_CHATTY, &owner); chatty && owner)
            owner->Destroy(chatty);
    }

    // Position i here must match item id ID_TRAY_CONTACT_FIRST + i: the third contact has the
    // first id plus 2 and is found at index 2. Reordering or filtering the list would open the
    // wrong conversation.
    m_MenuContacts.clear();
    std::vector<ContactPtr> contacts;
    wxMenu* contactMenu = m_Services.m_BuildContactMenu ? m_Services.m_BuildContactMenu(contacts, ID_TRAY_CONTACT_FIRST)
                                                        : nullptr;
    if (!contactMenu)
        contactMenu = new wxMenu;
    // Items past the last contact id have no command; the list keeps only what an id can reach.
    const std::size_t reachable = ID_TRAY_CONTACT_LAST - ID_TRAY_CONTACT_FIRST + 1;
    for (std::size_t i = 0; i < contacts.size() && i < reachable; ++i)
        m_MenuContacts.push_back(contacts[i]);
    menu->Append(ID_TRAY_CONTACT_LIST, "&Contact List", contactMenu);
    menu->AppendSeparator();
    menu->Append(ID_TRAY_LOG_OFF, "Log &off");
    menu->Append(ID_TRAY_EXIT, "E&xit");

    MarkStatusItems(*menu);

    if (m_Account) {
        const wxString folder = m_Account->GetPreferences().m_FileTransfer.GetDefaultReceivePath();
        const auto exists = m_Services.m_DirectoryExists ? m_Services.m_DirectoryExists
                                                         : std::function<bool(const wxString&)>(
                                                               [](const wxString& path) { return wxDirExists(path); });
        // An empty path counts as a missing folder without asking the service.
        facts.m_ReceivedFolderExists = !folder.empty() && exists(folder);
        facts.m_InvisibleFeature = m_Account->IsFeatureEnabled(InvisibleFeatureBit);
    }
    facts.m_ContactListEnabled = m_Services.m_IsContactListEnabled ? m_Services.m_IsContactListEnabled() : true;
    EnableIfPresent(*menu, ID_TRAY_RECEIVED_FOLDER, facts.m_ReceivedFolderExists);
    // Runs after MarkStatusItems, so an item disabled here stays disabled even if the marking
    // enabled it.
    for (int id : PlanMenu(facts).m_Disabled)
        EnableIfPresent(*menu, id, false);
    return menu;
}

wxMenu* CTrayIcon::CreatePopupMenu()
{
    // wxTaskBarIcon pops it up at the icon and deletes it afterwards.
    return BuildMenu();
}

void CTrayIcon::OnMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (IsForwardedCommand(id)) {
        // The queue takes ownership of the new event. The command runs after this handler has
        // returned, so one that takes the icon down does not do so beneath it.
        if (wxTopLevelWindow* main = m_MainWindow.get())
            wxQueueEvent(main, new wxCommandEvent(wxEVT_MENU, id));
        return;
    }
    const int index = ContactIndexOf(id);
    if (index < 0) {
        event.Skip();
        return;
    }
    if (static_cast<std::size_t>(index) >= m_MenuContacts.size())
        return;
    // The locked pointer keeps the contact alive for the length of the call; an expired one is
    // null and the pick is dropped.
    const ContactPtr contact = m_MenuContacts[static_cast<std::size_t>(index)].lock();
    if (contact && m_Account && m_Services.m_OpenConversation)
        m_Services.m_OpenConversation(*m_Account, contact);
}

void CTrayIconDeleter::operator()(CTrayIcon* icon) const
{
    if (!icon)
        return;
    // The timer goes first: a later tick could call SetIcon and put the picture back into the tray
    // after RemoveIcon.
    icon->GetBlinkTimer().Stop();
    icon->RemoveIcon();
    // The account may go right after the icon: nothing may reach the icon any more.
    icon->SetEvtHandlerEnabled(false);
    // The icon may be the one whose menu command led here: delete it once the loop is idle.
    icon->Destroy();
}

TrayIconPtr MakeTrayIcon(CClientCore& account, wxTopLevelWindow* mainWindow, CTrayIconServices services)
{
    // Tested before anything is built, so callers must expect null. The constructor draws nothing;
    // the UpdateIcon call below brings up the first picture.
    if (!GetApplicationState().m_TrayIconEnabled || !wxTaskBarIcon::IsAvailable())
        return nullptr;
    TrayIconPtr icon(new CTrayIcon(&account, mainWindow, std::move(services)));
    icon->UpdateIcon();
    return icon;
}
