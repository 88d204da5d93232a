#pragma once
// The listening socket of the test servers: bound to a loopback address, non-blocking, at the
// given port (0: any free one), and the thread that serves it. Header-only, so that the
// stand-alone test server needs no more files.
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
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

    bool Start(uint16_t port, std::function<void()> run)
    {
        m_Fd = OpenLoopbackListener(port, m_Port);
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

} // namespace TestSupport
