#include "contacts/UserSearchCriteria.h"

#include <algorithm>

namespace UserSearchCriteria {

namespace {

bool HoldsTwoCharacters(const std::string& text)
{
    const auto starts = std::count_if(text.begin(), text.end(),
                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return starts > 1;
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
