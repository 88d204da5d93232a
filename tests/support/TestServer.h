#pragma once
// A Talvera login server for tests and for trying the client by hand.
//
// It speaks the server side of the request channel on 127.0.0.1 (an ephemeral port unless one
// is given): the 20-byte request header, the greeting, the 296-byte login request and 76-byte
// reply with its own 512-bit RSA key, the replacement answer, the heartbeat, and a scripted
// answer per request code. It runs on its own thread with plain POSIX sockets and stops by
// itself when destroyed. Every byte layout here is written out by hand and independently of
// the client's codecs, so that a misread layout cannot pass a test by symmetry.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

constexpr int32_t kTestRequestLogin = 1554;
constexpr int32_t kTestRequestHeartbeat = 1556;

struct TestUser {
    std::string Name;     // the server's form of the name; it is returned in the login reply
    std::string Password;
    int32_t UserId = 0;
    // Statuses of successive logins of this user; when empty, 0 for the right password, else 5.
    std::deque<int32_t> Statuses;
};

// The fields of a login reply that do not come from the user table.
struct LoginReplyFields {
    int32_t SessionValue = 4242;
    uint32_t PushAddress = 0x7F000001; // host order; written in network order
    int32_t PushPort = 0;
    int32_t ExternalAddress = 0x0A000002;
    int32_t OtherSessionAddress = 0;
    int32_t ContactListStamp = 0;
    int32_t GroupsStamp = 0;
    int64_t ServerClock = 0; // 0: the server's own clock
    std::array<uint8_t, 16> FeatureMask{{1}};
    std::array<uint8_t, 4> Marks{{0, 0, 0, 0}};
    int8_t Whitelist = 0;
    int8_t RsaKeyLevel = 0;
    int8_t SessionKeyLevel = 0;
    size_t Length = 76;        // fewer: the reply is cut short and the connection closed
    bool Answer = true;        // false: greet, read the login request, never answer
    bool CloseAfterLogin = true; // status 0: close the connection after the reply
};

enum class GreetingMode { Whole, ByteByByte, Never };

struct ReceivedHeader {
    int32_t Code = 0;
    int32_t UserId = 0;
    int32_t Argument = 0;
    int32_t Network = 0;
    uint8_t Flag = 0;
    std::array<uint8_t, 3> Padding{};
};

struct ReceivedLogin {
    ReceivedHeader Header;
    std::string UserName;
    std::string PasswordHex;
    std::optional<std::string> Password;   // deciphered with the server's key
    std::optional<std::string> SessionKey; // deciphered with the server's key
    int32_t Network = 0;
    int32_t Flags = 0;
    int32_t Zero = 0;
    int32_t LanAddress = 0;
    std::string Marker;
    char OsLetter = 0;
    int32_t TimeZoneMinutes = 0;
};

// The server's answer to one request code (other than login and heartbeat).
struct RequestScript {
    // Reply: answer and close (unless CloseAfter is false). Never: keep the connection, say nothing.
    // Close: close at once. Collect: answer, shut the sending side when ShutdownAfterReply, and
    // keep what the client writes until it closes (GetBodies), to see what it writes after a reply.
    enum class Mode { Reply, Never, Close, Collect };
    Mode Kind = Mode::Reply;
    size_t BodyLength = 0;      // bytes read after the header before answering
    std::vector<uint8_t> Reply; // written as given: a short reply is simply fewer bytes
    int DelayMs = 0;
    bool CloseAfter = true;
    bool ShutdownAfterReply = true;

    static RequestScript Replying(std::vector<uint8_t> reply, int delayMs = 0, size_t bodyLength = 0)
    {
        RequestScript script;
        script.Reply = std::move(reply);
        script.DelayMs = delayMs;
        script.BodyLength = bodyLength;
        return script;
    }
    static RequestScript Closing() { return Of(Mode::Close); }
    static RequestScript Silent() { return Of(Mode::Never); }
    static RequestScript Collecting(std::vector<uint8_t> reply, bool shutdownAfterReply = true)
    {
        RequestScript script = Of(Mode::Collect);
        script.Reply = std::move(reply);
        script.ShutdownAfterReply = shutdownAfterReply;
        return script;
    }

private:
    static RequestScript Of(Mode mode)
    {
        RequestScript script;
        script.Kind = mode;
        return script;
    }
};

// A request the server answers by a conversation of its own (the contact-list service): made
// when the header of a code without a script arrives, then fed every byte the client writes.
// It runs on the server thread and must not call back into the server while holding a lock of
// its own that the login hook also takes.
class CTestExchange {
public:
    virtual ~CTestExchange() = default;
    // Once right after the header (the input may be empty), then whenever bytes came; takes
    // from the front of the input what it uses.
    virtual void OnInput(std::vector<uint8_t>& input) = 0;
    // The connection is gone.
    virtual void OnClosed() {}

    // Set by the server before the first call: queue bytes (after the ones before, delayed by
    // the time given), and close once everything queued is written.
    std::function<void(std::vector<uint8_t> bytes, int delayMs)> Send;
    // Queues bytes (after the ones before, delayed by the time given) that wait, with everything
    // queued after them, for as long as `held` is true.
    std::function<void(std::vector<uint8_t> bytes, int delayMs, std::shared_ptr<const std::atomic<bool>> held)>
        SendHeld;
    std::function<void()> Close;
};
using TestExchangeFactory = std::function<std::unique_ptr<CTestExchange>(const ReceivedHeader& header)>;
// Called (server lock held) when a login of a known user is answered: it may change the reply.
using TestLoginHook =
    std::function<void(const TestUser& user, int32_t status, const ReceivedLogin& login, LoginReplyFields& fields)>;

struct HeartbeatStep {
    int32_t Code = 0;
    bool Drop = false; // close the connection without a reply
    int DelayMs = 0;
    int SplitDelayMs = 0; // above 0: two bytes, then the other two after this time
};

class CTestServer {
public:
    CTestServer();
    ~CTestServer();
    CTestServer(const CTestServer&) = delete;
    CTestServer& operator=(const CTestServer&) = delete;

    // Listens on the address and port (0: ephemeral) and starts the server thread.
    bool Start(uint16_t port = 0, const std::string& address = "127.0.0.1");
    void Stop();
    uint16_t GetPort() const { return m_Port; }
    // The login key's public half: hexadecimal text of its DER encoding (184 characters).
    std::string GetPublicKeyHex() const { return m_PublicKeyHex; }
    // Keeps the login key in a file (hex of its PKCS #8 DER) so that a client's configuration
    // stays valid across runs: reads it when the file holds a 512-bit key, else writes the
    // server's current key there. False when neither works. Before Start only.
    bool UseKeyFile(const std::string& path);

    void AddUser(const TestUser& user);
    // The user's next logins need this password (a password change the server accepted).
    void SetUserPassword(int32_t userId, const std::string& password);
    void SetGreeting(const std::string& twoCharacters, GreetingMode mode = GreetingMode::Whole, int byteDelayMs = 40);
    void SetLoginReply(const LoginReplyFields& fields);
    void SetRequestScript(int32_t code, const RequestScript& script);
    void QueueHeartbeat(const HeartbeatStep& step);
    // Codes without a script go to exchanges made by the factory (none: the connection closes).
    void SetExchangeFactory(TestExchangeFactory factory);
    // One code's own factory, before the general one (null: the general one again).
    void SetCodeExchangeFactory(int32_t code, TestExchangeFactory factory);
    void SetLoginHook(TestLoginHook hook);
    std::vector<TestUser> GetUsers() const;
    // Called on the server thread with every request header as it arrives, before the server
    // answers it (nothing: no observer). It must not call back into this server. Returns once no
    // call of the previous observer is under way, so that whatever it captured may go.
    void SetHeaderObserver(std::function<void(const ReceivedHeader&)> observer);

    std::vector<ReceivedHeader> GetHeaders() const;
    int CountHeaders(int32_t code) const;
    std::vector<ReceivedLogin> GetLogins() const;
    std::vector<int32_t> GetReplacementAnswers() const;
    std::vector<std::vector<uint8_t>> GetBodies(int32_t code) const;
    int CountOpenConnections() const;

    // Byte-level helpers of the test server, public for tests that build records by hand.
    static void PutInt32(std::vector<uint8_t>& out, size_t offset, int32_t value);
    static int32_t GetInt32(const uint8_t* bytes);
    // Deciphers hex text made under the server's public key.
    std::optional<std::string> Decipher(const std::string& hex) const;

private:
    struct Connection;
    void Run();
    void Process(Connection& connection);
    void OnHeader(Connection& connection);
    void OnLoginRequest(Connection& connection);
    std::vector<uint8_t> BuildLoginReply(const ReceivedLogin& login, int32_t& status);
    void TakePublicKey();

    struct Key;
    std::unique_ptr<Key> m_Key;
    std::string m_PublicKeyHex;

    int m_ListenFd = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;

    mutable std::mutex m_Mutex; // guards everything below
    std::vector<TestUser> m_Users;
    std::string m_Greeting = "+L";
    GreetingMode m_GreetingMode = GreetingMode::Whole;
    int m_GreetingByteDelayMs = 40;
    LoginReplyFields m_LoginReply;
    std::map<int32_t, RequestScript> m_Scripts;
    std::deque<HeartbeatStep> m_Heartbeats;
    std::function<void(const ReceivedHeader&)> m_HeaderObserver;
    TestExchangeFactory m_ExchangeFactory;
    std::map<int32_t, TestExchangeFactory> m_CodeExchangeFactories;
    TestLoginHook m_LoginHook;
    int m_ObserverCalls = 0; // calls of m_HeaderObserver under way (outside the lock)
    std::condition_variable m_ObserverIdle;
    std::vector<ReceivedHeader> m_Headers;
    std::vector<ReceivedLogin> m_Logins;
    std::vector<int32_t> m_ReplacementAnswers;
    std::map<int32_t, std::vector<std::vector<uint8_t>>> m_Bodies;
    int m_OpenConnections = 0;
};

} // namespace TestSupport
