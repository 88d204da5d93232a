#pragma once
// The push service of the test server: registration (hello, session value, user id, answer),
// the listener-mode punch record, and pushed 72-byte notice records with their one-byte
// acknowledgements; or a service that accepts and falls silent before its hello or its answer.
// Loopback only, its own thread, stops when destroyed. Records are encoded here by hand,
// independently of the client's codec.
#include "support/LoopbackListener.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

struct PushRecordFields {
    int32_t Kind = 1;
    int32_t AccountId = 0;
    int32_t ContactId = 0;
    char Status = 0;
    int32_t FirstTime = 0;
    uint32_t Address = 0;
    uint32_t LanAddress = 0;
    int32_t SecondTime = 0;
    int32_t UtcOffset = -1;
    uint8_t ChattyMode = 0;
    int32_t ChattyValue = 0;
    int32_t PunchPort = 0;
};

struct PushRegistration {
    int32_t SessionValue = 0;
    int32_t UserId = 0;
    bool Accepted = false;
    std::optional<std::vector<uint8_t>> PunchRecord; // listener mode: the 16 bytes after the answer
    uint16_t PeerPort = 0;                           // the client's local port
};

// Where a connection's exchange stops: nowhere, before the hello, or before the answer (the
// registration is still read and kept).
enum class PushSilence { None, BeforeHello, BeforeAnswer };

class CTestPushServer {
public:
    CTestPushServer() = default;
    ~CTestPushServer();
    CTestPushServer(const CTestPushServer&) = delete;
    CTestPushServer& operator=(const CTestPushServer&) = delete;

    // On the loopback address unless told another one (the login reply names it: PushAddress).
    bool Start(uint16_t port = 0, const char* address = "127.0.0.1");
    void Stop();
    uint16_t GetPort() const { return m_Connections.GetPort(); }

    // A registration is accepted when the session value is the one given for the user id (user
    // id 0: listener mode, accepted for any known session value).
    void AllowSession(int32_t userId, int32_t sessionValue);
    // Sends the bytes to every accepted channel of the user id; false when none is open.
    bool Push(int32_t userId, const std::vector<uint8_t>& bytes);
    // Closes every client connection (a lost channel).
    void DropAll();
    // For connections accepted from now on.
    void SetSilence(PushSilence silence);

    // Called on the server thread, with the server's lock held, when a registration's eight
    // bytes have come (before the answer); it must not call back into this server.
    void SetRegistrationObserver(std::function<void(const PushRegistration&)> observer);

    std::vector<PushRegistration> GetRegistrations() const;
    // Connections accepted so far, and those still open (whatever their stage).
    int CountConnections() const;
    int CountOpenConnections() const;
    int CountAccepted(int32_t userId) const;
    int CountOpen(int32_t userId) const;
    // Acknowledgement bytes received from the user's channels.
    int CountAcks(int32_t userId) const;

    static std::vector<uint8_t> EncodeRecord(const PushRecordFields& fields);

private:
    struct Client {
        int Fd = -1;
        int Stage = 0; // 0 wants 8 registration bytes, 1 listener wants 16, 2 notices, 3 done
        PushSilence Silence = PushSilence::None;
        std::vector<uint8_t> Input;
        size_t Registration = 0; // index into m_Registrations
        int32_t UserId = -1;
    };
    void Accept(Client& client, const sockaddr_in& peer);
    void Process(Client& client);

    mutable std::mutex m_Mutex;
    std::map<int32_t, int32_t> m_Sessions;
    std::vector<PushRegistration> m_Registrations;
    std::map<int32_t, int> m_Acks;
    PushSilence m_Silence = PushSilence::None;
    std::function<void(const PushRegistration&)> m_RegistrationObserver;
    CPolledConnections<Client> m_Connections;
};

} // namespace TestSupport
