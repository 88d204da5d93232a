#pragma once
// Layouts of the contact list's windows: the main window's panel (search bar and contact tree),
// its menu bar, the contact tree's context menu and the Remove Group Confirmation dialog. Each
// function creates the controls with their fixed ids; the windows in contacts/ own the behaviour.

#include "layouts/CoreLayouts.h"

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class wxMenu;
class wxMenuBar;
class wxSizer;
class wxWindow;

enum ContactLayoutId : int {
    ID_SEARCH_LABEL = 10040,
    ID_SEARCH_BOX = 10041,
    ID_CONTACT_TREE = 10042,
    ID_REMOVE_GROUP_MOVE = 10103,
    ID_REMOVE_GROUP_TARGET = 10104,
    ID_REMOVE_GROUP_DELETE_TEXT = 10105,
    ID_REMOVE_GROUP_QUESTION = 10106,
    ID_REMOVE_GROUP_REMOVE = 5100,
    ID_REMOVE_GROUP_CANCEL = 5101
};

// Commands of the main window's menus, tool bar and tray menu (the tray uses the same ids).
enum MainWindowMenuId : int {
    ID_MAIN_PREFERENCES = 5019,
    ID_MAIN_VOICE_INFO = 10517,
    ID_MAIN_EDIT_DIRECTORY = 10518,
    ID_MAIN_CHECK_VERSION = 10519,
    ID_MAIN_NEW_CONFERENCE = 10520,
    ID_MAIN_FILE_MANAGER = 10521,
    ID_MAIN_URL_HISTORY = 10522,
    ID_MAIN_EVENT_LOG = 10523,
    ID_MAIN_LOG_VIEWER = 10524,
    ID_MAIN_LOG_FOLDER = 10525,
    ID_MAIN_RECEIVED_FOLDER = 10526,
    ID_MAIN_WEB_SERVICES = 10527,
    ID_MAIN_LOGIN_AGAIN = 10528,
    ID_MAIN_LOG_OFF = 10529,
    ID_MAIN_AVAILABLE = 10531,
    ID_MAIN_AWAY = 10532,
    ID_MAIN_NEW_AWAY = 10533,
    ID_MAIN_EDIT_AWAY = 10534,
    ID_MAIN_PREVIOUS_AWAY = 10535,
    ID_MAIN_AWAY_PREFERENCES = 10536,
    ID_MAIN_AWAY_INFO = 10537,
    ID_MAIN_DETACHED = 10538,
    ID_MAIN_INVISIBLE = 10539,
    ID_MAIN_CHATTY = 10540,
    ID_MAIN_ADD_CONTACT = 10542,
    ID_MAIN_USER_SEARCH = 10543,
    ID_MAIN_CHATTY_USERS = 10544,
    ID_MAIN_FORUM = 10545,
    ID_MAIN_SHOW_AWAY = 10546,
    ID_MAIN_SHOW_OFFLINE = 10547,
    ID_MAIN_SORT = 10548,
    ID_MAIN_REFRESH_STATUSES = 10549,
    ID_MAIN_HIDE = 10557,
    ID_MAIN_MASS_MESSAGE = 10628,
    ID_MAIN_EXIT = 10635,
    ID_MAIN_ALWAYS_ON_TOP = 10641,
    ID_MAIN_OPEN = 10686,
    ID_TOOL_ADD_CONTACT = 10720,
    ID_TOOL_PREFERENCES = 10721,
    ID_TOOL_FILE_MANAGER = 10723,
    ID_TOOL_AVAILABLE = 10725,
    ID_TOOL_AWAY = 10726,
    ID_MAIN_SAVED_AWAY_FIRST = 12000,
    ID_MAIN_SAVED_AWAY_LAST = 12099
};

// Items of the contact tree's context menu.
enum ContactMenuId : int {
    ID_CONTACT_STATUS_PROFILE = 10530,
    ID_CONTACT_VIEW_LOG = 10582,
    ID_CONTACT_URL_HISTORY = 10583,
    ID_CONTACT_DIRECTORY = 10584,
    ID_CONTACT_SEND_FILE = 10585,
    ID_CONTACT_SHARED_FILES = 10586,
    ID_CONTACT_VOICE = 10587,
    ID_CONTACT_CONFERENCES = 10588,
    ID_CONTACT_INVITE = 10589,
    ID_CONTACT_NEW_CONFERENCE = 10590,
    ID_CONTACT_CONQUEST = 10577,
    ID_CONTACT_RESET_CONNECTION = 10592,
    ID_CONTACT_DISABLE_DIRECT = 10593,
    ID_CONTACT_VISIBILITY = 10594,
    ID_CONTACT_VISIBILITY_DEFAULT = 10595,
    ID_CONTACT_VISIBILITY_VISIBLE = 10596,
    ID_CONTACT_VISIBILITY_INVISIBLE = 10597,
    ID_CONTACT_VISIBILITY_BLOCKED = 10598,
    ID_CONTACT_SHARING = 10599,
    ID_CONTACT_SHARING_DEFAULT = 10600,
    ID_CONTACT_SHARING_ENABLED = 10601,
    ID_CONTACT_SHARING_AUTO = 10602,
    ID_CONTACT_SHARING_DISABLED = 10603,
    ID_CONTACT_RECEIVE = 10604,
    ID_CONTACT_RECEIVE_DEFAULT = 10605,
    ID_CONTACT_RECEIVE_ENABLED = 10606,
    ID_CONTACT_RECEIVE_DISABLED = 10607,
    ID_CONTACT_AWAY = 10608,
    ID_CONTACT_AWAY_NEW = 10609,
    ID_CONTACT_AWAY_EDIT = 10610,
    ID_CONTACT_AWAY_CLEAR = 10611,
    ID_CONTACT_DISABLE_ALERTS = 10612,
    ID_CONTACT_CUSTOM_ALERT = 10613,
    ID_CONTACT_COPY_NAME = 10614,
    ID_CONTACT_RESTORE_NAME = 10615,
    ID_CONTACT_RENAME = 10616,
    ID_CONTACT_REMOVE = 10617,
    ID_CONTACT_CONFERENCE_FIRST = 13000,
    ID_CONTACT_CONFERENCE_LAST = 13099
};

// Makes the contact tree (the window passes one that makes its own tree control class).
using CLayoutTreeMaker = std::function<wxWindow*(wxWindow* parent, wxWindowID id, long style)>;

// The search row: "Search List:" (10040) and the search box (10041, 80 wide, reports Enter,
// stretched), in a horizontal sizer.
wxSizer* SearchBarLayout(wxWindow* parent);
// Main window panel: the search row above the tree (10042: buttons, no lines, editable labels,
// hidden root, sunken border; created disabled), which takes the remaining height.
wxSizer* ContactListPanelLayout(wxWindow* parent, const CLayoutTreeMaker& makeTree, bool callFit = true,
                                bool setSizer = true);
// The main window's menu bar in its final order: "&File", "&Status" (with the "A&way" submenu),
// "&Contacts" and "&Help". Ctrl-K belongs to "Voice &Info / Settings..." alone.
wxMenuBar* MainMenuBar();
// The Away submenu's six fixed entries and the separator behind them; saved messages follow.
wxMenu* MainAwayMenu();
// Saved away messages (labels ready for a menu) as check items from ID_MAIN_SAVED_AWAY_FIRST on,
// the one at `checked` ticked. Items past ID_MAIN_SAVED_AWAY_LAST have no command and are
// disabled: in the tray's menu their ids belong to its contacts.
void AppendSavedAwayItems(wxMenu& menu, const std::vector<std::string>& labels, std::size_t checked);
// The contact tree's context menu with every item and submenu, nothing disabled or checked;
// the conference and saved-message items are appended by the tree.
wxMenu* ContactContextMenu();
// Remove Group Confirmation: the check box and the choice (150 wide), the two centred texts,
// "&Remove" (default) and "&Cancel".
wxSizer* RemoveGroupLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
