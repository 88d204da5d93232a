#pragma once
// A router for the port mapper (GetDirectConnectionServices().m_MakePortMappingGateway): found or
// not, accepting each protocol's mapping or not, and writing down what it was asked. The log is
// shared with the test and locked, since the mapper calls from its own thread.
#include "peer/PortMapping.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

struct GatewayLog
{
    std::mutex Lock;
    int Discoveries = 0;
    std::vector<std::string> Added;
    std::vector<std::string> Removed;
    std::vector<std::string> Clients; // "<internal client> <description> <port>" of every add asked
};

class CFakePortMappingGateway : public CPortMappingGateway
{
public:
    CFakePortMappingGateway(GatewayLog& log, bool found, bool tcp, bool udp)
        : m_Log(log), m_Found(found), m_Tcp(tcp), m_Udp(udp)
    {
    }

    bool Discover() override
    {
        std::lock_guard<std::mutex> lock(m_Log.Lock);
        ++m_Log.Discoveries;
        return m_Found;
    }

    bool AddMapping(std::uint16_t port, const std::string& protocol, const std::string& client,
                    const std::string& description) override
    {
        std::lock_guard<std::mutex> lock(m_Log.Lock);
        m_Log.Clients.push_back(client + " " + description + " " + std::to_string(port));
        const bool accepted = protocol == "TCP" ? m_Tcp : m_Udp;
        if (accepted)
            m_Log.Added.push_back(protocol);
        return accepted;
    }

    bool RemoveMapping(std::uint16_t, const std::string& protocol) override
    {
        std::lock_guard<std::mutex> lock(m_Log.Lock);
        m_Log.Removed.push_back(protocol);
        return true;
    }

private:
    GatewayLog& m_Log;
    bool m_Found, m_Tcp, m_Udp;
};

} // namespace TestSupport
