#pragma once
// The fixed-size records the contact list exchanges with the login server, as the wire holds
// them. All integers are 32-bit little-endian. Text fields are 8-bit text padded with zero bytes:
// a reader takes a field up to its first zero byte and never past its width (a field full to its
// width is read whole); a writer zero-fills the field and puts at most width - 1 bytes in it,
// never splitting a UTF-8 character. Texts in the structs are UTF-8.
//
// Parse takes the bytes received so far and gives nothing until the whole record is there (bytes
// after the record are not looked at); Write gives exactly Size bytes. Values are kept as the
// server sent them (negative ids, unknown letters): deciding what they mean is the caller's.
//
//   ContactGroupRecord   540  groups: 15 entries {int32 id, 32 name}; id -1 = empty entry
//   ContactPage          640  contacts: 10 entries {position, group index, user id, 16 username,
//                             32 alias, visibility letter, 3 zero}
//   PresencePage         720  10 server records of 72 bytes (ServerNotice)
//   UserIdList           800  200 int32 user ids, the unused rest zero
//   AddContactRequest     28  request 1090: 16 username, member count, group index, letter, 3 zero
//   UserLookupRecord      64  answer to 1090 and 1120: 8 unread, user id, 52 username
//   UserDirectoryRecord  788  search criteria and results (1073, 1074)
//   DirectoryInfoRecord 1824  a user's directory information (1112, 1624)
#include "session/ServerNotice.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The text of a field (see the top of this file) and its writer.
std::string ReadRecordText(const std::uint8_t* field, std::size_t width);
void WriteRecordText(std::uint8_t* field, std::size_t width, const std::string& text);

struct ContactGroupEntry
{
    static constexpr std::int32_t EmptyId = -1;
    std::int32_t m_GroupId = EmptyId;
    std::string m_Name;

    bool operator==(const ContactGroupEntry& other) const
    {
        return m_GroupId == other.m_GroupId && m_Name == other.m_Name;
    }
};

struct ContactGroupRecord
{
    static constexpr std::size_t Size = 540;
    static constexpr std::size_t EntryCount = 15;
    static constexpr std::size_t EntrySize = 36;
    static constexpr std::size_t NameSize = 32;

    std::array<ContactGroupEntry, EntryCount> m_Entries{};

    static std::optional<ContactGroupRecord> Parse(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> Write() const;

    // The upload form: entry k holds the k-th name with id k (-1 for an empty name); entries
    // after the last name are all zero. Names after the fifteenth are left out.
    static ContactGroupRecord FromGroupNames(const std::vector<std::string>& names);
    // The names of the entries whose id is not -1, in entry order.
    std::vector<std::string> GetGroupNames() const;
};

struct ContactPageEntry
{
    // Upload: an unused entry. Download: the server set no position.
    static constexpr std::int32_t UnusedPosition = -1;
    static constexpr std::int32_t NoPosition = 999;

    std::int32_t m_Position = 0;
    std::int32_t m_GroupIndex = 0;
    std::int32_t m_UserId = 0;
    std::string m_Username;
    std::string m_Alias;
    char m_Visibility = 0;

    bool operator==(const ContactPageEntry& other) const;
};

struct ContactPage
{
    static constexpr std::size_t Size = 640;
    static constexpr std::size_t EntryCount = 10;
    static constexpr std::size_t EntrySize = 64;
    static constexpr std::size_t UsernameSize = 16;
    static constexpr std::size_t AliasSize = 32;
    // The client's answer to each page: the lowest byte of 640.
    static constexpr std::uint8_t Answer = 0x80;

    std::array<ContactPageEntry, EntryCount> m_Entries{};

    static std::optional<ContactPage> Parse(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> Write() const;
};

struct PresencePage
{
    static constexpr std::size_t Size = 720;
    static constexpr std::size_t RecordCount = 10;

    std::array<ServerNotice, RecordCount> m_Records{};

    static std::optional<PresencePage> Parse(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> Write() const;
};

struct UserIdList
{
    static constexpr std::size_t Size = 800;
    static constexpr std::size_t SlotCount = 200;

    // At most 200 ids; the first zero slot ends the list when parsing.
    std::vector<std::int32_t> m_UserIds;

    static std::optional<UserIdList> Parse(const std::uint8_t* data, std::size_t size);
    // Ids after the two hundredth are left out.
    std::vector<std::uint8_t> Write() const;
};

struct AddContactRequest
{
    static constexpr std::size_t Size = 28;
    static constexpr std::size_t UsernameSize = 16;

    std::string m_Username;
    std::int32_t m_MemberCount = 0; // contacts now in the target group; -1 when there is none
    std::int32_t m_GroupIndex = 0;
    char m_Visibility = 'D';

    static std::optional<AddContactRequest> Parse(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> Write() const;
};

struct UserLookupRecord
{
    static constexpr std::size_t Size = 64;
    static constexpr std::size_t UsernameSize = 52;
    // The client's answer once it took the record.
    static constexpr std::uint8_t Answer = 0x40;

    std::array<std::uint8_t, 8> m_Unread{}; // kept as received
    std::int32_t m_UserId = 0;             // below 1: no such user
    std::string m_Username;

    static std::optional<UserLookupRecord> Parse(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> Write() const;
};

// A user of the server's directory: the criteria of a search (user id, username, names, URL and
// login time zero) or one user found.
struct UserDirectoryRecord
{
    static constexpr std::size_t Size = 788;
    enum EField
    {
        Username,
        FullName,
        Nickname,
        Email,
        City,
        State,
        Country,
        Interests,
        Url,
        Department,
        FieldCount
    };
    // Offset and width of each text field.
    static constexpr std::size_t FieldOffset[FieldCount] = {4, 20, 116, 212, 276, 324, 366, 398, 654, 718};
    static constexpr std::size_t FieldWidth[FieldCount] = {16, 96, 96, 64, 48, 32, 32, 256, 64, 64};
    static constexpr std::size_t UnusedOffset = 356;
    static constexpr std::size_t UnusedSize = 10;

    std::int32_t m_UserId = 0;
    std::array<std::string, FieldCount> m_Fields{};
    std::array<std::uint8_t, UnusedSize> m_Unused{}; // not read; kept as received
    std::int32_t m_LastLogin = 0;                    // seconds since 1970

    static std::optional<UserDirectoryRecord> Parse(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> Write() const;
};

struct DirectoryInfoRecord
{
    static constexpr std::size_t Size = 1824;
    enum EField
    {
        Name,
        Nickname,
        Email,
        Phone1,
        Phone2,
        Address1,
        Address2,
        City,
        State,
        Zip,
        Country,
        Department,
        AccountType, // set by the server; zero when sent
        Interests,
        Website,
        Anything,
        FieldCount
    };
    static constexpr std::size_t FieldOffset[FieldCount] = {4,   100, 196, 260, 292, 324, 420, 516,
                                                            564, 596, 606, 638, 702, 734, 990, 1054};
    static constexpr std::size_t FieldWidth[FieldCount] = {96, 96, 64, 32, 32, 96, 96, 48,
                                                           32, 10, 32, 64, 32, 256, 64, 768};

    std::array<std::string, FieldCount> m_Fields{};

    static std::optional<DirectoryInfoRecord> Parse(const std::uint8_t* data, std::size_t size);
    // The reserved bytes (0-3, 1822-1823) are written as zeros.
    std::vector<std::uint8_t> Write() const;
};
