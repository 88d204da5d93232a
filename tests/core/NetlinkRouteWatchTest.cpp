// The route watch against a real kernel, in a network namespace of the test's own: the test runs
// itself again under "unshare -rn" (a private user and network namespace, so no root is needed),
// and there makes a link, takes its default routes away and back, and pulls its carrier. Where
// namespaces may not be made, the test skips.
#include "core/NetlinkRouteWatch.h"
#include "support/Commands.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using TestSupport::RunCommand;

namespace {

constexpr char kInsideVariable[] = "TALVERA_ROUTE_WATCH_NAMESPACE";

std::string FindProgram(const std::string& name)
{
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        const std::string path = folder + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

bool Ip(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), FindProgram("ip"));
    return RunCommand(arguments) == 0;
}

// Inside the namespace: every change of the default route's state is read once, in order.
void FollowTheDefaultRoute()
{
    ASSERT_TRUE(Ip({"link", "set", "lo", "up"}));
    // A pair of virtual ends: taking the far end down takes the near end's carrier.
    ASSERT_TRUE(Ip({"link", "add", "near0", "type", "veth", "peer", "name", "far0"}));
    ASSERT_TRUE(Ip({"link", "set", "far0", "up"}));
    ASSERT_TRUE(Ip({"link", "set", "near0", "up"}));
    ASSERT_TRUE(Ip({"addr", "add", "10.211.0.2/24", "dev", "near0"}));

    std::vector<bool> readings;
    CNetlinkRouteWatch watch;
    ASSERT_TRUE(watch.Start([&readings](bool up) { readings.push_back(up); }));
    // The first wrong step ends the run: the steps after it would only wait out their bounds.
    const auto reached = [&readings](const std::vector<bool>& expected) {
        TestSupport::PumpUntil([&] { return readings.size() >= expected.size(); });
        return readings == expected;
    };
    const std::vector<std::string> first{"default", "via", "10.211.0.1", "dev", "near0", "metric", "100"};
    const std::vector<std::string> second{"default", "via", "10.211.0.3", "dev", "near0", "metric", "200"};
    const auto route = [](const char* verb, std::vector<std::string> which) {
        which.insert(which.begin(), {"route", verb});
        return Ip(which);
    };

    ASSERT_TRUE(reached({false})) << testing::PrintToString(readings);
    ASSERT_TRUE(route("add", first));
    ASSERT_TRUE(reached({false, true})) << testing::PrintToString(readings);
    ASSERT_TRUE(route("add", second));
    ASSERT_TRUE(route("del", first));
    // One default route is left: nothing changed.
    TestSupport::PumpFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(reached({false, true})) << testing::PrintToString(readings);
    ASSERT_TRUE(route("del", second));
    ASSERT_TRUE(reached({false, true, false})) << testing::PrintToString(readings);
    ASSERT_TRUE(route("add", first));
    ASSERT_TRUE(reached({false, true, false, true})) << testing::PrintToString(readings);
    // The route stays in the table, but with no carrier under it.
    ASSERT_TRUE(Ip({"link", "set", "far0", "down"}));
    ASSERT_TRUE(reached({false, true, false, true, false})) << testing::PrintToString(readings);
    ASSERT_TRUE(Ip({"link", "set", "far0", "up"}));
    ASSERT_TRUE(reached({false, true, false, true, false, true})) << testing::PrintToString(readings);

    watch.Stop();
    const std::size_t seen = readings.size();
    ASSERT_TRUE(route("del", first));
    TestSupport::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(readings.size(), seen);
}

} // namespace

TEST(NetlinkRouteWatch, FollowsTheLastDefaultRouteInAPrivateNetwork)
{
    if (std::getenv(kInsideVariable)) {
        FollowTheDefaultRoute();
        return;
    }
    const std::string unshare = FindProgram("unshare");
    if (unshare.empty() || FindProgram("ip").empty())
        GTEST_SKIP() << "unshare or ip is missing";
    if (RunCommand({unshare, "-rn", FindProgram("ip"), "link", "add", "probe0", "type", "veth", "peer", "name", "probe1"}) != 0)
        GTEST_SKIP() << "network namespaces with virtual links cannot be made here";

    char output[] = "/tmp/route-watch-XXXXXX";
    const int descriptor = ::mkstemp(output);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const int status =
        RunCommand({unshare, "-rn", self, std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                   output, {std::string(kInsideVariable) + "=1"});
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(output);
    EXPECT_EQ(status, 0) << text;
}
