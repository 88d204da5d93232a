/*
 * Converts one on/off setting to and from its fixed-size wire record; Write and Parse must keep
 * the same offsets.
 */
#include "session/SettingRecord.h"

#include "session/RequestHeader.h"

CSettingRecord CSettingRecord::Of(std::int32_t setting, bool on)
{
    CSettingRecord record;
    record.m_Setting = setting;
    record.m_Value = on ? 'Y' : 'N';
    return record;
}

std::array<std::uint8_t, CSettingRecord::Size> CSettingRecord::Write() const
{
    // Zero-filled, so the leading int32 and the padding need no writes.
    std::array<std::uint8_t, Size> bytes{};
    // 515 is stored as the bytes 03 02 00 00.
    PutLittleInt32(bytes.data() + 4, m_Setting);
    bytes[8] = static_cast<std::uint8_t>(m_Value);
    return bytes;
}

std::optional<CSettingRecord> CSettingRecord::Parse(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length < Size)
        return std::nullopt;
    CSettingRecord record;
    record.m_Setting = GetLittleInt32(bytes + 4);
    // Any byte is accepted here, not only Y or N.
    record.m_Value = static_cast<char>(bytes[8]);
    return record;
}
