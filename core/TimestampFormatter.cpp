#include "core/TimestampFormatter.h"

#include <wx/intl.h>

wxString CTimestampFormatter::Format(const wxDateTime& moment, int messageNumber, const wxString& pattern) const
{
    if (pattern.empty() || !moment.IsValid())
        return wxString();

    const wxDateTime::Tm tm = moment.GetTm(wxDateTime::Local);
    const int hour = tm.hour;
    int hour12 = hour > 12 ? hour - 12 : hour;
    if (hour == 0)
        hour12 = 12;
    const wxString amPm = hour >= 12 ? _("pm") : _("am");

    // One code after the other, in this order: a code produced by an earlier replacement is
    // never a code, because no replacement text contains a percent sign.
    wxString text = pattern;
    text.Replace("%Y", wxString::Format("%d", tm.year));
    text.Replace("%y", wxString::Format("%02d", tm.year - 2000));
    text.Replace("%N", wxString::Format("%02d", tm.mon + 1));
    text.Replace("%D", wxString::Format("%02d", tm.mday));
    text.Replace("%H", wxString::Format("%02d", hour));
    text.Replace("%h", wxString::Format("%02d", hour12));
    text.Replace("%M", wxString::Format("%02d", tm.min));
    text.Replace("%S", wxString::Format("%02d", tm.sec));
    text.Replace("%A", amPm);
    text.Replace("%C", messageNumber > 0 ? wxString::Format("%d", messageNumber) : wxString());

    text.Trim(true);
    if (!text.empty())
        text += ' ';
    return text;
}
