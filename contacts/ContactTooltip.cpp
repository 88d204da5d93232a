/*
 * Builds the tooltip in two steps: a group returns its counts at once, while a contact gets one
 * status sentence to which any custom away text is then appended. Nothing is stored, and the time
 * formatter is called only for statuses that show a time.
 */
#include "contacts/ContactTooltip.h"

#include "contacts/ContactOrderList.h"
#include "session/LoginRecords.h"

#include <wx/datetime.h>
#include <wx/intl.h>

wxString FormatTooltipTime(std::int32_t secondsSince1970)
{
    return wxDateTime(static_cast<time_t>(secondsSince1970)).Format("%c");
}

wxString BuildContactTooltip(const CContact* record, const CTooltipGroupCounts& counts,
                             const TooltipTimeFormatter& formatTime)
{
    if (!record)
        return wxString();
    const wxString alias = wxString::FromUTF8(record->GetAlias());
    if (CContactOrderList::IsGroupRecord(*record))
        return wxString::Format(_("%d contacts in %s, %d online"), counts.m_Contacts, alias, counts.m_Online);
    // The first match wins, so away hides online and chatty. For an offline contact, an online
    // time below 2 is not shown as a date.
    wxString text;
    if (record->IsAway())
        text = wxString::Format(_("%s away since %s"), alias, formatTime(record->GetAwayTime()));
    else if (record->IsOnline() && record->IsChatty())
        text = wxString::Format(_("%s is chatty, online since %s"), alias, formatTime(record->GetOnlineTime()));
    else if (record->IsOnline())
        text = wxString::Format(_("%s online since %s"), alias, formatTime(record->GetOnlineTime()));
    else if (record->GetOnlineTime() < 2)
        text = _("Not recently online, view status/profile");
    else
        text = wxString::Format(_("%s last online %s"), alias, formatTime(record->GetOnlineTime()));
    const std::string away = record->GetCustomAwayMessage();
    // The finished sentence goes in as an argument, so the suffix fits every status.
    if (!away.empty())
        text = wxString::Format(_("%s. Custom Away: %s"), text,
                                wxString::FromUTF8(CutUtf8(away, TooltipCustomAwayCharacters, away.size())));
    return text;
}
