#pragma once
// The small STUN client (RFC 3489) of a voice call: which public port did the user's router give
// the call's UDP socket? One Binding Request goes to the STUN server through that very socket
// and the mapped address comes back in the Binding Response.
//
// Outside input: the server's text comes from the user's settings and the response from the
// network. Only a Binding Response (0x0101) that carries the request's own transaction id (16
// random bytes from AutoSeededRandomPool, the first one 1) counts; any other datagram that
// arrives meanwhile (a peer's early signal, a stray or forged answer) is skipped until the
// bound passes. The response parser reads bytes only and rejects what breaks its size rules.
#include "voice/UdpSocket.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

constexpr std::uint16_t StunDefaultPort = 3478;
constexpr std::uint16_t StunLowestPort = 1024;
constexpr std::uint16_t StunHighestPort = 65534;
// Characters of the server text that count.
constexpr std::size_t StunMaxServerText = 511;
constexpr std::size_t StunHeaderSize = 20;
constexpr std::size_t StunRequestSize = 28;
// A datagram that fills this much was cut short.
constexpr std::size_t StunReceiveCapacity = 2048;
constexpr std::uint16_t StunBindingRequest = 0x0001;
constexpr std::uint16_t StunBindingResponse = 0x0101;
constexpr std::chrono::milliseconds StunQueryBound{10000};

using CStunTransactionId = std::array<std::uint8_t, 16>;

// A host name to its first IPv4 address (network order); none when it has none. Tests install a
// table instead of the system's lookup (VoiceServices.h).
using CHostResolver = std::function<std::optional<std::uint32_t>(const std::string& host)>;
// The system's lookup (getaddrinfo, IPv4 only). Blocks: worker threads only.
std::optional<std::uint32_t> ResolveHostIPv4(const std::string& host);

// "host" or "host:port": the port counts only when everything after the colon is a decimal
// number, else it is 3478; a port outside 1024 to 65534 fails. A dotted IPv4 host is taken as it
// is, any other host is looked up; none when that fails or the host is empty.
std::optional<CUdpAddress> ParseStunServerAddress(const std::string& text, const CHostResolver& resolve);

// None only when the system gives no entropy.
std::optional<CStunTransactionId> MakeStunTransactionId();
// The 28 bytes: Binding Request, length 8, the id, CHANGE-REQUEST with neither flag.
std::array<std::uint8_t, StunRequestSize> BuildStunBindingRequest(const CStunTransactionId& id);

struct CStunMessage
{
    std::uint16_t m_Type = 0;
    CStunTransactionId m_TransactionId{};
    // MAPPED-ADDRESS; zeros when the message has none.
    CUdpAddress m_Mapped;
};
// A STUN message whose header length matches its size and whose attributes each fit and meet
// their size rule; unknown attributes from 0x8000 up are skipped, others below reject it.
std::optional<CStunMessage> ParseStunMessage(const std::uint8_t* data, std::size_t size);
// The mapped address of a Binding Response to the request with that id; none for anything else.
std::optional<CUdpAddress> ReadStunBindingResponse(const std::uint8_t* data, std::size_t size,
                                                   const CStunTransactionId& id);

// One exchange on the socket: the request to the server, then datagrams until the answer or the
// bound. None on failure (nothing usable in time, the socket closed or failing).
std::optional<CUdpAddress> QueryStunMappedAddress(CUdpSocket& socket, const CUdpAddress& server,
                                                  std::chrono::milliseconds bound = StunQueryBound);

// The call's own STUN port: 0 without a server text, for a contact behind the same public
// address, when the text does not parse or resolve (no query then) and when the query fails.
int FindOwnStunPort(const std::string& serverText, bool sameExternalAddress, CUdpSocket& socket,
                    const CHostResolver& resolve, std::chrono::milliseconds bound = StunQueryBound);
