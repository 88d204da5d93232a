#pragma once
// The UDP socket of a voice call, on the operating system's datagram sockets.
//
// Threads: the call's two worker threads send and receive through one socket while the main
// thread may close it. A Close from any thread wakes a Receive that waits, at once (an eventfd
// that stays readable once written); the descriptor itself is closed only when no thread is
// inside a call on it, so no thread ever uses a number that the system has handed out again.
// The object's own lock is held only for a few instructions, never across a send or a wait.
//
// No SO_REUSEADDR: on Linux two UDP sockets could then share the call's port, and the busy
// port (another copy of the program in a call) would never show.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct CUdpAddress
{
    std::uint32_t m_Address = 0; // IPv4, network byte order
    std::uint16_t m_Port = 0;    // host byte order
};

class CUdpSocket
{
public:
    static constexpr std::chrono::milliseconds DefaultReceiveTimeout{10000};

    // Binds to the local address (network order; 0: every interface) and port (0: any free one);
    // datagrams go to the peer address (network order) at the port each send names. When the
    // bind fails the object holds no socket: every send and receive returns -1.
    CUdpSocket(std::uint32_t peerAddress, std::uint32_t localAddress, std::uint16_t localPort);
    virtual ~CUdpSocket();
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;

    // -1 without a socket; else the system's result (bytes sent, or -1 with errno set).
    int Send(const void* data, std::size_t length, std::uint16_t port);
    int SendTo(const void* data, std::size_t length, const CUdpAddress& to);
    // Waits until a datagram arrives, at most the receive time-out (0: no wait), and receives it
    // (cut to the capacity). -1 when nothing came, on an error and once the socket is closed;
    // else the datagram's length, and `from` (when given) names its sender.
    int Receive(void* buffer, std::size_t capacity, CUdpAddress* from = nullptr);
    // The same with a wait of its own, leaving the socket's time-out alone.
    int ReceiveWithin(void* buffer, std::size_t capacity, std::chrono::milliseconds wait, CUdpAddress* from = nullptr);
    // False when the socket is already closed or never opened. A port above 0 first gets the
    // 4-byte goodbye datagram (all zero) at the peer address.
    bool Close(std::uint16_t goodbyePort = 0);

    void SetReceiveTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds GetReceiveTimeout() const;
    bool IsOpen() const;
    // The port the socket was bound to; 0 when the bind failed.
    std::uint16_t GetLocalPort() const { return m_LocalPort; }
    std::uint32_t GetPeerAddress() const { return m_PeerAddress; }

private:
    // The descriptor for one call on it (-1: none), counted until Leave.
    int Enter(int* wake = nullptr);
    void Leave();
    void CloseDescriptors();

    mutable std::mutex m_Lock;
    int m_Fd = -1;
    int m_WakeFd = -1;
    int m_Inside = 0;
    bool m_Closed = false;
    std::chrono::milliseconds m_ReceiveTimeout{DefaultReceiveTimeout};
    const std::uint32_t m_PeerAddress;
    std::uint16_t m_LocalPort = 0;
};
