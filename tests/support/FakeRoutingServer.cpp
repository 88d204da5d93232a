/*
 * Builds the server from two callbacks that the polling thread runs: one counts accepted
 * connections, the other picks out registrations. That thread holds m_Mutex around both, and the
 * accessors take the same mutex, so a test can change the answer or read results while the server
 * runs.
 */
#include "support/FakeRoutingServer.h"

#include <sys/socket.h>

namespace TestSupport {

CFakeRoutingServer::~CFakeRoutingServer()
{
    Stop();
}

bool CFakeRoutingServer::Start(uint16_t port)
{
    return m_Connections.Start(
        port, m_Mutex, [this](Client&, const sockaddr_in&) { ++m_ConnectionCount; },
        [this](Client& client) { Receive(client); });
}

void CFakeRoutingServer::Stop()
{
    // Called without m_Mutex, because stopping joins the polling thread and then takes that mutex
    // itself.
    m_Connections.Stop();
}

void CFakeRoutingServer::SetAnswer(std::optional<uint8_t> answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answer = answer;
}

void CFakeRoutingServer::DropAll()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only raises a flag; the next polling round closes the connections, so CountOpen may still
    // count them briefly.
    m_Connections.DropAll();
}

std::vector<std::vector<uint8_t>> CFakeRoutingServer::GetRegistrations() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Registrations;
}

int CFakeRoutingServer::CountConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ConnectionCount;
}

int CFakeRoutingServer::CountOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Connections.Clients().size());
}

void CFakeRoutingServer::Receive(Client& client)
{
    // Input grows across reads, so 20 bytes followed by 16 register on the second read, and
    // Registered keeps later bytes from registering again.
    if (!client.Registered && client.Input.size() >= RegistrationSize) {
        client.Registered = true;
        m_Registrations.emplace_back(client.Input.begin(), client.Input.begin() + RegistrationSize);
        if (m_Answer)
            ::send(client.Fd, &*m_Answer, 1, MSG_NOSIGNAL);
    }
}

} // namespace TestSupport
