// The route watch against a real kernel, in a network namespace of the test's own: the test runs
// itself again under "unshare -rn" (a private user and network namespace, so no root is needed),
// and there makes a link, takes its default routes away and back, and pulls its carrier. Where
// namespaces may not be made, the test skips.
#include "core/NetlinkRouteWatch.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr char kInsideVariable[] = "TALVERA_ROUTE_WATCH_NAMESPACE";
constexpr auto kChildBound = std::chrono::seconds(120);

std::string FindProgram(const std::string& name)
{
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        const std::string path = folder + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// Runs the command with its output in `output` (nothing kept when empty) and `extra` added to
// the environment; its exit status, or -1 when it could not start or outlived the bound (it is
// killed then).
int RunCommand(const std::vector<std::string>& command, const std::string& output = std::string(),
        const std::string& extra = std::string())
{
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.push_back(*variable);
    if (!extra.empty())
        environment.push_back(const_cast<char*>(extra.c_str()));
    environment.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string sink = output.empty() ? "/dev/null" : output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, sink.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + kChildBound;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const int status = RunCommand({unshare, "-rn", self,
                            std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                           output, std::string(kInsideVariable) + "=1");
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(output);
    EXPECT_EQ(status, 0) << text;
}
