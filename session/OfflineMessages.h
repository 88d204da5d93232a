#pragma once
// Offline messages: the records the server kept for this account while a contact could not
// reach it, and the rules that turn one into a conversation message.
//
// A record (2056 bytes, deciphered with the account's session cipher) is
//   0 int32 sender's user id, 4 int32 time stored (server clock), 8..2055 NUL-terminated text,
// little-endian. The text is an XML peer message or plain text. Whatever it claims, the result
// is always a "ConvMsg" whose "BuddyID" is the record's sender: the server vouches for the
// sender, the text does not, so a record can neither pose as another contact nor carry another
// kind of peer message (a file offer, a key) past the direct-connection checks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CXmlDocument;

struct COfflineRecord
{
    static constexpr std::size_t Size = 2056;
    static constexpr std::size_t TextSize = 2048;

    std::int32_t m_SenderId = 0;
    std::int32_t m_Time = 0;
    std::string m_Text;

    // Null when fewer than 2056 bytes are given. The text ends at its first NUL or at 2048 bytes.
    static std::optional<COfflineRecord> Parse(const std::uint8_t* data, std::size_t size);
};

// Whether the record is acknowledged and dropped unread: a blocked sender (never ids 1 to 5),
// or, with the whitelist, a sender who is not a regular contact. senderVisibility is 0 for a
// temporary contact; senderKnown is false when the sender is not in the list at all.
bool IsOfflineRecordDropped(std::int32_t senderId, bool senderKnown, char senderVisibility, bool whitelist);

// Translation of the program's texts; identity when empty.
using TextTranslator = std::function<std::string(const std::string& text)>;

// The text between the first "<ConvMsg>" and the first "</ConvMsg>" when both are there, else
// the whole text.
std::string ExtractConvMsgText(const std::string& text);
// Rewords a server contact-list notification; any other text comes back unchanged.
std::string RewordContactListNotice(const std::string& text, const TextTranslator& translate = nullptr);

// The conversation message of a record: null when the text is an XML document whose root is
// not "ConvMsg" (refused). correctedTime is the stored time on the local clock.
std::unique_ptr<CXmlDocument> BuildOfflineMessage(const COfflineRecord& record, std::int32_t correctedTime,
                                                  const TextTranslator& translate = nullptr);

// Status texts of a fetch.
std::string OfflineNoneText();                          // "No offline messages"
std::string OfflineRetrievingText(int stillExpected);   // "Retrieving offline messages...3"
std::string OfflineRetrievedText(int received);         // "3 message(s) retrieved"
std::string OfflineFailedText();                        // "Couldn't get offline messages"
