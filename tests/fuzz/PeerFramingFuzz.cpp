// Arbitrary peer bytes into the receiving side of the framing: handshake records, the message
// receiver, and both message loops (with or without a message of ours in flight). The first byte
// picks the path; the rest is what the peer sent. The session key is fixed, so seeds made with it
// reach the inflate and the XML reader.
#include "core/CryptoKeys.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/BlockCodec.h"
#include "peer/DuplexMessageLoop.h"
#include "peer/MemoryTransport.h"
#include "peer/MessageLoop.h"
#include "peer/MessageReceiver.h"
#include "peer/OfflineMessageBlock.h"
#include "peer/PeerHello.h"
#include "peer/PeerSendQueue.h"
#include "peer/PeerSessionRecord.h"
#include "peer/RecordFraming.h"
#include "tests/fuzz/FuzzSessionKey.h"

#include <cstddef>
#include <cstdint>

namespace {

class CDiscardingHost : public CMessageLoopHost
{
public:
    void OnMessageReceived(std::unique_ptr<CXmlDocument> message) override
    {
        // Whatever the peer wrote, the message is from the connection's contact.
        if (!message || message->GetRoot()->GetPropVal("BuddyID", "") != "77")
            __builtin_trap();
    }
};

void RunLoop(bool duplex, std::uint8_t flags, const std::uint8_t* data, std::size_t size)
{
    CMemoryTransport transport(data, size);
    transport.SetOutputLimit(0);
    CPeerSendQueue queue;
    CDiscardingHost host;
    PeerLoopSettings settings;
    settings.ContactId = 77;
    settings.Outgoing = flags & 1;
    settings.Utf8 = flags & 2;
    settings.IdleWait = std::chrono::milliseconds(0);
    if (flags & 4) {
        CXmlMessage message("ConvMsg", "BuddyID", "5");
        message.AddTextChild("Msg", std::string((flags & 8) ? 20000 : 10, 'm'));
        queue.Append(message.ReleaseElement());
    }
    std::unique_ptr<CPeerMessageLoop> loop;
    if (duplex)
        loop = std::make_unique<CDuplexMessageLoop>(transport, FuzzSessionKeys(), queue, host, settings);
    else
        loop = std::make_unique<CMessageLoop>(transport, FuzzSessionKeys(), queue, host, settings);
    // Every pass reads, writes or ends; the bound only guards against a loop that does neither.
    for (int pass = 0; pass < 100000 && loop->RunPass(); ++pass) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t mode = data[0];
    const std::uint8_t flags = data[1];
    data += 2;
    size -= 2;
    CBlockCodec codec(FuzzSessionKeys());
    switch (mode % 5) {
    case 0: {
        // A handshake record of a length both sides know: 1 to 256 bytes, or the session record.
        const std::size_t length = flags == 0 ? PeerSessionRecord::Size : flags;
        CMemoryTransport transport(data, size);
        if (auto record = ReadPeerRecord(transport, codec, length)) {
            if (record->size() != length)
                __builtin_trap();
            PeerSessionRecord::Parse(record->data(), record->size());
        }
        PeerHello::Parse(data, size);
        OfflineMessageBlock::Parse(data, size);
        break;
    }
    case 1: {
        CMemoryTransport transport(data, size);
        transport.SetOutputLimit(0);
        CMessageReceiver receiver(codec, (flags & 1) ? EAcknowledgement::Duplex : EAcknowledgement::Byte);
        std::uint8_t word[4];
        if (!transport.ReadExactly(word, 4) || !receiver.Begin(PeerFraming::GetInt32(word)))
            break;
        const std::size_t total = receiver.Remaining();
        EBlockResult result;
        while ((result = receiver.ReadBlock(transport)) == EBlockResult::Partial) {
        }
        if (result == EBlockResult::Complete && receiver.TakeMessage().size() != total)
            __builtin_trap();
        break;
    }
    case 2:
        RunLoop(false, flags, data, size);
        break;
    case 3:
        RunLoop(true, flags, data, size);
        break;
    default:
        if (OfflineRelay::BuildText(std::string(reinterpret_cast<const char*>(data), size)).size() >= OfflineMessageBlock::TextFieldSize)
            __builtin_trap();
        break;
    }
    return 0;
}
