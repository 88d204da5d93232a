/*
 * Derives cell texts, row order and the next sort state from the arguments alone, changing
 * nothing. The window uses CellText when it fills a row, and passes the state Click returned to
 * CompareRows for each pair in a sort.
 */
#include "contacts/UserDisplayRows.h"

#include "core/TextConversions.h"

#include <algorithm>

namespace UserDisplayRows {

std::string CellText(const UserDirectoryRecord& record, int column)
{
    if (column < 0 || column >= LastLoginColumn)
        return std::string();
    std::string text = record.m_Fields[Columns[column].m_Field];
    if (column == InterestsColumn)
        std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

bool HasLastLogin(const UserDirectoryRecord& record)
{
    return record.m_LastLogin > 0;
}

int CompareRows(const UserDirectoryRecord& a, const UserDirectoryRecord& b, int column, bool ascending)
{
    int order = 0;
    if (column == LastLoginColumn) {
        const bool hasA = HasLastLogin(a);
        const bool hasB = HasLastLogin(b);
        // Returns before the direction is applied, which keeps empty cells last: logins 500 and 0
        // give -1 even when descending.
        if (hasA != hasB)
            return hasA ? -1 : 1;
        if (!hasA)
            return 0;
        order = a.m_LastLogin < b.m_LastLogin ? -1 : a.m_LastLogin > b.m_LastLogin ? 1 : 0;
    } else if (column >= 0 && column < LastLoginColumn) {
        const std::string& textA = a.m_Fields[Columns[column].m_Field];
        const std::string& textB = b.m_Fields[Columns[column].m_Field];
        if (textA.empty() != textB.empty())
            return textA.empty() ? 1 : -1;
        order = FoldCase(textA).compare(FoldCase(textB));
        // Reduced to -1, 0 or 1 so that the negation below cannot overflow.
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    return ascending ? order : -order;
}

CSortState CSortState::Click(int column) const
{
    CSortState next;
    next.m_Column = column;
    next.m_Ascending = column == m_Column ? !m_Ascending : true;
    return next;
}

} // namespace UserDisplayRows
