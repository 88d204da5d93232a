#include "session/LanAddress.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

void AddUnique(std::vector<std::uint32_t>& addresses, std::uint32_t address)
{
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
        addresses.push_back(address);
}

std::vector<std::uint32_t> ListInterfaceAddresses()
{
    std::vector<std::uint32_t> addresses;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
            if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
                AddUnique(addresses, reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        ::freeifaddrs(interfaces);
    }
    return addresses;
}

std::vector<std::uint32_t> ListHostNameAddresses()
{
    std::vector<std::uint32_t> addresses;
    char name[128] = {};
    if (::gethostname(name, sizeof name - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name, nullptr, &hints, &found) == 0) {
            int count = 0;
            for (const addrinfo* entry = found; entry && count < 12; entry = entry->ai_next, ++count)
                AddUnique(addresses, reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            ::freeaddrinfo(found);
        }
    }
    return addresses;
}

} // namespace

std::uint32_t ChooseLanAddress(const std::vector<std::uint32_t>& addresses)
{
    for (std::uint32_t address : addresses) {
        const std::uint32_t first = address & 0xFF;
        const std::uint32_t second = (address >> 8) & 0xFF;
        if (first == 0 || first == 127 || first >= 224 || (first == 169 && second == 254))
            continue;
        return address;
    }
    return 0;
}

std::uint32_t FindLanAddress(std::chrono::milliseconds bound)
{
    // The host name is looked up only when the interfaces offer nothing: the lookup may ask a
    // name server, which may take its time-outs to answer.
    if (const std::uint32_t address = ChooseLanAddress(ListInterfaceAddresses()))
        return address;
    // One for the program: the login, Server Setup and port mapping run on the main thread.
    static CBoundedLookup hostName(&ListHostNameAddresses);
    return ChooseLanAddress(hostName.Run(bound));
}

struct CBoundedLookup::CShared
{
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::chrono::steady_clock::time_point m_FinishedAt;
    std::vector<std::uint32_t> m_Answer;
};

CBoundedLookup::CBoundedLookup(Resolver resolver, std::chrono::milliseconds keep)
    : m_Resolver(std::move(resolver)), m_Keep(keep)
{
}

std::vector<std::uint32_t> CBoundedLookup::Run(std::chrono::milliseconds bound)
{
    if (m_Running) {
        // An answer that came after its caller stopped waiting, and not long ago, is this
        // caller's; one that is older may no longer hold.
        bool finished = false;
        std::optional<std::vector<std::uint32_t>> unclaimed;
        {
            std::lock_guard<std::mutex> guard(m_Running->m_Lock);
            finished = m_Running->m_Finished;
            if (finished && std::chrono::steady_clock::now() - m_Running->m_FinishedAt <= m_Keep)
                unclaimed = m_Running->m_Answer;
        }
        // Let go only once its lock is no longer held: the last owner frees the lock with it.
        if (finished)
            m_Running.reset();
        if (unclaimed)
            return *unclaimed;
    }
    if (!m_Running) {
        auto shared = std::make_shared<CShared>();
        try {
            std::thread([shared, resolver = m_Resolver] {
                std::vector<std::uint32_t> answer = resolver ? resolver() : std::vector<std::uint32_t>();
                std::lock_guard<std::mutex> guard(shared->m_Lock);
                shared->m_Answer = std::move(answer);
                shared->m_FinishedAt = std::chrono::steady_clock::now();
                shared->m_Finished = true;
                shared->m_Done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            return {};
        }
        m_Running = std::move(shared);
    }
    std::vector<std::uint32_t> answer;
    {
        std::unique_lock<std::mutex> guard(m_Running->m_Lock);
        if (!m_Running->m_Done.wait_for(guard, bound, [this] { return m_Running->m_Finished; }))
            return {};
        answer = m_Running->m_Answer;
    }
    // Handed out: the next caller looks afresh.
    m_Running.reset();
    return answer;
}
