#pragma once
// The computer's LAN address: the one address that the session sends to the server and to
// contacts, that port mapping asks the router to forward to, and that Server Setup detects. One
// chooser serves them all, so that they never disagree. Addresses are IPv4 in network byte order
// (first octet in the lowest byte), as the contact records keep them.
#include <cstdint>
#include <vector>

// The first address that can serve as a LAN address: not 0/8, not loopback (127/8), not
// link-local (169.254/16, what an interface takes when no one gave it an address), not multicast
// or broadcast. 0 when none.
std::uint32_t ChooseLanAddress(const std::vector<std::uint32_t>& addresses);
// The first interface address that serves; only when none does, the first of those the host
// name resolves to.
std::uint32_t FindLanAddress();
