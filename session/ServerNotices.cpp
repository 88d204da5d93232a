/*
 * Routes each server notice by its kind to a reverse connection, an offline-message fetch, a
 * contact-list upload or a presence update. The record is owned and moves along the path, so
 * values needed later are copied out before it is handed on. Work belonging to conversations,
 * transfers and connections goes through hooks in a shared service table, which are tested before
 * they are called.
 */
#include "session/ServerNotices.h"

#include "core/AlertsPreferences.h"
#include "core/SoundPlayer.h"
#include "session/ClientCore.h"
#include "session/ServerNotice.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

namespace {

// Handles both reverse requests. An unknown contact sends the record off to a user lookup and ends
// here; a known one must pass IsReverseRequestHonoured before any connection is created or reused.
void ReverseConnect(CServerSession& session, CClientCore& account, std::unique_ptr<ServerNotice> record)
{
    const bool file = record->m_Kind == ServerNotice::NOTICE_REVERSE_CONNECT_FILE;
    ContactPtr contact = account.GetContactList().FindContact(record->m_ContactId);
    if (!contact) {
        // With the whitelist no stranger costs a lookup.
        if (account.IsWhitelist())
            return;
        const CNoticeServices& services = GetNoticeServices();
        if (services.m_LookupUser) {
            services.m_LookupUser(session, std::move(record));
            return;
        }
        // Copied first because the record is moved in the same call, and the order in which
        // arguments are evaluated is not fixed.
        const std::int32_t userId = record->m_ContactId;
        session.LookupUser(userId, std::move(record));
        return;
    }
    if (!IsReverseRequestHonoured(account.IsInvisible(), account.IsWhitelist(), contact->GetVisibility()))
        return;
    // Stored before the reverse hook runs, so the port from this request is already on the contact
    // when connecting starts.
    contact->SetPunchPort(record->m_PunchPort);
    const int mode = file ? 4 : 2;
    const auto& create = GetSessionServices().m_CreateDirectConnection;
    const auto& reverse = GetNoticeServices().m_ReverseConnect;
    if (file) {
        // A file connection of its own each time; it is not the contact's conversation link.
        std::unique_ptr<CDirectConnectionBase> made = create ? create(account, contact, session, mode) : nullptr;
        if (!made)
            return;
        // Runs while this function still owns the connection; after the move below, made is null.
        if (reverse)
            reverse(*made, mode);
        session.AdoptFileConnection(std::move(made));
        return;
    }
    // A conversation reuses the session's connection to this contact if there is one, and creates
    // one only otherwise.
    CDirectConnectionBase* connection = session.FindConnection(contact->GetUserId());
    if (!connection) {
        std::unique_ptr<CDirectConnectionBase> made = create ? create(account, contact, session, mode) : nullptr;
        if (!made)
            return;
        // The raw pointer is taken before ownership passes to the session, since the reverse hook
        // below still needs it.
        connection = made.get();
        session.AdoptConnection(std::move(made));
    }
    if (reverse)
        reverse(*connection, mode);
}

void PlayPresenceSound(CClientCore& account, int alertEvent)
{
    if (alertEvent < 0)
        return;
    // A sound file that does not load is skipped silently.
    account.GetPreferences().m_Alerts.PlayAlertSound(alertEvent, GetSoundPlayer());
}

// Applies the presence to the contact list first, then tells the window, plays the sound, updates
// the conversation and restarts transfers. A quiet notice still updates the list and posts its
// event, but causes no sound, presence line or retry.
void Presence(CServerSession& session, CClientCore& account, std::unique_ptr<ServerNotice> record)
{
    const bool changed = account.GetContactList().ApplyPresence(*record);
    const std::int32_t contactId = record->m_ContactId;
    // Done whether or not the list changed: a fresh login means an existing connection belongs to
    // the contact's earlier session.
    if (record->m_Kind == ServerNotice::PRESENCE_LOGGED_IN || record->m_Kind == ServerNotice::PRESENCE_LOGGED_IN_CHATTY) {
        if (CDirectConnectionBase* connection = session.FindConnection(contactId))
            if (GetNoticeServices().m_ConnectionClosedNotice)
                GetNoticeServices().m_ConnectionClosedNotice(*connection);
    }
    ContactPtr contact = account.GetContactList().FindContact(contactId);
    // Read now: the record is given away below.
    const std::int32_t kind = record->m_Kind;
    const bool quiet = record->m_Status == ServerNotice::STATUS_QUIET;
    const CNoticeServices& services = GetNoticeServices();
    if (changed) {
        PostPayloadEvent(session.GetMainFrame(), EVT_SERVER_NOTIFY, std::move(record), quiet ? 1 : 0);
        const bool suppressedWhileAway = account.GetPresenceState() == CClientCore::PRESENCE_AWAY &&
                                         account.GetPreferences().m_Alerts.GetSuppressWhenAway();
        // Only a contact that was found can veto the sound, by disabled popups or visibility 'B'.
        const bool allowed = !suppressedWhileAway && !quiet &&
                             !(contact && (contact->GetDisablePopups() || contact->GetVisibility() == 'B'));
        if (allowed)
            PlayPresenceSound(account, PresenceAlertEvent(kind));
        if (contact && !quiet && services.m_WritePresenceLine) {
            // Switching chatty mode on or off refreshes the conversation without adding a presence
            // line.
            const bool notify = kind != ServerNotice::PRESENCE_CHATTY_ON && kind != ServerNotice::PRESENCE_CHATTY_OFF;
            services.m_WritePresenceLine(account, contact, notify);
        }
    } else if (contact && kind == ServerNotice::PRESENCE_AWAY && services.m_WritePresenceLine) {
        services.m_WritePresenceLine(account, contact, true);
    }
    const bool cameOnline = kind == ServerNotice::PRESENCE_LOGGED_IN || kind == ServerNotice::PRESENCE_LOGGED_IN_CHATTY;
    // Does not depend on the list having changed, so a repeated login notice triggers the retry as
    // well.
    if (contact && !quiet && cameOnline && account.GetPreferences().m_FileTransfer.IsRetryLogsIn() &&
        services.m_RetryFailedTransfers)
        services.m_RetryFailedTransfers(account, contactId);
}

} // namespace

CNoticeServices& GetNoticeServices()
{
    static CNoticeServices services;
    return services;
}

bool IsReverseRequestHonoured(bool accountInvisible, bool whitelist, char visibility)
{
    // An invisible account still honours 'V'. A visible account with visibility 0 passes here, but
    // is turned down below if the whitelist is on.
    bool honoured = visibility == 'V' || (!accountInvisible && visibility != 'B' && visibility != 'I');
    if (whitelist && visibility == 0)
        honoured = false;
    return honoured;
}

int PresenceAlertEvent(std::int32_t kind)
{
    switch (kind) {
    case ServerNotice::PRESENCE_LOGGED_IN:
    case ServerNotice::PRESENCE_LOGGED_IN_CHATTY:
        return ALERT_CONTACT_AVAILABLE;
    case ServerNotice::PRESENCE_LOGGED_OFF:
        return ALERT_CONTACT_LOGOFF;
    case ServerNotice::PRESENCE_AWAY:
        return ALERT_CONTACT_AWAY;
    case ServerNotice::PRESENCE_RETURNED:
        return ALERT_CONTACT_RETURNS;
    default:
        // Callers take a negative value as no sound; the chatty switches, for example, end here.
        return -1;
    }
}

void HandleServerNotice(CServerSession& session, std::unique_ptr<ServerNotice> record)
{
    CClientCore* account = session.GetClientCore();
    if (!record || !account)
        return;
    switch (record->m_Kind) {
    case ServerNotice::NOTICE_REVERSE_CONNECT:
    case ServerNotice::NOTICE_REVERSE_CONNECT_FILE:
        ReverseConnect(session, *account, std::move(record));
        break;
    case ServerNotice::NOTICE_OFFLINE_MESSAGE:
        // The flag is set before the event is queued, so it is in place when the fetch is handled.
        session.SetQuietOfflineFetch(true);
        session.QueueEvent(new wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
        break;
    case ServerNotice::NOTICE_OTHER_LOGIN:
        session.SetDetachedForOtherLogin(true);
        session.QueueEvent(new wxCommandEvent(EVT_CONTACT_LIST_UPLOAD));
        break;
    // Unknown kinds land here too and are passed to the contact list as presence.
    default:
        Presence(session, *account, std::move(record));
        break;
    }
}
