#pragma once
// The rules of the Password page, without windows: what a new password must be before it may be
// sent, and what the server's answer to REQ_PASSWORD_CHANGE means. Texts are UTF-8; lengths count
// characters.
#include <cstdint>
#include <string>

namespace PasswordRules {

inline constexpr std::size_t MinLength = 5;
inline constexpr std::size_t MaxLength = 20;

// The first rule a new password breaks, in the order they are checked.
enum class ECheck
{
    Passed,
    TooShort,   // the new password and the confirmation both shorter than 5 characters
    TooLong,    // either longer than 20
    Mismatch,   // they differ
    SameAsOld,  // either equals the current password
    NotAscii    // either holds a byte outside 0x20-0x7E
};

ECheck CheckNewPassword(const std::string& newPassword, const std::string& confirmation,
                        const std::string& currentPassword);
// The status line's text of a failed rule; empty for Passed.
const char* CheckMessage(ECheck check);

// The server's status after the record: 6 too easy to guess, 5 not allowed, 16 not saved, any
// other value done.
enum class EReply
{
    Changed,
    TooEasy,
    NotAllowed,
    NotSaved
};
EReply ClassifyReply(std::int32_t status);

// Characters (UTF-8 sequences) of the text.
std::size_t CountCharacters(const std::string& text);

} // namespace PasswordRules
