/*
 * Keeps an account's contacts in named groups plus one hidden group for temporary contacts, and
 * applies presence records to them. Groups own their place in m_Groups, while m_GroupOfContact
 * maps each user id to its group, so both must change together; Insert, MoveInto and Release do
 * that. Public calls check their arguments, record a reason through Refuse on failure, and then
 * hand the work to those helpers. A contact joining a visible group takes over the settings its
 * members share. Contacts dropped from the hidden group are remembered weakly, so that a later add
 * can reuse an object still held elsewhere.
 */
#include "session/ContactList.h"

#include "session/ServerNotice.h"

#include <iterator>

namespace {

// Gives the letter that all members share, or 0 when the group is empty or they differ: 'D', 'D'
// gives 'D', but 'D', 'X' gives 0. A caller cannot tell these cases from a shared 0.
template <typename Letter>
char CommonLetter(const CContactGroup& group, Letter letterOf)
{
    std::vector<ContactPtr> members;
    group.GetContacts(members);
    if (members.empty())
        return 0;
    const char common = letterOf(*members.front());
    for (const ContactPtr& member : members) {
        if (letterOf(*member) != common)
            return 0;
    }
    return common;
}

// The first non-empty message becomes the candidate and later members are compared with it; titles
// are not compared. "Lunch", "Lunch" yields the title and message. "Lunch", "Gym" yields an empty
// title but still the message "Lunch" and true, so an empty title is what marks a disagreement to
// Insert.
bool CommonCustomAway(const CContactGroup& group, std::string& title, std::string& message)
{
    title.clear();
    message.clear();
    std::vector<ContactPtr> members;
    group.GetContacts(members);
    for (const ContactPtr& member : members) {
        if (message.empty()) {
            title = member->GetAwayTitle();
            message = member->GetCustomAwayMessage();
        } else if (member->GetCustomAwayMessage() != message) {
            title.clear();
        }
    }
    return !message.empty();
}

// Each flag ends up set only if it is set for all members, since a flag once false stays false:
// true, true, false gives false. An empty group yields default settings.
CContactAlertSettings CommonAlerts(const CContactGroup& group)
{
    std::vector<ContactPtr> members;
    group.GetContacts(members);
    if (members.empty())
        return {};
    CContactAlertSettings common = members.front()->GetAlertSettings();
    for (const ContactPtr& member : members) {
        const CContactAlertSettings& own = member->GetAlertSettings();
        common.m_AlertOnline = common.m_AlertOnline && own.m_AlertOnline == common.m_AlertOnline;
        common.m_AlertReturns = common.m_AlertReturns && own.m_AlertReturns == common.m_AlertReturns;
        common.m_AlertWindow = common.m_AlertWindow && own.m_AlertWindow == common.m_AlertWindow;
        common.m_AlertUpdate = common.m_AlertUpdate && own.m_AlertUpdate == common.m_AlertUpdate;
        // Once cleared, the sound stays empty for the rest of the loop, as nothing here fills it
        // again.
        if (own.m_AlertSound != common.m_AlertSound)
            common.m_AlertSound.clear();
    }
    return common;
}

// Start of the UTF-8 sequence that holds the code point with the given index, or npos.
std::size_t CodePointOffset(const std::string& text, std::size_t index)
{
    // Only lead bytes are counted, so the result is a place where the text can be cut without
    // splitting a character. In "Zoë" (four bytes) index 2 gives offset 2, and index 3 gives npos.
    std::size_t seen = 0;
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
            continue; // continuation byte
        if (seen == index)
            return offset;
        ++seen;
    }
    return std::string::npos;
}

} // namespace

CContactList::CContactList(CClientCore* account, const CPresenceClock& clock) : m_Account(account), m_Clock(clock)
{
    auto hidden = std::make_unique<CContactGroup>(HiddenGroupName, m_Account);
    // The raw pointer is taken before ownership moves into the map and stays valid, because the
    // object itself does not move. Most methods recognise the hidden group by this pointer and not
    // by name.
    m_HiddenGroup = hidden.get();
    m_Groups.emplace(HiddenGroupName, std::move(hidden));
}

CContactList::~CContactList() = default;

// Returns false so that a caller can record the reason and fail in one statement. Functions that
// return a pointer call it and then return null themselves.
bool CContactList::Refuse(EContactListRefusal why)
{
    m_LastRefusal = why;
    return false;
}

CContactGroup* CContactList::FindGroupExactly(const std::string& name) const
{
    const auto found = m_Groups.find(name);
    return found == m_Groups.end() ? nullptr : found->second.get();
}

CContactGroup* CContactList::FindGroup(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    // The exact spelling wins, because AddGroup only refuses exact duplicates and "Work" and
    // "work" may both exist. Without an exact match, the first group equal apart from ASCII case
    // is taken.
    if (CContactGroup* exact = FindGroupExactly(name))
        return exact;
    for (const auto& group : m_Groups) {
        if (ContactNamesEqual(group.first, name, true))
            return group.second.get();
    }
    return nullptr;
}

// Answers from the index alone and does not search the groups, so it is only as right as the
// updates made beside each change of membership.
CContactGroup* CContactList::GroupOf(std::int32_t userId) const
{
    const auto found = m_GroupOfContact.find(userId);
    return found == m_GroupOfContact.end() ? nullptr : found->second;
}

std::vector<std::string> CContactList::GetGroupNames() const
{
    std::vector<std::string> names;
    for (const auto& group : m_Groups) {
        if (group.second.get() != m_HiddenGroup)
            names.push_back(group.first);
    }
    return names;
}

ContactPtr CContactList::FindContact(std::int32_t userId) const
{
    CContactGroup* group = GroupOf(userId);
    return group ? group->FindContact(userId) : nullptr;
}

ContactPtr CContactList::FindContactByAlias(const std::string& name, bool ignoreCase) const
{
    // Real contacts first, so that a temporary namesake never hides one.
    for (const auto& group : m_Groups) {
        if (group.second.get() == m_HiddenGroup)
            continue;
        if (ContactPtr contact = group.second->FindByAlias(name, ignoreCase))
            return contact;
    }
    // The hidden group is the last resort, so a temporary contact is returned only when no visible
    // group has the alias.
    return m_HiddenGroup->FindByAlias(name, ignoreCase);
}

ContactPtr CContactList::FindContactByUsername(const std::string& name, bool ignoreCase) const
{
    // Unlike the alias lookup, this one leaves temporary contacts out altogether and gives null
    // for them.
    for (const auto& group : m_Groups) {
        if (group.second.get() == m_HiddenGroup)
            continue;
        if (ContactPtr contact = group.second->FindByUsername(name, ignoreCase))
            return contact;
    }
    return nullptr;
}

ContactPtr CContactList::FindContactByAliasPrefix(const std::string& prefix) const
{
    // One pointer travels through all groups, the hidden one included, so matches in different
    // groups still count as ambiguous. With "Anna" in one group and "Andy" in another, "an" gives
    // null and "ann" gives Anna. The walk has to stop at the first false, since the pointer is
    // null again by then and a third match would pass as the only one.
    ContactPtr found;
    for (const auto& group : m_Groups) {
        if (!group.second->FindByAliasPrefix(prefix, found))
            return nullptr;
    }
    return found;
}

std::string CContactList::GetGroupNameOfAlias(const std::string& name, bool ignoreCase) const
{
    const ContactPtr contact = FindContactByAlias(name, ignoreCase);
    if (!contact)
        return {};
    const CContactGroup* group = GroupOf(contact->GetUserId());
    return group ? group->GetName() : std::string();
}

int CContactList::CountContacts() const
{
    std::size_t count = 0;
    for (const auto& group : m_Groups) {
        if (group.second.get() != m_HiddenGroup)
            count += group.second->Count();
    }
    return static_cast<int>(count);
}

int CContactList::CountGroupMembers(const std::string& name) const
{
    const CContactGroup* group = FindGroupExactly(name);
    // -1 stands for an unknown group, so that it differs from an empty group's 0. The name must
    // match exactly here, while GetGroupContacts also accepts another letter case.
    return group ? static_cast<int>(group->Count()) : -1;
}

int CContactList::CountOnline(const std::string& name) const
{
    const CContactGroup* group = FindGroupExactly(name);
    if (!group)
        return -1;
    std::vector<ContactPtr> members;
    group->GetContacts(members);
    int online = 0;
    for (const ContactPtr& member : members)
        online += member->IsOnline() ? 1 : 0;
    return online;
}

std::vector<ContactPtr> CContactList::GetGroupContacts(const std::string& name) const
{
    std::vector<ContactPtr> members;
    if (const CContactGroup* group = FindGroup(name))
        group->GetContacts(members);
    return members;
}

std::string CContactList::CollisionName(const std::string& name)
{
    std::string shortened = name;
    // Both tests hold only when the name has exactly CollisionNameLength code points; its last one
    // is then dropped to make room for the mark. With a length of 3, "Zoë" becomes "Zo" plus the
    // mark, while "Al" keeps both letters. Counting code points keeps the cut from falling inside
    // a multi-byte character.
    if (CodePointOffset(name, CollisionNameLength) == std::string::npos &&
        CodePointOffset(name, CollisionNameLength - 1) != std::string::npos)
        shortened = name.substr(0, CodePointOffset(name, CollisionNameLength - 1));
    return shortened + CollisionMark;
}

CContactList::GroupCommons CContactList::ReadCommons(const CContactGroup& group) const
{
    // The result of CommonCustomAway is not needed, because Insert decides by whether the title is
    // empty.
    GroupCommons commons;
    commons.m_AutoReceive = CommonLetter(group, [](const CContact& c) { return c.GetAutoReceive(); });
    commons.m_FileSharing = CommonLetter(group, [](const CContact& c) { return c.GetFileSharing(); });
    CommonCustomAway(group, commons.m_AwayTitle, commons.m_AwayMessage);
    commons.m_Alerts = CommonAlerts(group);
    return commons;
}

CContactGroup* CContactList::PrepareGroup(const std::string& name)
{
    if (CContactGroup* group = FindGroup(name))
        return group;
    // AddGroup resets m_LastRefusal and sets it again on failure, so after a null result the
    // reason is already recorded. A new group also marks the list as modified.
    return AddGroup(name) ? FindGroupExactly(name) : nullptr;
}

// Puts a contact into a group and the index, then gives it the settings the group's members share.
// The contact must already be out of its old group, and its visibility must be final, because
// IsTemporary decides below whether the list counts as modified.
void CContactList::Insert(const ContactPtr& contact, CContactGroup& group)
{
    const bool hidden = &group == m_HiddenGroup;
    // The hidden group passes nothing on: a stranger must not inherit what an earlier contact
    // was allowed (automatic receipt, sharing with approval).
    const GroupCommons commons = hidden ? GroupCommons() : ReadCommons(group);
    // The commons above are read before this line, so the newcomer's own settings cannot spoil
    // what the others agree on. If two members share 'D' and the newcomer has another letter, it
    // still receives 'D'.
    group.AddContact(contact);
    m_GroupOfContact[contact->GetUserId()] = &group;
    if (!contact->IsTemporary())
        m_Modified = true;
    if (hidden)
        return;
    // 0 means the members share no letter, or there are none, and the contact then keeps its own
    // value.
    if (commons.m_AutoReceive != 0)
        contact->SetAutoReceive(commons.m_AutoReceive);
    if (commons.m_FileSharing != 0)
        contact->SetFileSharing(commons.m_FileSharing);
    // Away text is handled more strictly than the letters: without a common title the contact
    // loses its own title and message.
    if (commons.m_AwayTitle.empty()) {
        contact->SetAwayTitle({});
        contact->SetCustomAwayMessage({});
    } else {
        contact->SetAwayTitle(commons.m_AwayTitle);
        contact->SetCustomAwayMessage(commons.m_AwayMessage);
    }
    if (!commons.m_Alerts.IsCleared())
        contact->GetAlertSettings() = commons.m_Alerts;
}

// Takes a contact from whatever group holds it, adapts it to the target and inserts it there. The
// caller must hold its own reference, since the old group gives up its share before the new one
// takes one.
bool CContactList::MoveInto(const ContactPtr& contact, CContactGroup& target)
{
    const std::int32_t userId = contact->GetUserId();
    // Only a temporary contact entering a visible group is checked against the limit; a real one
    // moving between groups is let through even when the list is full. The test precedes any
    // change, so a refusal leaves everything as it was.
    if (&target != m_HiddenGroup && contact->IsTemporary() && IsFull())
        return Refuse(EContactListRefusal::ListFull);
    if (CContactGroup* from = GroupOf(userId))
        from->RemoveContact(userId);
    m_GroupOfContact.erase(userId);
    if (&target == m_HiddenGroup) {
        // Visibility 0 marks the contact as temporary, and it must be set before Insert. Insert
        // then leaves m_Modified alone, which is why the callers that demote contacts set it
        // themselves.
        contact->SetVisibility(0);
        contact->SetChatty(false);
        contact->SetAutoReceive('D');
        contact->SetFileSharing('D');
    } else if (contact->IsTemporary()) {
        // A temporary contact has visibility 0 and would still count as temporary in its new
        // group, so it gets 'D' before Insert looks at it.
        contact->SetVisibility('D');
    }
    Insert(contact, target);
    return true;
}

// Drops a contact from the index but keeps a weak pointer to it, so an open user of the object can
// be joined up with a later add of the same id. Entries whose object is gone are cleared out
// first, which keeps m_Released from growing without end.
void CContactList::Release(const ContactPtr& contact)
{
    for (auto entry = m_Released.begin(); entry != m_Released.end();)
        entry = entry->second.expired() ? m_Released.erase(entry) : std::next(entry);
    m_GroupOfContact.erase(contact->GetUserId());
    m_Released[contact->GetUserId()] = contact;
}

ContactPtr CContactList::TakeReleased(std::int32_t userId)
{
    const auto found = m_Released.find(userId);
    if (found == m_Released.end())
        return nullptr;
    // The lock fails if the last owner has let go, and the caller gets null. The entry is erased
    // either way, since the contact is either back in use or gone.
    ContactPtr contact = found->second.lock();
    m_Released.erase(found);
    return contact;
}

ContactPtr CContactList::AddContact(const std::string& username, std::int32_t userId, const std::string& groupName,
                                    const std::string& alias, bool temporary, char visibility, std::uint32_t address,
                                    bool sameExternal, char autoReceive, char fileSharing,
                                    std::int32_t utcOffsetMinutes, std::int32_t iconTimestamp)
{
    // All refusals are decided before PrepareGroup runs, so a refused add does not leave a new
    // empty group behind. An id already on the list is accepted only if its contact is temporary.
    m_LastRefusal = EContactListRefusal::None;
    if (userId < 1) {
        Refuse(EContactListRefusal::InvalidUserId);
        return nullptr;
    }
    const ContactPtr existing = FindContact(userId);
    if (existing && !existing->IsTemporary()) {
        Refuse(EContactListRefusal::ContactExists);
        return nullptr;
    }
    // Temporary contacts do not take up room on the list and are let in even when it is full.
    if (!temporary && IsFull()) {
        Refuse(EContactListRefusal::ListFull);
        return nullptr;
    }
    // Temporary contacts live only in the hidden group, whatever group the caller named.
    const std::string& targetName = temporary ? std::string(HiddenGroupName) : groupName;
    if (targetName.empty()) {
        Refuse(EContactListRefusal::EmptyName);
        return nullptr;
    }
    // The limit on groups matters only when the add would have to create one; joining an existing
    // group works with a full group list.
    if (!FindGroup(targetName) && IsGroupListFull()) {
        Refuse(EContactListRefusal::GroupListFull);
        return nullptr;
    }

    std::string displayName = alias.empty() ? username : alias;
    const ContactPtr namesake = FindContactByAlias(displayName, true);
    // A temporary namesake does not force a changed name. The lookup returns visible contacts
    // first, so a real namesake is not missed because of a temporary one.
    if (namesake && !namesake->IsTemporary())
        displayName = CollisionName(displayName);
    // 0 is reserved for temporary contacts, so a real contact added with visibility 0 gets 'D'.
    const char realVisibility = visibility != 0 ? visibility : 'D';

    CContactGroup* target = PrepareGroup(targetName);
    if (!target)
        return nullptr;

    if (existing) {
        // The temporary contact keeps its object; a real add makes it real with the name and
        // visibility the caller gave.
        if (!temporary) {
            existing->SetAlias(displayName);
            // Visibility is set before the move, so MoveInto sees a real contact and keeps the
            // caller's value instead of replacing it with 'D'. The limit was already checked
            // above.
            existing->SetVisibility(realVisibility);
            MoveInto(existing, *target);
        }
        // A repeated temporary add ends here too and returns the contact untouched, with the other
        // arguments ignored.
        return existing;
    }

    // An object still held elsewhere is brought back, so its holders and the list share one
    // contact and do not drift apart.
    ContactPtr contact = TakeReleased(userId);
    if (contact) {
        contact->SetAlias(displayName);
        contact->SetVisibility(temporary ? 0 : realVisibility);
        contact->SetAutoReceive(autoReceive);
        contact->SetFileSharing(fileSharing);
        // 0 for the address and icon, and -1 for the offset, mean not given, so the revived
        // contact keeps what it knew. The offset needs -1 because 0 minutes is a real value.
        if (address != 0)
            contact->SetAddress(address, sameExternal);
        if (utcOffsetMinutes != -1)
            contact->SetUtcOffsetMinutes(utcOffsetMinutes);
        if (iconTimestamp != 0)
            contact->SetIconTimestamp(iconTimestamp);
    } else {
        contact = std::make_shared<CContact>(userId, username, displayName, temporary ? 0 : realVisibility, address,
                                             sameExternal, autoReceive, fileSharing, utcOffsetMinutes, iconTimestamp);
    }
    Insert(contact, *target);
    return contact;
}

bool CContactList::MoveContact(const ContactPtr& contact, const std::string& targetGroup)
{
    m_LastRefusal = EContactListRefusal::None;
    if (!contact)
        return Refuse(EContactListRefusal::NoSuchContact);
    const ContactPtr current = FindContact(contact->GetUserId());
    // Another object under the same id would leave two contacts competing for one index entry, so
    // only the listed object itself may be moved.
    if (current && current != contact)
        return Refuse(EContactListRefusal::ContactExists);
    if (targetGroup.empty())
        return Refuse(EContactListRefusal::EmptyName);
    CContactGroup* target = FindGroup(targetGroup);
    // This is tested before a missing group is created, so a refusal does not leave an empty
    // group. A target not found yet counts as visible.
    if (target != m_HiddenGroup && contact->IsTemporary() && IsFull())
        return Refuse(EContactListRefusal::ListFull);
    if (!target) {
        if (IsGroupListFull())
            return Refuse(EContactListRefusal::GroupListFull);
        target = PrepareGroup(targetGroup);
        if (!target)
            return false;
    }
    if (current && GroupOf(contact->GetUserId()) == target)
        return true; // already there; re-placing would replace its own settings by the group's
    // The contact is about to be indexed again, so its weak entry is dropped and a later add
    // cannot pick it up from there.
    if (!current)
        TakeReleased(contact->GetUserId());
    return MoveInto(contact, *target);
}

bool CContactList::MoveContact(CContact* contact, const std::string& targetGroup)
{
    if (!contact) {
        m_LastRefusal = EContactListRefusal::NoSuchContact;
        return false;
    }
    const ContactPtr held = FindContact(contact->GetUserId());
    // The raw pointer is accepted only if the list holds that very object, and the list's shared
    // pointer is then used. Building a new one from the raw pointer would create a second owner
    // and a double delete.
    if (held.get() != contact) {
        m_LastRefusal = held ? EContactListRefusal::ContactExists : EContactListRefusal::NoSuchContact;
        return false;
    }
    return MoveContact(held, targetGroup);
}

bool CContactList::MakeTemporary(std::int32_t userId)
{
    m_LastRefusal = EContactListRefusal::None;
    const ContactPtr contact = FindContact(userId);
    if (!contact)
        return Refuse(EContactListRefusal::NoSuchContact);
    // The contact stays known in the hidden group instead of being destroyed. One already there is
    // not placed again, though the call still succeeds and marks the list as modified.
    if (GroupOf(userId) != m_HiddenGroup)
        MoveInto(contact, *m_HiddenGroup);
    m_Modified = true;
    return true;
}

// Case is ignored, and since visible groups are searched first, a real contact is chosen over a
// temporary one with the same alias.
bool CContactList::RemoveContactByAlias(const std::string& alias)
{
    const ContactPtr contact = FindContactByAlias(alias, true);
    if (!contact)
        return Refuse(EContactListRefusal::NoSuchContact);
    return MakeTemporary(contact->GetUserId());
}

bool CContactList::RenameContact(std::int32_t userId, const std::string& alias)
{
    m_LastRefusal = EContactListRefusal::None;
    const ContactPtr contact = FindContact(userId);
    if (!contact)
        return Refuse(EContactListRefusal::NoSuchContact);
    if (alias.empty())
        return Refuse(EContactListRefusal::EmptyName);
    contact->SetAlias(alias);
    m_Modified = true;
    return true;
}

bool CContactList::AddGroup(const std::string& name)
{
    m_LastRefusal = EContactListRefusal::None;
    if (IsGroupListFull())
        return Refuse(EContactListRefusal::GroupListFull);
    if (name.empty())
        return Refuse(EContactListRefusal::EmptyName);
    // Only the exact spelling is refused, so names that differ in letter case can coexist.
    if (FindGroupExactly(name))
        return Refuse(EContactListRefusal::GroupExists);
    m_Groups.emplace(name, std::make_unique<CContactGroup>(name, m_Account));
    m_Modified = true;
    return true;
}

bool CContactList::RenameGroup(const std::string& oldName, const std::string& newName)
{
    m_LastRefusal = EContactListRefusal::None;
    const auto found = m_Groups.find(oldName);
    if (found == m_Groups.end())
        return Refuse(EContactListRefusal::NoSuchGroup);
    if (found->second.get() == m_HiddenGroup)
        return Refuse(EContactListRefusal::HiddenGroup);
    if (newName.empty())
        return Refuse(EContactListRefusal::EmptyName);
    if (newName == oldName)
        return true;
    // Re-keying onto a taken name would destroy the other group with its contacts.
    if (FindGroupExactly(newName))
        return Refuse(EContactListRefusal::GroupExists);
    // The group object itself is kept and only its map key changes, so the pointers in
    // m_GroupOfContact stay valid and no contact has to be touched. Key and stored name are
    // updated together because lookups use one and GetGroupNameOfAlias the other.
    std::unique_ptr<CContactGroup> group = std::move(found->second);
    m_Groups.erase(found);
    group->SetName(newName);
    m_Groups.emplace(newName, std::move(group));
    m_Modified = true;
    return true;
}

bool CContactList::RemoveGroup(const std::string& name, const std::string& targetGroup)
{
    m_LastRefusal = EContactListRefusal::None;
    const auto found = m_Groups.find(name);
    if (found == m_Groups.end())
        return Refuse(EContactListRefusal::NoSuchGroup);
    CContactGroup* group = found->second.get();
    if (group == m_HiddenGroup)
        return Refuse(EContactListRefusal::HiddenGroup);
    // An empty or unknown target sends the members to the hidden group, which makes them
    // temporary.
    CContactGroup* target = targetGroup.empty() ? nullptr : FindGroup(targetGroup);
    // Comparing pointers also catches another spelling: removing "Work" into "work" is refused
    // when both names lead to the same group.
    if (target == group)
        return Refuse(EContactListRefusal::TargetIsRemoved);
    if (!target)
        target = m_HiddenGroup;
    // A copy is needed because MoveInto takes each member out of the group's map. It also keeps
    // the contacts alive during the move. The iterator to the group stays valid, as MoveInto does
    // not touch m_Groups.
    std::vector<ContactPtr> members;
    group->GetContacts(members);
    for (const ContactPtr& member : members)
        MoveInto(member, *target); // cannot be refused: members are real, the target exists
    m_Groups.erase(found);
    m_Modified = true;
    return true;
}

void CContactList::ClearGroups()
{
    for (auto group = m_Groups.begin(); group != m_Groups.end();) {
        if (group->second.get() == m_HiddenGroup) {
            ++group;
            continue;
        }
        std::vector<ContactPtr> members;
        group->second->GetContacts(members);
        for (const ContactPtr& member : members)
            MoveInto(member, *m_HiddenGroup);
        // The group may go only after its members have been moved, since the index would otherwise
        // point to a destroyed group. Erase returns the next position, so the loop does not step
        // on by itself.
        group = m_Groups.erase(group);
        m_Modified = true;
    }
}

void CContactList::ClearTemporaryGroup()
{
    std::vector<ContactPtr> members;
    m_HiddenGroup->GetContacts(members);
    for (const ContactPtr& member : members) {
        m_HiddenGroup->RemoveContact(member->GetUserId());
        // Release follows only if the index still names the hidden group; a contact indexed under
        // another group keeps that entry. The copied list holds the contact until its weak pointer
        // is stored, and objects without another owner end when this method returns.
        if (GroupOf(member->GetUserId()) == m_HiddenGroup)
            Release(member);
    }
}

int CContactList::PurgeTemporaryContacts()
{
    std::vector<ContactPtr> members;
    m_HiddenGroup->GetContacts(members);
    int purged = 0;
    for (const ContactPtr& member : members) {
        // Only entries whose index names another group, or none, are removed and counted.
        // Temporary contacts properly indexed under the hidden group stay.
        if (GroupOf(member->GetUserId()) != m_HiddenGroup) {
            m_HiddenGroup->RemoveContact(member->GetUserId());
            ++purged;
        }
    }
    return purged;
}

void CContactList::MarkAllOffline()
{
    for (const auto& group : m_Groups) {
        if (group.second.get() != m_HiddenGroup)
            group.second->MarkAllOffline(m_Clock, m_OfflineNotifier);
    }
}

namespace {

// Group-wide settings never reach the hidden group: its members are not on the list.
CContactGroup* SettableGroup(const CContactList& list, const std::string& name)
{
    // Null covers both an unknown name and the hidden group, so the setters below ignore either
    // without an error and leave m_Modified unchanged.
    CContactGroup* group = list.FindGroup(name);
    return (group && !list.IsHiddenGroup(group)) ? group : nullptr;
}

} // namespace

void CContactList::SetGroupVisibility(const std::string& name, char visibility)
{
    CContactGroup* group = SettableGroup(*this, name);
    if (!group || visibility == 0)
        return; // 0 would make real contacts look temporary
    group->SetAllVisibility(visibility);
    m_Modified = true;
}

void CContactList::SetGroupAutoReceive(const std::string& name, char autoReceive)
{
    if (CContactGroup* group = SettableGroup(*this, name)) {
        group->SetAllAutoReceive(autoReceive);
        m_Modified = true;
    }
}

void CContactList::SetGroupFileSharing(const std::string& name, char fileSharing)
{
    if (CContactGroup* group = SettableGroup(*this, name)) {
        group->SetAllFileSharing(fileSharing);
        m_Modified = true;
    }
}

void CContactList::SetGroupDisablePopups(const std::string& name, bool disable)
{
    if (CContactGroup* group = SettableGroup(*this, name)) {
        group->SetAllDisablePopups(disable);
        m_Modified = true;
    }
}

void CContactList::SetGroupCustomAway(const std::string& name, const std::string& title, const std::string& message)
{
    if (CContactGroup* group = SettableGroup(*this, name)) {
        group->SetAllCustomAway(title, message);
        m_Modified = true;
    }
}

void CContactList::SetGroupAlerts(const std::string& name, bool online, bool returns, bool window, bool update,
                                  const std::string& sound)
{
    if (CContactGroup* group = SettableGroup(*this, name)) {
        group->SetAllAlerts(online, returns, window, update, sound);
        m_Modified = true;
    }
}

char CContactList::GetGroupVisibility(const std::string& name) const
{
    const CContactGroup* group = FindGroup(name);
    // 0 is returned for an unknown group, an empty one and one with mixed values alike.
    return group ? CommonLetter(*group, [](const CContact& c) { return c.GetVisibility(); }) : 0;
}

char CContactList::GetGroupAutoReceive(const std::string& name) const
{
    const CContactGroup* group = FindGroup(name);
    return group ? CommonLetter(*group, [](const CContact& c) { return c.GetAutoReceive(); }) : 0;
}

char CContactList::GetGroupFileSharing(const std::string& name) const
{
    const CContactGroup* group = FindGroup(name);
    return group ? CommonLetter(*group, [](const CContact& c) { return c.GetFileSharing(); }) : 0;
}

bool CContactList::GetGroupDisablePopups(const std::string& name) const
{
    const CContactGroup* group = FindGroup(name);
    if (!group)
        return false;
    std::vector<ContactPtr> members;
    group->GetContacts(members);
    // One member with popups enabled is enough for false. An empty group gives true, an unknown
    // one false.
    for (const ContactPtr& member : members) {
        if (!member->GetDisablePopups())
            return false;
    }
    return true;
}

bool CContactList::GetGroupCustomAway(const std::string& name, std::string& title, std::string& message) const
{
    // The outputs are cleared before the lookup, so an unknown group does not leave the caller's
    // old text in them.
    title.clear();
    message.clear();
    const CContactGroup* group = FindGroup(name);
    return group && CommonCustomAway(*group, title, message);
}

CContactAlertSettings CContactList::GetGroupAlerts(const std::string& name) const
{
    const CContactGroup* group = FindGroup(name);
    return group ? CommonAlerts(*group) : CContactAlertSettings();
}

void CContactList::SetListTimestamp(std::int32_t timestamp)
{
    // The stamp only moves forward, and values of 1 or less are ignored: after 500, a late 300
    // changes nothing.
    if (timestamp > 1 && timestamp > m_ListTimestamp)
        m_ListTimestamp = timestamp;
}

void CContactList::SetGroupsTimestamp(std::int32_t timestamp)
{
    if (timestamp > 1 && timestamp > m_GroupsTimestamp)
        m_GroupsTimestamp = timestamp;
}

void CContactList::Log(CContact& contact, const char* eventText)
{
    if (m_PresenceLog)
        m_PresenceLog(contact, eventText);
}

// Brings a contact up to date with one server record. The result is false for an unknown contact
// and for records that bring no change of note, such as a repeated log-off. The record itself may
// be altered on the way, so the caller should read its kind and status after the call.
bool CContactList::ApplyPresence(ServerNotice& record)
{
    const ContactPtr contact = FindContact(record.m_ContactId);
    if (!contact)
        return false;
    const std::int32_t kind = record.m_Kind;

    // These records carry only the chatty switch, so they end here and leave address and offset
    // alone. A repeat gives false, and so does a change while the contact is away.
    if (kind == ServerNotice::PRESENCE_CHATTY_ON || kind == ServerNotice::PRESENCE_CHATTY_OFF) {
        const bool chatty = kind == ServerNotice::PRESENCE_CHATTY_ON;
        if (contact->IsChatty() == chatty)
            return false;
        contact->SetChatty(chatty);
        return !contact->IsAway();
    }

    const bool offlineKind = kind == ServerNotice::PRESENCE_LOGGED_OFF || kind == ServerNotice::PRESENCE_DETACHED ||
                             kind == ServerNotice::PRESENCE_OFFLINE;
    // Records that take the contact offline do not change its address. A non-zero LAN address is
    // preferred and stored with the flag set.
    if (record.m_Address > 1 && !offlineKind) {
        if (record.m_LanAddress != 0)
            contact->SetAddress(record.m_LanAddress, true);
        else
            contact->SetAddress(record.m_Address, false);
    }
    if (record.m_UtcOffsetMinutes != -1)
        contact->SetUtcOffsetMinutes(record.m_UtcOffsetMinutes);
    // Mode 2 sets the value in either direction. Mode 1 is handled further down and can only
    // switch it on.
    if (record.m_ChattyMode == 2)
        contact->SetChatty(record.m_ChattyValue != 0);

    if (kind == ServerNotice::PRESENCE_AWAY) {
        // The old state is read before SetAway changes it, because both the log text and the
        // result depend on it. A contact that is already away and gets a new message is logged as
        // a change but gives false.
        const bool wasOnline = contact->IsOnline();
        if (!wasOnline)
            Log(*contact, "Logged In and is Away");
        const bool wasNotAway = !contact->IsAway();
        // If the contact already has an online time above 1, 1 is passed in place of the record's
        // time.
        const std::int32_t onlineSince = contact->GetOnlineTime() > 1 ? 1 : record.m_OnlineSince;
        contact->SetAway(true, onlineSince, record.m_AwaySince, m_Clock);
        if (wasOnline)
            Log(*contact, wasNotAway ? "Went Away" : "Changed Away Message");
        return wasNotAway;
    }

    if (offlineKind) {
        // A contact already offline is left alone, so a second log-off is neither logged nor
        // reported.
        if (!contact->IsOnline())
            return false;
        contact->SetOnline(false, 1, m_Clock);
        if (kind == ServerNotice::PRESENCE_DETACHED) {
            contact->SetDetached(true);
            Log(*contact, "Detached");
        } else {
            Log(*contact, kind == ServerNotice::PRESENCE_LOGGED_OFF ? "Logged Off" : "Is Offline");
        }
        return true;
    }

    if (kind == ServerNotice::PRESENCE_LOGGED_IN || kind == ServerNotice::PRESENCE_RETURNED ||
        kind == ServerNotice::PRESENCE_LOGGED_IN_CHATTY) {
        std::int32_t onlineKind = kind;
        // Someone who returns without having been online has in fact logged in. The record is
        // rewritten too, so the caller sees the same kind as the code below.
        if (onlineKind == ServerNotice::PRESENCE_RETURNED && !contact->IsOnline()) {
            onlineKind = ServerNotice::PRESENCE_LOGGED_IN;
            record.m_Kind = onlineKind;
        }
        const bool wasOffline = !contact->IsOnline();
        bool result = wasOffline;
        // Being away counts as news even for a contact already online. Only a true return is
        // logged; any other kind ends the away state quietly through the record's status.
        if (contact->IsAway()) {
            if (onlineKind == ServerNotice::PRESENCE_RETURNED)
                Log(*contact, "Returned from Away");
            else
                record.m_Status = ServerNotice::STATUS_QUIET;
            result = true;
        } else if (wasOffline) {
            Log(*contact, "Logged In");
        }
        if (!contact->IsChatty() && onlineKind == ServerNotice::PRESENCE_LOGGED_IN_CHATTY)
            contact->SetChatty(true);
        // The mode 1 switch turns chatty on and makes the record count as a change. The chatty
        // log-in kind is left out, as it was handled just above.
        if (!contact->IsChatty() && onlineKind != ServerNotice::PRESENCE_LOGGED_IN_CHATTY &&
            record.m_ChattyMode == 1 && record.m_ChattyValue != 0) {
            contact->SetChatty(true);
            // A plain log-in from a contact already online and chatty still gives true, where the
            // same record for one not chatty gives false.
            result = true;
        } else if (!result && contact->IsChatty() && onlineKind == ServerNotice::PRESENCE_LOGGED_IN) {
            result = true;
        }
        // This comes last because the tests above need the old online and away state.
        contact->SetOnline(true, record.m_OnlineSince, m_Clock);
        return result;
    }

    // Other kinds reach this point with address, offset and chatty mode already applied, and count
    // as a change.
    return true;
}
