// Feeds random element sequences from random senders into a simulated conference of four
// accounts: Alice hosts "Plans" with Bob and Dave, Bob invited Carol. The first byte chooses the
// accounts' preferences; then each record is an operation byte (what, from whom, to whom)
// followed, for elements and texts, by bytes up to a NUL. "$R" in an element stands for the room
// ID. Records are elements as a connection delivers them (any account may send anything to any
// other), typed texts, drawings, failing and restored connections, closed windows, kicks,
// invitations, list requests and answers to invitation windows.
//
// After every record the simulation must settle within a bound of steps (no storm of elements
// between windows), the elements handed to connections for one record must stay within a bound,
// and every model must stay whole: a guest knows its host, records stay bounded.
#include "conversations/ConferenceSimulation.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kAccounts[] = {1001, 1002, 1003, 1004};
constexpr std::size_t kMaxRecords = 48;
constexpr std::size_t kMaxSteps = 200000;
// Elements one record may set going: every window relays to at most all its records, a few
// times over as an element travels up and back down the tree of four accounts.
constexpr std::size_t kMaxSentPerRecord = 16 * (CConferenceModel::MaxMembers + 8);

void Check(bool condition, const char* what)
{
    FuzzCheck("ConferenceSimulationFuzz", condition, what);
}

std::string ReplaceRoom(std::string text, const std::string& roomId)
{
    for (std::size_t at = text.find("$R"); at != std::string::npos; at = text.find("$R", at + roomId.size()))
        text.replace(at, 2, roomId);
    return text;
}

void CheckModels(CConferenceSimulation& sim)
{
    for (std::int32_t account : sim.Accounts()) {
        for (const std::string& roomId : sim.RoomIds(account)) {
            const CConferenceModel* model = sim.Model(account, roomId);
            Check(model != nullptr, "a listed room has no model");
            Check(model->GetMembers().size() <= CConferenceModel::MaxMembers, "records beyond the bound");
            Check(model->IsRoot() || model->FindMember(model->GetHostId()), "a guest without a record of its host");
            for (const CConferenceMember* member : model->GetMembers())
                Check(member->m_MessageCount >= 0, "a negative message count");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t bits = data[0];
    CConferenceSimulation sim;
    const char* names[] = {"alice", "bob", "carol", "dave"};
    for (int i = 0; i < 4; ++i) {
        CConferenceSimulation::CAccountSettings settings;
        settings.m_Conference.m_AllowSelfInvite = bits & (1 << i);
        settings.m_Conference.m_WhiteboardOpenAuto = bits & 16;
        settings.m_AutoAccept = !(bits & 32);
        settings.m_Version = (bits & 64) && i == 3 ? "1" : "0";
        sim.AddAccount(kAccounts[i], names[i], settings);
    }
    for (std::int32_t a : kAccounts)
        for (std::int32_t b : kAccounts)
            if (a < b)
                sim.Befriend(a, b);
    const std::string room = sim.Create(kAccounts[0], "Plans", {kAccounts[1], kAccounts[3]});
    sim.Run(kMaxSteps);
    sim.Invite(kAccounts[1], room, {kAccounts[2]});
    sim.Run(kMaxSteps);
    Check(sim.IsQuiet(), "the set-up did not settle");

    std::size_t at = 1;
    const auto text = [&]() {
        const std::size_t start = at;
        while (at < size && data[at] != 0)
            ++at;
        std::string taken(reinterpret_cast<const char*>(data) + start, at - start);
        if (at < size)
            ++at;
        return taken;
    };
    for (std::size_t records = 0; at < size && records < kMaxRecords; ++records) {
        const std::uint8_t op = data[at++];
        const std::int32_t from = kAccounts[(op >> 3) & 3];
        const std::int32_t to = kAccounts[(op >> 5) & 3];
        const std::size_t sentBefore = sim.SentCount();
        switch (op & 7) {
        case 0:
        case 1:
        case 2:
            sim.Inject(from, to, ReplaceRoom(text(), room));
            break;
        case 3:
            sim.Say(from, room, text());
            break;
        case 4:
            if (from != to)
                (op & 128) ? sim.Fail(from, to) : sim.Lose(from, to);
            break;
        case 5:
            if (from != to)
                sim.Restore(from, to);
            break;
        case 6:
            (op & 128) ? sim.Close(from, room) : sim.Kick(from, room, to);
            break;
        case 7: {
            const std::uint8_t what = at < size ? data[at++] : 0;
            switch (what & 7) {
            case 0:
                sim.Invite(from, room, {to});
                break;
            case 1:
                sim.RequestList(from, to);
                break;
            case 2:
                sim.RequestInvitation(from, to, room);
                break;
            case 3:
                sim.CleanList(from, room);
                break;
            case 4:
                sim.Create(from, "Plans", {to});
                break;
            case 5:
                sim.Advance(200);
                break;
            case 6:
                sim.AnswerInvitation(from, to, room, what & 8);
                break;
            case 7:
                sim.Draw(from, room, ReplaceRoom(text(), room));
                break;
            }
            break;
        }
        }
        sim.Run(kMaxSteps);
        Check(sim.IsQuiet(), "the conference did not settle: elements go round for ever");
        Check(sim.SentCount() - sentBefore <= kMaxSentPerRecord, "one record set too many elements going");
        CheckModels(sim);
    }
    return 0;
}
