// Editing the contact list through its controller, without the server: the account's model, the
// order on the screen and the tree's items change together.
#include "ContactListFixture.h"

#include "contacts/ContactWindowServices.h"
#include "session/RequestCodes.h"

using EditingTest = ContactListFixture;

// A refused addition has to leave the model untouched, so the test checks the returned result and
// then asks the model itself, through FindContact and HasGroup, whether anything was stored on the
// way.
TEST_F(EditingTest, AddContactTellsAddedFullAndRefusedApart)
{
    Populate({{"Friends", {}}});
    EXPECT_EQ(m_Controller->AddContact("bob", 10, "Friends", "", 'D', 0, false, 'D', 'D', -1, 0),
              EContactAddResult::Added);
    // The empty alias passed for bob falls back to the user name.
    EXPECT_EQ(List().FindContact(10)->GetAlias(), "bob");
    // A user already listed, or a group that is not on the screen: refused, and the model keeps
    // no trace (no group made by the model on its own).
    EXPECT_EQ(m_Controller->AddContact("bob2", 10, "Friends", "", 'D', 0, false, 'D', 'D', -1, 0),
              EContactAddResult::Refused);
    EXPECT_EQ(m_Controller->AddContact("eve", 11, "Nowhere", "", 'D', 0, false, 'D', 'D', -1, 0),
              EContactAddResult::Refused);
    EXPECT_FALSE(List().HasGroup("Nowhere"));
    EXPECT_EQ(List().FindContact(11), nullptr);

    // The loop runs on the model's own count, because bob already takes one place. ASSERT is
    // needed here: after a failed addition the count would stay the same, and with EXPECT the loop
    // would never end.
    for (std::int32_t id = 100; List().CountContacts() < CContactList::MaxContacts; ++id)
        ASSERT_EQ(m_Controller->AddContact("u" + std::to_string(id), id, "Friends", "", 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
    // "late" has a free name, a free id and a group that exists, so the size of the list is the
    // one reason left to turn it away, and it has its own result.
    EXPECT_EQ(m_Controller->AddContact("late", 9999, "Friends", "", 'D', 0, false, 'D', 'D', -1, 0),
              EContactAddResult::ListFull);
    EXPECT_EQ(List().FindContact(9999), nullptr);
    EXPECT_TRUE(m_View.InLine());
}

// G0 to G14 fill the list. The literal 15 below pins the value of MaxGroups, so changing the
// constant fails this test. Controller and view are both counted, since a refused group may leave
// neither a name nor a tree item.
TEST_F(EditingTest, GroupsAreRefusedPastFifteenAndTwice)
{
    for (int i = 0; i < CContactList::MaxGroups; ++i)
        ASSERT_TRUE(m_Controller->AddGroup("G" + std::to_string(i)));
    EXPECT_FALSE(m_Controller->AddGroup("Sixteenth"));
    EXPECT_FALSE(m_Controller->AddGroup("G3"));
    EXPECT_EQ(m_Controller->GetGroupNames().size(), 15u);
    EXPECT_EQ(m_View.Labels().size(), 15u);
}

// m_StepRebuilds staying at 0 shows that the view followed each change by single steps and never
// had to fall back on rebuilding the tree.
TEST_F(EditingTest, SingleChangesAreShownByStepsNotRebuilds)
{
    Populate({{"A", {"ann", "abe"}}, {"B", {"bea"}}});
    EXPECT_EQ(m_View.m_Refreshes[REFRESH_FULL], 0);
    EXPECT_EQ(m_View.m_StepRebuilds, 0);
    EXPECT_TRUE(m_View.InLine());

    // Aliases are matched without regard to letter case, so "ABE" finds abe. Removal does not
    // delete the record: it turns temporary, can still be found by its id 1001, and disappears
    // from the labels.
    EXPECT_TRUE(m_Controller->RemoveContact("ABE"));
    EXPECT_TRUE(List().FindContact(1001)->IsTemporary());
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:A", "ann", "G:B", "bea"}));

    // A presence change of a shown contact only changes its image.
    const ContactPtr bea = List().FindContact(1002);
    // The record is changed first and the refresh asked for afterwards, so the view has the new
    // state to show.
    bea->SetOnline(true, 5000);
    m_Controller->RefreshContact(bea, false);
    EXPECT_EQ(m_View.m_StepRebuilds, 0);
    EXPECT_TRUE(m_View.InLine());

    // A move between groups is repaired by the two steps of one call.
    EXPECT_TRUE(m_Controller->MoveContact(m_Controller->GetOrder().FindGroup("B"), List().FindContact(1000)));
    // Dropped on a group record, a contact lands directly below it: ann comes before bea, who was
    // there first. Group A stays on the screen although it is now empty.
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:A", "G:B", "ann", "bea"}));
    EXPECT_EQ(m_View.m_StepRebuilds, 0);
    EXPECT_TRUE(List().IsModified());
}

TEST_F(EditingTest, HiddenContactsNeedNoRefreshAndFiltersRebuild)
{
    Populate({{"A", {"Joanna", "Anna"}}});
    m_Controller->SetListStyle(2); // online only: both offline contacts go
    EXPECT_EQ(m_View.Labels(), std::vector<std::string>{"G:A"});
    // Counters are read before the step and compared afterwards, since the calls above may already
    // have raised them.
    const int refreshes = m_View.m_Refreshes[REFRESH_ONE_CONTACT];
    ASSERT_EQ(m_Controller->AddContact("zed", 50, "A", "", 'D', 0, false, 'D', 'D', -1, 0), EContactAddResult::Added);
    EXPECT_EQ(m_View.m_Refreshes[REFRESH_ONE_CONTACT], refreshes);

    const int rebuilds = m_View.m_Refreshes[REFRESH_FULL];
    // Setting an empty filter while none is in use changes nothing, so no full refresh may follow.
    m_Controller->SetFilter("");
    EXPECT_EQ(m_View.m_Refreshes[REFRESH_FULL], rebuilds);
    // The filter is split at blanks and a contact must match both words, in whatever order and
    // letter case. Joanna contains "an" and "jo"; Anna contains "an" but not "jo". Joanna is
    // offline, so a filter also overrides the online-only style.
    m_Controller->SetFilter("an jo");
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:A", "Joanna"}));
    EXPECT_EQ(m_Controller->GetFirstContact()->GetAlias(), "Joanna");
    // Blanks alone are not the same as an empty filter: there is no word to fail on, so all three
    // contacts match, even the offline ones that style 2 hides.
    m_Controller->SetFilter("   ");
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:A", "Joanna", "Anna", "zed"}));
    // Menus of contacts follow the flags when the filter is not used.
    EXPECT_TRUE(m_Controller->GetShownContactsByGroup(false).empty());
    // The argument says whether the filter counts. With false, the online-only style hides all
    // three offline contacts, and a group with nothing to show is left out altogether; with true,
    // group A comes with its three.
    EXPECT_EQ(m_Controller->GetShownContactsByGroup(true).front().second.size(), 3u);
}

// A stored 1 reads back as 30, binary 11110: the lowest bit is dropped and the four bits above it
// are set in its place.
TEST_F(EditingTest, StoredFlagsWithTheLowestBitShowEverything)
{
    m_Controller->SetListStyle(1);
    EXPECT_EQ(m_Controller->GetListStyle(), 30);
}

TEST_F(EditingTest, SystemContactsExistButAreNeverListed)
{
    Populate({{"A", {"ann"}}});
    // The address must be known before EnsureSystemContacts, because the account's own record
    // takes it over when it is made.
    m_Account->SetExternalAddress(0x0200000A);
    m_Controller->EnsureSystemContacts();
    const ContactPtr own = List().FindContact(kAlice);
    const ContactPtr system = List().FindContact(5);
    ASSERT_TRUE(own && system);
    EXPECT_TRUE(own->IsTemporary());
    EXPECT_TRUE(system->IsTemporary());
    EXPECT_EQ(own->GetAddress(), 0x0200000Au);
    EXPECT_TRUE(own->IsSameExternal());
    // Both records are in the model, but the order that feeds the screen leaves them out, and they
    // add no group name either.
    EXPECT_FALSE(m_Controller->GetOrder().Contains(own));
    EXPECT_FALSE(m_Controller->GetOrder().Contains(system));
    EXPECT_EQ(m_Controller->GetGroupNames(), std::vector<std::string>{"A"});
    // Ensuring again keeps the same records.
    m_Controller->EnsureSystemContacts();
    // Pointers are compared, so a new record with the same id would fail here.
    EXPECT_EQ(List().FindContact(5), system);
}

// The cases run in order and build on each other: ann becomes "ANN", then 31 x's, and each refusal
// is compared with the name the case before it left. Reordering the rows changes what they test.
TEST_F(EditingTest, LabelsEditedInPlace)
{
    Populate({{"Friends", {"ann", "bob"}}, {"Work", {}}});
    const ContactPtr ann = List().FindContact(1000);
    const ContactPtr friends = m_Controller->GetOrder().FindGroup("Friends");
    const struct Case
    {
        const char* Name;
        ContactPtr Record;
        std::string Label;
        // Serves as the expected return value and also as the expected state of the change flag.
        bool Renamed;
    } kCases[] = {
        {"own name in other letters", ann, "ANN", true},
        {"own name unchanged", ann, "ANN", false},
        {"another contact's name", ann, "Bob", false},
        {"31 characters", ann, std::string(31, 'x'), true},
        {"32 characters", ann, std::string(32, 'y'), false},
        {"leading blank", ann, " ann", false},
        {"trailing blank", ann, "ann ", false},
        {"empty", ann, "", false},
        {"group onto another group", friends, "work", false},
        {"group", friends, "Pals", true},
    };
    int contactChanges = 0;
    std::vector<std::pair<std::string, std::string>> groupRenames;
    // These services are shared by the whole program, and the handlers put here refer to local
    // variables of this test.
    GetContactWindowServices().m_NotifyContactChanged = [&](CClientCore&, std::int32_t) { ++contactChanges; };
    GetContactWindowServices().m_NotifyGroupRenamed = [&](CClientCore&, const std::string& from, const std::string& to) {
        groupRenames.emplace_back(from, to);
    };
    for (const Case& c : kCases) {
        const std::string before = c.Record->GetAlias();
        // Cleared in each turn, so that a set flag can only come from this case's rename.
        List().ClearModified();
        EXPECT_EQ(m_Controller->RenameRecord(c.Record, c.Label), c.Renamed) << c.Name;
        EXPECT_EQ(c.Record->GetAlias(), c.Renamed ? c.Label : before) << c.Name;
        // A refused rename leaves no trace to be saved or uploaded.
        EXPECT_EQ(List().IsModified(), c.Renamed) << c.Name;
    }
    // The handlers must go before the function returns, as the locals they write to end with it
    // and a later rename would still call them. An ASSERT added above this line could skip it.
    GetContactWindowServices() = CContactWindowServices();
    // Two contact renames succeed, "ANN" and the 31 x's. The group's rename is told through its
    // own handler, with the old and the new name.
    EXPECT_EQ(contactChanges, 2);
    EXPECT_EQ(groupRenames, (std::vector<std::pair<std::string, std::string>>{{"Friends", "Pals"}}));
    EXPECT_TRUE(List().HasGroup("Pals"));
    // Renaming the group takes its contacts along: bob is now found under "Pals".
    EXPECT_EQ(m_Controller->GetOrder().GroupNameOf(List().FindContact(1001)), "Pals");
}

// The user name of one contact is the alias of the other: user ann is shown as Annie, while user
// zoe is shown as "ann". Restoring ann's own name would make two contacts with one alias.
TEST_F(EditingTest, OriginalNameIsRestoredOnlyWhenFree)
{
    Populate({{"Friends", {}}});
    ASSERT_EQ(m_Controller->AddContact("ann", 10, "Friends", "Annie", 'D', 0, false, 'D', 'D', -1, 0),
              EContactAddResult::Added);
    ASSERT_EQ(m_Controller->AddContact("zoe", 11, "Friends", "ann", 'D', 0, false, 'D', 'D', -1, 0),
              EContactAddResult::Added);
    const ContactPtr ann = List().FindContact(10);
    EXPECT_FALSE(m_Controller->RestoreOriginalName(ann));
    EXPECT_EQ(ann->GetAlias(), "Annie");
    ASSERT_EQ(m_View.m_Errors.size(), 1u);
    EXPECT_EQ(m_View.m_Errors[0].first, "Error: Another Contact has that Alias");
    EXPECT_EQ(m_View.m_Errors[0].second,
              "Sorry, but you cannot restore Annie's original name because another contact is using ann as an "
              "alias.");

    // This gives the alias "ann" free, and the same call that was refused above now succeeds.
    EXPECT_TRUE(m_Controller->RenameRecord(List().FindContact(11), "Zoe"));
    EXPECT_TRUE(m_Controller->RestoreOriginalName(ann));
    EXPECT_EQ(ann->GetAlias(), "ann");
    EXPECT_EQ(m_View.m_Updated.back(), ann);
}

// A plain byte order would put Bob first, since capitals come before small letters. Sorting marks
// the list as changed because an upload sends the positions too.
TEST_F(EditingTest, SortingFoldsLetterCase)
{
    Populate({{"A", {"carol", "Bob", "alice"}}});
    List().ClearModified();
    m_Controller->SortAlphabetically();
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:A", "alice", "Bob", "carol"}));
    EXPECT_TRUE(List().IsModified());
}

TEST_F(EditingTest, DroppingAContactOnTheRecordAboveItChangesNothing)
{
    Populate({{"A", {"ann", "abe"}}});
    List().ClearModified();
    // The first argument is the record dropped on, the second the one dragged. Abe already stands
    // right below ann, and ann right below the group, so both moves would end where they began and
    // must not set the change flag.
    EXPECT_FALSE(m_Controller->MoveContact(List().FindContact(1000), List().FindContact(1001)));
    EXPECT_FALSE(m_Controller->MoveContact(m_Controller->GetOrder().FindGroup("A"), List().FindContact(1000)));
    EXPECT_FALSE(List().IsModified());
    EXPECT_TRUE(m_Controller->MoveContact(m_Controller->GetOrder().FindGroup("A"), List().FindContact(1001)));
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:A", "abe", "ann"}));
}

TEST_F(EditingTest, GroupDroppedOnItsOwnBlockStays)
{
    Populate({{"A", {"ann"}}, {"B", {"bea"}}});
    const ContactPtr groupA = m_Controller->GetOrder().FindGroup("A");
    // Dropping A on ann, one of its own contacts, changes nothing. Dropping it on bea moves the
    // whole block, group and contact, behind the block of B.
    EXPECT_FALSE(m_Controller->MoveGroup(List().FindContact(1000), groupA));
    EXPECT_TRUE(m_Controller->MoveGroup(List().FindContact(1001), groupA));
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:B", "bea", "G:A", "ann"}));
    EXPECT_EQ(m_Controller->GetGroupNames(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(EditingTest, GroupRemovedIntoAnotherGroupTakesItsContactsAlong)
{
    Populate({{"A", {"ann"}}, {"B", {"bea"}}});
    // The second argument names the group that takes over the contacts. A group that still has
    // some cannot take over its own. The contacts moved go to the end, so ann follows bea.
    EXPECT_FALSE(m_Controller->RemoveGroup("A", "A"));
    EXPECT_TRUE(m_Controller->RemoveGroup("A", "B"));
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:B", "bea", "ann"}));
    EXPECT_FALSE(List().HasGroup("A"));
    EXPECT_EQ(List().GetGroupNameOfAlias("ann", false), "B");
}

TEST_F(EditingTest, AnEmptyGroupGoesEvenWhenItIsTheFirst)
{
    Populate({{"Empty", {}}, {"B", {"bea"}}});
    // Naming the group itself is accepted here because there are no contacts to place, and for the
    // same reason the server is not asked.
    EXPECT_TRUE(m_Controller->RemoveGroup("Empty", "Empty"));
    EXPECT_EQ(m_Controller->GetGroupNames(), std::vector<std::string>{"B"});
    EXPECT_FALSE(List().HasGroup("Empty"));
    EXPECT_EQ(m_Server.CountHeaders(REQ_GROUP_REMOVE), 0);
}

// These settings do not count as a change of the list, so they cause no upload of their own. Those
// set on the group are read back from the group, and the away message also from abe, one of its
// contacts.
TEST_F(EditingTest, LocalSettingsLeaveTheChangeFlagAlone)
{
    Populate({{"A", {"ann", "abe"}}});
    List().ClearModified();
    const ContactPtr group = m_Controller->GetOrder().FindGroup("A");
    m_Controller->SetAutoReceive(group, 'Y');
    m_Controller->SetFileSharing(List().FindContact(1000), 'A');
    m_Controller->SetDisablePopups(group, true);
    m_Controller->SetCustomAway(group, "Out", "Back soon");
    EXPECT_FALSE(List().IsModified());
    EXPECT_EQ(List().GetGroupAutoReceive("A"), 'Y');
    EXPECT_EQ(List().FindContact(1000)->GetFileSharing(), 'A');
    EXPECT_TRUE(List().GetGroupDisablePopups("A"));
    EXPECT_EQ(List().FindContact(1001)->GetCustomAwayMessage(), "Back soon");
}

TEST_F(EditingTest, RemovalWhileDetachedIsRefusedWithAMessage)
{
    // The detached account replaces the fixture's, so the list has to be filled after it.
    MakeAccount(true);
    Populate({{"A", {"ann"}}});
    EXPECT_FALSE(m_Controller->RequestContactRemoval(List().FindContact(1000)));
    ASSERT_EQ(m_View.m_Errors.size(), 1u);
    EXPECT_EQ(m_View.m_Errors[0].first, "Error: Cannot Remove Contact");
    EXPECT_FALSE(List().FindContact(1000)->IsTemporary());
    // Visibility cannot be asked for either: the user is told the server is out of reach.
    EXPECT_FALSE(m_Controller->ChangeVisibility(List().FindContact(1000), 'B'));
    EXPECT_EQ(m_View.m_Errors.back().first, "Connection Error");
    // A refused request must not leave the tree locked.
    EXPECT_TRUE(m_View.m_Enabled);
}

TEST_F(EditingTest, TheControllerIsFoundByItsAccount)
{
    EXPECT_EQ(FindContactListController(m_Account.get()), m_Controller.get());
    // The account stays alive and serves only as the key; the controller alone is destroyed, and
    // its entry has to go with it.
    const CClientCore* account = m_Account.get();
    m_Controller.reset();
    EXPECT_EQ(FindContactListController(account), nullptr);
}
