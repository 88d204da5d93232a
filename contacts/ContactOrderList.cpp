/*
 * Keeps groups and contacts in one flat linked list in which a block has no stored length: it runs
 * from its group record to the next group record or the end. Lookups turn a name or pointer into a
 * list position, BlockEnd finds where the block stops, and the edits insert, erase or splice
 * there. Edits test their arguments before the first change, so a false result leaves the order
 * untouched.
 */
#include "contacts/ContactOrderList.h"

#include "session/ContactGroup.h"

#include <algorithm>
#include <iterator>

namespace {

// Works on unsigned bytes so that UTF-8 bytes above 127 sort after ASCII even where char is
// signed. 'B' (66) becomes 'b' (98), while '_' (95) stays and sorts before both.
unsigned char FoldAscii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

} // namespace

bool IsAliasBefore(const std::string& first, const std::string& second)
{
    // A strict order: names equal but for case are before each other in neither direction, and a
    // prefix comes first ("Ann" before "anna").
    return std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end(),
                                        [](char a, char b) { return FoldAscii(a) < FoldAscii(b); });
}

ContactPtr CContactOrderList::MakeGroupRecord(const std::string& name)
{
    return std::make_shared<CContact>(GroupRecordId, name, name, 'D', 0, false, 'D', 'D', -1, 0);
}

CContactOrderList::ConstNode CContactOrderList::FindNode(const ContactPtr& record) const
{
    // Matches the pointer, not the name, so two records with the same alias stay distinct; null
    // gives end().
    return record ? std::find(m_Records.begin(), m_Records.end(), record) : m_Records.end();
}

CContactOrderList::Node CContactOrderList::FindNode(const ContactPtr& record)
{
    return record ? std::find(m_Records.begin(), m_Records.end(), record) : m_Records.end();
}

CContactOrderList::ConstNode CContactOrderList::FindGroupNode(const std::string& name) const
{
    if (name.empty())
        return m_Records.end();
    auto isGroupNamed = [&name](bool ignoreCase) {
        return [&name, ignoreCase](const ContactPtr& record) {
            return IsGroupRecord(*record) && ContactNamesEqual(record->GetAlias(), name, ignoreCase);
        };
    };
    // The exact pass covers the whole list before case is ignored, so "Work" is found even when
    // "work" is listed earlier. Rename, insert and remove look groups up through here and share
    // the fallback.
    const ConstNode exact = std::find_if(m_Records.begin(), m_Records.end(), isGroupNamed(false));
    return exact != m_Records.end() ? exact : std::find_if(m_Records.begin(), m_Records.end(), isGroupNamed(true));
}

CContactOrderList::Node CContactOrderList::FindGroupNode(const std::string& name)
{
    // The cast selects the const overload; without it this function would call itself endlessly.
    const ConstNode found = static_cast<const CContactOrderList&>(*this).FindGroupNode(name);
    return m_Records.erase(found, found); // the same position, without const
}

CContactOrderList::Node CContactOrderList::BlockEnd(Node node)
{
    if (node == m_Records.end())
        return node;
    // The search starts behind the node, otherwise a group record would end its own block at once.
    return std::find_if(std::next(node), m_Records.end(),
                        [](const ContactPtr& record) { return IsGroupRecord(*record); });
}

bool CContactOrderList::Contains(const ContactPtr& record) const
{
    return FindNode(record) != m_Records.end();
}

ContactPtr CContactOrderList::FindGroup(const std::string& name) const
{
    const ConstNode node = FindGroupNode(name);
    return node == m_Records.end() ? nullptr : *node;
}

ContactPtr CContactOrderList::FindContactByAlias(const std::string& alias) const
{
    for (const ContactPtr& record : m_Records) {
        if (!IsGroupRecord(*record) && ContactNamesEqual(record->GetAlias(), alias, true))
            return record;
    }
    return nullptr;
}

std::string CContactOrderList::GroupNameOf(const ContactPtr& record) const
{
    std::string group;
    for (const ContactPtr& listed : m_Records) {
        if (IsGroupRecord(*listed))
            group = listed->GetAlias();
        // Compared after the name is updated, which is how a group record yields its own name.
        if (listed == record)
            return group;
    }
    return {};
}

std::vector<std::string> CContactOrderList::GetGroupNames() const
{
    std::vector<std::string> names;
    for (const ContactPtr& record : m_Records) {
        if (IsGroupRecord(*record))
            names.push_back(record->GetAlias());
    }
    return names;
}

std::vector<ContactPtr> CContactOrderList::GetGroupRecords() const
{
    std::vector<ContactPtr> groups;
    std::copy_if(m_Records.begin(), m_Records.end(), std::back_inserter(groups),
                 [](const ContactPtr& record) { return IsGroupRecord(*record); });
    return groups;
}

std::vector<ContactPtr> CContactOrderList::GetGroupContacts(const std::string& name) const
{
    std::vector<ContactPtr> contacts;
    ConstNode node = FindGroupNode(name);
    if (node == m_Records.end())
        return contacts;
    for (++node; node != m_Records.end() && !IsGroupRecord(**node); ++node)
        contacts.push_back(*node);
    return contacts;
}

ContactPtr CContactOrderList::NextRecord(const ContactPtr& record) const
{
    ConstNode node = FindNode(record);
    // The end test must come first, because end() cannot be advanced.
    if (node == m_Records.end() || ++node == m_Records.end())
        return nullptr;
    return *node;
}

bool CContactOrderList::AppendGroup(const std::string& name)
{
    if (name.empty())
        return false;
    // Compares exactly instead of using FindGroupNode, whose case-blind fallback would refuse
    // "work" beside "Work".
    const bool exists = std::any_of(m_Records.begin(), m_Records.end(), [&name](const ContactPtr& record) {
        return IsGroupRecord(*record) && record->GetAlias() == name;
    });
    if (exists)
        return false;
    m_Records.push_back(MakeGroupRecord(name));
    return true;
}

bool CContactOrderList::RenameGroup(const std::string& oldName, const std::string& newName)
{
    const Node node = FindGroupNode(oldName);
    if (node == m_Records.end() || newName.empty())
        return false;
    (*node)->SetAlias(newName);
    return true;
}

bool CContactOrderList::InsertContact(const std::string& groupName, const ContactPtr& record)
{
    if (!record || IsGroupRecord(*record) || Contains(record))
        return false;
    const Node group = FindGroupNode(groupName);
    if (group == m_Records.end())
        return false;
    // Inserting before the block's end puts the contact last, or right behind the group record
    // when the group is empty.
    m_Records.insert(BlockEnd(group), record);
    return true;
}

bool CContactOrderList::Unlink(const ContactPtr& record)
{
    const Node node = FindNode(record);
    // Group records are refused because erasing one alone would leave its contacts to the
    // preceding block.
    if (node == m_Records.end() || IsGroupRecord(**node))
        return false;
    m_Records.erase(node);
    return true;
}

bool CContactOrderList::RemoveGroup(const std::string& name, const std::string& target)
{
    const Node group = FindGroupNode(name);
    if (group == m_Records.end())
        return false;
    const Node blockEnd = BlockEnd(group);
    if (target.empty()) {
        m_Records.erase(group, blockEnd);
        return true;
    }
    const Node targetGroup = FindGroupNode(target);
    // Compares positions, not names, since two spellings can find the same group.
    if (targetGroup == m_Records.end() || targetGroup == group)
        return false;
    // Contacts move before their group record is erased. Removing B into A turns A a1 B b1 b2 into
    // A a1 b1 b2 B, and the erase then drops B.
    m_Records.splice(BlockEnd(targetGroup), m_Records, std::next(group), blockEnd);
    m_Records.erase(group);
    return true;
}

bool CContactOrderList::MoveContactAfter(const ContactPtr& contact, const ContactPtr& drop)
{
    const Node contactNode = FindNode(contact);
    const Node dropNode = FindNode(drop);
    if (contactNode == m_Records.end() || dropNode == m_Records.end() || IsGroupRecord(**contactNode))
        return false;
    const Node behind = std::next(dropNode);
    // A contact already at `behind` directly follows the drop record. Otherwise position alone
    // decides the group, so a drop in another block changes the contact's group.
    if (contactNode == dropNode || contactNode == behind)
        return false;
    m_Records.splice(behind, m_Records, contactNode);
    return true;
}

bool CContactOrderList::MoveGroupBefore(const ContactPtr& group, const ContactPtr& drop)
{
    const Node groupNode = FindNode(group);
    const Node dropNode = FindNode(drop);
    if (groupNode == m_Records.end() || dropNode == m_Records.end() || !IsGroupRecord(**groupNode))
        return false;
    const Node blockEnd = BlockEnd(groupNode);
    const Node before = BlockEnd(dropNode);
    // `before` is a group record or end(), so it never points at a contact inside the moved range,
    // where splicing is not allowed. It equals groupNode for a drop in the preceding block and
    // blockEnd for one in the group's own. With blocks A B C, dropping A on B gives B A C.
    if (before == groupNode || before == blockEnd)
        return false;
    m_Records.splice(before, m_Records, groupNode, blockEnd);
    return true;
}

void CContactOrderList::SortContacts()
{
    Node node = m_Records.begin();
    while (node != m_Records.end()) {
        const Node blockEnd = BlockEnd(node);
        // The group record stays out of the sort, as it must remain at the head of its block.
        Node first = IsGroupRecord(**node) ? std::next(node) : node;
        // A selection sort that swaps records between positions: the first of equal names wins
        // each position.
        for (Node position = first; position != blockEnd; ++position) {
            Node smallest = position;
            for (Node candidate = std::next(position); candidate != blockEnd; ++candidate) {
                if (IsAliasBefore((*candidate)->GetAlias(), (*smallest)->GetAlias()))
                    smallest = candidate;
            }
            // Swaps the pointers, not the nodes, so blockEnd stays valid. A swap can carry a
            // record past its equal: b, B, a becomes a, B, b.
            std::swap(*position, *smallest);
        }
        node = blockEnd;
    }
}
