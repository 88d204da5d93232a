// The invisible toggle: the administrator's refusal (status 5) against a lost server.
#include "session/RequestCodes.h"
#include "SessionFixture.h"

using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// Logs Alice in against the test server, posts toggle and presence events to her session and
// checks the outcome. One test scripts the server's answer to the invisible request, or a closed
// connection, and compares the session's flags and prompts. The other detaches the session first
// and expects the server to see no presence request at all.
class SessionRequestsTest : public SessionFixture
{
};

std::vector<std::uint8_t> Status(std::int32_t status)
{
    // Fills only the lowest byte, least significant first, so it suits values from 0 to 255: 5
    // becomes 5, 0, 0, 0.
    return {static_cast<std::uint8_t>(status), 0, 0, 0};
}

} // namespace

TEST_F(SessionRequestsTest, InvisibleToggleByReply)
{
    struct Case
    {
        const char* Name;
        bool Closing;
        std::int32_t Status;
        bool Inverted;
        bool Detached;
        bool FeatureDisabled;
    };
    // Only status 5 leaves the session visible and attached, with a prompt. Status 3 and a lost
    // connection both flip the flag and detach.
    const Case kCases[] = {
        {"accepted", false, 0, true, false, false},
        {"refused by the administrator", false, 5, false, false, true},
        {"other status", false, 3, true, true, false},
        {"connection lost", true, 0, true, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // FindPrompt returns the first match, so a prompt left from an earlier case would be
        // mistaken for this one's.
        m_Prompts.clear();
        m_Server.SetRequestScript(REQ_INVISIBLE_ON, c.Closing ? RequestScript::Closing()
                                                              : RequestScript::Replying(Status(c.Status)));
        CStatusRecorder status;
        // CStatusRecorder does not bind this type itself; without this the wait below would never
        // see the change.
        status.Bind(EVT_INVISIBLE_CHANGED, [&](wxCommandEvent&) { status.m_Seen.push_back({EVT_INVISIBLE_CHANGED, 0, ""}); });
        CServerSession* session = MakeSession("Alice", "wonderland", status);
        ASSERT_TRUE(Login(session, status));
        ASSERT_FALSE(session->GetClientCore()->IsInvisible());
        session->AddPendingEvent(wxCommandEvent(EVT_TOGGLE_INVISIBLE));
        ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_INVISIBLE_CHANGED) == 1; }));
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(session->GetClientCore()->IsInvisible(), c.Inverted);
        EXPECT_EQ(session->GetClientCore()->IsDetached(), c.Detached);
        const CPromptRecord* prompt = FindPrompt("message");
        EXPECT_EQ(prompt != nullptr && prompt->Title == "Feature Disabled", c.FeatureDisabled);
        // The session reports to status, which dies with this iteration, so it has to go first.
        // Forget then keeps TearDown from using the stale pointer.
        UnregisterSession(session->GetClientCore());
        Forget(session);
    }
}

TEST_F(SessionRequestsTest, DetachedSessionSendsNoPresenceRequests)
{
    CStatusRecorder status;
    CServerSession* session = MakeSession("Alice", "wonderland", status);
    ASSERT_TRUE(Login(session, status));
    session->Detach();
    for (wxEventType type : {(wxEventType)EVT_SET_AWAY, (wxEventType)EVT_SET_AVAILABLE, (wxEventType)EVT_TOGGLE_INVISIBLE})
        session->AddPendingEvent(wxCommandEvent(type));
    // Nothing signals that a request was not sent, so the test can only run the loop for a while
    // and then count.
    TestSupport::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(m_Server.CountHeaders(REQ_SET_AWAY) + m_Server.CountHeaders(REQ_SET_AVAILABLE) +
                  m_Server.CountHeaders(REQ_INVISIBLE_ON),
              0);
}
