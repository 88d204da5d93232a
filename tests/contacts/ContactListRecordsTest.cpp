// The contact list's server records against the test server's own encoders and decoders: the
// same bytes both ways, padding, texts cut to width - 1, a field full to its width read whole and
// no further, and nothing parsed before the whole record is there.
#include "contacts/ContactListRecords.h"
#include "session/ServerSession.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::CTestContactService;
using TestSupport::CTestServer;
using TestSupport::ServerContact;
using TestSupport::ServerDirectory;
using TestSupport::ServerGroup;
using TestSupport::ServerPresence;

namespace {

// A parser must wait for the whole record: one byte short gives nothing, also with no bytes.
template <class Record>
void ExpectWaitsForWholeRecord(const std::vector<std::uint8_t>& bytes)
{
    // The size check comes first because the next line subtracts one from it; on an empty vector
    // that would wrap around to a huge length. A failed ASSERT leaves this helper only, so the
    // calling test still runs on.
    ASSERT_EQ(bytes.size(), Record::Size);
    EXPECT_FALSE(Record::Parse(bytes.data(), bytes.size() - 1));
    EXPECT_FALSE(Record::Parse(nullptr, 0));
    EXPECT_TRUE(Record::Parse(bytes.data(), bytes.size()));
}

// A field of exactly its width with no zero byte: read whole, and the byte after it (a number)
// does not leak into the text.
std::string FullWidth(std::size_t width, char fill = 'x')
{
    return std::string(width, fill);
}

} // namespace

TEST(ContactListRecords, GroupRecordMatchesServerEncodingBothWays)
{
    // The three entries are a named group with id 0, an entry marked -1 with no name, and a name
    // of 31 letters, the longest that fits a 32-byte field with its closing zero.
    const std::vector<ServerGroup> entries = {{0, "Friends"}, {-1, ""}, {7, std::string(31, 'g')}};
    const std::vector<std::uint8_t> bytes = CTestContactService::EncodeGroupRecord(entries);
    ExpectWaitsForWholeRecord<ContactGroupRecord>(bytes);

    // Parse returns an optional, and taking its value without a test relies on the helper above
    // having just seen a full buffer accepted.
    const ContactGroupRecord record = *ContactGroupRecord::Parse(bytes.data(), bytes.size());
    EXPECT_EQ(record.m_Entries[0], (ContactGroupEntry{0, "Friends"}));
    EXPECT_EQ(record.m_Entries[1].m_GroupId, -1);
    EXPECT_EQ(record.m_Entries[2], (ContactGroupEntry{7, std::string(31, 'g')}));
    // Entries 3 to 14 were not given to the encoder, yet they come back as -1. The server marks an
    // unused entry that way, while the client's own upload leaves zeroes there, as the next test
    // shows.
    for (std::size_t k = 3; k < ContactGroupRecord::EntryCount; ++k)
        EXPECT_EQ(record.m_Entries[k].m_GroupId, -1) << k;
    // Entries with id -1 give no name, so the fifteen entries shrink to two names and a position
    // in this list is not an entry number.
    EXPECT_EQ(record.GetGroupNames(), (std::vector<std::string>{"Friends", std::string(31, 'g')}));
    // Comparing every byte also covers the unused entries and the padding: their -1 ids must
    // survive a parse followed by a write.
    EXPECT_EQ(record.Write(), bytes);
}

// A group's id is its position in the list of names. An empty name keeps its position but gets id
// -1, so "C" is written with id 2 and does not move up to 1.
TEST(ContactListRecords, GroupUploadNumbersGroupsAndZeroFillsTheRest)
{
    const std::vector<std::uint8_t> bytes = ContactGroupRecord::FromGroupNames({"A", "", "C"}).Write();
    // 15 entries of 36 bytes make 540: each is an int32 id followed by a 32-byte name.
    ASSERT_EQ(bytes.size(), 540u);
    const struct Case
    {
        // Entries 3 and 14 are the first and the last one behind the given names, so they stand
        // for the zero-filled rest.
        std::size_t Entry;
        std::int32_t Id;
        std::string Name;
    } kCases[] = {{0, 0, "A"}, {1, -1, ""}, {2, 2, "C"}, {3, 0, ""}, {14, 0, ""}};
    for (const Case& c : kCases) {
        // Entry 2 begins at byte 36 * 2 = 72, so its id is read from 72 and its name from 76.
        EXPECT_EQ(CTestServer::GetInt32(&bytes[36 * c.Entry]), c.Id) << c.Entry;
        EXPECT_EQ(CTestContactService::GetText(&bytes[36 * c.Entry + 4], 32), c.Name) << c.Entry;
    }
    // A sixteenth name has no entry.
    std::vector<std::string> sixteen(16, "g");
    // The surplus name is dropped without an error, so a caller that needs to know about it has to
    // count the names beforehand.
    EXPECT_EQ(ContactGroupRecord::FromGroupNames(sixteen).GetGroupNames().size(), 15u);
}

TEST(ContactListRecords, ContactPageMatchesServerEncodingBothWays)
{
    // The server's struct and the client's list the same values in a different order: {101, "bob",
    // "Bobby", 'V', 2, 999} here is {999, 2, 101, "bob", "Bobby", 'V'} below. The second contact's
    // texts are one byte too long to keep their closing zero, and the third has a negative user
    // id, which must keep its sign.
    const std::vector<ServerContact> entries = {
        {101, "bob", "Bobby", 'V', 2, 999},
        {102, FullWidth(16), FullWidth(32), 'Q', 0, 0},
        {-4, "ghost", "", 'D', 1, 3},
    };
    const std::vector<std::uint8_t> bytes = CTestContactService::EncodeContactPage(entries);
    ExpectWaitsForWholeRecord<ContactPage>(bytes);

    const ContactPage page = *ContactPage::Parse(bytes.data(), bytes.size());
    EXPECT_EQ(page.m_Entries[0], (ContactPageEntry{999, 2, 101, "bob", "Bobby", 'V'}));
    // The server's encoder keeps width - 1 bytes; the reader stops at the zero byte.
    EXPECT_EQ(page.m_Entries[1], (ContactPageEntry{0, 0, 102, FullWidth(15), FullWidth(31), 'Q'}));
    EXPECT_EQ(page.m_Entries[2].m_UserId, -4);
    // Entry 9 was not given to the encoder and must equal a default entry, so an unused place on
    // the page needs no special case in the reader.
    EXPECT_EQ(page.m_Entries[9], ContactPageEntry());
    EXPECT_EQ(page.Write(), bytes);
}

TEST(ContactListRecords, TextsFullToTheirWidthAreReadWholeAndNoFurther)
{
    // Hand-made bytes: the username field (12..27) full of letters, followed by an alias
    // starting with other letters; the reader must not run on into the alias.
    std::vector<std::uint8_t> bytes(640, 0);
    // All sixteen bytes are set, so no zero ends the name and only the field's width can stop the
    // reader. Running on would give "uuu..." followed by the alias's "aaa...".
    for (std::size_t i = 12; i < 28; ++i)
        bytes[i] = 'u';
    for (std::size_t i = 28; i < 60; ++i)
        bytes[i] = 'a';
    // The visibility letter sits directly behind the alias, so an alias read too far would end in
    // "B".
    bytes[60] = 'B';
    const ContactPage page = *ContactPage::Parse(bytes.data(), bytes.size());
    EXPECT_EQ(page.m_Entries[0].m_Username, FullWidth(16, 'u'));
    EXPECT_EQ(page.m_Entries[0].m_Alias, FullWidth(32, 'a'));
    EXPECT_EQ(page.m_Entries[0].m_Visibility, 'B');

    // Written back, each keeps width - 1 bytes and a zero.
    const std::vector<std::uint8_t> written = page.Write();
    // Reading and writing differ on purpose for a full field: 16 letters are read, but only 15 go
    // out again, because the writer reserves the last byte for the zero. Such a record therefore
    // does not survive a round trip unchanged.
    EXPECT_EQ(CTestContactService::GetText(&written[12], 16), FullWidth(15, 'u'));
    EXPECT_EQ(written[27], 0);
    EXPECT_EQ(CTestContactService::GetText(&written[28], 32), FullWidth(31, 'a'));
    EXPECT_EQ(written[59], 0);
}

TEST(ContactListRecords, WrittenTextsNeverSplitACharacter)
{
    // 15 bytes of a 16-byte field: "ü" is two bytes and would end on byte 16.
    ContactPageEntry entry;
    // 14 letters and the two bytes of "ü" make 16, one more than the 15 that fit. A plain cut
    // would keep the lone lead byte 0xC3, which is invalid UTF-8, so the writer drops the whole
    // character and 14 bytes remain.
    entry.m_Username = std::string(14, 'a') + "\xC3\xBC";
    ContactPage page;
    page.m_Entries[0] = entry;
    const std::vector<std::uint8_t> bytes = page.Write();
    EXPECT_EQ(CTestContactService::GetText(&bytes[12], 16), std::string(14, 'a'));
}

TEST(ContactListRecords, PresencePageHoldsTenServerRecords)
{
    ServerPresence away;
    away.Online = true;
    away.Away = true;
    away.OnlineSince = 1000;
    away.AwaySince = 2000;
    // The first octet is in the lowest byte: 0x7F is 127, so the number stands for 127.0.0.1.
    away.Address = 0x0100007F;
    std::vector<std::uint8_t> bytes(720, 0);
    const std::vector<std::uint8_t> record = CTestContactService::EncodePresence(101, 202, away);
    // The page is ten records of 72 bytes, 720 in all. Putting the record at index 3 (bytes 216 to
    // 287) shows that the parser steps by the right record size, which index 0 would not.
    std::copy(record.begin(), record.end(), bytes.begin() + 72 * 3);
    ExpectWaitsForWholeRecord<PresencePage>(bytes);

    const PresencePage page = *PresencePage::Parse(bytes.data(), bytes.size());
    const ServerNotice& notice = page.m_Records[3];
    // The kind comes from the record itself and not from its place on the page; that both are 3
    // here is a coincidence.
    EXPECT_EQ(notice.m_Kind, 3);
    EXPECT_EQ(notice.m_AccountId, 101);
    EXPECT_EQ(notice.m_ContactId, 202);
    EXPECT_EQ(notice.m_OnlineSince, 1000);
    EXPECT_EQ(notice.m_AwaySince, 2000);
    EXPECT_EQ(notice.m_Address, 0x0100007Fu);
    // An all-zero record is not refused but comes back with contact id 0, so a user of the page
    // has to tell the empty places by that.
    EXPECT_EQ(page.m_Records[0].m_ContactId, 0);
    EXPECT_EQ(page.Write(), bytes);
}

TEST(ContactListRecords, UserIdListFillsFromTheFrontAndStopsAtTwoHundred)
{
    // Five ids more than the 200 places are given, to show that the surplus at the end is dropped
    // and the front is kept.
    UserIdList list;
    for (std::int32_t id = 1; id <= 205; ++id)
        list.m_UserIds.push_back(id);
    const std::vector<std::uint8_t> bytes = list.Write();
    ExpectWaitsForWholeRecord<UserIdList>(bytes);
    EXPECT_EQ(CTestServer::GetInt32(&bytes[0]), 1);
    // Byte 796 is the last place, 199 * 4, and it holds id 200; ids 201 to 205 are not written.
    EXPECT_EQ(CTestServer::GetInt32(&bytes[796]), 200);
    EXPECT_EQ(UserIdList::Parse(bytes.data(), bytes.size())->m_UserIds.size(), 200u);

    UserIdList three;
    three.m_UserIds = {7, 8, 9};
    const std::vector<std::uint8_t> short_ = three.Write();
    EXPECT_EQ(CTestServer::GetInt32(&short_[8]), 9);
    // The fourth place, byte 12, holds 0, which marks it as unused. Parsing leaves such places
    // out, so the three ids come back as a list of three and not of 200.
    EXPECT_EQ(CTestServer::GetInt32(&short_[12]), 0);
    EXPECT_EQ(UserIdList::Parse(short_.data(), short_.size())->m_UserIds, three.m_UserIds);
}

// The request is 28 bytes: the name in 0 to 15, the member count at 16, the group index at 20, one
// letter at 24 and three zero bytes to fill up.
TEST(ContactListRecords, AddContactRequestLayout)
{
    AddContactRequest request;
    request.m_Username = "averyveryverylongname"; // 21 characters: 15 go out
    request.m_MemberCount = -1;
    request.m_GroupIndex = 3;
    const std::vector<std::uint8_t> bytes = request.Write();
    ExpectWaitsForWholeRecord<AddContactRequest>(bytes);
    EXPECT_EQ(CTestContactService::GetText(bytes.data(), 16), "averyveryverylo");
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(CTestServer::GetInt32(&bytes[16]), -1);
    EXPECT_EQ(CTestServer::GetInt32(&bytes[20]), 3);
    // The test never sets this letter, so 'D' is what a request carries unless told otherwise.
    EXPECT_EQ(bytes[24], 'D');
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 25, bytes.end()), std::vector<std::uint8_t>(3, 0));
}

TEST(ContactListRecords, UserLookupRecordMatchesServerEncoding)
{
    const std::vector<std::uint8_t> bytes = CTestContactService::EncodeUserLookup(202, "Bob");
    ExpectWaitsForWholeRecord<UserLookupRecord>(bytes);
    const UserLookupRecord record = *UserLookupRecord::Parse(bytes.data(), bytes.size());
    EXPECT_EQ(record.m_UserId, 202);
    EXPECT_EQ(record.m_Username, "Bob");
    EXPECT_EQ(record.Write(), bytes);

    // A name filling all 52 bytes stops at the end of the record.
    std::vector<std::uint8_t> full(64, 'n');
    // The number goes into bytes 8 to 11, directly in front of the name, which fills 12 to 63.
    // With no zero in those 52 bytes, a reader looking only for a zero would run past the end of
    // the buffer.
    CTestServer::PutInt32(full, 8, 5);
    EXPECT_EQ(UserLookupRecord::Parse(full.data(), full.size())->m_Username, FullWidth(52, 'n'));
}

TEST(ContactListRecords, DirectoryRecordsMatchServerEncoding)
{
    ServerDirectory directory;
    // Each field gets a text of its own, so two fields swapped by the encoder or the parser would
    // show.
    for (std::size_t field = 0; field < directory.size(); ++field)
        directory[field] = "f" + std::to_string(field);
    directory[9] = FullWidth(12, 'z'); // the 10-byte zip code keeps 9

    const std::vector<std::uint8_t> info = CTestContactService::EncodeDirectoryInfo(directory);
    ExpectWaitsForWholeRecord<DirectoryInfoRecord>(info);
    const DirectoryInfoRecord record = *DirectoryInfoRecord::Parse(info.data(), info.size());
    for (std::size_t field = 0; field < directory.size(); ++field) {
        const std::string expected = field == 9 ? FullWidth(9, 'z') : directory[field];
        EXPECT_EQ(record.m_Fields[field], expected) << field;
    }
    EXPECT_EQ(record.Write(), info);

    const std::vector<std::uint8_t> user = CTestContactService::EncodeUserDirectory(303, "carol", directory, 123456);
    ExpectWaitsForWholeRecord<UserDirectoryRecord>(user);
    const UserDirectoryRecord found = *UserDirectoryRecord::Parse(user.data(), user.size());
    EXPECT_EQ(found.m_UserId, 303);
    EXPECT_EQ(found.m_LastLogin, 123456);
    // The user record has its own field order, so the texts tell which directory field landed
    // where: City must hold "f7", directory field 7. A mistake in the order of EField would show
    // up here.
    const struct Case
    {
        UserDirectoryRecord::EField Field;
        std::string Text;
    } kCases[] = {{UserDirectoryRecord::Username, "carol"}, {UserDirectoryRecord::FullName, "f0"},
                  {UserDirectoryRecord::Nickname, "f1"},   {UserDirectoryRecord::Email, "f2"},
                  {UserDirectoryRecord::City, "f7"},       {UserDirectoryRecord::State, "f8"},
                  {UserDirectoryRecord::Country, "f10"},   {UserDirectoryRecord::Interests, "f13"},
                  {UserDirectoryRecord::Url, "f14"},       {UserDirectoryRecord::Department, "f11"}};
    for (const Case& c : kCases)
        EXPECT_EQ(found.m_Fields[c.Field], c.Text) << c.Field;
    // The table names only some of the fields; the comparison of all bytes covers the rest of the
    // record.
    EXPECT_EQ(found.Write(), user);
}

TEST(ContactListRecords, ExtendedAwayRecordIsReadUpToItsZeroByte)
{
    const std::vector<std::uint8_t> bytes = CTestContactService::EncodeExtendedAway(202, "Gone fishing");
    EXPECT_FALSE(CServerSession::ParseExtendedAwayRecord(bytes.data(), bytes.size() - 1));
    const auto record = CServerSession::ParseExtendedAwayRecord(bytes.data(), bytes.size());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->HasMessage());
    EXPECT_EQ(record->m_Text, "Gone fishing");

    // A record without a message is still a valid record: Parse returns a value, and HasMessage is
    // what says that there is nothing to show.
    const std::vector<std::uint8_t> none = CTestContactService::EncodeExtendedAway(-1, "");
    EXPECT_FALSE(CServerSession::ParseExtendedAwayRecord(none.data(), none.size())->HasMessage());

    // The builder and the parser agree, also on the 2047-byte cut of a text that is too long.
    const std::string longText(3000, 'w');
    // Builder and parser both belong to the session, so this part proves only that they agree with
    // each other; the server's encoder was checked against the parser above.
    const std::vector<std::uint8_t> built = CServerSession::BuildExtendedAwayRecord(101, longText);
    const auto back = CServerSession::ParseExtendedAwayRecord(built.data(), built.size());
    EXPECT_EQ(back->m_UserId, 101);
    EXPECT_EQ(back->m_Text, std::string(2047, 'w'));
}
