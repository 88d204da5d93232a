#pragma once
// Shared pieces of the framing tests: socket pairs, a host that collects what a loop delivers, a
// transport tap, messages of an exact written size, and a loop running on its own thread.
#include "core/CryptoKeys.h"
#include "core/XmlDocument.h"
#include "peer/ByteTransport.h"
#include "peer/DuplexMessageLoop.h"
#include "peer/MessageLoop.h"
#include "peer/PeerSendQueue.h"
#include "peer/SocketTransport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace FramingTest {

constexpr const char* kSessionKey = "0123456789abcdef";

std::unique_ptr<CCryptoKeys> MakeKeys(const std::string& key = kSessionKey);

// Two connected descriptors: a socketpair, or a TCP connection over 127.0.0.1 on an ephemeral port.
std::pair<int, int> SocketPair();
std::pair<int, int> LoopbackPair();

// A message "ConvMsg" (BuddyID 999) whose written form has exactly `size` bytes.
std::unique_ptr<CXmlNode> MessageOfSize(std::size_t size, bool utf8, unsigned seed = 1);
std::unique_ptr<CXmlNode> TextMessage(const std::string& text);
std::string WrittenForm(const CXmlNode& message, bool utf8);

class CCollectingHost : public CMessageLoopHost
{
public:
    void OnSendingMessage() override;
    void OnMessageReceived(std::unique_ptr<CXmlDocument> message) override;
    void OnMessageConfirmed() override;
    void OnTrace(const std::string& text) override;

    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Until the peer has acknowledged the last block of `count` messages in all.
    bool WaitForConfirmed(int count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Until the loop has told of `count` messages going out (it tells once a message's first
    // block is written, so the peer may have the message before).
    bool WaitForSending(int count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::vector<std::unique_ptr<CXmlDocument>> TakeMessages();
    std::vector<std::string> GetTraces();
    bool HasTrace(const std::string& text);
    int GetSendingCount();
    // Global order of arrival across hosts.
    std::vector<long> GetArrivalOrder();

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<std::unique_ptr<CXmlDocument>> m_Messages;
    std::vector<long> m_Order;
    std::vector<std::string> m_Traces;
    int m_Sending = 0;
    int m_Confirmed = 0;
};

// Passes everything through to another transport and keeps a copy of what was written. It also
// counts the looks for input that found none and were followed straight by a wait (each one a
// receive that fails, before the wait's own poll).
class CTapTransport : public CByteTransport
{
public:
    explicit CTapTransport(CByteTransport& inner) : m_Inner(inner) {}
    bool ReadExactly(void* data, std::size_t size) override;
    bool WriteAll(const void* data, std::size_t size) override;
    bool WaitForInput(std::chrono::milliseconds wait) override;
    void Wake() override { m_Inner.Wake(); }
    void Shutdown() override { m_Inner.Shutdown(); }
    bool IsOpen() const override { return m_Inner.IsOpen(); }
    void SetTimeout(std::chrono::milliseconds timeout) override { m_Inner.SetTimeout(timeout); }
    std::string GetWritten();
    int GetLooksBeforeWaits();

private:
    CByteTransport& m_Inner;
    std::mutex m_Lock;
    std::string m_Written;
    bool m_LookedInVain = false;
    int m_LooksBeforeWaits = 0;
};

enum class ELoopKind
{
    TurnTaking,
    Duplex
};

// One side of a connection: transport, keys, queue, host and a loop on its own thread.
struct Endpoint
{
    Endpoint(int socket, ELoopKind kind, bool outgoing, std::int32_t contactId, bool utf8 = false,
             std::shared_ptr<CDisplayBacklog> backlog = nullptr);
    ~Endpoint();
    void Start();
    // Stops the loop and waits for its thread.
    void Stop();
    bool WaitUntilEnded(std::chrono::milliseconds timeout);

    CSocketTransport Socket;
    CTapTransport Tap;
    std::unique_ptr<CCryptoKeys> Keys;
    CPeerSendQueue Queue;
    CCollectingHost Host;
    std::unique_ptr<CPeerMessageLoop> Loop;
    std::thread Thread;
    std::mutex EndLock;
    std::condition_variable EndChanged;
    bool Ended = false;
};

} // namespace FramingTest
