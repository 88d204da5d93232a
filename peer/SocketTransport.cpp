#include "peer/SocketTransport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

CSocketTransport::CSocketTransport(int socket, bool ownsSocket, std::chrono::milliseconds timeout)
    : m_Socket(socket)
    , m_OwnsSocket(ownsSocket)
    , m_Buffer(new std::uint8_t[ReadBufferSize])
    , m_WakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , m_Open(socket >= 0)
    , m_TimeoutMs(timeout.count())
{
}

CSocketTransport::~CSocketTransport()
{
    if (m_OwnsSocket && m_Socket >= 0)
        ::close(m_Socket);
    if (m_WakeFd >= 0)
        ::close(m_WakeFd);
}

int CSocketTransport::Poll(short events, std::chrono::milliseconds wait, bool wakeable)
{
    pollfd fds[2] = {{m_Socket, events, 0}, {m_WakeFd, POLLIN, 0}};
    const nfds_t count = (wakeable && m_WakeFd >= 0) ? 2 : 1;
    for (;;) {
        if (!m_Open.load())
            return -1;
        const int timeout = wait.count() > 0x7fffffff ? 0x7fffffff : static_cast<int>(wait.count());
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        if (ready == 0)
            return 0;
        if (count == 2 && (fds[1].revents & POLLIN)) {
            DrainWake();
            if (!(fds[0].revents & (events | POLLHUP | POLLERR)))
                return 0;
        }
        // Hang-up and error count as ready: the following read or write reports them.
        return (fds[0].revents & (events | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
    }
}

void CSocketTransport::DrainWake()
{
    // One read empties the counter.
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t got = ::read(m_WakeFd, &value, sizeof value);
}

CSocketTransport::EFill CSocketTransport::TryFill()
{
    if (m_Ended)
        return EFill::Ended;
    for (;;) {
        const ssize_t got = ::recv(m_Socket, m_Buffer.get(), ReadBufferSize, MSG_DONTWAIT);
        if (got > 0) {
            m_BufferStart = 0;
            m_BufferEnd = static_cast<std::size_t>(got);
            m_Drained = m_BufferEnd < ReadBufferSize;
            return EFill::Got;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_Drained = true;
            return EFill::Nothing;
        }
        // The end of the stream or an error: kept for the reader, who reports it.
        m_Ended = true;
        return EFill::Ended;
    }
}

bool CSocketTransport::Fill()
{
    for (;;) {
        // After a read that left nothing behind the next bytes are rarely there yet: waiting first
        // saves a receive that fails. Otherwise they usually are, and the wait is saved.
        if (m_Drained && !m_Ended && !WaitReadable())
            return false;
        switch (TryFill()) {
        case EFill::Got: return true;
        case EFill::Ended: return false;
        case EFill::Nothing: break;
        }
    }
}

bool CSocketTransport::WaitReadable()
{
    if (Poll(POLLIN, std::chrono::milliseconds(m_TimeoutMs.load()), false) != 1)
        return false;
    m_Drained = false;
    return true;
}

bool CSocketTransport::ReadExactly(void* data, std::size_t size)
{
    auto* out = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        if (!m_Open.load()) {
            Close();
            return false;
        }
        if (m_BufferStart == m_BufferEnd) {
            // Large reads go straight to their destination, past the buffer.
            if (size >= ReadBufferSize / 2 && !m_Ended) {
                if (m_Drained && !WaitReadable()) {
                    Close();
                    return false;
                }
                const ssize_t got = ::recv(m_Socket, out, size, MSG_DONTWAIT);
                if (got > 0) {
                    out += got;
                    size -= static_cast<std::size_t>(got);
                    m_Drained = size > 0;
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    Close();
                    return false;
                }
                m_Drained = true;
                continue;
            }
            if (!Fill()) {
                Close();
                return false;
            }
        }
        const std::size_t take = std::min(size, m_BufferEnd - m_BufferStart);
        std::memcpy(out, m_Buffer.get() + m_BufferStart, take);
        m_BufferStart += take;
        out += take;
        size -= take;
    }
    return true;
}

bool CSocketTransport::WriteAll(const void* data, std::size_t size)
{
    const auto* in = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(m_Socket, in, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (Poll(POLLOUT, std::chrono::milliseconds(m_TimeoutMs.load()), false) != 1) {
                Close();
                return false;
            }
            continue;
        }
        if (sent <= 0) {
            Close();
            return false;
        }
        in += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool CSocketTransport::WaitForInput(std::chrono::milliseconds wait)
{
    if (!m_Open.load())
        return false;
    if (m_BufferStart < m_BufferEnd)
        return true;
    // Whatever is waiting is taken right away, so that the reader needs no call of its own; the
    // end of the stream counts as input (the read reports it). A wait goes straight to poll, which
    // also tells of bytes that are there already: a receive first would fail on most wakes.
    if (wait.count() <= 0)
        return TryFill() != EFill::Nothing;
    if (Poll(POLLIN, wait, true) != 1)
        return false;
    m_Drained = false;
    TryFill();
    return true;
}

void CSocketTransport::Wake()
{
    if (m_WakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_WakeFd, &one, sizeof one);
    }
}

void CSocketTransport::Close()
{
    if (m_Open.exchange(false) && m_Socket >= 0)
        ::shutdown(m_Socket, SHUT_RDWR);
}

void CSocketTransport::Shutdown()
{
    Close();
    Wake();
}

bool CSocketTransport::IsOpen() const
{
    return m_Open.load();
}

void CSocketTransport::SetTimeout(std::chrono::milliseconds timeout)
{
    m_TimeoutMs.store(timeout.count());
}
