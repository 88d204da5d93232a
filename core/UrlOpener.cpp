/*
 * Opens a link in a browser after narrowing it to the permitted forms. OpenUrl finds the account's
 * helper settings, OpenUrlWith normalises the link and picks the way to start it, and
 * GetUrlOpenErrorText turns the outcome into a message. The outcome travels as an EUrlOpenResult,
 * so OpenUrlWith can be used without showing a box. What gets opened is the normalised link, not
 * the text that came in.
 */
#include "core/UrlOpener.h"

#include "core/AccountServices.h"
#include "core/ErrorMessage.h"
#include "core/HelpersPreferences.h"
#include "core/Launcher.h"
#include "core/PreferenceStore.h"

#include <wx/intl.h>

wxString NormaliseOpenableUrl(const wxString& url)
{
    wxString link = url;
    // Trimming comes before the control-character test, so a line break after a copied link is
    // dropped, while one inside the link refuses it.
    link.Trim(true).Trim(false);
    for (const wxUniChar c : link) {
        if (c < 0x20 || c == 0x7F)
            return wxString();
    }
    if (link.empty() || link[0] == '-')
        return wxString();
    if (link.Lower().StartsWith("www.") && link.length() > 4)
        link = "http://" + link;
    return IsOpenableUrl(link) ? link : wxString();
}

EUrlOpenResult OpenUrlWith(const wxString& url, const CHelpersPreferences* helpers, CLauncher& launcher)
{
    const wxString link = NormaliseOpenableUrl(url);
    if (link.empty())
        return EUrlOpenResult::Refused;

    // A browser chosen by the user is final: when it is empty, missing or does not start, the
    // result says so and the desktop's browser is not tried in its place.
    if (helpers && !helpers->IsWebBrowserDefault()) {
        const wxString& browser = helpers->GetWebBrowser();
        if (browser.empty())
            return EUrlOpenResult::NoBrowser;
        if (FindProgramPath(browser).empty())
            return EUrlOpenResult::BrowserUnusable;
        return launcher.StartProgram({browser, link}) ? EUrlOpenResult::Opened : EUrlOpenResult::BrowserUnusable;
    }

    if (launcher.OpenUrlInBrowser(link))
        return EUrlOpenResult::Opened;
    // The desktop's own way failed: try the program registered for web pages.
    const wxString command = launcher.GetRegisteredOpenCommand("html");
    if (!command.empty()) {
        // When no argument list can be built from the registered command, the result is NotOpened,
        // as it is without a command.
        if (const auto arguments = BuildOpenArguments(command, kOpenCommandPlaceholder, link))
            return launcher.StartProgram(*arguments) ? EUrlOpenResult::Opened : EUrlOpenResult::NotOpened;
    }
    return EUrlOpenResult::NotOpened;
}

bool GetUrlOpenErrorText(EUrlOpenResult result, wxString& caption, wxString& text)
{
    switch (result) {
    case EUrlOpenResult::NoBrowser:
        caption = _("Error: Helper Program Missing");
        text = _("You have not defined what program to use as your web browser.  Please specify a web browser "
                 "from the Helper preferences page.");
        return true;
    case EUrlOpenResult::BrowserUnusable:
        caption = _("Error: Helper Program Missing");
        text = _("The web helper that you specified no longer exists or cannot be used in this way.  Please "
                 "specify a different web browser from the Helper preferences page.");
        return true;
    case EUrlOpenResult::NotOpened:
        caption = _("Error: No Web Browser");
        text = _("No web browser could be started to open this link.  Please install a web browser, or make one "
                 "the desktop's default browser, and try again.");
        return true;
    case EUrlOpenResult::Refused:
        caption = _("Error: Link Not Opened");
        text = _("This link was not opened: only web (http, https), ftp and e-mail (mailto) links can be opened "
                 "from here.");
        return true;
    // Opened and AccountGone end here, with caption and text untouched.
    default:
        return false;
    }
}

bool OpenUrl(const wxString& url, std::int32_t accountId, wxWindow* parent)
{
    // Stays in force when FindAccount finds no such account: no box appears and OpenUrl returns
    // false. Id 0 skips the lookup and uses the desktop's browser.
    EUrlOpenResult result = EUrlOpenResult::AccountGone;
    if (accountId == 0) {
        result = OpenUrlWith(url, nullptr, GetLauncher());
    } else if (const std::optional<CAccountView> account = FindAccount(accountId)) {
        result = OpenUrlWith(url, &account->m_Preferences->m_Helpers, GetLauncher());
    }
    wxString caption, text;
    if (GetUrlOpenErrorText(result, caption, text)) {
        ShowErrorMessage(parent, caption, text);
        return true;
    }
    return result == EUrlOpenResult::Opened;
}
