#pragma once
// The server's 72-byte notice and contact record: pushed on the notice channel and returned by
// several requests (user lookup, contact add, last online, reverse connect). Little-endian:
//
//   0  int32  kind: notice type or presence kind      32  int32  UTC offset in minutes, -1 unknown
//   4  int32  user id of the account it is for        36  uint8  chatty mode (1 or 2)
//   8  int32  user id of the contact it is about      40  int32  chatty value (not 0 = chatty)
//  12  char   status letter ('S' = quiet)             44  int32  punch port
//  16  int32  first time: online since (server clock) 48..71    not read
//  20  uint32 address, network byte order
//  24  uint32 LAN address behind the user's own external address, else 0
//  28  int32  second time: away since (server clock)
//
// Bytes 13-15 and 37-39 are padding and written as zeros; bytes 48-71 are kept as received so a
// record written back is the record read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ServerNotice
{
    static constexpr std::size_t Size = 72;

    // Notice types.
    static constexpr std::int32_t NOTICE_OTHER_LOGIN = 8;
    static constexpr std::int32_t NOTICE_REVERSE_CONNECT = 256;
    static constexpr std::int32_t NOTICE_OFFLINE_MESSAGE = 257;
    static constexpr std::int32_t NOTICE_REVERSE_CONNECT_FILE = 258;
    // Presence kinds.
    static constexpr std::int32_t PRESENCE_LOGGED_IN = 1;
    static constexpr std::int32_t PRESENCE_LOGGED_OFF = 2;
    static constexpr std::int32_t PRESENCE_AWAY = 3;
    static constexpr std::int32_t PRESENCE_RETURNED = 4;
    static constexpr std::int32_t PRESENCE_DETACHED = 9;
    static constexpr std::int32_t PRESENCE_LOGGED_IN_CHATTY = 10;
    static constexpr std::int32_t PRESENCE_CHATTY_ON = 17;
    static constexpr std::int32_t PRESENCE_CHATTY_OFF = 18;
    static constexpr std::int32_t PRESENCE_OFFLINE = -1;
    // Status letter of a notice that must not alert.
    static constexpr char STATUS_QUIET = 'S';

    std::int32_t m_Kind = 0;
    std::int32_t m_AccountId = 0;
    std::int32_t m_ContactId = 0;
    char m_Status = 0;
    std::int32_t m_OnlineSince = 0;
    std::uint32_t m_Address = 0;
    std::uint32_t m_LanAddress = 0;
    std::int32_t m_AwaySince = 0;
    std::int32_t m_UtcOffsetMinutes = -1;
    std::uint8_t m_ChattyMode = 0;
    std::int32_t m_ChattyValue = 0;
    std::int32_t m_PunchPort = 0;
    std::array<std::uint8_t, 24> m_Unread{};

    // Null when fewer than 72 bytes are given; bytes after the first 72 are not looked at.
    static std::optional<ServerNotice> Parse(const std::uint8_t* data, std::size_t size);
    static std::optional<ServerNotice> Parse(const std::vector<std::uint8_t>& bytes)
    {
        return Parse(bytes.data(), bytes.size());
    }
    std::array<std::uint8_t, Size> Write() const;

    // Moves the two time fields from the server's clock to the local one: adds the offset to
    // each that is greater than 2 (0, 1 and 2 are markers, not times).
    void ApplyClockOffset(std::int32_t offsetSeconds);
};
