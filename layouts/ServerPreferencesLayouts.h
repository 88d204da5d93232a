#pragma once
// Layouts of the Preferences window's server pages: Contacts, Password and Offline E-mail. Each
// fills the host panel it is given; with setSizer the sizer is set on it, with callFit the panel
// is fitted to it. Every page ends in its status line (10136), a label that keeps its size and
// has room for three lines.
#include "layouts/PreferencesLayouts.h"

class wxSizer;
class wxWindow;

enum ServerPreferencesLayoutId : int {
    // Shared by the pages.
    ID_SERVER_PAGE_STATUS = 10136,
    ID_SERVER_PAGE_SEND = 10146, // Contacts and Offline E-mail

    // "Contacts".
    ID_CONTACTS_PAGE_NOTIFY = 10242,
    ID_CONTACTS_PAGE_WHITELIST = 10243,
    ID_CONTACTS_PAGE_SUPER_BUDDY = 10244,

    // "Password".
    ID_PASSWORD_PAGE_CURRENT = 10132,
    ID_PASSWORD_PAGE_NEW = 10133,
    ID_PASSWORD_PAGE_CONFIRM = 10134,
    ID_PASSWORD_PAGE_SEND = 10135,
    ID_PASSWORD_PAGE_FORUM_NOTE = 10137,

    // "Offline E-mail".
    ID_OFFLINE_EMAIL_ENABLE = 10138,
    ID_OFFLINE_EMAIL_WHOSE = 10139,
    ID_OFFLINE_EMAIL_FORMAT = 10140,
    ID_OFFLINE_EMAIL_RECIPIENT = 10141,
    ID_OFFLINE_EMAIL_SENDER = 10142,
    ID_OFFLINE_EMAIL_SUBJECT = 10143,
    ID_OFFLINE_EMAIL_MAX_DAILY = 10144,
    ID_OFFLINE_EMAIL_COUNT = 10145
};

// What the page is for, the three check boxes (10242 add notification, 10243 whitelist, 10244
// super buddy; all disabled), "&Send to Server" (10146, disabled) and the centred status line.
wxSizer* ContactsPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// The two rules of a password, the current password (10132), the new one twice (10133, 10134;
// disabled), "&Send to Server" (10135, disabled), the status line and the centred forum note
// (10137). The three fields are password fields.
wxSizer* PasswordPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);

// "&Enable delivery of my offline messages via e-mail" (10138), the two radio boxes side by side
// (10139 whose messages, 10140 the format), the five labelled fields in a grid whose fields grow
// (10141 to, 10142 from, 10143 subject, 10144 most a day, 10145 count so far), "&Send to Server"
// (10146, disabled) and the centred status line.
wxSizer* OfflineEmailPageLayout(wxWindow* page, bool callFit = true, bool setSizer = true);
