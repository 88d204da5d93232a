/*
 * Runs a half-duplex conversation in which four flags decide whose turn it is. Pass is one step of
 * it: it asks for the turn when messages are queued, waits for input, reads a control byte if no
 * turn is settled, then sends or receives at most one block. Returning true keeps the loop going,
 * even when nothing happened.
 */
#include "peer/MessageLoop.h"

#include "peer/ByteTransport.h"
#include "peer/PeerSendQueue.h"

CMessageLoop::CMessageLoop(CByteTransport& transport, const CCryptoKeys& keys, CPeerSendQueue& queue,
    CMessageLoopHost& host, const PeerLoopSettings& settings)
    : CPeerMessageLoop(transport, keys, queue, host, settings, EAcknowledgement::Byte)
{
}

bool CMessageLoop::WriteControl(std::uint8_t control)
{
    return m_Transport.WriteAll(&control, 1);
}

bool CMessageLoop::ReadControl()
{
    std::uint8_t control = 0;
    if (!m_Transport.ReadExactly(&control, 1))
        return false;
    if (control != ControlRequest && control != ControlCollision && control != ControlGrant)
        return Close("**Closing b/c of an unknown control byte " + std::to_string(control));
    // When both sides ask at once, each reads the other's 1 here and writes 2, with m_Requested
    // still set. The peer's 2 then arrives and sets both m_Granted and m_PeerSending, while a
    // plain 3 sets only m_Granted.
    if (m_Requested) {
        if (control == ControlRequest)
            return WriteControl(ControlCollision);
        m_Granted = true;
        m_PeerSending = control == ControlCollision;
        m_Requested = false;
    } else if (control == ControlRequest) {
        if (!WriteControl(ControlGrant))
            return false;
        m_PeerSending = true;
    }
    // A grant or a collision answer that answers no request of ours is ignored, as it always was.
    return true;
}

bool CMessageLoop::Pass()
{
    m_Queue.PromoteDeferred();
    // A request goes out only while no turn is settled and none is pending, so one answer matches
    // one request.
    if (!m_PeerSending && !m_Granted && !m_Requested && m_Queue.HasMessages()) {
        if (!WriteControl(ControlRequest))
            return false;
        m_Requested = true;
    }
    // After a collision the accepting side has just received its message and the peer now waits
    // for ours, so waiting for input here would stall both.
    if (!m_SendNext && !AwaitInput())
        return true;
    // Once a turn is settled the next bytes are acknowledgements or block data, which must not be
    // read as control bytes.
    if (!m_SendNext && !m_Granted && !m_PeerSending && !ReadControl())
        return false;

    // Both flags are set only after a collision. The connecting side then sends first, and its
    // m_PeerSending stays set so that it receives once m_Granted is cleared.
    bool send = false;
    if (m_Settings.Outgoing)
        send = m_Granted;
    else
        send = m_Granted && !m_PeerSending;
    if (send)
        return SendStep();
    if (m_PeerSending)
        return ReceiveStep();
    return true;
}

bool CMessageLoop::SendStep()
{
    m_SendNext = false;
    if (!m_Sender.InProgress()) {
        if (!StartNextMessage()) {
            m_Granted = false;
            return true;
        }
    } else {
        // The byte read here answers the block written in an earlier step. The turn is given up
        // only after the last block's acknowledgement.
        std::uint8_t acknowledgement = 0;
        if (!m_Transport.ReadExactly(&acknowledgement, 1))
            return false;
        if (acknowledgement != PeerFraming::TurnAcknowledgement)
            return Close("**Closing b/c a block was not acknowledged");
        if (!m_Sender.HasMoreBlocks()) {
            FinishSentMessage();
            m_Granted = false;
            return true;
        }
    }
    if (!WriteNextBlock())
        return Close("**Closing b/c a block could not be sent");
    return true;
}

bool CMessageLoop::ReceiveStep()
{
    if (!m_Receiver.InProgress()) {
        std::uint32_t total = 0;
        if (!ReadWord(total))
            return false;
        if (!BeginReceiving(total)) {
            // A total above the limit reads as 0.
            m_PeerSending = false;
            return Close("**Closing b/c the length is 0");
        }
    }
    const EBlockResult result = m_Receiver.ReadBlock(m_Transport);
    if (result == EBlockResult::Broken)
        return Close("**Closing b/c the stream is broken: " + m_Receiver.GetError());
    if (result == EBlockResult::Partial)
        return true;
    Trace(">Less than 0 incoming bytes to go, wrapping up");
    m_PeerSending = false;
    // A grant still held at this point means the peer went first after a collision.
    if (m_Granted)
        m_SendNext = true;
    return Deliver("**Closing b/c the XML failed to parse");
}
