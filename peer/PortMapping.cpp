/*
 * Asks the local router to forward the peer port over TCP and UDP, and withdraws the forwarding
 * later. StartPortMapping gathers the addresses into a request, Start queues it, and Run executes
 * the jobs one by one on the worker thread, where DoAdd and DoRemove drive a gateway object. The
 * gateway and the two mapping slots belong to that thread; the queue and the flags are shared
 * under m_Lock. Log lines go back to the main thread through CallAfter.
 */
#include "peer/PortMapping.h"

#include "core/PeerSocket.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/LanAddress.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <wx/app.h>

namespace {

class CMiniUpnpGateway : public CPortMappingGateway
{
public:
    ~CMiniUpnpGateway() override
    {
        if (m_HaveUrls)
            FreeUPNPUrls(&m_Urls);
    }

    // Blocks while the library waits up to two seconds for replies, so it belongs on the worker
    // thread. DoAdd makes a new gateway for each attempt, so m_Urls is filled once per object.
    bool Discover() override
    {
        int error = 0;
        UPNPDev* devices = upnpDiscover(2000, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        if (!devices)
            return false;
        char lanAddress[64] = {};
        const int found = UPNP_GetValidIGD(devices, &m_Urls, &m_Data, lanAddress, sizeof lanAddress);
        freeUPNPDevlist(devices);
        // Covers every non-zero answer, not just the two accepted below: the library has then
        // filled m_Urls, and the destructor must free it even when Discover returns false.
        m_HaveUrls = found != 0;
        // 1: a connected gateway; 2: a gateway that says it is not connected, still worth asking.
        return found == 1 || found == 2;
    }

    bool AddMapping(std::uint16_t port, const std::string& protocol, const std::string& internalClient,
                    const std::string& description) override
    {
        if (!m_HaveUrls)
            return false;
        const std::string text = std::to_string(port);
        // The port is passed twice, as external and as internal port. The null remote host admits
        // any sender, and a lease of 0 asks for a mapping that does not expire.
        return UPNP_AddPortMapping(m_Urls.controlURL, m_Data.first.servicetype, text.c_str(), text.c_str(),
                                   internalClient.c_str(), description.c_str(), protocol.c_str(), nullptr, "0") == 0;
    }

    bool RemoveMapping(std::uint16_t port, const std::string& protocol) override
    {
        if (!m_HaveUrls)
            return false;
        const std::string text = std::to_string(port);
        return UPNP_DeletePortMapping(m_Urls.controlURL, m_Data.first.servicetype, text.c_str(), protocol.c_str(),
                                      nullptr) == 0;
    }

private:
    UPNPUrls m_Urls{};
    IGDdatas m_Data{};
    bool m_HaveUrls = false;
};

std::string TrimmedText(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::unique_ptr<CPortMappingGateway> MakeUpnpGateway()
{
    return std::make_unique<CMiniUpnpGateway>();
}

std::vector<std::string> PortMappingResult::Texts(int result)
{
    if (result == 0)
        return {"UPnP: TCP and UDP successfully configured on the router"};
    // Must come before the bit tests: -1 has all bits set and would read as both rules having
    // failed.
    if (result == NoGateway)
        return {"UPnP: Could not locate the Internet Gateway Device, or no UPnP router found"};
    std::vector<std::string> texts;
    if (result & TcpFailed)
        texts.push_back("UPnP: Could not add TCP forwarding rule to router");
    if (result & UdpFailed)
        texts.push_back("UPnP: Could not add UDP forwarding rule to router");
    return texts;
}

int AddUPnPPortMappings(CPortMappingGateway& gateway, const std::string& internalClient, std::uint16_t port,
                        std::optional<UPnPPortMapping>& tcp, std::optional<UPnPPortMapping>& udp)
{
    tcp.reset();
    udp.reset();
    if (!gateway.Discover())
        return PortMappingResult::NoGateway;
    int result = 0;
    for (auto* slot : {&tcp, &udp}) {
        UPnPPortMapping mapping;
        mapping.Port = port;
        mapping.InternalClient = internalClient;
        mapping.Protocol = slot == &tcp ? "TCP" : "UDP";
        mapping.Mapped = gateway.AddMapping(port, mapping.Protocol, internalClient, mapping.Description);
        // One refusal does not end the loop. With TCP refused and UDP accepted the result is 1,
        // tcp stays empty and udp keeps what DoRemove needs later; two refusals give 1 | 2 = 3.
        if (mapping.Mapped)
            *slot = mapping;
        else
            result |= slot == &tcp ? PortMappingResult::TcpFailed : PortMappingResult::UdpFailed;
    }
    return result;
}

CPortMapper& CPortMapper::Get()
{
    // Never destroyed: a discovery in flight at exit may outlive every destructor (see Stop).
    static CPortMapper* mapper = new CPortMapper;
    return *mapper;
}

CPortMapper::CPortMapper() : m_Thread(&CPortMapper::Run, this)
{
}

CPortMapper::~CPortMapper()
{
    Stop();
}

void CPortMapper::Stop()
{
    bool busy = false;
    {
        // The worker needs this lock to take a job, so when busy is false here no further job can
        // start and the join below is short.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop = true;
        busy = m_Busy;
    }
    m_Changed.notify_all();
    if (!m_Thread.joinable())
        return;
    // A gateway discovery cannot be interrupted and takes seconds; the program does not wait for
    // it. The thread ends after its job, and the mapper is never freed under it.
    if (busy)
        m_Thread.detach();
    else
        m_Thread.join();
}

void CPortMapper::Post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Jobs.push_back(std::move(job));
    }
    m_Changed.notify_all();
}

void CPortMapper::Start(const CPortMappingRequest& request)
{
    Post([this, request] { DoAdd(request); });
}

void CPortMapper::RemoveAll()
{
    Post([this] { DoRemove(); });
}

bool CPortMapper::WaitUntilIdle(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, wait, [this] { return m_Jobs.empty() && !m_Busy; });
}

bool CPortMapper::IsMapped(const std::string& protocol) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return protocol == "TCP" ? m_TcpMapped : m_UdpMapped;
}

void CPortMapper::Run()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
        m_Changed.wait(lock, [this] { return m_Stop || !m_Jobs.empty(); });
        // Tested before the queue is touched, so jobs still waiting at a stop are dropped.
        if (m_Stop)
            return;
        std::function<void()> job = std::move(m_Jobs.front());
        m_Jobs.pop_front();
        // Set under the same lock that popped the job; otherwise WaitUntilIdle could find the
        // queue empty and report idle while the job runs. The lock is then released so that Post,
        // Stop and IsMapped do not wait for the router.
        m_Busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_Busy = false;
        // Copies for IsMapped, which may run on another thread and must not read the slots
        // themselves.
        m_TcpMapped = m_Tcp.has_value();
        m_UdpMapped = m_Udp.has_value();
        m_Changed.notify_all();
    }
}

void CPortMapper::DoAdd(const CPortMappingRequest& request)
{
    const std::string& internalClient = request.InternalClient;
    const std::string known = TrimmedText(request.KnownWorldAddress);
    // The lookup comes last because resolving a host name may wait on the network. An external
    // address of 0 skips it and goes on to the mapping attempt.
    if (!known.empty() && request.ExternalAddress != 0 && ResolveHostAddress(known) == request.ExternalAddress) {
        TracePeer("UPnP not used: the world address " + known + " is known to be forwarded");
        return;
    }
    // Carries the account id instead of a pointer, because the account may be gone by the time the
    // main thread runs this.
    if (wxTheApp)
        wxTheApp->CallAfter([accountId = request.AccountId, internalClient] {
            if (CClientCore* account = FindClientCore(accountId))
                LogPeerEvent(account, nullptr, "UPnP: Attempting to configure UPnP router",
                             wxString::FromUTF8(internalClient), true);
        });
    // Has to happen before m_Gateway is replaced: old mappings are deleted through the gateway
    // that made them.
    DoRemove();
    const auto& make = GetDirectConnectionServices().m_MakePortMappingGateway;
    m_Gateway = make ? make() : MakeUpnpGateway();
    int result = PortMappingResult::NoGateway;
    if (m_Gateway)
        result = AddUPnPPortMappings(*m_Gateway, internalClient, request.Port, m_Tcp, m_Udp);
    const std::vector<std::string> texts = PortMappingResult::Texts(result);
    if (wxTheApp)
        wxTheApp->CallAfter([texts, internalClient] {
            for (const std::string& text : texts)
                LogPeerEvent(nullptr, nullptr, wxString::FromUTF8(text), wxString::FromUTF8(internalClient), true);
        });
}

void CPortMapper::DoRemove()
{
    // The router's answers are ignored and the slots are cleared either way, so a second call in a
    // row does nothing.
    if (m_Gateway) {
        for (auto* slot : {&m_Tcp, &m_Udp})
            if (*slot && (*slot)->Mapped)
                m_Gateway->RemoveMapping((*slot)->Port, (*slot)->Protocol);
    }
    m_Tcp.reset();
    m_Udp.reset();
    m_Gateway.reset();
}

void StopPortMapping()
{
    CPortMapper::Get().Stop();
}

// Reads everything it needs from the account here, on the caller's thread; the worker gets a copy
// of the request and never touches the account object.
void StartPortMapping(CClientCore& account, const std::string& knownWorldAddress)
{
    std::uint32_t address = static_cast<std::uint32_t>(account.GetLanAddress());
    if (address == 0)
        address = FindLanAddress();
    CPortMappingRequest request;
    request.InternalClient = FormatPeerAddress(address);
    request.Port = GetPeerNetworkSettings().PeerPort;
    request.KnownWorldAddress = knownWorldAddress;
    request.ExternalAddress = static_cast<std::uint32_t>(account.GetExternalAddress());
    request.AccountId = account.GetUserId();
    CPortMapper::Get().Start(request);
}
