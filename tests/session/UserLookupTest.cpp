// The user lookup against the test server: a found user becomes a temporary contact, a failed
// lookup adds nothing and leaves no socket, a waiting reverse request comes back to the account
// that asked, and an offline message from a stranger waits for the lookup but is never held up
// by one that fails.
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/OfflineMessageFetch.h"
#include "session/RequestCodes.h"
#include "session/ServerNotices.h"
#include "OfflineRecord.h"
#include "SessionFixture.h"

using TestSupport::CTestServer;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// LoggedIn() puts kCarol in the contact list, so her messages need no lookup. kStranger is never
// put there by a fixture, so anything from that id has to go through the lookup first.
constexpr std::int32_t kCarol = 7;
constexpr std::int32_t kStranger = 303;

// The 64-byte user record, laid out by hand: user id at 8, NUL-terminated name at 12.
std::vector<std::uint8_t> UserRecord(std::int32_t userId, const std::string& name)
{
    // The zero fill also ends the name, because the copy below brings no terminator of its own.
    // From offset 12 a 64-byte record has 52 bytes left, so a name may have at most 51 characters;
    // nothing here checks that.
    std::vector<std::uint8_t> record(64, 0);
    CTestServer::PutInt32(record, 8, userId);
    std::copy(name.begin(), name.end(), record.begin() + 12);
    return record;
}

// The 72-byte contact record: kind 1 (online), for `accountId`, about `userId`, online since 1000.
std::vector<std::uint8_t> ContactRecord(std::int32_t accountId, std::int32_t userId)
{
    std::vector<std::uint8_t> record(72, 0);
    CTestServer::PutInt32(record, 0, 1);
    CTestServer::PutInt32(record, 4, accountId);
    CTestServer::PutInt32(record, 8, userId);
    CTestServer::PutInt32(record, 16, 1000);
    CTestServer::PutInt32(record, 20, 0x0100007F);
    return record;
}

// Joins both records into one 136-byte answer: 64 bytes for the user, then 72 for the contact. The
// same `userId` goes into both, so a test that wants the answer to be about someone else passes a
// different id here. `recordAccount` changes only the contact record; 101 is also the account id
// the notices in these tests carry.
std::vector<std::uint8_t> LookupReply(std::int32_t userId, const std::string& name, std::int32_t recordAccount = 101)
{
    std::vector<std::uint8_t> reply = UserRecord(userId, name);
    const std::vector<std::uint8_t> record = ContactRecord(recordAccount, userId);
    reply.insert(reply.end(), record.begin(), record.end());
    return reply;
}

// Adds the server notices to what CStatusRecorder already records, so one object shows both the
// status texts and the notices a session sends out.
class CNoticeRecorder : public CStatusRecorder
{
public:
    CNoticeRecorder()
    {
        // TakePayload hands the record over to this handler, which stores a copy and frees the
        // original on return. An event without a payload is skipped, so m_Records holds real
        // notices only. The lambda captures `this`, so a recorder must stay where it was built.
        Bind(EVT_SERVER_NOTIFY, [this](CSessionEvent& event) {
            if (std::unique_ptr<ServerNotice> record = event.TakePayload<ServerNotice>())
                m_Records.push_back(*record);
        });
    }
    std::vector<ServerNotice> m_Records;
};

class UserLookupTest : public SessionFixture
{
protected:
    // Puts default notice services back before the base class tears down, so that nothing a test
    // installed there is carried into the next one.
    void TearDown() override
    {
        GetNoticeServices() = CNoticeServices();
        SessionFixture::TearDown();
    }

    // The lookup request that is open, or null.
    static CServerRequest* OpenLookup()
    {
        // Returns the first match as a borrowed pointer. Requests come and go while events are
        // pumped, so the tests call this again each time instead of keeping the result.
        for (CServerRequest* request : ListOpenRequests())
            if (request->GetContext().m_Code == REQ_USER_LOOKUP)
                return request;
        return nullptr;
    }

    // Gives each test a logged-in session whose list holds kCarol but not kStranger. The login is
    // checked with EXPECT_TRUE because the fatal ASSERT macros work only in functions returning
    // void; a failed login is therefore reported, but the test goes on.
    CServerSession* LoggedIn()
    {
        CServerSession* session = MakeSession("Alice", "wonderland", m_Status);
        EXPECT_TRUE(Login(session, m_Status));
        session->GetClientCore()->GetContactList().AddContact("carol", kCarol, "Friends", "Carol", false, 'D', 0,
                                                              false, 'D', 'D', -1, 0);
        return session;
    }

    // Passed to the session as its listener. As a fixture member it is destroyed only after
    // TearDown() has run, so it outlives the test body and the teardown.
    CNoticeRecorder m_Status;
};

} // namespace

// The whole way of a successful lookup: the event starts it, the 136-byte answer adds the contact,
// and a notice about the same id reaches m_Status. The notice is what the test waits for, so the
// contact must already be in the list by the time it arrives.
TEST_F(UserLookupTest, FoundUserBecomesATemporaryContact)
{
    CServerSession* session = LoggedIn();
    m_Server.SetRequestScript(REQ_USER_LOOKUP, RequestScript::Collecting(LookupReply(kStranger, "stranger")));
    PostSessionEvent(session, EVT_LOOKUP_USER, kStranger);
    ASSERT_TRUE(PumpUntil([&] { return !m_Status.m_Records.empty(); }));
    ContactPtr contact = session->GetClientCore()->GetContactList().FindContact(kStranger);
    ASSERT_TRUE(contact);
    EXPECT_TRUE(contact->IsTemporary());
    EXPECT_EQ(contact->GetUsername(), "stranger");
    EXPECT_TRUE(contact->IsOnline());
    EXPECT_EQ(m_Status.m_Records[0].m_ContactId, kStranger);
    // The client can be finished before the server has stored the acknowledgement, so the body is
    // waited for and not read at once.
    ASSERT_TRUE(PumpUntil([&] { return m_Server.GetBodies(REQ_USER_LOOKUP).size() == 1; }));
    // The user record is acknowledged with the single byte 64.
    EXPECT_EQ(m_Server.GetBodies(REQ_USER_LOOKUP)[0], std::vector<std::uint8_t>{64});
    const std::vector<TestSupport::ReceivedHeader> headers = m_Server.GetHeaders();
    EXPECT_EQ(headers.back().Code, REQ_USER_LOOKUP);
    EXPECT_EQ(headers.back().Argument, kStranger);
    EXPECT_EQ(CountOpenRequests(), 0);
}

TEST_F(UserLookupTest, FailedLookupsAddNoContactAndLeaveNoSocket)
{
    struct Case
    {
        const char* Name;
        RequestScript Script;
    };
    // All three cases ask for 303. The second is answered with a well-formed record about 404,
    // which must be refused: neither the id asked for nor the id received may end up in the list.
    const Case kCases[] = {
        {"user id 0", RequestScript::Collecting(LookupReply(0, "nobody"))},
        {"someone else's record", RequestScript::Collecting(LookupReply(404, "other"))},
        {"server closes", RequestScript::Closing()},
    };
    CServerSession* session = LoggedIn();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Server.SetRequestScript(REQ_USER_LOOKUP, c.Script);
        bool ended = false;
        // Starts as the opposite of the expected result, so the check below passes only if the
        // callback really wrote false.
        bool found = true;
        // The callback writes to locals of this loop pass by reference. The wait that follows
        // keeps them alive until the lookup has reported its end.
        ASSERT_TRUE(session->LookupUser(kStranger, nullptr, [&](bool result) {
            ended = true;
            found = result;
        }));
        ASSERT_TRUE(PumpUntil([&] { return ended; }));
        EXPECT_FALSE(found);
        // Gives work still queued after the callback a chance to run, so that the open requests
        // are counted after the clean-up and a contact added late would still be noticed.
        PumpFor(std::chrono::milliseconds(10));
        EXPECT_FALSE(session->GetClientCore()->GetContactList().FindContact(kStranger));
        EXPECT_FALSE(session->GetClientCore()->GetContactList().FindContact(404));
        EXPECT_EQ(CountOpenRequests(), 0);
    }
    EXPECT_TRUE(m_Status.m_Records.empty());
}

// The notice passes through the handler twice. The first time 303 is unknown, so the real handler
// starts a lookup and the notice waits with it; when the lookup ends the notice is posted again,
// and now the contact exists and a direct connection is asked for.
TEST_F(UserLookupTest, ReverseRequestFromAStrangerComesBackToTheAskingAccount)
{
    CServerSession* session = LoggedIn();
    // The record names another account; the notice still returns to the one that asked.
    m_Server.SetRequestScript(REQ_USER_LOOKUP, RequestScript::Collecting(LookupReply(kStranger, "stranger", 202)));
    struct Handled
    {
        std::int32_t Kind;
        bool Known;
    };
    std::vector<Handled> handled;
    GetSessionServices().m_HandleServerNotice = [&](CServerSession& target, CSessionEvent& event) {
        std::unique_ptr<ServerNotice> record = event.TakePayload<ServerNotice>();
        ASSERT_TRUE(record);
        ASSERT_EQ(&target, session);
        // Whether the contact is known has to be noted before the call below, which takes the
        // record away and may start the lookup.
        handled.push_back({record->m_Kind, target.GetClientCore()->GetContactList().FindContact(kStranger) != nullptr});
        HandleServerNotice(target, std::move(record));
    };
    std::vector<std::int32_t> reversed;
    GetSessionServices().m_CreateDirectConnection = [&](CClientCore&, const ContactPtr& contact, CServerSession&,
                                                        int) -> std::unique_ptr<CDirectConnectionBase> {
        // Notes who would be connected to and returns null, so no real connection is opened. The
        // list compared at the end must hold 303 exactly once: the first pass may not try to
        // connect.
        reversed.push_back(contact->GetUserId());
        return nullptr;
    };
    auto notice = std::make_unique<ServerNotice>();
    notice->m_Kind = ServerNotice::NOTICE_REVERSE_CONNECT;
    notice->m_AccountId = 101;
    notice->m_ContactId = kStranger;
    PostPayloadEvent(static_cast<wxEvtHandler*>(session), EVT_SERVER_NOTIFY, std::move(notice));
    ASSERT_TRUE(PumpUntil([&] { return handled.size() == 2; }));
    EXPECT_FALSE(handled[0].Known);
    EXPECT_TRUE(handled[1].Known);
    EXPECT_EQ(handled[1].Kind, ServerNotice::NOTICE_REVERSE_CONNECT);
    EXPECT_EQ(reversed, std::vector<std::int32_t>{kStranger});
    // Two passes through the handler but one lookup: the returning notice finds the contact and
    // must not ask again.
    EXPECT_EQ(m_Server.CountHeaders(REQ_USER_LOOKUP), 1);
}

// ---- offline messages from strangers ----

namespace {

using OfflineTest::Put32;

// Replaces the delivery of messages with a recorder, so the tests can check the order in which
// offline messages come out and whether the sender was already a contact at that moment.
class OfflineLookupTest : public UserLookupTest
{
protected:
    void SetUp() override
    {
        UserLookupTest::SetUp();
        GetSessionServices().m_DispatchXmlMessage = [this](CServerSession& session, CSessionEvent& event) {
            if (std::unique_ptr<CXmlDocument> document = TakeEventPayload<CXmlDocument>(event)) {
                CXmlMessage message(*document);
                const std::string sender = message.GetAttribute("BuddyID");
                // The list is searched during delivery, not afterwards, since a contact added a
                // moment too late would otherwise look right. std::stoi throws on text that is not
                // a number, so BuddyID has to be a decimal id.
                ContactPtr contact = session.GetClientCore()->GetContactList().FindContact(std::stoi(sender));
                m_Messages.push_back({sender, message.TakeChildText("OffMsg"), contact != nullptr});
            }
        };
    }

    std::vector<std::uint8_t> Record(CServerSession* session, std::int32_t sender, const std::string& text)
    {
        return OfflineTest::Record(session, sender, text);
    }

    // The fetch's request while it is open, or null.
    static CServerRequest* OpenFetch()
    {
        for (CServerRequest* request : ListOpenRequests())
            if (request->GetContext().m_Code == REQ_OFFLINE_MESSAGES_GET)
                return request;
        return nullptr;
    }

    struct Seen
    {
        std::string Sender;
        std::string Text;
        bool KnownWhenDelivered;
    };
    std::vector<Seen> m_Messages;
};

} // namespace

// The stranger's record sits between two from a known contact. That shows both halves of the rule:
// the third message may not overtake the waiting one, and a lookup that fails must still let all
// three out.
TEST_F(OfflineLookupTest, StrangersMessageWaitsForTheLookupButNeverStallsTheFetch)
{
    struct Case
    {
        const char* Name;
        RequestScript Lookup;
        bool Known;
    };
    // The lookup answers late, after the server has closed the fetch, so the fetch must finish
    // from what it kept.
    RequestScript late = RequestScript::Collecting(LookupReply(kStranger, "stranger"));
    late.DelayMs = 150;
    RequestScript lateEmpty = RequestScript::Collecting(LookupReply(0, ""));
    lateEmpty.DelayMs = 150;
    const Case kCases[] = {
        {"found", RequestScript::Collecting(LookupReply(kStranger, "stranger")), true},
        {"found after the fetch closed", late, true},
        {"no such user", lateEmpty, false},
        {"lookup refused", RequestScript::Closing(), false},
        {"lookup never answers", RequestScript::Silent(), false},
    };
    // Each case logs in with a new session and drops it at the end, so a contact found in one case
    // cannot make the sender known in the next.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Messages.clear();
        m_Status.m_Seen.clear();
        m_Server.SetRequestScript(REQ_USER_LOOKUP, c.Lookup);
        CServerSession* session = LoggedIn();
        std::vector<std::uint8_t> reply;
        // An offline reply starts with two 32-bit values, the status 0 and the number of records,
        // here 3. The records follow directly, without separators.
        Put32(reply, 0);
        Put32(reply, 3);
        for (const auto& record : {Record(session, kCarol, "first"), Record(session, kStranger, "from a stranger"),
                                   Record(session, kCarol, "after it")})
            reply.insert(reply.end(), record.begin(), record.end());
        m_Server.SetRequestScript(REQ_OFFLINE_MESSAGES_GET, RequestScript::Replying(reply));
        // AddPendingEvent queues a copy of the event, so a temporary is enough; the fetch starts
        // only when the loop is pumped.
        session->AddPendingEvent(wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
        if (c.Lookup.Kind == RequestScript::Mode::Never) {
            // The lookup's time-out runs out once the server has the lookup, however slow the machine.
            ASSERT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_USER_LOOKUP) > 0 && OpenLookup(); }));
            // Only the silent script needs this push. The wait above has also made sure that
            // OpenLookup() is not null here.
            OpenLookup()->ExpireTimeout();
        }
        ASSERT_TRUE(PumpUntil([&] { return session->GetOfflineFetch() && !session->GetOfflineFetch()->IsPending(); }));
        ASSERT_EQ(m_Messages.size(), 3u);
        EXPECT_EQ(m_Messages[0].Text, "first");
        EXPECT_EQ(m_Messages[1].Sender, std::to_string(kStranger));
        EXPECT_EQ(m_Messages[1].Text, "from a stranger");
        // In the failing cases the message is still delivered, only with its sender unknown; that
        // flag is the one thing that differs between the five cases.
        EXPECT_EQ(m_Messages[1].KnownWhenDelivered, c.Known);
        EXPECT_EQ(m_Messages[2].Text, "after it");
        EXPECT_TRUE(m_Status.HasText("3 message(s) retrieved"));
        UnregisterSession(session->GetClientCore());
        Forget(session);
        PumpFor(std::chrono::milliseconds(10));
        EXPECT_EQ(CountOpenRequests(), 0);
    }
}

// The user record alone decides the result. Once it has added the contact, the lookup counts as
// successful even if the connection closes or times out before the 72-byte contact record, and the
// waiting notice must still be handed back.
TEST_F(UserLookupTest, WaitingNoticeComesBackWhenTheLookupEndsEarlyAfterTheUserRecord)
{
    struct Case
    {
        const char* Name;
        RequestScript Script;
    };
    // The user record arrives and the user is added; the contact record never follows.
    const Case kCases[] = {
        {"server closes", RequestScript::Replying(UserRecord(kStranger, "stranger"))},
        {"time-out", RequestScript::Collecting(UserRecord(kStranger, "stranger"), false)},
    };
    CServerSession* session = LoggedIn();
    std::vector<std::int32_t> handled;
    // Only notes the notice and does not pass it to HandleServerNotice, so its return starts
    // nothing further and `handled` shows exactly what the lookup gave back.
    GetSessionServices().m_HandleServerNotice = [&](CServerSession&, CSessionEvent& event) {
        if (std::unique_ptr<ServerNotice> record = event.TakePayload<ServerNotice>())
            handled.push_back(record->m_ContactId);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        handled.clear();
        // Both cases share one session. Without this, the contact added by the first would satisfy
        // the second's checks before its own lookup had done anything.
        session->GetClientCore()->GetContactList().ClearTemporaryGroup();
        m_Server.SetRequestScript(REQ_USER_LOOKUP, c.Script);
        auto notice = std::make_unique<ServerNotice>();
        notice->m_Kind = ServerNotice::NOTICE_REVERSE_CONNECT;
        notice->m_AccountId = 101;
        notice->m_ContactId = kStranger;
        bool ended = false;
        bool found = false;
        // The notice is moved into the lookup, which keeps it until it ends; the callback and the
        // returned notice are two separate results, and both are waited for below.
        ASSERT_TRUE(session->LookupUser(kStranger, std::move(notice), [&](bool result) {
            ended = true;
            found = result;
        }));
        if (c.Script.Kind == RequestScript::Mode::Collect) {
            // The user record came; then the time-out runs out, however slow the machine.
            ASSERT_TRUE(PumpUntil([&] {
                // Running the time-out out before the contact exists would test a lookup that
                // found nobody, so the wait asks for the contact and for a request that is still
                // open.
                return session->GetClientCore()->GetContactList().FindContact(kStranger) && OpenLookup();
            }));
            OpenLookup()->ExpireTimeout();
        }
        ASSERT_TRUE(PumpUntil([&] { return ended; }));
        EXPECT_TRUE(found);
        EXPECT_TRUE(session->GetClientCore()->GetContactList().FindContact(kStranger));
        ASSERT_TRUE(PumpUntil([&] { return !handled.empty(); }));
        EXPECT_EQ(handled, std::vector<std::int32_t>{kStranger});
    }
}

TEST_F(OfflineLookupTest, ASlowLookupKeepsTheFetchOpenUntilTheRecordIsAcknowledged)
{
    CServerSession* session = LoggedIn();
    std::vector<std::uint8_t> reply;
    Put32(reply, 0);
    Put32(reply, 1);
    const std::vector<std::uint8_t> record = Record(session, kStranger, "slow");
    reply.insert(reply.end(), record.begin(), record.end());
    // The server keeps the fetch open and waits for the acknowledgement; the lookup answers late.
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGES_GET, RequestScript::Collecting(reply, false));
    RequestScript slow = RequestScript::Collecting(LookupReply(kStranger, "stranger"));
    slow.DelayMs = 700;
    m_Server.SetRequestScript(REQ_USER_LOOKUP, slow);
    wxCommandEvent fetch(EVT_GET_OFFLINE_MESSAGES);
    // ProcessEvent runs the handler at once, so the fetch has been started when this call returns.
    session->ProcessEvent(fetch);
    // While the lookup runs, the fetch's time-out is held: running it out now ends nothing,
    // however slow the machine.
    ASSERT_TRUE(PumpUntil([&] {
        return session->GetOfflineFetch() && session->GetOfflineFetch()->IsWaitingForLookup();
    }));
    ASSERT_NE(OpenFetch(), nullptr);
    OpenFetch()->ExpireTimeout();
    // The message can arrive only if the fetch survived the time-out forced above, and its sender
    // is known only if it also waited for the lookup's answer.
    ASSERT_TRUE(PumpUntil([&] { return m_Messages.size() == 1; }));
    EXPECT_TRUE(m_Messages[0].KnownWhenDelivered);
    // The fetch ends by its own time-out once the record went out; status, count and the record
    // were each acknowledged.
    ASSERT_NE(OpenFetch(), nullptr);
    OpenFetch()->ExpireTimeout();
    ASSERT_TRUE(PumpUntil([&] { return m_Server.GetBodies(REQ_OFFLINE_MESSAGES_GET).size() == 1; }));
    // One byte for each item: 0 for the status, 1 for the count of one, 1 for the record. Had the
    // fetch ended while waiting, the last byte would be missing.
    EXPECT_EQ(m_Server.GetBodies(REQ_OFFLINE_MESSAGES_GET)[0], (std::vector<std::uint8_t>{0, 1, 1}));
    // The fetch's end reaches the status window as an event.
    EXPECT_TRUE(PumpUntil([&] { return m_Status.HasText("1 message(s) retrieved"); }));
}

// Two lookups overlap. The first, for 303, gets an answer about 304 and so adds nobody; it ends
// about 400 ms after its start, while the second, begun at least 150 ms later, is still waiting.
// If that ending released the second fetch, its message would go out with 304 unknown and
// KnownWhenDelivered would be false.
TEST_F(OfflineLookupTest, ALookupOfACancelledFetchReleasesNoLaterRecord)
{
    constexpr std::int32_t kOther = 304;
    CServerSession* session = LoggedIn();
    auto script = [&](std::int32_t sender) {
        std::vector<std::uint8_t> reply;
        Put32(reply, 0);
        Put32(reply, 1);
        const std::vector<std::uint8_t> record = Record(session, sender, "from " + std::to_string(sender));
        reply.insert(reply.end(), record.begin(), record.end());
        m_Server.SetRequestScript(REQ_OFFLINE_MESSAGES_GET, RequestScript::Replying(reply));
    };
    // Every lookup is answered late, and about the second sender.
    RequestScript slow = RequestScript::Collecting(LookupReply(kOther, "other"));
    slow.DelayMs = 400;
    m_Server.SetRequestScript(REQ_USER_LOOKUP, slow);
    script(kStranger);
    session->AddPendingEvent(wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
    ASSERT_TRUE(PumpUntil([&] { return session->GetOfflineFetch() && session->GetOfflineFetch()->IsWaitingForLookup(); }));
    session->GetOfflineFetch()->Cancel();
    // Sets the gap between the two lookups. It must stay well below the 400 ms delay, or the first
    // would be over before the second fetch begins to wait.
    PumpFor(std::chrono::milliseconds(150));
    // The second fetch waits for its own lookup; the first one's ending must not release it.
    script(kOther);
    session->AddPendingEvent(wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
    ASSERT_TRUE(PumpUntil([&] { return session->GetOfflineFetch()->IsWaitingForLookup(); }));
    ASSERT_TRUE(PumpUntil([&] { return !session->GetOfflineFetch()->IsPending(); }));
    // The one message is the second fetch's; the cancelled fetch may not deliver its record even
    // when its lookup ends.
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0].Sender, std::to_string(kOther));
    EXPECT_TRUE(m_Messages[0].KnownWhenDelivered);
    EXPECT_EQ(m_Server.CountHeaders(REQ_USER_LOOKUP), 2);
}

// The reply announces 2 records but carries 4. The late lookup for the first holds the others
// back, so the count has to be obeyed when kept records are worked off: one more goes out after
// the stranger's and the last two are discarded.
TEST_F(OfflineLookupTest, RecordsBeyondTheAnnouncedCountAreDropped)
{
    RequestScript slow = RequestScript::Collecting(LookupReply(kStranger, "stranger"));
    slow.DelayMs = 200;
    m_Server.SetRequestScript(REQ_USER_LOOKUP, slow);
    CServerSession* session = LoggedIn();
    std::vector<std::uint8_t> reply;
    Put32(reply, 0);
    Put32(reply, 2);
    for (const auto& record : {Record(session, kStranger, "from a stranger"), Record(session, kCarol, "announced"),
                               Record(session, kCarol, "extra"), Record(session, kCarol, "extra again")})
        reply.insert(reply.end(), record.begin(), record.end());
    m_Server.SetRequestScript(REQ_OFFLINE_MESSAGES_GET, RequestScript::Replying(reply));
    session->AddPendingEvent(wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
    ASSERT_TRUE(PumpUntil([&] { return session->GetOfflineFetch() && !session->GetOfflineFetch()->IsPending(); }));
    ASSERT_EQ(m_Messages.size(), 2u);
    EXPECT_EQ(m_Messages[0].Text, "from a stranger");
    EXPECT_EQ(m_Messages[1].Text, "announced");
    EXPECT_TRUE(m_Status.HasText("2 message(s) retrieved"));
}

TEST_F(OfflineLookupTest, RecordsPilingUpBehindALookupEndTheFetch)
{
    CServerSession* session = LoggedIn();
    // From here the server's part is played by hand, so that the records arrive while the lookup
    // is still open.
    CServerRequest::SetReplayMode(true);
    struct CReplayEnd
    {
        // A destructor does this because a failed ASSERT leaves the test at once; replay mode
        // would otherwise stay on for the tests that follow.
        ~CReplayEnd() { CServerRequest::SetReplayMode(false); }
    } replayEnd;
    wxCommandEvent fetchEvent(EVT_GET_OFFLINE_MESSAGES);
    session->ProcessEvent(fetchEvent);
    COfflineMessageFetch* fetch = session->GetOfflineFetch();
    ASSERT_TRUE(fetch && fetch->IsPending());
    std::vector<CServerRequest*> open = ListOpenRequests();
    ASSERT_EQ(open.size(), 1u);
    CServerRequest* request = open[0];
    std::vector<std::uint8_t> head;
    Put32(head, 0);
    // So large that the announced count cannot be what ends the fetch; only the limit on waiting
    // records can.
    Put32(head, 1'000'000);
    const std::vector<std::uint8_t> first = Record(session, kStranger, "from a stranger");
    head.insert(head.end(), first.begin(), first.end());
    // Status, count and the first record go in as one block. The input is handled inside the call,
    // so the fetch must already be waiting for its lookup on the next line, with no pumping
    // between.
    request->ReplayInput(head.data(), head.size());
    ASSERT_TRUE(fetch->IsWaitingForLookup());
    const std::vector<std::uint8_t> record = Record(session, kCarol, "behind the stranger");
    const std::size_t bound = COfflineMessageFetch::MaxWaitingRecords * COfflineRecord::Size;
    std::size_t mostKept = 0;
    // The `<=` allows one record more than the limit, which is the one that must end the fetch.
    // The loop stops as soon as that happens, and the buffer is measured after every record to
    // catch its highest level.
    for (std::size_t sent = 0; sent <= COfflineMessageFetch::MaxWaitingRecords && fetch->IsPending(); ++sent) {
        request->ReplayInput(record.data(), record.size());
        mostKept = std::max(mostKept, fetch->GetBufferedBytes());
    }
    EXPECT_FALSE(fetch->IsPending());
    EXPECT_LE(mostKept, bound);
    EXPECT_EQ(fetch->GetBufferedBytes(), 0u);
    // Only the status and the count were acknowledged; the server keeps every record.
    const std::vector<std::uint8_t>& written = request->GetWritten();
    ASSERT_GE(written.size(), 2u);
    // A count is acknowledged by its lowest byte: 1,000,000 is 0xF4240, which gives 0x40 after the
    // 0 for the status. Only the last two bytes are compared, so whatever the request wrote before
    // them does not matter, and the size check above keeps `end() - 2` in range.
    EXPECT_EQ(std::vector<std::uint8_t>(written.end() - 2, written.end()), (std::vector<std::uint8_t>{0, 0x40}));
    // The stranger's lookup may still be open although its fetch has ended. Ending it here shows
    // that it no longer releases anything: even the first message must not be delivered.
    for (CServerRequest* lookup : ListOpenRequests())
        lookup->ReplayLost();
    PumpFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_TRUE(m_Status.HasText("Couldn't get offline messages"));
}
