/*
 * Follows whether the machine has a usable IPv4 default route, by reading the kernel's link and
 * route tables over netlink on a thread of its own. Start opens the descriptors and then the
 * thread; Run takes a reading, queues a call to the callback when the result differs from the last
 * one posted, and sleeps until a change notice, a retry time or the wake descriptor. Notices
 * arrive on one socket and dumps on another, so the two streams do not mix. Stop must have ended
 * the thread before the descriptors and the callback go.
 */
#include "core/NetlinkRouteWatch.h"

#include "core/RouteTable.h"

#include <wx/log.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Large enough for any dump datagram the kernel builds; a longer one fails the reading.
constexpr std::size_t kDumpBufferSize = 64 * 1024;
// A dump that the kernel reports as interrupted by a change is read again this many times.
constexpr int kDumpAttempts = 3;
// After a reading failed, the next try comes this long after, even without a notice.
constexpr int kRetryAfterFailureMs = 1000;

// With groups 0 the socket gets no multicast notices, just the answers to its own requests. The
// port id stays 0 in the bind, so the kernel picks a free one and both sockets can live in one
// process.
int OpenRouteSocket(std::uint32_t groups)
{
    const int descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (descriptor < 0)
        return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = groups;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool SendDumpRequest(int descriptor, std::uint16_t type, std::uint32_t sequence)
{
    struct
    {
        nlmsghdr Header;
        rtmsg Body; // ifinfomsg is no longer; the kernel reads only the family of either
    } request{};
    // 16 bytes of header and 12 of rtmsg make 28, which is also the count sendto must return for
    // the request to pass as sent.
    request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.Header.nlmsg_type = type;
    request.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.Header.nlmsg_seq = sequence;
    request.Body.rtm_family = type == RTM_GETROUTE ? AF_INET : AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(descriptor, &request, request.Header.nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
                    sizeof(kernel)) == static_cast<ssize_t>(request.Header.nlmsg_len);
}

// Waits until `descriptor` can be read: false when the wake descriptor fired first or the bound
// passed.
bool WaitReadable(int descriptor, int wake, int timeoutMs)
{
    for (;;) {
        pollfd waits[2] = {{descriptor, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // The wake descriptor wins even when data is ready too. It is not read here, so it stays
        // readable and Run's own poll sees it as well.
        return ready > 0 && !waits[1].revents && waits[0].revents;
    }
}

} // namespace

CNetlinkRouteWatch::~CNetlinkRouteWatch()
{
    Stop();
}

bool CNetlinkRouteWatch::Start(std::function<void(bool networkUp)> changed)
{
    // A thread that ended by itself after an error is still joinable, so Stop has to come before
    // another Start.
    if (m_Thread.joinable())
        return false;
    // The notice socket is subscribed before the first dump, so that no change falls between them.
    m_NoticeSocket = OpenRouteSocket(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE);
    m_DumpSocket = OpenRouteSocket(0);
    m_Wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_NoticeSocket < 0 || m_DumpSocket < 0 || m_Wake < 0) {
        wxLogDebug("The network state cannot be followed: %s", std::strerror(errno));
        CloseSockets();
        return false;
    }
    m_Changed = std::move(changed);
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void CNetlinkRouteWatch::Stop()
{
    if (m_Thread.joinable()) {
        const std::uint64_t one = 1;
        while (::write(m_Wake, &one, sizeof(one)) < 0 && errno == EINTR) {
        }
        // Joined first: once the thread has ended, nothing can queue another call after the
        // pending ones are deleted, and nothing uses the descriptors when they are closed.
        m_Thread.join();
    }
    m_Poster.DeletePendingEvents();
    m_Changed = nullptr;
    CloseSockets();
}

void CNetlinkRouteWatch::CloseSockets()
{
    for (int* descriptor : {&m_NoticeSocket, &m_DumpSocket, &m_Wake}) {
        if (*descriptor >= 0)
            ::close(*descriptor);
        *descriptor = -1;
    }
}

void CNetlinkRouteWatch::Run()
{
    // Empty until the first successful reading, which is therefore posted even when it is false. A
    // failed reading leaves it alone: up, failed, up gives one call.
    std::optional<bool> posted;
    std::vector<std::uint8_t> notice(kDumpBufferSize);
    for (;;) {
        const std::optional<bool> reading = ReadState();
        if (reading && reading != posted) {
            posted = reading;
            const bool networkUp = *reading;
            m_Poster.CallAfter([this, networkUp] {
                if (m_Changed)
                    m_Changed(networkUp);
            });
        }
        const int timeoutMs = reading ? -1 : kRetryAfterFailureMs;
        pollfd waits[2] = {{m_NoticeSocket, POLLIN, 0}, {m_Wake, POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeoutMs);
        if (ready < 0 && errno != EINTR)
            return;
        if (waits[1].revents)
            return;
        // What the notices say is not needed: the next dump tells all. A lost batch (ENOBUFS)
        // is no loss either.
        for (;;) {
            // Emptying the queue turns a burst of notices into one new dump. A notice that comes
            // during that dump stays queued and wakes the next poll.
            const ssize_t received = ::recv(m_NoticeSocket, notice.data(), notice.size(), MSG_DONTWAIT);
            if (received >= 0 || errno == ENOBUFS || errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            wxLogDebug("The network state is no longer followed: %s", std::strerror(errno));
            return;
        }
    }
}

// Empty means the state is unknown: an error, a timeout, a wake-up, or a dump interrupted on each
// attempt. Links and routes go into the same table, and the answer is taken after both dumps are
// complete.
std::optional<bool> CNetlinkRouteWatch::ReadState()
{
    std::vector<std::uint8_t> buffer(kDumpBufferSize);
    CRouteTable table;
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        // An interrupted attempt may have left entries behind; they must not mix with the new
        // ones.
        table.Clear();
        EDumpProgress progress = EDumpProgress::Done;
        for (const std::uint16_t type : {std::uint16_t(RTM_GETLINK), std::uint16_t(RTM_GETROUTE)}) {
            const std::uint32_t sequence = ++m_Sequence;
            if (!SendDumpRequest(m_DumpSocket, type, sequence))
                return std::nullopt;
            progress = EDumpProgress::More;
            while (progress == EDumpProgress::More) {
                // The bound holds for each datagram, not for the dump as a whole.
                if (!WaitReadable(m_DumpSocket, m_Wake, static_cast<int>(DumpBound.count())))
                    return std::nullopt;
                sockaddr_nl sender{};
                socklen_t senderSize = sizeof(sender);
                // MSG_TRUNC returns the real length of the datagram: one of 70000 bytes reports
                // 70000 against the buffer's 65536 and fails the reading instead of being parsed
                // cut off.
                const ssize_t received = ::recvfrom(m_DumpSocket, buffer.data(), buffer.size(), MSG_TRUNC,
                                                    reinterpret_cast<sockaddr*>(&sender), &senderSize);
                if (received < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                if (received < 0 || static_cast<std::size_t>(received) > buffer.size())
                    return std::nullopt;
                if (sender.nl_pid != 0)
                    continue; // only the kernel answers a dump
                progress = table.ReadDump(buffer.data(), static_cast<std::size_t>(received), sequence);
            }
            if (progress != EDumpProgress::Done)
                break;
        }
        if (progress == EDumpProgress::Done)
            return table.HasUsableDefaultRoute();
        if (progress == EDumpProgress::Failed)
            return std::nullopt;
    }
    return std::nullopt;
}
