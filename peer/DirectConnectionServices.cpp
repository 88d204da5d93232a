/*
 * Holds the two process-wide records the direct connections read, their handlers and their network
 * settings, and wires this folder into the session. InstallPeerServices fills the session's
 * function slots with small lambdas, so the session can create and steer connections while knowing
 * only their base class. TracePeer and LogPeerEvent look up the plugged-in handler on each call
 * and fall back to a built-in log when the slot is empty.
 */
#include "peer/DirectConnectionServices.h"

#include "core/EventLog.h"
#include "peer/DirectConnection.h"
#include "peer/DirectListener.h"
#include "peer/FileTransferRegistry.h"
#include "session/ClientCore.h"
#include "session/ServerNotices.h"
#include "session/ServerSession.h"
#include "session/SessionServices.h"

#include <wx/log.h>

CDirectConnectionServices& GetDirectConnectionServices()
{
    static CDirectConnectionServices services;
    return services;
}

CPeerNetworkSettings& GetPeerNetworkSettings()
{
    static CPeerNetworkSettings settings;
    return settings;
}

void InstallPeerServices()
{
    CSessionServices& services = GetSessionServices();
    services.m_CreateDirectConnection = [](CClientCore& account, const ContactPtr& contact, CServerSession& session,
                                           int mode) -> std::unique_ptr<CDirectConnectionBase> {
        return std::make_unique<CDirectConnection>(&account, contact, &session, mode);
    };
    services.m_StartPeerListener = [](CClientCore& account) { StartPeerListener(account); };
    services.m_StopPeerListener = [] { StopPeerListener(); };
    InstallFileTransferServices();
    // Log-off and closing at once both pass here: the end of the account's session, while its
    // connections may still be kept for a while.
    auto closeTransfers = services.m_CloseTransferConnections;
    // The slot's earlier handler is copied before the slot is overwritten, so this lambda adds a
    // step in front of it. A later assignment to the slot would drop both.
    services.m_CloseTransferConnections = [closeTransfers](CClientCore& account) {
        CDirectConnection::ForgetResentMessages(account.GetUserId());
        if (closeTransfers)
            closeTransfers(account);
    };
    services.m_LocalPunchPort = [] { return GetLocalPunchPort(); };
    // The server's notices reach connections through these (the session cannot name them).
    GetNoticeServices().m_ReverseConnect = [](CDirectConnectionBase& connection, int mode) {
        if (auto* direct = dynamic_cast<CDirectConnection*>(&connection))
            direct->Reconnect(mode);
    };
    GetNoticeServices().m_ConnectionClosedNotice = [](CDirectConnectionBase& connection) {
        if (auto* direct = dynamic_cast<CDirectConnection*>(&connection))
            direct->NotifyClosed();
    };
}

void TracePeer(const std::string& text)
{
    // Read without a lock, from worker threads too, so the handler has to be in place before the
    // first worker starts.
    const auto& trace = GetDirectConnectionServices().m_Trace;
    if (trace)
        trace(text);
    else
        wxLogDebug("%s", wxString::FromUTF8(text));
}

void LogPeerEvent(CClientCore* account, CContact* contact, const wxString& text, const wxString& detail, bool always)
{
    // The preference silences only lines that name an account: with a null account the test is
    // skipped, even when `always` is false.
    if (account && !always && !account->GetPreferences().m_Logging.IsLogConnectionEvents())
        return;
    const auto& log = GetDirectConnectionServices().m_EventLog;
    if (log)
        log(account, contact, text, detail);
    else
        PostEventLogEntryForContact(account ? account->GetUserId() : 0, contact ? contact->GetUserId() : 0, text,
                                    detail);
}
