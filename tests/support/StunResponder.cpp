/*
 * Serves one UDP socket from a thread of its own. Start binds the socket and launches the thread;
 * Run records each datagram, then sends the prelude and, for a Binding Request, the built
 * response. m_Lock guards the prelude, the answering switch and the recorded requests, which a
 * test may touch while the thread runs.
 */
#include "support/StunResponder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

CStunResponder::~CStunResponder()
{
    Stop();
}

bool CStunResponder::Start(const std::string& address, uint16_t port)
{
    m_Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_Fd < 0)
        return false;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    socklen_t length = sizeof where;
    // Reading the name back after the bind replaces port 0 with the port the system picked.
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
        ::bind(m_Fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
        ::close(m_Fd);
        m_Fd = -1;
        return false;
    }
    m_Address = address;
    m_Port = ntohs(where.sin_port);
    m_Stop = false;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void CStunResponder::Stop()
{
    // The thread sees the flag after at most one 20 ms poll without traffic; the socket is closed
    // only after the join, so Run never polls a closed descriptor.
    m_Stop = true;
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

std::string CStunResponder::GetServerText() const
{
    return m_Address + ":" + std::to_string(m_Port);
}

void CStunResponder::SetPrelude(std::vector<std::vector<uint8_t>> datagrams)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Prelude = std::move(datagrams);
}

void CStunResponder::SetAnswering(bool answering)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Answering = answering;
}

std::vector<std::vector<uint8_t>> CStunResponder::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

std::vector<uint8_t> CStunResponder::BuildResponse(uint16_t type, const std::array<uint8_t, 16>& id, uint32_t address,
                                                   uint16_t port)
{
    // The type goes high byte first, and the length 12 counts only the attribute that follows the
    // 20-byte header, giving 32 bytes in all.
    std::vector<uint8_t> message = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0, 12};
    message.insert(message.end(), id.begin(), id.end());
    // The address is already in network order, so its bytes are copied as they lie in memory; the
    // port is in host order and is split by hand, 5000 becoming 0x13 0x88.
    const uint8_t* octets = reinterpret_cast<const uint8_t*>(&address);
    const std::vector<uint8_t> mapped = {0, 1, 0, 8, 0, 1, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port),
                                         octets[0], octets[1], octets[2], octets[3]};
    message.insert(message.end(), mapped.begin(), mapped.end());
    return message;
}

void CStunResponder::Run()
{
    while (!m_Stop) {
        pollfd wait{m_Fd, POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        uint8_t buffer[2048];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received =
            ::recvfrom(m_Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (received < 0)
            continue;
        std::vector<std::vector<uint8_t>> replies;
        std::vector<uint8_t> request(buffer, buffer + received);
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Requests.push_back(request);
            // Comes after the recording, so a silent responder still shows what it was asked.
            if (!m_Answering)
                continue;
            // Copied so that the sends below run without the lock. Any datagram gets the prelude,
            // even one that is no Binding Request.
            replies = m_Prelude;
        }
        // A Binding Request starts with 0x0001 and has at least the 20 header bytes, of which
        // bytes 4 to 19 are echoed as the id.
        if (received >= 20 && buffer[0] == 0 && buffer[1] == 1) {
            std::array<uint8_t, 16> id{};
            std::copy(buffer + 4, buffer + 20, id.begin());
            replies.push_back(BuildResponse(0x0101, id, from.sin_addr.s_addr, ntohs(from.sin_port)));
        }
        for (const std::vector<uint8_t>& reply : replies)
            ::sendto(m_Fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
}

} // namespace TestSupport
