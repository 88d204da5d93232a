#pragma once
// The rules of the URL History window without the window: which records a search shows, how a
// header click changes the sort, which header shows which arrow, and which row is selected after
// a deletion. Plain C++: no wx.

#include "conversations/URLRecord.h"

#include <string>

// The search row: the text and the fields it is looked for in.
struct CURLSearch
{
    std::string m_Text;
    bool m_All = true;
    bool m_Comment = false;
    bool m_URL = false;
    bool m_Sender = false;
};

// An empty text shows every record; otherwise the text must occur, ignoring case, in a searched
// field: the URL, the comment or the sender ("all" searches those three). The date is never
// searched.
bool MatchesURLSearch(const CURLRecord& record, const CURLSearch& search);

// A header click: the sorted column flips its direction, another column sorts ascending.
void ClickURLSortColumn(URLSortState& state, int column);
// The header image of a column: 0 (down arrow) ascending, 1 (up arrow) descending, -1 none.
int GetURLColumnImage(const URLSortState& state, int column);

// The row to select once row `deleted` is gone and `remaining` rows are left: the row now at the
// same place, or the new last row when the last one went; -1 when none is left.
long RowAfterURLDelete(long deleted, long remaining);
