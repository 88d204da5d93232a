#pragma once
// What an account's session does with a server notice (EVT_SERVER_NOTIFY, ServerNotice.h).
//
// HandleServerNotice takes the record (owned) and acts by its kind: reverse-connection requests
// (256 conversation, 258 file transfer), offline messages waiting (257: a quiet fetch), the
// account logged in elsewhere (8), and every other kind as a contact's presence change. The
// record's times are used as they come: the push channel and the user lookup already moved them
// to the local clock.
//
// The conversations, transfers and direct connections are built after this folder; they plug
// into CNoticeServices. A hook left empty means that subsystem has nothing to do.
// Main thread only.
#include "session/SessionServices.h"

#include <cstdint>
#include <functional>
#include <memory>

class CClientCore;
class CServerSession;
struct ServerNotice;

struct CNoticeServices
{
    // Runs the connection's reconnect in a reverse mode (2 conversation, 4 file transfer).
    std::function<void(CDirectConnectionBase& connection, int mode)> m_ReverseConnect;
    // The contact came online while an old connection to it exists: the connection's closed notice.
    std::function<void(CDirectConnectionBase& connection)> m_ConnectionClosedNotice;
    // The contact's open conversation shows its new presence: its icons, and with `withText` the
    // presence line.
    std::function<void(CClientCore& account, const ContactPtr& contact, bool withText)> m_WritePresenceLine;
    // Restarts the failed outgoing transfers to the contact.
    std::function<void(CClientCore& account, std::int32_t contactId)> m_RetryFailedTransfers;
    // Looks the user up (the lookup takes the record and posts it back once the user is a
    // temporary contact). Empty: the session's own user lookup.
    std::function<void(CServerSession& session, std::unique_ptr<ServerNotice> record)> m_LookupUser;
};

CNoticeServices& GetNoticeServices();

// Whether a reverse request from the contact may be honoured: never for a blocked ('B') or
// always-invisible ('I') contact, always for 'V', else only while the account is visible; with
// the whitelist flag the contact must also be a regular one.
bool IsReverseRequestHonoured(bool accountInvisible, bool whitelist, char visibility);

// The alert event of a presence kind (Alerts Preferences), or -1 for none.
int PresenceAlertEvent(std::int32_t kind);

void HandleServerNotice(CServerSession& session, std::unique_ptr<ServerNotice> record);
