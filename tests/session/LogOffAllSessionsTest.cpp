// Ending every session at once: the ordinary way through each main window's exit command, and at
// the end of the desktop session by closing each session directly between the main window's
// preparation and its logged-off handling.
#include "session/DetachedMode.h"
#include "SessionFixture.h"

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

class CExitRecorder : public CStatusRecorder
{
public:
    CExitRecorder()
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_MenuIds.push_back(event.GetId()); });
    }
    std::vector<int> m_MenuIds;
};

class LogOffAllSessionsTest : public SessionFixture
{
};

} // namespace

TEST_F(LogOffAllSessionsTest, OrdinaryAndAtSystemShutdown)
{
    CExitRecorder aliceStatus;
    CExitRecorder bobStatus;
    CServerSession* alice = MakeSession("Alice", "wonderland", aliceStatus);
    CServerSession* bob = MakeSession("bob", "builder", bobStatus);
    ASSERT_TRUE(Login(alice, aliceStatus));
    ASSERT_TRUE(Login(bob, bobStatus));

    LogOffEverySession(false);
    ASSERT_TRUE(PumpUntil([&] { return !aliceStatus.m_MenuIds.empty() && !bobStatus.m_MenuIds.empty(); }));
    EXPECT_EQ(aliceStatus.m_MenuIds, std::vector<int>{CServerSession::ID_MENU_EXIT});
    EXPECT_EQ(bobStatus.m_MenuIds, std::vector<int>{CServerSession::ID_MENU_EXIT});
    EXPECT_FALSE(alice->IsClosing());

    std::vector<std::string> steps;
    GetSessionServices().m_PrepareSystemShutdown = [&](CServerSession& session) {
        steps.push_back("prepare " + session.GetClientCore()->GetUsername() + (session.IsClosing() ? " closed" : ""));
    };
    GetSessionServices().m_FinishSystemShutdown = [&](CServerSession& session) {
        steps.push_back("finish " + session.GetClientCore()->GetUsername() + (session.IsClosing() ? " closed" : ""));
    };
    const int requests = static_cast<int>(m_Server.GetHeaders().size());
    LogOffEverySession(true);
    // Done before returning: the program may be ending.
    ASSERT_EQ(steps.size(), 4u);
    std::sort(steps.begin(), steps.end());
    EXPECT_EQ(steps, (std::vector<std::string>{"finish Alice closed", "finish bob closed", "prepare Alice",
                                               "prepare bob"}));
    for (CServerSession* session : {alice, bob}) {
        EXPECT_TRUE(session->IsClosing());
        EXPECT_EQ(session->GetClientCore()->GetPresenceState(), CClientCore::PRESENCE_LOGGED_OFF);
        EXPECT_FALSE(session->GetHeartbeat().IsRunning());
    }
    PumpFor(std::chrono::milliseconds(30));
    // Nothing is told to the server.
    EXPECT_EQ(static_cast<int>(m_Server.GetHeaders().size()), requests);
}
