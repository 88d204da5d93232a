#pragma once
// The computer's LAN address: the one address that the session sends to the server and to
// contacts, that port mapping asks the router to forward to, and that Server Setup detects. One
// chooser serves them all, so that they never disagree. Addresses are IPv4 in network byte order
// (first octet in the lowest byte), as the contact records keep them.
#include <cstdint>
#include <vector>

// The computer's IPv4 addresses: those of its interfaces, then those its host name resolves to;
// no repeats.
std::vector<std::uint32_t> ListLocalAddresses();
// The first address that can serve as a LAN address: not 0/8, not loopback (127/8), not
// link-local (169.254/16, what an interface takes when no one gave it an address), not multicast
// or broadcast. 0 when none.
std::uint32_t ChooseLanAddress(const std::vector<std::uint32_t>& addresses);
// ChooseLanAddress(ListLocalAddresses()).
std::uint32_t FindLanAddress();
