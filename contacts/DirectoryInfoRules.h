#pragma once
// What the directory windows make of a DirectoryInfoRecord: the viewer's contact information and
// the editor's length limits with their messages. Private-network installations (network id
// above 0) call the interests "expertise". Texts are UTF-8. No window here.
#include "contacts/ContactListRecords.h"

#include <cstddef>
#include <optional>
#include <string>

// The ten lines of the contact information, joined by "\n" (none after the last): name,
// nickname, e-mail, address 1, address 2, city state zip (joined by single blanks and trimmed),
// country, phone 1, phone 2, department. An empty field is an empty line.
std::string FormatContactInformation(const DirectoryInfoRecord& record);

// The editor sends at most this many characters of the free text and of the interests.
constexpr std::size_t MaxDirectoryAnythingCharacters = 750;
constexpr std::size_t MaxDirectoryInterestsCharacters = 250;

struct CDirectoryLengthError
{
    std::string m_Caption;
    std::string m_Text;
};

// The message box that refuses a send, or none when the lengths (in characters) are fine. The
// free text is checked first.
std::optional<CDirectoryLengthError> FindDirectoryLengthError(std::size_t anythingCharacters,
                                                              std::size_t interestsCharacters, bool privateNetwork);
