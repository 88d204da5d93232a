#pragma once
// Layouts of the application core's windows: each function creates the controls of one dialog,
// page or menu bar with their fixed ids and names. The windows in core/ own the behaviour.
//
// Sizer functions take the window to fill; with setSizer the sizer is set on it, with callFit
// the window is also fitted to it. Menu functions return a new menu (bar) that the caller owns
// until it is attached.

#include <wx/datetime.h>

class wxMenu;
class wxMenuBar;
class wxSizer;
class wxWindow;

// Ids of the shared menus and the core's windows.
enum CoreLayoutId : int {
    ID_MENU_ABOUT = 5013,
    ID_MENU_PREFERENCES = 5019,
    ID_MENU_COPY_URL = 5040,
    ID_MENU_HELP_SUPPORT = 10512,
    ID_MENU_HELP_FORUMS = 10513,
    ID_MENU_HELP_DONATE = 10514,
    ID_MENU_HELP_HOME_PAGE = 10515,
    ID_MENU_HELP_WHATS_NEW = 10516,
    ID_MENU_CLOSE = 10557,
    ID_MENU_CLEAR = 10665,
    ID_MENU_VIEW_SAVED_EVENT_LOG = 10684,
    ID_EVENT_LOG_LIST = 10340,
    ID_EVENT_LOG_DROPPED = 10342,
    ID_MAIN_WINDOW = 10640,
    ID_MENU_WINDOW_CLOSE = 12500,
    ID_MENU_WINDOW_BRING_ALL = 12501,
    ID_MENU_WINDOW_FIRST = 12502,
    ID_MENU_WINDOW_LAST = 12999
};

// Sets the sizer on the window when asked (and fits the window to it with callFit); returns it.
wxSizer* FinishLayout(wxWindow* parent, wxSizer* sizer, bool callFit, bool setSizer);

// The shared "&Help" menu: the web links 10512, 10513, 10515 and 10516 and "&About Talvera"
// (5013). The donation link (10514) is never part of it.
wxMenu* CreateHelpMenu();
// An empty "&Window" menu; frames fill it with UpdateWindowMenu when it opens.
wxMenu* CreateWindowMenu();

// Event Log: "&File" (10684, 10557), "&Edit" (10665), "&Help".
wxMenuBar* EventLogMenuBar();
// The report list "listCtrl" (10340, 610 x 180) in a vertical box sizer, 5-pixel border, and
// below it the hidden note "droppedNote" (10342) on entries the log no longer keeps.
wxSizer* EventLogLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);

// Date picker: the calendar "CalendarCtrl" starting at the date, then "&OK" (wxID_OK, 5100,
// the default button) and "&Cancel" (wxID_CANCEL, 5101).
wxSizer* CalendarLayout(wxWindow* parent, const wxDateTime& date, bool callFit = true, bool setSizer = true);

// Layouts of further core windows follow.

// ---- About box and New Version dialog (layouts/ImageDialogLayouts.cpp) ----
#include <wx/bitmap.h>
#include <wx/string.h>

#include <functional>

// Makes a link control ("HyperLink"); the windows pass one that makes the program's own link
// (core/HyperLink.h). Empty: a plain generic label stands in for it.
using CLayoutLinkMaker =
    std::function<wxWindow*(wxWindow* parent, wxWindowID id, const wxString& label, long style, const wxString& name)>;

enum ImageDialogLayoutId : int {
    ID_ABOUT_PICTURE = 10000,
    ID_ABOUT_SECOND_LINE = 10002,
    ID_ABOUT_TITLE = 10043,
    ID_ABOUT_VERSION = 10044,
    ID_ABOUT_LINK = 10045,
    ID_ABOUT_BUILD = 10046,
    ID_ABOUT_CLOSE = 5001,
    ID_NEW_VERSION_TYPE_LABEL = 10002,
    ID_NEW_VERSION_TYPE = 10047,
    ID_NEW_VERSION_TEXT = 10048,
    ID_NEW_VERSION_PAGE_LINK = 10049,
    ID_NEW_VERSION_INSTALLER_LINK = 10050,
    ID_NEW_VERSION_PLATFORM_LINK = 10051,
    ID_NEW_VERSION_REMIND = 10052
};

// About: picture 10000, "Talvera IM" (10043), second line (10002), version (10044, empty),
// link 10045 "Website: <site>", "&Close" (5001, default), build label (10046, empty) in a
// three-column flexible grid.
wxSizer* AboutDlgLayout(wxWindow* parent, const wxBitmap& picture, const wxString& webSite,
                        const CLayoutLinkMaker& makeLink, bool callFit = true, bool setSizer = true);
// New Version: "Update Type:" (10002) and the type (10047), the message box "text" (10048,
// 340 x 80, read-only), links 10049 "Download Page: <page>", 10050, 10051, the check box
// "check" (10052, checked, disabled) and "&Close" (wxID_CLOSE, default).
wxSizer* NewVersionDlgLayout(wxWindow* parent, const wxString& downloadPage, const CLayoutLinkMaker& makeLink,
                             bool callFit = true, bool setSizer = true);
