#pragma once
// Layouts of the Preferences pages on how conversations look and behave and how the program gets
// the user's attention: Conversation, Keys, Fonts, Macros, Alerts and Away / Idle, and the away
// page's sort menu. Each page layout fills the host panel it is given; with setSizer the sizer is
// set on it, with callFit the panel is fitted to it. Controls that live in core/ (the font samples,
// the sound's path label) come from makers the page passes; an empty maker puts a plain control
// there.

#include "layouts/ContactAlertLayouts.h"
#include "layouts/ConversationLayouts.h"

class wxMenuBar;
class wxSizer;
class wxWindow;

enum ConversationPreferencesLayoutId : int {
    // "Conversation".
    ID_CONVERSATION_PAGE_TIMESTAMP_ENABLED = 10115,
    ID_CONVERSATION_PAGE_TIMESTAMP = 10116,
    ID_CONVERSATION_PAGE_GROUPED = 10117,
    ID_CONVERSATION_PAGE_SEND_TYPE = 10118,
    ID_CONVERSATION_PAGE_SEND_STATUS = 10119,
    ID_CONVERSATION_PAGE_LOAD_RECENT = 10120,
    ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY = 10121,
    ID_CONVERSATION_PAGE_STEAL_FOCUS = 10122,
    ID_CONVERSATION_PAGE_TRAY = 10123,
    ID_CONVERSATION_PAGE_AUTO_COPY = 10124,
    ID_CONVERSATION_PAGE_SHOW_SEND = 10125,
    ID_CONVERSATION_PAGE_WHITEBOARD_OPEN = 10126,
    ID_CONVERSATION_PAGE_ALIGN_LEFT = 10127,
    ID_CONVERSATION_PAGE_ALIGN_RIGHT = 10128,
    ID_CONVERSATION_PAGE_PASSWORD_NEVER = 10129,
    ID_CONVERSATION_PAGE_PASSWORD_PROMPT = 10130,
    ID_CONVERSATION_PAGE_PASSWORD_ALWAYS = 10131,
    ID_CONVERSATION_PAGE_CODES_LINE = 10074,

    // "Keys".
    ID_KEYS_PAGE_ENTER_SENDS = 10276,
    ID_KEYS_PAGE_ENTER_NEWLINE = 10277,
    ID_KEYS_PAGE_SHIFT_ENTER_SENDS = 10278,
    ID_KEYS_PAGE_SHIFT_ENTER_NEWLINE = 10279,
    ID_KEYS_PAGE_CTRL_ENTER_SENDS = 10280,
    ID_KEYS_PAGE_CTRL_ENTER_NEWLINE = 10281,
    ID_KEYS_PAGE_ALT_S_SENDS = 10282,
    ID_KEYS_PAGE_TAB_UP = 10283,
    ID_KEYS_PAGE_TAB_DOWN = 10284,
    ID_KEYS_PAGE_TAB_NOTHING = 10285,
    ID_KEYS_PAGE_BACKTICK_UP = 10286,
    ID_KEYS_PAGE_BACKTICK_DOWN = 10287,
    ID_KEYS_PAGE_BACKTICK_NOTHING = 10288,
    ID_KEYS_PAGE_ESCAPE_CLOSE = 10289,
    ID_KEYS_PAGE_ESCAPE_CLOSE_ALL = 10290,
    ID_KEYS_PAGE_ESCAPE_NOTHING = 10291,
    ID_KEYS_PAGE_DELETE_LABEL = 10292,
    ID_KEYS_PAGE_DELETE_CLOSE = 10293,
    ID_KEYS_PAGE_DELETE_CLOSE_ALL = 10294,
    ID_KEYS_PAGE_DELETE_NOTHING = 10295,

    // "Fonts": per kind of line its sample, header font and colour, message font and colour.
    ID_FONTS_PAGE_FROM_OTHERS_SAMPLE = 10200,
    ID_FONTS_PAGE_FROM_OTHERS_NAME_FONT = 10201,
    ID_FONTS_PAGE_FROM_OTHERS_NAME_COLOUR = 10202,
    ID_FONTS_PAGE_FROM_OTHERS_MESSAGE_FONT = 10203,
    ID_FONTS_PAGE_FROM_OTHERS_MESSAGE_COLOUR = 10204,
    ID_FONTS_PAGE_TO_OTHERS_SAMPLE = 10205,
    ID_FONTS_PAGE_TO_OTHERS_NAME_FONT = 10206,
    ID_FONTS_PAGE_TO_OTHERS_NAME_COLOUR = 10207,
    ID_FONTS_PAGE_TO_OTHERS_MESSAGE_FONT = 10208,
    ID_FONTS_PAGE_TO_OTHERS_MESSAGE_COLOUR = 10209,
    ID_FONTS_PAGE_SYSTEM_SAMPLE = 10210,
    ID_FONTS_PAGE_SYSTEM_NAME_FONT = 10211,
    ID_FONTS_PAGE_SYSTEM_NAME_COLOUR = 10212,
    ID_FONTS_PAGE_SYSTEM_MESSAGE_FONT = 10213,
    ID_FONTS_PAGE_SYSTEM_MESSAGE_COLOUR = 10214,
    ID_FONTS_PAGE_BACKGROUND = 10215,

    // "Macros".
    ID_MACROS_PAGE_REMOVE = 10039,
    ID_MACROS_PAGE_ADD = 10060,
    ID_MACROS_PAGE_LIST = 10100,
    ID_MACROS_PAGE_NAME = 10101,
    ID_MACROS_PAGE_DEFINITION = 10102,

    // "Alerts".
    ID_ALERTS_PAGE_ENABLE_SOUNDS = 10404,
    ID_ALERTS_PAGE_ENABLE_POPUPS = 10405,
    ID_ALERTS_PAGE_SUPPRESS_AWAY = 10406,
    ID_ALERTS_PAGE_EVENTS = 10407,
    ID_ALERTS_PAGE_POPUP = 10408,
    ID_ALERTS_PAGE_POPUP_LOCATION = 10409,
    ID_ALERTS_PAGE_POPUP_FOR = 10410,
    ID_ALERTS_PAGE_POPUP_SECONDS = 10411,
    ID_ALERTS_PAGE_SECONDS = 10412,
    ID_ALERTS_PAGE_FLASH = 10413,
    ID_ALERTS_PAGE_FLASH_TIMES = 10414,
    ID_ALERTS_PAGE_TIMES = 10415,
    ID_ALERTS_PAGE_PLAY_SOUND = 10416,
    ID_ALERTS_PAGE_SOUND = 10417,
    ID_ALERTS_PAGE_BROWSE = 10108,
    ID_ALERTS_PAGE_PLAY = 10418,
    ID_ALERTS_PAGE_SUPPRESS = 10419,

    // "Away / Idle" and its sort menu.
    ID_AWAY_PAGE_REMOVE = 10039,
    ID_AWAY_PAGE_LIST = 10059,
    ID_AWAY_PAGE_ADD = 10060,
    ID_AWAY_PAGE_SORT = 10061,
    ID_AWAY_PAGE_TITLE = 10062,
    ID_AWAY_PAGE_TEXT = 10063,
    ID_AWAY_PAGE_SHOW_WINDOW = 10064,
    ID_AWAY_PAGE_AWAY_IDLE = 10065,
    ID_AWAY_PAGE_MINUTES = 10066,
    ID_AWAY_PAGE_SCREEN_SAVER = 10067,
    ID_AWAY_PAGE_MESSAGE = 10068,
    ID_AWAY_PAGE_TELL_IDLE = 10069,
    ID_AWAY_SORT_BY_NAME = 10619,
    ID_AWAY_SORT_BY_CREATION = 10620,
    ID_AWAY_SORT_BY_UPDATE = 10621
};

// Two columns: on the left "Message timestamp:" with its pattern, "Group conversations ...", the
// notices ("type", "look elsewhere"), the recent history with "Use plain font", focus, tray,
// auto-copy, Send button and whiteboard boxes, the alignment radio group (Left, Right) and the
// password radio group (Never, Prompt, Always); on the right "Timestamp Codes", a short line
// (10074) and the ten codes.
wxSizer* ConversationPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// "Enter key behavior:" over a grid of the three Enter rows (each its own radio group of "Send
// Message" and "Insert Newline"), "Alt-S used to send message", then "Grouped conversation
// navigation:" over the Tab, backtick, Escape and Delete rows (each its own radio group of three).
wxSizer* KeysPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// Three captioned rows of a read-only rich sample (10200, 10205, 10210; made by makeSample) beside
// its "Header Font...", "Color...", "Message Font...", "Color..." buttons; then "Change Text
// Background Color...".
wxSizer* FontsPageLayout(wxWindow* page, const CLayoutTextMaker& makeSample, bool callFit = true, bool setSizer = true);

// On the left "Saved Macros" over the sorted list (10100) and "&Add..." / "&Remove" (disabled);
// on the right the "Edit Macro" box with "Macro:", the name (10101) and the definition (10102),
// both disabled, the two notes and the system macros.
wxSizer* MacrosPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// The three global boxes, "Specify alerts for events:" over the list of the fourteen events
// (10407), the pop-up and flash row, the sound row (check box, path label made by makePath,
// "&Browse...", "&Play") and the suppress box.
wxSizer* AlertsPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit = true, bool setSizer = true);

// On the left "Saved Away Messages" over the list (10059, not sorted) and "&Add...", "&Remove"
// (disabled), "&Sort..."; on the right the "Edit Away Message" box (title 10062 and text 10063,
// disabled), the away window box, the automatic away rows with the minutes (10066) and the choice
// of message (10068), and the idle-time box.
wxSizer* AwayIdlePageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);
// One menu (popped up, its title never shows): "Sort by &Name" (10619), "Sort by &Creation"
// (10620), "Sort by &Update" (10621). The caller owns the bar.
wxMenuBar* BuildAwaySortMenuBar();
