#pragma once
// Layouts of the contact alert window, the contact alert settings window, the contact-icon
// question and the contact icon's menu. Each function creates the controls with their fixed ids;
// the windows in contacts/ own the behaviour.
#include "layouts/CoreLayouts.h"

#include <functional>

class wxMenuBar;
class wxSizer;
class wxWindow;

enum ContactAlertLayoutId : int {
    // The alert window.
    ID_ALERT_PICTURE = 10458,
    ID_ALERT_TEXT = 10459,
    ID_ALERT_TIME = 10460,
    ID_ALERT_DISABLE = 10461,
    ID_ALERT_SEND_MESSAGE = 10083,
    ID_ALERT_CLOSE = 5001,
    // The settings window.
    ID_ALERT_SET_WHEN = 10268,
    ID_ALERT_SET_ONLINE = 10462,
    ID_ALERT_SET_RETURNS = 10463,
    ID_ALERT_SET_NOTIFY = 10002,
    ID_ALERT_SET_WINDOW = 10464,
    ID_ALERT_SET_OFFLINE_TEXT = 10465,
    ID_ALERT_SET_UPDATE = 10466,
    ID_ALERT_SET_REMOVE = 10467,
    ID_ALERT_SET_SOUND = 10468,
    ID_ALERT_SET_PATH = 10417,
    ID_ALERT_SET_BROWSE = 10108,
    ID_ALERT_SET_PREVIEW = 10418,
    ID_ALERT_SET_SAVE = 5003
};

enum ContactIconLayoutId : int {
    ID_ICON_QUESTION = 10002,
    ID_ICON_PANE = 10056,
    ID_ICON_YES = 5103,
    ID_ICON_NO = 5104,
    ID_ICON_ALWAYS = 10216,
    ID_ICON_NEVER = 10217,
    // The icon's menu.
    ID_ICON_PREFERENCES = 10700,
    ID_ICON_DO_NOT_DISPLAY = 10701
};

// Makes the settings window's path label (10417); the window passes one that makes a CPathLabel.
// Empty: a plain label stands in for it.
using CLayoutPathMaker = std::function<wxWindow*(wxWindow* parent, wxWindowID id)>;
// The maker's label, or a plain one when there is no maker or it makes none; at least `minWidth`
// pixels (at 96 dots per inch) wide.
wxWindow* MakeLayoutPath(wxWindow* parent, wxWindowID id, const CLayoutPathMaker& makePath, int minWidth);

// Alert window: the 32 x 32 picture (10458) on the left; on its right the alert text (10459),
// the time (10460) and "Disable this alert" (10461); "&Send Message" (10083) and "&Close"
// (5001, default) in a row at the bottom.
wxSizer* ContactAlertDlgLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// Settings window, one column: the "When ..." text (10268, set at run time), "Comes online",
// "Returns from away", "Notify me by...", "Showing contact alert window", the offline text
// (10465, set at run time) over the radio buttons "Update window" and "Remove window" (indented),
// "Playing a custom sound", the path label with "&Browse..." and "&Preview" (indented), "&Save".
wxSizer* ContactAlertSetDlgLayout(wxWindow* parent, const CLayoutPathMaker& makePath, bool callFit = true,
                                  bool setSizer = true);
// Contact-icon question: the question, the sunken 64 x 64 pane (10056, which the dialog fills),
// "&Yes" and "&No" in a row, "Change your contact icon preference:", and the two preference
// buttons in a row.
wxSizer* ContactIconDlgLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// A menu bar whose first menu is the icon's menu: 10700 and 10701, both enabled.
wxMenuBar* BuildContactIconMenuBar();
