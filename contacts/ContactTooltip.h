#pragma once
// The text of the contact tree's tooltip for one record: where a contact is (away, online,
// chatty, last seen) with the start of its custom away message, or the counts of a group. Texts
// go through the translation catalogue; times are formatted by the caller's function (the tree
// uses the locale's full date and time, "%c"). wxBase only.
#include "session/Contact.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>

struct CTooltipGroupCounts
{
    int m_Contacts = 0;
    int m_Online = 0;
};

using TooltipTimeFormatter = std::function<wxString(std::int32_t secondsSince1970)>;

// The locale's full date and time of a time in seconds since 1970.
wxString FormatTooltipTime(std::int32_t secondsSince1970);

// Empty for a null record.
wxString BuildContactTooltip(const CContact* record, const CTooltipGroupCounts& counts,
                             const TooltipTimeFormatter& formatTime = FormatTooltipTime);

// The custom away message's share of a tooltip: at most this many characters.
inline constexpr std::size_t TooltipCustomAwayCharacters = 60;
