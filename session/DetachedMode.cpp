#include "session/DetachedMode.h"

#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/DialUpService.h"
#include "session/ServerSession.h"

#include <wx/dialup.h>

void HandleNetworkState(bool networkUp)
{
    if (!networkUp)
        if (CDialUpService* dialUp = GetDialUpService())
            dialUp->HangUp();
    ForEachSession([networkUp](CServerSession& session) {
        CClientCore* account = session.GetClientCore();
        if (!account)
            return;
        if (networkUp) {
            // The attempts made while the network was away say nothing of the server: the ones
            // the session wants start afresh from the return, so that one failed on the return is
            // followed by the usual ones, not by the hourly retry.
            if (account->IsDetachedByNetworkLoss())
                session.StartReconnecting();
            // An attempt that waited for its dial-up goes on now, as does the session the loss
            // took off the server.
            if (account->IsDetachedByNetworkLoss() || account->IsDialing())
                if (wxEvtHandler* window = session.GetMainFrame())
                    wxQueueEvent(window, new wxCommandEvent(wxEVT_MENU, CServerSession::ID_MENU_AVAILABLE));
            account->SetDetachedByNetworkLoss(false);
            account->SetDialing(false);
            return;
        }
        // A dial that ends without a line ends the attempt that waited for it.
        account->SetDialing(false);
        // Only a session that wants the server is brought back when the network returns: one
        // attached until now, or one trying to reconnect. One the user detached stays detached.
        // A session the loss took off the server has lost it: it retries on the reconnect timer
        // meanwhile, as after any lost connection, in case the return is never reported.
        const bool wantsServer = !account->IsDetached() || session.IsReconnectTimerRunning();
        if (!account->IsDetached()) {
            session.Detach();
            session.StartReconnecting();
        }
        if (wantsServer)
            account->SetDetachedByNetworkLoss(true);
    });
}

void LogOffEverySession(bool atSystemShutdown)
{
    ForEachSession([atSystemShutdown](CServerSession& session) {
        if (!atSystemShutdown) {
            if (wxEvtHandler* window = session.GetMainFrame())
                wxQueueEvent(window, new wxCommandEvent(wxEVT_MENU, CServerSession::ID_MENU_EXIT));
            return;
        }
        // Nothing is queued here: the program may not turn its event loop again.
        const CSessionServices& services = GetSessionServices();
        if (services.m_PrepareSystemShutdown)
            services.m_PrepareSystemShutdown(session);
        session.CloseAtOnce();
        if (services.m_FinishSystemShutdown)
            services.m_FinishSystemShutdown(session);
    });
}

void InstallLogOffAllSessionsHandler()
{
    SetLogOffAllSessionsHandler(&LogOffEverySession);
}

void InstallNetworkStateHandler()
{
    SetNetworkStateChangeHandler([](wxDialUpEvent& event) { HandleNetworkState(event.IsConnectedEvent()); });
}
