#pragma once
// The plain POSIX sockets under the direct connections and the punch-port registration: outgoing
// connects of worker threads (optionally bound to a local address and port first, with
// SO_REUSEPORT to share the punch port with its listening socket) and the listening sockets of
// the listener. Every wait has a bound and can be cut short from another thread through a
// CPeerAbort, so that a thread waiting here can always be stopped at once; a connected
// descriptor is then handed to CSocketTransport, whose Shutdown breaks a blocked read.
//
// Addresses are IPv4 in network byte order (first octet in the lowest byte), as the contact
// records keep them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct PeerEndpoint
{
    std::uint32_t Address = 0;
    std::uint16_t Port = 0;
};

// Dotted text of an address, and back ("a.b.c.d" only; nothing for anything else).
std::string FormatPeerAddress(std::uint32_t address);
std::optional<std::uint32_t> ParsePeerAddress(const std::string& text);

// A raised flag with a descriptor that polls readable while raised. Raise from any thread.
class CPeerAbort
{
public:
    CPeerAbort();
    ~CPeerAbort();
    CPeerAbort(const CPeerAbort&) = delete;
    CPeerAbort& operator=(const CPeerAbort&) = delete;

    void Raise();
    void Reset();
    bool IsRaised() const { return m_Raised.load(); }
    int GetDescriptor() const { return m_Descriptor; }

private:
    int m_Descriptor;
    std::atomic<bool> m_Raised{false};
};

struct PeerConnectOptions
{
    std::uint32_t LocalAddress = 0; // 0: any
    std::uint16_t LocalPort = 0;    // 0: any
    bool ReusePort = false;         // share the local port with a listening socket (punch port)
    std::chrono::milliseconds Timeout{9000};
};

enum class EPeerConnectFailure
{
    None,
    // The local side could not be had: the bind failed, or the system refused the connect at once
    // because the pair of addresses is in use (the port's previous connection still winding down).
    LocalAddress,
    // Refused, unreachable, timed out or aborted.
    Remote
};

// A connected TCP descriptor in blocking mode (the caller owns it), or -1 when the connect failed,
// timed out or was aborted; `failure` (optional) tells which.
int ConnectPeerSocket(const PeerEndpoint& remote, const PeerConnectOptions& options, const CPeerAbort* abort,
                      EPeerConnectFailure* failure = nullptr);

// The remote address of a connected descriptor; 0 when unknown.
std::uint32_t GetPeerSocketRemoteAddress(int descriptor);

void ClosePeerSocket(int descriptor);

class CPeerListenSocket
{
public:
    CPeerListenSocket() = default;
    ~CPeerListenSocket();
    CPeerListenSocket(const CPeerListenSocket&) = delete;
    CPeerListenSocket& operator=(const CPeerListenSocket&) = delete;

    // Port 0: one the system chooses (GetPort tells which). `reusePort`: SO_REUSEPORT, so that
    // outgoing sockets can bind the same port (punch port).
    bool Listen(std::uint32_t address, std::uint16_t port, bool reusePort);
    // A waiting connection as a blocking descriptor, or -1 when none waits.
    int Accept();
    std::uint16_t GetPort() const { return m_Port; }
    int GetDescriptor() const { return m_Descriptor; }
    bool IsListening() const { return m_Descriptor >= 0; }
    void Close();

private:
    int m_Descriptor = -1;
    std::uint16_t m_Port = 0;
};

// The first IPv4 address of a host name or dotted text; 0 when it does not resolve.
std::uint32_t ResolveHostAddress(const std::string& host);
