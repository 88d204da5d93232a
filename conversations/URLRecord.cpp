/*
 * Orders two URL records by turning the chosen column of each into a text key and comparing the
 * keys; the sort direction then decides the sign.
 */
#include "conversations/URLRecord.h"

#include "core/TextConversions.h"

namespace {

std::u32string SortText(const CURLRecord& record, int column)
{
    switch (column) {
    case URL_COLUMN_URL:
        return FoldCase(record.GetTarget());
    case URL_COLUMN_COMMENT:
        return FoldCase(record.GetComment());
    case URL_COLUMN_SENDER:
        return FoldCase(record.GetSender());
    case URL_COLUMN_TIME: {
        const std::string digits = std::to_string(record.GetTimestamp());
        return std::u32string(digits.begin(), digits.end());
    }
    // An unknown column gives both records empty keys, so every pair compares equal.
    default:
        return std::u32string();
    }
}

} // namespace

int CompareURLRecords(const CURLRecord* first, const CURLRecord* second, const URLSortState* state)
{
    if (!first || !second || !state)
        return 0;
    const int order = SortText(*first, state->m_Column).compare(SortText(*second, state->m_Column));
    // Reduced to -1, 0 or 1 first, so negating it for a descending sort cannot overflow.
    const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return state->m_Ascending ? sign : -sign;
}
