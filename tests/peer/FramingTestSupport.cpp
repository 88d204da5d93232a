/*
 * Builds connected socket pairs and messages of a chosen size, and runs a message loop on its own
 * thread while recording what passes through it. An endpoint's loop talks to the tap, which notes
 * the traffic and hands it to the socket, and reports events to the collecting host. The loop's
 * thread changes host and tap while the test's thread reads them, so each guards its state with
 * its own lock. An endpoint is constructed, started, then stopped, which its destructor also does.
 */
#include "FramingTestSupport.h"

#include "core/XmlMessage.h"
#include "peer/PeerMessageCodec.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace FramingTest {

namespace {
// Shared by all hosts, whose locks are separate, hence atomic. The first arrival gets 1, so
// numbers from two hosts can be compared directly.
std::atomic<long> g_Arrivals{0};
}

std::unique_ptr<CCryptoKeys> MakeKeys(const std::string& key)
{
    auto keys = std::make_unique<CCryptoKeys>();
    keys->SetSessionKey(key);
    return keys;
}

std::pair<int, int> SocketPair()
{
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return {-1, -1};
    return {sockets[0], sockets[1]};
}

std::pair<int, int> LoopbackPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below writes it back into the address
    // the client connects to.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        return {-1, -1};
    }
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // One thread can do both ends: the kernel completes the connection into the listener's
    // backlog, so connect returns before accept is called.
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        ::close(listener);
        return {-1, -1};
    }
    const int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return {client, server};
}

std::string WrittenForm(const CXmlNode& message, bool utf8)
{
    // The serialiser is given a copy, so the caller's node stays as it was. No result becomes an
    // empty string.
    auto bytes = SerialisePeerMessage(std::make_unique<CXmlNode>(message), utf8);
    return bytes ? *bytes : std::string();
}

std::unique_ptr<CXmlNode> TextMessage(const std::string& text)
{
    CXmlMessage message("ConvMsg", "BuddyID", "999");
    message.AddTextChild("Msg", text);
    return message.ReleaseElement();
}

std::unique_ptr<CXmlNode> MessageOfSize(std::size_t size, bool utf8, unsigned seed)
{
    const std::size_t overhead = WrittenForm(*TextMessage(std::string()), utf8).size();
    // Filler makes up the difference: with 120 bytes of overhead, a size of 1000 needs 880
    // characters. A size at or below the overhead yields the empty message, which is then longer
    // than asked if the size is smaller.
    std::string text(size > overhead ? size - overhead : 0, 'a');
    std::mt19937 random(seed);
    // Letters and blanks: some redundancy for zlib, like real text, but no repeating pattern.
    for (char& c : text)
        c = "abcdefghijklmnopqrstuvwxyz     "[random() % 31];
    // Neither end may be a blank, so trimming could not shorten the text. A single character ends
    // up as 'y'.
    if (!text.empty())
        text.front() = 'x';
    if (!text.empty())
        text.back() = 'y';
    return TextMessage(text);
}

void CCollectingHost::OnSendingMessage()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_Sending;
    // Waiters for different counters share this condition variable, so all are woken and each
    // checks its own predicate.
    m_Changed.notify_all();
}

void CCollectingHost::OnMessageReceived(std::unique_ptr<CXmlDocument> message)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Messages.push_back(std::move(message));
    m_Order.push_back(++g_Arrivals);
    m_Changed.notify_all();
}

void CCollectingHost::OnMessageConfirmed()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_Confirmed;
    m_Changed.notify_all();
}

void CCollectingHost::OnTrace(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Traces.push_back(text);
    m_Changed.notify_all();
}

bool CCollectingHost::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, timeout, [&] { return m_Messages.size() >= count; });
}

bool CCollectingHost::WaitForConfirmed(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, timeout, [&] { return m_Confirmed >= count; });
}

bool CCollectingHost::WaitForSending(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, timeout, [&] { return m_Sending >= count; });
}

std::vector<std::unique_ptr<CXmlDocument>> CCollectingHost::TakeMessages()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Leaves the member empty, so WaitForMessages counts afresh after a take, while the arrival
    // order and the other counters keep running.
    return std::move(m_Messages);
}

std::vector<std::string> CCollectingHost::GetTraces()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Traces;
}

bool CCollectingHost::HasTrace(const std::string& text)
{
    // GetTraces locks and returns a copy; holding m_Lock here as well would deadlock, as the mutex
    // is not recursive.
    for (const auto& trace : GetTraces())
        if (trace == text)
            return true;
    return false;
}

int CCollectingHost::GetSendingCount()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Sending;
}

std::vector<long> CCollectingHost::GetArrivalOrder()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Order;
}

bool CTapTransport::ReadExactly(void* data, std::size_t size)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_LookedInVain = false;
    }
    return m_Inner.ReadExactly(data, size);
}

bool CTapTransport::WriteAll(const void* data, std::size_t size)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Recorded before it is passed on, so bytes the peer has received are already in the copy;
        // a write that fails is recorded too.
        m_Written.append(static_cast<const char*>(data), size);
        m_LookedInVain = false;
    }
    return m_Inner.WriteAll(data, size);
}

bool CTapTransport::WaitForInput(std::chrono::milliseconds wait)
{
    // Waits without the lock, so other threads can read the tap meanwhile.
    const bool waiting = m_Inner.WaitForInput(wait);
    std::lock_guard<std::mutex> lock(m_Lock);
    if (wait.count() > 0 && m_LookedInVain)
        ++m_LooksBeforeWaits;
    // Only a zero wait that finds nothing sets the flag. Waits of 0, 50 and 50 ms without input
    // count one look, since the first 50 clears it; a read or write in between clears it too.
    m_LookedInVain = wait.count() <= 0 && !waiting;
    return waiting;
}

int CTapTransport::GetLooksBeforeWaits()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_LooksBeforeWaits;
}

std::string CTapTransport::GetWritten()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Written;
}

Endpoint::Endpoint(int socket, ELoopKind kind, bool outgoing, std::int32_t contactId, bool utf8,
                   std::shared_ptr<CDisplayBacklog> backlog)
    : Socket(socket, true, std::chrono::seconds(10))
    , Tap(Socket)
    , Keys(MakeKeys())
{
    PeerLoopSettings settings;
    settings.ContactId = contactId;
    settings.Outgoing = outgoing;
    settings.Utf8 = utf8;
    settings.Backlog = std::move(backlog);
    if (kind == ELoopKind::TurnTaking) {
        settings.IdleWait = CMessageLoop::DefaultIdleWait;
        // The loop is given references to members declared before it, which are therefore built
        // earlier and destroyed later.
        Loop = std::make_unique<CMessageLoop>(Tap, *Keys, Queue, Host, settings);
    } else {
        settings.IdleWait = CDuplexMessageLoop::DefaultIdleWait;
        Loop = std::make_unique<CDuplexMessageLoop>(Tap, *Keys, Queue, Host, settings);
    }
}

Endpoint::~Endpoint()
{
    Stop();
}

void Endpoint::Start()
{
    Thread = std::thread([this] {
        Loop->Run();
        // Set under the lock, so a waiter between its check and its sleep cannot miss the
        // notification.
        std::lock_guard<std::mutex> lock(EndLock);
        Ended = true;
        EndChanged.notify_all();
    });
}

void Endpoint::Stop()
{
    // Must precede the join, which would otherwise wait for the loop to end by itself. Stopping
    // twice, or before a start, is fine: the thread is then not joinable.
    if (Loop)
        Loop->RequestStop();
    if (Thread.joinable())
        Thread.join();
}

bool Endpoint::WaitUntilEnded(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(EndLock);
    return EndChanged.wait_for(lock, timeout, [&] { return Ended; });
}

} // namespace FramingTest
