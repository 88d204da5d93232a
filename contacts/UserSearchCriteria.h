#pragma once
// The six fields of the "User Search" window and the criteria record (request 1074) made of them:
// each field's character limit, the rule that enables "&Search", and the 788-byte
// UserDirectoryRecord with the fields in place and every other byte zero. No wx.
#include "contacts/ContactListRecords.h"

#include <array>
#include <cstddef>
#include <string>

namespace UserSearchCriteria {

enum ESearchField
{
    Interests,
    City,
    State,
    Country,
    Department,
    Email,
    SearchFieldCount
};

using CSearchFields = std::array<std::string, SearchFieldCount>;

// Characters each field of the window takes.
inline constexpr std::size_t FieldLimit[SearchFieldCount] = {256, 48, 32, 32, 64, 64};
// The record field each window field fills.
inline constexpr UserDirectoryRecord::EField RecordField[SearchFieldCount] = {
    UserDirectoryRecord::Interests, UserDirectoryRecord::City,       UserDirectoryRecord::State,
    UserDirectoryRecord::Country,   UserDirectoryRecord::Department, UserDirectoryRecord::Email};

// A single character says too little to search by: some field must hold two or more.
bool CanSearch(const CSearchFields& fields);

// A field longer than its record field loses its end (at most width - 1 bytes, whole characters).
UserDirectoryRecord BuildCriteria(const CSearchFields& fields);

} // namespace UserSearchCriteria
