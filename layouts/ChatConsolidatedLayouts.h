#pragma once
// Layouts of the grouped conversation window: its two splitter panes, the splitter that holds
// them, its menu bar and the context menu of its conversation list. The list control is the
// conversation folder's class: the window passes a maker for it (an empty maker puts a plain
// report list there). Each sizer function fills the window with the controls and their fixed ids
// and returns the top sizer; with setSizer the sizer is set on the window, with callFit the window
// is fitted to it.
#include "layouts/ConversationLayouts.h"

#include <wx/bitmap.h>

#include <functional>

class wxListCtrl;
class wxMenu;
class wxMenuBar;
class wxSizer;
class wxWindow;

enum ChatConsolidatedLayoutId : int {
    ID_GROUPED_DISPLAY_PANEL = 10080,
    ID_GROUPED_ICON_PANE = ID_CHAT_ICON_PANE,
    ID_GROUPED_INPUT_PANEL = 10082,
    ID_GROUPED_SEND = ID_CHAT_SEND,
    ID_GROUPED_LIST = 10259,
    ID_GROUPED_SENDING_LINE = 10260,
    ID_GROUPED_SPLITTER = ID_CHAT_SPLITTER,
    ID_GROUPED_CLOSE_TAB_BUTTON = 10372
};

enum ChatConsolidatedMenuId : int {
    ID_CONV_CLOSE_WINDOW = ID_CONV_CLOSE,
    ID_CONV_ROLL = 10633,
    ID_CONV_EXPLAIN_GROUPED = 10634,
    ID_CONV_CLOSE_TAB = 10644,
    // The conversation list's context menu; each stands for a main-menu item.
    ID_LIST_STATUS_PROFILE = 10530,
    ID_LIST_VIEW_LOG = 10582,
    ID_LIST_URL_HISTORY = 10583,
    ID_LIST_DIRECTORY_INFO = 10584,
    ID_LIST_SEND_FILE = 10585,
    ID_LIST_SHARED_FILES = 10586,
    ID_LIST_VOICE_CHAT = 10587,
    ID_LIST_CONFERENCES = 10588,
    ID_LIST_INVITE = 10589,
    ID_LIST_NEW_CONFERENCE = 10590,
    ID_LIST_RESET_CONNECTION = 10592,
    ID_LIST_DISABLE_DIRECT = 10593,
    ID_LIST_CLOSE = 10617,
    ID_LIST_BUZZ = 10657
};

// Makes the conversation list (report view without header, single selection, sunken border).
using CLayoutListMaker = std::function<wxListCtrl*(wxWindow* parent, wxWindowID id, const wxSize& size, long style)>;

// The pane above the splitter: the list 10259 (102 wide) beside the display panel 10080, which
// takes the spare room; below them the "Close Tab" button 10372 with `closeTab`, the sending line
// 10260 (taking the spare width) and "&Send" 10083.
wxSizer* ChatConsolidatedTopPaneLayout(wxWindow* pane, const CLayoutListMaker& makeList, const wxBitmap& closeTab,
                                       bool callFit = true, bool setSizer = true);
// The pane below the splitter: a 64-pixel-high spacer, the contact icon pane 10081 (64 x 64,
// sunken) and the input panel 10082, which takes the spare room.
wxSizer* ChatConsolidatedBottomPaneLayout(wxWindow* pane, bool callFit = true, bool setSizer = true);
// The window's panel: the splitter 10267 (live update, minimum pane size 64) with the top pane
// above the bottom pane, filling it.
wxSizer* ChatConsolidatedOuterLayout(wxWindow* panel, const CLayoutListMaker& makeList, const wxBitmap& closeTab,
                                     bool callFit = true, bool setSizer = true);

// The single conversation window's menus, changed for the grouped window: the File menu ends
// with "Close Window" (Ctrl-Shift-W) and "&Close Tab" (Ctrl-W), "&Conversation" has the check
// item "&Roll" at position 6, and "&Help" begins with "Explain &Grouped View...". The Edit menu
// and the mass-message item are added by the window.
wxMenuBar* ChatConsolidatedMenuBar();
// The conversation list's context menu: the contact items, "&Invite to Conference" with "&New
// Conference..." (the window appends the open conferences), "Buz&z", the connection items and
// "&Close"; nothing disabled. The game has no place in it.
wxMenu* ChatConsolidatedContextMenu();
