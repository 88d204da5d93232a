// The order of groups and contacts on the screen: its blocks stay whole through every change.
#include "contacts/ContactOrderList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The same text serves as username and alias, so a test can look up and print a contact by one
// name.
ContactPtr MakeContact(std::int32_t userId, const std::string& alias)
{
    return std::make_shared<CContact>(userId, alias, alias, 'D', 0, false, 'D', 'D', -1, 0);
}

// The list as "G:name" and contact names, in order.
std::vector<std::string> Picture(const CContactOrderList& list)
{
    // Group headings and contacts are records in one flat list. A group's block is its heading and
    // the contacts behind it, up to the next heading.
    std::vector<std::string> names;
    for (const ContactPtr& record : list.GetRecords())
        names.push_back((CContactOrderList::IsGroupRecord(*record) ? "G:" : "") + record->GetAlias());
    return names;
}

class OrderListTest : public ::testing::Test
{
protected:
    void SetUp() override { Build(); }

    // G:A a1 a2 | G:B b1 | G:C c1
    void Build()
    {
        // Tests with a table call Build for each row. Without the fresh list the second call would
        // fail, because a group name is accepted only once.
        m_List = CContactOrderList();
        for (const char* group : {"A", "B", "C"})
            ASSERT_TRUE(m_List.AppendGroup(group));
        // A contact is inserted at the end of its group's block, so the order of these pairs is
        // the order on the screen.
        for (const auto& [group, contact] : std::vector<std::pair<std::string, ContactPtr>>{
                 {"A", m_A1}, {"A", m_A2}, {"B", m_B1}, {"C", m_C1}})
            ASSERT_TRUE(m_List.InsertContact(group, contact));
    }

    ContactPtr Find(const std::string& name) const
    {
        // rfind with position 0 compares only the start of the text, so "G:" further inside a name
        // does not count.
        return name.rfind("G:", 0) == 0 ? Group(name.substr(2)) : m_List.FindContactByAlias(name);
    }

    ContactPtr Group(const std::string& name) const { return m_List.FindGroup(name); }

    CContactOrderList m_List;
    ContactPtr m_A1 = MakeContact(1, "a1");
    ContactPtr m_A2 = MakeContact(2, "a2");
    ContactPtr m_B1 = MakeContact(3, "b1");
    ContactPtr m_C1 = MakeContact(4, "c1");
};

} // namespace

TEST_F(OrderListTest, GroupsAndContactsEnterOnlyOnce)
{
    EXPECT_FALSE(m_List.AppendGroup("A"));
    EXPECT_FALSE(m_List.AppendGroup(""));
    EXPECT_TRUE(m_List.AppendGroup("a")); // another name: letter case counts for group names
    EXPECT_FALSE(m_List.InsertContact("B", m_A1));
    EXPECT_FALSE(m_List.InsertContact("Nowhere", MakeContact(9, "x")));
    // A group's heading is a record too, but it is refused as a contact; a heading inside another
    // block would split that block.
    EXPECT_FALSE(m_List.InsertContact("B", Group("C")));
    EXPECT_EQ(m_List.GroupNameOf(m_B1), "B");
    EXPECT_EQ(m_List.GroupNameOf(MakeContact(9, "x")), "");
    // Unlike group names, an alias is found whatever its letter case: "A2" gives a2.
    EXPECT_EQ(m_List.FindContactByAlias("A2"), m_A2);
    // The next record may belong to another group: behind a2, the last contact of A, comes the
    // heading of B.
    EXPECT_EQ(m_List.NextRecord(m_A2), Group("B"));
}

TEST_F(OrderListTest, RemovingAGroupMovesOrDropsItsBlock)
{
    // The contacts need another, existing group to go to. If there is none, the call changes
    // nothing.
    EXPECT_FALSE(m_List.RemoveGroup("A", "A"));
    EXPECT_FALSE(m_List.RemoveGroup("A", "Nowhere"));
    // A's contacts go behind c1 in their old order.
    ASSERT_TRUE(m_List.RemoveGroup("A", "C"));
    EXPECT_EQ(Picture(m_List), (std::vector<std::string>{"G:B", "b1", "G:C", "c1", "a1", "a2"}));
    // An empty target name means that the contacts go with the group: c1 and the two that had just
    // moved in.
    ASSERT_TRUE(m_List.RemoveGroup("C", ""));
    EXPECT_EQ(Picture(m_List), (std::vector<std::string>{"G:B", "b1"}));
    EXPECT_FALSE(m_List.Contains(m_A1));
}

TEST_F(OrderListTest, ContactMovesKeepBlocksWhole)
{
    const struct Case
    {
        const char* Name;
        ContactPtr Contact;
        // The drop record is kept as a name because Build makes new headings for each row, so a
        // pointer taken here would be out of date.
        std::string Drop; // a contact alias, or "G:name"
        bool Moved;
        std::vector<std::string> Picture;
    } kCases[] = {
        {"onto a group: first in it", m_C1, "G:B", true, {"G:A", "a1", "a2", "G:B", "c1", "b1", "G:C"}},
        {"behind another contact", m_A1, "b1", true, {"G:A", "a2", "G:B", "b1", "a1", "G:C", "c1"}},
        {"onto itself", m_A1, "a1", false, {"G:A", "a1", "a2", "G:B", "b1", "G:C", "c1"}},
        {"onto the record just above", m_A2, "a1", false, {"G:A", "a1", "a2", "G:B", "b1", "G:C", "c1"}},
    };
    for (const Case& c : kCases) {
        // Each row starts from the same order, since a move that succeeded changes the list for
        // the next one.
        Build();
        EXPECT_EQ(m_List.MoveContactAfter(c.Contact, Find(c.Drop)), c.Moved) << c.Name;
        EXPECT_EQ(Picture(m_List), c.Picture) << c.Name;
    }
}

// Whatever the method's name suggests, the group lands behind the whole group of the drop record.
// A dropped on b1 comes after B's block, and C dropped on G:A lands between A and B. Where that is
// already its place, the call returns false and nothing changes.
TEST_F(OrderListTest, GroupMovesGoBehindTheDropRecordsGroup)
{
    const struct Case
    {
        const char* Name;
        std::string Group;
        std::string Drop;
        bool Moved;
        std::vector<std::string> Picture;
    } kCases[] = {
        {"onto its own contact", "B", "b1", false, {"G:A", "a1", "a2", "G:B", "b1", "G:C", "c1"}},
        {"onto itself", "B", "G:B", false, {"G:A", "a1", "a2", "G:B", "b1", "G:C", "c1"}},
        {"onto the group just before", "B", "G:A", false, {"G:A", "a1", "a2", "G:B", "b1", "G:C", "c1"}},
        {"onto a contact of the group before", "B", "a2", false, {"G:A", "a1", "a2", "G:B", "b1", "G:C", "c1"}},
        {"onto the next group", "B", "G:C", true, {"G:A", "a1", "a2", "G:C", "c1", "G:B", "b1"}},
        {"onto a contact of the next group", "A", "b1", true, {"G:B", "b1", "G:A", "a1", "a2", "G:C", "c1"}},
        {"upwards", "C", "G:A", true, {"G:A", "a1", "a2", "G:C", "c1", "G:B", "b1"}},
    };
    for (const Case& c : kCases) {
        Build();
        EXPECT_EQ(m_List.MoveGroupBefore(Group(c.Group), Find(c.Drop)), c.Moved) << c.Name;
        EXPECT_EQ(Picture(m_List), c.Picture) << c.Name;
    }
}

TEST(OrderList, SortingIgnoresLetterCaseAndKeepsGroups)
{
    CContactOrderList list;
    list.AppendGroup("Z");
    list.AppendGroup("Y");
    // The list grows with each insert, so its size plus 10 gives every contact a different id: 12,
    // 13, 14, then 15 and 16.
    for (const char* name : {"carol", "Bob", "alice"})
        list.InsertContact("Z", MakeContact(static_cast<std::int32_t>(list.GetRecords().size()) + 10, name));
    for (const char* name : {"b", "A"})
        list.InsertContact("Y", MakeContact(static_cast<std::int32_t>(list.GetRecords().size()) + 10, name));
    // Sorting by bytes would put "Bob" before "alice", as capitals come first. Z stays in front of
    // Y because only the contacts inside a group are sorted.
    list.SortContacts();
    EXPECT_EQ(Picture(list), (std::vector<std::string>{"G:Z", "alice", "Bob", "carol", "G:Y", "A", "b"}));
}

TEST(OrderList, AGroupRenamedKeepsItsBlock)
{
    CContactOrderList list;
    list.AppendGroup("Old");
    const ContactPtr contact = MakeContact(1, "x");
    list.InsertContact("Old", contact);
    EXPECT_TRUE(list.RenameGroup("Old", "New"));
    // A contact's group is the heading it stands behind, so renaming that heading is enough and
    // the contact need not be touched.
    EXPECT_EQ(list.GroupNameOf(contact), "New");
    EXPECT_EQ(list.GetGroupNames(), std::vector<std::string>{"New"});
    EXPECT_FALSE(list.RenameGroup("Missing", "Other"));
}
