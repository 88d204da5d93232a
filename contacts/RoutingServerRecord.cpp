/*
 * Turns connection settings into a routing server target, builds the registration record for an
 * account, and decides whether a refresh should reconnect.
 */
#include "contacts/RoutingServerRecord.h"

#include "core/InstallationConfig.h"

namespace RoutingServer {

std::optional<CTarget> TargetFromSettings(bool use, const std::string& host, const std::string& port)
{
    if (!use || host.empty() || port.empty())
        return std::nullopt;
    CTarget target;
    target.m_Host = host;
    // Text that is not a port leaves m_Port at 0 but still yields a target: "8080" gives 8080,
    // "abc" gives 0, while empty text gives none.
    if (IsPortNumber(port))
        target.m_Port = static_cast<std::uint16_t>(*ParseDecimalNumber(port));
    return target;
}

std::array<std::uint8_t, PeerHello::Size> BuildRegistration(std::int32_t userId, std::int32_t network,
                                                            const std::string& username)
{
    PeerHello hello;
    hello.Kind = RegistrationKind;
    hello.SenderId = userId;
    hello.ReceiverId = 0;
    hello.NetworkId = network;
    hello.UserName = username;
    return hello.Write();
}

bool ReconnectsOnRefresh(bool forcedRefresh, bool targetNamed, bool answered)
{
    return forcedRefresh && targetNamed && answered;
}

} // namespace RoutingServer
