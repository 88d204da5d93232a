/*
 * Checks how a contact's presence, peer address, key and alert state change, and how a contact
 * group stores, finds and updates its members. The presence tests are table-driven: each row
 * builds a fresh contact, brings it to a starting state through the public setters, makes one call
 * and compares the result. A fixed clock stands in for real time, so expected times are exact. The
 * group tests share contacts by pointer, which lets them check that the very same object comes
 * back.
 */
#include "session/Contact.h"
#include "session/ContactGroup.h"

#include <gtest/gtest.h>

namespace {

// Far above the small times in the tables, such as 5000, so a stamped "now" can't be mistaken for
// a stored time. Adding 3600 still fits in 32 bits.
constexpr std::int32_t kNowUtc = 1'700'000'000;
// Differs from UTC so that a test fails if the code reads the wrong clock: going online or offline
// stamps UTC, going away stamps local time.
constexpr std::int32_t kNowLocal = kNowUtc + 3600;

class CFixedClock : public CPresenceClock
{
public:
    std::int32_t NowUtc() const override { return kNowUtc; }
    std::int32_t NowLocal() const override { return kNowLocal; }
};

const CFixedClock kClock;

// The default alias is non-empty because an empty one would be replaced by the username.
ContactPtr MakeContact(std::int32_t userId, const std::string& alias = "Alias", const std::string& username = "user")
{
    return std::make_shared<CContact>(userId, username, alias, 'D', 0, false, 'D', 'D', -1, 0);
}

// Presence state set up before a call and checked after it.
struct Presence
{
    bool m_Online;
    // Start of the online period, or the last-online time when the contact is offline.
    std::int32_t m_OnlineTime;
    // Zero means not away. Any other value makes Prepare bring the contact online too, whatever
    // m_Online says.
    std::int32_t m_AwaySince;
    bool m_Chatty;
};

// The order matters. SetOnline with 1 stamps the current time on a contact that has none, so the
// wanted online time has to be written after it. An offline row skips both presence calls and only
// gets its stored time and chatty flag.
void Prepare(CContact& contact, const Presence& before)
{
    if (before.m_Online || before.m_AwaySince != 0)
        contact.SetOnline(true, 1, kClock);
    if (before.m_AwaySince != 0)
        contact.SetAway(true, 1, before.m_AwaySince, kClock);
    contact.SetOnlineTime(before.m_OnlineTime);
    contact.SetChatty(before.m_Chatty);
}

} // namespace

TEST(Contact, EmptyAliasBecomesUsername)
{
    const CContact contact(7, "alice", "", 'D', 0, false, 'D', 'D', -1, 0);
    EXPECT_EQ(contact.GetAlias(), "alice");
    EXPECT_EQ(MakeContact(8, "Bob")->GetAlias(), "Bob");
}

TEST(Contact, SetOnlineFollowsTheTimeRules)
{
    struct Case
    {
        const char* m_Name;
        Presence m_Before;
        bool m_Online;
        // 1 means "keep the stored time, or use now if there is none"; a real time such as 8000
        // replaces it.
        std::int32_t m_Since;
        std::int32_t m_ExpectedOnlineTime;
        bool m_ExpectedWasAway;
    };
    const Case kCases[] = {
        {"online with keep, no time yet: now", {false, 0, 0, false}, true, 1, kNowUtc, false},
        {"online with keep keeps a stored time", {false, 5000, 0, false}, true, 1, 5000, false},
        {"online with a time takes it", {false, 5000, 0, false}, true, 8000, 8000, false},
        {"offline while online: last online is now", {true, 5000, 0, true}, false, 1, kNowUtc, false},
        {"offline while away: was-away", {true, 5000, 6000, true}, false, 1, kNowUtc, true},
        {"offline while offline keeps the last-online time", {false, 5000, 0, false}, false, 1, 5000, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        ContactPtr contact = MakeContact(1);
        Prepare(*contact, c.m_Before);
        // Set in every row to show that SetOnline clears it in both directions, even when an
        // offline contact is set offline again.
        contact->SetDetached(true);
        contact->SetOnline(c.m_Online, c.m_Since, kClock);
        EXPECT_EQ(contact->IsOnline(), c.m_Online);
        EXPECT_EQ(contact->GetOnlineTime(), c.m_ExpectedOnlineTime);
        EXPECT_EQ(contact->WasAway(), c.m_ExpectedWasAway);
        EXPECT_FALSE(contact->IsAway());
        EXPECT_FALSE(contact->IsDetached());
        // Going offline drops the chatty flag; going online leaves it as it was.
        if (!c.m_Online)
            EXPECT_FALSE(contact->IsChatty());
        else
            EXPECT_EQ(contact->IsChatty(), c.m_Before.m_Chatty);
    }
}

TEST(Contact, SetAwayFollowsTheTimeRules)
{
    struct Case
    {
        const char* m_Name;
        Presence m_Before;
        std::int32_t m_OnlineSince;
        // Zero asks for the current local time. It is ignored if the contact is already away: 9000
        // does not replace 4000.
        std::int32_t m_AwaySince;
        // The online time never ends up later than the away time in these rows: online 6000 with
        // away 5500 gives 5500, while away 7000 leaves 6000.
        std::int32_t m_ExpectedOnlineTime;
        std::int32_t m_ExpectedAwaySince;
        bool m_ExpectedWasAway;
    };
    const Case kCases[] = {
        {"online, not away, no times given", {true, 5000, 0, false}, 1, 0, 5000, kNowLocal, false},
        {"offline, both times, away earlier", {false, 0, 0, false}, 6000, 5500, 5500, 5500, false},
        {"offline, both times, away later", {false, 0, 0, false}, 6000, 7000, 6000, 7000, false},
        {"already away keeps its away time", {true, 5000, 4000, false}, 1, 9000, 5000, 4000, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        ContactPtr contact = MakeContact(1);
        Prepare(*contact, c.m_Before);
        contact->SetAway(true, c.m_OnlineSince, c.m_AwaySince, kClock);
        EXPECT_TRUE(contact->IsOnline());
        EXPECT_TRUE(contact->IsAway());
        EXPECT_EQ(contact->GetOnlineTime(), c.m_ExpectedOnlineTime);
        EXPECT_EQ(contact->GetAwayTime(), c.m_ExpectedAwaySince);
        EXPECT_EQ(contact->WasAway(), c.m_ExpectedWasAway);
    }
}

TEST(Contact, SetAwayFalseOnlyClearsAway)
{
    ContactPtr contact = MakeContact(1);
    contact->SetAway(true, 5000, 6000, kClock);
    // The zero times must not be stored when away is cleared; the online time stays 5000.
    contact->SetAway(false, 0, 0, kClock);
    EXPECT_FALSE(contact->IsAway());
    EXPECT_TRUE(contact->IsOnline());
    EXPECT_EQ(contact->GetOnlineTime(), 5000);
}

TEST(Contact, PeerAddressIsRebuiltOncePerAddressChange)
{
    ContactPtr contact = MakeContact(1);
    contact->SetAddress(0x0100A8C0, false); // 192.168.0.1, first octet in the lowest byte
    EXPECT_TRUE(contact->IsAddressChanged());
    // Reading the address clears the changed flag, so the flag has to be checked before this call.
    // The second read must give the same result with the flag already down.
    const CPeerAddress first = contact->GetPeerAddress();
    EXPECT_FALSE(contact->IsAddressChanged());
    const CPeerAddress second = contact->GetPeerAddress();
    EXPECT_EQ(first.m_Host, "192.168.0.1");
    EXPECT_EQ(second.m_Host, "192.168.0.1");
    EXPECT_EQ(first.m_Port, 4137);
    EXPECT_EQ(second.m_Port, 4137);

    // A new address after a read must replace the earlier host text. The lowest byte, 0x01, comes
    // first, giving 1.2.3.4.
    contact->SetAddress(0x04030201, true);
    EXPECT_TRUE(contact->IsSameExternal());
    EXPECT_EQ(contact->GetPeerAddress().m_Host, "1.2.3.4");
    EXPECT_EQ(contact->GetPeerAddress().m_Port, 4137);
}

TEST(Contact, OnlyADifferentKeyClearsKeyNoticed)
{
    struct Case
    {
        const char* m_Stored;
        const char* m_New;
        bool m_StillNoticed;
    };
    const Case kCases[] = {
        {"ABCDEF", "ABCDEF", true},
        {"ABCDEF", "ABCDEG", false},
        {"ABCDEF", "ABCDEF0", false},
        {"ABCDEF", "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_New);
        ContactPtr contact = MakeContact(1);
        contact->SetPublicKey(c.m_Stored);
        // Has to follow the first SetPublicKey, since storing a different key resets the flag.
        contact->SetKeyNoticed(true);
        contact->SetPublicKey(c.m_New);
        EXPECT_EQ(contact->IsKeyNoticed(), c.m_StillNoticed);
        EXPECT_EQ(contact->GetPublicKey(), c.m_New);
    }
}

TEST(Contact, DisablingTheAlertKeepsTheOtherChoices)
{
    ContactPtr contact = MakeContact(1);
    contact->SetAlertSettings(true, true, true, true, "/sounds/ding.wav");
    contact->ClearAlertWindowAndSound();
    const CContactAlertSettings& alerts = contact->GetAlertSettings();
    EXPECT_TRUE(alerts.m_AlertOnline);
    EXPECT_TRUE(alerts.m_AlertReturns);
    EXPECT_FALSE(alerts.m_AlertWindow);
    EXPECT_TRUE(alerts.m_AlertUpdate);
    EXPECT_TRUE(alerts.m_AlertSound.empty());
}

TEST(ContactGroup, AddingAPresentUserIdChangesNothing)
{
    CContactGroup group("Friends", nullptr);
    ContactPtr first = MakeContact(7, "First");
    ASSERT_TRUE(group.AddContact(first));
    EXPECT_FALSE(group.AddContact(MakeContact(7, "Second")));
    EXPECT_FALSE(group.AddContact(nullptr));
    EXPECT_EQ(group.Count(), 1u);
    // Compares pointers, so it proves the first object stayed and "Second" did not replace it.
    EXPECT_EQ(group.FindContact(7), first);
}

TEST(ContactGroup, RemoveContactHandsTheMemberBack)
{
    CContactGroup group("Friends", nullptr);
    ContactPtr contact = MakeContact(7);
    group.AddContact(contact);
    EXPECT_EQ(group.RemoveContact(7), contact);
    EXPECT_EQ(group.RemoveContact(7), nullptr);
    EXPECT_EQ(group.Count(), 0u);
}

TEST(ContactGroup, FindsByNameWithOrWithoutCase)
{
    CContactGroup group("Friends", nullptr);
    group.AddContact(MakeContact(1, "Alice", "alice01"));
    // The second argument turns on case-insensitive matching.
    EXPECT_NE(group.FindByAlias("ALICE", true), nullptr);
    EXPECT_EQ(group.FindByAlias("ALICE", false), nullptr);
    EXPECT_NE(group.FindByUsername("Alice01", true), nullptr);
    EXPECT_EQ(group.FindByUsername("Alice01", false), nullptr);
    // The whole name must match; a prefix is not enough here.
    EXPECT_EQ(group.FindByAlias("Alic", true), nullptr);
}

TEST(ContactGroup, AliasPrefixWalkOverTwoGroupsIsAmbiguous)
{
    CContactGroup friends("Friends", nullptr);
    CContactGroup work("Work", nullptr);
    friends.AddContact(MakeContact(1, "Alice"));
    work.AddContact(MakeContact(2, "alfred"));

    ContactPtr found;
    // The caller passes the same pointer through each group in turn. True means the walk may go
    // on, false that a second match made the prefix ambiguous, which also resets the pointer. "AL"
    // fits both Alice and alfred, as case is ignored.
    EXPECT_TRUE(friends.FindByAliasPrefix("AL", found));
    EXPECT_EQ(found->GetUserId(), 1);
    EXPECT_FALSE(work.FindByAliasPrefix("AL", found));
    EXPECT_EQ(found, nullptr);

    found = nullptr;
    EXPECT_TRUE(friends.FindByAliasPrefix("ali", found));
    // No match in this group still returns true and leaves the earlier find in place.
    EXPECT_TRUE(work.FindByAliasPrefix("ali", found));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetUserId(), 1);
}

TEST(ContactGroup, EmptyNameIsRefused)
{
    CContactGroup group("Friends", nullptr);
    EXPECT_FALSE(group.SetName(""));
    EXPECT_EQ(group.GetName(), "Friends");
    EXPECT_TRUE(group.SetName("Family"));
    EXPECT_EQ(group.GetName(), "Family");
}

TEST(ContactGroup, MarkAllOfflineNotifiesEveryMember)
{
    CContactGroup group("Friends", nullptr);
    for (int id = 1; id <= 3; ++id) {
        ContactPtr contact = MakeContact(id);
        contact->SetOnline(true, 5000, kClock);
        group.AddContact(contact);
    }
    std::vector<std::int32_t> notified;
    group.MarkAllOffline(kClock, [&](CContact& contact) {
        EXPECT_FALSE(contact.IsOnline()); // notified after the change
        notified.push_back(contact.GetUserId());
    });
    EXPECT_EQ(notified, (std::vector<std::int32_t>{1, 2, 3}));
    // The last-online time moves from 5000 to the clock's UTC time, as with a single SetOnline
    // call.
    EXPECT_EQ(group.FindContact(2)->GetOnlineTime(), kNowUtc);
}
