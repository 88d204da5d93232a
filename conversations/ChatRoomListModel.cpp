#include "conversations/ChatRoomListModel.h"

#include "conversations/ConferenceElements.h"
#include "core/XmlDocument.h"

#include <algorithm>

void CChatRoomListModel::OnTimeout()
{
    if (m_Answered)
        return;
    m_Text = "Unable to connect; list unavailable.";
    Insert({"<Unavailable>", std::nullopt});
}

void CChatRoomListModel::OnAnswer(const CXmlNode& root)
{
    m_Answered = true;
    m_Text = "Select a conference to join:";
    std::size_t rooms = 0;
    if (root.GetName() == ConferenceKind::List) {
        for (const CConferenceListEntry& entry : ReadConferenceList(root)) {
            Insert({entry.m_RoomName, entry.m_RoomId});
            ++rooms;
        }
    }
    if (rooms == 0) {
        Insert({"<None>", std::nullopt});
        return;
    }
    m_Selection = 0;
    m_Enabled = true;
}

std::optional<std::string> CChatRoomListModel::RoomToRequest(std::optional<std::size_t> selection) const
{
    if (!m_Enabled || !selection || *selection >= m_Entries.size())
        return std::nullopt;
    return m_Entries[*selection].m_RoomId;
}

void CChatRoomListModel::Insert(CEntry entry)
{
    const auto at = std::upper_bound(m_Entries.begin(), m_Entries.end(), entry,
                                     [](const CEntry& a, const CEntry& b) { return a.m_Name < b.m_Name; });
    m_Entries.insert(at, std::move(entry));
}
