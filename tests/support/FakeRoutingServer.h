#pragma once
// A routing server for tests: accepts connections on loopback, keeps the first 36 bytes each one
// sends (the registration) and answers them with a chosen byte, or not at all. Connections stay
// open until the client closes them or DropAll. Its own thread; stops when destroyed.
#include "support/LoopbackListener.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace TestSupport {

class CFakeRoutingServer {
public:
    static constexpr size_t RegistrationSize = 36;

    CFakeRoutingServer() = default;
    ~CFakeRoutingServer();
    CFakeRoutingServer(const CFakeRoutingServer&) = delete;
    CFakeRoutingServer& operator=(const CFakeRoutingServer&) = delete;

    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t GetPort() const { return m_Connections.GetPort(); }

    // The byte that answers a whole registration (1 to begin with); none: no answer.
    void SetAnswer(std::optional<uint8_t> answer);
    // Closes every open connection.
    void DropAll();

    // The registrations received, in order of arrival.
    std::vector<std::vector<uint8_t>> GetRegistrations() const;
    // Connections accepted so far, and those still open.
    int CountConnections() const;
    int CountOpen() const;

private:
    struct Client {
        int Fd = -1;
        std::vector<uint8_t> Input;
        bool Registered = false;
    };
    void Receive(Client& client);

    mutable std::mutex m_Mutex;
    std::vector<std::vector<uint8_t>> m_Registrations;
    std::optional<uint8_t> m_Answer = 1;
    int m_ConnectionCount = 0;
    CPolledConnections<Client> m_Connections;
};

} // namespace TestSupport
