/*
 * Turns raw rtnetlink dump replies into a table of link states and a list of default routes.
 * ReadDump walks the messages of one datagram and passes link and route messages on to ReadLink
 * and ReadRoute. The two are joined only in HasUsableDefaultRoute, so the dumps may be read in
 * either order, but both must be complete before its answer counts. Results add up across
 * datagrams, so Clear has to come before a new pair of dumps or old routes stay in the list.
 */
#include "core/RouteTable.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

// Structures are copied out rather than cast in place: a datagram's bytes carry no alignment.
template <typename T>
bool ReadStruct(const std::uint8_t* data, std::size_t size, T& out)
{
    // Short input leaves `out` untouched, so a caller's earlier value survives.
    if (size < sizeof(T))
        return false;
    std::memcpy(&out, data, sizeof(T));
    return true;
}

constexpr std::size_t Align4(std::size_t length)
{
    // Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
    return (length + 3) & ~static_cast<std::size_t>(3);
}

// Calls visit(type, payload, payloadSize) for each attribute until the bytes end or one is
// malformed.
template <typename Visit>
void ForEachAttribute(const std::uint8_t* data, std::size_t size, Visit visit)
{
    std::size_t offset = 0;
    rtattr attribute{};
    while (ReadStruct(data + offset, size - offset, attribute)) {
        // rta_len counts its own header, so a smaller value is malformed; a length of 0 would also
        // keep the loop from advancing.
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > size - offset)
            return;
        visit(attribute.rta_type, data + offset + sizeof(rtattr), attribute.rta_len - sizeof(rtattr));
        // The last attribute may come without its padding. With 6 bytes left and a length of 6,
        // the aligned step of 8 is cut to 6, so `size - offset` reaches 0 instead of wrapping
        // around.
        offset += std::min(Align4(attribute.rta_len), size - offset);
    }
}

bool ReadInt(const std::uint8_t* data, std::size_t size, int& out)
{
    std::int32_t value = 0;
    if (!ReadStruct(data, size, value))
        return false;
    out = value;
    return true;
}

constexpr unsigned kUnusableHop = RTNH_F_DEAD | RTNH_F_LINKDOWN;

} // namespace

void CRouteTable::Clear()
{
    m_LinkUsable.clear();
    m_DefaultRoutes.clear();
}

EDumpProgress CRouteTable::ReadDump(const std::uint8_t* data, std::size_t size, std::uint32_t sequence)
{
    std::size_t offset = 0;
    nlmsghdr header{};
    while (offset < size) {
        // The length is checked against both limits before use: below the header size the walk
        // could stand still, and beyond the remaining bytes it would read past the datagram.
        if (!ReadStruct(data + offset, size - offset, header) || header.nlmsg_len < sizeof(nlmsghdr) ||
            header.nlmsg_len > size - offset)
            return EDumpProgress::Failed;
        const std::uint8_t* payload = data + offset + NLMSG_HDRLEN;
        const std::size_t payloadSize = header.nlmsg_len - std::min<std::size_t>(NLMSG_HDRLEN, header.nlmsg_len);
        // Advances before the message is examined, so the `continue` below already points at the
        // next one.
        offset += std::min(static_cast<std::size_t>(NLMSG_ALIGN(header.nlmsg_len)), size - offset);
        if (header.nlmsg_seq != sequence)
            continue;
        // Tested before the type, so even an end marker that carries this flag gives Interrupted.
        // Entries read up to then stay until Clear.
        if (header.nlmsg_flags & NLM_F_DUMP_INTR)
            return EDumpProgress::Interrupted;
        switch (header.nlmsg_type) {
        case NLMSG_DONE:
            return EDumpProgress::Done;
        case NLMSG_ERROR:
            return EDumpProgress::Failed;
        case RTM_NEWLINK:
            ReadLink(payload, payloadSize);
            break;
        case RTM_NEWROUTE:
            ReadRoute(payload, payloadSize);
            break;
        default:
            break;
        }
    }
    // The datagram ended without an end marker; an empty one gives the same answer.
    return EDumpProgress::More;
}

void CRouteTable::ReadLink(const std::uint8_t* payload, std::size_t size)
{
    ifinfomsg link{};
    if (!ReadStruct(payload, size, link))
        return;
    // IFF_UP is the administrative state and IFF_RUNNING the operational one. An interface that is
    // switched on but has no carrier shows only the first and is stored as unusable.
    const unsigned wanted = IFF_UP | IFF_RUNNING;
    m_LinkUsable[link.ifi_index] = (link.ifi_flags & wanted) == wanted;
}

void CRouteTable::ReadRoute(const std::uint8_t* payload, std::size_t size)
{
    rtmsg route{};
    if (!ReadStruct(payload, size, route))
        return;
    // A destination prefix of 0 bits is what makes a default route. The type test drops routes
    // such as blackhole or unreachable, which lead nowhere.
    if (route.rtm_family != AF_INET || route.rtm_dst_len != 0 || route.rtm_type != RTN_UNICAST)
        return;
    // The header field is only 8 bits wide, so a larger table number arrives in RTA_TABLE, which
    // replaces this value when present.
    std::uint32_t table = route.rtm_table;
    int outputLink = 0;
    bool namesLink = false;
    bool multipath = false;
    std::vector<int> hops;
    ForEachAttribute(payload + NLMSG_ALIGN(sizeof(rtmsg)), size - std::min(size, NLMSG_ALIGN(sizeof(rtmsg))),
                     [&](unsigned type, const std::uint8_t* data, std::size_t length) {
                         if (type == RTA_TABLE) {
                             ReadStruct(data, length, table);
                         } else if (type == RTA_OIF) {
                             namesLink = ReadInt(data, length, outputLink);
                         } else if (type == RTA_MULTIPATH) {
                             multipath = true;
                             std::size_t at = 0;
                             rtnexthop hop{};
                             // rtnh_len covers the hop's nested attributes as well, so stepping by
                             // it goes over them to the next hop.
                             while (ReadStruct(data + at, length - at, hop) && hop.rtnh_len >= sizeof(rtnexthop) &&
                                    hop.rtnh_len <= length - at) {
                                 if (!(hop.rtnh_flags & kUnusableHop))
                                     hops.push_back(hop.rtnh_ifindex);
                                 at += std::min(Align4(hop.rtnh_len), length - at);
                             }
                         }
                     });
    // Has to wait until the attributes are read, because RTA_TABLE may have changed the number.
    if (table != RT_TABLE_MAIN)
        return;
    if (!multipath) {
        if (route.rtm_flags & kUnusableHop)
            hops.clear();
        else
            hops.push_back(namesLink ? outputLink : 0);
    }
    // An empty list is stored too: such a route is counted by CountDefaultRoutes but offers no way
    // out. A multipath route over link 2, marked dead, and link 3 is stored as {3}.
    m_DefaultRoutes.push_back(std::move(hops));
}

bool CRouteTable::IsLinkUsable(int index) const
{
    // A route through a nexthop object may name no link: it is taken at its word.
    if (index == 0)
        return true;
    const auto found = m_LinkUsable.find(index);
    // A link that no dump message described counts as unusable.
    return found != m_LinkUsable.end() && found->second;
}

bool CRouteTable::HasUsableDefaultRoute() const
{
    for (const std::vector<int>& hops : m_DefaultRoutes)
        for (const int link : hops)
            if (IsLinkUsable(link))
                return true;
    return false;
}
