// The contact list's exchanges against the test server: the login-time decision, downloads,
// uploads, presence, removal and visibility, with the server's statuses, losses and oddities.
#include "ContactListFixture.h"

#include "session/RequestCodes.h"

using TestSupport::ExchangeFault;
using TestSupport::ServerContact;
using TestSupport::ServerPresence;

namespace {

// Decodes a number with the test server's own reader, so the tests hold no knowledge of the byte
// order. The offset is not checked: at least four bytes must follow it.
std::int32_t IntAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return TestSupport::CTestServer::GetInt32(&bytes[offset]);
}

} // namespace

// Prepares the sides of an exchange separately: Store writes what the client saved earlier,
// ServeList and Online what the server knows. Download then starts the fetch and turns the event
// loop until it ends. The exchanges run while the loop turns, so a test has to wait before it
// looks at their results.
class ExchangeTest : public ContactListFixture
{
protected:
    // A stored copy in the settings: timestamps and, when asked, one group with one contact.
    void Store(long listStamp, long groupsStamp, bool withGroup)
    {
        m_Config->Write("/alice/ContactListTimestamp", listStamp);
        m_Config->Write("/alice/ContactGroupsTimestamp", groupsStamp);
        if (withGroup) {
            m_Config->Write("/alice/Contact List/10/GroupName", "Stored");
            m_Config->Write("/alice/Contact List/10/100/UserID", 4000L);
            m_Config->Write("/alice/Contact List/10/100/Username", "stored");
        }
        // The configuration object keeps a current path, so it is put back to the root for code
        // that reads relative to it.
        m_Config->SetPath("/");
    }

    // Alice's list on the server: groups, contacts and timestamps (also those of the login).
    void ServeList(const std::vector<std::string>& groups, const std::vector<ServerContact>& contacts,
                   std::int32_t stamps = 5000)
    {
        m_Service.SetGroups(kAlice, groups);
        m_Service.SetContacts(kAlice, contacts);
        // The stamps are needed twice: the service holds them for the exchanges, and
        // SetServerStamps gives the client what it learned at login. The fetch decision rests on
        // the second pair, which a test may override afterwards.
        m_Service.SetTimestamps(kAlice, stamps, stamps);
        SetServerStamps(stamps, stamps);
    }

    bool Download()
    {
        // Events of an earlier fetch are dropped, so counts made after Download belong to this
        // one. True means that the fetch ended, not that it succeeded: tests of broken downloads
        // also expect true and then count the failure event.
        m_Parent.Clear();
        EXPECT_TRUE(m_Controller->FetchContactList());
        return WaitForFetch();
    }

    // Every contact-list request code the server has seen so far.
    std::vector<std::int32_t> Requests() const
    {
        std::vector<std::int32_t> codes;
        for (const auto& header : m_Server.GetHeaders())
            codes.push_back(header.Code);
        return codes;
    }

    // Times are in the server's clock; the client moves them by the account's time offset when it
    // takes them in. Without away, the away time is 0.
    void Online(std::int32_t userId, bool away = false)
    {
        ServerPresence presence;
        presence.Online = true;
        presence.Away = away;
        presence.OnlineSince = 900000;
        presence.AwaySince = away ? 950000 : 0;
        m_Service.SetPresence(userId, presence);
    }
};

// A stored copy serves when it has groups and neither of its stamps is older than the server's; if
// it is newer, it is uploaded. A server stamp of 1 is an exception: 5000 stored against 1 would
// look newer, yet the list is downloaded. A detached account cannot ask, so any stored groups will
// do.
TEST_F(ExchangeTest, TheFetchDecision)
{
    enum class EOutcome
    {
        Download,    // groups, contacts, presence
        Uploaded,    // the stored copy serves; nothing to send
        Upload,      // the stored copy is newer: it goes to the server
        FetchFailed
    };
    const struct Case
    {
        const char* Name;
        bool Detached;
        long StoredList, StoredGroups;
        // Stamps without a stored group do not make a usable copy.
        bool StoredGroup;
        std::int32_t ServerList, ServerGroups;
        EOutcome Outcome;
    } kCases[] = {
        {"nothing stored", false, 0, 0, false, 5000, 5000, EOutcome::Download},
        {"server list newer", false, 5000, 5000, true, 6000, 5000, EOutcome::Download},
        {"server groups newer", false, 5000, 5000, true, 5000, 6000, EOutcome::Download},
        {"stored list never synchronised", false, 1, 5000, true, 5000, 5000, EOutcome::Download},
        {"server never synchronised", false, 5000, 5000, true, 1, 5000, EOutcome::Download},
        {"stored copy as new as the server's", false, 5000, 5000, true, 5000, 5000, EOutcome::Uploaded},
        {"stored copy newer", false, 6000, 6000, true, 5000, 5000, EOutcome::Upload},
        {"stored stamps but no groups", false, 5000, 5000, false, 5000, 5000, EOutcome::Download},
        {"detached with a stored copy", true, 5000, 5000, true, 0, 0, EOutcome::Uploaded},
        {"detached with nothing stored", true, 0, 0, false, 0, 0, EOutcome::FetchFailed},
        {"detached, stamps without groups", true, 1, 1, false, 0, 0, EOutcome::FetchFailed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The cases share one configuration, so it is emptied before the new account is made and
        // filled with this case's copy after that.
        m_Config->DeleteAll();
        MakeAccount(c.Detached);
        Store(c.StoredList, c.StoredGroups, c.StoredGroup);
        ServeList({"Friends"}, ServerContacts(2), 5000);
        // Overrides the login stamps that ServeList has just set to 5000, while those of the
        // service stay.
        SetServerStamps(c.ServerList, c.ServerGroups);
        // The server's log of requests grows over all cases; remembering its length lets each case
        // look at its own part.
        const std::size_t before = m_Server.GetHeaders().size();
        m_Parent.Clear();
        EXPECT_EQ(m_Controller->FetchContactList(), c.Outcome != EOutcome::FetchFailed);
        ASSERT_TRUE(WaitForFetch());
        // Waiting until nothing is open makes sure that a late request cannot be missed below or
        // slip into the next case.
        ASSERT_TRUE(WaitIdle());
        const std::vector<std::int32_t> all = Requests();
        const std::vector<std::int32_t> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        switch (c.Outcome) {
        case EOutcome::Download:
            // The groups have to come first, because the contacts name their group by its index.
            EXPECT_EQ(sent, (std::vector<std::int32_t>{REQ_CONTACT_GROUPS_GET, REQ_CONTACT_LIST_GET,
                                                       REQ_ONLINE_CONTACTS_GET}));
            EXPECT_EQ(m_Parent.Count(EVT_ONLINE_CONTACTS_DONE), 1);
            EXPECT_EQ(m_Controller->GetGroupNames(), std::vector<std::string>{"Friends"});
            break;
        case EOutcome::Uploaded:
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(m_Parent.Count(EVT_CONTACT_LIST_UPLOADED), 1);
            EXPECT_EQ(m_Controller->GetGroupNames(), std::vector<std::string>{"Stored"});
            break;
        case EOutcome::Upload:
            EXPECT_EQ(m_Parent.Count(EVT_CONTACT_LIST_UPLOADED), 1);
            EXPECT_EQ(sent, (std::vector<std::int32_t>{REQ_CONTACT_GROUPS_PUT, REQ_CONTACT_LIST_PUT}));
            // The upload replaces the server's list: the two contacts served before are gone, and
            // the stored one is left.
            EXPECT_EQ(m_Service.GetContacts(kAlice).size(), 1u);
            EXPECT_EQ(m_Service.GetContacts(kAlice).front().Username, "stored");
            break;
        case EOutcome::FetchFailed:
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(m_Parent.Count(EVT_CONTACT_LIST_FETCH_FAILED), 1);
            break;
        }
    }
}

TEST_F(ExchangeTest, AnEmptyListDownloadsAtOnce)
{
    Store(0, 0, false);
    // A group left in the settings without stamps does not count as a copy. The download must
    // overwrite it: the same key holds "Friends" at the end.
    m_Config->Write("/alice/Contact List/10/GroupName", "Stale");
    m_Config->SetPath("/");
    ServeList({"Friends"}, {}, 5000);
    ASSERT_TRUE(Download());
    EXPECT_EQ(m_Parent.Count(EVT_ONLINE_CONTACTS_DONE), 1);
    ASSERT_TRUE(WaitForWrites(REQ_CONTACT_LIST_GET, 1));
    // The client answers with the count alone, since no page follows a count of 0.
    EXPECT_EQ(m_Service.GetWrites(REQ_CONTACT_LIST_GET).front(), std::vector<std::uint8_t>{0});
    EXPECT_EQ(List().GetListTimestamp(), 5000);
    EXPECT_EQ(List().GetGroupsTimestamp(), 5000);
    // Saved, with the server's stamps.
    EXPECT_EQ(m_Config->ReadLong("/alice/ContactListTimestamp", 0), 5000);
    EXPECT_EQ(m_Config->Read("/alice/Contact List/10/GroupName", ""), "Friends");
    EXPECT_TRUE(List().FindContact(5));
    EXPECT_FALSE(List().IsModified());
}

TEST_F(ExchangeTest, TwentyThreeContactsComeInThreePages)
{
    ServeList({"Friends", "Work"}, ServerContacts(23));
    ASSERT_TRUE(Download());
    ASSERT_EQ(List().CountContacts(), 23);
    std::vector<std::string> countdown;
    // The prefix is 23 characters long, so what remains after it is the number still to come.
    for (const std::string& text : m_Parent.m_Texts)
        if (text.rfind("Getting contact list...", 0) == 0)
            countdown.push_back(text.substr(23));
    // One text for each of the 23 contacts, counting from 22 down to 0, and one more 0 at the end.
    ASSERT_EQ(countdown.size(), 24u);
    EXPECT_EQ(countdown.front(), "22");
    EXPECT_EQ(countdown[22], "0");
    EXPECT_EQ(countdown.back(), "0");
    ASSERT_TRUE(WaitForWrites(REQ_CONTACT_LIST_GET, 1));
    // The count is answered with 23, then each page with one byte. At ten contacts a page, 23 make
    // pages of 10, 10 and 3.
    EXPECT_EQ(m_Service.GetWrites(REQ_CONTACT_LIST_GET).front(), (std::vector<std::uint8_t>{23, 0x80, 0x80, 0x80}));
    // In the order they came, in their group.
    EXPECT_EQ(m_Controller->GetOrder().GetGroupContacts("Friends").front()->GetUsername(), "user0");
    EXPECT_TRUE(m_View.InLine());
    // After a download the selection is on the first group.
    EXPECT_EQ(m_View.m_Selected, m_Controller->GetOrder().FindGroup("Friends"));
}

TEST_F(ExchangeTest, WhatTheServerSendsIsTakenAsItIs)
{
    // Each record bends one rule, and the expected list keeps ann, ben and cat.
    std::vector<ServerContact> contacts = {
        {1000, "ann", "Annie", 'V', 7, 0},  // a group index out of range: the first group
        {1001, "ben", "", 'X', 1, 999},     // no alias, an unknown letter, no position
        {0, "nobody", "", 'D', 0, 0},       // user ids of 0 and below are no users
        {-5, "negative", "", 'D', 0, 1},
        {1002, "cat", "Cat", 'B', -1, 2},
    };
    ServeList({"One", "Two", "Three"}, contacts);
    // The announced count is set to 3, although the page holds five records. The page is still
    // read whole, so cat, the last one, is not lost behind the two records that are skipped.
    m_Service.SetFault(REQ_CONTACT_LIST_GET, ExchangeFault{0, 0, -1, false, 3, 0});
    ASSERT_TRUE(Download());
    EXPECT_EQ(List().CountContacts(), 3);
    // An index past the last group and an index of -1 both lead to the first group, so no contact
    // is dropped for its group.
    EXPECT_EQ(List().GetGroupNameOfAlias("Annie", false), "One");
    EXPECT_EQ(List().FindContact(1001)->GetAlias(), "ben");
    // An unknown letter is kept as it came, not replaced by a default.
    EXPECT_EQ(List().FindContact(1001)->GetVisibility(), 'X');
    EXPECT_EQ(List().GetGroupNameOfAlias("Cat", false), "One");
    // Position 999: the next upload sends positions.
    EXPECT_TRUE(List().IsModified());
}

TEST_F(ExchangeTest, GroupRecordsWithoutGroupsGiveContacts)
{
    // An index of -1 marks an entry as unused, and the index decides, not the name: "ignored" does
    // not become a group.
    m_Service.SetGroupEntries(kAlice, {{-1, "ignored"}, {-1, ""}});
    m_Service.SetTimestamps(kAlice, 5000, 5000);
    SetServerStamps(5000, 5000);
    ASSERT_TRUE(Download());
    // With no group left, the client makes one of its own, so that contacts have a place to go.
    EXPECT_EQ(m_Controller->GetGroupNames(), std::vector<std::string>{"Contacts"});
}

TEST_F(ExchangeTest, ADownloadOverAListInMemoryKeepsItsContacts)
{
    // Reattaching after another login changed the list: the known users come again.
    Populate({{"Old", {"user0", "user1"}}});
    // Held across the download to show that the record is reused: the comparison below is by
    // pointer, so a new record for user 1000 would fail.
    const ContactPtr known = List().FindContact(1000);
    ServeList({"Friends"}, ServerContacts(3));
    ASSERT_TRUE(Download());
    EXPECT_EQ(m_Parent.Count(EVT_CONTACT_LIST_FETCH_FAILED), 0);
    EXPECT_EQ(List().FindContact(1000), known);
    EXPECT_EQ(m_Controller->GetGroupNames(), std::vector<std::string>{"Friends"});
    EXPECT_FALSE(List().HasGroup("Old"));
    // user0 and user1 were in memory and came again, user2 is new: three, with no doubles.
    EXPECT_EQ(List().CountContacts(), 3);
    EXPECT_TRUE(m_View.InLine());
}

TEST_F(ExchangeTest, AListCutShortIsKeptButNeverUploaded)
{
    std::vector<std::pair<wxString, wxString>> logged;
    m_Account->SetEventLogPoster([&](CClientCore&, CContact*, const wxString& event, const wxString& detail) {
        logged.emplace_back(event, detail);
    });
    ServeList({"Friends"}, ServerContacts(205));
    ASSERT_TRUE(Download());
    EXPECT_EQ(m_Parent.Count(EVT_ONLINE_CONTACTS_DONE), 1);
    // The client's limit of 200 applies, and the five contacts over it are left out without
    // failing the download.
    EXPECT_EQ(List().CountContacts(), 200);
    EXPECT_TRUE(List().IsCutShort());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, "Contact list cut short");
    // The user gets the same text that went to the event log.
    EXPECT_TRUE(m_Parent.HasText(logged[0].second.utf8_string()));

    // An edit and the log-off upload send nothing: the five the client could not hold stay.
    ASSERT_TRUE(m_Controller->RemoveContact("User 3"));
    CEventRecorder sink;
    const int puts = m_Server.CountHeaders(REQ_CONTACT_GROUPS_PUT);
    m_Controller->UploadContactList(&sink, true, true);
    // The sink is told that the upload is done although nothing was sent; a caller waiting for
    // that event at log-off would otherwise wait for ever.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return sink.Count(EVT_CONTACT_LIST_UPLOADED) > 0; }));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_GROUPS_PUT), puts);
    EXPECT_EQ(m_Service.GetContacts(kAlice).size(), 205u);

    // The saved copy makes the next login download again, and still serves a detached one.
    m_Controller->StampLocalChanges(true);
    // A stamp of 1 is older than the server's 5000, which makes the next fetch a download.
    EXPECT_EQ(m_Config->ReadLong("/alice/ContactListTimestamp", 0), 1);
    EXPECT_TRUE(m_Config->HasGroup("/alice/Contact List/10"));
}

TEST_F(ExchangeTest, BrokenOffDownloadsFailAndLeaveTheStoredCopy)
{
    const struct Case
    {
        std::int32_t Code;
        // How many answers the server gives before it closes the connection; 0 closes before the
        // first.
        int Replies;
    } kCases[] = {
        {REQ_CONTACT_GROUPS_GET, 0},
        {REQ_CONTACT_LIST_GET, 0},
        {REQ_CONTACT_LIST_GET, 2}, // the count and one page of three
    };
    for (const Case& c : kCases) {
        // Code and replies are joined into one number, so the two contact list cases can be told
        // apart in a failure.
        SCOPED_TRACE(c.Code * 10 + c.Replies);
        m_Config->DeleteAll();
        MakeAccount(false);
        Store(4000, 4000, true);
        List().SetListTimestamp(4000); // as if the stored copy had been loaded before
        List().SetGroupsTimestamp(4000);
        ServeList({"Friends"}, ServerContacts(25));
        m_Service.ClearFaults();
        m_Service.SetFault(c.Code, ExchangeFault{0, 0, c.Replies, false, std::nullopt, 0});
        ASSERT_TRUE(Download());
        EXPECT_EQ(m_Parent.Count(EVT_CONTACT_LIST_FETCH_FAILED), 1);
        // Whatever the broken download left in memory, saving it keeps the stored groups.
        EXPECT_EQ(List().GetListTimestamp(), 0);
        wxConfigBase* node = m_Account->GetUserConfig();
        // Saving reports success although the stored groups are left as they were.
        EXPECT_TRUE(m_Controller->SaveContactList(*node));
        // Saving works on the shared configuration object, so its path is set back before the
        // absolute reads.
        node->SetPath("/");
        EXPECT_EQ(m_Config->Read("/alice/Contact List/10/GroupName", ""), "Stored");
        EXPECT_EQ(m_Config->ReadLong("/alice/Contact List/10/100/UserID", 0), 4000);
    }
}

// The server holds 12 contacts, one full page and two more. A count of -1 is treated as an empty
// list. A count of 5 calls for one page, and its ten records are all taken. The huge count can
// never be met and has to end as a failure.
TEST_F(ExchangeTest, OddCountsNeverHang)
{
    const struct Case
    {
        const char* Name;
        std::int32_t Count;
        bool Fails;
        int Contacts;
    } kCases[] = {
        {"count -1", -1, false, 0},
        {"count below the contacts sent", 5, false, 10}, // the first page is taken whole
        {"huge count", 0x7FFFFFFF, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Config->DeleteAll();
        MakeAccount(false);
        ServeList({"Friends"}, ServerContacts(12));
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_CONTACT_LIST_GET, ExchangeFault{0, 0, -1, false, c.Count, 0});
        // This is the check against hanging: Download returns true once the fetch has ended,
        // whether well or badly.
        ASSERT_TRUE(Download());
        EXPECT_EQ(m_Parent.Count(EVT_CONTACT_LIST_FETCH_FAILED), c.Fails ? 1 : 0);
        if (!c.Fails) {
            EXPECT_EQ(List().CountContacts(), c.Contacts);
        }
    }
}

TEST_F(ExchangeTest, RecordsSplitAcrossWritesAreAwaitedWhole)
{
    ServeList({"Friends"}, ServerContacts(12));
    // One contact is online and one away, so both kinds of presence record go through the split
    // writes.
    for (const auto& [friendId, away] : std::vector<std::pair<std::int32_t, bool>>{{1000, false}, {1001, true}})
        Online(friendId, away);
    // The fourth value makes the service send its records in parts. All three exchanges are
    // covered, since each has its own record layout; reading before a record is whole would shift
    // the fields after it.
    for (std::int32_t code : {REQ_CONTACT_GROUPS_GET, REQ_CONTACT_LIST_GET, REQ_ONLINE_CONTACTS_GET})
        m_Service.SetFault(code, ExchangeFault{0, 0, -1, true, std::nullopt, 0});
    ASSERT_TRUE(Download());
    EXPECT_EQ(m_Parent.Count(EVT_ONLINE_CONTACTS_DONE), 1);
    EXPECT_EQ(List().CountContacts(), 12);
    EXPECT_TRUE(List().FindContact(1000)->IsOnline());
    EXPECT_TRUE(List().FindContact(1001)->IsAway());
}

// A page is 640 bytes, ten entries of 64. The list ends at the first page with unused entries, so
// a multiple of ten needs an extra page: 20 contacts take 20 / 10 + 1 = 3 pages, the last with 10
// unused; 13 take 2 pages with 7 unused; an empty list still takes one.
TEST_F(ExchangeTest, UploadsWritePagesOfTenEndingWithUnusedEntries)
{
    const struct Case
    {
        int Contacts;
        std::size_t Pages;
        std::size_t UnusedInLastPage;
    } kCases[] = {{20, 3, 10}, {0, 1, 10}, {13, 2, 7}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Contacts);
        MakeAccount(false);
        std::vector<std::string> names;
        for (int i = 0; i < c.Contacts; ++i)
            names.push_back("c" + std::to_string(i));
        // The first four go to A, the rest to B. The min keeps both ranges valid when there are no
        // contacts at all.
        Populate({{"A", std::vector<std::string>(names.begin(), names.begin() + std::min(c.Contacts, 4))},
                  {"B", std::vector<std::string>(names.begin() + std::min(c.Contacts, 4), names.end())}});
        // The own and the system contact are put into the list so that the checks below can show
        // they are not sent.
        m_Controller->EnsureSystemContacts();
        // The service keeps the writes of earlier cases, so the new upload is the one after them.
        const std::size_t before = m_Service.GetWrites(REQ_CONTACT_LIST_PUT).size();
        CEventRecorder sink;
        m_Controller->UploadContactList(&sink, true, false);
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return sink.Count(EVT_CONTACT_LIST_UPLOADED) > 0; }));
        // The client can be done before the server has noted what it read, so the test waits for
        // both sides.
        ASSERT_TRUE(WaitForWrites(REQ_CONTACT_LIST_PUT, before + 1));
        EXPECT_TRUE(sink.HasText("Uploading contact list"));
        const auto writes = m_Service.GetWrites(REQ_CONTACT_LIST_PUT);
        ASSERT_EQ(writes.size(), before + 1);
        const std::vector<std::uint8_t>& pages = writes.back();
        ASSERT_EQ(pages.size(), 640 * c.Pages);
        std::size_t unused = 0;
        // An entry begins with the contact's position, and -1 there marks it as unused. Only the
        // last page is searched.
        for (std::size_t k = 0; k < 10; ++k)
            unused += IntAt(pages, 640 * (c.Pages - 1) + 64 * k) == -1 ? 1 : 0;
        EXPECT_EQ(unused, c.UnusedInLastPage);
        // Positions count within each group; group indexes follow the list.
        if (c.Contacts == 20) {
            EXPECT_EQ(IntAt(pages, 64 * 3), 3);     // fourth contact: position 3 in A
            EXPECT_EQ(IntAt(pages, 64 * 4), 0);     // fifth: first in B
            EXPECT_EQ(IntAt(pages, 64 * 4 + 4), 1);
        }
        // Never the own or the system contact; the server now holds exactly the list.
        const std::vector<ServerContact> held = m_Service.GetContacts(kAlice);
        EXPECT_EQ(held.size(), static_cast<std::size_t>(c.Contacts));
        for (const ServerContact& contact : held)
            EXPECT_TRUE(contact.UserId != kAlice && contact.UserId != 5);
        // The client takes over the stamps the server gave to this upload. Otherwise the next
        // login would find the server newer and download the list just sent.
        EXPECT_EQ(List().GetListTimestamp(), m_Service.GetTimestamps(kAlice).first);
        EXPECT_EQ(List().GetGroupsTimestamp(), m_Service.GetTimestamps(kAlice).second);
        EXPECT_FALSE(List().IsModified());
        // The group record went first: A and B, then zeros.
        const std::vector<std::uint8_t> groups = m_Service.GetWrites(REQ_CONTACT_GROUPS_PUT).back();
        // A group record is 36 bytes, the index and then the name: B is the second, so its index
        // is at 36 and its name at 40. The third begins at 72 and is empty.
        EXPECT_EQ(IntAt(groups, 36), 1);
        EXPECT_EQ(TestSupport::CTestContactService::GetText(&groups[40], 32), "B");
        EXPECT_EQ(IntAt(groups, 72), 0);
    }
}

TEST_F(ExchangeTest, NothingToUploadWhenTheServerIsCurrent)
{
    Populate({{"A", {"a"}}});
    List().ClearModified();
    SetServerStamps(5000, 5000);
    // Both stamps equal the server's and the change flag is clear, so there is no reason to send.
    // The sink must still hear that the upload is over.
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(5000);
    CEventRecorder sink;
    m_Controller->UploadContactList(&sink, false, false);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return sink.Count(EVT_CONTACT_LIST_UPLOADED) > 0; }));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_GROUPS_PUT), 0);
}

TEST_F(ExchangeTest, AFailedUploadDatesAndSavesTheLocalChanges)
{
    // The offset makes the two clocks differ, so the stamp saved below shows which one was used.
    m_Account->SetServerTimeOffset(100);
    Populate({{"A", {"a"}}});
    const struct Case
    {
        std::int32_t Code;
    } kCases[] = {{REQ_CONTACT_GROUPS_PUT}, {REQ_CONTACT_LIST_PUT}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Code);
        // Set again in each turn, because a failed upload clears the flag once the changes are
        // saved.
        List().SetModified();
        m_Service.ClearFaults();
        m_Service.SetFault(c.Code, ExchangeFault{0, 0, 0, false, std::nullopt, 0});
        // The clock moves on for each case, so a stamp left over from the first cannot pass for
        // the second.
        m_Clock.m_Now += 1000;
        CEventRecorder sink;
        m_Controller->UploadContactList(&sink, false, false);
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return sink.Count(EVT_CONTACT_LIST_UPLOAD_FAILED) > 0; }));
        EXPECT_EQ(sink.Count(EVT_CONTACT_LIST_UPLOADED), 0);
        // The stamp is the local time less the offset, that is, the server's time. It can then be
        // compared at the next login, where a newer stored copy is uploaded. This is why the flag
        // may be cleared although the server has nothing yet.
        EXPECT_EQ(m_Config->ReadLong("/alice/ContactListTimestamp", 0), m_Clock.m_Now - 100);
        EXPECT_FALSE(List().IsModified());
    }
}

TEST_F(ExchangeTest, RequestsThatCannotStartCountAsLost)
{
    // The resolver has to fail before the account is made, as the line after it relies on the new
    // account having no server address.
    m_Environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
    MakeAccount(false);
    ASSERT_FALSE(m_Account->IsServerResolved());
    // The failure is told in both ways, by the return value and by the event, so a caller that
    // only waits for events is not left waiting.
    EXPECT_FALSE(m_Controller->FetchContactList());
    EXPECT_TRUE(WaitFor(EVT_CONTACT_LIST_FETCH_FAILED));

    Populate({{"A", {"a"}}});
    CEventRecorder sink;
    m_Controller->UploadContactList(&sink, true, false);
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return sink.Count(EVT_CONTACT_LIST_UPLOAD_FAILED) > 0; }));

    m_Controller->RequestOnlineContacts(true);
    EXPECT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_APPLIED));
    // A forced refresh that could not start must not stay pending.
    EXPECT_FALSE(m_Account->IsForcedOnlineRefresh());

    EXPECT_FALSE(m_Controller->RequestContactRemoval(List().FindContact(1000)));
    EXPECT_TRUE(m_View.m_Enabled);
    ASSERT_EQ(m_View.m_Errors.size(), 1u);
    EXPECT_EQ(m_View.m_Errors[0].first, "Error: Could Not Remove Contact");
    // An empty second argument asks the server to remove the group with its contacts, so it fails
    // here like the other requests.
    EXPECT_FALSE(m_Controller->RemoveGroup("A", ""));
    EXPECT_TRUE(m_View.m_Enabled);
    // The text arrives through the event loop, which has to turn first.
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return m_Parent.HasText("Group removal failed"); }));
}

// The first request opens the interval. At 11 seconds the plain request is answered with the event
// alone; the forced one goes out regardless and starts the interval anew. Twelve seconds later the
// plain one is sent again, so exactly 12 is long enough. That makes three requests for four
// events.
TEST_F(ExchangeTest, PresenceIsNotAskedAgainWithinTwelveSeconds)
{
    m_Controller->RequestOnlineContacts(false);
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE));
    m_Clock.m_Now += 11;
    m_Controller->RequestOnlineContacts(false);
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE, 2));
    EXPECT_EQ(m_Server.CountHeaders(REQ_ONLINE_CONTACTS_GET), 1);
    m_Controller->RequestOnlineContacts(true);
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE, 3));
    m_Clock.m_Now += 12;
    m_Controller->RequestOnlineContacts(false);
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE, 4));
    EXPECT_EQ(m_Server.CountHeaders(REQ_ONLINE_CONTACTS_GET), 3);
}

TEST_F(ExchangeTest, FifteenPresencesComeInTwoPages)
{
    ServeList({"Friends"}, ServerContacts(16));
    ASSERT_TRUE(Download());
    // Presence is set only after the download, so the contacts are still offline in the client and
    // the refresh has 15 of them to report. User 1015 is left offline.
    for (std::int32_t id = 1000; id < 1015; ++id)
        Online(id, id == 1003);
    m_Account->SetServerTimeOffset(50);
    m_Hooks.PresenceChanged.clear();
    // Forced, because the clock has not moved since the download's own presence fetch and a plain
    // request would send nothing.
    m_Controller->RequestOnlineContacts(true);
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE, 2));
    ASSERT_TRUE(WaitForWrites(REQ_ONLINE_CONTACTS_GET, 2));
    // Answers: the count's lowest byte, then the first byte of each page.
    EXPECT_EQ(m_Service.GetWrites(REQ_ONLINE_CONTACTS_GET).back(), (std::vector<std::uint8_t>{15, 1, 1}));
    EXPECT_EQ(m_Hooks.PresenceChanged.size(), 15u);
    EXPECT_TRUE(List().FindContact(1014)->IsOnline());
    EXPECT_FALSE(List().FindContact(1015)->IsOnline());
    // Times were moved to the local clock.
    EXPECT_EQ(List().FindContact(1000)->GetOnlineTime(), 900050);
    EXPECT_EQ(List().FindContact(1003)->GetAwayTime(), 950050);
    EXPECT_TRUE(m_View.InLine());
    EXPECT_FALSE(m_Account->IsForcedOnlineRefresh());
}

TEST_F(ExchangeTest, ARefreshAnnouncesOnlyThePresenceThatChanged)
{
    ServeList({"Friends"}, ServerContacts(3));
    Online(1000);
    Online(1001);
    // The download's own presence fetch: both came online.
    ASSERT_TRUE(Download());
    ASSERT_EQ(m_Parent.Count(EVT_ONLINE_CONTACTS_DONE), 1);
    // Going from offline to online counts as a change, so both are announced. The third contact is
    // offline and appears nowhere.
    EXPECT_EQ(m_Hooks.PresenceAnnounced, (std::vector<std::int32_t>{1000, 1001}));

    // The same again (the push channel came back): every contact shown anew, none announced;
    // then one goes away, and only that one is.
    m_Hooks.PresenceChanged.clear();
    // Both records are cleared, so that what follows shows this refresh alone. The hooks differ:
    // one is called for each contact shown anew, the other only when its presence is different
    // from before.
    m_Hooks.PresenceAnnounced.clear();
    m_Controller->RequestOnlineContacts(true);
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE, 2));
    EXPECT_EQ(m_Hooks.PresenceChanged, (std::vector<std::int32_t>{1000, 1001}));
    EXPECT_TRUE(m_Hooks.PresenceAnnounced.empty());
    // Going from online to away is a change too, though the contact stays online.
    Online(1001, true);
    m_Controller->RequestOnlineContacts(true);
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE, 3));
    EXPECT_EQ(m_Hooks.PresenceAnnounced, std::vector<std::int32_t>{1001});
}

TEST_F(ExchangeTest, ThePresenceRefreshBringsTheOwnAndSystemContactsBack)
{
    ServeList({"Friends"}, ServerContacts(2));
    ASSERT_TRUE(Download());
    // A contact in the hidden group stands for what piles up during a session.
    ASSERT_TRUE(List().AddContact("stranger", 7000, CContactList::HiddenGroupName, "", true, 0, 0, false, 'D', 'D', -1, 0));
    m_Controller->RequestOnlineContacts(true);
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE, 2));
    // The refresh clears out the hidden contact. The own and the system contact are temporary as
    // well and have to be there afterwards, or later lookups of them would find nothing.
    EXPECT_EQ(List().FindContact(7000), nullptr);
    EXPECT_TRUE(List().FindContact(kAlice));
    EXPECT_TRUE(List().FindContact(5));
}

TEST_F(ExchangeTest, ALostPresenceDownloadIsReported)
{
    ServeList({"Friends"}, ServerContacts(12));
    for (std::int32_t id = 1000; id < 1012; ++id)
        Online(id);
    // Two answers are the count and the first page of ten; the connection closes before the last
    // two contacts.
    m_Service.SetFault(REQ_ONLINE_CONTACTS_GET, ExchangeFault{0, 0, 2, false, std::nullopt, 0});
    ASSERT_TRUE(Download());
    // The loss ends in its own event. The first page may have been taken in, but the download must
    // not be reported as done.
    EXPECT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_APPLIED));
    EXPECT_EQ(m_Parent.Count(EVT_ONLINE_CONTACTS_DONE), 0);
}

TEST_F(ExchangeTest, TheTreeIsDrawnOnceWhenADownloadedListIsWhole)
{
    // Records arrive page by page, contacts and then presence: the tree is held from the emptied
    // list until the presence download ends, however that ends, and drawn once then.
    enum class EStart
    {
        Download,      // the fetch of a list newer on the server
        Presence,      // the online contacts alone, asked again
        PresenceTooSoon // asked again within the interval: nothing is downloaded
    };
    const struct Case
    {
        const char* Name;
        EStart Start;
        std::int32_t FaultCode; // 0: none
        int Replies;            // of the faulty exchange before it closes
        // The calls expected at the view: true holds the tree, false lets it go. Empty means that
        // it is never held, as when the groups are not answered and the old list is not yet
        // emptied.
        std::vector<bool> Holds;
    } kCases[] = {
        {"a download", EStart::Download, 0, -1, {true, false}},
        {"cut off in the contacts", EStart::Download, REQ_CONTACT_LIST_GET, 2, {true, false}},
        {"cut off in the presence", EStart::Download, REQ_ONLINE_CONTACTS_GET, 2, {true, false}},
        {"groups never answered", EStart::Download, REQ_CONTACT_GROUPS_GET, 0, {}},
        {"online contacts again", EStart::Presence, 0, -1, {true, false}},
        {"online contacts within the interval", EStart::PresenceTooSoon, 0, -1, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Config->DeleteAll();
        MakeAccount(false);
        ServeList({"Friends", "Work"}, ServerContacts(25));
        for (std::int32_t id = 1000; id < 1020; ++id)
            Online(id, id % 3 == 0);
        m_Service.ClearFaults();
        // The presence cases need a list to work on, so one is downloaded first and its hold calls
        // are forgotten.
        if (c.Start != EStart::Download) {
            ASSERT_TRUE(Download());
            ASSERT_TRUE(WaitIdle());
            m_View.m_HoldCalls.clear();
            // 20 seconds is past the interval of 12, 1 second is within it.
            m_Clock.m_Now += c.Start == EStart::Presence ? 20 : 1;
        }
        // Set only now, so that the fault cannot strike the preparing download.
        if (c.FaultCode)
            m_Service.SetFault(c.FaultCode, ExchangeFault{0, 0, c.Replies, false, std::nullopt, 0});
        m_View.m_DrawnChanges = 0;
        m_View.m_HeldChanges = 0;
        if (c.Start == EStart::Download) {
            ASSERT_TRUE(Download());
        } else {
            m_Parent.Clear();
            // Not forced, so that the interval decides whether anything is downloaded.
            m_Controller->RequestOnlineContacts(false);
            ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE));
        }
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_View.m_HoldCalls, c.Holds);
        EXPECT_FALSE(m_View.m_Held);
        if (!c.Holds.empty()) {
            // Changes must have reached the held tree; otherwise the test would pass without any
            // drawing to hold back.
            EXPECT_GT(m_View.m_HeldChanges, 0);
            // A download begins with the list style's rebuild, before anything is asked.
            EXPECT_LE(m_View.m_DrawnChanges, c.Start == EStart::Download ? 1 : 0);
        }
    }
}

TEST_F(ExchangeTest, AHoldOnTheTreeMovesWithTheViewAndEndsWithTheController)
{
    ServeList({"Friends"}, ServerContacts(25));
    // The delay of 60000 ms keeps the contacts exchange open for the whole test, so the tree is
    // held throughout.
    m_Service.SetFault(REQ_CONTACT_LIST_GET, ExchangeFault{0, 0, -1, false, std::nullopt, 60000});
    m_Parent.Clear();
    ASSERT_TRUE(m_Controller->FetchContactList());
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return m_View.m_Held; }));
    CFakeTreeView other;
    // The hold belongs to the controller, not to one view: the old view is released and the new
    // one held. A view left in hold would never be drawn again.
    m_Controller->SetView(&other);
    EXPECT_EQ(m_View.m_HoldCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(other.m_HoldCalls, (std::vector<bool>{true}));
    // The controller must leave the local view before the function ends and the view with it.
    m_Controller->SetView(&m_View);
    EXPECT_EQ(other.m_HoldCalls, (std::vector<bool>{true, false}));
    // Destroyed in the middle of the download, the controller still has to release the view, which
    // outlives it.
    m_Controller.reset();
    EXPECT_EQ(m_View.m_HoldCalls, (std::vector<bool>{true, false, true, false}));
    m_Service.ClearFaults();
    MakeAccount(false);
}

TEST_F(ExchangeTest, RemovalActsOnTheContactAskedAbout)
{
    const struct Case
    {
        const char* Name;
        // The values are the first status, the second status, the number of answers before
        // closing, split writes, a count to announce and a delay in milliseconds.
        ExchangeFault Fault;
        bool Removed;
        int FeatureDisabled;
        std::size_t Failures;
    } kCases[] = {
        {"status 0", {0, 0, -1, false, std::nullopt, 150}, true, 0, 0},
        {"status 5", {5, 0, -1, false, std::nullopt, 0}, false, 1, 0},
        {"other status", {9, 0, -1, false, std::nullopt, 0}, false, 0, 1},
        {"lost", {0, 0, 0, false, std::nullopt, 0}, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        MakeAccount(false);
        // The hooks record across cases, so each case starts with empty ones.
        m_Hooks = CHookRecord();
        Populate({{"A", {"ann", "abe"}}});
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_CONTACT_REMOVE, c.Fault);
        const ContactPtr ann = List().FindContact(1000);
        m_View.m_Selected = ann;
        // True only says that the request went out; the lost case also returns true. The contact
        // is removed when status 0 arrives, and until then the tree is locked.
        ASSERT_TRUE(m_Controller->RequestContactRemoval(ann));
        EXPECT_FALSE(m_View.m_Enabled);
        // The selection moves on before the answer: the answer still means ann.
        m_View.m_Selected = List().FindContact(1001);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(ann->IsTemporary(), c.Removed);
        EXPECT_FALSE(List().FindContact(1001)->IsTemporary());
        EXPECT_EQ(m_Hooks.FeatureDisabled, c.FeatureDisabled);
        // Status 5 is reported as a disabled feature, any other nonzero status as a server
        // failure. A lost connection is neither.
        EXPECT_EQ(m_Hooks.ServerFailures.size(), c.Failures);
        EXPECT_TRUE(m_View.m_Enabled);
        EXPECT_TRUE(m_View.m_Focused);
        // The header carries the id of ann, not of the contact selected later.
        EXPECT_EQ(m_Server.GetHeaders().back().Argument, 1000);
    }
}

TEST_F(ExchangeTest, GroupRemovalSendsItsUsersAndDropsTheGroupWhenConfirmed)
{
    const struct Case
    {
        const char* Name;
        ExchangeFault Fault;
        bool Removed;
        bool FailedText;
    } kCases[] = {
        {"status 0", {0, 0, -1, false, std::nullopt, 0}, true, false},
        {"status 5", {5, 0, -1, false, std::nullopt, 0}, false, false},
        {"lost", {0, 0, 0, false, std::nullopt, 0}, false, true},
    };
    // The index is needed because the service collects the writes of all cases: case i has to wait
    // for write i + 1.
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.Name);
        MakeAccount(false);
        m_Parent.Clear();
        Populate({{"A", {"ann"}}, {"B", {"bea", "bob"}}});
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_GROUP_REMOVE, c.Fault);
        ASSERT_TRUE(m_Controller->RemoveGroup("B", ""));
        EXPECT_FALSE(m_View.m_Enabled);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitForWrites(REQ_GROUP_REMOVE, i + 1));
        EXPECT_TRUE(m_View.m_Enabled);
        // The group and its contacts stay until the server confirms, so a refusal or a loss needs
        // no undoing.
        EXPECT_EQ(!List().HasGroup("B"), c.Removed);
        EXPECT_EQ(List().FindContact(1001)->IsTemporary(), c.Removed);
        // The lost exchange alone leaves this text; status 5 is an answer and is handled through
        // the hook.
        EXPECT_EQ(m_Parent.HasText("Group removal failed"), c.FailedText);
        if (c.Removed) {
            EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:A", "ann"}));
            const std::vector<std::uint8_t> ids = m_Service.GetWrites(REQ_GROUP_REMOVE).back();
            // The ids are sent in a block of fixed size, 800 bytes or 200 ids of four bytes, with
            // zeros after the last one used.
            ASSERT_EQ(ids.size(), 800u);
            EXPECT_EQ(IntAt(ids, 0), 1001);
            EXPECT_EQ(IntAt(ids, 4), 1002);
            EXPECT_EQ(IntAt(ids, 8), 0);
        }
    }
}

TEST_F(ExchangeTest, VisibilityOfOneContact)
{
    const struct Case
    {
        const char* Name;
        char Letter;
        ExchangeFault Fault;
        char Result;
        // Blocking a contact and becoming invisible to it both drop it through the hook; making
        // oneself visible does not.
        std::size_t Dropped;
        std::size_t Errors;
        bool FailedText;
    } kCases[] = {
        {"blocked", 'B', {0, 0, -1, false, std::nullopt, 0}, 'B', 1, 0, false},
        {"always invisible", 'I', {0, 0, -1, false, std::nullopt, 0}, 'I', 1, 0, false},
        {"always visible", 'V', {0, 0, -1, false, std::nullopt, 0}, 'V', 0, 0, false},
        {"status 5", 'B', {5, 0, -1, false, std::nullopt, 0}, 'D', 0, 0, false},
        {"other status", 'B', {7, 0, -1, false, std::nullopt, 0}, 'D', 0, 1, false},
        {"lost", 'B', {0, 0, 0, false, std::nullopt, 0}, 'D', 0, 0, true},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.Name);
        MakeAccount(false);
        m_Hooks = CHookRecord();
        m_Parent.Clear();
        Populate({{"A", {"ann"}}});
        m_Service.SetContacts(kAlice, {{1000, "ann", "ann", 'D', 0, 0}});
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_CONTACT_VISIBILITY_BY_ID, c.Fault);
        const ContactPtr ann = List().FindContact(1000);
        ASSERT_TRUE(m_Controller->ChangeVisibility(ann, c.Letter));
        ASSERT_TRUE(WaitIdle());
        // The letter is sent in all the cases, even the refused and the lost ones, since it does
        // not wait for the status.
        ASSERT_TRUE(WaitForWrites(REQ_CONTACT_VISIBILITY_BY_ID, i + 1));
        // Without status 0 the contact keeps the 'D' it had.
        EXPECT_EQ(ann->GetVisibility(), c.Result);
        EXPECT_EQ(m_Hooks.Dropped.size(), c.Dropped);
        EXPECT_EQ(m_View.m_Errors.size(), c.Errors);
        EXPECT_EQ(m_Parent.HasText("Contact visibility change failed"), c.FailedText);
        EXPECT_TRUE(m_View.m_Enabled);
        EXPECT_EQ(m_Service.GetWrites(REQ_CONTACT_VISIBILITY_BY_ID).back(),
                  std::vector<std::uint8_t>(1, static_cast<std::uint8_t>(c.Letter)));
        // On success the server's copy has changed too and the view was told to update the
        // contact.
        if (c.Result != 'D') {
            EXPECT_EQ(m_Service.GetContacts(kAlice).front().Visibility, c.Result);
            EXPECT_EQ(m_View.m_Updated.back(), ann);
        }
    }
}

TEST_F(ExchangeTest, VisibilityOfAGroup)
{
    const struct Case
    {
        const char* Name;
        ExchangeFault Fault;
        bool Changed;
        // Shows how far the exchange got: nothing before the first status is 0, then a block of
        // 800 bytes, and one last byte only after the second status is 0 as well.
        std::size_t WrittenBytes;
        std::size_t Errors;
    } kCases[] = {
        {"both statuses 0", {0, 0, -1, false, std::nullopt, 0}, true, 801, 0},
        {"first status 5", {5, 0, -1, false, std::nullopt, 0}, false, 0, 0},
        {"second status fails", {0, 3, -1, false, std::nullopt, 0}, false, 800, 1},
        {"lost after the first status", {0, 0, 1, false, std::nullopt, 0}, false, 800, 0},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.Name);
        MakeAccount(false);
        Populate({{"A", {"ann", "abe"}}, {"B", {"bea"}}});
        m_Service.SetContacts(kAlice, {{1000, "ann", "ann", 'D', 0, 0}, {1001, "abe", "abe", 'D', 0, 1}});
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_CONTACT_VISIBILITY_BY_NAME, c.Fault);
        ASSERT_TRUE(m_Controller->ChangeVisibility(m_Controller->GetOrder().FindGroup("A"), 'I'));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitForWrites(REQ_CONTACT_VISIBILITY_BY_NAME, i + 1));
        // The request is about a group, so -1 stands where the removal of one contact sends its
        // id.
        EXPECT_EQ(m_Server.GetHeaders().back().Argument, -1);
        EXPECT_EQ(List().GetGroupVisibility("A") == 'I', c.Changed);
        // The contact of the other group must keep its letter.
        EXPECT_EQ(List().FindContact(1002)->GetVisibility(), 'D');
        EXPECT_EQ(m_Service.GetWrites(REQ_CONTACT_VISIBILITY_BY_NAME).back().size(), c.WrittenBytes);
        EXPECT_EQ(m_View.m_Errors.size(), c.Errors);
        EXPECT_TRUE(m_View.m_Enabled);
        if (c.Changed) {
            // Index 1 is abe: the change has to reach past the group's first contact.
            EXPECT_EQ(m_Service.GetContacts(kAlice)[1].Visibility, 'I');
        }
    }
}

TEST_F(ExchangeTest, DraggingIntoAGroupOfInvisibleContactsAsksForTheirLetter)
{
    Populate({{"A", {"ann"}}, {"Hidden", {"hal", "hue"}}});
    // This changes the model only and sends nothing, so the one request counted below comes from
    // the move.
    List().SetGroupVisibility("Hidden", 'I');
    const ContactPtr ann = List().FindContact(1000);
    ASSERT_TRUE(m_Controller->MoveContact(m_Controller->GetOrder().FindGroup("Hidden"), ann));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_VISIBILITY_BY_ID), 1);
    // The move itself is done at once, while the letter changes when the server has agreed.
    EXPECT_EQ(ann->GetVisibility(), 'I');
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:A", "G:Hidden", "ann", "hal", "hue"}));
}

TEST_F(ExchangeTest, SeveralRequestsRunAtOnceAndTheTreeWaitsForTheLast)
{
    Populate({{"A", {"ann", "abe", "amy"}}});
    // The delays keep the exchanges open side by side: the removal is answered after 300 ms, the
    // visibility change without delay, and so the two that lock the tree end apart.
    m_Service.SetFault(REQ_CONTACT_REMOVE, ExchangeFault{0, 0, -1, false, std::nullopt, 300});
    m_Service.SetFault(REQ_CONTACT_GROUPS_PUT, ExchangeFault{0, 0, -1, false, std::nullopt, 200});
    ASSERT_TRUE(m_Controller->RequestContactRemoval(List().FindContact(1000)));
    ASSERT_TRUE(m_Controller->ChangeVisibility(List().FindContact(1001), 'V'));
    CEventRecorder sink;
    m_Controller->UploadContactList(&sink, true, false);
    m_Controller->RequestOnlineContacts(true); // a pushed refresh during the upload
    // The removal, the visibility change, the upload and the presence refresh, counted before the
    // loop has turned.
    EXPECT_EQ(m_Controller->CountOpenExchanges(), 4);
    // The tree is unlocked exactly when both exchanges that lock it, the removal and the
    // visibility change, are over, wherever the loop stops. The visibility answer comes first, while
    // the held removal still locks the tree (unless a machine too busy to turn the loop within the
    // removal's 300 ms took in both answers at once).
    const ContactPtr removed = List().FindContact(1000);
    const ContactPtr changed = List().FindContact(1001);
    bool wrongLock = false;
    const auto watching = [&](const std::function<bool()>& done) {
        return TestSupport::PumpUntil([&] {
            const bool over = removed->IsTemporary() && changed->GetVisibility() == 'V';
            // Once set, the flag stays set. The check runs each time the loop is looked at,
            // because a tree unlocked too early would look right again at the end.
            wrongLock = wrongLock || m_View.m_Enabled != over;
            return done();
        });
    };
    ASSERT_TRUE(watching([&] { return changed->GetVisibility() == 'V'; }));
    ASSERT_TRUE(watching([&] { return m_Controller->CountOpenExchanges() == 0; }));
    EXPECT_FALSE(wrongLock);
    EXPECT_TRUE(m_View.m_Enabled);
    EXPECT_TRUE(List().FindContact(1000)->IsTemporary());
    EXPECT_EQ(sink.Count(EVT_CONTACT_LIST_UPLOADED), 1);
    EXPECT_EQ(m_Parent.Count(EVT_ONLINE_CONTACTS_DONE), 1);
}

TEST_F(ExchangeTest, AnUploadCutOffByTheControllerStillEnds)
{
    Populate({{"A", {"ann"}}});
    // Two seconds leave time to destroy the controller between the request's arrival and its
    // answer.
    m_Service.SetFault(REQ_CONTACT_GROUPS_PUT, ExchangeFault{0, 0, -1, false, std::nullopt, 2000});
    CEventRecorder sink;
    m_Controller->UploadContactList(&sink, true, false);
    // Cut off while the server holds its answer.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return m_Server.CountHeaders(REQ_CONTACT_GROUPS_PUT) == 1; }));
    m_Controller.reset();
    // The sink is told of the failure although the controller is gone; a log-off waiting for the
    // upload could not go on otherwise.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return sink.Count(EVT_CONTACT_LIST_UPLOAD_FAILED) > 0; }));
    // The request must end with its controller, so that no late answer finds its way to a
    // destroyed object.
    EXPECT_EQ(CountOpenRequests(), 0);
}
