#pragma once
// OpenUrl: the one way the program opens a web address (links in conversations, the Help
// menu, server-supplied addresses, dialog links).
//
// Addresses often come from other people, so only "http://", "https://", "ftp://" and "mailto:"
// links open, and "www." ones as "http://www."; anything else (file:, javascript:, a leading
// "-" that a browser would read as an option, control characters) is refused. An allowed link
// opens in the account's own browser program when the user chose one in the Helper
// preferences, started with the link as its single argument, else in the desktop's browser.
// No command string is ever built.
//
// With an account id whose account has logged off, nothing opens: the window that asked
// belongs to a login that is over. Main thread only.

#include <wx/string.h>

#include <cstdint>

class CHelpersPreferences;
class CLauncher;
class wxWindow;

enum class EUrlOpenResult {
    Opened,           // a browser was started
    NotOpened,        // no web browser could be started
    Refused,          // not an allowed link
    NoBrowser,        // the account's browser choice is empty
    BrowserUnusable,  // the chosen browser is missing or did not start
    AccountGone       // the account has logged off
};

// The link in the form that is opened ("www." gains "http://"), or empty when it is refused.
wxString NormaliseOpenableUrl(const wxString& url);

// Opens an allowed link with the helper choice (null: the desktop's browser) through the
// launcher. No message box.
EUrlOpenResult OpenUrlWith(const wxString& url, const CHelpersPreferences* helpers, CLauncher& launcher);

// The error box of a result: false when the result needs none.
bool GetUrlOpenErrorText(EUrlOpenResult result, wxString& caption, wxString& text);

// Opens the link for the account (0: none), telling the user in an error box over the parent
// why a link was not opened. True when a browser was started or the user was told why not.
bool OpenUrl(const wxString& url, std::int32_t accountId = 0, wxWindow* parent = nullptr);
