// Peer framing throughput over loopback TCP, beside two baselines measured in the same run:
//  - plain: the same written bytes through a bare loopback socket (no framing, no acknowledgement);
//  - plain, acked: the same, each message answered by one byte (the round trip of an acknowledgement);
//  - floor: zlib level 9 plus Blowfish-CFB on one core, both ends (deflate, encipher, decipher,
//    inflate) of the same 16 KB blocks, which no framing can avoid;
//  - xml: writing and parsing the message on one core.
// Framing: XML write, blocks, zlib 9, Blowfish-CFB, acknowledgements, XML parse, one message at a
// time from one endpoint to the other, for each message loop.
//
// Usage: framing_bench [scale]   (scale < 1 shortens the run, e.g. 0.1 for a smoke run)
#include "bench/BenchSupport.h"
#include "core/CryptoKeys.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/BlockCodec.h"
#include "peer/DuplexMessageLoop.h"
#include "peer/MessageLoop.h"
#include "peer/PeerMessageCodec.h"
#include "peer/PeerSendQueue.h"
#include "peer/SocketTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Chat-like text: words of letters with blanks and some punctuation, not a repeating pattern.
std::string Text(std::size_t size, unsigned seed)
{
    static const char* words[] = {"the", "message", "was", "sent", "to", "you", "and", "me", "over", "a", "direct",
        "connection", "with", "some", "text", "in", "it", "hello,", "thanks!", "see", "later", "file", "voice", "board"};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words[random() % (sizeof words / sizeof *words)];
        text += (random() % 11 == 0) ? ". " : " ";
        if (random() % 7 == 0)
            text += std::to_string(random() % 1000) + " ";
    }
    text.resize(size);
    return text;
}

std::unique_ptr<CXmlNode> Message(const std::string& text)
{
    CXmlMessage message("ConvMsg", "BuddyID", "42");
    message.AddIntChild("Number", 17);
    message.AddTextChild("Msg", text);
    return message.ReleaseElement();
}

class CCountingHost : public CMessageLoopHost
{
public:
    void OnMessageReceived(std::unique_ptr<CXmlDocument> message) override
    {
        if (message && message->IsOk()) {
            std::lock_guard<std::mutex> lock(m_Lock);
            ++m_Count;
            m_Changed.notify_all();
        }
    }
    void OnTrace(const std::string& text) override
    {
        if (text.find("Closing") != std::string::npos)
            std::fprintf(stderr, "trace: %s\n", text.c_str());
    }
    bool WaitFor(long count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::minutes(10), [&] { return m_Count >= count; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    long m_Count = 0;
};

struct Endpoint
{
    Endpoint(int socket, bool duplex, bool outgoing, CCryptoKeys& keys)
        : Transport(socket)
    {
        PeerLoopSettings settings;
        settings.ContactId = 42;
        settings.Outgoing = outgoing;
        if (duplex) {
            settings.IdleWait = CDuplexMessageLoop::DefaultIdleWait;
            Loop = std::make_unique<CDuplexMessageLoop>(Transport, keys, Queue, Host, settings);
        } else {
            settings.IdleWait = CMessageLoop::DefaultIdleWait;
            Loop = std::make_unique<CMessageLoop>(Transport, keys, Queue, Host, settings);
        }
        Thread = std::thread([this] { Loop->Run(); });
    }
    ~Endpoint()
    {
        Loop->RequestStop();
        Thread.join();
    }
    CSocketTransport Transport;
    CPeerSendQueue Queue;
    CCountingHost Host;
    std::unique_ptr<CPeerMessageLoop> Loop;
    std::thread Thread;
};

// Seconds for `count` messages from one endpoint to the other.
double RunFraming(bool duplex, const CXmlNode& prototype, long count, CCryptoKeys& keysA, CCryptoKeys& keysB)
{
    std::vector<std::unique_ptr<CXmlNode>> messages;
    messages.reserve(count);
    for (long i = 0; i < count; ++i)
        messages.push_back(std::make_unique<CXmlNode>(prototype));
    const auto sockets = LoopbackPair();
    Endpoint sender(sockets.first, duplex, true, keysA);
    Endpoint receiver(sockets.second, duplex, false, keysB);
    const auto start = Clock::now();
    for (auto& message : messages)
        sender.Queue.Append(std::move(message));
    if (!receiver.Host.WaitFor(count)) {
        std::fprintf(stderr, "framing run did not finish\n");
        std::exit(1);
    }
    return Seconds(Clock::now() - start);
}

bool SendAll(int socket, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ReceiveAll(int socket, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::recv(socket, data, size, 0);
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Seconds for `count` messages of `size` bytes through a bare loopback socket, each answered by one
// byte before the next goes: the round trip that any acknowledged framing pays per message.
double RunPlainAcknowledged(std::size_t size, long count)
{
    const auto sockets = LoopbackPair();
    std::string bytes(size, 'x');
    const auto start = Clock::now();
    std::thread reader([&] {
        std::vector<char> buffer(size);
        for (long i = 0; i < count; ++i)
            if (!ReceiveAll(sockets.second, buffer.data(), size) || !SendAll(sockets.second, "\x01", 1))
                return;
    });
    char answer = 0;
    for (long i = 0; i < count; ++i)
        if (!SendAll(sockets.first, bytes.data(), size) || !ReceiveAll(sockets.first, &answer, 1))
            break;
    reader.join();
    const double seconds = Seconds(Clock::now() - start);
    ::close(sockets.first);
    ::close(sockets.second);
    return seconds;
}

// Seconds to write and to parse the message `count` times on this one thread.
std::pair<double, double> RunXml(const CXmlNode& prototype, long count)
{
    double write = 0;
    double parse = 0;
    for (long i = 0; i < count; ++i) {
        auto copy = std::make_unique<CXmlNode>(prototype);
        const auto t0 = Clock::now();
        auto bytes = SerialisePeerMessage(std::move(copy), true);
        const auto t1 = Clock::now();
        auto document = ParsePeerMessage(*bytes, 42);
        const auto t2 = Clock::now();
        if (!document) {
            std::fprintf(stderr, "parse failed\n");
            std::exit(1);
        }
        write += Seconds(t1 - t0);
        parse += Seconds(t2 - t1);
    }
    return {write, parse};
}

// Seconds for `count` writes of `size` bytes through a bare loopback socket.
double RunPlain(std::size_t size, long count)
{
    const auto sockets = LoopbackPair();
    const std::string bytes(size, 'x');
    const auto start = Clock::now();
    std::thread writer([&] {
        for (long i = 0; i < count; ++i) {
            std::size_t done = 0;
            while (done < size) {
                const ssize_t sent = ::send(sockets.first, bytes.data() + done, size - done, MSG_NOSIGNAL);
                if (sent <= 0)
                    return;
                done += static_cast<std::size_t>(sent);
            }
        }
    });
    std::vector<char> buffer(1 << 20);
    std::size_t left = size * static_cast<std::size_t>(count);
    while (left > 0) {
        const ssize_t got = ::recv(sockets.second, buffer.data(), std::min(buffer.size(), left), 0);
        if (got <= 0)
            break;
        left -= static_cast<std::size_t>(got);
    }
    writer.join();
    const double seconds = Seconds(Clock::now() - start);
    ::close(sockets.first);
    ::close(sockets.second);
    return seconds;
}

struct Floor
{
    double encode = 0; // deflate + encipher
    double both = 0;   // and decipher + inflate
};

// zlib 9 + Blowfish-CFB of the written form, block by block, on this one thread.
Floor RunFloor(const std::string& written, long count, CCryptoKeys& keys)
{
    CBlockCodec sender(keys);
    CBlockCodec receiver(keys);
    std::vector<std::uint8_t> stored(PeerFraming::StoredBound(PeerFraming::BlockSize));
    std::vector<std::uint8_t> plain(PeerFraming::BlockSize);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(written.data());
    Floor floor;
    for (long i = 0; i < count; ++i) {
        for (std::size_t offset = 0; offset < written.size(); offset += PeerFraming::BlockSize) {
            const std::size_t n = std::min(PeerFraming::BlockSize, written.size() - offset);
            const auto t0 = Clock::now();
            const std::size_t m = sender.Encode(bytes + offset, n, stored.data());
            const auto t1 = Clock::now();
            if (m == 0 || !receiver.Decode(stored.data(), m, plain.data(), n)) {
                std::fprintf(stderr, "codec failed\n");
                std::exit(1);
            }
            const auto t2 = Clock::now();
            floor.encode += Seconds(t1 - t0);
            floor.both += Seconds(t2 - t0);
        }
    }
    return floor;
}

} // namespace

int main(int argc, char** argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    CCryptoKeys keysA;
    CCryptoKeys keysB;
    keysA.SetSessionKey(std::string("0123456789abcdef"));
    keysB.SetSessionKey(std::string("0123456789abcdef"));

    struct Case
    {
        const char* name;
        std::size_t textBytes;
        long count;
    };
    const Case cases[] = {
        {"40 B text", 40, 20000},
        {"16 KB", 16384, 3000},
        {"1 MB", 1 << 20, 60},
    };

    std::printf("%-10s %8s %6s | %-20s %9s %8s | %9s %11s | %7s %9s\n", "message", "written", "count", "path", "msg/s",
        "MB/s", "seconds", "µs/message", "/floor", "/floor+xml");
    for (const auto& item : cases) {
        const long count = std::max<long>(1, static_cast<long>(item.count * scale));
        const auto prototype = Message(Text(item.textBytes, 7));
        const std::string written = *SerialisePeerMessage(std::make_unique<CXmlNode>(*prototype), true);
        const double megabytes = static_cast<double>(written.size()) * count / 1e6;

        const Floor floor = RunFloor(written, count, keysA);
        const auto xml = RunXml(*prototype, count);
        const double plain = RunPlain(written.size(), count);
        const double plainAcknowledged = RunPlainAcknowledged(written.size(), count);
        const double turn = RunFraming(false, *prototype, count, keysA, keysB);
        const double duplex = RunFraming(true, *prototype, count, keysA, keysB);

        auto row = [&](const char* path, double seconds, bool ratio) {
            std::printf("%-10s %8zu %6ld | %-20s %9.0f %8.1f | %9.3f %11.1f | ", item.name, written.size(), count,
                path, count / seconds, megabytes / seconds, seconds, 1e6 * seconds / count);
            if (ratio)
                std::printf("%7.2f %9.2f\n", seconds / floor.both, seconds / (floor.both + xml.first + xml.second));
            else
                std::printf("\n");
        };
        row("plain socket", plain, false);
        row("plain socket, acked", plainAcknowledged, false);
        row("floor: zlib9+bf enc", floor.encode, false);
        row("floor: enc+dec", floor.both, false);
        row("xml write", xml.first, false);
        row("xml parse", xml.second, false);
        row("framing turn-taking", turn, true);
        row("framing duplex", duplex, true);
        std::fflush(stdout);
    }
    return 0;
}
