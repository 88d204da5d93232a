#include "peer/DuplexMessageLoop.h"

#include "peer/ByteTransport.h"
#include "peer/PeerSendQueue.h"

CDuplexMessageLoop::CDuplexMessageLoop(CByteTransport& transport, const CCryptoKeys& keys, CPeerSendQueue& queue,
    CMessageLoopHost& host, const PeerLoopSettings& settings)
    : CPeerMessageLoop(transport, keys, queue, host, settings, EAcknowledgement::Duplex)
{
}

bool CDuplexMessageLoop::Pass()
{
    m_Queue.PromoteDeferred();
    if (!m_Sender.InProgress() && m_Queue.HasMessages()) {
        if (StartNextMessage() && !WriteNextBlock())
            return Close("Closing connection because a block could not be sent");
        return true;
    }
    if (!AwaitInput())
        return true;
    // Every unit the peer writes (an acknowledgement, or a block header with the total before the
    // first block) is at least four bytes and written whole, so waiting for four bytes is safe, and
    // only all four tell an acknowledgement from a length that begins with the same bytes.
    std::uint32_t word = 0;
    if (!ReadWord(word))
        return false;
    if (m_Sender.InProgress() && word == PeerFraming::DuplexAcknowledgementWord)
        return ContinueSending();
    return ReceiveStep(word);
}

bool CDuplexMessageLoop::ContinueSending()
{
    if (!m_Sender.HasMoreBlocks()) {
        FinishSentMessage();
        return true;
    }
    if (!WriteNextBlock())
        return Close("Closing connection because a block could not be sent");
    return true;
}

bool CDuplexMessageLoop::ReceiveStep(std::uint32_t word)
{
    EBlockResult result;
    if (!m_Receiver.InProgress()) {
        if (!BeginReceiving(word))
            return Close("Closing connection because the length is 0");
        result = m_Receiver.ReadBlock(m_Transport);
    } else {
        result = m_Receiver.ReadBlock(m_Transport, &word);
    }
    if (result == EBlockResult::Broken)
        return Close("Closing connection because the stream is broken: " + m_Receiver.GetError());
    if (result == EBlockResult::Partial)
        return true;
    Trace(">Less than 0 incoming bytes to go, wrapping up");
    return Deliver("*Closing b/c the XML failed to parse");
}
