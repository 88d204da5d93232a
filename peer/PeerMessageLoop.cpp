#include "peer/PeerMessageLoop.h"

#include "core/XmlDocument.h"
#include "peer/ByteTransport.h"
#include "peer/PeerMessageCodec.h"
#include "peer/PeerSendQueue.h"

CPeerMessageLoop::CPeerMessageLoop(CByteTransport& transport, const CCryptoKeys& keys, CPeerSendQueue& queue,
    CMessageLoopHost& host, const PeerLoopSettings& settings, EAcknowledgement acknowledgement)
    : m_Transport(transport)
    , m_Queue(queue)
    , m_Host(host)
    , m_Settings(settings)
    , m_Codec(keys, true)
    , m_Sender(m_Codec)
    , m_Ahead(m_Codec)
    , m_Receiver(m_Codec, acknowledgement)
{
    // A message queued by the loop's own thread (from a host callback) is seen by the next pass
    // before it waits; only other threads need to wake the transport.
    m_Queue.SetWakeHandler([this] {
        if (std::this_thread::get_id() != m_LoopThread.load())
            m_Transport.Wake();
    });
}

CPeerMessageLoop::~CPeerMessageLoop()
{
    m_Queue.SetWakeHandler(nullptr);
    // Not acknowledged: the next connection (or the one taking the queue over) sends it again.
    m_Queue.ReturnUnconfirmed();
}

void CPeerMessageLoop::Run()
{
    while (RunPass()) {
    }
}

bool CPeerMessageLoop::RunPass()
{
    m_LoopThread.store(std::this_thread::get_id());
    if (m_Stop.load() || !m_Transport.IsOpen())
        return false;
    return Pass() && !m_Stop.load() && m_Transport.IsOpen();
}

void CPeerMessageLoop::RequestStop()
{
    m_Stop.store(true);
    m_Transport.Wake();
}

bool CPeerMessageLoop::StartNextMessage()
{
    if (m_AheadTried) {
        m_AheadTried = false;
        if (m_Ahead.InProgress() && m_Queue.BeginPeeked()) {
            m_Sender.Swap(m_Ahead);
            m_Ahead.Finish();
            m_Announce = true;
            return true;
        }
        m_Ahead.Finish();
    }
    while (auto message = m_Queue.BeginNext()) {
        auto bytes = SerialisePeerMessage(*message, m_Settings.Utf8);
        if (!bytes) {
            Trace("Dropping a message that cannot be written");
            m_Queue.ConfirmSent();
            continue;
        }
        const std::size_t size = bytes->size();
        if (!m_Sender.Begin(std::move(*bytes))) {
            // The peer would take the total as 0 and close the connection.
            Trace("Dropping a message of " + std::to_string(size) + " bytes, above the limit");
            m_Queue.ConfirmSent();
            continue;
        }
        m_Announce = true;
        return true;
    }
    return false;
}

bool CPeerMessageLoop::WriteNextBlock()
{
    if (!m_Sender.WriteNextBlock(m_Transport))
        return false;
    // Told once the first block is out: the host posts to the main thread, which need not delay it.
    if (m_Announce) {
        m_Announce = false;
        m_Host.OnSendingMessage();
    }
    return true;
}

void CPeerMessageLoop::FinishSentMessage()
{
    m_Sender.Finish();
    m_Confirmed = m_Queue.ConfirmSent();
    m_Host.OnMessageConfirmed();
}

bool CPeerMessageLoop::AwaitInput()
{
    m_Confirmed.reset();
    const bool blockDue = m_Sender.HasMoreBlocks() && !m_Sender.IsNextBlockPrepared();
    const bool aheadDue = !m_Sender.HasMoreBlocks() && !m_AheadTried && m_Queue.HasMessages();
    if (blockDue || aheadDue) {
        // Input goes first, so it is looked for before the work.
        if (m_Transport.HasInput())
            return true;
        if (blockDue && !m_Sender.PrepareNextBlock())
            Close("Closing b/c a block could not be compressed or enciphered");
        else if (aheadDue)
            PrepareAhead();
        return false;
    }
    // Nothing to do meanwhile: the wait itself looks for input (a look before it would cost a
    // receive that fails on every wake).
    return m_Transport.WaitForInput(m_Settings.IdleWait);
}

bool CPeerMessageLoop::PrepareAhead()
{
    auto message = m_Queue.PeekNext();
    if (!message)
        return false;
    // Tried once per message: one that cannot be written ahead is left to StartNextMessage.
    m_AheadTried = true;
    auto bytes = SerialisePeerMessage(*message, m_Settings.Utf8);
    if (bytes && m_Ahead.Begin(std::move(*bytes)) && !m_Ahead.PrepareNextBlock())
        m_Ahead.Finish();
    return true;
}

bool CPeerMessageLoop::BeginReceiving(std::uint32_t total)
{
    // The first block stays unacknowledged, and the peer waits, while the windows are behind.
    if (const std::shared_ptr<CDisplayBacklog>& backlog = m_Settings.Backlog)
        while (!m_Stop.load() && m_Transport.IsOpen() && !backlog->WaitForRoom(std::chrono::milliseconds(50))) {
        }
    m_IncomingTotal = total;
    return m_Receiver.Begin(total, &m_Incoming);
}

bool CPeerMessageLoop::Deliver(const char* parseFailureTrace)
{
    std::unique_ptr<CXmlDocument> document = m_Incoming.Finish(m_Settings.ContactId);
    m_Incoming.Reset();
    if (!document)
        return Close(parseFailureTrace);
    if (m_Settings.Backlog)
        document->SetHold(m_Settings.Backlog->Hold(m_IncomingTotal));
    m_Host.OnMessageReceived(std::move(document));
    return true;
}

bool CPeerMessageLoop::Close(const std::string& trace)
{
    Trace(trace);
    m_Transport.Shutdown();
    m_Sender.Finish();
    m_Ahead.Finish();
    m_AheadTried = false;
    m_Announce = false;
    m_Receiver.Reset();
    m_Incoming.Reset();
    return false;
}

bool CPeerMessageLoop::ReadWord(std::uint32_t& word)
{
    std::uint8_t bytes[4];
    if (!m_Transport.ReadExactly(bytes, sizeof bytes))
        return false;
    word = PeerFraming::GetInt32(bytes);
    return true;
}
