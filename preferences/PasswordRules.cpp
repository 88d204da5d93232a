/*
 * Decides whether a new password may be sent and what a server status means, without touching any
 * control. CheckNewPassword returns the first rule broken, so the order of its tests decides which
 * message CheckMessage gives the user.
 */
#include "preferences/PasswordRules.h"

#include <algorithm>

namespace PasswordRules {

namespace {

bool IsPlainAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7E;
    });
}

} // namespace

std::size_t CountCharacters(const std::string& text)
{
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, of which only C3
    // counts, giving 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

ECheck CheckNewPassword(const std::string& newPassword, const std::string& confirmation,
                        const std::string& currentPassword)
{
    const std::size_t newLength = CountCharacters(newPassword);
    const std::size_t confirmationLength = CountCharacters(confirmation);
    // Too short only when both are: with a minimum of 5, "abcdef" against "abc" goes on and ends
    // as a mismatch.
    if (newLength < MinLength && confirmationLength < MinLength)
        return ECheck::TooShort;
    if (newLength > MaxLength || confirmationLength > MaxLength)
        return ECheck::TooLong;
    if (newPassword != confirmation)
        return ECheck::Mismatch;
    if (newPassword == currentPassword || confirmation == currentPassword)
        return ECheck::SameAsOld;
    // This build has no code page to round-trip through: printable ASCII is what passes.
    if (!IsPlainAscii(newPassword) || !IsPlainAscii(confirmation))
        return ECheck::NotAscii;
    return ECheck::Passed;
}

const char* CheckMessage(ECheck check)
{
    switch (check) {
    case ECheck::Passed:
        return "";
    case ECheck::TooShort:
        return "Passwords must be at least 5 characters long.";
    case ECheck::TooLong:
        return "Passwords may be a maximum of 20 characters long.";
    case ECheck::Mismatch:
        return "Password and password confirmation must match.";
    case ECheck::SameAsOld:
        return "New password must be different from old password.";
    case ECheck::NotAscii:
        return "Passwords must contain only standard English (ASCII) characters.";
    }
    return "";
}

EReply ClassifyReply(std::int32_t status)
{
    switch (status) {
    case 6:
        return EReply::TooEasy;
    case 5:
        return EReply::NotAllowed;
    case 16:
        return EReply::NotSaved;
    default:
        return EReply::Changed;
    }
}

} // namespace PasswordRules
