#pragma once
// What the conference list window ("%s's Conferences") shows, without the window: the line of
// text above the list, the entries (each with the room ID it stands for, or none for the
// placeholders "<None>" and "<Unavailable>"), whether the list and "&Request Invitation" are
// enabled, and which entry is selected. The window starts the answer time-out (TimeoutMs, once),
// feeds the time-out and the answer in, and sends "InviteMe" for RoomToRequest. Entries are kept
// in the list's sorted order (sorted once per answer).
//
// The answer is a peer's: it replaces what that contact answered before (a time-out's
// "<Unavailable>" stays), and at most MaxRooms rooms are listed, with a last line saying how many
// more were left out.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CXmlNode;

class CChatRoomListModel
{
public:
    static constexpr int TimeoutMs = 45000;
    static constexpr std::size_t MaxRooms = 10000;

    struct CEntry
    {
        std::string m_Name;
        std::optional<std::string> m_RoomId;
    };

    const std::string& GetText() const { return m_Text; }
    const std::vector<CEntry>& GetEntries() const { return m_Entries; }
    bool IsEnabled() const { return m_Enabled; }
    std::optional<std::size_t> GetSelection() const { return m_Selection; }

    // No answer in time: the list cannot be had (an answer may still come).
    void OnTimeout();
    // The contact's answer ("ChatRoomList"; any other root lists nothing).
    void OnAnswer(const CXmlNode& root);
    // The room to ask an invitation for, with the entry at `selection` chosen; none while the
    // list is disabled, without a selection, or for a placeholder.
    std::optional<std::string> RoomToRequest(std::optional<std::size_t> selection) const;

    // The line in the list for rooms past MaxRooms.
    static std::string LeftOutText(std::size_t count);

private:
    void Insert(CEntry entry);

    std::string m_Text = "Please wait, retrieving open conferences...";
    std::vector<CEntry> m_Entries;
    bool m_Enabled = false;
    bool m_Answered = false;
    bool m_Unavailable = false;
    std::optional<std::size_t> m_Selection;
};
