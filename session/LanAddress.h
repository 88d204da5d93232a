#pragma once
// The computer's LAN address: the one address that the session sends to the server and to
// contacts, that port mapping asks the router to forward to, and that Server Setup detects. One
// chooser serves them all, so that they never disagree. Addresses are IPv4 in network byte order
// (first octet in the lowest byte), as the contact records keep them.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The first address that can serve as a LAN address: not 0/8, not loopback (127/8), not
// link-local (169.254/16, what an interface takes when no one gave it an address), not multicast
// or broadcast. 0 when none.
std::uint32_t ChooseLanAddress(const std::vector<std::uint32_t>& addresses);
// The first interface address that serves; only when none does, the first of those the host
// name resolves to, as far as the lookup answers within `bound` (the callers are windows, and a
// name server that does not answer must not freeze them).
std::uint32_t FindLanAddress(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));

// A lookup that may block for long (a name server's time-outs) run on a thread of its own, so
// that its caller waits no longer than it chooses. A lookup that outlasts its caller's wait runs
// on by itself; until it ends no second one starts, and later callers wait for that one. Its
// answer, when no caller was waiting for it, goes to the next caller if that one comes within
// `keep` of it (a resolver slower than every caller's wait still yields its answer); an older
// one is dropped and the next caller looks afresh, as does every caller after an answer that
// was handed out. The thread holds only what it shares with its callers, so the object may go
// before it ends. One caller at a time (the program's is the main thread).
class CBoundedLookup
{
public:
    using Resolver = std::function<std::vector<std::uint32_t>()>;
    explicit CBoundedLookup(Resolver resolver, std::chrono::milliseconds keep = std::chrono::seconds(60));
    // The resolver's answer, or nothing when it did not come within `bound`.
    std::vector<std::uint32_t> Run(std::chrono::milliseconds bound);

private:
    struct CShared;
    Resolver m_Resolver;
    std::chrono::milliseconds m_Keep;
    std::shared_ptr<CShared> m_Running; // the lookup under way or unclaimed, if any
};
