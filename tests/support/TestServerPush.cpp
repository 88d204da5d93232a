/*
 * Runs a push service for tests over polled connections. Accept greets a new connection with one
 * byte, Process moves it from stage to stage as its input grows, and Push writes to the channels
 * that reached stage 2. One mutex guards the sessions, registrations and acknowledgement counts.
 * It is also handed to m_Connections, and Accept and Process take no lock themselves because they
 * run with it held. A connection refers to its entry in m_Registrations by index, and that list
 * never shrinks, so the entry outlasts the connection.
 */
#include "support/TestServerPush.h"

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Writes the low byte first whatever the host's byte order: 256 becomes 00 01 00 00. The buffer
// must already reach offset + 3.
void Put32(std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    out[offset] = static_cast<uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    out[offset + 2] = static_cast<uint8_t>((value >> 16) & 0xFF);
    out[offset + 3] = static_cast<uint8_t>((value >> 24) & 0xFF);
}

// Each byte is widened to uint32_t before its shift, so a top byte of 0x80 or more does not
// overflow a signed int. FF FF FF FF reads as -1.
int32_t Get32(const uint8_t* bytes)
{
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24);
}

void SendAll(int fd, const uint8_t* data, size_t size)
{
    size_t sent = 0;
    // One send may take just part of the bytes, so the loop goes on from where it stopped. The
    // tries are bounded: the pauses add up to about 0.4 s.
    for (int tries = 0; sent < size && tries < 200; ++tries) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would by
        // default end the test process.
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

CTestPushServer::~CTestPushServer()
{
    Stop();
}

bool CTestPushServer::Start(uint16_t port, const char* address)
{
    // Both callbacks capture this, so the object must outlive the running connections; the
    // destructor's Stop sees to that.
    return m_Connections.Start(
        port, m_Mutex, [this](Client& client, const sockaddr_in& peer) { Accept(client, peer); },
        [this](Client& client) { Process(client); }, address);
}

void CTestPushServer::Stop()
{
    // m_Mutex is not taken here: the callbacks run under it, and waiting for their thread while
    // holding it could hang.
    m_Connections.Stop();
}

void CTestPushServer::AllowSession(int32_t userId, int32_t sessionValue)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A second call for the same user id replaces the value; channels already accepted stay
    // accepted.
    m_Sessions[userId] = sessionValue;
}

bool CTestPushServer::Push(int32_t userId, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    bool any = false;
    // Stage 2 leaves out listeners and refused connections. A user with two accepted channels gets
    // the bytes on both.
    for (Client& client : m_Connections.Clients())
        if (client.Stage == 2 && client.UserId == userId) {
            SendAll(client.Fd, bytes.data(), bytes.size());
            any = true;
        }
    return any;
}

void CTestPushServer::DropAll()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Connections.DropAll();
}

void CTestPushServer::SetSilence(PushSilence silence)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Silence = silence;
}

void CTestPushServer::SetRegistrationObserver(std::function<void(const PushRegistration&)> observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_RegistrationObserver = std::move(observer);
}

std::vector<PushRegistration> CTestPushServer::GetRegistrations() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Registrations;
}

int CTestPushServer::CountConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Each accepted connection adds one entry, even if it never sends its registration, so this
    // count does not fall when connections close.
    return static_cast<int>(m_Registrations.size());
}

int CTestPushServer::CountOpenConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Connections.Clients().size());
}

int CTestPushServer::CountAccepted(int32_t userId) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    int count = 0;
    for (const PushRegistration& registration : m_Registrations)
        count += registration.Accepted && registration.UserId == userId;
    return count;
}

int CTestPushServer::CountOpen(int32_t userId) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    int count = 0;
    for (const Client& client : m_Connections.Clients())
        count += client.Stage == 2 && client.UserId == userId;
    return count;
}

int CTestPushServer::CountAcks(int32_t userId) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Acks.find(userId);
    return found == m_Acks.end() ? 0 : found->second;
}

std::vector<uint8_t> CTestPushServer::EncodeRecord(const PushRecordFields& fields)
{
    // Bytes 13 to 15, 37 to 39 and 48 to 71 are not written below and stay zero.
    std::vector<uint8_t> out(72, 0);
    Put32(out, 0, static_cast<uint32_t>(fields.Kind));
    Put32(out, 4, static_cast<uint32_t>(fields.AccountId));
    Put32(out, 8, static_cast<uint32_t>(fields.ContactId));
    out[12] = static_cast<uint8_t>(fields.Status);
    Put32(out, 16, static_cast<uint32_t>(fields.FirstTime));
    Put32(out, 20, fields.Address);
    Put32(out, 24, fields.LanAddress);
    Put32(out, 28, static_cast<uint32_t>(fields.SecondTime));
    Put32(out, 32, static_cast<uint32_t>(fields.UtcOffset));
    out[36] = fields.ChattyMode;
    Put32(out, 40, static_cast<uint32_t>(fields.ChattyValue));
    Put32(out, 44, static_cast<uint32_t>(fields.PunchPort));
    return out;
}

void CTestPushServer::Accept(Client& client, const sockaddr_in& peer)
{
    // Copied at accept time, so a later SetSilence leaves this connection as it is.
    client.Silence = m_Silence;
    if (client.Silence == PushSilence::BeforeHello) {
        // Stage 3 makes Process discard whatever the client sends.
        client.Stage = 3;
    } else {
        const uint8_t hello = 0x2A;
        SendAll(client.Fd, &hello, 1);
    }
    // The size before push_back is the index of the entry added next. A pointer would dangle once
    // the vector grows.
    client.Registration = m_Registrations.size();
    m_Registrations.push_back({});
    m_Registrations.back().PeerPort = ntohs(peer.sin_port);
}

void CTestPushServer::Process(Client& client)
{
    PushRegistration& registration = m_Registrations[client.Registration];
    // Input may come in pieces, and nothing happens until eight bytes are there. Bytes beyond them
    // stay for the stages below: a listener's 24 bytes in one read pass through stages 0 and 1 in
    // a single call.
    if (client.Stage == 0 && client.Input.size() >= 8) {
        registration.SessionValue = Get32(client.Input.data());
        registration.UserId = Get32(client.Input.data() + 4);
        client.Input.erase(client.Input.begin(), client.Input.begin() + 8);
        if (client.Silence == PushSilence::BeforeAnswer) {
            client.Stage = 3;
            return;
        }
        bool accepted = false;
        if (registration.UserId == 0) {
            for (const auto& entry : m_Sessions)
                accepted = accepted || entry.second == registration.SessionValue;
        } else {
            auto found = m_Sessions.find(registration.UserId);
            accepted = found != m_Sessions.end() && found->second == registration.SessionValue;
        }
        registration.Accepted = accepted;
        // Runs before the answer is sent, so a test can act while the client still waits for it.
        if (m_RegistrationObserver)
            m_RegistrationObserver(registration);
        const uint8_t answer = accepted ? 1 : 0;
        SendAll(client.Fd, &answer, 1);
        client.UserId = registration.UserId;
        // Refused goes to 3, an accepted listener (user id 0) to 1, and any other accepted user to
        // 2.
        client.Stage = !accepted ? 3 : registration.UserId == 0 ? 1 : 2;
    }
    if (client.Stage == 1 && client.Input.size() >= 16) {
        registration.PunchRecord = std::vector<uint8_t>(client.Input.begin(), client.Input.begin() + 16);
        client.Input.erase(client.Input.begin(), client.Input.begin() + 16);
        client.Stage = 3;
    }
    if (client.Stage == 2) {
        // Every byte after the registration counts as one acknowledgement, so three bytes read
        // together add 3.
        m_Acks[client.UserId] += static_cast<int>(client.Input.size());
        client.Input.clear();
    }
    if (client.Stage == 3)
        client.Input.clear();
}

} // namespace TestSupport
