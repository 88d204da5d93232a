/*
 * Decides whether the entered fields suffice for a search and copies them into a record through
 * the RecordField table.
 */
#include "contacts/UserSearchCriteria.h"

#include "contacts/AwayMessageRules.h"

#include <algorithm>

namespace UserSearchCriteria {

namespace {

bool HoldsTwoCharacters(const std::string& text)
{
    // Characters count, not bytes: a lone "é" is two bytes long but not enough.
    return CountUtf8Characters(text) > 1;
}

} // namespace

bool CanSearch(const CSearchFields& fields)
{
    return std::any_of(fields.begin(), fields.end(), HoldsTwoCharacters);
}

UserDirectoryRecord BuildCriteria(const CSearchFields& fields)
{
    UserDirectoryRecord criteria;
    for (std::size_t field = 0; field < SearchFieldCount; ++field)
        criteria.m_Fields[RecordField[field]] = fields[field];
    return criteria;
}

} // namespace UserSearchCriteria
