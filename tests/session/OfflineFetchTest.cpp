// The offline-message fetch against the test server: counts and their texts, deciphering,
// drop rules, unknown senders that never stall the fetch, quiet fetches and a lost session.
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/OfflineMessageFetch.h"
#include "session/RequestCodes.h"
#include "OfflineRecord.h"
#include "SessionFixture.h"

#include <ctime>
#include <limits>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// Runs the offline fetch of a logged-in session against a scripted server and checks what reaches
// the application. A test logs in, scripts a reply of status, count and enciphered records, posts
// EVT_GET_OFFLINE_MESSAGES and pumps events until the fetch has ended. Messages that survive the
// rules come out through the dispatch hook into m_Messages, and the status texts through m_Status.
// Login has to come before the records are built, since they are enciphered with that session's
// key.
constexpr std::int32_t kCarol = 7;
constexpr std::int32_t kMal = 10;
constexpr std::int32_t kStranger = 99;

using OfflineTest::Put32;

class OfflineFetchTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The taken document is owned by this handler and freed when it returns, so its parts are
        // copied out as strings. An event that yields no document is ignored.
        GetSessionServices().m_DispatchXmlMessage = [this](CServerSession&, CSessionEvent& event) {
            if (std::unique_ptr<CXmlDocument> document = TakeEventPayload<CXmlDocument>(event)) {
                CXmlMessage message(*document);
                m_Messages.push_back({message.GetName(), message.GetAttribute("BuddyID"),
                                      message.TakeChildText("OffMsg"), message.TakeChildText("Time")});
            }
        };
    }

    CServerSession* LoggedIn(std::int64_t serverClock = 0)
    {
        TestSupport::LoginReplyFields fields;
        fields.ServerClock = serverClock;
        m_Server.SetLoginReply(fields);
        CServerSession* session = MakeSession("Alice", "wonderland", m_Status);
        EXPECT_TRUE(Login(session, m_Status));
        CContactList& list = session->GetClientCore()->GetContactList();
        // Apart from names and ids the two contacts differ in one letter: mal's 'B' gets his
        // messages dropped, carol's 'D' lets hers through even under a whitelist. kStranger is
        // left off the list so that it stays an unknown sender.
        list.AddContact("carol", kCarol, "Friends", "Carol", false, 'D', 0, false, 'D', 'D', -1, 0);
        list.AddContact("mal", kMal, "Friends", "Mal", false, 'B', 0, false, 'D', 'D', -1, 0);
        return session;
    }

    std::vector<std::uint8_t> Record(CServerSession* session, std::int32_t sender, const std::string& text,
                                     std::int32_t time = 1000)
    {
        return OfflineTest::Record(session, sender, text, time);
    }

    // Status and count go in clear ahead of the records, which follow without separators: three
    // records make 8 + 3 * 2056 = 6176 bytes. The count is sent as given, so the caller must keep
    // it equal to the number of records.
    void Script(std::int32_t status, std::int32_t count, const std::vector<std::vector<std::uint8_t>>& records)
    {
        std::vector<std::uint8_t> reply;
        Put32(reply, status);
        Put32(reply, count);
        for (const auto& record : records)
            reply.insert(reply.end(), record.begin(), record.end());
        m_Server.SetRequestScript(REQ_OFFLINE_MESSAGES_GET, RequestScript::Replying(reply));
    }

    // The event is only queued here and handled while pumping, so the fetch object may not exist
    // yet when the condition is first tried. True means the fetch has ended; tests that need the
    // messages still pump for them.
    bool Fetch(CServerSession* session)
    {
        session->AddPendingEvent(wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
        return PumpUntil([&] {
            return session->GetOfflineFetch() && !session->GetOfflineFetch()->IsPending();
        });
    }

    struct Seen
    {
        std::string Root;
        std::string Sender;
        std::string Text;
        std::string Time;
    };
    CStatusRecorder m_Status;
    std::vector<Seen> m_Messages;
};

} // namespace

TEST_F(OfflineFetchTest, NoMessages)
{
    CServerSession* session = LoggedIn();
    Script(0, 0, {});
    ASSERT_TRUE(Fetch(session));
    EXPECT_TRUE(m_Status.HasText("No offline messages"));
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_EQ(m_Server.CountHeaders(REQ_OFFLINE_MESSAGES_GET), 1);
}

TEST_F(OfflineFetchTest, ThreeMessagesIncludingAnUnknownSenderAllArrive)
{
    CServerSession* session = LoggedIn();
    // The stranger sits in the middle, so a fetch that stalled on it would not deliver the third
    // message.
    Script(0, 3,
           {Record(session, kCarol, "<ConvMsg BuddyID=\"5\"><OffMsg>hi</OffMsg></ConvMsg>"),
            Record(session, kStranger, "who am I"), Record(session, kCarol, "x <ConvMsg>greeting</ConvMsg> y")});
    ASSERT_TRUE(Fetch(session));
    ASSERT_TRUE(PumpUntil([&] { return m_Messages.size() == 3; }));
    EXPECT_EQ(m_Messages[0].Sender, "7"); // the record's sender, not what the text claimed
    EXPECT_EQ(m_Messages[0].Text, "hi");
    EXPECT_EQ(m_Messages[1].Sender, "99");
    EXPECT_EQ(m_Messages[1].Text, "who am I");
    EXPECT_EQ(m_Messages[2].Text, "greeting");
    for (const Seen& seen : m_Messages)
        EXPECT_EQ(seen.Root, "ConvMsg");
    EXPECT_TRUE(m_Status.HasText("Retrieving offline messages...3"));
    EXPECT_TRUE(m_Status.HasText("3 message(s) retrieved"));
}

TEST_F(OfflineFetchTest, BlockedWhitelistAndForeignRootsAreDropped)
{
    CServerSession* session = LoggedIn();
    session->GetClientCore()->SetWhitelist(true);
    Script(0, 4,
           {Record(session, kMal, "blocked"), Record(session, kStranger, "stranger under whitelist"),
            Record(session, kCarol, "<FileOffer BuddyID=\"7\"/>"), Record(session, kCarol, "kept")});
    ASSERT_TRUE(Fetch(session));
    // Dropped records give nothing to wait for, so a fixed spell of pumping lets an unwanted
    // message show up before the exact count is checked.
    PumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0].Text, "kept");
    // The text counts the messages kept, not the four announced in the reply.
    EXPECT_TRUE(m_Status.HasText("1 message(s) retrieved"));
}

TEST_F(OfflineFetchTest, QuietFetchPostsNoTextsAndClearsTheFlag)
{
    CServerSession* session = LoggedIn();
    Script(0, 1, {Record(session, kCarol, "hello")});
    session->SetQuietOfflineFetch(true);
    // Taken after login, so that texts posted while logging in don't count against the quiet
    // fetch.
    const std::size_t texts = m_Status.Texts().size();
    ASSERT_TRUE(Fetch(session));
    ASSERT_TRUE(PumpUntil([&] { return m_Messages.size() == 1; }));
    EXPECT_EQ(m_Status.Texts().size(), texts);
    EXPECT_FALSE(session->IsQuietOfflineFetch());
}

TEST_F(OfflineFetchTest, StatusFiveDetachesQuietly)
{
    CServerSession* session = LoggedIn();
    Script(5, 0, {});
    ASSERT_TRUE(Fetch(session));
    EXPECT_TRUE(session->GetClientCore()->IsDetached());
    EXPECT_TRUE(session->IsQuietOfflineFetch());
    EXPECT_EQ(CountPrompts("message"), 0);
}

TEST_F(OfflineFetchTest, StoredTimesMoveToTheLocalClockWithoutWrapping)
{
    // The local clock is an hour ahead of the server's.
    CServerSession* session = LoggedIn(std::time(nullptr) - 3600);
    const std::int32_t offset = session->GetClientCore()->GetServerTimeOffset();
    ASSERT_GT(offset, 3000);
    constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
    // With an offset of 3600 the first time would become 2147483637 + 3600, beyond the 32-bit
    // maximum, so it has to stop at 2147483647. The second simply moves to 1700003600.
    Script(0, 2, {Record(session, kCarol, "just before 2038", kLast - 10), Record(session, kCarol, "today", 1'700'000'000)});
    ASSERT_TRUE(Fetch(session));
    ASSERT_TRUE(PumpUntil([&] { return m_Messages.size() == 2; }));
    EXPECT_EQ(m_Messages[0].Time, std::to_string(kLast));
    EXPECT_EQ(m_Messages[1].Time, std::to_string(1'700'000'000 + offset));
}
