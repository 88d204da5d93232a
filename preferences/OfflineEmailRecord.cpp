/*
 * Turns an offline e-mail record into its fixed 144 bytes and back, and turns typed text into a
 * number the record can hold. Write and Parse share one table of offsets, so a field always sits
 * at the same place in both directions. Numbers pass through ClampNumber on each path, whether
 * typed, received or sent.
 */
#include "preferences/OfflineEmailRecord.h"

#include "core/TextConversions.h"
#include "session/RequestHeader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Each offset follows from the field before it: 3 + 33 = 36, 36 + 33 = 69, 69 + 65 = 134, then two
// spare bytes up to 136. A changed field width moves everything after it.
constexpr std::size_t kSenderAt = 3;
constexpr std::size_t kSubjectAt = 36;
constexpr std::size_t kRecipientAt = 69;
constexpr std::size_t kMaxPerDayAt = 136;
constexpr std::size_t kCountAt = 140;

// The text of a field, never its last byte, which belongs to the zero.
std::string ReadField(const std::uint8_t* field, std::size_t width)
{
    return StrFromBytes(field, static_cast<std::ptrdiff_t>(width - 1));
}

} // namespace

std::int32_t COfflineEmailRecord::ClampNumber(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, MaxNumber));
}

std::int32_t COfflineEmailRecord::ParseNumber(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    if (first == last)
        return 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last;
    std::int64_t value = 0;
    // from_chars takes a minus but no plus and stops at the first character that is no digit:
    // "12a" stops before the end and gives 0, while "-5" is read and then clamped to 0.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (stop != end)
        return 0;
    // Too many digits for 64 bits leave value untouched at 0, so the sign decides here: a huge
    // positive number becomes 9999.
    if (error == std::errc::result_out_of_range)
        return *begin == '-' ? 0 : MaxNumber;
    if (error != std::errc())
        return 0;
    return ClampNumber(value);
}

std::array<std::uint8_t, COfflineEmailRecord::Size> COfflineEmailRecord::Write() const
{
    // Starts all zero, because operator== compares whole arrays and the bytes no field sets must
    // agree.
    std::array<std::uint8_t, Size> bytes{};
    bytes[0] = static_cast<std::uint8_t>(m_Enabled);
    bytes[1] = static_cast<std::uint8_t>(m_Whose);
    bytes[2] = static_cast<std::uint8_t>(m_Format);
    StrCopyToBuffer(m_Sender, bytes.data() + kSenderAt, SenderField);
    StrCopyToBuffer(m_Subject, bytes.data() + kSubjectAt, SubjectField);
    StrCopyToBuffer(m_Recipient, bytes.data() + kRecipientAt, RecipientField);
    PutLittleInt32(bytes.data() + kMaxPerDayAt, ClampNumber(m_MaxPerDay));
    PutLittleInt32(bytes.data() + kCountAt, ClampNumber(m_Count));
    return bytes;
}

std::optional<COfflineEmailRecord> COfflineEmailRecord::Parse(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length < Size)
        return std::nullopt;
    COfflineEmailRecord record;
    // The three letters are kept as they arrive, unknown ones included, and Write puts the same
    // bytes back.
    record.m_Enabled = static_cast<char>(bytes[0]);
    record.m_Whose = static_cast<char>(bytes[1]);
    record.m_Format = static_cast<char>(bytes[2]);
    record.m_Sender = ReadField(bytes + kSenderAt, SenderField);
    record.m_Subject = ReadField(bytes + kSubjectAt, SubjectField);
    record.m_Recipient = ReadField(bytes + kRecipientAt, RecipientField);
    record.m_MaxPerDay = ClampNumber(GetLittleInt32(bytes + kMaxPerDayAt));
    record.m_Count = ClampNumber(GetLittleInt32(bytes + kCountAt));
    return record;
}
