/*
 * Sends and receives datagrams on one descriptor that another thread may close at any moment.
 * Send, SendTo and the two receive methods bracket their system calls with Enter and Leave, which
 * count the threads inside under the lock. Close marks the socket closed and makes the eventfd
 * readable, so a waiting poll returns; whichever thread leaves last then closes both descriptors.
 * After that mark Enter hands out -1, so later calls fail without touching the system.
 */
#include "voice/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port)
{
    // Only the port is swapped here; the address already comes in network byte order.
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = address;
    where.sin_port = htons(port);
    return where;
}

} // namespace

CUdpSocket::CUdpSocket(std::uint32_t peerAddress, std::uint32_t localAddress, std::uint16_t localPort)
    : m_PeerAddress(peerAddress)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in local = MakeAddress(localAddress, localPort);
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The object takes both descriptors or neither: on a failure m_Fd stays -1, which Enter and
    // Close read as no socket.
    if (wake < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        if (wake >= 0)
            ::close(wake);
        return;
    }
    // With local port 0 the system picks the port during bind, so the real number has to be read
    // back.
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        m_LocalPort = ntohs(local.sin_port);
    m_Fd = fd;
    m_WakeFd = wake;
}

CUdpSocket::~CUdpSocket()
{
    Close(0);
}

int CUdpSocket::Enter(int* wake)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Closed || m_Fd < 0)
        return -1;
    ++m_Inside;
    if (wake)
        *wake = m_WakeFd;
    return m_Fd;
}

void CUdpSocket::Leave()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    --m_Inside;
    // A Close that found other threads inside left the descriptors open; the last one out closes
    // them here.
    if (m_Closed && m_Inside == 0)
        CloseDescriptors();
}

void CUdpSocket::CloseDescriptors()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    if (m_WakeFd >= 0)
        ::close(m_WakeFd);
    m_Fd = -1;
    m_WakeFd = -1;
}

int CUdpSocket::Send(const void* data, std::size_t length, std::uint16_t port)
{
    return SendTo(data, length, {m_PeerAddress, port});
}

int CUdpSocket::SendTo(const void* data, std::size_t length, const CUdpAddress& to)
{
    const int fd = Enter();
    if (fd < 0)
        return -1;
    const sockaddr_in where = MakeAddress(to.m_Address, to.m_Port);
    const ssize_t sent = ::sendto(fd, data, length, 0, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    // Leave may close the descriptors and so overwrite errno; the caller must see the value that
    // sendto left.
    const int error = errno;
    Leave();
    errno = error;
    return static_cast<int>(sent);
}

int CUdpSocket::Receive(void* buffer, std::size_t capacity, CUdpAddress* from)
{
    return ReceiveWithin(buffer, capacity, GetReceiveTimeout(), from);
}

int CUdpSocket::ReceiveWithin(void* buffer, std::size_t capacity, std::chrono::milliseconds wait, CUdpAddress* from)
{
    int wake = -1;
    const int fd = Enter(&wake);
    if (fd < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int result = -1;
    for (;;) {
        // Rounded up: with 0.4 ms left, poll waits 1 ms instead of spinning with a time-out of 0
        // until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(waits, 2, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        // A signal or an early wake-up does not end the wait; the next round polls only for what
        // is left until the deadline.
        if ((ready < 0 && errno == EINTR) || (ready == 0 && std::chrono::steady_clock::now() < deadline))
            continue;
        // The wake-up wins over a datagram that is ready at the same time, so a closed socket
        // delivers nothing more.
        if (ready <= 0 || (waits[1].revents & POLLIN) || !(waits[0].revents & POLLIN))
            break;
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        // Both worker threads share the socket and poll's answer may be out of date, so this call
        // must not block; finding nothing leads back to poll.
        const ssize_t received = ::recvfrom(fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender),
                                            &senderLength);
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (received >= 0 && from) {
            from->m_Address = sender.sin_addr.s_addr;
            from->m_Port = ntohs(sender.sin_port);
        }
        result = static_cast<int>(received);
        break;
    }
    Leave();
    return result;
}

bool CUdpSocket::Close(std::uint16_t goodbyePort)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Closed || m_Fd < 0)
            return false;
        m_Closed = true;
        // Close counts itself as inside, which keeps the descriptor open for the goodbye sent
        // after the lock is released. Its own Leave then closes it if nobody else is inside.
        ++m_Inside;
        fd = m_Fd;
        const std::uint64_t one = 1;
        // Wakes every waiting Receive; the counter stays readable.
        [[maybe_unused]] const ssize_t written = ::write(m_WakeFd, &one, sizeof one);
    }
    if (goodbyePort > 0) {
        const std::uint8_t goodbye[4] = {0, 0, 0, 0};
        const sockaddr_in where = MakeAddress(m_PeerAddress, goodbyePort);
        ::sendto(fd, goodbye, sizeof goodbye, 0, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    }
    Leave();
    return true;
}

void CUdpSocket::SetReceiveTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ReceiveTimeout = timeout;
}

std::chrono::milliseconds CUdpSocket::GetReceiveTimeout() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ReceiveTimeout;
}

bool CUdpSocket::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_Closed && m_Fd >= 0;
}
