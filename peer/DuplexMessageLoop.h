#pragma once
// Acknowledged full-duplex message loop: either side starts a message whenever it has none in
// flight, so one message can travel each way at once. Blocks are acknowledged with "_  _". Between
// the blocks of a message coming in, the acknowledgement of one of our own blocks may arrive; it is
// told apart from a length by its four bytes (1595940959 as int32, above any valid length).
#include "peer/PeerMessageLoop.h"

class CDuplexMessageLoop : public CPeerMessageLoop
{
public:
    static constexpr std::chrono::milliseconds DefaultIdleWait{100};

    CDuplexMessageLoop(CByteTransport& transport, const CCryptoKeys& keys, CPeerSendQueue& queue,
        CMessageLoopHost& host, const PeerLoopSettings& settings);

protected:
    bool Pass() override;

private:
    bool ContinueSending();
    bool ReceiveStep(std::uint32_t word);
};
