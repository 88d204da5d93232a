/*
 * Builds the contact list's panel, the main window's menu bar, the context menu of a contact and
 * the window that removes a group. The functions only create items and controls with fixed ids;
 * ticking, enabling and filling them with current values is left to the caller. Smaller builders
 * are nested in larger ones: the panel holds the search bar, and the Status menu holds the away
 * menu. Both away menus end in a separator, so items appended later, such as those from
 * AppendSavedAwayItems, come below the fixed commands.
 */
#include "layouts/ContactLayouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

// Returns the row without setting it on the parent, so it can be nested in another sizer, as
// ContactListPanelLayout does. Only the box has a proportion: it starts from a width of 80 and
// takes the rest of the row.
wxSizer* SearchBarLayout(wxWindow* parent)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, ID_SEARCH_LABEL, _("Search List:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // Without wxTE_PROCESS_ENTER the box would send no event of its own when Enter is pressed.
    row->Add(new wxTextCtrl(parent, ID_SEARCH_BOX, wxString(), wxDefaultPosition, wxSize(80, -1), wxTE_PROCESS_ENTER),
             1, wxALIGN_CENTER_VERTICAL);
    return row;
}

wxSizer* ContactListPanelLayout(wxWindow* parent, const CLayoutTreeMaker& makeTree, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(SearchBarLayout(parent), 0, wxEXPAND | wxALL, 5);
    // One style value serves both ways of making the tree, so a caller's own tree is asked for the
    // same look and behaviour as the plain one. With the root hidden, its children appear as the
    // top level; wxTR_EDIT_LABELS allows names to be edited in place.
    const long style = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_EDIT_LABELS | wxTR_HIDE_ROOT | wxSUNKEN_BORDER;
    // An empty maker selects the plain tree, but a maker that is given must return a window,
    // because the result is used at once.
    wxWindow* tree = makeTree ? makeTree(parent, ID_CONTACT_TREE, style)
                              : new wxTreeCtrl(parent, ID_CONTACT_TREE, wxDefaultPosition, wxDefaultSize, style);
    // The tree starts disabled and takes no input until its owner enables it.
    tree->Enable(false);
    sizer->Add(tree, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    return FinishLayout(parent, sizer, callFit, setSizer);
}

// The menu belongs to the caller until it is attached; MainMenuBar attaches it as a submenu of
// Status.
wxMenu* MainAwayMenu()
{
    auto* away = new wxMenu;
    away->AppendCheckItem(ID_MAIN_NEW_AWAY, _("&New Away Message...\tCtrl-N"));
    // Ctrl-K opens the voice settings; this item has no shortcut of its own.
    away->Append(ID_MAIN_EDIT_AWAY, _("&Edit Current Message..."));
    away->Append(ID_MAIN_PREVIOUS_AWAY, _("Use Previous &Message\tCtrl-M"));
    away->Append(ID_MAIN_AWAY_PREFERENCES, _("Edit Messa&ges / Prefs...\tCtrl-G"));
    away->Append(ID_MAIN_AWAY_INFO, _("Show Away &Info Window..."));
    away->AppendSeparator();
    return away;
}

// Adds one check item per label at the end of the menu and removes nothing. To refresh the list,
// the caller must first take out the old items, or labels and ids would appear twice. Passing
// labels.size() or more as `checked` leaves every new item unticked.
void AppendSavedAwayItems(wxMenu& menu, const std::vector<std::string>& labels, std::size_t checked)
{
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The ids run on from the first one, so a handler gets back the label's index by
        // subtracting it: the third label, i = 2, has the id ID_MAIN_SAVED_AWAY_FIRST + 2.
        const int id = ID_MAIN_SAVED_AWAY_FIRST + static_cast<int>(i);
        const wxString label = wxString::FromUTF8(labels[i]);
        // The label is passed a second time as the help text, which a frame's status bar can show
        // while the item is highlighted.
        wxMenuItem* item = menu.AppendCheckItem(id, label, label);
        item->Check(i == checked);
        // Ids past the last one lie outside the range kept for saved messages. Such labels are
        // still listed but cannot be chosen, so no command with an id beyond the range comes from
        // them.
        if (id > ID_MAIN_SAVED_AWAY_LAST)
            item->Enable(false);
    }
}

// In the item texts, the part after the tab is the shortcut: wxWidgets shows it beside the item
// and also makes it work. Each shortcut in the File, Status and Contacts menus, the away submenu
// included, is used once, and a new item must not take one that is already there.
wxMenuBar* MainMenuBar()
{
    auto* file = new wxMenu;
    file->Append(ID_MAIN_PREFERENCES, _("&Preferences...\tCtrl-P"));
    file->Append(ID_MAIN_VOICE_INFO, _("Voice &Info / Settings...\tCtrl-K"));
    file->Append(ID_MAIN_EDIT_DIRECTORY, _("Edit &Directory Info..."));
    file->Append(ID_MAIN_CHECK_VERSION, _("Check for New Versio&n"));
    file->AppendSeparator();
    file->Append(ID_MAIN_NEW_CONFERENCE, _("New Confe&rence...\tCtrl-R"));
    file->Append(ID_MAIN_FILE_MANAGER, _("&File Transfer Manager...\tCtrl-F"));
    file->Append(ID_MAIN_URL_HISTORY, _("&URL History...\tCtrl-U"));
    file->AppendSeparator();
    file->Append(ID_MAIN_EVENT_LOG, _("&Event Log...\tCtrl-E"));
    file->Append(ID_MAIN_LOG_VIEWER, _("Log &Viewer...\tCtrl-L"));
    file->Append(ID_MAIN_LOG_FOLDER, _("Loggi&ng Folder..."));
    file->Append(ID_MAIN_RECEIVED_FOLDER, _("Re&ceived Files Folder... "));
    file->AppendSeparator();
    file->Append(ID_MAIN_MASS_MESSAGE, _("&Mass Message..."));
    file->Append(ID_MAIN_WEB_SERVICES, _("&Web Services..."));
    file->AppendSeparator();
    file->AppendCheckItem(ID_MAIN_ALWAYS_ON_TOP, _("Al&ways on Top"));
    // Alt-F4 is tied to hiding the window here; "E&xit" further down has no shortcut.
    file->Append(ID_MAIN_HIDE, _("&Hide\tAlt-F4"));
    file->Append(ID_MAIN_LOGIN_AGAIN, _("&Login Simultaneously..."));
    file->Append(ID_MAIN_LOG_OFF, _("Log &off"));
    file->Append(ID_MAIN_EXIT, _("E&xit"));

    auto* status = new wxMenu;
    // These are check items, not radio items, so the menu does not make them exclude each other.
    // Choosing one toggles only its own tick, and the code that handles the status must bring the
    // others into line.
    status->AppendCheckItem(ID_MAIN_AVAILABLE, _("&Available\tCtrl-O"));
    // The submenu has an id of its own, so code that holds the bar can find it and append the
    // saved messages.
    status->Append(ID_MAIN_AWAY, _("A&way"), MainAwayMenu());
    status->AppendSeparator();
    status->AppendCheckItem(ID_MAIN_DETACHED, _("&Detached\tCtrl-D"));
    status->AppendSeparator();
    status->AppendCheckItem(ID_MAIN_INVISIBLE, _("&Invisible\tCtrl-I"));
    status->AppendCheckItem(ID_MAIN_CHATTY, _("Cha&tty"));

    auto* contacts = new wxMenu;
    contacts->Append(ID_MAIN_ADD_CONTACT, _("&Add Contact / Group...\tCtrl-B"));
    contacts->Append(ID_MAIN_USER_SEARCH, _("User Searc&h..."));
    contacts->Append(ID_MAIN_CHATTY_USERS, _("&Chatty Users..."));
    contacts->Append(ID_MAIN_FORUM, _("&Meeting Place Forum..."));
    contacts->AppendSeparator();
    contacts->AppendCheckItem(ID_MAIN_SHOW_AWAY, _("&Show Away Contacts\tCtrl-S"));
    contacts->AppendCheckItem(ID_MAIN_SHOW_OFFLINE, _("Show Offline Con&tacts\tCtrl-T"));
    contacts->AppendSeparator();
    contacts->Append(ID_MAIN_SORT, _("S&ort Alphabetically"));
    contacts->Append(ID_MAIN_REFRESH_STATUSES, _("&Refresh Statuses"));

    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(status, _("&Status"));
    bar->Append(contacts, _("&Contacts"));
    bar->Append(CreateHelpMenu(), _("&Help"));
    return bar;
}

// The caller owns the returned menu, and showing it as a popup does not change that. Every item
// starts enabled and every check item unticked, so the state of the chosen contact has to be
// applied before the menu is shown.
wxMenu* ContactContextMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_CONTACT_STATUS_PROFILE, _("View Status/&Profile..."));
    menu->Append(ID_CONTACT_VIEW_LOG, _("View &Log..."));
    menu->Append(ID_CONTACT_URL_HISTORY, _("View URL &History..."));
    menu->Append(ID_CONTACT_DIRECTORY, _("View &Directory Info..."));
    menu->AppendSeparator();
    menu->Append(ID_CONTACT_SEND_FILE, _("&Send File..."));
    menu->Append(ID_CONTACT_SHARED_FILES, _("&Get Shared File List..."));
    menu->Append(ID_CONTACT_VOICE, _("&Voice Chat..."));
    menu->Append(ID_CONTACT_CONFERENCES, _("Get Active Conferences..."));
    // Starts with the one command that needs no existing conference; being a submenu with its own
    // id, it can be found and extended.
    auto* invite = new wxMenu;
    invite->Append(ID_CONTACT_NEW_CONFERENCE, _("&New Conference..."));
    menu->Append(ID_CONTACT_INVITE, _("&Invite to Conference"), invite);
    menu->Append(ID_CONTACT_CONQUEST, _("Play &Conquest..."));
    menu->AppendSeparator();
    menu->Append(ID_CONTACT_RESET_CONNECTION, _("R&eset Connection"));
    menu->Append(ID_CONTACT_DISABLE_DIRECT, _("Disa&ble Direct Connect"));
    menu->AppendSeparator();

    // This submenu and the two after it share a pattern: the item that follows the general setting
    // comes first, then a separator, then the values that override it for this contact. They are
    // check items, so keeping just one ticked is the caller's task.
    auto* visibility = new wxMenu;
    visibility->AppendCheckItem(ID_CONTACT_VISIBILITY_DEFAULT, _("Use &Global Setting"));
    visibility->AppendSeparator();
    visibility->AppendCheckItem(ID_CONTACT_VISIBILITY_VISIBLE, _("Always &Visible"));
    visibility->AppendCheckItem(ID_CONTACT_VISIBILITY_INVISIBLE, _("Always &Invisible"));
    visibility->AppendCheckItem(ID_CONTACT_VISIBILITY_BLOCKED, _("&Blocked"));
    menu->Append(ID_CONTACT_VISIBILITY, _("Visibilit&y"), visibility);

    auto* sharing = new wxMenu;
    sharing->AppendCheckItem(ID_CONTACT_SHARING_DEFAULT, _("Use &Sharing Prefs. Setting"));
    sharing->AppendSeparator();
    sharing->AppendCheckItem(ID_CONTACT_SHARING_ENABLED, _("File Sharing &Enabled"));
    sharing->AppendCheckItem(ID_CONTACT_SHARING_AUTO, _("File Sharing Enabled / &Auto Allow"));
    sharing->AppendCheckItem(ID_CONTACT_SHARING_DISABLED, _("File Sharing &Disabled"));
    menu->Append(ID_CONTACT_SHARING, _("&File Sharing"), sharing);

    auto* receive = new wxMenu;
    receive->AppendCheckItem(ID_CONTACT_RECEIVE_DEFAULT, _("Use &File Prefs. Setting"));
    receive->AppendSeparator();
    receive->AppendCheckItem(ID_CONTACT_RECEIVE_ENABLED, _("Auto-Receive &Enabled"));
    receive->AppendCheckItem(ID_CONTACT_RECEIVE_DISABLED, _("Auto-Receive &Disabled"));
    menu->Append(ID_CONTACT_RECEIVE, _("Auto-&Receive"), receive);

    // Follows the layout of MainAwayMenu: a check item for a new message, the commands for the
    // current one, then a closing separator under which further items can be appended.
    auto* away = new wxMenu;
    away->AppendCheckItem(ID_CONTACT_AWAY_NEW, _("&New Away Message"));
    away->Append(ID_CONTACT_AWAY_EDIT, _("&Edit Current Message"));
    away->Append(ID_CONTACT_AWAY_CLEAR, _("&Clear Custom Message"));
    away->AppendSeparator();
    menu->Append(ID_CONTACT_AWAY, _("&Custom Away Message"), away);

    menu->AppendCheckItem(ID_CONTACT_DISABLE_ALERTS, _("Disable Status Alerts"));
    menu->Append(ID_CONTACT_CUSTOM_ALERT, _("Set/Remove C&ustom Alert..."));
    menu->AppendSeparator();
    menu->Append(ID_CONTACT_COPY_NAME, _("Copy N&ame to Clipboard"));
    menu->Append(ID_CONTACT_RESTORE_NAME, _("Res&tore Original Name"));
    menu->Append(ID_CONTACT_RENAME, _("Re&name"));
    menu->Append(ID_CONTACT_REMOVE, _("Remove"));
    return menu;
}

wxSizer* RemoveGroupLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* moveRow = new wxBoxSizer(wxHORIZONTAL);
    auto* move = new wxCheckBox(parent, ID_REMOVE_GROUP_MOVE, _("Move contacts to group:"));
    // SetValue sends no event, so a handler for the check box does not run for this first tick.
    // Whatever depends on the box must start out in the state that fits a ticked one.
    move->SetValue(true);
    moveRow->Add(move, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // The choice is created without entries; the caller has to add the groups that can receive the
    // contacts.
    moveRow->Add(new wxChoice(parent, ID_REMOVE_GROUP_TARGET, wxDefaultPosition, wxSize(150, -1)), 0,
                 wxALIGN_CENTER_VERTICAL);
    sizer->Add(moveRow, 0, wxALIGN_CENTER | wxALL, 10);
    // This text and the next are created empty. The sizer measures them that way here, so after
    // filling them in the window needs a new layout to make room.
    sizer->Add(new wxStaticText(parent, ID_REMOVE_GROUP_DELETE_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL),
               0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 10);
    sizer->Add(new wxStaticText(parent, ID_REMOVE_GROUP_QUESTION, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL),
               0, wxALIGN_CENTER | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* remove = new wxButton(parent, ID_REMOVE_GROUP_REMOVE, _("&Remove"));
    // Makes Enter trigger the removal.
    remove->SetDefault();
    buttons->Add(remove, 0, wxALL, 5);
    buttons->Add(new wxButton(parent, ID_REMOVE_GROUP_CANCEL, _("&Cancel")), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 5);
    return FinishLayout(parent, sizer, callFit, setSizer);
}
