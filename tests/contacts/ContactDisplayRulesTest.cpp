// What the tree shows of a record and how, and the single repairs of a step refresh.
#include "contacts/ContactDisplayRules.h"
#include "contacts/ContactOrderList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum class EPresence
{
    Offline,
    Online,
    Away,
    Chatty,
    Detached
};

// The contact starts offline and each case makes only the calls its presence needs. Away is set
// without a call to SetOnline, while chatty is added on top of online. The visibility letter is
// passed through unchanged; the rules below use it for blocking and for the font.
ContactPtr MakeContact(std::int32_t userId, const std::string& alias, EPresence presence, char visibility = 'D',
                       const std::string& username = "user")
{
    auto contact = std::make_shared<CContact>(userId, username, alias, visibility, 0, false, 'D', 'D', -1, 0);
    switch (presence) {
    case EPresence::Online:
        contact->SetOnline(true, 1000);
        break;
    case EPresence::Away:
        contact->SetAway(true, 1000, 2000);
        break;
    case EPresence::Chatty:
        contact->SetOnline(true, 1000);
        contact->SetChatty(true);
        break;
    case EPresence::Detached:
        contact->SetDetached(true);
        break;
    case EPresence::Offline:
        break;
    }
    return contact;
}

} // namespace

TEST(ContactDisplayRules, ListStyleWithTheLowestBitStandsForEverything)
{
    // An odd style becomes 30, which is 2 + 4 + 8 + 16: the lowest bit is dropped and the others
    // are filled in, so 1, 3 and 15 all give the same result. Even styles pass through unchanged,
    // including 0 and a gap such as 10, which is 2 + 8.
    const struct Case
    {
        int Given;
        int Kept;
    } kCases[] = {{1, 30}, {3, 30}, {15, 30}, {14, 14}, {2, 2}, {0, 0}, {10, 10}};
    for (const Case& c : kCases)
        EXPECT_EQ(NormalizeListStyle(c.Given), c.Kept) << c.Given;
}

TEST(ContactDisplayRules, PresenceAndFlagsDecideWhoIsShown)
{
    // Flag 2 stands for online and chatty contacts, 4 for away and 8 for offline and detached
    // ones. Style 12 is 4 + 8 and hides an online contact; style 6 is 2 + 4, which shows an away
    // one but no detached one.
    const struct Case
    {
        EPresence Presence;
        char Visibility;
        int Style;
        bool Shown;
    } kCases[] = {
        {EPresence::Online, 'D', 2, true},    {EPresence::Online, 'D', 12, false},
        {EPresence::Away, 'D', 2, false},     {EPresence::Away, 'D', 6, true},
        {EPresence::Away, 'D', 4, true},      {EPresence::Offline, 'D', 6, false},
        {EPresence::Offline, 'D', 8, true},   {EPresence::Chatty, 'V', 2, true},
        {EPresence::Detached, 'I', 8, true},  {EPresence::Detached, 'I', 6, false},
        // Blocked: shown exactly with flag 8, whatever the presence.
        {EPresence::Online, 'B', 6, false},   {EPresence::Online, 'B', 8, true},
        {EPresence::Away, 'B', 4, false},     {EPresence::Offline, 'B', 14, true},
    };
    for (const Case& c : kCases) {
        const ContactPtr contact = MakeContact(10, "Ann", c.Presence, c.Visibility);
        EXPECT_EQ(IsContactShown(*contact, c.Style, "", true), c.Shown)
            << static_cast<int>(c.Presence) << c.Visibility << c.Style;
    }
    // A group is always shown.
    EXPECT_TRUE(IsContactShown(*CContactOrderList::MakeGroupRecord("G"), 0, "nothing matches", true));
}

TEST(ContactDisplayRules, FilterWordsMustAllOccurInTheName)
{
    // Case is ignored and the words may stand in any order, each anywhere inside the name. "AN JO"
    // fits "JOANNA" because both parts occur, but not "ANNA", which has no "JO". Two blanks in a
    // row make no extra word, and a filter of blanks has no word that could fail. The "Zoë" case
    // needs case folding beyond ASCII.
    const struct Case
    {
        std::string Name;
        std::string Filter;
        bool Matches;
    } kCases[] = {
        {"JOANNA", "AN JO", true},   {"Joanna", "an jo", true},  {"ANNA", "AN JO", false},
        {"anything", "   ", true},   {"anything", "", true},     {"Zoë", "ZOË", true},
        {"bob", "bobby", false},     {"Bob Smith", "smi  b", true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(MatchesFilter(c.Name, c.Filter), c.Matches) << c.Name << " / " << c.Filter;
}

TEST(ContactDisplayRules, AFilterInUseOverridesPresence)
{
    // Joanna is offline and blocked, so style 2 alone would hide her. Every check that shows her
    // below is therefore the work of the filter.
    const ContactPtr offline = MakeContact(10, "Joanna", EPresence::Offline, 'B', "jo");
    const ContactPtr anna = MakeContact(11, "Anna", EPresence::Online, 'D', "anna");
    // Blanks only: everybody, whatever the flags.
    EXPECT_TRUE(IsContactShown(*offline, 2, "  ", true));
    EXPECT_TRUE(IsContactShown(*offline, 2, "an jo", true));
    // Style 14 would show Anna, who is online, but "jo" occurs neither in her display name nor in
    // her username. A filter can hide as well as show.
    EXPECT_FALSE(IsContactShown(*anna, 14, "an jo", true));
    // The username counts as well as the display name.
    EXPECT_TRUE(IsContactShown(*anna, 0, "ANNA", true));
    // Without the filter flag, only presence decides.
    EXPECT_FALSE(IsContactShown(*offline, 2, "an jo", false));
}

TEST(ContactDisplayRules, ImageAndFontOfARecord)
{
    // The image follows the presence and the font follows the visibility letter. A blocked contact
    // is the exception: it gets the offline image even while away, and is bold. Groups and the
    // system contact have images of their own, whatever their presence.
    const struct Case
    {
        ContactPtr Record;
        int Image;
        EItemFont Font;
    } kCases[] = {
        {CContactOrderList::MakeGroupRecord("G"), IMAGE_GROUP, EItemFont::Normal},
        {MakeContact(5, "*Talvera*", EPresence::Online), IMAGE_SYSTEM_CONTACT, EItemFont::Normal},
        {MakeContact(10, "a", EPresence::Away, 'B'), IMAGE_OFFLINE, EItemFont::Bold},
        {MakeContact(10, "a", EPresence::Away, 'I'), IMAGE_AWAY, EItemFont::Italic},
        {MakeContact(10, "a", EPresence::Chatty, 'V'), IMAGE_CHATTY, EItemFont::Normal},
        {MakeContact(10, "a", EPresence::Online), IMAGE_ONLINE, EItemFont::Normal},
        {MakeContact(10, "a", EPresence::Detached), IMAGE_DETACHED, EItemFont::Normal},
        {MakeContact(10, "a", EPresence::Offline), IMAGE_OFFLINE, EItemFont::Normal},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(GetItemImageIndex(*c.Record), c.Image) << c.Record->GetAlias();
        EXPECT_EQ(GetItemFont(*c.Record), c.Font) << c.Record->GetAlias();
    }
}

// ---- refresh steps ----

class RefreshStepTest : public ::testing::Test
{
protected:
    // Builds the tree's state as if it had just been drawn: each item holds its record and the
    // image that record calls for now. The image is stored as a number, so a later change to the
    // shared record leaves it outdated, which is how a test makes an item stale.
    std::vector<CTreeItemState> Items(const std::vector<ContactPtr>& records) const
    {
        std::vector<CTreeItemState> items;
        for (const ContactPtr& record : records)
            items.push_back({record, GetItemImageIndex(*record)});
        return items;
    }

    ContactPtr m_G1 = CContactOrderList::MakeGroupRecord("G1");
    ContactPtr m_G2 = CContactOrderList::MakeGroupRecord("G2");
    ContactPtr m_A = MakeContact(10, "a", EPresence::Online);
    ContactPtr m_B = MakeContact(11, "b", EPresence::Online);
    ContactPtr m_C = MakeContact(12, "c", EPresence::Online);
};

TEST_F(RefreshStepTest, TheFirstDifferenceIsRepaired)
{
    using EAction = CTreeRefreshStep::EAction;
    // Items is what the tree holds and Shown what it should hold, both flat, with a group followed
    // by its contacts. In {G1, B} against {G1, A, B} the lists part at the second place, and A
    // goes in under G1; a null After means first place. An appended group has no parent and
    // follows the previous group, not the contact between them. Without a difference, or without a
    // group to put a contact in, the answer is a full rebuild.
    const struct Case
    {
        const char* Name;
        std::vector<ContactPtr> Items;
        std::vector<ContactPtr> Shown;
        EAction Action;
        ContactPtr Record;
        ContactPtr Parent;
        ContactPtr After;
    } kCases[] = {
        {"surplus item", {m_G1, m_A, m_B}, {m_G1, m_B}, EAction::Delete, m_A, nullptr, nullptr},
        {"last item surplus", {m_G1, m_A, m_B}, {m_G1, m_A}, EAction::Delete, m_B, nullptr, nullptr},
        {"missing first child", {m_G1, m_B}, {m_G1, m_A, m_B}, EAction::Insert, m_A, m_G1, nullptr},
        {"missing behind sibling", {m_G1, m_A, m_G2}, {m_G1, m_A, m_B, m_G2}, EAction::Insert, m_B, m_G1, m_A},
        {"appended contact", {m_G1, m_A}, {m_G1, m_A, m_B}, EAction::Insert, m_B, m_G1, m_A},
        {"appended group", {m_G1, m_A}, {m_G1, m_A, m_G2}, EAction::Insert, m_G2, nullptr, m_G1},
        {"first group", {}, {m_G1}, EAction::Insert, m_G1, nullptr, nullptr},
        {"no difference", {m_G1, m_A}, {m_G1, m_A}, EAction::FullRebuild, nullptr, nullptr, nullptr},
        {"contact before any group", {}, {m_A}, EAction::FullRebuild, nullptr, nullptr, nullptr},
    };
    for (const Case& c : kCases) {
        const CTreeRefreshStep step = PlanTreeRefreshStep(REFRESH_ONE_CONTACT, Items(c.Items), c.Shown);
        EXPECT_EQ(step.m_Action, c.Action) << c.Name;
        EXPECT_EQ(step.m_Record, c.Record) << c.Name;
        EXPECT_EQ(step.m_Parent, c.Parent) << c.Name;
        EXPECT_EQ(step.m_After, c.After) << c.Name;
    }
}

TEST_F(RefreshStepTest, AChangedImageIsSetAlone)
{
    // The items must be taken before bob's namesake record m_B goes away. They keep the online
    // image while the same record now calls for the away image, so the records agree and only the
    // picture differs.
    std::vector<CTreeItemState> items = Items({m_G1, m_A, m_B});
    m_B->SetAway(true, 1000, 3000);
    const CTreeRefreshStep step = PlanTreeRefreshStep(REFRESH_ONE_CONTACT, items, {m_G1, m_A, m_B});
    EXPECT_EQ(step.m_Action, CTreeRefreshStep::EAction::SetImage);
    EXPECT_EQ(step.m_Record, m_B);
    EXPECT_EQ(step.m_Image, IMAGE_AWAY);
}

TEST_F(RefreshStepTest, AnItemWithoutRecordNeedsTheFullRebuild)
{
    std::vector<CTreeItemState> items = Items({m_G1, m_A});
    // With its record in place this item would lead to a simple insert of m_B, as in the "appended
    // contact" case above. Without it the planner cannot compare the lists and gives up on a
    // single step.
    items[1].m_Record = nullptr;
    EXPECT_EQ(PlanTreeRefreshStep(REFRESH_ONE_CONTACT, items, {m_G1, m_A, m_B}).m_Action,
              CTreeRefreshStep::EAction::FullRebuild);
}

// Contacts are skipped in both lists before they are compared, so {G1, A, G2} counts as G1, G2. A
// group missing at the end is handled differently from REFRESH_ONE_CONTACT, which plans an insert
// for it.
TEST_F(RefreshStepTest, GroupModeLooksAtGroupsOnly)
{
    using EAction = CTreeRefreshStep::EAction;
    // Contacts differ, groups agree: nothing for a group step to repair.
    EXPECT_EQ(PlanTreeRefreshStep(REFRESH_ONE_GROUP, Items({m_G1, m_A, m_G2}), {m_G1, m_G2}).m_Action,
              EAction::FullRebuild);
    const CTreeRefreshStep removed = PlanTreeRefreshStep(REFRESH_ONE_GROUP, Items({m_G1, m_A, m_G2}), {m_G2});
    EXPECT_EQ(removed.m_Action, EAction::Delete);
    EXPECT_EQ(removed.m_Record, m_G1);
    // Reduced to groups this is G1 against G2, G1. G2 is missing at the front, so it has no group
    // to follow.
    const CTreeRefreshStep inserted = PlanTreeRefreshStep(REFRESH_ONE_GROUP, Items({m_G1, m_A}), {m_G2, m_G1, m_A});
    EXPECT_EQ(inserted.m_Action, EAction::Insert);
    EXPECT_EQ(inserted.m_Record, m_G2);
    EXPECT_EQ(inserted.m_After, nullptr);
    // A surplus group at the end is still found and named for deletion, unlike a missing one.
    EXPECT_EQ(PlanTreeRefreshStep(REFRESH_ONE_GROUP, Items({m_G1, m_G2}), {m_G1}).m_Record, m_G2);
    // A group missing at the end is left to the full rebuild.
    EXPECT_EQ(PlanTreeRefreshStep(REFRESH_ONE_GROUP, Items({m_G1}), {m_G1, m_G2}).m_Action, EAction::FullRebuild);
}
