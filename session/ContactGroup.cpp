/*
 * Holds the members of one group in a map from user id to shared contact, and offers lookups, bulk
 * changes and name comparison. Lookups by id use the map key, while alias and username lookups
 * walk the members in id order and return the first match. The SetAll methods and MarkAllOffline
 * change the shared contact objects themselves, so other holders of a contact see the change.
 * Contacts are taken in and given out without any note of it elsewhere, so an index kept outside
 * has to be updated by its owner.
 */
#include "session/ContactGroup.h"

namespace {

char FoldAscii(char letter)
{
    // Bytes outside 'A' to 'Z' pass through unchanged, so UTF-8 multi-byte sequences stay intact
    // and 'Ä' does not match 'ä'.
    return (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
}

} // namespace

bool ContactNamesEqual(const std::string& first, const std::string& second, bool ignoreCase)
{
    // Folding keeps the byte count, so names of different length cannot match; the loop below also
    // relies on equal sizes when it indexes both.
    if (first.size() != second.size())
        return false;
    if (!ignoreCase)
        return first == second;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (FoldAscii(first[i]) != FoldAscii(second[i]))
            return false;
    }
    return true;
}

bool ContactNameStartsWith(const std::string& name, const std::string& prefix)
{
    // The size test comes first because a shorter name cannot hold the prefix. An empty prefix
    // matches every name.
    return name.size() >= prefix.size() && ContactNamesEqual(name.substr(0, prefix.size()), prefix, true);
}

CContactGroup::CContactGroup(const std::string& name, CClientCore* account) : m_Name(name), m_Account(account)
{
}

CContactGroup::~CContactGroup() = default;

bool CContactGroup::SetName(const std::string& name)
{
    if (name.empty())
        return false;
    m_Name = name;
    return true;
}

bool CContactGroup::AddContact(const ContactPtr& contact)
{
    if (!contact)
        return false;
    // Emplace leaves an existing entry alone, so a second contact with the same id does not
    // replace the first.
    return m_Members.emplace(contact->GetUserId(), contact).second;
}

ContactPtr CContactGroup::RemoveContact(std::int32_t userId)
{
    const auto found = m_Members.find(userId);
    if (found == m_Members.end())
        return nullptr;
    // The pointer is moved out before the erase, so the contact outlives its map entry even if the
    // group was its last owner.
    ContactPtr contact = std::move(found->second);
    m_Members.erase(found);
    return contact;
}

ContactPtr CContactGroup::FindContact(std::int32_t userId) const
{
    const auto found = m_Members.find(userId);
    return found == m_Members.end() ? nullptr : found->second;
}

ContactPtr CContactGroup::FindByAlias(const std::string& name, bool ignoreCase) const
{
    for (const auto& member : m_Members) {
        if (ContactNamesEqual(member.second->GetAlias(), name, ignoreCase))
            return member.second;
    }
    return nullptr;
}

ContactPtr CContactGroup::FindByUsername(const std::string& name, bool ignoreCase) const
{
    for (const auto& member : m_Members) {
        if (ContactNamesEqual(member.second->GetUsername(), name, ignoreCase))
            return member.second;
    }
    return nullptr;
}

bool CContactGroup::FindByAliasPrefix(const std::string& prefix, ContactPtr& found) const
{
    for (const auto& member : m_Members) {
        if (!ContactNameStartsWith(member.second->GetAlias(), prefix))
            continue;
        // A match from an earlier group counts as well, because the caller passes the same pointer
        // through the whole walk. It must start as null, and the walk must end on false, or a
        // later match would look unique.
        if (found) {
            found = nullptr;
            return false;
        }
        found = member.second;
    }
    return true;
}

void CContactGroup::GetContacts(std::vector<ContactPtr>& contacts) const
{
    for (const auto& member : m_Members)
        contacts.push_back(member.second);
}

void CContactGroup::MarkAllOffline(const CPresenceClock& clock, const std::function<void(CContact&)>& notify)
{
    for (const auto& member : m_Members) {
        member.second->SetOnline(false, 1, clock);
        // The callback runs after the change, so it sees the contact already offline. It must not
        // add or remove members, since the loop is walking the map.
        if (notify)
            notify(*member.second);
    }
}

void CContactGroup::SetAllVisibility(char visibility)
{
    for (const auto& member : m_Members)
        member.second->SetVisibility(visibility);
}

void CContactGroup::SetAllAutoReceive(char autoReceive)
{
    for (const auto& member : m_Members)
        member.second->SetAutoReceive(autoReceive);
}

void CContactGroup::SetAllFileSharing(char fileSharing)
{
    for (const auto& member : m_Members)
        member.second->SetFileSharing(fileSharing);
}

void CContactGroup::SetAllDisablePopups(bool disable)
{
    for (const auto& member : m_Members)
        member.second->SetDisablePopups(disable);
}

void CContactGroup::SetAllCustomAway(const std::string& title, const std::string& message)
{
    for (const auto& member : m_Members) {
        member.second->SetAwayTitle(title);
        member.second->SetCustomAwayMessage(message);
    }
}

void CContactGroup::SetAllAlerts(bool online, bool returns, bool window, bool update, const std::string& sound)
{
    for (const auto& member : m_Members)
        member.second->SetAlertSettings(online, returns, window, update, sound);
}
