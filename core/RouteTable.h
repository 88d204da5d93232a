#pragma once
// What the kernel's routing says about reaching the outside, read from the replies of rtnetlink
// link and route dumps. The machine counts as connected while the main table holds an IPv4
// default route with a way out: a next hop whose link is up and has carrier, and that the kernel
// does not mark dead or link-down. No sockets here (NetlinkRouteWatch.h has them).
//
// Only IPv4 counts: the program reaches its servers and peers over IPv4 alone, so a network left
// with nothing but an IPv6 default route cannot carry its sessions. Only the main table counts: a
// VPN's policy table keeps its default route while the link under it is gone.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

enum class EDumpProgress
{
    More,        // the reply goes on in the next datagram
    Done,        // the dump's end marker was read
    Interrupted, // the tables changed during the dump: it must be read again
    Failed       // an error reply, or bytes that are not rtnetlink messages
};

class CRouteTable
{
public:
    // Forgets everything read; a new pair of dumps follows.
    void Clear();

    // Reads one datagram of a dump reply. Messages of other sequence numbers (a late answer to an
    // earlier dump) are skipped.
    EDumpProgress ReadDump(const std::uint8_t* data, std::size_t size, std::uint32_t sequence);

    bool HasUsableDefaultRoute() const;

    std::size_t CountLinks() const { return m_LinkUsable.size(); }
    std::size_t CountDefaultRoutes() const { return m_DefaultRoutes.size(); }

private:
    void ReadLink(const std::uint8_t* payload, std::size_t size);
    void ReadRoute(const std::uint8_t* payload, std::size_t size);
    bool IsLinkUsable(int index) const;

    // Interface index -> up and running.
    std::map<int, bool> m_LinkUsable;
    // The next hops' links of each default route; a next hop the kernel marks dead or link-down is
    // left out, and a route that names no link at all holds one entry of 0.
    std::vector<std::vector<int>> m_DefaultRoutes;
};
