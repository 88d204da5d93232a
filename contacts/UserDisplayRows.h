#pragma once
// The rows of a search results window: its eleven columns, the text each cell shows of a
// UserDirectoryRecord, the order a column click gives, and the sort state. No wx; the window
// formats the last-login time itself (local time, "%c").
#include "contacts/ContactListRecords.h"

#include <cstdint>
#include <string>

namespace UserDisplayRows {

inline constexpr int ColumnCount = 11;
inline constexpr int InterestsColumn = 3;
inline constexpr int LastLoginColumn = 10;

struct CColumn
{
    const char* m_Heading; // column 3: the public network's heading
    int m_Width;
    UserDirectoryRecord::EField m_Field; // unused for the last-login column
};

inline constexpr CColumn Columns[ColumnCount] = {
    {"Username", 90, UserDirectoryRecord::Username},
    {"Full Name", 110, UserDirectoryRecord::FullName},
    {"Nickname", 90, UserDirectoryRecord::Nickname},
    {"Interests", 200, UserDirectoryRecord::Interests},
    {"City", 80, UserDirectoryRecord::City},
    {"State", 50, UserDirectoryRecord::State},
    {"Country", 60, UserDirectoryRecord::Country},
    {"E-mail Address", 150, UserDirectoryRecord::Email},
    {"URL", 200, UserDirectoryRecord::Url},
    {"Department", 110, UserDirectoryRecord::Department},
    {"Last Login", 130, UserDirectoryRecord::Username},
};
// Column 3 on a private network (any network above 0).
inline constexpr const char* PrivateInterestsHeading = "Expertise";

// The text of a text column (0 to 9): the field, line feeds and carriage returns made blanks.
std::string CellText(const UserDirectoryRecord& record, int column);
// A last login of 0 or less means the server knows none: the cell stays empty.
bool HasLastLogin(const UserDirectoryRecord& record);

// Below 0 when a comes first, 0 when they are equal. Texts compare in lower case, last logins
// by their value; an empty cell comes after every other in both directions.
int CompareRows(const UserDirectoryRecord& a, const UserDirectoryRecord& b, int column, bool ascending);

struct CSortState
{
    // The list starts unsorted, its last-login column marked descending.
    int m_Column = LastLoginColumn;
    bool m_Ascending = false;

    // A click on the sorted column turns it round; on another column it sorts that ascending.
    CSortState Click(int column) const;
};

} // namespace UserDisplayRows
