#pragma once
// The order of groups and contacts on the screen: a sequence of blocks, each a group record
// followed by the contact records of that group. The contact tree shows exactly this sequence
// (filtered by the display rule), so every change of order goes through here.
//
// Records: a group is a CContact with user id 0 whose display name is the group name; the list
// makes group records and drops them with their block. Contact records belong to the account's
// CContactList; the list only holds a reference, never makes or changes one. A record is listed
// at most once. The hidden group of temporary contacts never has a block.
//
// Names of groups compare exactly; FindGroup also finds a name differing only in letter case when
// no exact one exists (as CContactList::FindGroup does). No wx; main thread only.
#include "session/Contact.h"

#include <cstddef>
#include <list>
#include <string>
#include <vector>

class CContactOrderList
{
public:
    static constexpr std::int32_t GroupRecordId = 0;

    static bool IsGroupRecord(const CContact& record) { return record.GetUserId() == GroupRecordId; }
    static ContactPtr MakeGroupRecord(const std::string& name);

    // Drops every block.
    void Reset() { m_Records.clear(); }
    bool IsEmpty() const { return m_Records.empty(); }
    const std::list<ContactPtr>& GetRecords() const { return m_Records; }

    bool Contains(const ContactPtr& record) const;
    ContactPtr FindGroup(const std::string& name) const;
    // The first contact record with that display name (letter case ignored), or null.
    ContactPtr FindContactByAlias(const std::string& alias) const;
    // Name of the group whose block holds the record (a group's own name for a group record);
    // empty when the record is not listed.
    std::string GroupNameOf(const ContactPtr& record) const;
    std::vector<std::string> GetGroupNames() const;
    std::vector<ContactPtr> GetGroupRecords() const;
    std::vector<ContactPtr> GetGroupContacts(const std::string& name) const;
    // The record that follows in list order, or null.
    ContactPtr NextRecord(const ContactPtr& record) const;

    // A new group block at the end; false when the name is empty or a group of exactly that
    // name exists.
    bool AppendGroup(const std::string& name);
    bool RenameGroup(const std::string& oldName, const std::string& newName);
    // Appends the contact at the end of the group's block; false when the group does not exist,
    // the record is null, a group record, or already listed.
    bool InsertContact(const std::string& groupName, const ContactPtr& record);
    // Unlinks a contact record; false when it is not listed.
    bool Unlink(const ContactPtr& record);
    // Drops the group's block. Its contacts go to the end of the target's block, in block order,
    // or are unlinked with the block when the target is empty. False when either group is
    // missing or the target is the group itself.
    bool RemoveGroup(const std::string& name, const std::string& target);

    // Puts a listed contact right behind the drop record (behind a group record: first in that
    // group). False when nothing moves (unlisted records, a drop on the contact itself or on
    // the record just before it).
    bool MoveContactAfter(const ContactPtr& contact, const ContactPtr& drop);
    // Moves a group's whole block in front of the group that follows the drop record (or to the
    // end). False when that would put it onto itself or where it already stands.
    bool MoveGroupBefore(const ContactPtr& group, const ContactPtr& drop);
    // Orders each block's contacts by display name, letter case ignored; groups keep their order.
    void SortContacts();

private:
    using Node = std::list<ContactPtr>::iterator;
    using ConstNode = std::list<ContactPtr>::const_iterator;

    ConstNode FindNode(const ContactPtr& record) const;
    Node FindNode(const ContactPtr& record);
    ConstNode FindGroupNode(const std::string& name) const;
    Node FindGroupNode(const std::string& name);
    // The end of the block that starts at or contains the node: the next group node, or end().
    Node BlockEnd(Node node);

    std::list<ContactPtr> m_Records;
};

// Letter-case-free order of display names (ASCII letters folded; other bytes by value).
bool IsAliasBefore(const std::string& first, const std::string& second);
