// A session that was closed at once, or is logging off, stays gone: late replies, failing
// requests and a late contact-list upload neither detach it nor start the reconnect timer, and a
// log-off countdown stops with the close.
#include "session/RequestCodes.h"
#include "SessionFixture.h"

using TestSupport::CTestServer;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// Each test ends a logged-in session, lets something arrive late, runs the event loop for a while
// and then checks that nothing revived the session.
class ClosedSessionTest : public SessionFixture
{
protected:
    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    CServerSession* LoggedIn()
    {
        CServerSession* session = MakeSession("Alice", "wonderland", m_Status);
        EXPECT_TRUE(Login(session, m_Status));
        return session;
    }

    // Nothing brought the session back after it went.
    void ExpectStaysGone(CServerSession* session)
    {
        EXPECT_EQ(m_Status.Count(EVT_DETACHED), 0);
        EXPECT_FALSE(session->IsReconnectTimerRunning());
        EXPECT_FALSE(session->GetClientCore()->IsDetached());
        EXPECT_TRUE(session->IsClosing());
    }

    // Shared by all sessions of a test, so a test with several sessions has to clear it in
    // between.
    CStatusRecorder m_Status;
};

} // namespace

TEST_F(ClosedSessionTest, ARequestFailingAfterTheSessionWentDoesNotDetachIt)
{
    enum class EEnding { CloseAtOnce, LogOff };
    struct Case
    {
        const char* Name;
        wxEventType Toggle;
        std::int32_t Code;
        EEnding Ending;
    };
    const Case kCases[] = {
        {"chatty, closed at once", EVT_TOGGLE_CHATTY, REQ_SETTING_SET, EEnding::CloseAtOnce},
        {"invisible, closed at once", EVT_TOGGLE_INVISIBLE, REQ_INVISIBLE_ON, EEnding::CloseAtOnce},
        {"chatty, logging off", EVT_TOGGLE_CHATTY, REQ_SETTING_SET, EEnding::LogOff},
        {"invisible, logging off", EVT_TOGGLE_INVISIBLE, REQ_INVISIBLE_ON, EEnding::LogOff},
    };
    // The server answers the log-off never and the toggles late, with a status that means a
    // lost server.
    m_Server.SetRequestScript(REQ_LOG_OFF, RequestScript::Silent());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Status.m_Seen.clear();
        // The reply waits 150 ms, so it comes after the session has ended but within the 300 ms
        // pumped below.
        m_Server.SetRequestScript(c.Code, RequestScript::Replying(StatusReply(3), 150));
        // The server keeps counting across the rows, so a new request shows only against this
        // starting value.
        const int headers = m_Server.CountHeaders(c.Code);
        CServerSession* session = LoggedIn();
        session->AddPendingEvent(wxCommandEvent(c.Toggle));
        // The request must have reached the server before the session ends; otherwise no reply
        // would be under way.
        ASSERT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(c.Code) == headers + 1; }));
        if (c.Ending == EEnding::CloseAtOnce) {
            session->CloseAtOnce();
            EXPECT_EQ(CountOpenRequests(session), 0);
        } else {
            session->SetTimeScale(0.001);
            session->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
            // The log-off was only queued, so the event loop has to run before the session counts
            // as closing.
            ASSERT_TRUE(PumpUntil([&] { return session->IsClosing(); }));
        }
        PumpFor(std::chrono::milliseconds(300));
        ExpectStaysGone(session);
        // The next row logs in with the same account, so this session is taken out first.
        UnregisterSession(session->GetClientCore());
        Forget(session);
    }
}

TEST_F(ClosedSessionTest, ALateContactListUploadLeavesNothingToDo)
{
    CServerSession* session = LoggedIn();
    session->CloseAtOnce();
    // The casts give both event constants one common type, which the braced list needs.
    for (wxEventType type : {(wxEventType)EVT_CONTACT_LIST_UPLOADED, (wxEventType)EVT_CONTACT_LIST_UPLOAD_FAILED})
        session->AddPendingEvent(wxCommandEvent(type));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_LIST_DONE), 0);
    ExpectStaysGone(session);
}

TEST_F(ClosedSessionTest, ClosingStopsALogOffCountdown)
{
    CServerSession* session = LoggedIn();
    session->SetTimeScale(0.001);
    wxCommandEvent logOff(EVT_SESSION_LOG_OFF);
    // Runs the handler at once, so the countdown has begun before the close. A queued event would
    // be handled only after it.
    session->ProcessEvent(logOff);
    session->CloseAtOnce();
    // With the shortened time scale, a countdown that survived the close would get its chance to
    // run out here.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(m_Server.CountHeaders(REQ_LOG_OFF), 0);
    EXPECT_FALSE(m_Status.HasText("Logging off of server"));
    EXPECT_EQ(m_Status.Count(EVT_SESSION_LOGGED_OFF), 0);
    ExpectStaysGone(session);
}
