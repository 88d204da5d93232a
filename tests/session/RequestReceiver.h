/*
 * Socket events bound under one id reach a handler that first appends each to a list and then,
 * when the event yields a request and a callback is set, hands both to the test, so counts read
 * inside the callback include the current event.
 */
#pragma once
// A receiver of server-request socket events for tests: records each event and lets the test
// answer it.
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"

#include <wx/socket.h>

#include <functional>
#include <vector>

class CRecordingReceiver : public wxEvtHandler
{
public:
    struct Seen
    {
        int Code;
        wxSocketNotify Kind;
    };

    CRecordingReceiver() { Bind(wxEVT_SOCKET, &CRecordingReceiver::OnSocket, this, ID_SOCKET_REQUEST); }
    // Runs before the wxEvtHandler base is destroyed, so the receiver passed here is still a
    // usable event handler.
    ~CRecordingReceiver() override { CloseRequestsForReceiver(this); }

    std::function<void(CServerRequest&, wxSocketNotify)> m_OnEvent;
    std::vector<Seen> m_Seen;

    int Count(wxSocketNotify kind) const
    {
        int count = 0;
        for (const Seen& seen : m_Seen)
            count += seen.Kind == kind;
        return count;
    }

private:
    void OnSocket(wxSocketEvent& event)
    {
        auto* context = static_cast<CRequestContext*>(event.GetClientData());
        // An event without a context is still recorded, under code -1.
        m_Seen.push_back({context ? context->m_Code : -1, event.GetSocketEvent()});
        CServerRequest* request = RequestOf(event);
        if (request && m_OnEvent)
            m_OnEvent(*request, event.GetSocketEvent());
    }
};

inline wxIPV4address LoopbackAddress(unsigned short port)
{
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    address.Service(port);
    return address;
}

// A loopback port on which nothing listens.
unsigned short UnusedLoopbackPort();
