// The punch-port registration's own thread against a push service that answers slowly: the
// whole exchange has one bound, however the service spreads its bytes.
#include "core/PeerSocket.h"
#include "session/PunchRegistration.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(PunchRegistrationTest, AServiceThatTricklesItsBytesCannotOutlastTheTimeout)
{
    // The hello comes shortly before the timeout and the answer never: a deadline restarted by
    // each chunk would wait a whole timeout more.
    constexpr auto kTimeout = 2000ms;
    constexpr auto kHelloAfter = 1600ms;
    CPeerListenSocket service;
    ASSERT_TRUE(service.Listen(ParsePeerAddress("127.0.0.1").value_or(0), 0, false));

    std::mutex lock;
    std::condition_variable changed;
    std::optional<CPunchRegistration::CResult> result;
    Clock::time_point finished;
    CPunchRegistrationRequest request;
    request.m_Server = {ParsePeerAddress("127.0.0.1").value_or(0), service.GetPort()};
    request.m_Registration.m_ListenerMode = true;
    request.m_Timeout = kTimeout;
    CPunchRegistration registration(request, [&](const CPunchRegistration::CResult& outcome) {
        std::lock_guard<std::mutex> guard(lock);
        result = outcome;
        finished = Clock::now();
        changed.notify_all();
    });

    int taken = -1;
    const auto acceptBound = Clock::now() + 10s;
    while ((taken = service.Accept()) < 0 && Clock::now() < acceptBound) {
        pollfd waiting{service.GetDescriptor(), POLLIN, 0};
        ::poll(&waiting, 1, 100);
    }
    ASSERT_GE(taken, 0);
    const Clock::time_point accepted = Clock::now();
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_until(guard, accepted + kHelloAfter, [&] { return result.has_value(); });
    }
    const std::uint8_t hello = 1;
    ::send(taken, &hello, 1, MSG_NOSIGNAL);

    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, kTimeout * 5, [&] { return result.has_value(); }));
    EXPECT_EQ(result->m_Outcome, CPunchRegistration::EOutcome::Failed);
    // Ended by the first deadline (2 s after the accept), not by one counted again from the hello
    // (3.6 s): the bound lies halfway, room for a busy machine either way.
    EXPECT_LT(finished - accepted, kTimeout + kHelloAfter / 2);
    guard.unlock();
    ClosePeerSocket(taken);
}

} // namespace
