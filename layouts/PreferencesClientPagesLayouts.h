#pragma once
// Layouts of the Preferences window's pages on logs, files, helper programs, the contact list,
// the contact icon, the own identity keys and the icon theme, and of the Window Icons dialog.
// A page layout fills the host panel it is given; with setSizer the sizer is set on it, with
// callFit the panel is fitted to it. Controls that live in core/ (path labels, the link) come
// from makers the page passes; an empty maker puts a plain label there. Pictures the layout
// shows first (built-in images) come from a picture maker by the image's id.

#include "layouts/ContactAlertLayouts.h"
#include "layouts/CoreLayouts.h"

#include <wx/bitmap.h>

#include <functional>

class wxSizer;
class wxWindow;

// The picture an image control shows before the window fills it; an empty maker leaves it blank.
using CLayoutPictureMaker = std::function<wxBitmap(int imageId)>;

enum PreferencesClientPageId : int {
    ID_CLIENT_PAGE_LABEL = 10002,

    // "Logging".
    ID_LOGGING_FOLDER = 10107,
    ID_LOGGING_BROWSE = 10108,
    ID_LOGGING_CONVERSATIONS = 10109,
    ID_LOGGING_CONFERENCES = 10110,
    ID_LOGGING_URL_HISTORY = 10111,
    ID_LOGGING_URL_HISTORY_NOTE = 10112,
    ID_LOGGING_EVENTS = 10113,
    ID_LOGGING_EVENTS_NOTE = 10114,

    // "Advanced" under "Logging".
    ID_LOGGING_CHAT_TIMESTAMP = 10116,
    ID_LOGGING_LOG_TIMESTAMP = 10420,
    ID_LOGGING_URLS_I_SEND = 10421,
    ID_LOGGING_XML_COLOURS = 10422,
    ID_LOGGING_PREVIEW = 10423,
    ID_LOGGING_MATCH_COLOUR = 10424,
    ID_LOGGING_OLD_MATCH_COLOUR = 10425,
    ID_LOGGING_CODES_LINE = 10074,

    // "Formats" under "Logging": plain text and XML of each arrangement.
    ID_FORMAT_USER_TEXT = 10381,
    ID_FORMAT_USER_XML = 10382,
    ID_FORMAT_DAILY_TEXT = 10383,
    ID_FORMAT_DAILY_XML = 10384,
    ID_FORMAT_USER_DAILY_TEXT = 10385,
    ID_FORMAT_USER_DAILY_XML = 10386,
    ID_FORMAT_MONOLITHIC_TEXT = 10387,
    ID_FORMAT_MONOLITHIC_XML = 10388,
    ID_FORMAT_CONFERENCES_TEXT = 10389,
    ID_FORMAT_CONFERENCES_XML = 10390,

    // "File Transfer".
    ID_TRANSFER_CHUNK_SIZE = 10182,
    ID_TRANSFER_COMPRESSION = 10183,
    ID_TRANSFER_MAX_UPLOADS = 10184,
    ID_TRANSFER_MAX_DOWNLOADS = 10185,
    ID_TRANSFER_SHOW_MANAGER = 10186,
    ID_TRANSFER_PROMPT_DESCRIPTION = 10187,
    ID_TRANSFER_AUTO_RECEIVE = 10188,
    ID_TRANSFER_RECEIVE_FOLDER = 10189,
    ID_TRANSFER_BROWSE = 10190,
    ID_TRANSFER_RETRY_TIMES = 10191,
    ID_TRANSFER_RETRY_INTERVAL = 10192,
    ID_TRANSFER_RETRY_LOGS_IN = 10193,

    // "File Sharing".
    ID_SHARING_DISABLE = 10351,
    ID_SHARING_ENABLE = 10352,
    ID_SHARING_NOTE = 10353,
    ID_SHARING_FOLDER_CAPTION = 10354,
    ID_SHARING_FOLDER = 10355,
    ID_SHARING_BROWSE = 10356,
    ID_SHARING_SUBFOLDERS = 10357,
    ID_SHARING_APPROVE = 10358,
    ID_SHARING_NON_CONTACTS = 10359,

    // "Helpers": per program the radio pair, the path label and "Browse...".
    ID_HELPERS_VIEWER_DEFAULT = 10166,
    ID_HELPERS_VIEWER_OVERRIDE = 10167,
    ID_HELPERS_VIEWER = 10168,
    ID_HELPERS_VIEWER_BROWSE = 10169,
    ID_HELPERS_TEXT_FOR_LOGS = 10170,
    ID_HELPERS_SHELL_DEFAULT = 10171,
    ID_HELPERS_SHELL_OVERRIDE = 10172,
    ID_HELPERS_SHELL = 10173,
    ID_HELPERS_SHELL_BROWSE = 10174,
    ID_HELPERS_BROWSER_DEFAULT = 10175,
    ID_HELPERS_BROWSER_OVERRIDE = 10176,
    ID_HELPERS_BROWSER = 10177,
    ID_HELPERS_BROWSER_BROWSE = 10178,

    // "Contact List".
    ID_CONTACT_LIST_STATUS_UPDATES = 10156,
    ID_CONTACT_LIST_AUTO_ACCEPT = 10157,
    ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS = 10158,
    ID_CONTACT_LIST_SELF_INVITE = 10159,
    ID_CONTACT_LIST_SELF_INVITE_CONTACTS = 10160,
    ID_CONTACT_LIST_SEARCH = 10161,
    ID_CONTACT_LIST_TOOLBAR = 10162,
    ID_CONTACT_LIST_ON_LOGIN = 10163,
    ID_CONTACT_LIST_TASKBAR = 10164,
    ID_CONTACT_LIST_LAST_EVENT = 10165,

    // "Contact Icons".
    ID_ICONS_PREVIEW = 10081,
    ID_ICONS_SELECT = 10108,
    ID_ICONS_NONE = 10194,
    ID_ICONS_FILE = 10195,
    ID_ICONS_SHOW = 10196,
    ID_ICONS_STORE = 10197,
    ID_ICONS_STORE_FOLDER = 10198,
    ID_ICONS_STORE_BROWSE = 10199,

    // "Encryption".
    ID_ENCRYPTION_STORE = 10474,
    ID_ENCRYPTION_STORE_BROWSE = 10475,
    ID_ENCRYPTION_ALERT_RECEIVED = 10476,
    ID_ENCRYPTION_ALERT_MISSING = 10477,
    ID_ENCRYPTION_ALERT_INCORRECT = 10478,
    ID_ENCRYPTION_KEY_SIZE = 10479,
    ID_ENCRYPTION_GENERATE = 10480,
    ID_ENCRYPTION_LOAD = 10481,
    ID_ENCRYPTION_STORAGE = 10482,
    ID_ENCRYPTION_FILE_CAPTION = 10483,
    ID_ENCRYPTION_FILE = 10484,
    ID_ENCRYPTION_VIEW_PRIVATE = 10485,
    ID_ENCRYPTION_VIEW_PUBLIC = 10486,
    ID_ENCRYPTION_NOTE = 10487,

    // "Themes": status pictures 10303-10311 (captions 10002, the last 10302), file-transfer
    // pictures 10313-10317 (captions 10002, the last 10312).
    ID_THEMES_NOTE = 10296,
    ID_THEMES_FOLDER = 10297,
    ID_THEMES_BROWSE = 10298,
    ID_THEMES_LIST = 10299,
    ID_THEMES_RELOAD = 10300,
    ID_THEMES_RANDOM = 10301,
    ID_THEMES_CHATTY_CAPTION = 10302,
    ID_THEMES_GROUP = 10303,
    ID_THEMES_TALVERA = 10304,
    ID_THEMES_MESSAGED = 10305,
    ID_THEMES_ALERT = 10306,
    ID_THEMES_ONLINE = 10307,
    ID_THEMES_AWAY = 10308,
    ID_THEMES_DETACHED = 10309,
    ID_THEMES_OFFLINE = 10310,
    ID_THEMES_CHATTY = 10311,
    ID_THEMES_SHARED_CAPTION = 10312,
    ID_THEMES_FILE = 10313,
    ID_THEMES_FILE_IN = 10314,
    ID_THEMES_FILE_OUT = 10315,
    ID_THEMES_FILE_MANAGER = 10316,
    ID_THEMES_FILE_SHARED = 10317,
    ID_THEMES_WINDOW_ICONS = 10318,

    // The Window Icons dialog.
    ID_WINDOW_ICONS_VOICE = 10320,
    ID_WINDOW_ICONS_VOICE_FLASH = 10321,
    ID_WINDOW_ICONS_VOICE_SETTINGS = 10322,
    ID_WINDOW_ICONS_CONFERENCE = 10323,
    ID_WINDOW_ICONS_PREFERENCES = 10324,
    ID_WINDOW_ICONS_WHITEBOARD = 10325,
    ID_WINDOW_ICONS_WHITEBOARD_FLASH = 10326,
    ID_WINDOW_ICONS_STATUS_PROFILE = 10327,
    ID_WINDOW_ICONS_DIRECTORY_INFO = 10328,
    ID_WINDOW_ICONS_INFORMATION = 10329,
    ID_WINDOW_ICONS_URL_HISTORY = 10330,
    ID_WINDOW_ICONS_LOGS = 10331,
    ID_WINDOW_ICONS_ADD = 10332,
    ID_WINDOW_ICONS_REMOVE = 10333,
    ID_WINDOW_ICONS_QUESTION = 10334,
    ID_WINDOW_ICONS_CLOSE = 5001
};

// "Log Location:", the folder label (10107) and "Browse..." (10108); the conversation and
// conference boxes (10109, 10110, both on); "Enable URL History" (10111) with its file note
// (10112); the note that disabling deletes nothing; "Log events to disk" (10113) with its note
// (10114). The notes are filled by the page.
wxSizer* LoggingPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit = true,
                           bool setSizer = true);

// Left: "Timestamps" box with the conversation (10116) and log viewer (10420) formats, the two
// boxes 10421 and 10422, the preview (10423, read-only rich text) and the two colour buttons
// (10424, 10425). Right: the timestamp codes under a line (10074).
wxSizer* LoggingAdvancedPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// The two introductions, then per arrangement its caption and the "Plaintext (.txt)" and
// "XML (.xml)" boxes (10381-10390, plain text first).
wxSizer* LoggingFormatsPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// The block-size choice (10182, the names given), compression (10183), the upload and download
// limits (10184, 10185), the three boxes 10186-10188 with the override note, the receive folder
// (10189) with "Browse..." (10190), the retry counts (10191, 10192) and 10193.
wxSizer* FileTransferPageLayout(wxWindow* page, const wxArrayString& chunkSizeNames, const CLayoutPathMaker& makePath,
                                bool callFit = true, bool setSizer = true);

// "Do not share..." (10351, on), "Enable file sharing..." (10352) with its note (10353), the
// folder (caption 10354, label 10355, "Browse..." 10356) and the boxes 10357-10359.
wxSizer* FileSharingPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit = true,
                               bool setSizer = true);

// The introduction, then the text viewer (10166-10170), the file manager (10171-10174) and the
// web browser (10175-10178): a caption with "Use OS Default" / "Override" over the path label
// and "Browse...".
wxSizer* HelpersPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit = true,
                           bool setSizer = true);

// The check boxes 10156-10165; the conference boxes 10157-10160 in a grid, each "Contacts only"
// beside the box it qualifies.
wxSizer* ContactListPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// The note; the sunken 64 x 64 preview panel (10081) beside "&Select Icon..." (10108) over
// "&No Icon" (10194); "Current contact icon:" with its label (10195); the radio box "Show
// contacts' icons" (10196); "Store contacts' icons:" (10197) with its folder (10198) and
// "&Browse..." (10199); the note on new locations.
wxSizer* ContactIconsPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit = true,
                                bool setSizer = true);

// The key store (10474, "&Browse..." 10475); "Alert me when a..." beside the three boxes
// 10476-10478; the key size link (10479, label set by the page); "&Generate Random RSA Keypair"
// (10480) and "&Load RSA Keypair From Files" (10481); the radio box "Private Key Stored In:"
// (10482); "Private Key File:" (10483) with its label (10484); "View P&rivate Key" (10485) and
// "View P&ublic Key" (10486); the note (10487).
wxSizer* EncryptionPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, const CLayoutLinkMaker& makeLink,
                              bool callFit = true, bool setSizer = true);

// The note (10296); the theme folder (10297, "&Browse..." 10298); the theme list (10299, a
// read-only choice the page fills in its own order) with "&Reload" (10300); the random box
// (10301); the "Status Icons:" and "File Transfer Icons" boxes with captions over pictures;
// "View &Window Icons" (10318).
wxSizer* ThemesPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, const CLayoutPictureMaker& picture,
                          bool callFit = true, bool setSizer = true);

// The box "Other Talvera Windows" with three blocks of five captions over five pictures
// (10320-10334), and "&Close" (5001, the default button) centred below it.
wxSizer* WindowIconsDlgLayout(wxWindow* parent, const CLayoutPictureMaker& picture, bool callFit = true,
                              bool setSizer = true);
