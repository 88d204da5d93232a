// The conference elements as peers write them and as this client reads them, the invitees an
// "Invite to Conference" text names, and the conference list window's content.
#include "conversations/ChatRoomListModel.h"
#include "conversations/ConferenceElements.h"
#include "conversations/ConferenceInvitees.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/PeerMessageCodec.h"
#include "session/ContactList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A parse failure is reported but does not stop the test, because a fatal assertion cannot be used
// in a function that returns a value. The caller then gets a null pointer.
std::unique_ptr<CXmlDocument> Parse(const std::string& xml)
{
    std::unique_ptr<CXmlDocument> document = ParsePeerMessage(xml, 202);
    EXPECT_TRUE(document) << xml;
    return document;
}

// The same text is read under two rules. A user ID has to be plain digits that fit 32 bits, or it
// becomes 0; a capability version takes the number at the start and ignores what follows.
TEST(ConferenceElementsTest, NumbersAPeerWrote)
{
    struct Case
    {
        const char* m_Text;
        std::int32_t m_UserId;
        std::int64_t m_Version;
    };
    // "12abc" is no user ID but is version 12, and a leading blank or sign spoils the ID alone.
    // 2147483648 is one past the largest 32-bit value, so the ID is 0 while the version keeps it.
    // The last row shows the version held at 10 to the 18th instead of overflowing.
    const Case kCases[] = {
        {"", 0, 0},          {"0", 0, 0},        {"42", 42, 42},         {" 42", 0, 42},
        {"+7", 0, 7},        {"-3", 0, -3},      {"12abc", 0, 12},       {"abc", 0, 0},
        {"2147483647", 2147483647, 2147483647}, {"2147483648", 0, 2147483648LL},
        {"99999999999999999999999", 0, 1000000000000000000LL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Text);
        EXPECT_EQ(ReadConferenceUserId(c.m_Text), c.m_UserId);
        EXPECT_EQ(ReadCapabilityVersion(c.m_Text), c.m_Version);
    }
}

TEST(ConferenceElementsTest, ChildrenAreReadInTheirOrder)
{
    // BuddyID matches and the cursor moves on to Action. BuddyName is wanted next but not found
    // there, so it reads as empty; Action then matches. The cursor now stands at BuddyName, so
    // Originator is not found either and reads as 0.
    auto status = Parse("<ChatRoomStatus><BuddyID>5</BuddyID><Action>Enter</Action><BuddyName>x</BuddyName>"
                        "<Originator>9</Originator></ChatRoomStatus>");
    const CConferenceStatus read = ReadConferenceStatus(*status->GetRoot());
    EXPECT_EQ(read.m_UserId, 5);
    EXPECT_EQ(read.m_Username, "") << "out of order: read as empty, the cursor stays";
    EXPECT_EQ(read.m_Action, "Enter");
    EXPECT_EQ(read.m_Originator, 0) << "passed by";

    // The name and the room ID hold characters that XML reserves, so they survive the round trip
    // below only if writing escapes them and parsing restores them.
    const CConferenceStatus written{7, "bob & co", ConferenceEnter, 3};
    auto again = Parse(
        BuildConferenceEnvelope("Room<1>", BuildConferenceStatus(ConferenceKind::Status, written))->ToString());
    // The child belongs to the document in again, which has to stay alive while it is read.
    const CXmlNode* child = ConferenceEnvelopeChild(*again->GetRoot());
    ASSERT_TRUE(child);
    EXPECT_EQ(again->GetRoot()->GetPropVal("ID", ""), "Room<1>");
    const CConferenceStatus back = ReadConferenceStatus(*child);
    EXPECT_EQ(back.m_UserId, 7);
    EXPECT_EQ(back.m_Username, "bob & co");
    EXPECT_EQ(back.m_Action, "Enter");
    EXPECT_EQ(back.m_Originator, 3);
}

TEST(ConferenceElementsTest, ConferenceLists)
{
    const std::vector<CConferenceListEntry> entries = {{"Plans", "RoomPlans1", 100, "alice"},
                                                       {"", "RoomEmpty2", 0, ""}};
    // The second entry has no name, no host and no host name, and must still come back as an entry
    // of its own.
    auto written = Parse(BuildConferenceList(entries)->ToString());
    const std::vector<CConferenceListEntry> read = ReadConferenceList(*written->GetRoot());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].m_RoomName, "Plans");
    EXPECT_EQ(read[0].m_RoomId, "RoomPlans1");
    EXPECT_EQ(read[0].m_HostId, 100);
    EXPECT_EQ(read[1].m_RoomId, "RoomEmpty2");
    // The room ID is the first child whatever its name; reading stops at another child.
    auto odd = Parse("<ChatRoomList><ChatRoom Name=\"A\"><X>id-a</X></ChatRoom><Other/>"
                     "<ChatRoom Name=\"B\"><ChatID>id-b</ChatID></ChatRoom></ChatRoomList>");
    const std::vector<CConferenceListEntry> oddRead = ReadConferenceList(*odd->GetRoot());
    ASSERT_EQ(oddRead.size(), 1u);
    EXPECT_EQ(oddRead[0].m_RoomId, "id-a");

    // The ID is "Room", the name and the time in seconds. The time is what keeps two conferences
    // of the same name apart.
    EXPECT_EQ(MakeConferenceRoomId("Plans", 1700000000), "RoomPlans1700000000");
    EXPECT_NE(MakeConferenceRoomId("Plans", 1700000000), MakeConferenceRoomId("Plans", 1700000001));
}

TEST(ConferenceElementsTest, TheConferenceListWindow)
{
    CChatRoomListModel waiting;
    EXPECT_EQ(waiting.GetText(), "Please wait, retrieving open conferences...");
    EXPECT_FALSE(waiting.IsEnabled());
    EXPECT_FALSE(waiting.RoomToRequest(0));

    CChatRoomListModel answered;
    // The parsed document is a temporary that dies at the end of this statement, so the model has
    // to keep its own copies of names and IDs for the checks below.
    answered.OnAnswer(*Parse("<ChatRoomList><ChatRoom Name=\"Zoo\"><ChatID>z</ChatID></ChatRoom>"
                             "<ChatRoom Name=\"Apples\"><ChatID>a</ChatID></ChatRoom></ChatRoomList>")
                           ->GetRoot());
    EXPECT_EQ(answered.GetText(), "Select a conference to join:");
    ASSERT_EQ(answered.GetEntries().size(), 2u);
    EXPECT_EQ(answered.GetEntries()[0].m_Name, "Apples");
    EXPECT_EQ(answered.GetSelection(), std::optional<std::size_t>(0));
    EXPECT_TRUE(answered.IsEnabled());
    // Sorting put Apples in row 0 and Zoo in row 1, so row 1 must give Zoo's ID: each ID moves
    // along with its name.
    EXPECT_EQ(answered.RoomToRequest(1), std::optional<std::string>("z"));
    // No selection and a row past the end both give no room rather than an error.
    EXPECT_FALSE(answered.RoomToRequest(std::nullopt));
    EXPECT_FALSE(answered.RoomToRequest(5));

    CChatRoomListModel none;
    none.OnAnswer(*Parse("<ChatRoomList/>")->GetRoot());
    // The placeholder takes up a row, so a row in the list does not by itself mean that there is a
    // room to request.
    ASSERT_EQ(none.GetEntries().size(), 1u);
    EXPECT_EQ(none.GetEntries()[0].m_Name, "<None>");
    EXPECT_FALSE(none.RoomToRequest(0)) << "the list stays disabled";

    // Timed out, then the answer still comes: its rooms join "<Unavailable>".
    CChatRoomListModel late;
    late.OnTimeout();
    EXPECT_EQ(late.GetText(), "Unable to connect; list unavailable.");
    EXPECT_FALSE(late.RoomToRequest(0));
    late.OnAnswer(*Parse("<ChatRoomList><ChatRoom Name=\"Plans\"><ChatID>p</ChatID></ChatRoom></ChatRoomList>")
                       ->GetRoot());
    ASSERT_EQ(late.GetEntries().size(), 2u);
    EXPECT_EQ(late.GetEntries()[0].m_Name, "<Unavailable>");
    // The placeholder keeps row 0 after the late answer, so the first real room is in row 1.
    EXPECT_FALSE(late.RoomToRequest(0));
    EXPECT_EQ(late.RoomToRequest(1), std::optional<std::string>("p"));
}

// A "ChatRoomList" of `count` rooms named in descending order (each would go to the front of a
// list kept sorted by inserting).
std::unique_ptr<CXmlDocument> RoomList(std::size_t count, const std::string& prefix = "room")
{
    std::string xml = "<ChatRoomList>";
    // Counts down to 1 and stops at 0, which keeps the unsigned index from wrapping round.
    for (std::size_t i = count; i > 0; --i) {
        char name[32];
        // The zeros make text order equal number order: room00000002 sorts before room00000010,
        // whereas room10 would sort before room2.
        std::snprintf(name, sizeof name, "%s%08zu", prefix.c_str(), i);
        xml += std::string("<ChatRoom Name=\"") + name + "\"><ChatID>" + name + "</ChatID></ChatRoom>";
    }
    return Parse(xml + "</ChatRoomList>");
}

// Feeds each case's answers to one model in turn, then checks the row count, the order, the line
// about rooms left out and the enabled state.
TEST(ConferenceElementsTest, APeersConferenceListIsBoundedAndReplacesTheLastAnswer)
{
    struct Case
    {
        const char* m_Name;
        std::vector<std::size_t> m_Answers; // rooms per answer, in order
        std::size_t m_Entries;              // after the last
        std::string m_LeftOutLine;          // empty: none
    };
    // A hundred answers of 3 rooms must leave 3 rows, not 300. One past-the-bound answer leaves
    // MaxRooms rows plus one line that counts the other 2345. After 4 rooms and then an empty
    // answer, the single row left is a placeholder.
    const Case kCases[] = {
        {"100 answers of the same 3 rooms", std::vector<std::size_t>(100, 3), 3, ""},
        {"a long answer, then a short one", {5000, 2}, 2, ""},
        {"exactly the bound", {CChatRoomListModel::MaxRooms}, CChatRoomListModel::MaxRooms, ""},
        {"past the bound", {CChatRoomListModel::MaxRooms + 2345}, CChatRoomListModel::MaxRooms + 1,
         "<2345 more conferences left out>"},
        {"an empty answer after rooms", {4, 0}, 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        CChatRoomListModel model;
        for (std::size_t rooms : c.m_Answers)
            model.OnAnswer(*RoomList(rooms)->GetRoot());
        ASSERT_EQ(model.GetEntries().size(), c.m_Entries);
        // This iterator also ends the range checked for order below. When no such line exists it
        // equals end(), so the whole list is checked.
        const auto leftOut = std::find_if(model.GetEntries().begin(), model.GetEntries().end(),
                                          [](const CChatRoomListModel::CEntry& entry) {
                                              return entry.m_Name.find("left out") != std::string::npos;
                                          });
        EXPECT_EQ(leftOut == model.GetEntries().end() ? std::string() : leftOut->m_Name, c.m_LeftOutLine);
        // The rooms in order, the line about the rest below them.
        EXPECT_TRUE(std::is_sorted(model.GetEntries().begin(), leftOut,
                                   [](const auto& a, const auto& b) { return a.m_Name < b.m_Name; }));
        EXPECT_TRUE(leftOut == model.GetEntries().end() || leftOut + 1 == model.GetEntries().end());
        // Only the last answer counts: rooms from an earlier one do not keep the list enabled.
        EXPECT_EQ(model.IsEnabled(), c.m_Answers.back() > 0);
    }
}

TEST(ConferenceElementsTest, AnAnswerTakesTimeInLineWithItsRooms)
{
    // Rooms in descending order made a list kept sorted by inserting grow with the square of the
    // count: eight times the rooms took sixty-four times as long. Sorted once, it is about ten.
    // What counts is the processor time of this thread, which a busy machine does not stretch as
    // it stretches a long run's wall time; the sizes take turns and the best of several runs
    // counts.
    const std::unique_ptr<CXmlDocument> smallAnswer = RoomList(1250);
    const std::unique_ptr<CXmlDocument> largeAnswer = RoomList(10000);
    const auto threadTime = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    // Each run gets a fresh model, and the documents are parsed beforehand, so the time covers
    // OnAnswer and not the parsing.
    const auto once = [&](const CXmlDocument& answer) {
        CChatRoomListModel model;
        const double start = threadTime();
        model.OnAnswer(*answer.GetRoot());
        return threadTime() - start;
    };
    // Starts far above any real run, so the first measurement replaces it.
    double small = 1e9;
    double large = 1e9;
    for (int run = 0; run < 9; ++run) {
        small = std::min(small, once(*smallAnswer));
        large = std::min(large, once(*largeAnswer));
    }
    // Sorting once gives about 8 x log(10000) / log(1250), roughly 10.3, and quadratic growth
    // gives 64. A limit of 30 leaves room for noise on one side and still fails the other.
    EXPECT_LT(large / small, 30.0) << small << " s for 1,250 rooms, " << large << " s for 10,000";
}

TEST(ConferenceElementsTest, InviteesNamedInTheInviteDialog)
{
    CContactList list(nullptr);
    // Name and alias differ for eve alone, and dan is the one contact who is offline.
    const auto add = [&list](const char* name, std::int32_t id, const char* group, const char* alias, bool online) {
        ContactPtr contact = list.AddContact(name, id, group, alias, false, 'D', 0, false, 'D', 'D', -1, 0);
        contact->SetOnline(online, 1);
    };
    add("bob", 1, "Friends", "Bob", true);
    add("bobby", 2, "Friends", "Bobby", true);
    add("carol", 3, "Work", "Carol", true);
    add("dan", 4, "Work", "Dan", false);
    add("eve", 5, "Work", "Evelyn", true);
    struct Case
    {
        const char* m_Name;
        std::string m_Text;
        std::vector<std::int32_t> m_Ids;
    };
    // "bob" begins two names but equals one, so the exact match wins. "bo" begins the same two and
    // equals neither, so it names nobody, while WORK gives that group's online members 3 and 5
    // without dan, 4. Carol, named twice and also in the group, appears once.
    const Case kCases[] = {
        {"empty", "", {}},
        {"blanks and stray commas", " , ,", {}},
        {"a unique beginning", "ev", {5}},
        {"the beginning of two, equal to one", "bob", {1}},
        {"the beginning of two, equal to none, and a group", "bo, WORK", {3, 5}},
        {"case ignored, named twice", "CAROL, carol ,work", {3, 5}},
        {"nobody", "zed", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        // Collected in the order returned, so the comparison checks the order as well as the
        // members.
        std::vector<std::int32_t> ids;
        for (const ContactPtr& contact : ResolveConferenceInvitees(list, c.m_Text))
            ids.push_back(contact->GetUserId());
        EXPECT_EQ(ids, c.m_Ids);
    }
}

} // namespace
