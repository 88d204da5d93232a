#include "session/DetachedMode.h"

#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/dialup.h>

void HandleNetworkState(bool networkUp)
{
    ForEachSession([networkUp](CServerSession& session) {
        CClientCore* account = session.GetClientCore();
        if (!account)
            return;
        if (networkUp) {
            if (account->IsDetachedByNetworkLoss())
                if (wxEvtHandler* window = session.GetMainFrame())
                    wxQueueEvent(window, new wxCommandEvent(wxEVT_MENU, CServerSession::ID_MENU_AVAILABLE));
            account->SetDetachedByNetworkLoss(false);
            return;
        }
        if (!account->IsDetached())
            session.Detach();
        account->SetDetachedByNetworkLoss(true);
    });
}

void InstallNetworkStateHandler()
{
    SetNetworkStateChangeHandler([](wxDialUpEvent& event) { HandleNetworkState(event.IsConnectedEvent()); });
}
