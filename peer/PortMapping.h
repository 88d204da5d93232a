#pragma once
// Router port mappings of the peer port (4137, TCP and UDP) through UPnP, so that contacts
// behind other routers can reach this client. A user who knows that the router forwards already
// names the world address it has ("UPnPWorldIP"); while the server sees the client at that
// address, the router is left alone. Before an attempt the account's event log says
// "UPnP: Attempting to configure UPnP router" with the LAN address as detail.
//
// The router is reached through a CPortMappingGateway (the miniupnpc client here, a fake in
// tests). All router work runs on the mapper's own thread: the main thread only hands it jobs
// (add after login, remove when the listener goes), so it never waits on the network. The
// outcome of an add goes to every event-log window with the LAN address as detail:
//   0 → "UPnP: TCP and UDP successfully configured on the router"
//  -1 → "UPnP: Could not locate the Internet Gateway Device, or no UPnP router found"
//  bit 1 → "UPnP: Could not add TCP forwarding rule to router"
//  bit 2 → "UPnP: Could not add UDP forwarding rule to router" (both lines when both failed)
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CClientCore;

class CPortMappingGateway
{
public:
    virtual ~CPortMappingGateway() = default;
    // Finds the router; false when there is none.
    virtual bool Discover() = 0;
    // External and internal port are the same.
    virtual bool AddMapping(std::uint16_t port, const std::string& protocol, const std::string& internalClient,
                            const std::string& description) = 0;
    virtual bool RemoveMapping(std::uint16_t port, const std::string& protocol) = 0;
};

// The UPnP client of the operating system's side (miniupnpc).
std::unique_ptr<CPortMappingGateway> MakeUpnpGateway();

struct UPnPPortMapping
{
    bool Mapped = false;
    std::uint16_t Port = 4137;
    std::string InternalClient; // the LAN address, dotted
    std::string Description = "Talvera";
    std::string Protocol;       // "TCP" or "UDP"
};

namespace PortMappingResult {
constexpr int NoGateway = -1;
constexpr int TcpFailed = 1;
constexpr int UdpFailed = 2;
// The event-log lines of a result.
std::vector<std::string> Texts(int result);
} // namespace PortMappingResult

// One mapping job after a login.
struct CPortMappingRequest
{
    std::string InternalClient; // the LAN address, dotted
    std::uint16_t Port = 4137;
    // An address or host name; empty: always map. It is resolved on the mapper's thread.
    std::string KnownWorldAddress;
    std::uint32_t ExternalAddress = 0; // what the server saw, network order; 0: unknown
    std::int32_t AccountId = 0;        // whose event log says that an attempt starts
};

// Adds both mappings; what was mapped is kept in the slots (a failed one is cleared).
int AddUPnPPortMappings(CPortMappingGateway& gateway, const std::string& internalClient, std::uint16_t port,
                        std::optional<UPnPPortMapping>& tcp, std::optional<UPnPPortMapping>& udp);

class CPortMapper
{
public:
    static CPortMapper& Get();
    CPortMapper();
    ~CPortMapper();
    CPortMapper(const CPortMapper&) = delete;
    CPortMapper& operator=(const CPortMapper&) = delete;

    // Main thread: asks for both mappings for the LAN address, unless the router is known to
    // forward already.
    void Start(const CPortMappingRequest& request);
    // Main thread: asks for the removal of whatever was mapped.
    void RemoveAll();
    // At exit: ends the worker thread without waiting for a job in flight; later jobs are dropped.
    void Stop();
    // Tests: waits until every job handed over so far is done.
    bool WaitUntilIdle(std::chrono::milliseconds wait);
    bool IsMapped(const std::string& protocol) const;

private:
    void Run();
    void Post(std::function<void()> job);
    void DoAdd(const CPortMappingRequest& request);
    void DoRemove();

    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Jobs;
    bool m_Busy = false;
    bool m_Stop = false;
    std::thread m_Thread;
    // Worker thread only, except the flags read under m_Lock.
    std::unique_ptr<CPortMappingGateway> m_Gateway;
    std::optional<UPnPPortMapping> m_Tcp;
    std::optional<UPnPPortMapping> m_Udp;
    bool m_TcpMapped = false;
    bool m_UdpMapped = false;
};

// At exit: stops the port-mapping thread without waiting for a gateway discovery in flight.
void StopPortMapping();
// After a login with UPnP on: maps the peer port for the account's LAN address unless the
// server sees the account at the known world address (see CPortMappingRequest).
void StartPortMapping(CClientCore& account, const std::string& knownWorldAddress);
