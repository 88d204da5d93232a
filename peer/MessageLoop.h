#pragma once
// Turn-taking message loop, for peers without duplex framing. Control bytes in the clear between
// messages: 1 asks to send; 3 lets the other side send; 2 answers a request while having asked too
// (a collision). After a collision the side that made the TCP connection sends first and receives
// afterwards; the accepting side receives first. Blocks are acknowledged with the byte 1.
#include "peer/PeerMessageLoop.h"

class CMessageLoop : public CPeerMessageLoop
{
public:
    static constexpr std::uint8_t ControlRequest = 1;
    static constexpr std::uint8_t ControlCollision = 2;
    static constexpr std::uint8_t ControlGrant = 3;
    static constexpr std::chrono::milliseconds DefaultIdleWait{200};

    CMessageLoop(CByteTransport& transport, const CCryptoKeys& keys, CPeerSendQueue& queue,
        CMessageLoopHost& host, const PeerLoopSettings& settings);

protected:
    bool Pass() override;

private:
    bool WriteControl(std::uint8_t control);
    bool ReadControl();
    bool SendStep();
    bool ReceiveStep();

    bool m_Requested = false;   // we wrote 1 and wait for the answer
    bool m_Granted = false;     // we may send
    bool m_PeerSending = false; // the peer sends (or will, after a collision)
    bool m_SendNext = false;    // our turn comes right after the message just received
};
