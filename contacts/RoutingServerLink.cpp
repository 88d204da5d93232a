/*
 * Keeps one connection to the routing server, driven by events on the main thread. Connect starts
 * a worker that resolves the host, OnResolved opens the socket, OnConnected sends the registration
 * and OnInput judges the first byte of the answer. m_State decides which events still count, and
 * one timer serves first the connecting and then the waiting phase. Failures, losses and
 * destruction all end in Drop, which returns the link to Off so that Connect can be called again.
 */
#include "contacts/RoutingServerLink.h"

#include "session/LoginThread.h"
#include "session/ServerRequest.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/socket.h>

#include <algorithm>
#include <climits>
#include <thread>

// The worker thread's way back: it holds the ticket, the link clears m_Link when it gives up on
// the answer. Both only on the main thread.
struct CRoutingServerLink::CResolveTicket
{
    // Null once the link has given up, which turns a late answer into a no-op.
    CRoutingServerLink* m_Link = nullptr;
};

CRoutingServerLink::CRoutingServerLink(CEnvironment environment, std::function<void()> onRefused)
    : m_Environment(std::move(environment)), m_OnRefused(std::move(onRefused)), m_Timer(this)
{
    Bind(wxEVT_SOCKET, &CRoutingServerLink::OnSocket, this, ID_SOCKET_ROUTING);
    Bind(wxEVT_TIMER, &CRoutingServerLink::OnTimer, this);
}

CRoutingServerLink::~CRoutingServerLink()
{
    // Detaches a resolve still running, whose answer would otherwise reach a destroyed link.
    Drop();
}

bool CRoutingServerLink::Connect(const RoutingServer::CTarget& target,
                                 const std::array<std::uint8_t, PeerHello::Size>& registration)
{
    if (m_State != EState::Off)
        return false;
    // Cleared after the check above, so a call refused because a connection exists keeps that
    // connection's flag, while a target without host or port still resets it.
    m_Answered = false;
    if (target.m_Host.empty() || target.m_Port == 0)
        return false;
    m_Output.assign(registration.begin(), registration.end());
    m_Port = target.m_Port;
    m_State = EState::Connecting;
    // Covers the resolve and the connect together; it is not restarted between them.
    m_Timer.StartOnce(static_cast<int>(std::max<long long>(1, m_Environment.m_ConnectTimeout.count())));

    auto ticket = std::make_shared<CResolveTicket>();
    ticket->m_Link = this;
    m_Ticket = ticket;
    auto resolve = m_Environment.m_Resolve ? m_Environment.m_Resolve : ResolveIPv4;
    // The thread is detached and may outlive the link, so it captures the shared ticket and copies
    // of the host and resolver, never this.
    std::thread([ticket, host = target.m_Host, resolve = std::move(resolve)] {
        const std::string address = resolve(host);
        if (wxTheApp)
            wxTheApp->CallAfter([ticket, address] {
                // Runs on the main thread, as does the clearing in Drop, so the pointer needs no
                // lock.
                if (ticket->m_Link)
                    ticket->m_Link->OnResolved(address);
            });
    }).detach();
    return true;
}

void CRoutingServerLink::OnResolved(const std::string& address)
{
    m_Ticket.reset();
    wxIPV4address where;
    if (address.empty() || !where.Hostname(wxString::FromUTF8(address)) || !where.Service(m_Port)) {
        Drop();
        return;
    }
    m_Socket = new wxSocketClient(wxSOCKET_NOWAIT);
    m_Socket->SetEventHandler(*this, ID_SOCKET_ROUTING);
    // Input and output events are left out until OnConnected asks for them, as there is nothing to
    // read or write before.
    m_Socket->SetNotify(wxSOCKET_CONNECTION_FLAG | wxSOCKET_LOST_FLAG);
    m_Socket->Notify(true);
    // A connect settled at once (refused, or made on the spot) sends no socket event.
    wxSocketClient* socket = m_Socket;
    const auto settled = [this, socket](bool connected) {
        CallAfter([this, socket, connected] {
            // By the time this runs, a socket event may have completed the connection, or Drop may
            // have ended it and a new Connect begun; either way the stale result is ignored.
            if (m_Socket == socket && m_State == EState::Connecting)
                OnConnectSettledAtOnce(connected);
        });
    };
    if (m_Socket->Connect(where, false))
        settled(true);
    else if (m_Socket->LastError() != wxSOCKET_WOULDBLOCK)
        settled(false);
}

void CRoutingServerLink::OnConnectSettledAtOnce(bool connected)
{
    if (connected)
        OnConnected();
    else
        Drop();
}

void CRoutingServerLink::OnSocket(wxSocketEvent& event)
{
    // Events queued by a socket that has since been dropped can still arrive here.
    if (!m_Socket || event.GetSocket() != m_Socket)
        return;
    switch (event.GetSocketEvent()) {
    case wxSOCKET_CONNECTION:
        if (m_State == EState::Connecting)
            OnConnected();
        break;
    case wxSOCKET_INPUT:
        OnInput();
        break;
    case wxSOCKET_OUTPUT:
        Flush();
        break;
    case wxSOCKET_LOST:
        // An answer and the close may come together.
        if (m_State == EState::Registering)
            OnInput();
        Drop();
        break;
    }
}

void CRoutingServerLink::OnConnected()
{
    const std::chrono::milliseconds answerTimeout =
        m_Environment.m_AnswerTimeout.value_or(CServerRequest::GetDefaultTimeout());
    // Restarting the timer replaces what was left of the connect timeout. The clamp keeps the
    // value within the int that StartOnce takes, and at least 1 ms.
    m_Timer.StartOnce(static_cast<int>(std::clamp<long long>(answerTimeout.count(), 1, INT_MAX)));
    m_State = EState::Registering;
    m_Socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG | wxSOCKET_OUTPUT_FLAG);
    // The state is already Registering here; Flush does nothing while it is Connecting.
    Flush();
}

void CRoutingServerLink::Flush()
{
    if (!m_Socket || m_Output.empty() || m_State == EState::Connecting)
        return;
    m_Socket->Write(m_Output.data(), static_cast<wxUint32>(m_Output.size()));
    // A non-blocking write may take only part. If 60 of 100 bytes go out, the remaining 40 stay
    // queued until the next output event calls Flush again.
    const std::size_t written = std::min<std::size_t>(m_Socket->LastCount(), m_Output.size());
    m_Output.erase(m_Output.begin(), m_Output.begin() + static_cast<std::ptrdiff_t>(written));
}

void CRoutingServerLink::OnInput()
{
    std::uint8_t bytes[64];
    // Read in every state, since wxWidgets sends no further input event until the waiting data has
    // been read. Bytes after the answer are discarded.
    m_Socket->Read(bytes, sizeof bytes);
    const wxUint32 count = m_Socket->LastCount();
    // An input event without a byte is not an answer; a closed connection reports its loss.
    if (count == 0 || m_State != EState::Registering)
        return;
    m_Timer.Stop();
    m_Answered = true;
    // Leaving Registering is what limits the refusal to once per connection: later input returns
    // at the check above.
    m_State = EState::Answered;
    // Any value but 0 counts as acceptance, and the connection simply stays open.
    if (bytes[0] != 0)
        return;
    wxLogDebug("The routing server refused the registration");
    // Shown outside the socket's handler: the message box runs an event loop of its own.
    CallAfter([this] {
        if (m_OnRefused)
            m_OnRefused();
    });
}

void CRoutingServerLink::OnTimer(wxTimerEvent& /*event*/)
{
    // In the other states a timer event that was already queued has no effect.
    if (m_State == EState::Connecting) {
        wxLogDebug("The routing server could not be reached in time");
        Drop();
    } else if (m_State == EState::Registering) {
        wxLogDebug("The routing server did not answer the registration in time");
        Drop();
    }
}

void CRoutingServerLink::Drop()
{
    m_Timer.Stop();
    if (m_Ticket) {
        m_Ticket->m_Link = nullptr;
        m_Ticket.reset();
    }
    if (m_Socket) {
        m_Socket->Notify(false);
        // Destroy postpones the actual deletion, which matters because Drop is also called from
        // inside the socket's own event; notification is switched off first so that no new events
        // follow.
        m_Socket->Destroy();
        m_Socket = nullptr;
    }
    m_Output.clear();
    m_State = EState::Off;
}
