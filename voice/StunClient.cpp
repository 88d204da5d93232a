/*
 * Finds out from which public port a UDP socket's datagrams seem to come. FindOwnStunPort leads
 * the way: it parses and resolves the server text, then QueryStunMappedAddress sends one request
 * and reads datagrams until one is the answer or time runs out. Each datagram passes
 * ParseStunMessage, which rejects the whole message at the first broken rule, and
 * ReadStunBindingResponse, which compares type and transaction id. Ports are kept in host order,
 * IPv4 addresses in network order.
 */
#include "voice/StunClient.h"

#include "core/CryptoKeys.h"

#include <wx/log.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

enum : std::uint16_t
{
    MappedAddress = 0x0001,
    ResponseAddress = 0x0002,
    ChangeRequest = 0x0003,
    SourceAddress = 0x0004,
    ChangedAddress = 0x0005,
    Username = 0x0006,
    Password = 0x0007,
    MessageIntegrity = 0x0008,
    ErrorCode = 0x0009,
    UnknownAttributes = 0x000A,
    ReflectedFrom = 0x000B,
    XorOnly = 0x0021,
    XorMappedAddress = 0x8020,
    ServerName = 0x8022,
    SecondaryAddress = 0x8050,
    // Not an attribute but the bound from which unknown types are tolerated.
    FirstOptional = 0x8000
};

constexpr std::size_t AddressSize = 8;
constexpr std::uint8_t FamilyIPv4 = 1;

std::uint16_t ReadUint16(const std::uint8_t* bytes)
{
    // Highest byte first, as in all STUN fields: 0D 96 reads as 3478.
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

void PutUint16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value);
}

bool IsAddress(const std::uint8_t* value, std::size_t length)
{
    // The value holds an unused byte, the family, two bytes of port and four of address. The
    // length is tested first, so a short value is not read.
    return length == AddressSize && value[1] == FamilyIPv4;
}

bool IsTextBlock(std::size_t length)
{
    return length < 256 && length % 4 == 0;
}

// Whether an attribute of this type and length may stand in a response.
bool MeetsRule(std::uint16_t type, const std::uint8_t* value, std::size_t length)
{
    switch (type) {
    case MappedAddress:
    case ResponseAddress:
    case SourceAddress:
    case ChangedAddress:
    case ReflectedFrom:
    case XorMappedAddress:
    case SecondaryAddress:
        return IsAddress(value, length);
    case ChangeRequest:
        return length == 4;
    case Username:
    case Password:
    case ServerName:
        return IsTextBlock(length);
    case MessageIntegrity:
        return length == 20;
    case ErrorCode:
        // Four bytes hold the error code itself; the rest is its text.
        return length >= 4 && length <= 261;
    case UnknownAttributes:
        return length <= 17 && length % 4 == 0;
    case XorOnly:
        return true;
    default:
        return type >= FirstOptional;
    }
}

bool IsDottedIPv4(const std::string& host, std::uint32_t& address)
{
    in_addr parsed{};
    // Accepts only the full four-part form; anything else leaves `address` untouched and goes to
    // the resolver.
    if (::inet_pton(AF_INET, host.c_str(), &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

} // namespace

std::optional<std::uint32_t> ResolveHostIPv4(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the system may list the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || !found) {
        wxLogDebug("STUN server %s not found: %s", wxString::FromUTF8(host), wxString::FromUTF8(gai_strerror(error)));
        return std::nullopt;
    }
    // The cast holds because only AF_INET was asked for. The address is copied out before the list
    // is freed.
    const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}

std::optional<CUdpAddress> ParseStunServerAddress(const std::string& full, const CHostResolver& resolve)
{
    // Cut before the search, so a colon beyond the limit does not count.
    const std::string text = full.substr(0, StunMaxServerText);
    const std::size_t colon = text.find(':');
    // Without a colon the count is npos, which takes the whole text.
    const std::string host = text.substr(0, colon);
    unsigned long port = StunDefaultPort;
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        // "host:" and "host:80a" fail this test and keep the default port; "host:80" passes it and
        // is refused by the range check below.
        const bool decimal = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (decimal) {
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
            if (error != std::errc())
                return std::nullopt; // more digits than any port has
        }
    }
    // This range also makes the cast to 16 bits below lossless.
    if (host.empty() || port < StunLowestPort || port > StunHighestPort)
        return std::nullopt;
    CUdpAddress server;
    server.m_Port = static_cast<std::uint16_t>(port);
    if (IsDottedIPv4(host, server.m_Address))
        return server;
    // An empty resolver counts as a failed lookup.
    const std::optional<std::uint32_t> resolved = resolve ? resolve(host) : std::nullopt;
    if (!resolved)
        return std::nullopt;
    server.m_Address = *resolved;
    return server;
}

std::optional<CStunTransactionId> MakeStunTransactionId()
{
    const std::string random = CCryptoKeys::RandomBytes(sizeof(CStunTransactionId));
    // A result of the wrong length is taken as failure, which also keeps the copy below within
    // bounds.
    if (random.size() != sizeof(CStunTransactionId))
        return std::nullopt;
    CStunTransactionId id{};
    std::memcpy(id.data(), random.data(), id.size());
    id[0] = 1;
    return id;
}

std::array<std::uint8_t, StunRequestSize> BuildStunBindingRequest(const CStunTransactionId& id)
{
    std::array<std::uint8_t, StunRequestSize> request{};
    PutUint16(&request[0], StunBindingRequest);
    // The length field leaves out the header: 28 - 20 = 8, one attribute of 4 bytes head and 4
    // bytes value.
    PutUint16(&request[2], StunRequestSize - StunHeaderSize);
    std::copy(id.begin(), id.end(), request.begin() + 4);
    PutUint16(&request[20], ChangeRequest);
    // The value itself is not written: the array starts zeroed, so both flags are off.
    PutUint16(&request[22], 4);
    return request;
}

std::optional<CStunMessage> ParseStunMessage(const std::uint8_t* data, std::size_t size)
{
    // The length must match exactly, so surplus bytes at the end reject the message too.
    if (!data || size < StunHeaderSize || ReadUint16(data + 2) + StunHeaderSize != size)
        return std::nullopt;
    CStunMessage message;
    message.m_Type = ReadUint16(data);
    std::copy(data + 4, data + StunHeaderSize, message.m_TransactionId.begin());
    std::size_t position = StunHeaderSize;
    while (position < size) {
        // An attribute's type and length take 4 bytes. This also keeps the subtraction below from
        // wrapping.
        if (size - position < 4)
            return std::nullopt;
        const std::uint16_t type = ReadUint16(data + position);
        const std::size_t length = ReadUint16(data + position + 2);
        const std::uint8_t* value = data + position + 4;
        // The length is tested before the rule, because MeetsRule reads from the value.
        if (length > size - position - 4 || !MeetsRule(type, value, length))
            return std::nullopt;
        // If the attribute is repeated, the last one counts.
        if (type == MappedAddress) {
            message.m_Mapped.m_Port = ReadUint16(value + 2);
            // Copied byte by byte, so it stays in network order and needs no alignment.
            std::memcpy(&message.m_Mapped.m_Address, value + 4, 4);
        }
        position += 4 + length;
    }
    return message;
}

std::optional<CUdpAddress> ReadStunBindingResponse(const std::uint8_t* data, std::size_t size,
                                                   const CStunTransactionId& id)
{
    const std::optional<CStunMessage> message = ParseStunMessage(data, size);
    if (!message || message->m_Type != StunBindingResponse || message->m_TransactionId != id)
        return std::nullopt;
    // A response without a mapped address gives port 0, which FindOwnStunPort returns just as it
    // does for a failure.
    return message->m_Mapped;
}

std::optional<CUdpAddress> QueryStunMappedAddress(CUdpSocket& socket, const CUdpAddress& server,
                                                  std::chrono::milliseconds bound)
{
    const std::optional<CStunTransactionId> id = MakeStunTransactionId();
    if (!id)
        return std::nullopt;
    const auto request = BuildStunBindingRequest(*id);
    if (socket.SendTo(request.data(), request.size(), server) < 0) {
        // An unreachable server shows as silence; the wait below decides.
        const int error = errno;
        if (error != ECONNREFUSED && error != EHOSTDOWN && error != EHOSTUNREACH)
            wxLogDebug("STUN request not sent: error %d", error);
    }
    // Fixed once for the whole exchange, so stray datagrams cannot prolong the wait.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::array<std::uint8_t, StunReceiveCapacity> buffer{};
    for (;;) {
        // Rounded up, so a remaining 0.4 ms is still waited for as 1 ms and does not end the query
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        const int received = socket.ReceiveWithin(buffer.data(), buffer.size(), left);
        if (received < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(received) >= buffer.size())
            continue; // cut short: not an answer of ours
        if (const auto mapped = ReadStunBindingResponse(buffer.data(), static_cast<std::size_t>(received), *id))
            return mapped;
    }
}

int FindOwnStunPort(const std::string& serverText, bool sameExternalAddress, CUdpSocket& socket,
                    const CHostResolver& resolve, std::chrono::milliseconds bound)
{
    // Both cases end before any lookup or network traffic.
    if (serverText.empty() || sameExternalAddress)
        return 0;
    const std::optional<CUdpAddress> server = ParseStunServerAddress(serverText, resolve);
    if (!server)
        return 0;
    const std::optional<CUdpAddress> mapped = QueryStunMappedAddress(socket, *server, bound);
    return mapped ? mapped->m_Port : 0;
}
