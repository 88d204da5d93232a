/*
 * Keeps the rows, text, selection and enabled state of a conference list. A time-out adds a
 * placeholder row, while an answer rebuilds the rows and decides whether any can be requested.
 * RoomToRequest turns a row index back into a room ID, so the view must show the rows in the
 * model's order.
 */
#include "conversations/ChatRoomListModel.h"

#include "conversations/ConferenceElements.h"
#include "core/XmlDocument.h"

#include <algorithm>

namespace {

constexpr char kUnavailable[] = "<Unavailable>";

bool ByName(const CChatRoomListModel::CEntry& a, const CChatRoomListModel::CEntry& b)
{
    return a.m_Name < b.m_Name;
}

} // namespace

void CChatRoomListModel::OnTimeout()
{
    if (m_Answered)
        return;
    m_Text = "Unable to connect; list unavailable.";
    m_Unavailable = true;
    Insert({kUnavailable, std::nullopt});
}

void CChatRoomListModel::OnAnswer(const CXmlNode& root)
{
    m_Answered = true;
    m_Text = "Select a conference to join:";
    std::vector<CEntry> entries;
    std::size_t leftOut = 0;
    if (root.GetName() == ConferenceKind::List) {
        std::vector<CConferenceListEntry> rooms = ReadConferenceList(root, MaxRooms, &leftOut);
        // The two spare places are for "<Unavailable>" and the left-out line, which can both
        // follow a list of rooms.
        entries.reserve(rooms.size() + 2);
        for (CConferenceListEntry& room : rooms)
            entries.push_back({std::move(room.m_RoomName), std::move(room.m_RoomId)});
    }
    const bool none = entries.empty();
    if (none)
        entries.push_back({"<None>", std::nullopt});
    if (m_Unavailable)
        entries.push_back({kUnavailable, std::nullopt});
    // Names compare by character code, so "Zoo" comes before "alpha", and "<" places the
    // placeholders after digits but before letters. Rooms of equal name keep the answer's order.
    std::stable_sort(entries.begin(), entries.end(), ByName);
    // Below the rooms, not sorted in among them.
    if (leftOut > 0)
        entries.push_back({LeftOutText(leftOut), std::nullopt});
    m_Entries = std::move(entries);
    m_Enabled = !none;
    m_Selection = none ? std::nullopt : std::optional<std::size_t>(0);
}

std::string CChatRoomListModel::LeftOutText(std::size_t count)
{
    return "<" + std::to_string(count) + " more conferences left out>";
}

std::optional<std::string> CChatRoomListModel::RoomToRequest(std::optional<std::size_t> selection) const
{
    if (!m_Enabled || !selection || *selection >= m_Entries.size())
        return std::nullopt;
    return m_Entries[*selection].m_RoomId;
}

void CChatRoomListModel::Insert(CEntry entry)
{
    m_Entries.insert(std::upper_bound(m_Entries.begin(), m_Entries.end(), entry, ByName), std::move(entry));
}
