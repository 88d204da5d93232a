#pragma once
// CRoutingServerLink: the one connection of a logged-in account to its installation's routing
// server. Connect resolves the host on a worker thread (a slow name server never holds up the
// window), connects without waiting, writes the registration when the connection is made and
// reads the one-byte answer; the connection then stays open until the server drops it.
//
// Owned by the account's main window and destroyed with it. It tells its owner only of a refusal
// (answer 0, once per connection); a connection that cannot be made, times out or drops ends
// silently and is not retried: the owner calls Connect again when it wants to. Its own timer
// bounds the resolve and the connect, then the wait for the answer (event-mode sockets do not
// time out by themselves); an answer that does not come in time ends the connection like a drop.
// Main thread only; the worker thread touches nothing but the host name it was given.
#include "contacts/RoutingServerRecord.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxSocketClient;
class wxSocketEvent;

class CRoutingServerLink : public wxEvtHandler
{
public:
    static constexpr int ID_SOCKET_ROUTING = 8006;
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{10000};

    enum class EState
    {
        Off,         // no connection
        Connecting,  // resolving the host or connecting
        Registering, // the registration is written, the answer is awaited
        Answered     // the answer byte came; the connection stays open
    };

    struct CEnvironment
    {
        // Resolves a host name to a dotted IPv4 address, empty when it cannot; runs on a worker
        // thread. Null: the system's resolver.
        std::function<std::string(const std::string& host)> m_Resolve;
        std::chrono::milliseconds m_ConnectTimeout = DefaultConnectTimeout;
        // How long the answer may take once the registration is out; unset: as long as a server
        // request may (CServerRequest::GetDefaultTimeout).
        std::optional<std::chrono::milliseconds> m_AnswerTimeout;
    };

    // `onRefused` runs when the server answers 0.
    CRoutingServerLink(CEnvironment environment, std::function<void()> onRefused);
    ~CRoutingServerLink() override;
    CRoutingServerLink(const CRoutingServerLink&) = delete;
    CRoutingServerLink& operator=(const CRoutingServerLink&) = delete;

    // Starts a connection unless one exists; clears the answered flag. A target without a port
    // fails at once. False when nothing was started.
    bool Connect(const RoutingServer::CTarget& target, const std::array<std::uint8_t, PeerHello::Size>& registration);

    EState GetState() const { return m_State; }
    // A connection exists (in any state but Off).
    bool IsConnected() const { return m_State != EState::Off; }
    // The latest connection received its answer byte (kept after it is lost).
    bool HasAnswered() const { return m_Answered; }

private:
    struct CResolveTicket;

    void OnResolved(const std::string& address);
    void OnSocket(wxSocketEvent& event);
    void OnConnectSettledAtOnce(bool connected);
    void OnConnected();
    void OnInput();
    void OnTimer(wxTimerEvent& event);
    void Flush();
    // Drops the socket and any resolve under way; the answered flag stays.
    void Drop();

    CEnvironment m_Environment;
    std::function<void()> m_OnRefused;
    EState m_State = EState::Off;
    bool m_Answered = false;
    std::uint16_t m_Port = 0;
    std::vector<std::uint8_t> m_Output;
    wxSocketClient* m_Socket = nullptr;
    std::shared_ptr<CResolveTicket> m_Ticket;
    wxTimer m_Timer;
};
