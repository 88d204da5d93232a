// The replies to the session's own requests, from the server's side: the user lookup (with and
// without a waiting notice), the invisible and chatty toggles, the extended away message, away
// and available, the contact-list upload's "done" and the heartbeat, replayed by one script
// (SessionReplay.h). The first byte chooses which requests start, one bit each; the second
// gives the looked-up user. Whatever the replies say, a lookup adds no contact but the one
// asked for.
#include "session/Heartbeat.h"
#include "session/ServerNotice.h"
#include "tests/fuzz/SessionReplay.h"

#include <cstdint>

using namespace SessionReplay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t chosen = data[0];
    // A stranger, or one of the contacts (a known id is looked up too).
    const std::int32_t looked = (data[1] & 3) == 0 ? kCarol : 400 + (data[1] >> 2);
    CSessionBench bench(true, true);
    CContactList& list = bench.Account().GetContactList();
    const auto temporaries = [&list] { return list.GetGroupContacts(CContactList::HiddenGroupName).size(); };
    const std::size_t before = temporaries();
    if (chosen & 1)
        bench.Send(EVT_LOOKUP_USER, looked);
    if (chosen & 2) {
        auto notice = std::make_unique<ServerNotice>();
        notice->m_Kind = ServerNotice::NOTICE_REVERSE_CONNECT;
        notice->m_AccountId = kOwnId;
        notice->m_ContactId = looked;
        bench.Session().LookupUser(looked, std::move(notice), [](bool) {});
    }
    if (chosen & 4)
        bench.Send(EVT_TOGGLE_INVISIBLE);
    if (chosen & 8)
        bench.Send(EVT_TOGGLE_CHATTY);
    if (chosen & 16)
        bench.Session().SendExtendedAway("Back at five");
    if (chosen & 32)
        bench.Send((chosen & 1) ? EVT_SET_AWAY : EVT_SET_AVAILABLE);
    if (chosen & 64)
        bench.Send(EVT_CONTACT_LIST_UPLOAD);
    if (chosen & 128)
        bench.Session().GetHeartbeat().Beat();
    bench.Play(data + 2, size - 2, [&] {
        const std::size_t now = temporaries();
        if (now > before + 1 || (now > before && !list.FindContact(looked)))
            __builtin_trap();
    });
    return 0;
}
