// The session's presence requests: available, away and invisible. Each does nothing while the
// account is detached; a reply other than success is a lost server, except status 5 on the
// invisible toggle, which is the administrator's refusal.
#include "session/ServerSession.h"

#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"

void CServerSession::OnSetAvailable(wxCommandEvent&)
{
    if (m_Account && !m_Account->IsDetached())
        m_Account->SendRequest(this, REQ_SET_AVAILABLE, 0, 0);
}

void CServerSession::OnSetAway(wxCommandEvent&)
{
    if (m_Account && !m_Account->IsDetached())
        m_Account->SendRequest(this, REQ_SET_AWAY, 0, 0);
}

void CServerSession::OnToggleInvisible(wxCommandEvent&)
{
    if (m_Account && !m_Account->IsDetached())
        m_Account->SendRequest(this, m_Account->IsInvisible() ? REQ_INVISIBLE_OFF : REQ_INVISIBLE_ON, 0, 0);
}

void CServerSession::OnInvisibleReply(CServerRequest& request, wxSocketNotify kind)
{
    if (kind == wxSOCKET_CONNECTION || (kind == wxSOCKET_INPUT && request.GetAvailable() < 4))
        return;
    // Without an answer the status stays 6: the server is gone.
    std::int32_t status = 6;
    if (kind == wxSOCKET_INPUT)
        status = request.ReadStatus(false, false, 0);
    request.Close();
    if (!m_Account)
        return;
    PostToStatusWindow(EVT_INVISIBLE_CHANGED);
    if (status == REQUEST_STATUS_FEATURE_DISABLED) {
        QueueEvent(new wxCommandEvent(EVT_FEATURE_DISABLED));
        return;
    }
    m_Account->SetInvisible(!m_Account->IsInvisible());
    if (status != REQUEST_STATUS_DONE)
        OnConnectionLost(false);
}
