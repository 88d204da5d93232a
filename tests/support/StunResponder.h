#pragma once
// A STUN server on a loopback address for the voice tests: it answers each Binding Request with
// a Binding Response of the request's transaction id whose MAPPED-ADDRESS is the address and port
// the request came from (what a server sees of a client without a router in between). It can be
// told to send datagrams of its own before the answer, or to stay silent. Messages are built here
// by hand, apart from the client's code. Plain POSIX, its own thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

class CStunResponder {
public:
    CStunResponder() = default;
    ~CStunResponder();
    CStunResponder(const CStunResponder&) = delete;
    CStunResponder& operator=(const CStunResponder&) = delete;

    // Binds the address at the port (0: an ephemeral one) and starts answering.
    bool Start(const std::string& address = "127.0.0.1", uint16_t port = 0);
    void Stop();
    uint16_t GetPort() const { return m_Port; }
    // "127.0.0.1:<port>", the text a user would put into "STUNServer".
    std::string GetServerText() const;

    // Sent to the requester, in order, before the answer (each once per request).
    void SetPrelude(std::vector<std::vector<uint8_t>> datagrams);
    // Off: requests are recorded and nothing at all is sent back.
    void SetAnswering(bool answering);
    std::vector<std::vector<uint8_t>> GetRequests() const;

    // A Binding Response (or any type) with one MAPPED-ADDRESS of the address (network order).
    static std::vector<uint8_t> BuildResponse(uint16_t type, const std::array<uint8_t, 16>& id, uint32_t address,
                                              uint16_t port);

private:
    void Run();

    int m_Fd = -1;
    uint16_t m_Port = 0;
    std::string m_Address;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    mutable std::mutex m_Lock;
    std::vector<std::vector<uint8_t>> m_Prelude;
    bool m_Answering = true;
    std::vector<std::vector<uint8_t>> m_Requests;
};

} // namespace TestSupport
