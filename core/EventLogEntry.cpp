/*
 * Turns an event log entry into the text that is filed, shown or sorted, and works out where the
 * events file lives. EventsFilePath yields the path, FormatEventFileLine the line, and
 * AppendEventsFileLine adds one to the other through AppendWholeFile. For the list,
 * CompareEventLogEntries compares the texts EventLogSortText gives for the column and direction it
 * is handed; CEventLogSort holds such a pair between header clicks.
 */
#include "core/EventLogEntry.h"

#include "core/FileLayer.h"
#include "core/TextConversions.h"

#include <sys/stat.h>

bool IsLoggedEntry(const CEventLogEntry& entry)
{
    return !(entry.m_HasContact && entry.m_Blocked && entry.m_Detail.empty());
}

std::string FormatEventTime(std::time_t time)
{
    std::tm local{};
    if (!localtime_r(&time, &local))
        return std::string();
    char buffer[128];
    // strftime returns 0 when the text does not fit in the buffer, so an overlong form gives an
    // empty string rather than a cut one.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%c", &local);
    return std::string(buffer, length);
}

std::string WidestEventTimeText()
{
    std::tm widest{};
    widest.tm_year = 2028 - 1900;
    widest.tm_mon = 8; // September
    widest.tm_mday = 27;
    widest.tm_hour = 23;
    widest.tm_min = 58;
    widest.tm_sec = 58;
    // -1 lets mktime find out whether summer time applies; a fixed value that is wrong for the
    // zone would shift the hour away from 23.
    widest.tm_isdst = -1;
    return FormatEventTime(std::mktime(&widest));
}

std::string FormatEventFileLine(const std::string& timeText, const CEventLogEntry& entry,
                                const std::string& noContactText)
{
    std::string line = timeText;
    line += '\t';
    line += entry.m_HasContact ? entry.m_Alias : noContactText;
    line += '\t';
    line += entry.m_Event;
    line += '\t';
    line += entry.m_Detail;
    line += "\t\r\n";
    return line;
}

std::string EventsFilePath(const std::string& logFolder, const std::string& username)
{
    if (logFolder.empty())
        return std::string();
    // The folder must exist already: a missing one is never created here.
    struct stat info{};
    if (stat(logFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::string();
    const std::string name = SanitizeFileName(username);
    if (name.empty())
        return std::string();
    std::string path = logFolder;
    if (path.back() != '/')
        path += '/';
    return path + name + "Events.txt";
}

bool AppendEventsFileLine(const std::string& path, const std::string& line)
{
    // Whole lines or none: a full disk must not leave half a line for the next one to join.
    return !path.empty() && AppendWholeFile(path, line, 0600) == 0;
}

bool IsStringLess(const std::string& a, const std::string& b)
{
    return a.compare(b) < 0;
}

bool IsStringGreater(const std::string& a, const std::string& b)
{
    return a.compare(b) > 0;
}

namespace {
std::string AsciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}
} // namespace

std::string EventLogSortText(const CEventLogEntry& entry, int column)
{
    switch (column) {
    case EVENT_COLUMN_TIME:
        // Compared as text, so numeric order holds only between times with equally many digits:
        // 1700000000 sorts before 1700000005, but 999999999 after both.
        return std::to_string(static_cast<long long>(entry.m_Time));
    case EVENT_COLUMN_USER:
        return entry.m_HasContact ? AsciiLower(entry.m_Alias) : std::string();
    case EVENT_COLUMN_EVENT:
        return AsciiLower(entry.m_Event);
    case EVENT_COLUMN_DETAIL:
        return entry.m_Detail;
    default:
        return std::string();
    }
}

// Descending swaps the sign, not the texts: for times 1700000000 and 1700000005 with ascending
// false, the first is less and gives 1, so the newer row goes on top.
int CompareEventLogEntries(const CEventLogEntry* a, const CEventLogEntry* b, int column, bool ascending)
{
    if (!a || !b)
        return 0;
    const std::string left = EventLogSortText(*a, column);
    const std::string right = EventLogSortText(*b, column);
    if (IsStringLess(left, right))
        return ascending ? -1 : 1;
    if (IsStringGreater(left, right))
        return ascending ? 1 : -1;
    return 0;
}

// Clicking column 1 twice from the initial state gives 1 ascending, then 1 descending.
void CEventLogSort::OnColumnClick(int column)
{
    if (column == m_Column) {
        m_Ascending = !m_Ascending;
    } else {
        m_Column = column;
        m_Ascending = true;
    }
}

int CEventLogSort::GetColumnImage(int column) const
{
    if (column != m_Column)
        return -1;
    return m_Ascending ? 0 : 1;
}
