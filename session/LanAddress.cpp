#include "session/LanAddress.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

void AddUnique(std::vector<std::uint32_t>& addresses, std::uint32_t address)
{
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
        addresses.push_back(address);
}

std::vector<std::uint32_t> ListInterfaceAddresses()
{
    std::vector<std::uint32_t> addresses;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
            if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
                AddUnique(addresses, reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        ::freeifaddrs(interfaces);
    }
    return addresses;
}

std::vector<std::uint32_t> ListHostNameAddresses()
{
    std::vector<std::uint32_t> addresses;
    char name[128] = {};
    if (::gethostname(name, sizeof name - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name, nullptr, &hints, &found) == 0) {
            int count = 0;
            for (const addrinfo* entry = found; entry && count < 12; entry = entry->ai_next, ++count)
                AddUnique(addresses, reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            ::freeaddrinfo(found);
        }
    }
    return addresses;
}

} // namespace

std::uint32_t ChooseLanAddress(const std::vector<std::uint32_t>& addresses)
{
    for (std::uint32_t address : addresses) {
        const std::uint32_t first = address & 0xFF;
        const std::uint32_t second = (address >> 8) & 0xFF;
        if (first == 0 || first == 127 || first >= 224 || (first == 169 && second == 254))
            continue;
        return address;
    }
    return 0;
}

std::uint32_t FindLanAddress()
{
    // The host name is looked up only when the interfaces offer nothing: the lookup may ask a
    // name server, and a machine whose name is not in its hosts file would then keep the login
    // (which runs this on the main thread) waiting for the resolver's time-outs.
    if (const std::uint32_t address = ChooseLanAddress(ListInterfaceAddresses()))
        return address;
    return ChooseLanAddress(ListHostNameAddresses());
}
