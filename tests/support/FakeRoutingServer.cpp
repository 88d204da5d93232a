#include "support/FakeRoutingServer.h"

#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

CFakeRoutingServer::~CFakeRoutingServer()
{
    Stop();
}

bool CFakeRoutingServer::Start(uint16_t port)
{
    return m_Listener.Start(port, [this] { Run(); });
}

void CFakeRoutingServer::Stop()
{
    m_Listener.Join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (Client& client : m_Clients)
        ::close(client.Fd);
    m_Clients.clear();
    m_Listener.CloseListener();
}

void CFakeRoutingServer::SetAnswer(std::optional<uint8_t> answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Answer = answer;
}

void CFakeRoutingServer::DropAll()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DropAll = true;
}

std::vector<std::vector<uint8_t>> CFakeRoutingServer::GetRegistrations() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Registrations;
}

int CFakeRoutingServer::CountConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Connections;
}

int CFakeRoutingServer::CountOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Clients.size());
}

void CFakeRoutingServer::Run()
{
    while (!m_Listener.IsStopping()) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_DropAll) {
                for (Client& client : m_Clients)
                    ::close(client.Fd);
                m_Clients.clear();
                m_DropAll = false;
            }
            for (int accepted = 0; accepted < 8; ++accepted) {
                const int fd = ::accept(m_Listener.GetFd(), nullptr, nullptr);
                if (fd < 0)
                    break;
                ::fcntl(fd, F_SETFL, O_NONBLOCK);
                m_Clients.push_back({fd, {}, false});
                ++m_Connections;
            }
            for (auto it = m_Clients.begin(); it != m_Clients.end();) {
                uint8_t buffer[256];
                const ssize_t n = ::recv(it->Fd, buffer, sizeof buffer, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(it->Fd);
                    it = m_Clients.erase(it);
                    continue;
                }
                if (n > 0)
                    it->Input.insert(it->Input.end(), buffer, buffer + n);
                if (!it->Registered && it->Input.size() >= RegistrationSize) {
                    it->Registered = true;
                    m_Registrations.emplace_back(it->Input.begin(), it->Input.begin() + RegistrationSize);
                    if (m_Answer)
                        ::send(it->Fd, &*m_Answer, 1, MSG_NOSIGNAL);
                }
                ++it;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace TestSupport
