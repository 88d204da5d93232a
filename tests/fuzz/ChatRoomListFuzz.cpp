// Feeds arbitrary bytes, split at NUL bytes, as one contact's answers to the conference list
// window, read as the contact's connection reads them; the first byte says when the answer
// time-out strikes and which entries the user picks. Aborts when the list grows past its bound
// (the rooms of the last answer only, the left-out line and the placeholders), is out of order
// above the left-out line, or offers a room for an entry that stands for none.
#include "conversations/ChatRoomListModel.h"
#include "core/XmlDocument.h"
#include "peer/PeerMessageCodec.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void Check(bool condition, const char* what)
{
    FuzzCheck("ChatRoomListFuzz", condition, what);
}

void CheckModel(const CChatRoomListModel& model, std::uint8_t bits)
{
    const auto& entries = model.GetEntries();
    Check(entries.size() <= CChatRoomListModel::MaxRooms + 2, "more entries than the bound");
    // The line about rooms left out comes last, below the sorted ones; only a full list has it.
    const bool full = entries.size() > CChatRoomListModel::MaxRooms && !entries.back().m_RoomId;
    Check(std::is_sorted(entries.begin(), full ? entries.end() - 1 : entries.end(),
                         [](const auto& a, const auto& b) { return a.m_Name < b.m_Name; }),
          "entries out of order");
    if (const std::optional<std::size_t> selection = model.GetSelection())
        Check(*selection < entries.size(), "a selection past the entries");
    const std::size_t pick = entries.empty() ? bits : bits % (entries.size() + 1);
    const std::optional<std::string> room = model.RoomToRequest(pick);
    if (room) {
        Check(model.IsEnabled() && pick < entries.size(), "a room while disabled or past the entries");
        Check(entries[pick].m_RoomId == room, "a room that is not the entry's");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t bits = data[0];
    CChatRoomListModel model;
    std::size_t answer = 0;
    for (const std::string& bytes : SplitAtNul(data, size, 1)) {
        if (answer++ == static_cast<std::size_t>(bits % 4))
            model.OnTimeout();
        if (std::unique_ptr<CXmlDocument> document = ParsePeerMessage(bytes, 202)) {
            model.OnAnswer(*document->GetRoot());
            CheckModel(model, bits);
        }
    }
    model.OnTimeout();
    CheckModel(model, static_cast<std::uint8_t>(bits >> 2));
    return 0;
}
