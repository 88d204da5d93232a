/*
 * Connects windows that know only account and contact ids with the live logins. Account lookups
 * are made afresh at the moment of a call, so an id that no longer finds an account gives an empty
 * result. In the other direction, the poster placed in the login environment carries the accounts'
 * own lines to the event log.
 */
#include "session/AccountServicesBinding.h"

#include "core/AboutBox.h"
#include "core/AccountServices.h"
#include "core/EventLog.h"
#include "session/ClientCore.h"
#include "session/LoginFrame.h"
#include "session/ServerSession.h"

void InstallAccountServices()
{
    CAccountServices& services = GetAccountServices();
    services.m_FindAccount = [](std::int32_t userId) -> std::optional<CAccountView> {
        CClientCore* account = FindClientCore(userId);
        if (!account)
            return std::nullopt;
        CAccountView view;
        view.m_UserId = account->GetUserId();
        view.m_Username = account->GetUsername();
        // Points into the account itself, so the view must not outlive the session.
        view.m_Preferences = &account->GetPreferences();
        // GetUserConfig leaves the configuration at the account's node; whoever uses the view has
        // to set the path back to "/".
        view.m_Config = account->GetUserConfig();
        view.m_NodePath = account->GetUserNodePath();
        view.m_Away = account->GetPresenceState() == CClientCore::PRESENCE_AWAY;
        return view;
    };
    services.m_FindContact = [](std::int32_t accountId, std::int32_t contactId) -> std::optional<CContactSnapshot> {
        CClientCore* account = FindClientCore(accountId);
        if (!account)
            return std::nullopt;
        ContactPtr contact = account->GetContactList().FindContact(contactId);
        if (!contact)
            return std::nullopt;
        return CContactSnapshot {contact->GetAlias(), contact->GetVisibility() == 'B'};
    };
    services.m_GetThemeIcons = [](std::int32_t userId, const wxString& slot) {
        CClientCore* account = FindClientCore(userId);
        return account ? account->GetPreferences().m_Theme.GetIconsForKey(slot) : wxIconBundle();
    };
    services.m_ShowAbout = [](std::int32_t userId, wxWindow* parent) { ShowAboutDlg(parent, userId); };
    // The lines the accounts themselves write (presence, voice requests, damaged logs) go to
    // their event logs.
    GetLoginFrameServices().m_Environment.m_EventLogPoster = [](CClientCore& account, CContact* contact,
                                                                const wxString& event, const wxString& detail) {
        // Filled only when there is a contact; a line about the account alone passes null instead.
        CContactSnapshot shown;
        if (contact)
            shown = {contact->GetAlias(), contact->GetVisibility() == 'B'};
        PostEventLogEntry(account.GetUserId(), contact ? &shown : nullptr, event, detail);
    };
}
