#pragma once
// The routing server of an installation: where it is, as the connection settings name it, and
// the 36-byte registration the main window sends it once connected (a PeerHello of kind 0). The
// server answers one byte: 0 refuses, anything else accepts. No wx.
#include "peer/PeerHello.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace RoutingServer {

inline constexpr std::uint8_t RegistrationKind = 0;

struct CTarget
{
    std::string m_Host;
    // 0 when the port text is not a number from 1 to 65535: such a connection fails at once.
    std::uint16_t m_Port = 0;
};

// The server to register with; none when it is not used or its address or port text is empty.
std::optional<CTarget> TargetFromSettings(bool use, const std::string& host, const std::string& port);

// The registration of the account: its user id, no peer, its network number and its username
// (UTF-8, cut to 15 bytes on a character boundary, zero-filled).
std::array<std::uint8_t, PeerHello::Size> BuildRegistration(std::int32_t userId, std::int32_t network,
                                                            const std::string& username);

// Whether the online-contacts fetch after "&Refresh Statuses" reconnects: only when the server is
// still named and the last connection had been answered.
bool ReconnectsOnRefresh(bool forcedRefresh, bool targetNamed, bool answered);

} // namespace RoutingServer
