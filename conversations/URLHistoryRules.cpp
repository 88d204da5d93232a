/*
 * Decides from the values passed in, keeping no state of its own, which records match, how the
 * sort changes, which arrow a header gets and which row is selected next.
 */
#include "conversations/URLHistoryRules.h"

#include "core/TextConversions.h"

bool MatchesURLSearch(const CURLRecord& record, const CURLSearch& search)
{
    if (search.m_Text.empty())
        return true;
    const std::u32string text = FoldCase(search.m_Text);
    const auto holds = [&text](const std::string& field) { return FoldCase(field).find(text) != std::u32string::npos; };
    return ((search.m_All || search.m_Sender) && holds(record.GetSender())) ||
           ((search.m_All || search.m_URL) && holds(record.GetTarget())) ||
           ((search.m_All || search.m_Comment) && holds(record.GetComment()));
}

void ClickURLSortColumn(URLSortState& state, int column)
{
    if (column == state.m_Column) {
        state.m_Ascending = !state.m_Ascending;
        return;
    }
    state.m_Column = column;
    state.m_Ascending = true;
}

int GetURLColumnImage(const URLSortState& state, int column)
{
    if (column != state.m_Column)
        return -1;
    return state.m_Ascending ? 0 : 1;
}

long RowAfterURLDelete(long deleted, long remaining)
{
    if (remaining <= 0 || deleted < 0)
        return -1;
    // Deleting row 2 with 5 left selects row 2; deleting row 5 with 5 left selects row 4.
    return deleted < remaining ? deleted : remaining - 1;
}
