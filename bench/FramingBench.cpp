// The message path over loopback TCP, beside baselines measured in the same run on the same bytes.
//
// Messages carry chat-like text made here (a vocabulary of a few thousand words drawn as often as
// words in chat are, lines of varied length, punctuation, numbers, links, some non-ASCII), written
// both ways a connection can write them: ISO-8859-1 and UTF-8.
//  - floor: zlib level 9 plus Blowfish-CFB on one core, both ends (deflate, encipher, decipher,
//    inflate) of the very blocks the path sends for that encoding, which no framing can avoid;
//  - xml write / xml parse: the message's own writer and reader on one core;
//  - plain socket: the written bytes through a bare loopback socket, no framing.
// Framing (throughput): XML write, blocks, zlib 9, Blowfish-CFB, acknowledgements, XML parse, the
// messages queued at once from one endpoint to the other, for each message loop.
// Round trip: one message at a time, from its queueing until the receiver has it and the sender has
// read its last acknowledgement, beside its floor: a plain echo of the same bytes over a bare
// loopback socket plus the message's own deflate, encipher, decipher and inflate on one core;
// the next message queued by the sending loop's host ("round trip") or handed over by another thread
// ("handed over", as the program's main thread does).
// Parsing: the reader alone on whole messages of 16 KB, 1 MB and 4 MB of text, and on 1 MB of short
// lines and of entity references (the ways the parser splits text most) and of one attribute value.
// Every figure is the best of five rounds in which the rows of a section take turns.
//
// Usage: framing_bench [scale [section]]   (scale < 1 shortens the run, e.g. 0.1 for a smoke run;
// section: throughput, roundtrip or parse to run only that one). TALVERA_BENCH_ADDRESS: the loopback
// address to use (default 127.0.0.1).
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
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// ---- the corpus ----

class CChatCorpus
{
public:
    explicit CChatCorpus(unsigned seed)
        : m_Random(seed)
    {
        // The commonest words of chat first; made-up words of one to four syllables after them.
        static const char* common[] = {"I", "you", "the", "to", "a", "it", "and", "is", "that", "in", "of", "me",
            "my", "so", "do", "we", "not", "for", "this", "have", "be", "on", "what", "just", "no", "was", "are",
            "but", "with", "can", "yes", "ok", "lol", "now", "get", "know", "if", "all", "at", "like", "will",
            "go", "up", "out", "how", "there", "one", "good", "think", "see", "your", "when", "time", "they",
            "about", "then", "want", "would", "got", "here", "thanks", "sure", "yeah", "hey", "right", "well"};
        for (const char* word : common)
            m_Words.push_back(word);
        static const char* onsets[] = {"b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t",
            "v", "w", "y", "z", "br", "ch", "cl", "dr", "fl", "gr", "pl", "pr", "sh", "sl", "st", "th", "tr", ""};
        static const char* vowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ee", "oo", "ou", "y", "ie"};
        static const char* codas[] = {"", "", "", "n", "r", "s", "t", "l", "nd", "st", "ck", "ng", "m", "x", "rt"};
        while (m_Words.size() < 6000) {
            const int syllables = 1 + static_cast<int>(Draw(10) / 4 + Draw(3) / 2);
            std::string word;
            for (int i = 0; i < syllables; ++i)
                word += std::string(Pick(onsets)) + Pick(vowels) + Pick(codas);
            m_Words.push_back(word);
        }
        // Zipf: the word of rank r is drawn with weight 1 / (r + 1).
        double sum = 0;
        for (std::size_t rank = 0; rank < m_Words.size(); ++rank)
            m_Cumulative.push_back(sum += 1.0 / static_cast<double>(rank + 1));
    }

    // Lines joined by the program's line break (0x0B, written as CR LF); UTF-8, cut at a
    // character boundary.
    std::string Text(std::size_t size)
    {
        std::string text;
        text.reserve(size + 256);
        while (text.size() < size) {
            if (!text.empty())
                text += '\x0B';
            text += Line();
        }
        std::size_t cut = size;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        return text;
    }

private:
    std::uint32_t Draw(std::uint32_t bound) { return static_cast<std::uint32_t>(m_Random() % bound); }
    template <std::size_t N> const char* Pick(const char* (&items)[N]) { return items[Draw(N)]; }

    std::string Word()
    {
        const double target = std::uniform_real_distribution<double>(0, m_Cumulative.back())(m_Random);
        const auto rank = std::lower_bound(m_Cumulative.begin(), m_Cumulative.end(), target) - m_Cumulative.begin();
        std::string word = m_Words[static_cast<std::size_t>(rank)];
        if (Draw(60) == 0) {
            // Accented Latin-1 letters.
            static const char* accented[] = {"\xC3\xA9", "\xC3\xA8", "\xC3\xBC", "\xC3\xB6", "\xC3\xA4", "\xC3\xB1",
                "\xC3\xA7", "\xC3\xA0"};
            const std::size_t at = word.find_first_of("aeiou");
            if (at != std::string::npos)
                word.replace(at, 1, Pick(accented));
        }
        return word;
    }

    std::string Line()
    {
        std::string line;
        const int words = 1 + static_cast<int>(std::min<std::uint32_t>(40, Draw(6) + Draw(6) + Draw(8) * Draw(3)));
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                line += Draw(25) == 0 ? ", " : " ";
            std::string word = Word();
            if (i == 0 && Draw(3) == 0 && word[0] >= 'a' && word[0] <= 'z')
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            line += word;
            switch (Draw(90)) {
            case 0: line += " " + std::to_string(Draw(2000)); break;
            case 1: line += " " + std::to_string(Draw(24)) + ":" + std::to_string(10 + Draw(50)); break;
            case 2: line += " http://www." + Word() + ".com/" + Word() + "?id=" + std::to_string(Draw(99999)); break;
            case 3: line += " & " + Word(); break;
            case 4: line += " \"" + Word() + "\""; break;
            case 5: line += " <3"; break;
            default: break;
            }
        }
        static const char* endings[] = {"", "", "", ".", ".", "!", "?", "??", " :)", " :-(", "...", " ;)"};
        line += Pick(endings);
        if (Draw(150) == 0) {
            // Beyond Latin-1: ISO-8859-1 carries these as character references.
            static const char* others[] = {" \xE2\x82\xAC" "5", " \xE2\x80\x94 ok", " \xE2\x80\x9Cquoted\xE2\x80\x9D",
                " \xF0\x9F\x98\x80", " \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"};
            line += Pick(others);
        }
        return line;
    }

    std::mt19937 m_Random;
    std::vector<std::string> m_Words;
    std::vector<double> m_Cumulative;
};

std::unique_ptr<CXmlNode> Message(const std::string& text)
{
    CXmlMessage message("ConvMsg", "BuddyID", "42");
    message.AddIntChild("Number", 17);
    message.AddTextChild("Msg", text);
    return message.ReleaseElement();
}

std::string Written(const CXmlNode& message, bool utf8)
{
    auto bytes = SerialisePeerMessage(std::make_unique<CXmlNode>(message), utf8);
    if (!bytes) {
        std::fprintf(stderr, "the message cannot be written\n");
        std::exit(1);
    }
    return *bytes;
}

// ---- endpoints ----

class CCountingHost : public CMessageLoopHost
{
public:
    void OnMessageReceived(std::unique_ptr<CXmlDocument> message) override
    {
        if (message && message->IsOk())
            Count(m_Received);
    }
    void OnMessageConfirmed() override
    {
        if (m_OnConfirmed)
            m_OnConfirmed();
        Count(m_Confirmed);
    }
    // Runs on the loop's thread after each confirmation.
    void SetOnConfirmed(std::function<void()> handler) { m_OnConfirmed = std::move(handler); }
    void OnTrace(const std::string& text) override
    {
        if (text.find("Closing") != std::string::npos)
            std::fprintf(stderr, "trace: %s\n", text.c_str());
    }
    bool WaitForReceived(long count) { return WaitFor(m_Received, count); }
    bool WaitForConfirmed(long count) { return WaitFor(m_Confirmed, count); }

private:
    // Only the count waited for wakes the waiting thread: a wake per message would put the
    // bench's own thread switches into the figures.
    void Count(long& counter)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (++counter == m_Target)
            m_Changed.notify_all();
    }
    bool WaitFor(long& counter, long count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Target = count;
        const bool reached = m_Changed.wait_for(lock, std::chrono::minutes(10), [&] { return counter >= count; });
        m_Target = -1;
        return reached;
    }

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    long m_Received = 0;
    long m_Confirmed = 0;
    long m_Target = -1;
    std::function<void()> m_OnConfirmed;
};

struct Endpoint
{
    Endpoint(int socket, bool duplex, bool outgoing, bool utf8, CCryptoKeys& keys)
        : Transport(socket)
    {
        PeerLoopSettings settings;
        settings.ContactId = 42;
        settings.Outgoing = outgoing;
        settings.Utf8 = utf8;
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

void Abort(const char* what)
{
    std::fprintf(stderr, "%s did not finish\n", what);
    std::exit(1);
}

// Seconds for `count` messages queued at once, from one endpoint to the other.
double RunFraming(bool duplex, bool utf8, const CXmlNode& prototype, long count, CCryptoKeys& keysA,
    CCryptoKeys& keysB)
{
    std::vector<std::unique_ptr<CXmlNode>> messages;
    messages.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i)
        messages.push_back(std::make_unique<CXmlNode>(prototype));
    const auto sockets = LoopbackPair();
    Endpoint sender(sockets.first, duplex, true, utf8, keysA);
    Endpoint receiver(sockets.second, duplex, false, utf8, keysB);
    const auto start = Clock::now();
    for (auto& message : messages)
        sender.Queue.Append(std::move(message));
    if (!receiver.Host.WaitForReceived(count))
        Abort("framing run");
    return Seconds(Clock::now() - start);
}

// Seconds for `count` messages one at a time: each is queued when the last acknowledgement of the
// one before it has been read, by the sending loop's host on the loop's own thread (the round trip
// of the wire), or by another thread that waits for the confirmation (as the program's main thread
// hands messages over) when `fromOtherThread` is set.
double RunRoundTrips(bool duplex, bool utf8, const CXmlNode& prototype, long count, bool fromOtherThread,
    CCryptoKeys& keysA, CCryptoKeys& keysB)
{
    std::vector<std::unique_ptr<CXmlNode>> messages;
    for (long i = 0; i < count; ++i)
        messages.push_back(std::make_unique<CXmlNode>(prototype));
    const auto sockets = LoopbackPair();
    Endpoint sender(sockets.first, duplex, true, utf8, keysA);
    Endpoint receiver(sockets.second, duplex, false, utf8, keysB);
    std::size_t next = 1;
    if (!fromOtherThread) {
        sender.Host.SetOnConfirmed([&] {
            if (next < messages.size())
                sender.Queue.Append(std::move(messages[next++]));
        });
    }
    const auto start = Clock::now();
    sender.Queue.Append(std::move(messages[0]));
    for (long i = 1; fromOtherThread && i < count; ++i) {
        if (!sender.Host.WaitForConfirmed(i))
            Abort("round trip");
        sender.Queue.Append(std::move(messages[static_cast<std::size_t>(i)]));
    }
    if (!sender.Host.WaitForConfirmed(count) || !receiver.Host.WaitForReceived(count))
        Abort("round trip");
    return Seconds(Clock::now() - start);
}

// ---- baselines ----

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

// Seconds for `count` messages of `size` bytes through a bare loopback socket, each echoed whole by
// the other end before the next goes.
double RunPlainEcho(std::size_t size, long count)
{
    const auto sockets = LoopbackPair();
    std::string bytes(size, 'x');
    const auto start = Clock::now();
    std::thread echo([&] {
        std::vector<char> buffer(size);
        for (long i = 0; i < count; ++i)
            if (!ReceiveAll(sockets.second, buffer.data(), size) || !SendAll(sockets.second, buffer.data(), size))
                return;
    });
    for (long i = 0; i < count; ++i)
        if (!SendAll(sockets.first, bytes.data(), size) || !ReceiveAll(sockets.first, &bytes[0], size))
            break;
    echo.join();
    const double seconds = Seconds(Clock::now() - start);
    ::close(sockets.first);
    ::close(sockets.second);
    return seconds;
}

// Seconds for `count` writes of `size` bytes through a bare loopback socket.
double RunPlain(std::size_t size, long count)
{
    const auto sockets = LoopbackPair();
    const std::string bytes(size, 'x');
    const auto start = Clock::now();
    std::thread writer([&] {
        for (long i = 0; i < count; ++i)
            if (!SendAll(sockets.first, bytes.data(), size))
                return;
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

// Seconds to write and to parse the message `count` times on this one thread.
std::pair<double, double> RunXml(const CXmlNode& prototype, bool utf8, long count)
{
    double write = 0;
    double parse = 0;
    for (long i = 0; i < count; ++i) {
        auto copy = std::make_unique<CXmlNode>(prototype);
        const auto t0 = Clock::now();
        auto bytes = SerialisePeerMessage(std::move(copy), utf8);
        const auto t1 = Clock::now();
        auto document = ParsePeerMessage(*bytes, 42);
        const auto t2 = Clock::now();
        if (!document)
            Abort("parse");
        write += Seconds(t1 - t0);
        parse += Seconds(t2 - t1);
    }
    return {write, parse};
}

// Seconds to parse `bytes` `count` times.
double RunParse(const std::string& bytes, long count)
{
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i)
        if (!ParsePeerMessage(bytes, 42))
            Abort("parse");
    return Seconds(Clock::now() - start);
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
            if (m == 0 || !receiver.Decode(stored.data(), m, plain.data(), n))
                Abort("codec");
            const auto t2 = Clock::now();
            floor.encode += Seconds(t1 - t0);
            floor.both += Seconds(t2 - t0);
        }
    }
    return floor;
}

// ---- printing ----

void Header(const char* title, const char* secondRatio = "/floor+xml")
{
    std::printf("\n%s\n%-10s %-10s %8s %6s | %-20s %9s %8s | %9s %11s | %7s %9s\n", title, "message", "encoding",
        "written", "count", "path", "msg/s", "MB/s", "seconds", "µs/message", "ratio", secondRatio);
}

struct Row
{
    const char* message;
    const char* encoding;
    std::size_t written;
    long count;

    // `ratio` > 0 is printed in the ratio column (against the row's own baseline).
    void Print(const char* path, double seconds, double ratio = 0, double ratioWithXml = 0) const
    {
        const double megabytes = static_cast<double>(written) * static_cast<double>(count) / 1e6;
        std::printf("%-10s %-10s %8zu %6ld | %-20s %9.0f %8.1f | %9.3f %11.1f | ", message, encoding, written, count,
            path, static_cast<double>(count) / seconds, megabytes / seconds, seconds,
            1e6 * seconds / static_cast<double>(count));
        if (ratio > 0)
            std::printf("%7.2f", ratio);
        if (ratioWithXml > 0)
            std::printf(" %9.2f", ratioWithXml);
        std::printf("\n");
        std::fflush(stdout);
    }
};

std::string ShortLines(std::size_t size)
{
    std::string text;
    std::mt19937 random(5);
    while (text.size() < size)
        text += std::string(1 + random() % 12, static_cast<char>('a' + random() % 26)) + "\n";
    return text;
}

std::string EntityReferences(std::size_t size)
{
    static const char* references[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#233;", "&#x20AC;", "x"};
    std::string text;
    std::mt19937 random(9);
    while (text.size() < size)
        text += references[random() % (sizeof references / sizeof *references)];
    return text;
}

// Each figure is the best of this many rounds, the rows of one size taking turns round by round:
// on a shared machine the least disturbed run is the closest to the code's own cost, and taking
// turns exposes every row to the same disturbances.
constexpr int kRounds = 5;

double Least(double a, double b)
{
    return a == 0 ? b : std::min(a, b);
}

} // namespace

int main(int argc, char** argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto runs = [&only](const char* section) { return only.empty() || only == section; };
    const auto scaled = [scale](long count) { return std::max<long>(1, std::lround(static_cast<double>(count) * scale)); };
    CCryptoKeys keysA;
    CCryptoKeys keysB;
    keysA.SetSessionKey(std::string("0123456789abcdef"));
    keysB.SetSessionKey(std::string("0123456789abcdef"));
    CChatCorpus corpus(7);
    const struct Encoding
    {
        const char* name;
        bool utf8;
    } encodings[] = {{"ISO-8859-1", false}, {"UTF-8", true}};
    struct Size
    {
        const char* name;
        std::size_t textBytes;
        long count;
    };

    // Throughput against the floor.
    const Size sizes[] = {{"16 KB", 16384, 1000}, {"1 MB", 1 << 20, 20}};
    if (runs("throughput")) {
        // Untimed first: threads, sockets, codecs and the allocator settle.
        {
            const auto warmUp = Message(CChatCorpus(1).Text(16384));
            for (bool duplex : {false, true})
                RunFraming(duplex, false, *warmUp, scaled(200), keysA, keysB);
        }
        Header("Throughput: ratio = seconds / floor (enc+dec of the same bytes)");
        for (const Size& size : sizes) {
            const auto prototype = Message(corpus.Text(size.textBytes));
            const long count = scaled(size.count);
            for (const Encoding& encoding : encodings) {
                const std::string written = Written(*prototype, encoding.utf8);
                const Row row{size.name, encoding.name, written.size(), count};
                Floor floor;
                double write = 0, parse = 0, plain = 0, turn = 0, duplex = 0;
                for (int round = 0; round < kRounds; ++round) {
                    const Floor once = RunFloor(written, count, keysA);
                    floor.encode = Least(floor.encode, once.encode);
                    floor.both = Least(floor.both, once.both);
                    const auto xml = RunXml(*prototype, encoding.utf8, count);
                    write = Least(write, xml.first);
                    parse = Least(parse, xml.second);
                    plain = Least(plain, RunPlain(written.size(), count));
                    turn = Least(turn, RunFraming(false, encoding.utf8, *prototype, count, keysA, keysB));
                    duplex = Least(duplex, RunFraming(true, encoding.utf8, *prototype, count, keysA, keysB));
                }
                const double withXml = floor.both + write + parse;
                row.Print("plain socket", plain);
                row.Print("floor: zlib9+bf enc", floor.encode);
                row.Print("floor: enc+dec", floor.both);
                row.Print("xml write", write);
                row.Print("xml parse", parse);
                row.Print("framing turn-taking", turn, turn / floor.both, turn / withXml);
                row.Print("framing duplex", duplex, duplex / floor.both, duplex / withXml);
            }
        }
    }

    // One message at a time against a plain echo plus what the message itself must cost.
    if (runs("roundtrip")) {
        Header("Round trip, one 40-byte message at a time: ratio = seconds / floor (plain echo of the same bytes "
               "+ the message's own deflate, encipher, decipher, inflate)",
            "/echo");
        const auto prototype = Message(corpus.Text(40));
        const long count = scaled(10000);
        for (const Encoding& encoding : encodings) {
            const std::string written = Written(*prototype, encoding.utf8);
            const Row row{"40 B", encoding.name, written.size(), count};
            double echo = 0, codec = 0, turn = 0, duplex = 0, turnHandedOver = 0, duplexHandedOver = 0;
            for (int round = 0; round < kRounds; ++round) {
                echo = Least(echo, RunPlainEcho(written.size(), count));
                codec = Least(codec, RunFloor(written, count, keysA).both);
                turn = Least(turn, RunRoundTrips(false, encoding.utf8, *prototype, count, false, keysA, keysB));
                duplex = Least(duplex, RunRoundTrips(true, encoding.utf8, *prototype, count, false, keysA, keysB));
                turnHandedOver = Least(turnHandedOver,
                    RunRoundTrips(false, encoding.utf8, *prototype, count, true, keysA, keysB));
                duplexHandedOver = Least(duplexHandedOver,
                    RunRoundTrips(true, encoding.utf8, *prototype, count, true, keysA, keysB));
            }
            const double floor = echo + codec;
            row.Print("plain echo", echo);
            row.Print("codec: enc+dec", codec);
            row.Print("floor: echo+codec", floor);
            row.Print("round trip turn", turn, turn / floor, turn / echo);
            row.Print("round trip duplex", duplex, duplex / floor, duplex / echo);
            row.Print("handed over, turn", turnHandedOver, turnHandedOver / floor, turnHandedOver / echo);
            row.Print("handed over, duplex", duplexHandedOver, duplexHandedOver / floor, duplexHandedOver / echo);
        }
    }

    // The reader alone: per-byte speed against that of the 16 KB message of the same encoding.
    if (runs("parse")) {
        Header("Parsing: ratio = MB/s / MB/s of the 16 KB message (per encoding), or messages per second");
        const Size parses[] = {{"16 KB", 16384, 1000}, {"1 MB", 1 << 20, 16}, {"4 MB", 4 << 20, 4}};
        std::vector<std::unique_ptr<CXmlNode>> prototypes;
        for (const Size& size : parses)
            prototypes.push_back(Message(corpus.Text(size.textBytes)));
        for (const Encoding& encoding : encodings) {
            std::vector<std::string> written;
            for (const auto& prototype : prototypes)
                written.push_back(Written(*prototype, encoding.utf8));
            // Untimed first: the first large message moves the allocator's thresholds, as it does
            // early in a running program.
            for (const std::string& bytes : written)
                RunParse(bytes, 1);
            std::vector<double> seconds(std::size(parses), 0);
            for (int round = 0; round < kRounds; ++round)
                for (std::size_t i = 0; i < std::size(parses); ++i)
                    seconds[i] = Least(seconds[i], RunParse(written[i], scaled(parses[i].count)));
            double first = 0;
            for (std::size_t i = 0; i < std::size(parses); ++i) {
                const long count = scaled(parses[i].count);
                const Row row{parses[i].name, encoding.name, written[i].size(), count};
                const double speed = static_cast<double>(written[i].size()) * static_cast<double>(count) / seconds[i];
                if (i == 0)
                    first = speed;
                row.Print("xml parse", seconds[i], speed / first);
            }
        }
        const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ConvMsg BuddyID=\"42\">\n  <Msg";
        const struct
        {
            const char* name;
            std::string bytes;
        } worst[] = {
            {"short lines", head + ">" + ShortLines(1 << 20) + "</Msg>\n</ConvMsg>\r\n"},
            {"entities", head + ">" + EntityReferences(1 << 20) + "</Msg>\n</ConvMsg>\r\n"},
            // One token the parser cannot end until its last byte.
            {"attribute", head + " v=\"" + EntityReferences(1 << 20) + "\"/>\n</ConvMsg>\r\n"},
        };
        for (const auto& input : worst) {
            const std::string& bytes = input.bytes;
            const long count = scaled(8);
            const Row row{"1 MB", input.name, bytes.size(), count};
            double seconds = 0;
            for (int round = 0; round < kRounds; ++round)
                seconds = Least(seconds, RunParse(bytes, count));
            row.Print("xml parse", seconds, static_cast<double>(count) / seconds);
        }
    }
    return 0;
}
