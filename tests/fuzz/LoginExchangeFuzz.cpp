// The login exchange from the server's side: the greeting, the 76-byte reply, the replacement
// question's answer and whatever the session does next, replayed against a real session
// (SessionReplay.h). The first byte answers the replacement question (bit 0); the rest is the
// script. The records are also taken on their own: the reply's values for clocks at both ends
// of time must stay in range.
#include "session/LoginRecords.h"
#include "tests/fuzz/SessionReplay.h"

#include <cstdint>
#include <limits>

namespace {

void CheckRecords(const std::uint8_t* data, std::size_t size)
{
    if (size >= 2)
        ClassifyGreeting(static_cast<char>(data[0]), static_cast<char>(data[1]));
    const std::optional<CLoginReply> reply = CLoginReply::Parse(data, size);
    if (!reply)
        return;
    const std::int64_t clocks[] = {0, 1'700'000'000, std::numeric_limits<std::int64_t>::max() / 2,
                                   std::numeric_limits<std::int64_t>::min() / 2};
    for (std::int64_t now : clocks) {
        const CLoginValues values = TakeLoginValues(*reply, CLoginAccountBefore(), now);
        if (values.m_RsaKeyLevel > 4 || values.m_SessionKeyLevel > 7 ||
            values.m_ServerTime < reply->m_ServerClock)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    CheckRecords(data + 1, size - 1);
    SessionReplay::CSessionBench bench(false, data[0] & 1);
    bench.Send(EVT_SESSION_CONNECT);
    bench.Play(data + 1, size - 1);
    return 0;
}
