// The call's UDP socket: sending and receiving on loopback, the goodbye of a close, a port that
// is taken, and a close from another thread while a receive waits.
#include "voice/UdpSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Each test opens real CUdpSocket objects on loopback with port 0, so the system picks a free
// port, and GetLocalPort then tells the other side where to send. Send and Receive give a byte
// count on success and a negative result once the socket is closed or a wait runs out. The first
// three tests use one thread and read a goodbye back through a peer, while the last two close a
// socket that other threads are using. The helper gives the loopback address in network byte
// order, the form a received m_Address is compared in.
std::uint32_t Loopback()
{
    return htonl(INADDR_LOOPBACK);
}

TEST(UdpSocketTest, DatagramsCarryTheirSender)
{
    CUdpSocket receiver(Loopback(), Loopback(), 0);
    CUdpSocket sender(Loopback(), Loopback(), 0);
    ASSERT_TRUE(receiver.IsOpen() && sender.IsOpen());
    ASSERT_NE(receiver.GetLocalPort(), 0);
    const char text[] = "signal";
    // The size includes the terminating zero, so seven bytes travel and the receiver can compare
    // its buffer as a string.
    EXPECT_EQ(sender.Send(text, sizeof text, receiver.GetLocalPort()), static_cast<int>(sizeof text));
    char buffer[64] = {};
    CUdpAddress from;
    receiver.SetReceiveTimeout(5s);
    ASSERT_EQ(receiver.Receive(buffer, sizeof buffer, &from), static_cast<int>(sizeof text));
    EXPECT_STREQ(buffer, "signal");
    EXPECT_EQ(from.m_Address, Loopback());
    EXPECT_EQ(from.m_Port, sender.GetLocalPort());
    // Nothing more: a zero wait returns at once.
    receiver.SetReceiveTimeout(0ms);
    EXPECT_EQ(receiver.Receive(buffer, sizeof buffer), -1);
}

TEST(UdpSocketTest, CloseSaysGoodbyeOnceAndOnlyOnce)
{
    CUdpSocket peer(Loopback(), Loopback(), 0);
    CUdpSocket socket(Loopback(), Loopback(), 0);
    // The argument is the port the goodbye goes to; here the peer's, which is read further down.
    ASSERT_TRUE(socket.Close(peer.GetLocalPort()));
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_FALSE(socket.Close(peer.GetLocalPort()));
    EXPECT_EQ(socket.Send("x", 1, peer.GetLocalPort()), -1);
    char buffer[16];
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer), -1);

    std::vector<std::vector<std::uint8_t>> received;
    // Each Receive in the loop waits up to this long, so the loop ends 300 ms after the last
    // datagram and a second goodbye would still be caught.
    peer.SetReceiveTimeout(300ms);
    std::uint8_t datagram[16];
    for (int n; (n = peer.Receive(datagram, sizeof datagram)) >= 0;)
        received.emplace_back(datagram, datagram + n);
    EXPECT_EQ(received, (std::vector<std::vector<std::uint8_t>>{{0, 0, 0, 0}}));

    // A close without a port is silent.
    CUdpSocket quiet(Loopback(), Loopback(), 0);
    EXPECT_TRUE(quiet.Close());
    EXPECT_EQ(peer.Receive(datagram, sizeof datagram), -1);
}

TEST(UdpSocketTest, ATakenPortLeavesTheSocketEmpty)
{
    CUdpSocket first(Loopback(), Loopback(), 0);
    ASSERT_TRUE(first.IsOpen());
    // Address 0 binds every interface and so collides with the loopback port as well.
    for (const std::uint32_t local : {Loopback(), 0u}) {
        CUdpSocket second(Loopback(), local, first.GetLocalPort());
        EXPECT_FALSE(second.IsOpen());
        EXPECT_EQ(second.GetLocalPort(), 0);
        EXPECT_EQ(second.Send("x", 1, first.GetLocalPort()), -1);
        char buffer[8];
        EXPECT_EQ(second.Receive(buffer, sizeof buffer), -1);
        EXPECT_FALSE(second.Close(first.GetLocalPort()));
    }
}

TEST(UdpSocketTest, CloseWakesAWaitingReceiveAtOnce)
{
    CUdpSocket socket(Loopback(), Loopback(), 0);
    // Far above the ten second limit checked at the end, so a Receive that merely timed out would
    // fail the test.
    socket.SetReceiveTimeout(60s);
    std::atomic<bool> returned{false};
    // A plain int is enough because it is read only after join.
    int result = 0;
    std::thread receiver([&] {
        char buffer[16];
        result = socket.Receive(buffer, sizeof buffer);
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_TRUE(socket.Close());
    receiver.join();
    EXPECT_EQ(result, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 10s);
}

// Senders and receivers keep using the socket while it closes; under the sanitizers nothing may
// touch a descriptor after it was closed.
TEST(UdpSocketTest, ClosingWhileThreadsSendAndReceive)
{
    for (int round = 0; round < 20; ++round) {
        CUdpSocket socket(Loopback(), Loopback(), 0);
        socket.SetReceiveTimeout(20s);
        // The socket sends to itself, which keeps its own receiver busy without a second socket.
        const std::uint16_t own = socket.GetLocalPort();
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&] {
                while (!stop && socket.Send("datagram", 8, own) >= 0) {
                }
            });
        threads.emplace_back([&] {
            char buffer[32];
            // No stop flag here: the loop ends only when Receive fails after the close.
            while (socket.Receive(buffer, sizeof buffer) >= 0) {
            }
        });
        std::this_thread::sleep_for(2ms);
        EXPECT_TRUE(socket.Close(own));
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
    }
}

} // namespace
