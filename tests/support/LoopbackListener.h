#pragma once
// The listening socket of the test servers: bound to a loopback address, non-blocking, at the
// given port (0: any free one), and the thread that serves it. Header-only, so that the
// stand-alone test server needs no more files.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

// The socket, or -1; `bound` receives the port it listens on.
inline int OpenLoopbackListener(uint16_t port, uint16_t& bound, const char* address = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (::inet_pton(AF_INET, address, &where.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    bound = ntohs(where.sin_port);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// A listener and the thread that runs a server's loop until Join.
class CLoopbackServerThread {
public:
    ~CLoopbackServerThread()
    {
        Join();
        CloseListener();
    }

    bool Start(uint16_t port, std::function<void()> run, const char* address = "127.0.0.1")
    {
        m_Fd = OpenLoopbackListener(port, m_Port, address);
        if (m_Fd < 0)
            return false;
        m_Stop = false;
        m_Thread = std::thread(std::move(run));
        return true;
    }
    // Ends the loop and waits for it.
    void Join()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    void CloseListener()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
        m_Fd = -1;
    }

    bool IsStopping() const { return m_Stop; }
    int GetFd() const { return m_Fd; }
    uint16_t GetPort() const { return m_Port; }

private:
    int m_Fd = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// The connections of a test server that polls them on the listener's thread every 5 ms, all under
// the server's own lock: a drop-all asked for closes them, new ones (up to 8 a round) are accepted
// non-blocking, what they send is added to their Input, and those the peer closes are forgotten.
// `Client` has an `int Fd` and a `std::vector<uint8_t> Input`.
template <class Client>
class CPolledConnections {
public:
    // Both run on the server's thread with the server's lock held.
    using Accepted = std::function<void(Client&, const sockaddr_in& peer)>;
    using Received = std::function<void(Client&)>;

    ~CPolledConnections() { Stop(); }

    bool Start(uint16_t port, std::mutex& lock, Accepted accepted, Received received,
               const char* address = "127.0.0.1")
    {
        m_Lock = &lock;
        m_Accepted = std::move(accepted);
        m_Received = std::move(received);
        return m_Listener.Start(port, [this] { Run(); }, address);
    }
    // Ends the loop, then closes the connections and the listener.
    void Stop()
    {
        m_Listener.Join();
        if (m_Lock) {
            std::lock_guard<std::mutex> lock(*m_Lock);
            CloseAll();
        }
        m_Listener.CloseListener();
    }

    uint16_t GetPort() const { return m_Listener.GetPort(); }
    // The rest with the server's lock held.
    void DropAll() { m_DropAll = true; }
    std::vector<Client>& Clients() { return m_Clients; }
    const std::vector<Client>& Clients() const { return m_Clients; }

private:
    void CloseAll()
    {
        for (Client& client : m_Clients)
            ::close(client.Fd);
        m_Clients.clear();
    }

    void Run()
    {
        while (!m_Listener.IsStopping()) {
            {
                std::lock_guard<std::mutex> lock(*m_Lock);
                if (m_DropAll) {
                    CloseAll();
                    m_DropAll = false;
                }
                for (int accepted = 0; accepted < 8; ++accepted) {
                    sockaddr_in peer{};
                    socklen_t length = sizeof peer;
                    const int fd = ::accept(m_Listener.GetFd(), reinterpret_cast<sockaddr*>(&peer), &length);
                    if (fd < 0)
                        break;
                    ::fcntl(fd, F_SETFL, O_NONBLOCK);
                    Client client;
                    client.Fd = fd;
                    m_Accepted(client, peer);
                    m_Clients.push_back(std::move(client));
                }
                for (auto it = m_Clients.begin(); it != m_Clients.end();) {
                    uint8_t buffer[512];
                    const ssize_t n = ::recv(it->Fd, buffer, sizeof buffer, 0);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        ::close(it->Fd);
                        it = m_Clients.erase(it);
                        continue;
                    }
                    if (n > 0) {
                        it->Input.insert(it->Input.end(), buffer, buffer + n);
                        m_Received(*it);
                    }
                    ++it;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    CLoopbackServerThread m_Listener;
    std::mutex* m_Lock = nullptr;
    Accepted m_Accepted;
    Received m_Received;
    std::vector<Client> m_Clients;
    bool m_DropAll = false;
};

} // namespace TestSupport
