#pragma once
// Layouts of the Preferences window: the frame with its page tree and host panel, the import menu,
// the two overview pages, "Basic / Quick" and the profile page. A page layout fills the host panel
// it is given; with setSizer the sizer is set on it, with callFit the panel is fitted to it.
// Controls that live in core/ (the path labels) come from makers the page passes; an empty maker
// puts a plain label there.
//
// Later pages add their layout functions here, each with its own block of ids.

#include "layouts/ContactAlertLayouts.h"

class wxMenuBar;
class wxSizer;
class wxWindow;

enum PreferencesLayoutId : int {
    ID_PREFERENCES_LABEL = 10002,

    // The frame.
    ID_PREFERENCES_SAVE = 5003,
    ID_PREFERENCES_TREE = 10053,
    ID_PREFERENCES_EXPORT = 10054,
    ID_PREFERENCES_IMPORT = 10055,
    ID_PREFERENCES_HOST = 10056,
    ID_PREFERENCES_UNDO = 10057,
    ID_PREFERENCES_RESTORE_DEFAULTS = 10058,

    // The import menu.
    ID_PREFERENCES_IMPORT_ALL = 10679,
    ID_PREFERENCES_IMPORT_AWAY = 10680,
    ID_PREFERENCES_IMPORT_MACROS = 10681,
    ID_PREFERENCES_IMPORT_FONTS = 10682,

    // The overview pages.
    ID_CLIENT_PAGE_HELPERS_NAME = 10180,
    ID_CLIENT_PAGE_HELPERS_TEXT = 10181,
    ID_SERVER_PAGE_CONTACTS_NAME = 10240,
    ID_SERVER_PAGE_CONTACTS_TEXT = 10241,

    // "Basic / Quick".
    ID_BASIC_GROUPED = 10117,
    ID_BASIC_SHOW_SEND = 10125,
    ID_BASIC_TASKBAR = 10164,
    ID_BASIC_BANDWIDTH = 10471,
    ID_BASIC_SHARE = 10352,
    ID_BASIC_SHARE_FOLDER = 10355,
    ID_BASIC_SHARE_BROWSE = 10356,
    ID_BASIC_LOG = 10472,
    ID_BASIC_LOG_FOLDER = 10473,
    ID_BASIC_LOG_BROWSE = 10108,

    // The profile text ("Basic / Quick" and the profile page).
    ID_PROFILE_TEXT = 10070
};

// The frame's panel: the tree (10053) with "Export..." (10054), "Import..." (10055) and "&Save"
// (5003, the default button) below it on the left; the host panel (10056, taking all extra room)
// with "On the current page:", "&Undo Changes" (10057) and "&Restore Defaults" (10058) below it
// on the right. Sets the panel's sizer without fitting; returns it.
wxSizer* PreferencesDlgLayout(wxWindow* panel);

// One menu (popped up, its title never shows): "All &Preferences" (10679), "&Away Messages" (10680), "&Macros" (10681),
// "&Font Settings" (10682). The caller owns the bar.
wxMenuBar* BuildPreferencesImportMenuBar();

// The client pages, one line each: a name and what the page is for.
wxSizer* ClientPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);
// The server pages, the same way; the Contacts line's texts are 10240 and 10241.
wxSizer* ServerPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// Conversation, contact list and bandwidth choices, the shared-files and log folders (a check
// box, the path label and "Browse..." in one row each) and the profile text below.
wxSizer* BasicQuickPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit = true,
                              bool setSizer = true);

// The profile text with its explanations.
wxSizer* ProfilePageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);
