#pragma once
// Layouts of the log windows: the "Log Display / Search" window (search bar, splitter with the
// tree and the text, menu bar) and the URL History window (search row, list, item menu). Each
// sizer function fills the given window with the controls and their fixed ids and returns the top
// sizer; with setSizer the sizer is set on the window, with callFit the window is fitted to it.
// Menu functions return a new menu (bar) that the caller owns until it is attached.

#include "layouts/ConversationLayouts.h"

class wxMenu;
class wxMenuBar;
class wxSizer;
class wxWindow;

enum LogLayoutId : int {
    ID_LOG_LABEL = 10002,
    // The splitter id that frames remember (ID_FRAME_SPLITTER).
    ID_LOG_SPLITTER = 10267,
    ID_LOG_SEARCH = 10361,
    ID_LOG_RESET = 10391,
    ID_LOG_SEARCH_TEXT = 10392,
    ID_LOG_WITH_USER = 10393,
    ID_LOG_USER_TEXT = 10394,
    ID_LOG_FILTER_BY_DATE = 10395,
    ID_LOG_DATE_MODE = 10396,
    ID_LOG_DATE1 = 10397,
    ID_LOG_DATE2 = 10398,
    ID_LOG_TREE = 10399,
    ID_LOG_TEXT = 10400,
    ID_MENU_SAVE_CURRENT = 10659,
    ID_MENU_LOG_COPY = 10690,
    // "&Use Log Type": XML and Plaintext of "User", "Daily" and "User / Daily".
    ID_MENU_LOG_USER_XML = 10691,
    ID_MENU_LOG_USER_TEXT = 10692,
    ID_MENU_LOG_DAILY_XML = 10693,
    ID_MENU_LOG_DAILY_TEXT = 10694,
    ID_MENU_LOG_USER_DAILY_XML = 10695,
    ID_MENU_LOG_USER_DAILY_TEXT = 10696,

    ID_URL_LABEL = 10002,
    ID_URL_SEARCH = 10147,
    ID_URL_ALL = 10148,
    ID_URL_COMMENT = 10149,
    ID_URL_URL = 10150,
    ID_URL_SENDER = 10151,
    ID_URL_LIST = 10152,
    ID_URL_EDIT_COMMENT = 10623,
    ID_URL_EDIT_URL = 10624,
    ID_URL_DELETE = 10625,
    ID_URL_COPY = 10626
};

// The menu item of a log type (0-5, the value stored under "LogDisplayStyle"), and back (-1 for
// other ids).
int LogTypeMenuId(int logType);
int LogTypeOfMenuId(int id);

// Log Display / Search, on the frame's panel. Two rows of search bar: "&Reset / New Search"
// (10391), "Search for:" (10002), the search text 10392 (takes the spare width), "with user"
// (10393), the user text 10394, "&Search" (10361, the default button); "filter by date" (10395),
// the choice 10396 ("on", "before", "after", "between"), the date buttons 10397, "and" (10002) and
// 10398. Below, the splitter "splitter" (10267) split vertically: the tree 10399 (expand buttons,
// no lines, sunken border) and the text 10400 (read-only, multi-line, rich, URLs detected), made
// by `makeText` when given.
wxSizer* LogDisplayLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit = true,
                          bool setSizer = true);
// "&File" (10659 "&Save Current\tCtrl-S", 10557 "&Close\tAlt-F4"), "&Edit" (10690 "&Copy\tCtrl-C"),
// "&Use Log Type" with the sub-menus "User", "Daily" and "User / Daily", each with the check items
// "XML" and "Plaintext", and "&Help".
wxMenuBar* LogDisplayMenuBar();

// URL History, on the frame's panel: "Search:" (10002), the search text 10147 (takes the spare
// width), "&All" (10148, checked), "&Comment" (10149), "&URL" (10150) and "&Sender" (10151), the
// last three disabled; below, the report list 10152 (single selection, editable labels, sunken
// border) with the columns "URL", "Comment", "Sender" and "Date / Time".
wxSizer* URLHistoryLayout(wxWindow* panel, bool callFit = true, bool setSizer = true);
// "&Edit Comment..." (10623), "Edit &URL" (10624), "&Delete" (10625), a separator and "&Copy URL
// to Clipboard" (10626).
wxMenu* URLHistoryItemMenu();
