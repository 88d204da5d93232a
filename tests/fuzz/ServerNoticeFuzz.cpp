// The 72-byte server record from arbitrary bytes: parsing never reads past the input, and a
// parsed record is written back byte for byte (padding as zeros), then applied to a contact list.
#include "session/ContactList.h"
#include "session/ServerNotice.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<ServerNotice> notice = ServerNotice::Parse(data, size);
    if (!notice)
        return 0;
    const auto written = notice->Write();
    for (std::size_t i = 0; i < ServerNotice::Size; ++i) {
        const bool padding = (i >= 13 && i < 16) || (i >= 37 && i < 40);
        if (written[i] != (padding ? 0 : data[i]))
            std::abort();
    }
    CContactList list(nullptr);
    list.AddContact("user", notice->m_ContactId, "Friends", "", false, 'D', 0, false, 'D', 'D', -1, 0);
    ServerNotice record = *notice;
    record.ApplyClockOffset(3600);
    list.ApplyPresence(record);
    return 0;
}
