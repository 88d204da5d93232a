// The LAN address: which of the computer's addresses can serve, and the one the session offers
// on a computer whose first interface address is link-local.
#include "core/PeerSocket.h"
#include "session/LanAddress.h"
#include "session/ServerSession.h"
#include "session/SessionServices.h"
#include "support/Commands.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <string>
#include <thread>
#include <vector>

using TestSupport::RunCommand;

namespace {

std::uint32_t Address(const char* text)
{
    return ParsePeerAddress(text).value_or(0xFFFFFFFFu);
}

TEST(LanAddress, SkipsUnspecifiedLoopbackLinkLocalAndMulticast)
{
    struct Case {
        std::vector<const char*> addresses;
        const char* chosen; // null: none
    };
    const Case kCases[] = {
        {{"127.0.0.1", "127.0.1.1", "0.0.0.0", "169.254.3.4", "192.168.1.20"}, "192.168.1.20"},
        {{"169.254.0.1", "10.1.2.3"}, "10.1.2.3"},
        {{"169.253.0.1"}, "169.253.0.1"},
        {{"127.0.0.1", "127.0.1.1"}, nullptr},
        {{"10.1.2.3", "192.168.1.20"}, "10.1.2.3"},
        {{"224.0.0.1", "255.255.255.255", "0.1.2.3"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : kCases) {
        std::vector<std::uint32_t> addresses;
        std::string name;
        for (const char* text : c.addresses) {
            addresses.push_back(Address(text));
            name += std::string(text) + " ";
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(ChooseLanAddress(addresses), c.chosen ? Address(c.chosen) : 0u);
    }
}

TEST(LanAddress, AHostNameLookupThatHangsHoldsItsCallerOnlyForTheBound)
{
    // A resolver that answers only when the test lets it, as a name server that does not answer.
    struct CGate
    {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        int calls = 0;
    };
    auto gate = std::make_shared<CGate>();
    CBoundedLookup lookup([gate] {
        std::unique_lock<std::mutex> guard(gate->lock);
        ++gate->calls;
        gate->changed.notify_all();
        gate->changed.wait(guard, [&] { return gate->open; });
        return std::vector<std::uint32_t>{Address("10.9.8.7")};
    });
    const auto calls = [&] {
        std::lock_guard<std::mutex> guard(gate->lock);
        return gate->calls;
    };
    // The lookup object and the test hold the resolver; each lookup thread holds a copy of it.
    const long idle = gate.use_count();

    // The caller comes back with nothing while the lookup still hangs; a second caller waits for
    // that same lookup rather than starting another.
    EXPECT_TRUE(lookup.Run(std::chrono::milliseconds(50)).empty());
    EXPECT_TRUE(lookup.Run(std::chrono::milliseconds(50)).empty());
    EXPECT_EQ(gate.use_count(), idle + 1);
    {
        // The thread may not have come to the resolver yet.
        std::unique_lock<std::mutex> guard(gate->lock);
        EXPECT_TRUE(gate->changed.wait_for(guard, std::chrono::seconds(30), [&] { return gate->calls > 0; }));
    }
    EXPECT_EQ(calls(), 1);

    {
        std::lock_guard<std::mutex> guard(gate->lock);
        gate->open = true;
    }
    gate->changed.notify_all();
    EXPECT_EQ(lookup.Run(std::chrono::seconds(30)), std::vector<std::uint32_t>{Address("10.9.8.7")});
    // Once it ended, a later caller gets a fresh lookup.
    const int before = calls();
    EXPECT_EQ(lookup.Run(std::chrono::seconds(30)), std::vector<std::uint32_t>{Address("10.9.8.7")});
    EXPECT_EQ(calls(), before + 1);
}

TEST(LanAddress, AResolverSlowerThanEveryWaitStillGivesItsAnswerToALaterCaller)
{
    // A name server that answers only after the caller's bound: each lookup answers once the test
    // lets it, never by the clock.
    struct CResolver
    {
        std::mutex lock;
        std::condition_variable changed;
        int started = 0;
        int released = 0;
        int answered = 0;
    };
    auto resolver = std::make_shared<CResolver>();
    // Every lookup object and every lookup thread holds a copy of the resolver, and so of this: once
    // the threads have stored their answers and ended, the count is what the objects alone hold.
    auto running = std::make_shared<int>(0);
    constexpr auto kBound = std::chrono::milliseconds(50);
    const auto slow = [resolver, running] {
        std::unique_lock<std::mutex> guard(resolver->lock);
        const int own = ++resolver->started;
        resolver->changed.notify_all();
        resolver->changed.wait(guard, [&] { return resolver->released >= own; });
        ++resolver->answered;
        resolver->changed.notify_all();
        return std::vector<std::uint32_t>{Address("10.9.8.7")};
    };
    const auto waitFor = [&](auto done) {
        std::unique_lock<std::mutex> guard(resolver->lock);
        return resolver->changed.wait_for(guard, std::chrono::seconds(30), [&] { return done(*resolver); });
    };
    const auto started = [&](int count) { return waitFor([count](const CResolver& r) { return r.started == count; }); };
    const auto startedNow = [&] {
        std::lock_guard<std::mutex> guard(resolver->lock);
        return resolver->started;
    };
    // Lets the lookups answer, and waits until every thread has stored its answer and ended: then
    // `running` has the `idle` holders it had before the threads.
    const auto answerAll = [&](int count, long idle) {
        {
            std::lock_guard<std::mutex> guard(resolver->lock);
            resolver->released = count;
        }
        resolver->changed.notify_all();
        if (!waitFor([count](const CResolver& r) { return r.answered == count; }))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (running.use_count() > idle && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return running.use_count() == idle;
    };

    // The answer that came after the first caller gave up is the next caller's, and is not
    // looked up again.
    {
        CBoundedLookup lookup(slow, std::chrono::seconds(60));
        const long idle = running.use_count();
        EXPECT_TRUE(lookup.Run(kBound).empty());
        ASSERT_TRUE(started(1));
        ASSERT_TRUE(answerAll(1, idle));
        EXPECT_EQ(lookup.Run(std::chrono::seconds(30)), std::vector<std::uint32_t>{Address("10.9.8.7")});
        EXPECT_EQ(startedNow(), 1);
        // Handed out, it is not handed out again: the caller after looks afresh.
        EXPECT_TRUE(lookup.Run(kBound).empty());
        EXPECT_TRUE(started(2));
        ASSERT_TRUE(answerAll(2, idle));
    }

    // An answer older than the time it is kept is dropped; the caller looks afresh.
    CBoundedLookup briefly(slow, std::chrono::milliseconds(100));
    const long idle = running.use_count();
    EXPECT_TRUE(briefly.Run(kBound).empty());
    ASSERT_TRUE(started(3));
    ASSERT_TRUE(answerAll(3, idle));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(briefly.Run(kBound).empty());
    EXPECT_TRUE(started(4));
    ASSERT_TRUE(answerAll(4, idle));
}

// A computer whose only link has taken a link-local address before the one its network gave it
// (as when the network's address came late): the session must offer the second. The thread runs
// in a network namespace of its own (needs root, or skips), which goes with the thread.
TEST(LanAddress, TheSessionOffersNoLinkLocalAddress)
{
    CSessionServices& services = GetSessionServices();
    const auto previous = services.m_FindLanAddress;
    services.m_FindLanAddress = nullptr;
    wxStringInputStream empty(wxEmptyString);
    const wxFileConfig config(empty);
    bool made = false;
    std::int32_t offered = 0;
    std::thread([&] {
        const std::string ip = "/usr/sbin/ip";
        made = ::unshare(CLONE_NEWNET) == 0 &&
               RunCommand({ip, "link", "add", "talvera0", "type", "veth", "peer", "name", "talvera1"}) == 0 &&
               RunCommand({ip, "addr", "add", "169.254.9.9/16", "dev", "talvera0"}) == 0 &&
               RunCommand({ip, "addr", "add", "10.77.5.5/24", "dev", "talvera0"}) == 0;
        if (made)
            offered = LanAddressToUse(config);
    }).join();
    services.m_FindLanAddress = previous;
    if (!made)
        GTEST_SKIP() << "no network namespace of the test's own (not root?)";
    EXPECT_EQ(static_cast<std::uint32_t>(offered), Address("10.77.5.5"));
}

} // namespace
