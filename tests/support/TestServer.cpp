/*
 * Plays the server side of the login and request protocol from scripts set by a test, on one
 * background thread. Run polls the listener and the connections, adds what arrives to a
 * connection's input, lets Process advance its phase, and writes the queued chunks that are due.
 * The code in a request's header selects login, heartbeat, a script or an exchange. Settings and
 * records are shared with the test thread under m_Mutex, while connections belong to the server
 * thread. UseKeyFile replaces the key without that lock, so it must be called before Start.
 */
#include "support/TestServer.h"

#include "support/LoopbackListener.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/oaep.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

using Clock = std::chrono::steady_clock;

// The header is four 32-bit numbers, a flag byte and three padding bytes: 4 * 4 + 1 + 3 = 20. The
// login request is 16 (name) + 128 (password) + 4 * 4 (numbers) + 128 (session key) + 3 + 1 + 4 =
// 296.
constexpr size_t kHeaderSize = 20;
constexpr size_t kLoginRequestSize = 296;
constexpr size_t kLoginReplySize = 76;
constexpr size_t kMaxConnections = 64;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two digits make one byte, in either case: "4fA0" gives 79 and 160. An odd length or a character
// that is no digit gives nullopt, while an empty text gives an empty vector.
std::optional<std::vector<uint8_t>> DecodeHex(const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

// A zero-terminated text of at most `size` bytes.
std::string TextAt(const uint8_t* bytes, size_t size)
{
    size_t length = 0;
    while (length < size && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

} // namespace

struct CTestServer::Key {
    CryptoPP::RSA::PrivateKey Private;
};

// One accepted socket and its progress. Run holds it through a unique_ptr, so its address stays
// the same when the list grows or shrinks; the callbacks given to an exchange rely on that.
struct CTestServer::Connection {
    // A login goes Header, LoginRequest, then Hold, with ReplaceAnswer in between after status 12.
    // Scripted requests go to Body and Hold, to Collect, or straight to Hold. No phase leads back
    // to Header, so a connection serves one request.
    enum class Phase { Header, LoginRequest, ReplaceAnswer, Body, Hold, Collect, Exchange };
    struct Chunk {
        Clock::time_point Due;
        std::vector<uint8_t> Bytes;
        std::shared_ptr<const std::atomic<bool>> Held; // not written while it reads true

        bool IsDue(Clock::time_point now) const { return Due <= now && !(Held && *Held); }
    };
    int Fd = -1;
    Phase State = Phase::Header;
    std::vector<uint8_t> Input;
    // Written strictly from the front: a chunk that is held or not yet due also keeps back those
    // behind it.
    std::deque<Chunk> Output;
    // Both flags act only once Output is empty, so they may be set while a delayed reply is still
    // queued.
    bool CloseWhenWritten = false;
    bool ShutdownWhenWritten = false;
    bool Closed = false;
    std::vector<uint8_t> Collected;
    ReceivedHeader Header;
    size_t BodyLength = 0;
    RequestScript Script;
    std::unique_ptr<CTestExchange> Exchange;

    // The delay counts from now or from the previous chunk's due time, whichever is later. With an
    // empty queue at time 0, delays of 100 and then 50 ms give due times 100 and 150. An empty
    // chunk is allowed and serves as a pure delay.
    void Send(std::vector<uint8_t> bytes, int delayMs = 0, std::shared_ptr<const std::atomic<bool>> held = nullptr)
    {
        Clock::time_point due = Clock::now() + std::chrono::milliseconds(delayMs);
        if (!Output.empty())
            due = std::max(due, Output.back().Due + std::chrono::milliseconds(delayMs));
        Output.push_back({due, std::move(bytes), std::move(held)});
    }
};

// Little-endian whatever the host's order: 300 is written as 44, 1, 0, 0. The caller must have
// sized the vector to at least offset + 4.
void CTestServer::PutInt32(std::vector<uint8_t>& out, size_t offset, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    out[offset] = static_cast<uint8_t>(bits & 0xFF);
    out[offset + 1] = static_cast<uint8_t>((bits >> 8) & 0xFF);
    out[offset + 2] = static_cast<uint8_t>((bits >> 16) & 0xFF);
    out[offset + 3] = static_cast<uint8_t>((bits >> 24) & 0xFF);
}

// The reverse of PutInt32. The bytes are widened to unsigned first, because shifting a high byte
// by 24 as a signed int could overflow. Four readable bytes are required.
int32_t CTestServer::GetInt32(const uint8_t* bytes)
{
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                          (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(bits);
}

CTestServer::CTestServer() : m_Key(std::make_unique<Key>())
{
    CryptoPP::AutoSeededRandomPool random;
    // A 512-bit key gives 64-byte ciphertexts, which are 128 hex digits: exactly the width of the
    // password and session key fields in the login request.
    m_Key->Private.GenerateRandomWithKeySize(random, 512);
    TakePublicKey();
}

// Shares one key between runs: a file with content is loaded, and a missing or empty one is
// written from the current key. Content that cannot be decoded or validated returns false and
// leaves both the file and the current key alone.
bool CTestServer::UseKeyFile(const std::string& path)
{
    std::string hex;
    if (std::ifstream in(path); in && (in >> hex)) {
        const auto der = DecodeHex(hex);
        if (!der)
            return false;
        try {
            CryptoPP::RSA::PrivateKey key;
            CryptoPP::StringSource source(der->data(), der->size(), true);
            key.BERDecode(source);
            CryptoPP::AutoSeededRandomPool random;
            // Another key size would not fit the fixed 128-digit fields, even if the key itself
            // were valid.
            if (key.GetModulus().BitCount() != 512 || !key.Validate(random, 2))
                return false;
            m_Key->Private = key;
        } catch (const CryptoPP::Exception&) {
            return false;
        }
        TakePublicKey();
        return true;
    }
    std::string der;
    CryptoPP::StringSink sink(der);
    m_Key->Private.DEREncode(sink);
    // Written aside and renamed: a server starting meanwhile reads the whole key or none.
    const std::string written = path + ".new" + std::to_string(::getpid());
    // The process id in the name keeps two processes from writing into the same temporary file.
    std::ofstream out(written, std::ios::trunc);
    static const char kDigits[] = "0123456789ABCDEF";
    for (unsigned char c : der)
        out << kDigits[c >> 4] << kDigits[c & 15];
    out << "\n";
    out.close();
    // The stream is tested after close, so a failed final flush counts as well and a cut-off key
    // is never renamed into place.
    if (out && std::rename(written.c_str(), path.c_str()) == 0)
        return true;
    std::remove(written.c_str());
    return false;
}

// Must follow each change of the private key; otherwise clients would encrypt for a key that
// Decipher no longer has.
void CTestServer::TakePublicKey()
{
    CryptoPP::RSA::PublicKey publicKey(m_Key->Private);
    std::string der;
    CryptoPP::StringSink sink(der);
    publicKey.DEREncode(sink);
    static const char kDigits[] = "0123456789ABCDEF";
    m_PublicKeyHex.clear();
    for (unsigned char c : der) {
        m_PublicKeyHex += kDigits[c >> 4];
        m_PublicKeyHex += kDigits[c & 15];
    }
}

// Joins the thread first, since destroying a joinable std::thread ends the program.
CTestServer::~CTestServer()
{
    Stop();
}

// The listener is open before the thread starts, so a client may connect as soon as this returns
// true. A server already running, or a listener that cannot be opened, gives false.
bool CTestServer::Start(uint16_t port, const std::string& address)
{
    if (m_Thread.joinable())
        return false;
    m_ListenFd = TestSupport::OpenLoopbackListener(port, m_Port, address.c_str());
    if (m_ListenFd < 0)
        return false;
    // An earlier Stop left this true, and Run would return at once; it has to be reset before the
    // thread exists.
    m_Stop = false;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

// The listener is closed only after the join, because Run still polls and accepts on it until
// then. Calling this again, or without a Start, does nothing harmful: there is no thread to join
// and no descriptor to close.
void CTestServer::Stop()
{
    m_Stop = true;
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_ListenFd >= 0) {
        ::close(m_ListenFd);
        m_ListenFd = -1;
    }
}

void CTestServer::AddUser(const TestUser& user)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Users.push_back(user);
}

// Affects logins answered from now on. An unknown id changes nothing.
void CTestServer::SetUserPassword(int32_t userId, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (TestUser& user : m_Users)
        if (user.UserId == userId)
            user.Password = password;
}

// Read when a login header arrives, so a connection already greeted keeps what it got.
void CTestServer::SetGreeting(const std::string& twoCharacters, GreetingMode mode, int byteDelayMs)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Greeting = twoCharacters;
    m_GreetingMode = mode;
    m_GreetingByteDelayMs = byteDelayMs;
}

void CTestServer::SetLoginReply(const LoginReplyFields& fields)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LoginReply = fields;
}

// Replaces an earlier script for the same code. Scripts for the login and heartbeat codes have no
// effect, because OnHeader handles those two before it looks here.
void CTestServer::SetRequestScript(int32_t code, const RequestScript& script)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Scripts[code] = script;
}

// Waits for a running call of the old observer, so that the caller may then destroy what it
// captured. An observer must not call this itself: its own call is counted, and the wait would
// last the full 30 seconds.
void CTestServer::SetHeaderObserver(std::function<void(const ReceivedHeader&)> observer)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_HeaderObserver = std::move(observer);
    // The server thread calls its copy outside the lock; the bound only guards against a hang.
    m_ObserverIdle.wait_for(lock, std::chrono::seconds(30), [this] { return m_ObserverCalls == 0; });
}

// Each heartbeat request takes one step from the front; once the queue is empty, a default
// HeartbeatStep answers.
void CTestServer::QueueHeartbeat(const HeartbeatStep& step)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Heartbeats.push_back(step);
}

void CTestServer::SetExchangeFactory(TestExchangeFactory factory)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ExchangeFactory = std::move(factory);
}

// An empty factory removes the entry, so the code falls back to the factory set by
// SetExchangeFactory.
void CTestServer::SetCodeExchangeFactory(int32_t code, TestExchangeFactory factory)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (factory)
        m_CodeExchangeFactories[code] = std::move(factory);
    else
        m_CodeExchangeFactories.erase(code);
}

void CTestServer::SetLoginHook(TestLoginHook hook)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LoginHook = std::move(hook);
}

// Like the other getters, returns a copy made under the lock, so the caller can walk through it
// while the server thread goes on.
std::vector<TestUser> CTestServer::GetUsers() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Users;
}

std::vector<ReceivedHeader> CTestServer::GetHeaders() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Headers;
}

// A header is recorded after its observer has returned, so the observer does not find the current
// header counted yet.
int CTestServer::CountHeaders(int32_t code) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(std::count_if(m_Headers.begin(), m_Headers.end(),
                                          [code](const ReceivedHeader& header) { return header.Code == code; }));
}

std::vector<ReceivedLogin> CTestServer::GetLogins() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Logins;
}

std::vector<int32_t> CTestServer::GetReplacementAnswers() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ReplacementAnswers;
}

// A body of a Reply script appears here once it is complete, one of a Collect script only when its
// connection has closed.
std::vector<std::vector<uint8_t>> CTestServer::GetBodies(int32_t code) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Bodies.find(code);
    return found == m_Bodies.end() ? std::vector<std::vector<uint8_t>>{} : found->second;
}

int CTestServer::CountOpenConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OpenConnections;
}

// Gives nullopt for bad hex, a wrong length or padding that does not check out, so a test can tell
// an undecipherable field from an empty one.
std::optional<std::string> CTestServer::Decipher(const std::string& hex) const
{
    const auto cipher = DecodeHex(hex);
    if (!cipher)
        return std::nullopt;
    try {
        CryptoPP::AutoSeededRandomPool random;
        CryptoPP::RSAES<CryptoPP::OAEP<CryptoPP::SHA1>>::Decryptor decryptor(m_Key->Private);
        if (cipher->size() != decryptor.FixedCiphertextLength())
            return std::nullopt;
        // Decrypt writes into a buffer of the largest possible size, 64 - 2 * 20 - 2 = 22 bytes
        // for a 512-bit key with SHA-1; the string is then cut to the real length.
        std::string plain(decryptor.FixedMaxPlaintextLength(), '\0');
        const CryptoPP::DecodingResult result = decryptor.Decrypt(
            random, cipher->data(), cipher->size(), reinterpret_cast<CryptoPP::byte*>(&plain[0]));
        if (!result.isValidCoding)
            return std::nullopt;
        plain.resize(result.messageLength);
        return plain;
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
}

// One pass polls, accepts, serves each connection and finally removes the closed ones. Removal
// waits until the end because the indexes of connections and polled must match while serving.
void CTestServer::Run()
{
    std::vector<std::unique_ptr<Connection>> connections;
    while (!m_Stop) {
        std::vector<pollfd> polled;
        polled.push_back({m_ListenFd, POLLIN, 0});
        const Clock::time_point now = Clock::now();
        // The longest wait of a pass. It bounds how late the loop notices m_Stop or a released
        // Held flag, since neither wakes poll.
        int timeoutMs = 20;
        for (const auto& connection : connections) {
            short events = POLLIN;
            if (!connection->Output.empty()) {
                const Connection::Chunk& front = connection->Output.front();
                // Writability is asked for only when a chunk can go out; otherwise an idle socket
                // would make poll return at once, over and over. For a chunk due in 7.4 ms the
                // cast gives 7, and the added 1 makes poll wait 8 rather than wake too early.
                if (front.IsDue(now))
                    events |= POLLOUT;
                else if (front.Due > now)
                    timeoutMs = std::min<int>(timeoutMs, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                              front.Due - now)
                                                                              .count()) +
                                                             1);
            }
            polled.push_back({connection->Fd, events, 0});
        }
        // An interrupted poll leaves the revents at 0, so the pass simply goes on.
        if (::poll(polled.data(), polled.size(), timeoutMs) < 0 && errno != EINTR)
            break;

        if (polled[0].revents & POLLIN) {
            // At most eight per pass, so that a burst of clients does not keep the open
            // connections waiting.
            for (int accepted = 0; accepted < 8; ++accepted) {
                const int fd = ::accept(m_ListenFd, nullptr, nullptr);
                if (fd < 0)
                    break;
                // Above the limit a client is closed at once and never counted as open.
                if (connections.size() >= kMaxConnections) {
                    ::close(fd);
                    continue;
                }
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                // The socket is non-blocking by now: one slow client must not stall the thread
                // that serves them all.
                auto connection = std::make_unique<Connection>();
                connection->Fd = fd;
                connections.push_back(std::move(connection));
                std::lock_guard<std::mutex> lock(m_Mutex);
                ++m_OpenConnections;
            }
        }

        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = *connections[i];
            // A connection accepted in this pass has no poll entry yet. With two polled
            // connections, polled has three entries, and the new one at i = 2 would need index 3;
            // it gets 0 and is read in the next pass.
            const short revents = i + 1 < polled.size() && polled[i + 1].fd == connection.Fd ? polled[i + 1].revents : 0;
            if (revents & (POLLIN | POLLHUP | POLLERR)) {
                uint8_t buffer[4096];
                // Reads at most 4096 bytes; poll reports the rest again in the next pass. A result
                // of 0 means that the peer has finished sending.
                const ssize_t got = ::recv(connection.Fd, buffer, sizeof buffer, 0);
                if (got > 0)
                    connection.Input.insert(connection.Input.end(), buffer, buffer + got);
                else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    connection.Closed = true;
            }
            // Runs even when nothing arrived, so an exchange is called in each pass and can act on
            // time as well as on input.
            if (!connection.Closed)
                Process(connection);
            while (!connection.Closed && !connection.Output.empty() && connection.Output.front().IsDue(Clock::now())) {
                auto& chunk = connection.Output.front();
                // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE
                // would end the whole test program.
                const ssize_t sent = ::send(connection.Fd, chunk.Bytes.data(), chunk.Bytes.size(), MSG_NOSIGNAL);
                if (sent < 0) {
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        connection.Closed = true;
                    break;
                }
                // A partial write keeps the rest at the front: of 10 bytes with 6 sent, 4 stay for
                // a later pass.
                chunk.Bytes.erase(chunk.Bytes.begin(), chunk.Bytes.begin() + sent);
                if (!chunk.Bytes.empty())
                    break;
                connection.Output.pop_front();
            }
            // Checked after the writing, so that queued replies leave before the socket is closed.
            if (connection.CloseWhenWritten && connection.Output.empty())
                connection.Closed = true;
            // Closes only the sending side: the client sees the end of the reply while its own
            // data is still collected. The flag is cleared so that this happens once.
            if (connection.ShutdownWhenWritten && connection.Output.empty()) {
                ::shutdown(connection.Fd, SHUT_WR);
                connection.ShutdownWhenWritten = false;
            }
        }

        // The predicate also closes and records. That works because remove_if applies it exactly
        // once to each element.
        const auto closed = std::remove_if(connections.begin(), connections.end(), [this](const auto& connection) {
            if (!connection->Closed)
                return false;
            ::close(connection->Fd);
            // Called before the lock is taken, so OnClosed may use the server's locking methods.
            if (connection->Exchange)
                connection->Exchange->OnClosed();
            std::lock_guard<std::mutex> lock(m_Mutex);
            --m_OpenConnections;
            // A collected body has no announced length; the close of the connection is its end,
            // and only here does it become visible to GetBodies.
            if (connection->State == Connection::Phase::Collect) {
                connection->Collected.insert(connection->Collected.end(), connection->Input.begin(),
                                             connection->Input.end());
                m_Bodies[connection->Header.Code].push_back(connection->Collected);
            }
            return true;
        });
        connections.erase(closed, connections.end());
    }
    // Connections still open at Stop are closed here too, and their exchanges told, but a body
    // still being collected is not recorded.
    for (const auto& connection : connections) {
        ::close(connection->Fd);
        if (connection->Exchange)
            connection->Exchange->OnClosed();
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OpenConnections = 0;
}

// Advances the phase as far as the input allows. A step that lacks bytes returns and leaves them
// in Input: with 12 of the 20 header bytes, nothing happens until the other 8 arrive.
void CTestServer::Process(Connection& connection)
{
    // Each pass consumes at most one step; loop while a step made progress.
    for (int steps = 0; steps < 8 && !connection.Closed; ++steps) {
        switch (connection.State) {
        case Connection::Phase::Header:
            if (connection.Input.size() < kHeaderSize)
                return;
            OnHeader(connection);
            break;
        case Connection::Phase::LoginRequest:
            if (connection.Input.size() < kLoginRequestSize)
                return;
            OnLoginRequest(connection);
            break;
        // After login status 12 the client sends one 32-bit answer; it is recorded for the test,
        // and the connection then closes.
        case Connection::Phase::ReplaceAnswer: {
            if (connection.Input.size() < 4)
                return;
            const int32_t answer = GetInt32(connection.Input.data());
            connection.Input.erase(connection.Input.begin(), connection.Input.begin() + 4);
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_ReplacementAnswers.push_back(answer);
            }
            connection.CloseWhenWritten = true;
            connection.State = Connection::Phase::Hold;
            break;
        }
        // With a BodyLength of 0 this completes at once, recording an empty body and sending the
        // reply.
        case Connection::Phase::Body: {
            if (connection.Input.size() < connection.BodyLength)
                return;
            std::vector<uint8_t> body(connection.Input.begin(), connection.Input.begin() + connection.BodyLength);
            connection.Input.erase(connection.Input.begin(), connection.Input.begin() + connection.BodyLength);
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Bodies[connection.Header.Code].push_back(std::move(body));
            }
            // Queued before CloseWhenWritten is set, so a delayed reply keeps the connection open
            // until it has gone out.
            connection.Send(connection.Script.Reply, connection.Script.DelayMs);
            connection.CloseWhenWritten = connection.Script.CloseAfter;
            connection.State = Connection::Phase::Hold;
            break;
        }
        // Input is thrown away so that it cannot pile up; the phase ends only with the connection.
        case Connection::Phase::Hold:
            connection.Input.clear();
            return;
        case Connection::Phase::Collect:
            connection.Collected.insert(connection.Collected.end(), connection.Input.begin(), connection.Input.end());
            connection.Input.clear();
            return;
        // The server itself removes nothing from Input in this phase.
        case Connection::Phase::Exchange:
            connection.Exchange->OnInput(connection.Input);
            return;
        }
    }
}

// Takes the header off the input and chooses the next phase. Login and heartbeat codes come first,
// then a script for the code, then an exchange factory.
void CTestServer::OnHeader(Connection& connection)
{
    const uint8_t* bytes = connection.Input.data();
    ReceivedHeader header;
    header.Code = GetInt32(bytes);
    header.UserId = GetInt32(bytes + 4);
    header.Argument = GetInt32(bytes + 8);
    header.Network = GetInt32(bytes + 12);
    header.Flag = bytes[16];
    header.Padding = {bytes[17], bytes[18], bytes[19]};
    connection.Input.erase(connection.Input.begin(), connection.Input.begin() + kHeaderSize);
    connection.Header = header;

    // The observer is copied and counted under the lock but called without it, so it may use the
    // getters; the count is what SetHeaderObserver waits for.
    std::function<void(const ReceivedHeader&)> observer;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        observer = m_HeaderObserver;
        if (observer)
            ++m_ObserverCalls;
    }
    if (observer) {
        observer(header);
        observer = nullptr; // what it captured is not touched after the count drops
        std::lock_guard<std::mutex> lock(m_Mutex);
        --m_ObserverCalls;
        m_ObserverIdle.notify_all();
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Headers.push_back(header);
    if (header.Code == kTestRequestLogin) {
        connection.State = Connection::Phase::LoginRequest;
        const std::vector<uint8_t> greeting(m_Greeting.begin(), m_Greeting.end());
        // The greeting goes out on the header alone, before the login request is read. Byte by
        // byte with a delay of 30 ms, two characters are due after 30 and 60 ms. In mode Never the
        // phase becomes Hold, so a login request that follows is discarded and not recorded.
        switch (m_GreetingMode) {
        case GreetingMode::Whole:
            connection.Send(greeting);
            break;
        case GreetingMode::ByteByByte:
            for (uint8_t byte : greeting)
                connection.Send({byte}, m_GreetingByteDelayMs);
            break;
        case GreetingMode::Never:
            connection.State = Connection::Phase::Hold;
            break;
        }
        return;
    }
    if (header.Code == kTestRequestHeartbeat) {
        HeartbeatStep step;
        if (!m_Heartbeats.empty()) {
            step = m_Heartbeats.front();
            m_Heartbeats.pop_front();
        }
        connection.State = Connection::Phase::Hold;
        // Nothing is sent, but the empty chunk keeps the queue occupied, so the connection drops
        // only after DelayMs.
        if (step.Drop) {
            connection.Send({}, step.DelayMs);
        } else {
            std::vector<uint8_t> reply(4);
            PutInt32(reply, 0, step.Code);
            // Splits the number across two writes: with DelayMs 10 and SplitDelayMs 40, the first
            // two bytes are due after 10 ms and the others after 50.
            if (step.SplitDelayMs > 0) {
                connection.Send({reply[0], reply[1]}, step.DelayMs);
                connection.Send({reply[2], reply[3]}, step.SplitDelayMs);
            } else {
                connection.Send(reply, step.DelayMs);
            }
        }
        connection.CloseWhenWritten = true;
        return;
    }
    auto script = m_Scripts.find(header.Code);
    if (script == m_Scripts.end()) {
        // The factory runs without the lock: an exchange may look users up.
        const auto own = m_CodeExchangeFactories.find(header.Code);
        // A factory for this code goes before the general one. It is copied because a setter may
        // replace the original once the lock is released.
        TestExchangeFactory factory = own != m_CodeExchangeFactories.end() ? own->second : m_ExchangeFactory;
        lock.unlock();
        connection.Exchange = factory ? factory(header) : nullptr;
        // No factory, or one that declines by returning null, means that the client is cut off
        // without an answer.
        if (!connection.Exchange) {
            connection.Closed = true;
            return;
        }
        // The callbacks keep a reference to the connection, which owns the exchange and so
        // outlives it. They must be set before OnInput, which may already want to send.
        connection.Exchange->Send = [&connection](std::vector<uint8_t> bytes, int delayMs) {
            connection.Send(std::move(bytes), delayMs);
        };
        connection.Exchange->SendHeld = [&connection](std::vector<uint8_t> bytes, int delayMs,
                                                      std::shared_ptr<const std::atomic<bool>> held) {
            connection.Send(std::move(bytes), delayMs, std::move(held));
        };
        connection.Exchange->Close = [&connection] { connection.CloseWhenWritten = true; };
        connection.State = Connection::Phase::Exchange;
        // Bytes that arrived together with the header are offered right away.
        connection.Exchange->OnInput(connection.Input);
        return;
    }
    // A copy, so a later SetRequestScript does not change a request under way.
    connection.Script = script->second;
    switch (connection.Script.Kind) {
    case RequestScript::Mode::Close:
        connection.Closed = true;
        break;
    case RequestScript::Mode::Never:
        connection.State = Connection::Phase::Hold;
        break;
    case RequestScript::Mode::Reply:
        connection.BodyLength = connection.Script.BodyLength;
        connection.State = Connection::Phase::Body;
        break;
    // The reply is queued at once, without waiting for a body as Reply does.
    case RequestScript::Mode::Collect:
        connection.Send(connection.Script.Reply, connection.Script.DelayMs);
        connection.ShutdownWhenWritten = connection.Script.ShutdownAfterReply;
        connection.State = Connection::Phase::Collect;
        break;
    }
}

// Cuts the 296 bytes at fixed offsets and records the login before answering, so a test sees it
// even when no reply is sent. The encrypted fields are deciphered on the way; a failure there
// leaves them nullopt.
void CTestServer::OnLoginRequest(Connection& connection)
{
    const uint8_t* bytes = connection.Input.data();
    ReceivedLogin login;
    login.Header = connection.Header;
    login.UserName = TextAt(bytes, 16);
    login.PasswordHex.assign(reinterpret_cast<const char*>(bytes + 16), 128);
    login.Password = Decipher(login.PasswordHex);
    login.Network = GetInt32(bytes + 144);
    login.Flags = GetInt32(bytes + 148);
    login.Zero = GetInt32(bytes + 152);
    login.LanAddress = GetInt32(bytes + 156);
    login.SessionKey = Decipher(std::string(reinterpret_cast<const char*>(bytes + 160), 128));
    login.Marker.assign(reinterpret_cast<const char*>(bytes + 288), 3);
    login.OsLetter = static_cast<char>(bytes[291]);
    login.TimeZoneMinutes = GetInt32(bytes + 292);
    connection.Input.erase(connection.Input.begin(), connection.Input.begin() + kLoginRequestSize);

    LoginReplyFields fields;
    {
        // This snapshot decides whether to answer, how much to send and whether to close.
        // BuildLoginReply takes its own copy for the login hook, so changes made there reach the
        // reply's bytes but not these decisions.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Logins.push_back(login);
        fields = m_LoginReply;
    }
    if (!fields.Answer) {
        connection.State = Connection::Phase::Hold;
        return;
    }
    int32_t status = 0;
    std::vector<uint8_t> reply = BuildLoginReply(login, status);
    // A smaller Length cuts the reply: 40 sends the first 40 of 76 bytes, and the connection then
    // closes whatever the status. A Length above 76 still sends 76.
    reply.resize(std::min(reply.size(), fields.Length));
    connection.Send(reply);
    connection.State = Connection::Phase::Hold;
    if (fields.Length < kLoginReplySize)
        connection.CloseWhenWritten = true;
    else if (status == 12)
        connection.State = Connection::Phase::ReplaceAnswer;
    else if (status != 0 || fields.CloseAfterLogin)
        connection.CloseWhenWritten = true;
}

// Fills the 76-byte reply and returns the status separately, since the caller's next phase depends
// on it. Names match without regard to case, and of several matching users the last one counts.
std::vector<uint8_t> CTestServer::BuildLoginReply(const ReceivedLogin& login, int32_t& status)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoginReplyFields fields = m_LoginReply;
    TestUser* user = nullptr;
    for (TestUser& candidate : m_Users)
        if (::strcasecmp(candidate.Name.c_str(), login.UserName.c_str()) == 0)
            user = &candidate;

    // Scripted statuses are used up one per login and go before the password check.
    if (user && !user->Statuses.empty()) {
        status = user->Statuses.front();
        user->Statuses.pop_front();
    } else {
        // Status 5 covers an unknown user, a wrong password and one that could not be deciphered.
        status = user && login.Password && *login.Password == user->Password ? 0 : 5;
    }

    // Runs with m_Mutex held, so a hook that called one of the server's locking methods would
    // deadlock. It is skipped for unknown users.
    if (user && m_LoginHook)
        m_LoginHook(*user, status, login, fields);

    std::vector<uint8_t> reply(kLoginReplySize, 0);
    PutInt32(reply, 0, user ? user->UserId : 0);
    PutInt32(reply, 4, fields.SessionValue);
    // This address goes out in network order, unlike the numbers written by PutInt32: 0x7F000001
    // becomes the bytes 127, 0, 0, 1.
    const uint32_t pushNetworkOrder = htonl(fields.PushAddress);
    std::memcpy(&reply[8], &pushNetworkOrder, 4);
    PutInt32(reply, 12, fields.PushPort);
    PutInt32(reply, 16, fields.ExternalAddress);
    PutInt32(reply, 20, fields.OtherSessionAddress);
    PutInt32(reply, 24, fields.ContactListStamp);
    PutInt32(reply, 28, fields.GroupsStamp);
    // A ServerClock of 0 stands for the current time.
    PutInt32(reply, 32, static_cast<int32_t>(fields.ServerClock != 0 ? fields.ServerClock : std::time(nullptr)));
    const std::string name = user ? user->Name : login.UserName;
    // The name field runs from 36 to 51. Copying at most 15 characters leaves byte 51 zero, so
    // even a name of 20 characters ends with a terminator.
    std::memcpy(&reply[36], name.data(), std::min<size_t>(name.size(), 15));
    reply[52] = static_cast<uint8_t>(status);
    // The mask has the 16 bytes from 53 and the marks the 4 from 69; anything longer would run
    // into the fields that follow.
    std::copy(fields.FeatureMask.begin(), fields.FeatureMask.end(), reply.begin() + 53);
    std::copy(fields.Marks.begin(), fields.Marks.end(), reply.begin() + 69);
    reply[73] = static_cast<uint8_t>(fields.Whitelist);
    reply[74] = static_cast<uint8_t>(fields.RsaKeyLevel);
    reply[75] = static_cast<uint8_t>(fields.SessionKeyLevel);
    return reply;
}

} // namespace TestSupport
