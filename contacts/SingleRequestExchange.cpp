/*
 * Runs one server request: StartRequest keeps the request pointer, OnSocket turns its socket
 * events into OnConnected, OnInput or OnLost, and CloseRequest or the destructor ends it.
 */
#include "contacts/SingleRequestExchange.h"

#include "session/ClientCore.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"

CSingleRequestExchange::CSingleRequestExchange(CClientCore& account) : m_Account(account)
{
    Bind(wxEVT_SOCKET, &CSingleRequestExchange::OnSocket, this, ID_SOCKET_REQUEST);
}

CSingleRequestExchange::~CSingleRequestExchange()
{
    CloseRequestsForReceiver(this);
}

bool CSingleRequestExchange::StartRequest(std::int32_t code, std::int32_t argument)
{
    if (m_Request || m_Account.IsDetached())
        return false;
    m_Request = m_Account.SendRequest(this, code, argument, 0);
    return m_Request != nullptr;
}

void CSingleRequestExchange::CloseRequest()
{
    if (m_Request)
        m_Request->Close();
    m_Request = nullptr;
}

void CSingleRequestExchange::OnSocket(wxSocketEvent& event)
{
    CServerRequest* request = RequestOf(event);
    if (!request)
        return;
    // An event of an earlier request can still arrive after CloseRequest has cleared m_Request;
    // that request is closed here and its event does not reach the subclass.
    if (request != m_Request) {
        request->Close();
        return;
    }
    switch (event.GetSocketEvent()) {
    case wxSOCKET_CONNECTION:
        OnConnected(*request);
        break;
    case wxSOCKET_INPUT:
        OnInput(*request);
        break;
    default:
        OnLost();
        break;
    }
}
