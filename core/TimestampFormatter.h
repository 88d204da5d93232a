#pragma once
// Timestamp texts of conversation lines, log lines and the log viewer, built from a pattern of
// "%" codes: %Y year, %y year-2000 (two digits at least), %N month, %D day, %H hour 0..23,
// %h hour 1..12, %M minute, %S second, %A am/pm, %C the message number when above 0.
// There is no escape: any other "%x" stays in the text as it is.

#include <wx/datetime.h>
#include <wx/string.h>

class CTimestampFormatter
{
public:
    // The pattern with its codes replaced (moment in local time), trailing white space
    // removed, and one space appended unless the result is empty.
    virtual wxString Format(const wxDateTime& moment, int messageNumber, const wxString& pattern) const;
    virtual ~CTimestampFormatter() = default;
};
