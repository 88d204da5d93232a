#pragma once
// What the windows of this folder need of a logged-in account, without naming the account
// data (session/ClientCore.h), which is built after this folder.
//
// Long-lived windows (frames, the event log, hyperlinks) keep only the account's user id and
// look the account up here each time they need it, on the main thread. The lookup's answer is
// valid for that one call only: pointers in it must not be kept. When an account has logged off
// the lookup finds nothing, and the window does nothing that needs the account.
//
// The session folder installs the hooks at start-up (before any login); tests install fakes.
// An absent hook behaves as "no such account" / "nothing to show". Main thread only.

#include <wx/iconbndl.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CPreferenceStore;
class wxConfigBase;
class wxWindow;

// One account as the windows see it during one call.
struct CAccountView
{
    std::int32_t m_UserId = 0;
    // UTF-8, as the server knows it.
    std::string m_Username;
    // Never null in a view that was found.
    CPreferenceStore* m_Preferences = nullptr;
    // The settings object and the account's node in it ("/alice" or "/7/alice"). Whoever moves
    // the config's path sets it back to "/" when done.
    wxConfigBase* m_Config = nullptr;
    wxString m_NodePath;
    // The account's presence is "away" (alerts honour "SuppressWhenAway").
    bool m_Away = false;

    // " (alice)": the suffix of the account's window titles.
    wxString FormatAccountSuffix() const;
};

// What a line of the event log shows of a contact, copied when the line is made.
struct CContactSnapshot
{
    // UTF-8; the contact's alias.
    std::string m_Alias;
    // Visibility letter 'B'.
    bool m_Blocked = false;
};

struct CAccountServices
{
    // The logged-in account with this user id, or none.
    std::function<std::optional<CAccountView>(std::int32_t userId)> m_FindAccount;
    // A contact of the account by its user id, or none (used for event-log lines that name a
    // contact by id from a worker thread; resolved on the main thread).
    std::function<std::optional<CContactSnapshot>(std::int32_t accountId, std::int32_t contactId)> m_FindContact;
    // The account's theme icon bundle of a slot name ("logs", "contactalert", ...); an empty
    // bundle lets the window use a stock picture.
    std::function<wxIconBundle(std::int32_t userId, const wxString& slot)> m_GetThemeIcons;
    // The About box (account 0: none logged in yet).
    std::function<void(std::int32_t userId, wxWindow* parent)> m_ShowAbout;
    // The account's Preferences window.
    std::function<void(std::int32_t userId, wxWindow* parent)> m_ShowPreferences;
    // Opens a log file in the account's log viewer.
    std::function<void(std::int32_t userId, const wxString& file, wxWindow* parent)> m_OpenLogInViewer;
};

CAccountServices& GetAccountServices();

// Shorthands for the hooks; each does nothing (or finds nothing) while its hook is absent.
std::optional<CAccountView> FindAccount(std::int32_t userId);
wxIconBundle GetAccountThemeIcons(std::int32_t userId, const wxString& slot);
