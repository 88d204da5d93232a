/*
 * Turns each record into bytes and back, with the same fixed offsets on both sides, so a Parse and
 * its Write have to change together. Each Parse tests the pointer and the size once, before it
 * reads anything, and every later access relies on that test. Most writers start from a zeroed
 * buffer, so reserved bytes need no line of their own; presence pages are appended record by
 * record instead. FromGroupNames and GetGroupNames sit on top of this and translate between group
 * names and the entries of a group record. No state is kept between calls.
 */
#include "contacts/ContactListRecords.h"

#include "core/TextConversions.h"
#include "session/RequestHeader.h"

#include <algorithm>

// Nothing is checked here: the caller must have made sure that `width` bytes can be read from
// `field`.
std::string ReadRecordText(const std::uint8_t* field, std::size_t width)
{
    return StrFromBytes(field, static_cast<std::ptrdiff_t>(width));
}

// A field that arrived full comes back shorter: 16 bytes of username are read whole, but writing
// them into a 16-byte field keeps at most 15.
void WriteRecordText(std::uint8_t* field, std::size_t width, const std::string& text)
{
    StrCopyToBuffer(text, field, width);
}

// ---- groups ----

std::optional<ContactGroupRecord> ContactGroupRecord::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    ContactGroupRecord record;
    for (std::size_t k = 0; k < EntryCount; ++k) {
        const std::uint8_t* entry = data + k * EntrySize;
        // The id takes 4 bytes and the name 32, which makes the 36 of an entry; the last entry
        // starts at 14 * 36 = 504 and ends at 540, the record's size.
        record.m_Entries[k].m_GroupId = GetLittleInt32(entry);
        record.m_Entries[k].m_Name = ReadRecordText(entry + 4, NameSize);
    }
    return record;
}

std::vector<std::uint8_t> ContactGroupRecord::Write() const
{
    std::vector<std::uint8_t> bytes(Size, 0);
    for (std::size_t k = 0; k < EntryCount; ++k) {
        std::uint8_t* entry = bytes.data() + k * EntrySize;
        PutLittleInt32(entry, m_Entries[k].m_GroupId);
        WriteRecordText(entry + 4, NameSize, m_Entries[k].m_Name);
    }
    return bytes;
}

ContactGroupRecord ContactGroupRecord::FromGroupNames(const std::vector<std::string>& names)
{
    ContactGroupRecord record;
    for (std::size_t k = 0; k < EntryCount; ++k) {
        ContactGroupEntry& entry = record.m_Entries[k];
        if (k < names.size()) {
            // An empty name keeps its slot, so later groups keep their index as id: "Work", "",
            // "Home" become the ids 0, -1 and 2.
            entry.m_GroupId = names[k].empty() ? ContactGroupEntry::EmptyId : static_cast<std::int32_t>(k);
            entry.m_Name = names[k];
        } else {
            // A fresh entry has id -1, so the zero must be set here for the tail of the record to
            // be all zero.
            entry.m_GroupId = 0;
        }
    }
    return record;
}

std::vector<std::string> ContactGroupRecord::GetGroupNames() const
{
    std::vector<std::string> names;
    for (const ContactGroupEntry& entry : m_Entries) {
        // Only the id decides. An entry with id 0 and no name, as FromGroupNames leaves after the
        // last name, gives an empty string in the result.
        if (entry.m_GroupId != ContactGroupEntry::EmptyId)
            names.push_back(entry.m_Name);
    }
    return names;
}

// ---- contact pages ----

bool ContactPageEntry::operator==(const ContactPageEntry& other) const
{
    // Covers every field that Write sends, so equal entries also give equal bytes.
    return m_Position == other.m_Position && m_GroupIndex == other.m_GroupIndex && m_UserId == other.m_UserId &&
           m_Username == other.m_Username && m_Alias == other.m_Alias && m_Visibility == other.m_Visibility;
}

std::optional<ContactPage> ContactPage::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    ContactPage page;
    for (std::size_t k = 0; k < EntryCount; ++k) {
        const std::uint8_t* bytes = data + k * EntrySize;
        ContactPageEntry& entry = page.m_Entries[k];
        // Three integers fill bytes 0-11, the username 12-27, the alias 28-59 and the letter byte
        // 60; bytes 61-63 are padding and are not read.
        entry.m_Position = GetLittleInt32(bytes);
        entry.m_GroupIndex = GetLittleInt32(bytes + 4);
        entry.m_UserId = GetLittleInt32(bytes + 8);
        entry.m_Username = ReadRecordText(bytes + 12, UsernameSize);
        entry.m_Alias = ReadRecordText(bytes + 28, AliasSize);
        entry.m_Visibility = static_cast<char>(bytes[60]);
    }
    return page;
}

std::vector<std::uint8_t> ContactPage::Write() const
{
    std::vector<std::uint8_t> bytes(Size, 0);
    for (std::size_t k = 0; k < EntryCount; ++k) {
        std::uint8_t* out = bytes.data() + k * EntrySize;
        const ContactPageEntry& entry = m_Entries[k];
        PutLittleInt32(out, entry.m_Position);
        PutLittleInt32(out + 4, entry.m_GroupIndex);
        PutLittleInt32(out + 8, entry.m_UserId);
        WriteRecordText(out + 12, UsernameSize, entry.m_Username);
        WriteRecordText(out + 28, AliasSize, entry.m_Alias);
        // The cast undoes the one in Parse, so a byte above 127 survives even where char is
        // signed.
        out[60] = static_cast<std::uint8_t>(entry.m_Visibility);
    }
    return bytes;
}

// ---- presence pages ----

std::optional<PresencePage> PresencePage::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    PresencePage page;
    // The result is dereferenced unchecked: this relies on ServerNotice::Parse succeeding on a
    // full record, and the size test above guarantees ten of them (10 * 72 = 720).
    for (std::size_t k = 0; k < RecordCount; ++k)
        page.m_Records[k] = *ServerNotice::Parse(data + k * ServerNotice::Size, ServerNotice::Size);
    return page;
}

std::vector<std::uint8_t> PresencePage::Write() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(Size);
    for (const ServerNotice& record : m_Records) {
        const auto written = record.Write();
        // Records are appended, so the page has its 720 bytes only while each record writes
        // exactly 72.
        bytes.insert(bytes.end(), written.begin(), written.end());
    }
    return bytes;
}

// ---- user-id lists ----

std::optional<UserIdList> UserIdList::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    UserIdList list;
    for (std::size_t k = 0; k < SlotCount; ++k) {
        const std::int32_t userId = GetLittleInt32(data + 4 * k);
        // Slots holding 7, 0, 9 give just the id 7; negative ids are kept.
        if (userId == 0)
            break;
        list.m_UserIds.push_back(userId);
    }
    return list;
}

std::vector<std::uint8_t> UserIdList::Write() const
{
    std::vector<std::uint8_t> bytes(Size, 0);
    // The limit keeps the loop inside the buffer: of 250 ids the first 200 are written. A zero
    // among them would end the list for whoever parses it.
    const std::size_t count = std::min(m_UserIds.size(), SlotCount);
    for (std::size_t k = 0; k < count; ++k)
        PutLittleInt32(bytes.data() + 4 * k, m_UserIds[k]);
    return bytes;
}

// ---- adding a contact ----

std::optional<AddContactRequest> AddContactRequest::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    AddContactRequest request;
    request.m_Username = ReadRecordText(data, UsernameSize);
    request.m_MemberCount = GetLittleInt32(data + 16);
    request.m_GroupIndex = GetLittleInt32(data + 20);
    request.m_Visibility = static_cast<char>(data[24]);
    return request;
}

std::vector<std::uint8_t> AddContactRequest::Write() const
{
    std::vector<std::uint8_t> bytes(Size, 0);
    WriteRecordText(bytes.data(), UsernameSize, m_Username);
    PutLittleInt32(bytes.data() + 16, m_MemberCount);
    PutLittleInt32(bytes.data() + 20, m_GroupIndex);
    bytes[24] = static_cast<std::uint8_t>(m_Visibility);
    return bytes;
}

std::optional<UserLookupRecord> UserLookupRecord::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    UserLookupRecord record;
    // These eight bytes are carried through uninterpreted, so that Write gives them back
    // unchanged.
    std::copy(data, data + record.m_Unread.size(), record.m_Unread.begin());
    record.m_UserId = GetLittleInt32(data + 8);
    record.m_Username = ReadRecordText(data + 12, UsernameSize);
    return record;
}

std::vector<std::uint8_t> UserLookupRecord::Write() const
{
    std::vector<std::uint8_t> bytes(Size, 0);
    std::copy(m_Unread.begin(), m_Unread.end(), bytes.begin());
    PutLittleInt32(bytes.data() + 8, m_UserId);
    WriteRecordText(bytes.data() + 12, UsernameSize, m_Username);
    return bytes;
}

// ---- directory ----

std::optional<UserDirectoryRecord> UserDirectoryRecord::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    UserDirectoryRecord record;
    record.m_UserId = GetLittleInt32(data);
    // Offsets and widths come from the two tables in the header, indexed by EField; a new field
    // needs its enum value and both table entries in the same position.
    for (std::size_t field = 0; field < FieldCount; ++field)
        record.m_Fields[field] = ReadRecordText(data + FieldOffset[field], FieldWidth[field]);
    // The gap lies between State, which ends at 324 + 32 = 356, and Country at 366.
    std::copy(data + UnusedOffset, data + UnusedOffset + UnusedSize, record.m_Unused.begin());
    // Department ends at 718 + 64 = 782, so bytes 782-783 are skipped here and written as zeros.
    record.m_LastLogin = GetLittleInt32(data + 784);
    return record;
}

std::vector<std::uint8_t> UserDirectoryRecord::Write() const
{
    std::vector<std::uint8_t> bytes(Size, 0);
    PutLittleInt32(bytes.data(), m_UserId);
    for (std::size_t field = 0; field < FieldCount; ++field)
        WriteRecordText(bytes.data() + FieldOffset[field], FieldWidth[field], m_Fields[field]);
    std::copy(m_Unused.begin(), m_Unused.end(), bytes.begin() + UnusedOffset);
    PutLittleInt32(bytes.data() + 784, m_LastLogin);
    return bytes;
}

std::optional<DirectoryInfoRecord> DirectoryInfoRecord::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    DirectoryInfoRecord record;
    // The widths differ widely: Zip has 10 bytes, so "12345-6789" is read whole but written back
    // with its last digit cut.
    for (std::size_t field = 0; field < FieldCount; ++field)
        record.m_Fields[field] = ReadRecordText(data + FieldOffset[field], FieldWidth[field]);
    return record;
}

std::vector<std::uint8_t> DirectoryInfoRecord::Write() const
{
    std::vector<std::uint8_t> bytes(Size, 0);
    // AccountType is written like the others, so it goes out as zeros only if the caller left it
    // empty.
    for (std::size_t field = 0; field < FieldCount; ++field)
        WriteRecordText(bytes.data() + FieldOffset[field], FieldWidth[field], m_Fields[field]);
    return bytes;
}
