/*
 * Opens, accepts and closes IPv4 TCP sockets, and converts addresses between text and number.
 * Addresses are held in network byte order and ports in host order. Sockets are handed out as
 * plain descriptors that the caller must close, with -1 for failure; address lookups give 0
 * instead. ConnectPeerSocket waits on the socket and on the descriptor of a CPeerAbort together,
 * so another thread can end the wait by calling Raise.
 */
#include "core/PeerSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    // The contact form is already network order.
    result.sin_addr.s_addr = address;
    return result;
}

bool SetBlocking(int descriptor, bool blocking)
{
    // The current flags are read first so that only the non-blocking bit changes.
    const int flags = ::fcntl(descriptor, F_GETFL, 0);
    if (flags < 0)
        return false;
    return ::fcntl(descriptor, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// These options have to be set before bind to have an effect on it. Their results are ignored,
// since a port that cannot be shared shows up as a failing bind.
void SetReuse(int descriptor, bool reusePort)
{
    const int one = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (reusePort)
        ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
}

} // namespace

std::string FormatPeerAddress(std::uint32_t address)
{
    // The lowest byte is the first part of the dotted form, as network order reads on a
    // little-endian machine: 0x04030201 gives the parts 1, 2, 3 and 4.
    return std::to_string(address & 0xFF) + "." + std::to_string((address >> 8) & 0xFF) + "." +
           std::to_string((address >> 16) & 0xFF) + "." + std::to_string((address >> 24) & 0xFF);
}

std::optional<std::uint32_t> ParsePeerAddress(const std::string& text)
{
    in_addr parsed{};
    // inet_pton accepts just the complete form of four decimal parts and returns 1 for it. An
    // all-zero address parses to 0, which is distinct from no result.
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return std::nullopt;
    return parsed.s_addr;
}

// The descriptor must be non-blocking, or the draining loop in Reset would hang once the counter
// is empty. If it cannot be created, the flag alone carries the abort.
CPeerAbort::CPeerAbort() : m_Descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CPeerAbort::~CPeerAbort()
{
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
}

void CPeerAbort::Raise()
{
    // The flag is set before the write so that a thread woken by the descriptor already finds it
    // raised.
    m_Raised.store(true);
    if (m_Descriptor >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_Descriptor, &one, sizeof one);
    }
}

void CPeerAbort::Reset()
{
    m_Raised.store(false);
    if (m_Descriptor >= 0) {
        std::uint64_t value = 0;
        // A raised descriptor stays readable until it is read. Left undrained, it would wake every
        // poll of the next connect at once and keep that loop spinning.
        while (::read(m_Descriptor, &value, sizeof value) > 0) {
        }
    }
}

int ConnectPeerSocket(const PeerEndpoint& remote, const PeerConnectOptions& options, const CPeerAbort* abort,
                      EPeerConnectFailure* failure)
{
    EPeerConnectFailure ignored = EPeerConnectFailure::None;
    EPeerConnectFailure& reason = failure ? *failure : ignored;
    // Remote is the answer for every failure not put down to the local address, including an abort
    // and a socket that could not be created.
    reason = EPeerConnectFailure::Remote;
    if (remote.Address == 0 || remote.Port == 0 || (abort && abort->IsRaised()))
        return -1;
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return -1;
    auto fail = [descriptor] {
        ::close(descriptor);
        return -1;
    };
    // Binding is needed only when the caller wants a certain local address or port, or a shared
    // port; otherwise the kernel chooses both. A local port of 0 also leaves the port to the
    // kernel.
    if (options.LocalAddress != 0 || options.LocalPort != 0 || options.ReusePort) {
        SetReuse(descriptor, options.ReusePort);
        const sockaddr_in local = MakeAddress(options.LocalAddress, options.LocalPort);
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            reason = EPeerConnectFailure::LocalAddress;
            return fail();
        }
    }
    const sockaddr_in target = MakeAddress(remote.Address, remote.Port);
    // On a non-blocking socket EINPROGRESS is the normal answer, and the outcome arrives later. An
    // immediate success skips the wait.
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        if (errno == EADDRINUSE || errno == EADDRNOTAVAIL)
            reason = EPeerConnectFailure::LocalAddress;
        if (errno != EINPROGRESS)
            return fail();
        // The deadline is fixed once, so interrupted or repeated polls do not lengthen the total
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + options.Timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return fail();
            // poll ignores a negative descriptor, so an abort object without one does no harm
            // here; its flag is then noticed only when poll returns for another reason.
            pollfd fds[2] = {{descriptor, POLLOUT, 0}, {abort ? abort->GetDescriptor() : -1, POLLIN, 0}};
            const int ready = ::poll(fds, abort ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), 0x7fffffff)));
            if (ready < 0 && errno == EINTR)
                continue;
            // The abort is checked before the socket, so it wins even when the connection
            // completed at the same moment.
            if (ready < 0 || (abort && abort->IsRaised()))
                return fail();
            if (ready == 0)
                continue;
            // A refused connection wakes poll as well, so being ready does not mean being
            // connected; SO_ERROR below tells which it was.
            if (fds[0].revents != 0)
                break;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return fail();
    }
    // The non-blocking mode served only the bounded wait; the caller gets a blocking socket.
    if (!SetBlocking(descriptor, true))
        return fail();
    const int one = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    reason = EPeerConnectFailure::None;
    return descriptor;
}

std::uint32_t GetPeerSocketRemoteAddress(int descriptor)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // A socket that is not connected has no peer, which gives 0 like the other failures.
    if (descriptor < 0 || ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET)
        return 0;
    return address.sin_addr.s_addr;
}

void ClosePeerSocket(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

CPeerListenSocket::~CPeerListenSocket()
{
    Close();
}

bool CPeerListenSocket::Listen(std::uint32_t address, std::uint16_t port, bool reusePort)
{
    // Any earlier listener is closed first, so after a failed Listen the object is not listening
    // at all.
    Close();
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return false;
    SetReuse(descriptor, reusePort);
    const sockaddr_in local = MakeAddress(address, port);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // getsockname reports the port really bound, which matters when port 0 asked the kernel to
    // pick one. The members are set only after all three calls succeed.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(descriptor, SOMAXCONN) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        ::close(descriptor);
        return false;
    }
    m_Descriptor = descriptor;
    m_Port = ntohs(bound.sin_port);
    return true;
}

int CPeerListenSocket::Accept()
{
    if (m_Descriptor < 0)
        return -1;
    for (;;) {
        // The listening socket is non-blocking, so with nobody waiting this returns -1 at once.
        // The accepted socket is blocking, because Linux does not pass that mode on.
        const int accepted = ::accept4(m_Descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
            const int one = 1;
            ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return accepted;
        }
        if (errno != EINTR)
            return -1;
    }
}

void CPeerListenSocket::Close()
{
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
    // Resetting the descriptor makes a second Close harmless and keeps it from closing a number
    // the system has since reused.
    m_Descriptor = -1;
    m_Port = 0;
}

std::uint32_t ResolveHostAddress(const std::string& host)
{
    if (host.empty())
        return 0;
    // A dotted address is answered directly, without the name lookup, which may block for as long
    // as the resolver takes.
    if (auto dotted = ParsePeerAddress(host))
        return *dotted;
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid. Of several
    // addresses the first is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return 0;
    const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}
