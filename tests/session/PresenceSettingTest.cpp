// The chatty toggle and the extended away message against the test server: the records the
// client writes, and what each reply does to the account.
#include "session/RequestCodes.h"
#include "SessionFixture.h"

using TestSupport::CTestServer;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// Changes two account settings against the test server and checks both the record sent and the
// state the account ends in. The chatty toggle is started by an event and ends in
// EVT_CHATTY_CHANGED, which the recorder here notes beside the base's events; the extended away
// message is started by a direct call and ends in a status text. The table rows of a test share
// one server but log in a new session each, which is dropped before the next row. The last tests
// build the away record directly and check where a long text is cut.
class CPresenceRecorder : public CStatusRecorder
{
public:
    CPresenceRecorder()
    {
        Bind(EVT_CHATTY_CHANGED, [this](wxCommandEvent&) { m_Seen.push_back({EVT_CHATTY_CHANGED, 0, ""}); });
    }
};

class PresenceSettingTest : public SessionFixture
{
protected:
    void TearDown() override
    {
        // The services outlive a single test, so a hook such as m_ExpandAwayMessage would
        // otherwise stay set for the tests that follow.
        GetSessionServices() = CSessionServices();
        SessionFixture::TearDown();
    }

    // The recorder is the caller's, one for each row; the rows call Drop before it goes out of
    // scope.
    CServerSession* LoggedIn(CStatusRecorder& status)
    {
        CServerSession* session = MakeSession("Alice", "wonderland", status);
        EXPECT_TRUE(Login(session, status));
        return session;
    }

    void Drop(CServerSession* session)
    {
        // The account is reached through the session, so it has to be unregistered before the
        // session is forgotten.
        UnregisterSession(session->GetClientCore());
        Forget(session);
    }
};

} // namespace

TEST_F(PresenceSettingTest, ChattyToggleByReply)
{
    struct Case
    {
        const char* Name;
        bool ChattyBefore;
        bool Closing;
        std::int32_t Status;
        char Letter; // what the setting record asks for
        bool ChattyAfter;
        bool Detached;
        bool FeatureDisabled;
    };
    // Only status 5 leaves the setting as it was, and it shows a prompt instead of detaching.
    // Status 3 and a lost connection both detach the session yet keep the toggled value: true
    // becomes false in the one, false becomes true in the other. A Letter of 0 marks the row that
    // has no collected record to compare.
    const Case kCases[] = {
        {"start being chatty", false, false, 0, 'Y', true, false, false},
        {"stop being chatty", true, false, 0, 'N', false, false, false},
        {"refused by the administrator", false, false, 5, 'Y', false, false, true},
        {"other status", true, false, 3, 'N', false, true, false},
        {"connection lost", false, true, 0, 0, true, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Prompts pile up across rows; the one from the refused row would otherwise be found again
        // in the next.
        m_Prompts.clear();
        m_Server.SetRequestScript(REQ_SETTING_SET, c.Closing ? RequestScript::Closing()
                                                             : RequestScript::Collecting(StatusReply(c.Status)));
        // The server keeps the bodies of earlier rows, so a new one is recognised by the count
        // rising by one.
        const std::size_t bodies = m_Server.GetBodies(REQ_SETTING_SET).size();
        CPresenceRecorder status;
        CServerSession* session = LoggedIn(status);
        session->GetClientCore()->SetChatty(c.ChattyBefore);
        session->AddPendingEvent(wxCommandEvent(EVT_TOGGLE_CHATTY));
        ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_CHATTY_CHANGED) == 1; }));
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(session->GetClientCore()->IsChatty(), c.ChattyAfter);
        EXPECT_EQ(session->GetClientCore()->IsDetached(), c.Detached);
        const CPromptRecord* prompt = FindPrompt("message");
        EXPECT_EQ(prompt != nullptr && prompt->Title == "Feature Disabled", c.FeatureDisabled);
        if (c.Letter) {
            ASSERT_TRUE(PumpUntil([&] { return m_Server.GetBodies(REQ_SETTING_SET).size() == bodies + 1; }));
            // Two four-byte fields, then the letter padded with zeros to four bytes; only the
            // letter changes from row to row.
            const std::vector<std::uint8_t> expected{0, 0, 0, 0, 0x03, 0x02, 0, 0, static_cast<std::uint8_t>(c.Letter),
                                                     0, 0, 0};
            EXPECT_EQ(m_Server.GetBodies(REQ_SETTING_SET).back(), expected);
        }
        Drop(session);
    }
}

TEST_F(PresenceSettingTest, DetachedSessionSendsNoChattyRequest)
{
    CPresenceRecorder status;
    CServerSession* session = LoggedIn(status);
    session->Detach();
    session->AddPendingEvent(wxCommandEvent(EVT_TOGGLE_CHATTY));
    // A request that must not happen can't be waited for, so the loop runs for a fixed time before
    // the counts are checked.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(m_Server.CountHeaders(REQ_SETTING_SET), 0);
    EXPECT_EQ(status.Count(EVT_CHATTY_CHANGED), 0);
}

TEST_F(PresenceSettingTest, ExtendedAwayRecordAndOutcome)
{
    struct Case
    {
        const char* Name;
        RequestScript Script;
        const char* Text;
    };
    // Here 1 means success and 0 failure, unlike the chatty reply, where 0 is success. A lost
    // connection gives the same text as a refusal, and no row detaches the session.
    const Case kCases[] = {
        {"accepted", RequestScript::Collecting(StatusReply(1)), "Extended Away Success"},
        {"refused", RequestScript::Collecting(StatusReply(0)), "Extended Away Failed"},
        {"connection lost", RequestScript::Closing(), "Extended Away Failed"},
    };
    // Adding the username makes the expansion visible in the record: "Gone fishing" must arrive as
    // "Gone fishing (Alice)".
    GetSessionServices().m_ExpandAwayMessage = [](CClientCore& account, const std::string& text) {
        return text + " (" + account.GetUsername() + ")";
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Server.SetRequestScript(REQ_EXT_AWAY_SET, c.Script);
        CStatusRecorder status;
        CServerSession* session = LoggedIn(status);
        // The record carries the text given, not the account's away message of the moment.
        session->GetClientCore()->SetAwayMessage("At lunch");
        const std::size_t bodies = m_Server.GetBodies(REQ_EXT_AWAY_SET).size();
        ASSERT_TRUE(session->SendExtendedAway("Gone fishing"));
        ASSERT_TRUE(PumpUntil([&] { return status.HasText(c.Text); }));
        EXPECT_FALSE(session->GetClientCore()->IsDetached());
        if (c.Script.Kind == RequestScript::Mode::Collect) {
            ASSERT_TRUE(PumpUntil([&] { return m_Server.GetBodies(REQ_EXT_AWAY_SET).size() == bodies + 1; }));
            const std::vector<std::uint8_t> body = m_Server.GetBodies(REQ_EXT_AWAY_SET).back();
            ASSERT_EQ(body.size(), 2056u);
            EXPECT_EQ(CTestServer::GetInt32(body.data()), 101);
            EXPECT_EQ(CTestServer::GetInt32(body.data() + 4), 0);
            // The string is read up to its first NUL, so the rest of the 2048-byte text field
            // (2056 less 8 bytes of header) is not compared.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data() + 8)), "Gone fishing (Alice)");
        }
        Drop(session);
    }
}

TEST(ExtendedAwayRecord, LongTextIsCutAndStaysTerminated)
{
    const std::string text(3000, 'x');
    const std::vector<std::uint8_t> record = CServerSession::BuildExtendedAwayRecord(7, text);
    ASSERT_EQ(record.size(), 2056u);
    // The text field holds 2048 bytes and the last is kept for the NUL, so 2047 of the 3000
    // characters remain.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 8)), std::string(2047, 'x'));
    EXPECT_EQ(record.back(), 0);
}

TEST(ExtendedAwayRecord, CutNeverSplitsAUtf8Character)
{
    struct Case
    {
        const char* Name;
        std::string Tail; // after 2045 ASCII bytes
        std::size_t Kept;
    };
    // At most 2047 bytes fit. After 2045 letters a two-byte character ends exactly there; with an
    // x before it, it would end at 2048, so the cut falls back to 2046. Three or four bytes would
    // end at 2048 or 2049, so the whole character goes and 2045 remain.
    const Case kCases[] = {
        {"two-byte character fits", "\xC3\xA9", 2047},
        {"two-byte character at the limit", "x\xC3\xA9", 2046},
        {"three-byte character", "\xE2\x82\xAC", 2045},
        {"four-byte character", "\xF0\x9F\x98\x80", 2045},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The trailing "zz" makes even the shortest text 2049 bytes long, so every row is really
        // cut.
        const std::string text = std::string(2045, 'a') + c.Tail + "zz";
        const std::vector<std::uint8_t> record = CServerSession::BuildExtendedAwayRecord(7, text);
        ASSERT_EQ(record.size(), 2056u);
        const std::string kept(reinterpret_cast<const char*>(record.data() + 8));
        EXPECT_EQ(kept, text.substr(0, c.Kept));
        EXPECT_EQ(record.back(), 0);
    }
}
