// Whether the kernel's link and route dumps leave a way out, and how a dump reply is followed to
// its end. The replies are built here as the kernel lays them out.
#include "core/RouteTable.h"

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

namespace {

// Replies carry this number unless told otherwise, and ReadDump is given the same one. Messages
// with kSequence - 1 play the part of an earlier request.
constexpr std::uint32_t kSequence = 7;
// Both flags together mean a link with carrier. IFF_UP alone is a link that is switched on but has
// no carrier.
constexpr unsigned kUpRunning = IFF_UP | IFF_RUNNING;

// Builds one datagram out of netlink messages laid end to end. The adding methods return the
// object itself, so a reply can be written as a chain.
class CReply
{
public:
    CReply& Message(std::uint16_t type, const std::vector<std::uint8_t>& payload, std::uint32_t sequence = kSequence,
                    std::uint16_t flags = NLM_F_MULTI)
    {
        nlmsghdr header{};
        // The length covers header and payload but not the padding added below. A route with one
        // RTA_OIF has 16 + 12 + 8 = 36 bytes.
        header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + payload.size());
        header.nlmsg_type = type;
        header.nlmsg_flags = flags;
        header.nlmsg_seq = sequence;
        Append(&header, sizeof(header));
        m_Bytes.insert(m_Bytes.end(), payload.begin(), payload.end());
        // The next header must start on a 4-byte boundary. Rounding up the total is enough,
        // because the message before also ended on one.
        m_Bytes.resize(NLMSG_ALIGN(m_Bytes.size()));
        return *this;
    }
    CReply& Link(int index, unsigned flags)
    {
        ifinfomsg link{};
        link.ifi_index = index;
        link.ifi_flags = flags;
        return Message(RTM_NEWLINK, Bytes(&link, sizeof(link)));
    }
    // The payload is a zero status of four bytes, which netlink uses for a dump that ended without
    // error.
    CReply& Done(std::uint32_t sequence = kSequence) { return Message(NLMSG_DONE, std::vector<std::uint8_t>(4), sequence); }

    const std::vector<std::uint8_t>& Get() const { return m_Bytes; }

    // Copies the structure as it lies in memory. Netlink uses the host's byte order, so no field
    // needs converting.
    static std::vector<std::uint8_t> Bytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return std::vector<std::uint8_t>(bytes, bytes + size);
    }

private:
    void Append(const void* data, std::size_t size)
    {
        const std::vector<std::uint8_t> bytes = Bytes(data, size);
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    }
    std::vector<std::uint8_t> m_Bytes;
};

struct CHop
{
    int Link;
    // These are the RTNH_F_ flags of a single hop, not the IFF_ flags of the link it goes through.
    unsigned Flags;
};

// A route's rtmsg and attributes. `oif` 0 leaves RTA_OIF out; `hops` non-empty adds RTA_MULTIPATH.
struct CRoute
{
    // The initial values describe an IPv4 default route in the main table. Destination length 0 is
    // what makes it a default route.
    unsigned char Family = AF_INET;
    unsigned char DestinationLength = 0;
    unsigned char Type = RTN_UNICAST;
    unsigned char Table = RT_TABLE_MAIN;
    unsigned Flags = 0;
    int Oif = 0;
    std::vector<CHop> Hops;
    std::uint32_t TableAttribute = 0; // 0: no RTA_TABLE

    // The fixed rtmsg comes first and the attributes follow, each starting on an aligned offset.
    std::vector<std::uint8_t> Payload() const
    {
        rtmsg route{};
        route.rtm_family = Family;
        route.rtm_dst_len = DestinationLength;
        route.rtm_type = Type;
        route.rtm_table = Table;
        route.rtm_flags = Flags;
        std::vector<std::uint8_t> bytes = CReply::Bytes(&route, sizeof(route));
        auto attribute = [&bytes](unsigned short type, const std::vector<std::uint8_t>& data) {
            rtattr header{};
            // RTA_LENGTH adds the 4-byte attribute header, so a 4-byte interface index gives a
            // length of 8. As with messages, padding is not counted.
            header.rta_len = static_cast<unsigned short>(RTA_LENGTH(data.size()));
            header.rta_type = type;
            const std::vector<std::uint8_t> head = CReply::Bytes(&header, sizeof(header));
            bytes.insert(bytes.end(), head.begin(), head.end());
            bytes.insert(bytes.end(), data.begin(), data.end());
            bytes.resize(RTA_ALIGN(bytes.size()));
        };
        // rtm_table has only 8 bits, so a table such as 51820 can be named only through this
        // 32-bit attribute.
        if (TableAttribute)
            attribute(RTA_TABLE, CReply::Bytes(&TableAttribute, sizeof(TableAttribute)));
        if (Oif)
            attribute(RTA_OIF, CReply::Bytes(&Oif, sizeof(Oif)));
        if (!Hops.empty()) {
            std::vector<std::uint8_t> hops;
            for (const CHop& hop : Hops) {
                rtnexthop next{};
                // A hop here has no attributes of its own, so its length is the bare 8 bytes. Two
                // hops make an RTA_MULTIPATH of 4 + 16 = 20 bytes.
                next.rtnh_len = sizeof(rtnexthop);
                next.rtnh_flags = static_cast<unsigned char>(hop.Flags);
                next.rtnh_ifindex = hop.Link;
                const std::vector<std::uint8_t> one = CReply::Bytes(&next, sizeof(next));
                hops.insert(hops.end(), one.begin(), one.end());
            }
            attribute(RTA_MULTIPATH, hops);
        }
        return bytes;
    }
};

CRoute Default(int oif)
{
    CRoute route;
    route.Oif = oif;
    return route;
}

} // namespace

TEST(RouteTable, AWayOutIsADefaultRouteOfTheMainTableThroughALinkWithCarrier)
{
    struct Case
    {
        const char* Name;
        std::vector<std::pair<int, unsigned>> Links;
        std::vector<CRoute> Routes;
        bool WayOut;
    };
    // The route is taken by value, so a case can alter one field of Default and leave the rest as
    // a working route.
    const auto with = [](CRoute route, auto change) {
        change(route);
        return route;
    };
    // Most rows spoil one property of a working default route. A route naming no link counts as a
    // way out even when the only known link is down, since there is nothing to check it against.
    // With several hops or several routes, one usable one is enough: in the multipath row that
    // works, hop 2 is link-down but hop 3 has carrier.
    const Case kCases[] = {
        {"no route at all", {{2, kUpRunning}}, {}, false},
        {"default route through a working link", {{2, kUpRunning}}, {Default(2)}, true},
        {"link up without carrier", {{2, IFF_UP}}, {Default(2)}, false},
        {"link down", {{2, 0}}, {Default(2)}, false},
        {"link the dump did not name", {{2, kUpRunning}}, {Default(3)}, false},
        {"route the kernel marks link-down", {{2, kUpRunning}}, {with(Default(2), [](CRoute& r) { r.Flags = RTNH_F_LINKDOWN; })}, false},
        {"route the kernel marks dead", {{2, kUpRunning}}, {with(Default(2), [](CRoute& r) { r.Flags = RTNH_F_DEAD; })}, false},
        {"route to a subnet only", {{2, kUpRunning}}, {with(Default(2), [](CRoute& r) { r.DestinationLength = 24; })}, false},
        {"IPv6 default only", {{2, kUpRunning}}, {with(Default(2), [](CRoute& r) { r.Family = AF_INET6; })}, false},
        {"unreachable default", {{2, kUpRunning}}, {with(Default(2), [](CRoute& r) { r.Type = RTN_UNREACHABLE; })}, false},
        {"default of a policy table", {{2, kUpRunning}}, {with(Default(2), [](CRoute& r) { r.Table = 200; })}, false},
        {"default of a table numbered past 255",
         {{2, kUpRunning}},
         {with(Default(2), [](CRoute& r) { r.Table = RT_TABLE_COMPAT; r.TableAttribute = 51820; })},
         false},
        {"main table named again by attribute",
         {{2, kUpRunning}},
         {with(Default(2), [](CRoute& r) { r.TableAttribute = RT_TABLE_MAIN; })},
         true},
        {"route naming no link (nexthop object)", {{2, 0}}, {Default(0)}, true},
        {"the last of several defaults works", {{2, 0}, {3, kUpRunning}}, {Default(2), Default(3)}, true},
        {"multipath with one working hop",
         {{2, kUpRunning}, {3, kUpRunning}},
         {with(Default(0), [](CRoute& r) { r.Hops = {{2, RTNH_F_LINKDOWN}, {3, 0}}; })},
         true},
        {"multipath with every hop unusable",
         {{2, kUpRunning}, {3, IFF_UP}},
         {with(Default(0), [](CRoute& r) { r.Hops = {{2, RTNH_F_DEAD}, {3, 0}}; })},
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Links and routes arrive as two separate dumps, and one table collects both before it is
        // asked.
        CReply links;
        for (const auto& [index, flags] : c.Links)
            links.Link(index, flags);
        links.Done();
        CReply routes;
        for (const CRoute& route : c.Routes)
            routes.Message(RTM_NEWROUTE, route.Payload());
        routes.Done();

        CRouteTable table;
        // The verdict joins both dumps, so a dump that was not read to its end makes the final
        // check pointless and stops the test.
        ASSERT_EQ(table.ReadDump(links.Get().data(), links.Get().size(), kSequence), EDumpProgress::Done);
        ASSERT_EQ(table.ReadDump(routes.Get().data(), routes.Get().size(), kSequence), EDumpProgress::Done);
        EXPECT_EQ(table.HasUsableDefaultRoute(), c.WayOut);
    }
}

TEST(RouteTable, ADumpIsFollowedToItsEndMarkerOfItsOwnSequence)
{
    const std::vector<std::uint8_t> route = Default(2).Payload();
    std::vector<std::uint8_t> cut = CReply().Message(RTM_NEWROUTE, route).Get();
    // Leaves 32 bytes of a message whose header still announces 36.
    cut.resize(cut.size() - 4);
    std::vector<std::uint8_t> overlong = CReply().Message(RTM_NEWROUTE, route).Get();
    // On a little-endian machine byte 0 is the low byte of nlmsg_len, so the length becomes 44 in
    // a datagram of 36 bytes.
    overlong[0] += 8; // nlmsg_len says more than the datagram holds
    std::vector<std::uint8_t> shortHeader = CReply().Link(2, kUpRunning).Get();
    // Half of the 16-byte nlmsghdr, so not even the header can be read.
    shortHeader.resize(8);

    struct Case
    {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        EDumpProgress Progress;
        std::size_t Routes;
    };
    // In the late reply the old route and the old end marker are both passed over, so the dump is
    // still open with one route. The error reply is all zeros and fails even with error code 0. In
    // the interrupted dump the flagged second route is not added, which leaves one route and not
    // two. An empty datagram is neither an end nor an error.
    const Case kCases[] = {
        {"part of a dump", CReply().Message(RTM_NEWROUTE, route).Get(), EDumpProgress::More, 1},
        {"the end", CReply().Message(RTM_NEWROUTE, route).Done().Get(), EDumpProgress::Done, 1},
        {"a late reply to an earlier dump is skipped",
         CReply().Message(RTM_NEWROUTE, route, kSequence - 1).Done(kSequence - 1).Message(RTM_NEWROUTE, route).Get(),
         EDumpProgress::More, 1},
        {"an error reply", CReply().Message(NLMSG_ERROR, std::vector<std::uint8_t>(20)).Get(), EDumpProgress::Failed, 0},
        {"a dump interrupted by a change",
         CReply().Message(RTM_NEWROUTE, route).Message(RTM_NEWROUTE, route, kSequence, NLM_F_MULTI | NLM_F_DUMP_INTR).Get(),
         EDumpProgress::Interrupted, 1},
        {"a message cut short", cut, EDumpProgress::Failed, 0},
        {"a length past the datagram", overlong, EDumpProgress::Failed, 0},
        {"a header cut short", shortHeader, EDumpProgress::Failed, 0},
        {"an empty datagram", {}, EDumpProgress::More, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CRouteTable table;
        EXPECT_EQ(table.ReadDump(c.Bytes.data(), c.Bytes.size(), kSequence), c.Progress);
        // The count also shows that a damaged message adds no route before the failure is
        // reported.
        EXPECT_EQ(table.CountDefaultRoutes(), c.Routes);
    }
}
