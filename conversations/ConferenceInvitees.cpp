/*
 * Turns the typed text of an invitation into a list of contacts without changing the contact list.
 * The text is cut at commas, each piece is looked up, and the matches are gathered in the order
 * they were named.
 */
#include "conversations/ConferenceInvitees.h"

#include "session/ContactGroup.h"
#include "session/ContactList.h"

#include <algorithm>

namespace {

// Strips spaces and tabs alone; text made up of just these becomes empty.
std::string Trim(const std::string& text)
{
    const char* blanks = " \t";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::vector<ContactPtr> ResolveConferenceInvitees(const CContactList& contacts, const std::string& text)
{
    std::vector<ContactPtr> found;
    // Contacts are compared by pointer, so one named directly and again through its group is added
    // once.
    const auto add = [&found](const ContactPtr& contact) {
        if (contact && std::find(found.begin(), found.end(), contact) == found.end())
            found.push_back(contact);
    };
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!piece.empty()) {
            if (ContactPtr contact = contacts.FindContactByAliasPrefix(piece)) {
                add(contact);
            } else if (ContactPtr exact = contacts.FindContactByAlias(piece, true)) {
                // Reached when the prefix search gives nothing, as when "Ann" begins both "Ann"
                // and "Anna".
                add(exact);
            } else if (const CContactGroup* group = contacts.FindGroup(piece); group && !contacts.IsHiddenGroup(group)) {
                for (const ContactPtr& member : contacts.GetGroupContacts(group->GetName()))
                    if (member->IsOnline())
                        add(member);
            }
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return found;
}
