#pragma once
// Two network namespaces of the test's own, linked by a virtual cable: 10.77.0.1 in the first,
// 10.77.0.2 in the second. Two copies of the program on one machine each want TCP and UDP port
// 4137 on every address; in a namespace of its own each has them. Making them needs the right to
// make namespaces and links (root, or a user namespace that allows it); without it, Make is false
// and the test skips. Each namespace lives as long as a "sleep" that holds it; the destructor
// ends both, and with them the namespaces and the link.
#include "support/Commands.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace AppTest {

class CPrivateNetworks
{
public:
    CPrivateNetworks() = default;
    CPrivateNetworks(const CPrivateNetworks&) = delete;
    CPrivateNetworks& operator=(const CPrivateNetworks&) = delete;
    ~CPrivateNetworks()
    {
        for (pid_t holder : m_Holders)
            if (holder > 0) {
                ::kill(holder, SIGKILL);
                ::waitpid(holder, nullptr, 0);
            }
    }

    bool Make()
    {
        for (pid_t& holder : m_Holders) {
            holder = TestSupport::StartCommand({"/usr/bin/unshare", "-n", "sleep", "3600"});
            if (holder <= 0 || !WaitForOwnNamespace(holder))
                return false;
        }
        const std::string second = std::to_string(m_Holders[1]);
        return Run(Inside(0, {"/usr/sbin/ip", "link", "add", "talvera0", "type", "veth", "peer", "name", "talvera1",
                              "netns", second})) &&
               Configure(0) && Configure(1);
    }

    static std::string Address(int network) { return "10.77.0." + std::to_string(network + 1); }

    // The command line that runs `command` inside the network.
    std::vector<std::string> Inside(int network, std::vector<std::string> command) const
    {
        std::vector<std::string> line{"/usr/bin/nsenter", "--net=" + NamespacePath(network), "--"};
        line.insert(line.end(), command.begin(), command.end());
        return line;
    }

    // Runs `work` with the calling thread inside the network: the sockets it opens belong there.
    bool RunInside(int network, const std::function<void()>& work) const
    {
        const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int inside = ::open(NamespacePath(network).c_str(), O_RDONLY | O_CLOEXEC);
        const bool entered = own >= 0 && inside >= 0 && ::setns(inside, CLONE_NEWNET) == 0;
        if (entered) {
            work();
            ::setns(own, CLONE_NEWNET);
        }
        for (int fd : {own, inside})
            if (fd >= 0)
                ::close(fd);
        return entered;
    }

private:
    std::string NamespacePath(int network) const
    {
        return "/proc/" + std::to_string(m_Holders[static_cast<std::size_t>(network)]) + "/ns/net";
    }

    bool Configure(int network)
    {
        const std::string name = "talvera" + std::to_string(network);
        return Run(Inside(network, {"/usr/sbin/ip", "addr", "add", Address(network) + "/24", "dev", name})) &&
               Run(Inside(network, {"/usr/sbin/ip", "link", "set", name, "up"})) &&
               Run(Inside(network, {"/usr/sbin/ip", "link", "set", "lo", "up"}));
    }

    // The holder has left the test's namespace (unshare is done before it runs sleep). The bound
    // is generous: on a busy machine the holder may take long to get that far.
    static bool WaitForOwnNamespace(pid_t holder)
    {
        char own[64] = {};
        if (::readlink("/proc/self/ns/net", own, sizeof own - 1) < 0)
            return false;
        const std::string path = "/proc/" + std::to_string(holder) + "/ns/net";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            char theirs[64] = {};
            if (::readlink(path.c_str(), theirs, sizeof theirs - 1) > 0 && std::string(theirs) != own)
                return true;
            int status = 0;
            if (::waitpid(holder, &status, WNOHANG) == holder)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static bool Run(const std::vector<std::string>& command) { return TestSupport::RunCommand(command) == 0; }

    std::array<pid_t, 2> m_Holders{-1, -1};
};

} // namespace AppTest
