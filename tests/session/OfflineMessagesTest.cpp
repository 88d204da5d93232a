// Offline-message records and the rules that make them conversation messages.
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/OfflineMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the offline-message rules as plain functions, without a server or a session. Raw bytes
// are parsed into a record, the drop rule decides from sender, contact and whitelist, and a
// surviving record becomes a ConvMsg document; the rewording of notices and the status texts are
// checked on their own. The helper here lays out an unenciphered record: sender at byte 0 and time
// at byte 4, both low byte first, then the text from byte 8. The zero fill ends a short text with
// a NUL, and a longer one is cut at TextSize.
std::vector<std::uint8_t> RecordBytes(std::int32_t sender, std::int32_t time, const std::string& text)
{
    std::vector<std::uint8_t> bytes(COfflineRecord::Size, 0);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(sender) >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(time) >> (8 * i));
    }
    std::copy(text.begin(), text.begin() + std::min(text.size(), COfflineRecord::TextSize), bytes.begin() + 8);
    return bytes;
}

// The stored time of 1000 differs from the times the tests pass to BuildOfflineMessage, so their
// Time checks prove that the argument is used and not this field.
COfflineRecord Record(std::int32_t sender, const std::string& text)
{
    COfflineRecord record;
    record.m_SenderId = sender;
    record.m_Time = 1000;
    record.m_Text = text;
    return record;
}

std::string AttributeOf(const CXmlDocument& document, const std::string& name)
{
    return CXmlMessage(document).GetAttribute(name);
}

} // namespace

TEST(OfflineRecord, ParsesFieldsAndStopsAtTheNul)
{
    std::vector<std::uint8_t> bytes = RecordBytes(77, 123456, "hello");
    std::optional<COfflineRecord> record = COfflineRecord::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->m_SenderId, 77);
    EXPECT_EQ(record->m_Time, 123456);
    EXPECT_EQ(record->m_Text, "hello");
    // A buffer even one byte short of a whole record is refused, not parsed in part.
    EXPECT_FALSE(COfflineRecord::Parse(bytes.data(), bytes.size() - 1));
    // A text with no NUL at all stops at the end of its field.
    std::vector<std::uint8_t> full = RecordBytes(1, 2, std::string(COfflineRecord::TextSize, 'x'));
    EXPECT_EQ(COfflineRecord::Parse(full.data(), full.size())->m_Text.size(), COfflineRecord::TextSize);
}

TEST(OfflineRecord, DropRules)
{
    struct Case
    {
        std::int32_t Sender;
        bool Known;
        char Visibility;
        bool Whitelist;
        bool Dropped;
    };
    // Without a whitelist only a known contact with 'B' is dropped, and an unknown sender passes.
    // Senders 5 and 1 are exempt: they pass with the same 'B' that drops 77. With the whitelist
    // on, 77 passes only when known and marked 'D'; unknown, unmarked (0) or 'B' is dropped.
    const Case kCases[] = {
        {77, true, 'B', false, true},  {5, true, 'B', false, false}, {1, true, 'B', false, false},
        {77, true, 'D', false, false}, {77, false, 0, false, false}, {77, false, 0, true, true},
        {77, true, 0, true, true},     {77, true, 'D', true, false}, {77, true, 'B', true, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsOfflineRecordDropped(c.Sender, c.Known, c.Visibility, c.Whitelist), c.Dropped)
            << c.Sender << c.Known << c.Visibility << c.Whitelist;
}

TEST(OfflineMessage, PlainTextAndConvMsgExtraction)
{
    struct Case
    {
        const char* Text;
        const char* OffMsg;
    };
    // Only a complete pair of tags is unwrapped, dropping the text around it. An opening tag
    // without its closing one leaves the whole line as the message.
    const Case kCases[] = {
        {"just a line", "just a line"},
        {"junk <ConvMsg>hi there</ConvMsg> trailing", "hi there"},
        {"only <ConvMsg> opening", "only <ConvMsg> opening"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        std::unique_ptr<CXmlDocument> document = BuildOfflineMessage(Record(42, c.Text), 5000);
        ASSERT_TRUE(document) << c.Text;
        CXmlMessage message(*document);
        EXPECT_EQ(message.GetName(), "ConvMsg");
        EXPECT_EQ(message.GetAttribute("BuddyID"), "42");
        EXPECT_EQ(message.TakeChildText("OffMsg"), c.OffMsg) << c.Text;
        EXPECT_EQ(message.TakeChildText("Time"), "5000");
    }
}

TEST(OfflineMessage, XmlRecordGetsTheRecordsSenderWhateverItClaims)
{
    std::unique_ptr<CXmlDocument> document =
        BuildOfflineMessage(Record(42, "<ConvMsg BuddyID=\"5\"><Msg>hey</Msg></ConvMsg>"), 7000);
    ASSERT_TRUE(document);
    std::string written;
    ASSERT_TRUE(document->SaveToString(written, false));
    EXPECT_EQ(AttributeOf(*document, "BuddyID"), "42");
    // Searching the written XML shows that the claimed id is gone from the whole document; reading
    // the attribute alone would not reveal a leftover copy elsewhere.
    EXPECT_EQ(written.find("BuddyID=\"5\""), std::string::npos) << written;
    CXmlMessage message(*document);
    EXPECT_EQ(message.TakeChildText("Msg"), "hey");
    EXPECT_EQ(message.TakeChildText("Time"), "7000");
}

// Well-formed XML with a root other than ConvMsg gives a null document, even when its BuddyID
// matches the record's sender. It is not wrapped as plain text the way a broken tag is.
TEST(OfflineMessage, XmlRecordOfAnotherKindIsRefused)
{
    for (const char* text : {"<FileOffer BuddyID=\"42\"/>", "<PubKey>abc</PubKey>"})
        EXPECT_FALSE(BuildOfflineMessage(Record(42, text), 1)) << text;
}

TEST(OfflineMessage, ContactListNoticesAreReworded)
{
    struct Case
    {
        const char* Text;
        const char* Expected;
    };
    const Case kCases[] = {
        {"Contact List Notification: bob has added you to his or her contact list.",
         "[Contact List Notification:] [bob has added you to his or her contact list.]"},
        {"Contact List Notification: eve just signed up and you have been added to their contact list because you "
         "elected to be a Super Buddy!",
         "[Contact List Notification:] [eve just signed up and you have been added to their contact list because you "
         "elected to be a Super Buddy!]"},
        {"Contact List Notification: carl removed something", "[Contact List Notification:] carl removed something"},
        {"Hello there", "Hello there"},
    };
    // Brackets show which pieces went through the translator. The heading and the rest are
    // translated separately: "%s has added you..." becomes "[%s has added you...]", and bob then
    // lands inside the brackets. A notice with an unrecognised rest has only its heading
    // translated.
    const TextTranslator mark = [](const std::string& text) {
        return "[" + text + "]";
    };
    for (const Case& c : kCases) {
        // The "%s" pattern is translated as a whole, then the name goes in.
        std::string reworded = RewordContactListNotice(c.Text, mark);
        EXPECT_EQ(reworded, c.Expected);
    }
    // Without a translator the pieces must join up to exactly the text that came in.
    EXPECT_EQ(RewordContactListNotice("Contact List Notification: bob has added you to his or her contact list."),
              "Contact List Notification: bob has added you to his or her contact list.");
}

// The fetch tests look for these same texts in the session's status, so a change of wording has to
// be made in both places.
TEST(OfflineMessage, StatusTexts)
{
    EXPECT_EQ(OfflineNoneText(), "No offline messages");
    EXPECT_EQ(OfflineRetrievingText(3), "Retrieving offline messages...3");
    EXPECT_EQ(OfflineRetrievedText(3), "3 message(s) retrieved");
    EXPECT_EQ(OfflineFailedText(), "Couldn't get offline messages");
}
