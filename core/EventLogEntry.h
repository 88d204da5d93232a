#pragma once
// One line of an account's event log and the rules that need no window: when a line is
// dropped, the line of the events file, how rows sort, and where the events file lives.
//
// An entry copies what it shows of its contact (alias, blocked flag) when it is made, so it
// never points at a contact that may be gone by the time the line is shown. Texts are UTF-8.

#include <cstdint>
#include <ctime>
#include <string>

struct CEventLogEntry
{
    bool m_HasContact = false;
    std::string m_Alias;
    bool m_Blocked = false;
    std::string m_Event;
    // Shown in the "IP Address" column: usually the contact's peer address; may be empty.
    std::string m_Detail;
    std::time_t m_Time = 0;
};

// A line about a blocked contact without detail is not logged.
bool IsLoggedEntry(const CEventLogEntry& entry);

// The local date and time in the C library's "%c" form.
std::string FormatEventTime(std::time_t time);
// The text of a time as wide as any in the locale's form (two digits in every field), which the
// time column of the window must hold.
std::string WidestEventTimeText();

// A line of the events file: time, alias (or noContactText), event, detail, each followed by a
// tab, then CR LF. The bytes of the texts are written as they are.
std::string FormatEventFileLine(const std::string& timeText, const CEventLogEntry& entry,
                                const std::string& noContactText);

// The events file: the log folder (ending in a separator) followed by the username and
// "Events.txt". Empty when the log folder is not set or does not exist (it is never created
// here) or nothing of the username is usable; characters that could lead out of the folder are
// dropped from the username.
std::string EventsFilePath(const std::string& logFolder, const std::string& username);
// Appends one line (the file is created when missing); false when it cannot be written.
bool AppendEventsFileLine(const std::string& path, const std::string& line);

// Byte-wise comparison of two texts: below zero, respectively above zero.
bool IsStringLess(const std::string& a, const std::string& b);
bool IsStringGreater(const std::string& a, const std::string& b);

// The event log's columns.
enum EventLogColumn : int { EVENT_COLUMN_TIME = 0, EVENT_COLUMN_USER = 1, EVENT_COLUMN_EVENT = 2, EVENT_COLUMN_DETAIL = 3 };

// The text a column sorts by: the time in decimal, the alias or the event in lower case (ASCII
// letters fold), the detail as it is.
std::string EventLogSortText(const CEventLogEntry& entry, int column);
// -1, 0 or 1 for two entries (either may be null: a row without entry compares equal).
int CompareEventLogEntries(const CEventLogEntry* a, const CEventLogEntry* b, int column, bool ascending);

// The sort state of the list: column 0 descending at the start (newest lines on top).
class CEventLogSort
{
public:
    // A header click: the same column flips the direction, another one sorts it ascending.
    void OnColumnClick(int column);
    // Whether a new line must be sorted in (it simply goes on top in the initial order).
    bool NeedsSortOnAdd() const { return m_Column != EVENT_COLUMN_TIME || m_Ascending; }
    // The header image of a column: 0 (down arrow) ascending, 1 (up arrow) descending, -1 none.
    int GetColumnImage(int column) const;

    int GetColumn() const { return m_Column; }
    bool IsAscending() const { return m_Ascending; }

private:
    int m_Column = EVENT_COLUMN_TIME;
    bool m_Ascending = false;
};
