#pragma once
// Layouts of the conversation folder's windows: the conversation windows' panes and menus, the New
// Macro window, the "Send Password Protection" question and the two explanation dialogs. Each
// sizer function fills the given window with the controls and their fixed
// ids and returns the top sizer; with setSizer the sizer is set on the window, with callFit the
// window is fitted to it. The conversation text control lives in core/: the window passes a maker
// for it, and an empty maker puts a plain text control there.

#include "layouts/CoreLayouts.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <functional>
#include <vector>

class wxMenu;
class wxMenuBar;
class wxSizer;
class wxTextCtrl;
class wxWindow;

enum ConversationLayoutId : int {
    ID_NEW_MACRO_SAVE = 5003,
    ID_NEW_MACRO_CANCEL = 5101,
    ID_NEW_MACRO_LABEL = 10002,
    ID_NEW_MACRO_NAME = 10101,
    ID_NEW_MACRO_DEFINITION = 10102,
    ID_PASSWORD_TEXT = 10002,
    ID_PASSWORD_DONT_SEND = 10368,
    ID_PASSWORD_NEVER_SEND = 10369,
    ID_PASSWORD_SEND = 10370,
    ID_PASSWORD_ALWAYS_SEND = 10371
};

using CLayoutTextMaker = std::function<wxTextCtrl*(wxWindow* parent, wxWindowID id, const wxSize& size, long style)>;
// The maker's control, or a plain wxTextCtrl when there is no maker or it makes none.
wxTextCtrl* MakeLayoutText(wxWindow* parent, wxWindowID id, const wxSize& size, long style,
                           const CLayoutTextMaker& maker);

// New Macro, on the frame's panel: the definition 10102 (editable, multi-line, takes the spare
// height), "Macro name:" (10002) with the name 10101 beside it, then "&Save" (5003, the default
// button, disabled) and "&Cancel" (5101).
wxSizer* NewMacroLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit = true, bool setSizer = true);

// Send Password Protection: the two questions (10002), the row "&Don't Send" (10368), "&Never
// Send" (10369), "&Send" (10370), "&Always Send" (10371), and the note (10002); all centred.
wxSizer* ChatPasswordLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);

// ---- Conversation windows ----

enum ChatLayoutId : int {
    ID_CHAT_INPUT_PANE = 10080,
    ID_CHAT_ICON_PANE = 10081,
    ID_CHAT_DISPLAY_PANE = 10082,
    ID_CHAT_SEND = 10083,
    ID_CHAT_SPLITTER = 10267,
    ID_CHAT_INPUT = 10629,
    ID_CHAT_DISPLAY = 10630,
    ID_CHAT_SYMBOLS_TYPING = 10426,
    ID_CHAT_SYMBOLS_VIEWING = 10427,
    ID_CHAT_SYMBOLS_ELSEWHERE = 10428,
    ID_CHAT_SYMBOLS_CLOSED = 10429,
    ID_CHAT_HELP_TEXT = 10002,
    ID_CHAT_HELP_ESCAPE = 10261,
    ID_CHAT_HELP_CLOSE = 5001
};

// Menu and tool ids of the conversation windows.
enum ChatMenuId : int {
    ID_CONV_UNDO = 5007,
    ID_CONV_REDO = 5008,
    ID_CONV_CUT = 5030,
    ID_CONV_COPY = 5031,
    ID_CONV_PASTE = 5032,
    // Not the toolkit's stock "clear" id: GTK would show a stock item with Paste's Ctrl+V on it.
    ID_CONV_CLEAR_SELECTION = 10670,
    ID_CONV_SELECT_ALL = 5036,
    ID_CONV_PREFERENCES = 5019,
    ID_CONV_LOG_VIEWER = 10524,
    ID_CONV_LOGGING_FOLDER = 10525,
    ID_CONV_VOICE_SETTINGS = 10551,
    ID_CONV_NEW_CONFERENCE = 10552,
    ID_CONV_FILE_MANAGER = 10553,
    ID_CONV_URL_HISTORY = 10554,
    ID_CONV_EVENT_LOG = 10555,
    ID_CONV_RECEIVED_FILES = 10556,
    ID_CONV_CLOSE = 10557,
    ID_CONV_VIEW_LOG = 10559,
    ID_CONV_SAVE = 10560,
    ID_CONV_CLEAR = 10561,
    ID_CONV_WHITEBOARD = 10562,
    ID_CONV_DISABLE_MACROS = 10563,
    ID_CONV_SHOW_STATUS_BAR = 10564,
    ID_CONV_SHOW_TOOLBAR = 10565,
    ID_CONV_STATUS_PROFILE = 10567,
    ID_CONV_DIRECTORY_INFO = 10568,
    ID_CONV_CONTACT_URLS = 10569,
    ID_CONV_SEND_FILE = 10570,
    ID_CONV_SHARED_FILES = 10571,
    ID_CONV_VOICE_CHAT = 10572,
    ID_CONV_CONFERENCE_LIST = 10573,
    ID_CONV_INVITE = 10574,
    ID_CONV_INVITE_NEW = 10575,
    ID_CONV_BUZZ = 10576,
    ID_CONV_CONQUEST = 10577,
    ID_CONV_RESET_CONNECTION = 10578,
    ID_CONV_DISABLE_DIRECT = 10579,
    ID_CONV_ADD_CONTACT = 10580,
    ID_CONV_ADD_NAMED = 10627,
    ID_CONV_MASS_MESSAGE = 10628,
    ID_CONV_EXPLAIN_SYMBOLS = 10637,
    ID_CONV_ALWAYS_ON_TOP = 10641,
    ID_CONV_ICON_PREFERENCES = 10700,
    ID_CONV_ICON_CLEAR = 10701,
    ID_CONV_TOOL_ADD = 10720,
    ID_CONV_TOOL_PREFERENCES = 10721,
    ID_CONV_TOOL_CONFERENCE = 10722,
    ID_CONV_TOOL_FILE_MANAGER = 10723,
    ID_CONV_TOOL_CONTACT_URLS = 10724,
    ID_CONV_TOOL_SHARED_FILES = 10727,
    ID_CONV_TOOL_WHITEBOARD = 10728,
    ID_CONV_TOOL_VIEW_LOG = 10729,
    ID_CONV_TOOL_STATUS_PROFILE = 10730,
    ID_CONV_TOOL_DIRECTORY_INFO = 10731,
    ID_CONV_TOOL_SEND_FILE = 10732,
    ID_CONV_TOOL_VOICE_CHAT = 10733,
    ID_CONV_TOOL_VOICE_SETTINGS = 10734,
    ID_CONV_ADD_SENDER_FIRST = 6900,
    ID_CONV_ADD_SENDER_LAST = 6999,
    ID_CONV_CONFERENCE_FIRST = 13000,
    ID_CONV_CONFERENCE_LAST = 13099
};

// The pane below the splitter: panel 10080 (which holds the input box) filling it.
wxSizer* ChatInputPaneLayout(wxWindow* pane, bool callFit = true, bool setSizer = true);
// The pane above the splitter: panel 10081 (64 x 64, sunken, for the contact icon) beside panel
// 10082 (which holds the conversation display, taking the spare room).
wxSizer* ChatDisplayPaneLayout(wxWindow* pane, bool callFit = true, bool setSizer = true);
// The conversation window's panel: the splitter 10267 (minimum pane size 64) with the display
// pane above the input pane, taking the spare room, and "&Send" (10083) below it on the right.
wxSizer* ChatOuterLayout(wxWindow* panel, bool callFit = true, bool setSizer = true);

// The conversation windows' "&File" menu.
wxMenu* ChatFileMenu();
// "&Conversation", with the window's own ids of "View &Log...", "&Save Conversation..." and
// "&Clear Conversation".
wxMenu* ChatConversationMenu(int viewLogId, int saveId, int clearId);
// "&Actions" about the current contact, with "&Invite to Conference" and, for one-to-one windows,
// "Play &Conquest..." and "Buz&z".
wxMenu* ChatActionsMenu(bool oneToOne);
// The single conversation window's menus: "&File", "&Conversation", "&Actions" (with "&Invite to
// Conference", "Play &Conquest..." and "Buz&z") and "&Help" (with "Explain &Status Bar Symbols"). The Edit menu and
// the mass-message item are added by the window.
wxMenuBar* ChatSingleMenuBar();
// "&Edit" of the conversation windows, without the separator before "Select A&ll".
wxMenu* ChatEditMenu();

// "Conversation Status Bar Symbols": headings and 14 rows of a symbol and its meaning; `symbols`
// gives the rows' pictures in row order (a missing one leaves its place empty), then "&Close"
// (5001, the default button).
wxSizer* ChatStatusBarHelpLayout(wxWindow* parent, const std::vector<wxBitmap>& symbols, bool callFit = true,
                                 bool setSizer = true);
// "Conversation Commands": the fixed explanations of the grouped window, then "&Close" (5001,
// the default button, centred).
wxSizer* ChatConsolidatedHelpLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
