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
    , m_Receiver(m_Codec, acknowledgement)
{
    m_Queue.SetWakeHandler([&transport] { transport.Wake(); });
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
    while (auto message = m_Queue.BeginNext()) {
        auto bytes = SerialisePeerMessage(std::move(message), m_Settings.Utf8);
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
        m_Host.OnSendingMessage();
        return true;
    }
    return false;
}

void CPeerMessageLoop::FinishSentMessage()
{
    m_Sender.Finish();
    m_Queue.ConfirmSent();
}

void CPeerMessageLoop::Idle()
{
    if (m_Sender.HasMoreBlocks() && !m_Sender.IsNextBlockPrepared()) {
        if (!m_Sender.PrepareNextBlock())
            Close("Closing b/c a block could not be compressed or enciphered");
        return;
    }
    m_Transport.WaitForInput(m_Settings.IdleWait);
}

bool CPeerMessageLoop::Deliver(std::string bytes, const char* parseFailureTrace)
{
    auto document = ParsePeerMessage(bytes, m_Settings.ContactId);
    if (!document)
        return Close(parseFailureTrace);
    m_Host.OnMessageReceived(std::move(document));
    return true;
}

bool CPeerMessageLoop::Close(const std::string& trace)
{
    Trace(trace);
    m_Transport.Shutdown();
    m_Sender.Finish();
    m_Receiver.Reset();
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
