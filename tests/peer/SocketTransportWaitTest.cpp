#include "peer/SocketTransport.h"

#include "FramingTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Far beyond what any of these waits should take: a wait that runs into it was not ended by what
// the test did.
constexpr auto kLongWait = std::chrono::milliseconds(60000);

struct TransportPair
{
    TransportPair()
        : Sockets(FramingTest::SocketPair())
        , Own(Sockets.first, true, 5000ms)
        , Peer(Sockets.second, true, 5000ms)
    {
    }
    std::pair<int, int> Sockets;
    CSocketTransport Own;
    CSocketTransport Peer;
};

// The idle wait ends for each thing that can happen while a loop waits, and says whether input
// is there; what it says must hold for the read that follows.
TEST(SocketTransportWait, EndsForInputWakeHangUpAndShutdown)
{
    enum class Event { PeerWrites, Wake, PeerHangsUp, Shutdown };
    struct Case
    {
        const char* Name;
        Event What;
        int Input;      // what the wait returns: 0, 1, or -1 for either (a shutdown during the wait
                        // shows the ended stream as input; one before it, none)
        bool ReadWorks; // a read of one byte afterwards
    };
    const Case kCases[] = {{"peer writes", Event::PeerWrites, 1, true},
                           {"wake from another thread", Event::Wake, 0, false},
                           {"peer hangs up", Event::PeerHangsUp, 1, false},
                           {"shutdown from another thread", Event::Shutdown, -1, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        TransportPair pair;
        auto waited = std::async(std::launch::async, [&] {
            const auto start = std::chrono::steady_clock::now();
            const bool input = pair.Own.WaitForInput(kLongWait);
            return std::make_pair(input, std::chrono::steady_clock::now() - start);
        });
        // Usually the wait has begun by now; when it has not, it finds the event already there.
        std::this_thread::sleep_for(20ms);
        const std::uint8_t byte = 0x5A;
        switch (c.What) {
        case Event::PeerWrites: ASSERT_TRUE(pair.Peer.WriteAll(&byte, 1)); break;
        case Event::Wake: pair.Own.Wake(); break;
        case Event::PeerHangsUp: pair.Peer.Shutdown(); break;
        case Event::Shutdown: pair.Own.Shutdown(); break;
        }
        const auto [input, took] = waited.get();
        if (c.Input >= 0)
            EXPECT_EQ(c.Input == 1, input);
        EXPECT_LT(took, kLongWait / 2);
        if (c.What == Event::Wake) {
            // A wake is not input: the transport stays usable, and bytes sent later are read.
            EXPECT_TRUE(pair.Own.IsOpen());
            ASSERT_TRUE(pair.Peer.WriteAll(&byte, 1));
        }
        std::uint8_t got = 0;
        EXPECT_EQ(c.ReadWorks || c.What == Event::Wake, pair.Own.ReadExactly(&got, 1));
        if (c.ReadWorks)
            EXPECT_EQ(byte, got);
    }
}

// A wake is used up by the wait it ends: the next wait waits again (no loop that spins on an old
// wake), and several wakes before one wait end only that one.
TEST(SocketTransportWait, WakeEndsOneWaitOnly)
{
    TransportPair pair;
    pair.Own.Wake();
    pair.Own.Wake();
    EXPECT_FALSE(pair.Own.WaitForInput(kLongWait));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pair.Own.WaitForInput(30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    EXPECT_TRUE(pair.Own.IsOpen());
}

} // namespace
