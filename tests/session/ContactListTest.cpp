/*
 * Checks the rules of the contact list: its limits, the passage of contacts between real and
 * temporary, the values a group hands to newcomers, and the effect of presence records. Real
 * contacts live in named groups and count towards the limits, while temporary ones sit in a hidden
 * group with visibility 0. A contact keeps its object when it changes between the two, so many
 * tests compare pointers and not just ids. Refused calls return null or false, store a reason that
 * GetLastRefusal gives back, and must leave the list as it was. A fixed clock makes the times
 * predictable.
 */
#include "session/ContactList.h"
#include "session/ServerNotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::int32_t kNowUtc = 1'700'000'000;
// Local time is an hour ahead, so a mix-up of the two clocks shows as a difference of 3600
// seconds.
constexpr std::int32_t kNowLocal = kNowUtc + 3600;

class CFixedClock : public CPresenceClock
{
public:
    std::int32_t NowUtc() const override { return kNowUtc; }
    std::int32_t NowLocal() const override { return kNowLocal; }
};

const CFixedClock kClock;

class ContactListTest : public ::testing::Test
{
protected:
    ContactListTest()
    {
        // Each logged line starts with the user id, as in "5 Logged In".
        m_List.SetPresenceLog([this](CContact& contact, const std::string& text) {
            m_Log.push_back(std::to_string(contact.GetUserId()) + " " + text);
        });
    }

    // The user name comes from the id, so id 7 is "user7", and with an empty alias that is also
    // the name the contact is found by. The result is null if the list refuses the contact.
    ContactPtr AddReal(std::int32_t userId, const std::string& group, const std::string& alias = std::string(),
                       char visibility = 'D')
    {
        return m_List.AddContact("user" + std::to_string(userId), userId, group, alias, false, visibility, 0, false,
                                 'D', 'D', -1, 0);
    }

    // Asks for visibility 'D' like a real contact, but the list stores 0, which is how the tests
    // recognise a temporary one.
    ContactPtr AddTemporary(std::int32_t userId, const std::string& alias = std::string())
    {
        return m_List.AddContact("user" + std::to_string(userId), userId, CContactList::HiddenGroupName, alias, true,
                                 'D', 0, false, 'D', 'D', -1, 0);
    }

    // Fills the list with 200 real contacts in 10 groups (ids 1000...1199).
    void FillList()
    {
        // Twenty contacts go into each of ten groups, which stays below the limit of 15 groups, so
        // only the contact limit is reached. A failed ASSERT leaves this helper but not the
        // calling test.
        for (int i = 0; i < CContactList::MaxContacts; ++i)
            ASSERT_TRUE(AddReal(1000 + i, "Group" + std::to_string(i % 10)));
    }

    CContactList m_List{nullptr, kClock};
    std::vector<std::string> m_Log;
};

} // namespace

// The hidden group exists from the start but is neither counted nor named. It can be found by its
// name in any case, and the spaces at both ends belong to that name.
TEST_F(ContactListTest, NewListHasOnlyTheHiddenGroup)
{
    EXPECT_EQ(m_List.CountGroups(), 0);
    EXPECT_EQ(m_List.CountContacts(), 0);
    EXPECT_FALSE(m_List.IsModified());
    EXPECT_TRUE(m_List.GetGroupNames().empty());
    CContactGroup* hidden = m_List.FindGroup(" _TRTempAdd ");
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(m_List.IsHiddenGroup(hidden));
    EXPECT_TRUE(m_List.HasGroup(" _trtempadd "));
    EXPECT_EQ(m_List.FindGroup(""), nullptr);
}

TEST_F(ContactListTest, TwoHundredContactsFillTheList)
{
    FillList();
    EXPECT_TRUE(m_List.IsFull());
    // The group exists already, so only the number of contacts can cause this refusal.
    EXPECT_EQ(AddReal(5000, "Group0"), nullptr);
    EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::ListFull);
    EXPECT_EQ(m_List.FindContact(5000), nullptr);
    EXPECT_EQ(m_List.CountContacts(), 200);

    // Temporary contacts do not count towards the 200, so a full list still takes them and the
    // count below stays the same.
    ContactPtr temporary = AddTemporary(5001);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->GetVisibility(), 0);
    EXPECT_EQ(m_List.CountContacts(), 200);

    // A temporary contact cannot become real on a full list, neither by adding nor by moving.
    EXPECT_EQ(AddReal(5001, "Group0"), nullptr);
    EXPECT_FALSE(m_List.MoveContact(temporary, "Group0"));
    EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::ListFull);
    // Goes from the alias to the group name to the group, which proves that the refused move left
    // the contact in the hidden group.
    EXPECT_TRUE(m_List.IsHiddenGroup(m_List.FindGroup(m_List.GetGroupNameOfAlias("user5001", false))));
    EXPECT_EQ(temporary->GetVisibility(), 0);
}

TEST_F(ContactListTest, FifteenGroupsFillTheGroupList)
{
    for (int i = 0; i < CContactList::MaxGroups; ++i)
        ASSERT_TRUE(m_List.AddGroup("Group" + std::to_string(i)));
    EXPECT_TRUE(m_List.IsGroupListFull());
    EXPECT_FALSE(m_List.AddGroup("Sixteenth"));
    EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::GroupListFull);

    // Adding a contact creates a missing group. Where that is impossible the contact is refused as
    // well, instead of being kept without a group.
    EXPECT_EQ(AddReal(1, "Sixteenth"), nullptr);
    EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::GroupListFull);
    EXPECT_EQ(m_List.FindContact(1), nullptr);
    EXPECT_EQ(m_List.CountGroups(), 15);
    // Existing groups and the hidden group still take contacts.
    EXPECT_NE(AddReal(2, "Group3"), nullptr);
    EXPECT_NE(AddTemporary(3), nullptr);
}

TEST_F(ContactListTest, GroupNamesAreCheckedOnAdd)
{
    EXPECT_FALSE(m_List.AddGroup(""));
    EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::EmptyName);
    EXPECT_TRUE(m_List.AddGroup("Friends"));
    EXPECT_TRUE(m_List.IsModified());
    EXPECT_FALSE(m_List.AddGroup("Friends"));
    EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::GroupExists);
    // The hidden group's name is taken from the start, so it can't be added as an ordinary group.
    EXPECT_FALSE(m_List.AddGroup(CContactList::HiddenGroupName));
    EXPECT_EQ(m_List.CountGroups(), 1);
}

// Names are compared without regard to case, and the newcomer is the one that gets the '#'. The
// result keeps to 15 characters, so a full-length name loses its last character to make room.
TEST_F(ContactListTest, CollidingDisplayNamesGetAMark)
{
    struct Case
    {
        const char* m_Taken;     // display name of a real contact already on the list
        const char* m_Requested; // display name of the new contact
        const char* m_Expected;
    };
    // "abcdefghijklmno" has 15 letters and keeps 14 before the mark, while the 14-letter name just
    // grows to 15. The row with \xC3\x84 has 15 characters in 16 bytes and still loses only one
    // letter, so characters are counted and not bytes. The literal is split because the B after it
    // would be read as part of the hex escape.
    const Case kCases[] = {
        {"Alice", "alice", "alice#"},
        {"ABCDEFGHIJKLMNO", "abcdefghijklmno", "abcdefghijklmn#"},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN#"},
        {"\xC3\x84" "BCDEFGHIJKLMNO", "\xC3\x84" "BCDEFGHIJKLMNO", "\xC3\x84" "BCDEFGHIJKLMN#"},
        {"Alice", "Bob", "Bob"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Requested);
        CContactList list(nullptr, kClock);
        list.AddContact("first", 1, "Friends", c.m_Taken, false, 'D', 0, false, 'D', 'D', -1, 0);
        const ContactPtr added = list.AddContact("second", 2, "Friends", c.m_Requested, false, 'D', 0, false, 'D',
                                                 'D', -1, 0);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetAlias(), c.m_Expected);
    }
}

// The mark is tried once. The third contact gets "Alice#" although the second already has that
// name, so display names are not unique and only the user id identifies a contact.
TEST_F(ContactListTest, ASecondCollisionIsNotResolvedFurther)
{
    AddReal(1, "Friends", "Alice");
    AddReal(2, "Friends", "Alice");
    const ContactPtr third = AddReal(3, "Friends", "Alice");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetAlias(), "Alice#");
    // A temporary namesake does not count.
    AddTemporary(4, "Carol");
    EXPECT_EQ(AddReal(5, "Friends", "Carol")->GetAlias(), "Carol");
}

// Windows may hold the contact while it is temporary, so becoming real must change that same
// object and not replace it.
TEST_F(ContactListTest, TemporaryContactKeepsItsObjectWhenItBecomesReal)
{
    const ContactPtr temporary = AddTemporary(7);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->GetVisibility(), 0);
    EXPECT_EQ(m_List.CountContacts(), 0);
    EXPECT_FALSE(m_List.IsModified());

    // Adding it as temporary again gives the same object, still temporary.
    EXPECT_EQ(AddTemporary(7), temporary);
    EXPECT_EQ(temporary->GetVisibility(), 0);

    // Takes the new alias, group and visibility into the existing object, and only now does the
    // contact count.
    const ContactPtr real = AddReal(7, "Friends", "Seven");
    EXPECT_EQ(real, temporary);
    EXPECT_EQ(real->GetVisibility(), 'D');
    EXPECT_EQ(real->GetAlias(), "Seven");
    EXPECT_EQ(m_List.GetGroupNameOfAlias("Seven", false), "Friends");
    EXPECT_EQ(m_List.CountContacts(), 1);
    EXPECT_TRUE(m_List.IsModified());

    // Now it is real: a further add is refused.
    EXPECT_EQ(AddReal(7, "Friends"), nullptr);
    EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::ContactExists);
    // Adding a listed contact as temporary must not demote it, so this is refused too.
    EXPECT_EQ(AddTemporary(7), nullptr);
}

// Visibility 'B' from the call replaces the 0 the contact had while it was temporary.
TEST_F(ContactListTest, PromotedContactTakesTheGivenVisibility)
{
    AddTemporary(7);
    EXPECT_EQ(AddReal(7, "Friends", "Seven", 'B')->GetVisibility(), 'B');
}

// The id is checked before anything is created, so the group named in a refused call does not
// appear either.
TEST_F(ContactListTest, UserIdsBelowOneAreRefused)
{
    for (const std::int32_t userId : {0, -1, -7}) {
        SCOPED_TRACE(userId);
        EXPECT_EQ(AddReal(userId, "Friends"), nullptr);
        EXPECT_EQ(AddTemporary(userId), nullptr);
        EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::InvalidUserId);
    }
    EXPECT_FALSE(m_List.HasGroup("Friends"));
}

// The temporary flag outweighs the group name passed in, and the named group is not created.
TEST_F(ContactListTest, TemporaryAddAlwaysLandsInTheHiddenGroup)
{
    const ContactPtr contact =
        m_List.AddContact("user9", 9, "Friends", "", true, 'D', 0, false, 'D', 'D', -1, 0);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(m_List.GetGroupNameOfAlias("user9", false), CContactList::HiddenGroupName);
    EXPECT_FALSE(m_List.HasGroup("Friends"));
}

// Removal makes the contact temporary and does not delete it, so pointers to it stay valid and
// lookup by id still works.
TEST_F(ContactListTest, RemovedContactStaysAsTemporary)
{
    const ContactPtr contact = AddReal(7, "Friends", "Seven");
    contact->SetAutoReceive('Y');
    contact->SetFileSharing('A');
    // Clears the flag set by adding the contact, so that the check below sees only the removal.
    m_List.ClearModified();

    // The alias is matched without regard to case.
    EXPECT_TRUE(m_List.RemoveContactByAlias("seven"));
    EXPECT_TRUE(m_List.IsModified());
    EXPECT_EQ(m_List.FindContact(7), contact);
    EXPECT_EQ(contact->GetVisibility(), 0);
    EXPECT_EQ(m_List.CountContacts(), 0);
    EXPECT_EQ(m_List.CountGroupMembers("Friends"), 0);
    // A user off the list keeps no automatic receipt or sharing.
    EXPECT_EQ(contact->GetAutoReceive(), 'D');
    EXPECT_EQ(contact->GetFileSharing(), 'D');
    EXPECT_FALSE(m_List.RemoveContactByAlias("Nobody"));
}

// A newcomer to an ordinary group takes over the values its members share. The hidden group must
// not work that way, or a stranger would receive settings made for somebody else.
TEST_F(ContactListTest, StrangerInheritsNothingInTheHiddenGroup)
{
    const ContactPtr removed = AddReal(7, "Friends");
    removed->SetAlertSettings(true, true, true, true, "ring.wav");
    removed->SetAwayTitle("Hi");
    removed->SetCustomAwayMessage("Back soon");
    m_List.MakeTemporary(7);

    const ContactPtr stranger = AddTemporary(8);
    EXPECT_EQ(stranger->GetAutoReceive(), 'D');
    EXPECT_TRUE(stranger->GetAlertSettings().IsCleared());
    EXPECT_TRUE(stranger->GetCustomAwayMessage().empty());
}

TEST_F(ContactListTest, RemovingAGroupMovesItsMembers)
{
    AddReal(1, "Old");
    AddReal(2, "Old");
    // An empty target sends the members to the hidden group, where they become temporary and stop
    // counting.
    EXPECT_TRUE(m_List.RemoveGroup("Old", ""));
    EXPECT_FALSE(m_List.HasGroup("Old"));
    EXPECT_EQ(m_List.FindContact(1)->GetVisibility(), 0);
    EXPECT_EQ(m_List.CountContacts(), 0);
    EXPECT_EQ(m_List.GetHiddenGroup().Count(), 2u);

    // "Old" was removed above, and adding a contact creates it again.
    AddReal(3, "Old");
    const ContactPtr settled = AddReal(4, "Target");
    settled->SetAutoReceive('Y');
    // The flags are online, returns, window and update, in that order, so the contact moved in
    // below should receive online and window.
    settled->SetAlertSettings(true, false, true, false, "");
    // The target is found without regard to case. The moved contact stays real and takes over what
    // the members of its new group share, here automatic receipt and two alerts.
    EXPECT_TRUE(m_List.RemoveGroup("Old", "target"));
    const ContactPtr moved = m_List.FindContact(3);
    EXPECT_EQ(m_List.GetGroupNameOfAlias("user3", false), "Target");
    EXPECT_EQ(moved->GetVisibility(), 'D');
    EXPECT_EQ(moved->GetAutoReceive(), 'Y');
    EXPECT_TRUE(moved->GetAlertSettings().m_AlertOnline);
    EXPECT_TRUE(moved->GetAlertSettings().m_AlertWindow);

    // An unknown target means the hidden group.
    AddReal(5, "Old");
    EXPECT_TRUE(m_List.RemoveGroup("Old", "Nowhere"));
    EXPECT_EQ(m_List.FindContact(5)->GetVisibility(), 0);
}

// All rows work on one list, so each refusal also has to leave the group and its member untouched
// for the next.
TEST_F(ContactListTest, RemoveGroupRefusals)
{
    AddReal(1, "Friends");
    struct Case
    {
        const char* m_Name;
        const char* m_Target;
        EContactListRefusal m_Why;
    };
    // A group can't hand its members to itself, and the second row shows that a different spelling
    // does not get round this.
    const Case kCases[] = {
        {"Friends", "Friends", EContactListRefusal::TargetIsRemoved},
        {"Friends", "FRIENDS", EContactListRefusal::TargetIsRemoved},
        {"Nobody", "", EContactListRefusal::NoSuchGroup},
        {" _TRTempAdd ", "Friends", EContactListRefusal::HiddenGroup},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.m_Name) + " -> " + c.m_Target);
        EXPECT_FALSE(m_List.RemoveGroup(c.m_Name, c.m_Target));
        EXPECT_EQ(m_List.GetLastRefusal(), c.m_Why);
        EXPECT_EQ(m_List.CountGroupMembers("Friends"), 1);
        EXPECT_NE(m_List.FindContact(1), nullptr);
    }
}

// A move has to check everything before it takes the contact out of its old group, or a refusal
// would leave it in none.
TEST_F(ContactListTest, FailedMoveKeepsTheContactWhereItWas)
{
    for (int i = 0; i < CContactList::MaxGroups; ++i)
        ASSERT_TRUE(m_List.AddGroup("Group" + std::to_string(i)));
    const ContactPtr contact = AddReal(1, "Group0");
    m_List.ClearModified();

    // All 15 groups are in use, so the missing target can't be created. The next two calls fail on
    // an empty name and a null contact.
    EXPECT_FALSE(m_List.MoveContact(contact, "Sixteenth"));
    EXPECT_FALSE(m_List.MoveContact(contact, ""));
    EXPECT_FALSE(m_List.MoveContact(ContactPtr(), "Group1"));
    EXPECT_EQ(m_List.FindContact(1), contact);
    EXPECT_EQ(m_List.CountGroupMembers("Group0"), 1);
    EXPECT_EQ(m_List.CountContacts(), 1);
    EXPECT_FALSE(m_List.IsModified());

    contact->SetAwayTitle("Own");
    contact->SetCustomAwayMessage("Own message");
    EXPECT_TRUE(m_List.MoveContact(contact, "group0")); // its own group: nothing changes
    EXPECT_EQ(contact->GetCustomAwayMessage(), "Own message");

    // The overload for a plain pointer moves the listed contact just as the shared pointer does.
    EXPECT_TRUE(m_List.MoveContact(contact.get(), "Group1"));
    EXPECT_EQ(m_List.CountGroupMembers("Group0"), 0);
    EXPECT_EQ(m_List.CountGroupMembers("Group1"), 1);
}

// The same user id is not enough: the object passed in must be the listed one. Otherwise two
// records could exist for one user, and presence would reach only one of them.
TEST_F(ContactListTest, MoveRefusesAnotherObjectOfAListedUser)
{
    const ContactPtr listed = AddReal(1, "Friends");
    const ContactPtr impostor = std::make_shared<CContact>(1, "user1", "", 'D', 0, false, 'D', 'D', -1, 0);
    EXPECT_FALSE(m_List.MoveContact(impostor, "Work"));
    EXPECT_FALSE(m_List.MoveContact(impostor.get(), "Work"));
    EXPECT_EQ(m_List.FindContact(1), listed);
    EXPECT_FALSE(m_List.HasGroup("Work"));
}

// Renaming to a name in use is refused and not treated as a merge, so both groups keep their
// contacts.
TEST_F(ContactListTest, RenameGroupNeverSwallowsAnotherGroup)
{
    AddReal(1, "Friends");
    AddReal(2, "Work");
    EXPECT_FALSE(m_List.RenameGroup("Friends", "Work"));
    EXPECT_EQ(m_List.GetLastRefusal(), EContactListRefusal::GroupExists);
    EXPECT_FALSE(m_List.RenameGroup("Friends", ""));
    EXPECT_FALSE(m_List.RenameGroup("Nobody", "Else"));
    EXPECT_FALSE(m_List.RenameGroup(CContactList::HiddenGroupName, "Visible"));
    EXPECT_EQ(m_List.CountContacts(), 2);

    EXPECT_TRUE(m_List.RenameGroup("Friends", "Family"));
    EXPECT_EQ(m_List.CountGroupMembers("Family"), 1);
    // A group that does not exist gives -1, while an existing group without members gives 0.
    EXPECT_EQ(m_List.CountGroupMembers("Friends"), -1);
    EXPECT_EQ(m_List.GetGroupNameOfAlias("user1", false), "Family");
}

// Offered values of 1000 or less leave the timestamp at 1000, and 1001 is taken. This holds for
// the list and the groups alike.
TEST_F(ContactListTest, TimestampsOnlyGrow)
{
    struct Case
    {
        std::int32_t m_Offered;
        std::int32_t m_Expected;
    };
    const Case kCases[] = {{1, 1000}, {0, 1000}, {-5, 1000}, {999, 1000}, {1000, 1000}, {1001, 1001}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Offered);
        CContactList list(nullptr, kClock);
        list.SetListTimestamp(1000);
        list.SetGroupsTimestamp(1000);
        list.SetListTimestamp(c.m_Offered);
        list.SetGroupsTimestamp(c.m_Offered);
        EXPECT_EQ(list.GetListTimestamp(), c.m_Expected);
        EXPECT_EQ(list.GetGroupsTimestamp(), c.m_Expected);
    }
    // The server's values are taken wholesale.
    m_List.SetListTimestamp(5000);
    m_List.SetServerTimestamp(300);
    m_List.SetServerGroupsTimestamp(400);
    // Accepting the server's value may lower the timestamp, here from 5000 to 300, which the
    // ordinary setter would ignore.
    m_List.AcceptServerTimestamp();
    m_List.AcceptGroupsTimestamp();
    EXPECT_EQ(m_List.GetListTimestamp(), 300);
    EXPECT_EQ(m_List.GetGroupsTimestamp(), 400);
}

// A newcomer takes over an away message only if the whole group has the same one. If the members
// differ, it starts with none.
TEST_F(ContactListTest, DifferentCustomAwayMessagesShareNothing)
{
    const ContactPtr first = AddReal(1, "Friends");
    const ContactPtr second = AddReal(2, "Friends");
    first->SetAwayTitle("Lunch");
    first->SetCustomAwayMessage("Out for lunch");
    second->SetAwayTitle("Meeting");
    second->SetCustomAwayMessage("In a meeting");

    std::string title;
    std::string message;
    // True does not mean that a shared message was found: the members differ, and the title comes
    // back empty.
    EXPECT_TRUE(m_List.GetGroupCustomAway("Friends", title, message));
    EXPECT_TRUE(title.empty());

    const ContactPtr newcomer = AddReal(3, "Friends");
    EXPECT_TRUE(newcomer->GetAwayTitle().empty());
    EXPECT_TRUE(newcomer->GetCustomAwayMessage().empty());

    // With one shared message the newcomer takes it.
    m_List.SetGroupCustomAway("Friends", "Lunch", "Out for lunch");
    const ContactPtr another = AddReal(4, "Friends");
    EXPECT_EQ(another->GetAwayTitle(), "Lunch");
    EXPECT_EQ(another->GetCustomAwayMessage(), "Out for lunch");
}

// A shared value is reported only when all members agree; otherwise the getter gives a neutral
// value such as 0, 'D' or false.
TEST_F(ContactListTest, CommonValuesOfAGroup)
{
    EXPECT_EQ(m_List.GetGroupVisibility("Nobody"), 0);
    EXPECT_FALSE(m_List.GetGroupDisablePopups("Nobody"));
    m_List.AddGroup("Empty");
    EXPECT_EQ(m_List.GetGroupVisibility("Empty"), 0);
    // In an empty group no member disagrees, so this is true, whereas the unknown group above
    // gives false.
    EXPECT_TRUE(m_List.GetGroupDisablePopups("Empty"));
    EXPECT_TRUE(m_List.GetGroupAlerts("Empty").IsCleared());

    const ContactPtr first = AddReal(1, "Friends");
    const ContactPtr second = AddReal(2, "Friends", "", 'V');
    first->SetAlertSettings(true, true, false, true, "a.wav");
    second->SetAlertSettings(true, false, false, true, "b.wav");
    first->SetDisablePopups(true);
    // One member has 'D' and the other 'V', so there is no common visibility.
    EXPECT_EQ(m_List.GetGroupVisibility("Friends"), 0);
    EXPECT_EQ(m_List.GetGroupAutoReceive("friends"), 'D');
    EXPECT_FALSE(m_List.GetGroupDisablePopups("Friends"));
    // An alert stays on only if both members have it: online and update are on for both, returns
    // only for the first. The sound files differ, so none is reported.
    const CContactAlertSettings alerts = m_List.GetGroupAlerts("Friends");
    EXPECT_TRUE(alerts.m_AlertOnline);
    EXPECT_FALSE(alerts.m_AlertReturns);
    EXPECT_TRUE(alerts.m_AlertUpdate);
    EXPECT_TRUE(alerts.m_AlertSound.empty());

    m_List.SetGroupVisibility("Friends", 'I');
    EXPECT_EQ(m_List.GetGroupVisibility("Friends"), 'I');
    // Group-wide settings never reach temporary contacts.
    const ContactPtr temporary = AddTemporary(9);
    // Visibility 0 marks a contact as temporary, so writing 'V' here would make it look real while
    // it is still in the hidden group.
    m_List.SetGroupVisibility(CContactList::HiddenGroupName, 'V');
    m_List.SetGroupAutoReceive(CContactList::HiddenGroupName, 'Y');
    EXPECT_EQ(temporary->GetVisibility(), 0);
    EXPECT_EQ(temporary->GetAutoReceive(), 'D');
}

TEST_F(ContactListTest, LookupsByNameAndPrefix)
{
    AddReal(1, "Friends", "Alice");
    AddReal(2, "Work", "Alfred");
    AddTemporary(3, "Zed");
    EXPECT_EQ(m_List.FindContactByAlias("zed", true)->GetUserId(), 3);
    // The second argument decides whether temporary contacts are searched as well.
    EXPECT_EQ(m_List.FindContactByAlias("zed", false), nullptr);
    EXPECT_EQ(m_List.FindContactByUsername("USER1", true)->GetUserId(), 1);
    EXPECT_EQ(m_List.FindContactByUsername("user3", false), nullptr); // temporary: skipped
    EXPECT_EQ(m_List.FindContactByAliasPrefix("al"), nullptr);        // two matches
    EXPECT_EQ(m_List.FindContactByAliasPrefix("ali")->GetUserId(), 1);
    // The prefix search includes temporary contacts and ignores case.
    EXPECT_EQ(m_List.FindContactByAliasPrefix("z")->GetUserId(), 3);
    EXPECT_EQ(m_List.FindContactByAliasPrefix("q"), nullptr);
    EXPECT_EQ(m_List.GetGroupNameOfAlias("alfred", true), "Work");
    EXPECT_EQ(m_List.GetGroupNameOfAlias("nobody", true), "");
    EXPECT_EQ(m_List.GetGroupContacts("work").size(), 1u);
    EXPECT_TRUE(m_List.GetGroupContacts("nobody").empty());
}

// Neither an unknown id nor an empty name may set the modified flag, since nothing has changed.
TEST_F(ContactListTest, RenameContact)
{
    AddReal(1, "Friends", "Alice");
    m_List.ClearModified();
    EXPECT_FALSE(m_List.RenameContact(2, "Bob"));
    EXPECT_FALSE(m_List.RenameContact(1, ""));
    EXPECT_FALSE(m_List.IsModified());
    EXPECT_TRUE(m_List.RenameContact(1, "Alicia"));
    EXPECT_EQ(m_List.FindContact(1)->GetAlias(), "Alicia");
    EXPECT_TRUE(m_List.IsModified());
}

// Clearing drops only the list's own references. A contact that is still held elsewhere lives on
// and must be reused when its user returns.
TEST_F(ContactListTest, ClearingTheTemporaryGroupNeverFreesAHeldContact)
{
    ContactPtr held = AddTemporary(7, "Visitor");
    // Kept as a weak pointer, so the list is the only owner and clearing must free this contact.
    std::weak_ptr<CContact> unheld = AddTemporary(8);
    held->SetOnline(true, 5000, kClock);

    m_List.ClearTemporaryGroup();
    EXPECT_EQ(m_List.FindContact(7), nullptr);
    EXPECT_EQ(m_List.GetHiddenGroup().Count(), 0u);
    EXPECT_TRUE(unheld.expired());
    EXPECT_EQ(held->GetAlias(), "Visitor"); // still a valid record

    // The user comes back: the window's record is the list's record again.
    EXPECT_EQ(AddTemporary(7), held);
    EXPECT_EQ(m_List.FindContact(7), held);
    EXPECT_TRUE(held->IsOnline());
    ServerNotice offline;
    offline.m_Kind = ServerNotice::PRESENCE_LOGGED_OFF;
    offline.m_ContactId = 7;
    EXPECT_TRUE(m_List.ApplyPresence(offline));
    EXPECT_FALSE(held->IsOnline());
}

// The contacts become temporary but keep their object and online state, so groups can be filled
// again without losing who is online.
TEST_F(ContactListTest, ClearGroupsKeepsContactsAndPresence)
{
    const ContactPtr contact = AddReal(1, "Friends");
    contact->SetOnline(true, 5000, kClock);
    m_List.ClearGroups();
    EXPECT_EQ(m_List.CountGroups(), 0);
    EXPECT_EQ(m_List.FindContact(1), contact);
    EXPECT_EQ(contact->GetVisibility(), 0);
    EXPECT_TRUE(contact->IsOnline());
    EXPECT_EQ(AddReal(1, "Contacts"), contact);
    // The only contact has become real again, so there is nothing left to purge.
    EXPECT_EQ(m_List.PurgeTemporaryContacts(), 0);
}

// Only the real contact goes offline, and the notifier is called just for it.
TEST_F(ContactListTest, MarkAllOfflineLeavesTemporaryContactsAlone)
{
    const ContactPtr real = AddReal(1, "Friends");
    const ContactPtr temporary = AddTemporary(2);
    real->SetOnline(true, 5000, kClock);
    temporary->SetOnline(true, 5000, kClock);
    int notified = 0;
    m_List.SetOfflineNotifier([&](CContact&) { ++notified; });
    m_List.MarkAllOffline();
    EXPECT_FALSE(real->IsOnline());
    EXPECT_TRUE(temporary->IsOnline());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(m_List.CountOnline("Friends"), 0);
    // An unknown group gives -1, so it can be told from a group with nobody online.
    EXPECT_EQ(m_List.CountOnline("Nobody"), -1);
}

// Presence records: state before, record, and what must come of it.
TEST_F(ContactListTest, ApplyPresenceByKind)
{
    // The record is input and output at once: ApplyPresence may change its kind and status, so the
    // table holds both the kind sent and the kind expected afterwards.
    struct Case
    {
        const char* m_Name;
        bool m_Online;
        bool m_Away;
        bool m_Chatty;
        std::int32_t m_Kind;
        std::uint8_t m_ChattyMode;
        std::int32_t m_ChattyValue;
        bool m_Result;
        std::int32_t m_KindAfter;
        char m_StatusAfter;
        bool m_OnlineAfter;
        bool m_AwayAfter;
        bool m_ChattyAfter;
        const char* m_LogLine; // empty: no line
    };
    // Kind 4, a return, becomes 1 for an offline contact, as there was no away state to return
    // from. The result and the log line are independent: going away again gives false but logs a
    // line, while an online record for an away contact gives true, sets status 'S' and logs
    // nothing. Chatty mode 0 leaves the flag as it was for kind 1, and modes 1 and 2 bring it into
    // line with the value sent. An unknown kind gives true and changes no state.
    const Case kCases[] = {
        {"returned while offline counts as logged in", false, false, false, 4, 0, 0, true, 1, 0, true, false, false,
         "Logged In"},
        {"returned from away", true, true, false, 4, 0, 0, true, 4, 0, true, false, false, "Returned from Away"},
        {"online record for an away contact is quiet", true, true, false, 1, 0, 0, true, 1, 'S', true, false, false,
         ""},
        {"logged in", false, false, false, 1, 0, 0, true, 1, 0, true, false, false, "Logged In"},
        {"online again changes nothing", true, false, false, 1, 0, 0, false, 1, 0, true, false, false, ""},
        {"online chatty contact is announced", true, false, true, 1, 0, 0, true, 1, 0, true, false, true, ""},
        {"logged in chatty", false, false, false, 10, 0, 0, true, 10, 0, true, false, true, "Logged In"},
        {"online with chatty mode 1", true, false, false, 1, 1, 1, true, 1, 0, true, false, true, ""},
        {"chatty mode 2 sets chatty from the value", true, false, true, 1, 2, 0, false, 1, 0, true, false, false,
         ""},
        {"chatty on while chatty", true, false, true, 17, 0, 0, false, 17, 0, true, false, true, ""},
        {"chatty on", true, false, false, 17, 0, 0, true, 17, 0, true, false, true, ""},
        {"chatty on while away is not announced", true, true, false, 17, 0, 0, false, 17, 0, true, true, true, ""},
        {"chatty off", true, false, true, 18, 0, 0, true, 18, 0, true, false, false, ""},
        {"logged off", true, false, true, 2, 0, 0, true, 2, 0, false, false, false, "Logged Off"},
        {"offline", true, true, false, -1, 0, 0, true, -1, 0, false, false, false, "Is Offline"},
        {"detached", true, false, false, 9, 0, 0, true, 9, 0, false, false, false, "Detached"},
        {"logged off while offline", false, false, false, 2, 0, 0, false, 2, 0, false, false, false, ""},
        {"away while offline", false, false, false, 3, 0, 0, true, 3, 0, true, true, false, "Logged In and is Away"},
        {"went away", true, false, false, 3, 0, 0, true, 3, 0, true, true, false, "Went Away"},
        {"away again", true, true, false, 3, 0, 0, false, 3, 0, true, true, false, "Changed Away Message"},
        {"unknown kind", true, false, false, 42, 0, 0, true, 42, 0, true, false, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        // A new list for each row keeps the presence of one case out of the next.
        CContactList list(nullptr, kClock);
        std::vector<std::string> log;
        list.SetPresenceLog([&](CContact&, const std::string& text) { log.push_back(text); });
        const ContactPtr contact =
            list.AddContact("user", 5, "Friends", "", false, 'D', 0, false, 'D', 'D', -1, 0);
        // Builds the state before the record directly on the contact, without going through
        // ApplyPresence, so the log holds only what the record caused.
        if (c.m_Online)
            contact->SetOnline(true, 5000, kClock);
        if (c.m_Away)
            contact->SetAway(true, 1, 6000, kClock);
        contact->SetChatty(c.m_Chatty);

        ServerNotice record;
        record.m_Kind = c.m_Kind;
        record.m_ContactId = 5;
        record.m_OnlineSince = 7000;
        record.m_AwaySince = 7100;
        record.m_ChattyMode = c.m_ChattyMode;
        record.m_ChattyValue = c.m_ChattyValue;
        EXPECT_EQ(list.ApplyPresence(record), c.m_Result);
        EXPECT_EQ(record.m_Kind, c.m_KindAfter);
        EXPECT_EQ(record.m_Status, c.m_StatusAfter);
        EXPECT_EQ(contact->IsOnline(), c.m_OnlineAfter);
        EXPECT_EQ(contact->IsAway(), c.m_AwayAfter);
        EXPECT_EQ(contact->IsChatty(), c.m_ChattyAfter);
        // Only kind 9 leaves the contact detached; the other offline kinds do not.
        EXPECT_EQ(contact->IsDetached(), c.m_Kind == 9);
        if (*c.m_LogLine)
            EXPECT_EQ(log, std::vector<std::string>{c.m_LogLine});
        else
            EXPECT_TRUE(log.empty());
    }
}

// One record is reused and changed step by step, so fields not set again keep their earlier
// values.
TEST_F(ContactListTest, ApplyPresenceTimesAndAddresses)
{
    const ContactPtr contact = AddReal(5, "Friends");
    ServerNotice record;
    record.m_ContactId = 5;
    record.m_Kind = ServerNotice::PRESENCE_AWAY;
    record.m_OnlineSince = 7000;
    // Lies before the online time of 7000. Nobody can be away before being online, so the online
    // time is lowered to 6500.
    record.m_AwaySince = 6500;
    record.m_Address = 0x04030201;
    record.m_UtcOffsetMinutes = 120;
    EXPECT_TRUE(m_List.ApplyPresence(record));
    EXPECT_EQ(contact->GetOnlineTime(), 6500); // lowered to the away time
    EXPECT_EQ(contact->GetAwayTime(), 6500);
    EXPECT_EQ(contact->GetAddress(), 0x04030201u);
    EXPECT_FALSE(contact->IsSameExternal());
    EXPECT_EQ(contact->GetUtcOffsetMinutes(), 120);

    // A LAN address wins and marks the contact as behind the user's own external address.
    record.m_Kind = ServerNotice::PRESENCE_LOGGED_IN;
    // The external address from the first step is still in the record, so this shows which of the
    // two is preferred.
    record.m_LanAddress = 0x0A01A8C0;
    // An offset of -1 means that none was sent, and the contact keeps its 120 minutes.
    record.m_UtcOffsetMinutes = -1;
    m_List.ApplyPresence(record);
    EXPECT_EQ(contact->GetAddress(), 0x0A01A8C0u);
    EXPECT_TRUE(contact->IsSameExternal());
    EXPECT_EQ(contact->GetUtcOffsetMinutes(), 120);

    // Offline records carry no address worth keeping.
    record.m_Kind = ServerNotice::PRESENCE_LOGGED_OFF;
    // Without a LAN address the external one would normally be used, but a log-off must leave the
    // last address in place.
    record.m_LanAddress = 0;
    record.m_Address = 0x08080808;
    m_List.ApplyPresence(record);
    EXPECT_EQ(contact->GetAddress(), 0x0A01A8C0u);
    // After the log-off the time comes from the clock, in UTC, and not from the 7000 still in the
    // record.
    EXPECT_EQ(contact->GetOnlineTime(), kNowUtc);

    record.m_ContactId = 99;
    // A record for a user who is not on the list changes nothing and gives false.
    EXPECT_FALSE(m_List.ApplyPresence(record));
}
