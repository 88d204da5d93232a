#include "peer/IdentityKeyExchange.h"

#include "core/CryptoKeys.h"
#include "peer/SocketTransport.h"
#include "support/EventPump.h"
#include "FramingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The contact's stored key is main-thread state: without an answer about it the exchange does
// not run, because a received key could not be compared with what the user stored.
TEST(IdentityKeyExchangeService, FailsWithoutTheMainThreadsAnswerAboutTheStoredKey)
{
    struct Case
    {
        const char* Name;
        bool PumpEvents;  // the main thread answers (the account is unknown) or stays silent
        bool ThroughLink; // the connection's main-thread call, which reports a stop
    };
    const Case kCases[] = {{"unknown account", true, false},
                           {"silent main thread", false, false},
                           {"connection stopped", false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const auto sockets = FramingTest::SocketPair();
        CSocketTransport own(sockets.first, true, std::chrono::milliseconds(2000));
        CSocketTransport peer(sockets.second, true, std::chrono::milliseconds(2000));
        CCryptoKeys account;
        CCryptoKeys connection;
        connection.SetSessionKey("first handshake key");
        CIdentityExchangeContext context{own, connection, account, false, 987654, 42, 0, 1, 2, {}, {}};
        if (c.ThroughLink)
            context.CallOnMainThread = [](std::function<void()>) { return false; };
        CIdentityKeyExchangeService service(std::chrono::milliseconds(c.PumpEvents ? 5000 : 50));
        EXPECT_FALSE(service.HoldsIdentityKeys(account));

        std::atomic<bool> finished{false};
        bool result = true;
        std::thread worker([&] {
            result = service.Exchange(context, true, true);
            finished = true;
        });
        if (c.PumpEvents)
            TestSupport::PumpUntil([&] { return finished.load(); }, std::chrono::seconds(10));
        worker.join();
        // Whatever the main thread was asked is answered now, before the objects go.
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        EXPECT_FALSE(result);
        EXPECT_EQ(context.KeyStatus, PEER_KEY_NONE);
        EXPECT_FALSE(peer.WaitForInput(std::chrono::milliseconds(0)));
        EXPECT_EQ(connection.GetSessionKey(), "first handshake key");
    }
}

} // namespace
