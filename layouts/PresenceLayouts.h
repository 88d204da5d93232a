#pragma once
// Layouts of the presence windows of the contact list: the status/profile viewer, the away
// status window, the away message editor, and the directory information viewer and editor. Each
// function fills the given window (the frame's panel) with the controls and their fixed ids and
// returns the top sizer; with setSizer the sizer is set on the window, with callFit the window is
// fitted to it. The conversation text control and the link control live in core/: the window
// passes makers for them, and an empty maker puts a plain text control (a plain label) there.

#include "layouts/ConversationLayouts.h"

#include <wx/string.h>

#include <functional>

class wxSizer;
class wxWindow;

enum PresenceLayoutId : int {
    ID_PRESENCE_CLOSE = 5001,
    ID_PRESENCE_LABEL = 10002,

    ID_STATUS_PROFILE_ONLINE_LABEL = 10088,
    ID_STATUS_PROFILE_ONLINE = 10089,
    ID_STATUS_PROFILE_AWAY_LABEL = 10090,
    ID_STATUS_PROFILE_AWAY = 10091,
    ID_STATUS_PROFILE_IDLE_LABEL = 10092,
    ID_STATUS_PROFILE_IDLE = 10093,
    ID_STATUS_PROFILE_LOCAL_TIME_LABEL = 10094,
    ID_STATUS_PROFILE_LOCAL_TIME = 10095,
    ID_STATUS_PROFILE_ADDRESS_LABEL = 10096,
    ID_STATUS_PROFILE_ADDRESS = 10097,
    ID_STATUS_PROFILE_TEXT = 10098,
    ID_STATUS_PROFILE_DIRECTORY = 10099,

    ID_AWAY_WINDOW_MESSAGE = 10077,
    ID_AWAY_WINDOW_SENDERS = 10341,
    ID_AWAY_WINDOW_HIDE = 10342,
    ID_AWAY_WINDOW_SUPPRESS = 10343,
    ID_AWAY_WINDOW_COME_OUT = 10344,
    ID_AWAY_WINDOW_RETURN = 10345,

    ID_AWAY_EDITOR_SET = 5003,
    ID_AWAY_EDITOR_CANCEL = 5101,
    ID_AWAY_EDITOR_MESSAGE = 10077,
    ID_AWAY_EDITOR_TITLE = 10078,
    ID_AWAY_EDITOR_STORE = 10079,

    ID_DIRECTORY_WEBSITE = 10045,
    ID_DIRECTORY_CONTACT = 10218,
    ID_DIRECTORY_GENERAL = 10219,
    ID_DIRECTORY_ACCOUNT_TYPE_LABEL = 10220,
    ID_DIRECTORY_ACCOUNT_TYPE = 10221,
    ID_DIRECTORY_INTERESTS_LABEL = 10222,
    ID_DIRECTORY_INTERESTS = 10223,
    ID_DIRECTORY_STATUS_PROFILE = 10224,

    ID_EDIT_DIRECTORY_NAME = 10225,
    ID_EDIT_DIRECTORY_NICKNAME = 10226,
    ID_EDIT_DIRECTORY_EMAIL = 10227,
    ID_EDIT_DIRECTORY_PHONE1 = 10228,
    ID_EDIT_DIRECTORY_DEPARTMENT = 10229,
    ID_EDIT_DIRECTORY_PHONE2 = 10230,
    ID_EDIT_DIRECTORY_ADDRESS1 = 10231,
    ID_EDIT_DIRECTORY_ADDRESS2 = 10232,
    ID_EDIT_DIRECTORY_CITY = 10233,
    ID_EDIT_DIRECTORY_STATE = 10234,
    ID_EDIT_DIRECTORY_ZIP = 10235,
    ID_EDIT_DIRECTORY_COUNTRY = 10236,
    ID_EDIT_DIRECTORY_WEBSITE = 10237,
    ID_EDIT_DIRECTORY_INTERESTS = 10223,
    ID_EDIT_DIRECTORY_ANYTHING = 10238,
    ID_EDIT_DIRECTORY_NOTE = 10239,
    ID_EDIT_DIRECTORY_SEND = 10146
};

// Status/Profile: a grid of right-aligned labels and their values ("Online since:" 10088/10089,
// "Away since:" 10090/10091, "Idle since:" 10092/10093, "Local time:" 10094/10095, "IP address:"
// 10096/10097), the read-only text 10098 below it taking the spare room, then "&Directory Info."
// (10099) and "&Close" (5001, the default button).
wxSizer* StatusProfileLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit = true,
                             bool setSizer = true);

// Away: "You are currently away:", the read-only away text 10077, "While away, you have received
// messages from:", the sorted sender list 10341 taking the spare height, "While away:", the
// check boxes "Hide conversations" (10342), "Suppress Alerts" (10343) and "Return from away when
// I send a message" (10344), then "&Return" (10345) and "&Close" (5001).
wxSizer* AwayWindowLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit = true,
                          bool setSizer = true);

// Away message editor: the message 10077 (multi-line, takes the spare height), "Save message as:"
// with the title 10078 beside it, the check box "S&tore to server as extended away message"
// (10079, disabled), then "&Set Away" (5003, the default button, disabled) and "&Cancel" (5101).
wxSizer* AwayMessageLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit = true,
                           bool setSizer = true);

// Directory information: "Contact Information:" over the read-only text 10218 on the left;
// "General Information:" over 10219 and the interests label 10222 over 10223 on the right;
// "Account Type:" (10220) with its value 10221 and "Website:" with the link 10045; then
// "&Status/Profile..." (10224) and "&Close" (5001). The labels 10220 and 10222 read
// "Classification:" and "Expertise:" for a private network.
wxSizer* DirectoryInfoLayout(wxWindow* panel, bool privateNetwork, const CLayoutTextMaker& makeText,
                             const CLayoutLinkMaker& makeLink, bool callFit = true, bool setSizer = true);

// Edit Directory Information: the ASCII note, the fifteen fields in record order (10225-10237,
// the interests 10223 under label 10222, the free text 10238), the searchable note 10239, then
// "&Send to Server" (10146, the default button, disabled) and "&Close" (5001). City, state, zip
// and country have their four labels in one row above their four fields. The interests label
// and the note say "Expertise" for a private network.
wxSizer* EditDirectoryInfoLayout(wxWindow* panel, bool privateNetwork, bool callFit = true, bool setSizer = true);
