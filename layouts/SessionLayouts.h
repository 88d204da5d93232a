#pragma once
// Layouts of the login and session windows: each function creates the controls of one window
// with their fixed ids; the windows in session/ own the behaviour.

#include "layouts/CoreLayouts.h"

#include <wx/bitmap.h>

#include <functional>

class wxComboBox;
class wxSizer;
class wxWindow;

enum SessionLayoutId : int {
    ID_LOGIN_PICTURE = 10000,
    ID_LOGIN_HOME_LINK = 10001,
    ID_LOGIN_LABEL = 10002,
    ID_LOGIN_USERNAME = 10003,
    ID_LOGIN_SIGN_UP_LINK = 10004,
    ID_LOGIN_PASSWORD = 10005,
    ID_LOGIN_ILLUSTRATION = 10006,
    ID_LOGIN_FORGOT_LINK = 10007,
    ID_LOGIN_LOG_IN = 10008,
    ID_LOGIN_NETWORK_LABEL = 10009,
    ID_LOGIN_NETWORK = 10010,
    ID_LOGIN_REMEMBER = 10011,
    ID_LOGIN_AUTOMATIC = 10012,
    ID_LOGIN_INVISIBLE = 10013,
    ID_LOGIN_DETACHED = 10014,
    ID_LOGIN_SETUP = 10015,
    ID_MENU_LOGIN_SETUP = 10510,
    ID_MENU_LOGIN_SHOW = 10531,
    ID_MENU_EXIT = 10635,
    ID_UNREACHABLE_TEXT = 10084,
    ID_UNREACHABLE_LINK = 10086
};

// Makes the user-name box (the login window passes its forwarding combo box: drop-down, sorted).
using CLayoutComboMaker = std::function<wxComboBox*(wxWindow* parent, wxWindowID id, const wxSize& size)>;

// Login: picture and "Talvera IM" link, "Username:" with the box (100 pixels) and the sign-up
// link, "Password:" with the password field and the password-reset link, the illustration and
// "&Log In" (default, disabled); then the "Login Options" box with the network ID row
// ("networkRow" sizer item holds label 10009 and field 10010), the four check boxes and
// "&Setup...". Returns the panel's sizer.
wxSizer* LoginLayout(wxWindow* parent, const wxBitmap& picture, const wxBitmap& illustration,
                     const CLayoutLinkMaker& makeLink, const CLayoutComboMaker& makeCombo, bool callFit = true,
                     bool setSizer = true);
// The login window's menu bar: "&File" with "&Setup..." (10510) and "E&xit" (10635), "&Help".
wxMenuBar* LoginMenuBar();

enum ServerSetupLayoutId : int {
    ID_SETUP_SERVER_LABEL = 10016,
    ID_SETUP_SERVER = 10017,
    ID_SETUP_USE_NETWORK = 10018,
    ID_SETUP_NETWORK = 10019,
    ID_SETUP_SHOW_NETWORK = 10020,
    ID_SETUP_USE_ROUTING = 10021,
    ID_SETUP_ROUTING_ADDRESS = 10022,
    ID_SETUP_ROUTING_PORT = 10023,
    ID_SETUP_LAN_ADDRESS = 10024,
    ID_SETUP_DETECT_LAN = 10025,
    ID_SETUP_OVERRIDE_LAN = 10026,
    ID_SETUP_USE_PUNCH = 10027,
    ID_SETUP_PUNCH_PORT = 10028,
    ID_SETUP_UPNP = 10029,
    ID_SETUP_UPNP_WORLD_LABEL = 10030,
    ID_SETUP_UPNP_WORLD = 10031,
    ID_SETUP_DIAL_UP = 10032,
    ID_SETUP_STORE_USER = 10033,
    ID_SETUP_STORE_HOME = 10034,
    ID_SETUP_STORE_PROGRAM = 10035,
    ID_SETUP_SHOW_LOGIN = 10036,
    ID_SETUP_AUTOSTART = 10037,
    ID_SETUP_USERS = 10038,
    ID_SETUP_REMOVE = 10039,
    ID_SETUP_SAVE = 5003,
    ID_SETUP_CANCEL = 5101
};

// Server Setup: the "Server Setup", "Connection && Router Configuration" and "Startup && Other
// Options" boxes and the "&Save" / "&Cancel" row. The storage radio buttons and the autostart
// box are created disabled.
wxSizer* ServerSetupDlgLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
