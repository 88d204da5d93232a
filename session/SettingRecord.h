#pragma once
// The 12-byte record of REQ_SETTING_SET, little-endian:
//    0 int32 0     4 int32 setting number     8 char value ('Y' or 'N')     9 three zero bytes
// One request carries any number of them, each answered by a 4-byte status.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

enum ESettingNumber : std::int32_t
{
    SETTING_SUPER_BUDDY = 514,
    SETTING_CHATTY = 515,
    SETTING_ADD_NOTIFICATION = 516,
    SETTING_WHITELIST = 517
};

struct CSettingRecord
{
    static constexpr std::size_t Size = 12;

    std::int32_t m_Setting = 0;
    char m_Value = 'N';

    // 'Y' for true, 'N' for false.
    static CSettingRecord Of(std::int32_t setting, bool on);

    std::array<std::uint8_t, Size> Write() const;
    // Null when fewer than 12 bytes are given; the leading int32 and the padding are not checked.
    static std::optional<CSettingRecord> Parse(const std::uint8_t* bytes, std::size_t length);
};
