#pragma once
// The 144-byte offline e-mail record of REQ_OFFLINE_EMAIL_GET (the reply) and
// REQ_OFFLINE_EMAIL_SET (the request body); integers little-endian, texts 8-bit, each within its
// field and ending in a zero byte:
//      0 char  forwarding enabled: 'Y' or 'N'
//      1 char  whose messages: 'A' anyone, 'B' users on the contact list, 'V' always-visible contacts
//      2 char  format: 'S' one e-mail per message, 'D' a digest
//      3 33    sender address (at most 32 bytes and the zero)
//     36 33    subject (at most 32 bytes and the zero)
//     69 65    recipient address (at most 64 bytes and the zero)
//    134 2     zero
//    136 int32 most e-mails a day, 0 to 9999
//    140 int32 e-mails counted so far, 0 to 9999
// A text is read only within its field, up to the byte before the field's last: a field without
// its zero is cut, never read past. Numbers from the server outside 0 to 9999 are clamped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct COfflineEmailRecord
{
    static constexpr std::size_t Size = 144;
    static constexpr std::size_t SenderField = 33;
    static constexpr std::size_t SubjectField = 33;
    static constexpr std::size_t RecipientField = 65;
    static constexpr std::int32_t MaxNumber = 9999;

    char m_Enabled = 0;
    char m_Whose = 0;
    char m_Format = 0;
    std::string m_Sender;    // UTF-8
    std::string m_Subject;   // UTF-8
    std::string m_Recipient; // UTF-8
    std::int32_t m_MaxPerDay = 0;
    std::int32_t m_Count = 0;

    std::array<std::uint8_t, Size> Write() const;
    // Null when fewer than 144 bytes are given.
    static std::optional<COfflineEmailRecord> Parse(const std::uint8_t* bytes, std::size_t length);

    // A number typed by the user: decimal digits (blanks around them allowed), 0 for anything
    // else, clamped to 0 to 9999.
    static std::int32_t ParseNumber(const std::string& text);
    static std::int32_t ClampNumber(std::int64_t value);

    // Equal as the server would keep them: the written bytes (texts cut to their fields).
    bool operator==(const COfflineEmailRecord& other) const { return Write() == other.Write(); }
    bool operator!=(const COfflineEmailRecord& other) const { return !(*this == other); }
};
