// What the three server pages decide without windows: the new-password rules and the meaning of
// the server's answer, the 20-byte password record, the 144-byte offline e-mail record (checked
// against the test server's own decoding and cipher), the numbers a user types, and the Contacts
// page's update exchange, in which every status counts.
#include "core/CryptoKeys.h"
#include "preferences/ContactsPageModel.h"
#include "preferences/OfflineEmailRecord.h"
#include "preferences/PasswordRecord.h"
#include "preferences/PasswordRules.h"
#include "support/TestServerContacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::CTestContactService;
using TestSupport::ServerOfflineEmail;

namespace {

using PasswordRules::ECheck;
using PasswordRules::EReply;

// Exercises the password rules, the fixed-size records and the Contacts page's model by direct
// calls, with tables of cases where a rule has many outcomes. Bytes meant for the server are also
// read by the test server's own code, so that a mistake made alike in writing and reading cannot
// hide. The model tests follow one order: a two-letter reply through OnFetched, then StartSend for
// the first record, then OnStatus for each answer, which hands back the next record while there is
// one.
std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

TEST(PasswordRulesTest, TheFirstBrokenRuleIsTheOneReported)
{
    struct Case
    {
        const char* name;
        std::string newPassword, confirmation, current;
        ECheck expected;
    };
    // Several cases break two rules at once and so fix the order of the checks. Too long in either
    // field comes before a mismatch, as with 4 against 21 characters, and a mismatch comes before
    // too short, as with 4 against 6.
    const Case kCases[] = {
        {"four twice", "abcd", "abcd", "old-one", ECheck::TooShort},
        {"four and six", "abcd", "abcdef", "old-one", ECheck::Mismatch},
        {"nothing typed yet", "", "", "old-one", ECheck::TooShort},
        {"five twice", "abcde", "abcde", "old-one", ECheck::Passed},
        {"twenty twice", std::string(20, 'x'), std::string(20, 'x'), "old-one", ECheck::Passed},
        {"twenty-one", std::string(21, 'x'), std::string(21, 'x'), "old-one", ECheck::TooLong},
        {"twenty-one against four", "abcd", std::string(21, 'x'), "old-one", ECheck::TooLong},
        {"a mismatch", "harbour-1", "harbour-2", "old-one", ECheck::Mismatch},
        {"the current password", "old-one", "old-one", "old-one", ECheck::SameAsOld},
        {"a non-ASCII letter", "p\xC3\xA4sswort", "p\xC3\xA4sswort", "old-one", ECheck::NotAscii},
        // Characters count, not bytes: twenty letters of two bytes each break the ASCII rule.
        {"twenty non-ASCII letters", Repeat("\xC3\xA4", 20), Repeat("\xC3\xA4", 20), "old-one", ECheck::NotAscii},
        {"a tab", "tab\there", "tab\there", "old-one", ECheck::NotAscii},
        {"the last printable letter", "tilde~~", "tilde~~", "old-one", ECheck::Passed},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        const ECheck check = PasswordRules::CheckNewPassword(test.newPassword, test.confirmation, test.current);
        EXPECT_EQ(check, test.expected);
        // An empty message and Passed must go together: a failed check without a text, or a text
        // for a password that passed, fails here.
        EXPECT_EQ(std::string(PasswordRules::CheckMessage(check)).empty(), check == ECheck::Passed);
    }
    EXPECT_STREQ(PasswordRules::CheckMessage(ECheck::TooShort), "Passwords must be at least 5 characters long.");
    EXPECT_STREQ(PasswordRules::CheckMessage(ECheck::NotAscii),
                 "Passwords must contain only standard English (ASCII) characters.");
}

TEST(PasswordRulesTest, TheServersAnswer)
{
    // Not only 0 means success: 1 and -1 are taken as Changed too, while 5, 6 and 16 each have a
    // refusal of their own.
    const std::pair<std::int32_t, EReply> kCases[] = {
        {0, EReply::Changed},   {1, EReply::Changed},     {5, EReply::NotAllowed},
        {6, EReply::TooEasy},   {16, EReply::NotSaved},   {-1, EReply::Changed},
    };
    for (const auto& [status, reply] : kCases)
        EXPECT_EQ(PasswordRules::ClassifyReply(status), reply) << status;
}

TEST(PasswordRecordTest, ThePasswordFillsTwentyBytesAndDeciphersAtTheServer)
{
    CCryptoKeys keys;
    // The same sixteen characters go to the client's keys and to the test server's decoder,
    // otherwise the deciphered bytes could not match.
    const std::string sessionKey = "0123456789abcdef";
    ASSERT_TRUE(keys.SetSessionKey(sessionKey));
    // The two ends of the allowed length: "birch" leaves fifteen bytes to fill with zeros, and the
    // other password takes all twenty and leaves no room for a terminating zero.
    for (const std::string& password : {std::string("birch"), std::string("twenty-letters-long!")}) {
        SCOPED_TRACE(password);
        std::optional<CPasswordRecord> record = CPasswordRecord::FromPassword(password);
        ASSERT_TRUE(record);
        std::vector<std::uint8_t> expected(password.begin(), password.end());
        expected.resize(CPasswordRecord::Size, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(record->GetBytes().begin(), record->GetBytes().end()), expected);
        // For the twenty-character password this holds only if reading stops at the end of the
        // field, since no zero follows.
        EXPECT_EQ(record->GetPassword(), password);

        // Encipher changes the record in place, so the plain bytes and the password have to be
        // compared before this call.
        ASSERT_TRUE(record->Encipher(keys));
        const std::vector<std::uint8_t> sent(record->GetBytes().begin(), record->GetBytes().end());
        EXPECT_NE(sent, expected);
        EXPECT_EQ(CTestContactService::DecipherSessionRecord(sessionKey, sent), expected);
    }
    // A password of 21 characters gives no record at all instead of a shortened one, and Parse
    // turns down input of the wrong size.
    EXPECT_FALSE(CPasswordRecord::FromPassword(std::string(21, 'x')));
    EXPECT_FALSE(CPasswordRecord::Parse(reinterpret_cast<const std::uint8_t*>("short"), 5));

    // Without a session key nothing is enciphered, and the bytes stay as they were.
    CCryptoKeys none;
    std::optional<CPasswordRecord> record = CPasswordRecord::FromPassword("birch");
    EXPECT_FALSE(record->Encipher(none));
    EXPECT_EQ(record->GetPassword(), "birch");

    std::string secret = "wipe me";
    WipeSecret(secret);
    EXPECT_TRUE(secret.empty());
}

// Builds a record whose three letters and two numbers all differ, so that swapped fields cannot go
// unnoticed. The recipient is 52 + 12 = 64 characters, the longest that still leaves its 65-byte
// field a zero.
COfflineEmailRecord SampleRecord()
{
    COfflineEmailRecord record;
    record.m_Enabled = 'Y';
    record.m_Whose = 'B';
    record.m_Format = 'D';
    record.m_Sender = "robin@harbour.example";
    record.m_Subject = "While you were away";
    record.m_Recipient = std::string(52, 'r') + "@example.org"; // 64 characters
    record.m_MaxPerDay = 25;
    record.m_Count = 3;
    return record;
}

TEST(OfflineEmailRecordTest, TheLayoutIsTheServersAndARecipientOfSixtyFourKeepsItsZero)
{
    const COfflineEmailRecord record = SampleRecord();
    ASSERT_EQ(record.m_Recipient.size(), 64u);
    const auto bytes = record.Write();
    const std::vector<std::uint8_t> written(bytes.begin(), bytes.end());
    ASSERT_EQ(written.size(), 144u);

    // Decoded by the test server and not by Parse, which would agree with Write even if both had
    // the same wrong offset.
    const ServerOfflineEmail seen = CTestContactService::DecodeOfflineEmail(written);
    EXPECT_EQ(seen.Enabled, 'Y');
    EXPECT_EQ(seen.Whose, 'B');
    EXPECT_EQ(seen.Format, 'D');
    EXPECT_EQ(seen.Sender, record.m_Sender);
    EXPECT_EQ(seen.Subject, record.m_Subject);
    EXPECT_EQ(seen.Recipient, record.m_Recipient);
    EXPECT_EQ(seen.MaxPerDay, 25);
    EXPECT_EQ(seen.Count, 3);
    // The recipient begins at 69: three letters, then sender and subject with 33 bytes each, 3 +
    // 33 + 33. Its 64th character is therefore at 132 and its zero at 133. Bytes 134 and 135 are
    // padding that puts the first number at 136.
    EXPECT_EQ(written[69 + 63], 'g');
    EXPECT_EQ(written[133], 0); // the recipient's zero in the field's last byte
    EXPECT_EQ(written[134], 0);
    EXPECT_EQ(written[135], 0);

    // What the server wrote reads back as it was.
    std::optional<COfflineEmailRecord> read = COfflineEmailRecord::Parse(written.data(), written.size());
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == record);
    // One byte less than the full record is refused, not read in part.
    EXPECT_FALSE(COfflineEmailRecord::Parse(written.data(), 143));
}

TEST(OfflineEmailRecordTest, FieldsWithoutTheirZeroAreCutWithinTheField)
{
    // Every byte set: no terminator anywhere, and numbers far out of range.
    std::vector<std::uint8_t> bytes(144, 'x');
    const std::optional<COfflineEmailRecord> record = COfflineEmailRecord::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(record);
    // The last byte of a text field is kept for the zero, so 33 bytes give at most 32 characters
    // and 65 give at most 64. Without that limit a text would run on into the next field.
    EXPECT_EQ(record->m_Sender, std::string(32, 'x'));
    EXPECT_EQ(record->m_Subject, std::string(32, 'x'));
    EXPECT_EQ(record->m_Recipient, std::string(64, 'x'));
    // The value is about two thousand million, far above the upper limit, so it is clamped to
    // 9999.
    EXPECT_EQ(record->m_MaxPerDay, 9999); // 0x78787878
    EXPECT_EQ(record->m_Count, 9999);

    // Negative numbers are clamped to 0; 8-bit texts that are no UTF-8 are read as ISO-8859-1.
    std::vector<std::uint8_t> other(144, 0);
    // Offset 3 is the sender's first byte. 0xE9 opens a longer UTF-8 sequence, but a zero follows,
    // so the text is not valid UTF-8. Read as ISO-8859-1 it is one accented letter, which becomes
    // the two bytes 0xC3 0xA9.
    other[3] = 0xE9;
    // The offsets of the two numbers, the daily maximum at 136 and the count at 140.
    for (std::size_t at : {136u, 140u})
        TestSupport::CTestServer::PutInt32(other, at, -5);
    const std::optional<COfflineEmailRecord> negative = COfflineEmailRecord::Parse(other.data(), other.size());
    EXPECT_EQ(negative->m_Sender, "\xC3\xA9");
    EXPECT_EQ(negative->m_MaxPerDay, 0);
    EXPECT_EQ(negative->m_Count, 0);
}

TEST(OfflineEmailRecordTest, RecordsCompareAsTheServerWouldKeepThem)
{
    COfflineEmailRecord a = SampleRecord();
    COfflineEmailRecord b = SampleRecord();
    // The subject grows from 19 to 59 characters, of which the field holds 32. The other record
    // gets just those 32, so the two differ in memory but would be written alike.
    b.m_Subject += std::string(40, 's'); // cut to its field either way
    a.m_Subject = b.m_Subject.substr(0, 32);
    EXPECT_TRUE(a == b);
    b.m_Count = 4;
    EXPECT_TRUE(a != b);
}

TEST(OfflineEmailRecordTest, TypedNumbers)
{
    // After trimming, the whole text has to be digits: "12abc" gives 0 and not 12, and a sign or a
    // hexadecimal prefix gives 0 as well. Numbers above 9999 become 9999, even those too large for
    // 32 bits, which must not wrap round on the way.
    const std::pair<const char*, std::int32_t> kCases[] = {
        {"42", 42},   {"0", 0},       {"9999", 9999},  {"12345", 9999}, {"abc", 0},
        {"-5", 0},    {"", 0},        {" 7 ", 7},      {"12abc", 0},    {"+5", 0},
        {"99999999999999999999", 9999}, {"-99999999999999999999", 0},   {"0x10", 0},
    };
    for (const auto& [text, number] : kCases)
        EXPECT_EQ(COfflineEmailRecord::ParseNumber(text), number) << '"' << text << '"';
}

// ---- the Contacts page's exchange ----

std::vector<std::uint8_t> Bytes(const CSettingRecord& record)
{
    const auto bytes = record.Write();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(ContactsPageModelTest, TheUpdateSendsItsThreeRecordsInOrderAndEveryStatusCounts)
{
    using EState = CContactsPageModel::EState;
    using EStatus = CContactsPageModel::EStatus;
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> statuses;
        std::size_t recordsSent;
        EState state;
        EStatus status;
        // Each letter changes only once its own record has been accepted, so after a refusal
        // halfway the model still matches what the server holds.
        char superBuddy, addNotification; // known afterwards (server sent 'N', 'N')
        std::optional<bool> whitelist;
    };
    // In "the second refused", status 0 accepts super buddy, which becomes 'Y', and brings out the
    // second record. Status 5 then ends the exchange: two records sent, add notification still
    // 'N', and no whitelist to take over.
    const Case kCases[] = {
        {"all accepted", {0, 0, 0}, 3, EState::Editing, EStatus::Succeeded, 'Y', 'Y', true},
        {"the first refused, not allowed", {5}, 1, EState::Refused, EStatus::UpdateDisabledByAdmin, 'N', 'N', {}},
        {"the first refused, no answer", {6}, 1, EState::Refused, EStatus::UpdateUnreachable, 'N', 'N', {}},
        {"the first refused otherwise", {16}, 1, EState::Refused, EStatus::UpdateUnreachable, 'N', 'N', {}},
        {"the second refused", {0, 5}, 2, EState::Refused, EStatus::UpdateDisabledByAdmin, 'Y', 'N', {}},
        {"the last refused", {0, 0, 16}, 3, EState::Refused, EStatus::UpdateUnreachable, 'Y', 'Y', {}},
    };
    const std::uint8_t nn[2] = {'N', 'N'};
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        CContactsPageModel model(true);
        model.OnFetched(nn);
        // StartSend itself returns the first record, so the list begins with one entry and each
        // accepted status adds at most one. The third acceptance returns nothing, which is why
        // three zeros give three records and not four.
        std::vector<std::vector<std::uint8_t>> sent{Bytes(model.StartSend({true, true, true}))};
        EXPECT_EQ(model.GetRecordToAnswer().m_Setting, SETTING_SUPER_BUDDY);
        for (std::int32_t status : test.statuses) {
            if (const std::optional<CSettingRecord> next = model.OnStatus(status))
                sent.push_back(Bytes(*next));
        }
        EXPECT_EQ(sent.size(), test.recordsSent);
        EXPECT_EQ(model.GetState(), test.state);
        EXPECT_EQ(model.GetStatus(), test.status);
        EXPECT_EQ(model.GetServerSuperBuddy(), test.superBuddy);
        EXPECT_EQ(model.GetServerAddNotification(), test.addNotification);
        // The accepted whitelist is handed out once, and the second call comes back empty. It is
        // there only when all three records were accepted.
        EXPECT_EQ(model.TakeAcceptedWhitelist(), test.whitelist);
        EXPECT_FALSE(model.TakeAcceptedWhitelist());
        // A status after the end changes nothing.
        EXPECT_FALSE(model.OnStatus(0));
        EXPECT_EQ(model.GetState(), test.state);
    }

    // The records: 514, 516, 517, each 'Y' or 'N' and zero padding.
    CContactsPageModel model(true);
    const std::uint8_t yn[2] = {'Y', 'N'};
    model.OnFetched(yn);
    // The choices are in the order super buddy, add notification, whitelist, so these should come
    // out as 'N', 'Y', 'Y'.
    std::vector<std::uint8_t> all = Bytes(model.StartSend({false, true, true}));
    // Two acceptances bring out the second and third records. The third is left unanswered, as
    // only the bytes matter here.
    for (int i = 0; i < 2; ++i) {
        const auto next = model.OnStatus(0);
        ASSERT_TRUE(next);
        const auto bytes = Bytes(*next);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    // Every record takes twelve bytes, with the setting's number at offset 4, low byte first, and
    // the letter at offset 8. For example 0x04, 0x02 is 2 * 256 + 4 = 516.
    const std::vector<std::uint8_t> expected = {
        0, 0, 0, 0, 0x02, 0x02, 0, 0, 'N', 0, 0, 0, //
        0, 0, 0, 0, 0x04, 0x02, 0, 0, 'Y', 0, 0, 0, //
        0, 0, 0, 0, 0x05, 0x02, 0, 0, 'Y', 0, 0, 0,
    };
    EXPECT_EQ(all, expected);
    // The server reads them back the same way.
    const std::optional<CSettingRecord> last = CSettingRecord::Parse(all.data() + 24, 12);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->m_Setting, SETTING_WHITELIST);
    EXPECT_EQ(last->m_Value, 'Y');
    EXPECT_FALSE(CSettingRecord::Parse(all.data(), 11));
}

TEST(ContactsPageModelTest, OnANetworkTheOtherTwoAreSentAsNoAndTheWhitelistStaysTheAccounts)
{
    // The argument false stands for a page on a network. Although all three choices are ticked
    // below, only add notification goes out as 'Y'.
    CContactsPageModel model(false);
    const std::uint8_t reply[2] = {'Y', 'N'};
    model.OnFetched(reply);
    // The super-buddy value the server had counts as a change that the page cannot show...
    EXPECT_TRUE(model.HasUnsentChanges({false, false, false}, true));
    EXPECT_EQ(model.StartSend({true, true, true}).m_Value, 'N');
    EXPECT_EQ(model.OnStatus(0)->m_Value, 'Y');
    const std::optional<CSettingRecord> whitelist = model.OnStatus(0);
    ASSERT_TRUE(whitelist);
    EXPECT_EQ(whitelist->m_Setting, SETTING_WHITELIST);
    EXPECT_EQ(whitelist->m_Value, 'N');
    // The third acceptance ends the exchange, so there is no further record.
    EXPECT_FALSE(model.OnStatus(0));
    EXPECT_EQ(model.GetStatus(), CContactsPageModel::EStatus::Succeeded);
    // The 'N' sent for the whitelist was forced and not chosen. Handing it out as accepted would
    // overwrite the account's own setting.
    EXPECT_FALSE(model.TakeAcceptedWhitelist());
    // ...until it was sent.
    EXPECT_FALSE(model.HasUnsentChanges({false, true, false}, true));
}

TEST(ContactsPageModelTest, ChangesCountOnlyWhileThePageCanBeEdited)
{
    struct Case
    {
        const char* name;
        CContactChoices shown;
        bool accountWhitelist;
        bool unsent;
    };
    // The server said super buddy 'N', add notification 'Y'.
    const Case kCases[] = {
        {"as the server has them", {false, true, false}, false, false},
        {"super buddy ticked", {true, true, false}, false, true},
        {"notification unticked", {false, false, false}, false, true},
        {"whitelist ticked", {false, true, true}, false, true},
        {"whitelist as the account has it", {false, true, true}, true, false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        CContactsPageModel model(true);
        // Until the reply arrives there is nothing to compare with, so even ticked boxes are no
        // unsent change.
        EXPECT_FALSE(model.HasUnsentChanges(test.shown, test.accountWhitelist)); // fetching
        const std::uint8_t reply[2] = {'N', 'Y'};
        model.OnFetched(reply);
        EXPECT_EQ(model.HasUnsentChanges(test.shown, test.accountWhitelist), test.unsent);
    }
    // A fetch that failed, and an update that was refused, leave nothing to send.
    CContactsPageModel lost(true);
    lost.OnFetchLost();
    EXPECT_EQ(lost.GetStatus(), CContactsPageModel::EStatus::Unreachable);
    EXPECT_FALSE(lost.HasUnsentChanges({true, true, true}, false));
    CContactsPageModel refused(true);
    const std::uint8_t reply[2] = {'N', 'Y'};
    refused.OnFetched(reply);
    refused.StartSend({true, true, true});
    // Refusing the first record moves the model to Refused. The choices still differ from the
    // server's letters, yet they no longer count as changes.
    refused.OnStatus(5);
    EXPECT_FALSE(refused.HasUnsentChanges({true, true, true}, false));
    // Letters other than 'Y' count as 'N'.
    CContactsPageModel odd(true);
    // The comparison is exact, so a small 'y' is not a yes. Both letters are stored as 'N', and a
    // page with nothing ticked then has no changes.
    const std::uint8_t letters[2] = {'y', 'X'};
    odd.OnFetched(letters);
    EXPECT_EQ(odd.GetServerSuperBuddy(), 'N');
    EXPECT_EQ(odd.GetServerAddNotification(), 'N');
    EXPECT_FALSE(odd.HasUnsentChanges({false, false, false}, false));
}

TEST(ContactsPageModelTest, ALostConnectionKeepsWhatWasAcceptedAndLetsTheUserTryAgain)
{
    CContactsPageModel model(true);
    const std::uint8_t reply[2] = {'N', 'N'};
    model.OnFetched(reply);
    model.StartSend({true, true, true});
    // The first record is accepted and the second is on its way when the connection goes. The test
    // needs that second record, so it stops here if there is none.
    ASSERT_TRUE(model.OnStatus(0));
    model.OnSendLost();
    // Unlike a refusal, a lost connection returns to Editing, which is what allows another
    // attempt.
    EXPECT_EQ(model.GetState(), CContactsPageModel::EState::Editing);
    EXPECT_EQ(model.GetStatus(), CContactsPageModel::EStatus::UpdateUnreachable);
    EXPECT_EQ(model.GetServerSuperBuddy(), 'Y');
    EXPECT_EQ(model.GetServerAddNotification(), 'N');
    EXPECT_FALSE(model.TakeAcceptedWhitelist());
    // Super buddy now agrees with the server, but add notification is still 'N' there and the
    // whitelist was not accepted, so there is still something to send.
    EXPECT_TRUE(model.HasUnsentChanges({true, true, true}, false));
}

} // namespace
