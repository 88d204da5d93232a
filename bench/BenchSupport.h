#pragma once
// Shared by the benchmarks: a connected TCP pair over loopback, Nagle off (the framing acknowledges
// every block, so delayed small writes would measure the timer, not the code). The address is
// TALVERA_BENCH_ADDRESS when set (another loopback address, so that two benchmarks can run side by
// side), else 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

inline std::pair<int, int> LoopbackPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (const char* chosen = std::getenv("TALVERA_BENCH_ADDRESS"); chosen && *chosen) {
        if (::inet_pton(AF_INET, chosen, &address.sin_addr) != 1) {
            std::fprintf(stderr, "TALVERA_BENCH_ADDRESS is not an IPv4 address: %s\n", chosen);
            std::exit(2);
        }
    }
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    const int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return {client, server};
}
