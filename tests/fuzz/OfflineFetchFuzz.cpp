// The offline-message fetch from the server's side: status, count and 2056-byte records
// enciphered with the session key, each acknowledged, and the lookups of unknown senders that
// hold the records behind them, all replayed by one script (SessionReplay.h). The first byte
// sets the account's whitelist (bit 0) and a quiet fetch (bit 1). Every message handed on is a
// "ConvMsg", and the fetch never keeps more than its bound.
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/OfflineMessageFetch.h"
#include "session/OfflineMessages.h"
#include "tests/fuzz/SessionReplay.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    SessionReplay::CSessionBench bench(true, true);
    bench.Account().SetWhitelist(data[0] & 1);
    bench.Session().SetQuietOfflineFetch(data[0] & 2);
    GetSessionServices().m_DispatchXmlMessage = [](CServerSession&, CSessionEvent& event) {
        std::unique_ptr<CXmlDocument> document = TakeEventPayload<CXmlDocument>(event);
        if (!document || !document->GetRoot() || document->GetRoot()->GetName() != "ConvMsg")
            __builtin_trap();
    };
    bench.Send(EVT_GET_OFFLINE_MESSAGES);
    const std::size_t bound = COfflineMessageFetch::MaxWaitingRecords * COfflineRecord::Size;
    bench.Play(data + 1, size - 1, [&bench, bound] {
        if (COfflineMessageFetch* fetch = bench.Session().GetOfflineFetch(); fetch && fetch->GetBufferedBytes() > bound)
            __builtin_trap();
    });
    return 0;
}
