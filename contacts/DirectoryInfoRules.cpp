/*
 * Turns a directory record into the viewer's contact text and checks the lengths of the editor's
 * two long texts, keeping no state between calls.
 */
#include "contacts/DirectoryInfoRules.h"

namespace {

std::string Trim(const std::string& text)
{
    const char* const blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    // Text made only of blanks has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::string FormatContactInformation(const DirectoryInfoRecord& record)
{
    using R = DirectoryInfoRecord;
    const auto& f = record.m_Fields;
    // Only the ends are trimmed: "Austin", an empty state and "78701" give "Austin  78701" with
    // two blanks inside, while three empty fields give an empty line.
    const std::string place = Trim(f[R::City] + " " + f[R::State] + " " + f[R::Zip]);
    const std::string lines[] = {f[R::Name],    f[R::Nickname], f[R::Email],  f[R::Address1], f[R::Address2],
                                 place,         f[R::Country],  f[R::Phone1], f[R::Phone2],   f[R::Department]};
    std::string text;
    for (const std::string& line : lines) {
        // Compares addresses, not contents, so an empty name still gets its line break. Ten lines
        // give nine breaks.
        if (&line != &lines[0])
            text += '\n';
        text += line;
    }
    return text;
}

std::optional<CDirectoryLengthError> FindDirectoryLengthError(std::size_t anythingCharacters,
                                                              std::size_t interestsCharacters, bool privateNetwork)
{
    // The limit itself passes: 750 characters are accepted, 751 are not. With 751 and 300 only
    // this error is returned, and the second shows up on the next try.
    if (anythingCharacters > MaxDirectoryAnythingCharacters)
        return CDirectoryLengthError{"Error: \"Anything\" Too Long",
                 "To conserve space on the server, you are limited to 750 characters for your free-form "
                 "information.  Please abbreviate what you have said about yourself and try again."};
    if (interestsCharacters <= MaxDirectoryInterestsCharacters)
        return std::nullopt;
    // The network kind changes only the wording; the limit is the same.
    if (privateNetwork)
        return CDirectoryLengthError{"Error: Expertise Too Long",
                 "To conserve space on the server, you are limited to 250 characters for your expertise.  Please "
                 "select the expertise most critical for you and try again."};
    return CDirectoryLengthError{"Error: Interests Too Long",
                 "To conserve space on the server, you are limited to 250 characters for your interests.  Please "
                 "select the interests most important to you and try again."};
}
