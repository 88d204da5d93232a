// Peer messages into the incoming-message dispatcher of a logged-in account whose later
// subsystems are recording fakes (the dispatcher tests' bench): file requests and their answers,
// conferences, voice, status and icon requests, games. The first byte picks the contact at the
// other end of the connection (or a stranger); the second sets the account's state (away, an
// active call with that contact, every administrator feature, a file request sent to that
// contact, a room it belongs to). The rest is up to eight messages, separated by zero bytes,
// each stamped with the connection's contact as the receiving connection does. Every answer
// goes back to that contact, and every message handed on still names it as its sender.
#include "tests/fuzz/SessionReplay.h"
#include "tests/session/DispatcherFixture.h"

#include <cstdint>
#include <cstring>

using namespace DispatchTest;

namespace {

std::int32_t PickContact(std::uint8_t choice)
{
    static const std::int32_t kContacts[] = {kAdmin, kCarol, kBob, kTom, kMallory, 999};
    return kContacts[choice % (sizeof kContacts / sizeof kContacts[0])];
}

void Arrange(CDispatchBench& bench, std::uint8_t state, std::int32_t contact)
{
    if (state & 1)
        bench.m_Account->SetPresenceState(CClientCore::PRESENCE_AWAY);
    if (state & 2) {
        bench.m_VoiceActive = true;
        bench.m_CallId = "c1";
        bench.m_VoicePeer = contact;
    }
    if (state & 4)
        bench.SetFeatures({0});
    else
        bench.SetFeatures({});
    if (state & 8)
        BuildFileRequest(*bench.m_Account, contact, {"/a.txt", "/b.txt"});
    if (state & 16)
        bench.m_ConferenceMembers.insert({"r1", contact});
    if (state & 32)
        bench.m_ExpectedAutoInvites.insert({contact, "r1"});
    if (state & 64)
        bench.Connect(contact);
    bench.m_GameOpponent = contact;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    SessionReplay::Initialise();
    const std::int32_t contact = PickContact(data[0]);
    CDispatchBench bench;
    Arrange(bench, data[1], contact);
    const std::string sender = "BuddyID=" + std::to_string(contact);
    std::size_t at = 2;
    for (int message = 0; message < 8 && at < size; ++message) {
        const auto* begin = data + at;
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, size - at));
        const std::size_t length = zero ? static_cast<std::size_t>(zero - begin) : size - at;
        at += length + 1;
        std::unique_ptr<CXmlDocument> document =
            ParsePeerMessage(std::string(reinterpret_cast<const char*>(begin), length), contact);
        if (!document)
            continue;
        CSessionEvent event(EVT_XML_MESSAGE);
        event.SetPayload(std::move(document));
        bench.m_Session->ProcessEvent(event);
        SessionReplay::RunQueued();
    }
    for (const CSent& sent : bench.m_Sent)
        if (sent.m_To != contact)
            __builtin_trap();
    for (const std::string& line : bench.m_Log) {
        // Messages handed on name their sender: "<what> Root[...BuddyID=n...]".
        const std::size_t open = line.find('[');
        if (line.rfind("conversation ", 0) == 0 && open != std::string::npos &&
            line.find(sender, open) == std::string::npos)
            __builtin_trap();
    }
    return 0;
}
