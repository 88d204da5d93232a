// Detached mode: the network going down and up for every session, and log-offs that end even
// when the log-off request cannot start.
#include "session/DetachedMode.h"
#include "session/DialUpService.h"
#include "session/RequestCodes.h"
#include "SessionFixture.h"

#include <atomic>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

class DetachedModeTest : public SessionFixture
{
};

std::vector<int> DetachedValues(const CStatusRecorder& status)
{
    std::vector<int> values;
    for (const auto& seen : status.m_Seen)
        if (seen.Type == EVT_DETACHED)
            values.push_back(seen.Value);
    return values;
}

int CountMenu(const CStatusRecorder& status, int id)
{
    int count = 0;
    for (const auto& seen : status.m_Seen)
        count += seen.Type == wxEVT_MENU && seen.Value == id;
    return count;
}

// The recorder keeps the command's int; the menu id travels as the event id.
class CMenuRecorder : public CStatusRecorder
{
public:
    CMenuRecorder()
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_Seen.push_back({wxEVT_MENU, event.GetId(), ""}); });
    }
};

class CHangUpCounter : public CDialUpService
{
public:
    explicit CHangUpCounter(int* hangUps) : m_HangUps(hangUps) {}
    bool IsAlwaysOnline() override { return false; }
    bool IsOnline() override { return true; }
    bool Dial() override { return false; }
    bool IsDialing() override { return false; }
    bool CancelDialing() override { return false; }
    bool HangUp() override { return ++*m_HangUps > 0; }

private:
    int* m_HangUps;
};

} // namespace

TEST_F(DetachedModeTest, NetworkDownHangsUpTheDialUpConnectionOnlyThen)
{
    int hangUps = 0;
    std::unique_ptr<CDialUpService> previous = SetDialUpService(std::make_unique<CHangUpCounter>(&hangUps));
    HandleNetworkState(true);
    EXPECT_EQ(hangUps, 0);
    HandleNetworkState(false);
    EXPECT_EQ(hangUps, 1);
    SetDialUpService(std::move(previous));
}

TEST_F(DetachedModeTest, NetworkDownDetachesEverySessionOnceAndUpAsksThemBackOnline)
{
    CMenuRecorder aliceStatus;
    CMenuRecorder bobStatus;
    CServerSession* alice = MakeSession("Alice", "wonderland", aliceStatus);
    CServerSession* bob = MakeSession("bob", "builder", bobStatus);
    ASSERT_TRUE(Login(alice, aliceStatus));
    ASSERT_TRUE(Login(bob, bobStatus));
    ASSERT_EQ(CountSessions(), 2);

    HandleNetworkState(false);
    HandleNetworkState(false); // a second report finds them detached already
    PumpFor(std::chrono::milliseconds(20));
    for (CServerSession* session : {alice, bob}) {
        EXPECT_TRUE(session->GetClientCore()->IsDetached());
        EXPECT_TRUE(session->GetClientCore()->IsDetachedByNetworkLoss());
    }
    EXPECT_EQ(DetachedValues(aliceStatus), std::vector<int>{0});
    EXPECT_EQ(DetachedValues(bobStatus), std::vector<int>{0});
    // They have lost the server: they retry on the reconnect timer meanwhile, as after any lost
    // connection, besides coming back when the network does.
    EXPECT_TRUE(alice->IsReconnectTimerRunning());

    HandleNetworkState(true);
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(CountMenu(aliceStatus, CServerSession::ID_MENU_AVAILABLE), 1);
    EXPECT_EQ(CountMenu(bobStatus, CServerSession::ID_MENU_AVAILABLE), 1);
    EXPECT_FALSE(alice->GetClientCore()->IsDetachedByNetworkLoss());
    HandleNetworkState(true);
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(CountMenu(aliceStatus, CServerSession::ID_MENU_AVAILABLE), 1);
}

// Whom the network's return brings back: the sessions it took off the server and those that were
// trying to get back to it; one the user took off, or one that was not to reconnect, stays off.
TEST_F(DetachedModeTest, NetworkUpBringsBackOnlySessionsThatWantTheServer)
{
    struct Case
    {
        const char* Name;
        bool ReconnectAllowed;
        std::function<void(CServerSession&)> Before;
        bool AskedOnline;
    };
    const auto loseServer = [](CServerSession& session) { session.OnConnectionLost(false); };
    const Case kCases[] = {
        {"attached", true, [](CServerSession&) {}, true},
        {"server lost, reconnecting", true, loseServer, true},
        {"server lost, not to reconnect", false, loseServer, false},
        {"detached by the user", true, [](CServerSession& session) { session.Detach(); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CMenuRecorder status;
        CLoginParameters parameters;
        parameters.m_Username = "Alice";
        parameters.m_Password = "wonderland";
        parameters.m_ServerHost = "login.test";
        parameters.m_ReconnectAllowed = c.ReconnectAllowed;
        auto* session = new CServerSession(parameters, &status, m_Environment);
        m_Sessions.push_back(session);
        ASSERT_TRUE(Login(session, status));
        c.Before(*session);

        HandleNetworkState(false);
        EXPECT_TRUE(session->GetClientCore()->IsDetached());
        HandleNetworkState(true);
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(CountMenu(status, CServerSession::ID_MENU_AVAILABLE), c.AskedOnline ? 1 : 0);
        EXPECT_FALSE(session->GetClientCore()->IsDetachedByNetworkLoss());

        UnregisterSession(session->GetClientCore());
        Forget(session);
        PumpFor(std::chrono::milliseconds(10));
    }
}

TEST_F(DetachedModeTest, LogOffEndsDetachedWhenItsRequestCannotStart)
{
    CStatusRecorder status;
    CClientCoreEnvironment unresolved = m_Environment;
    unresolved.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
    CLoginParameters parameters;
    parameters.m_Username = "alice";
    parameters.m_Password = "wonderland";
    parameters.m_ServerHost = "nowhere.test";
    auto* session = new CServerSession(parameters, &status, unresolved);
    m_Sessions.push_back(session);
    session->GetClientCore()->SetUserId(101);
    RegisterSession(session->GetClientCore(), session);
    session->SetTimeScale(0.001);
    ASSERT_FALSE(session->GetClientCore()->IsDetached());

    const int before = m_Server.CountHeaders(REQ_LOG_OFF);
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_SESSION_LOGGED_OFF) == 1; }));
    EXPECT_EQ(session->GetClientCore()->GetPresenceState(), CClientCore::PRESENCE_LOGGED_OFF);
    EXPECT_TRUE(status.HasText("Closing connections...45"));
    EXPECT_TRUE(status.HasText("Logging off of server"));
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(m_Server.CountHeaders(REQ_LOG_OFF), before);
}

// A detached login made while the server's name could not be found: the first attempt to attach
// looks the name up again, off the main thread, with the backup server rule of the login.
TEST_F(DetachedModeTest, AttachingWithoutTheServersAddressLooksTheNameUpAgain)
{
    struct Case
    {
        const char* Name;
        std::string Answered; // the one name the name service knows once it is back
        std::string Backup;
        bool LogsIn;
        bool UsesBackup;
    };
    const Case kCases[] = {
        {"the name is found now", "login.test", "", true, false},
        {"only the backup is found", "backup.test", "backup.test", true, true},
        {"still nothing is found", "", "", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        auto serviceBack = std::make_shared<std::atomic<bool>>(false);
        auto onMainThread = std::make_shared<std::atomic<int>>(0);
        CClientCoreEnvironment environment = m_Environment;
        environment.m_BackupServerHost = c.Backup;
        environment.m_Resolve = [serviceBack, onMainThread, answered = c.Answered](const std::string& host,
                                                                                   wxIPV4address& address) {
            if (!serviceBack->load())
                return false;
            if (wxIsMainThread())
                ++*onMainThread;
            return host == answered && address.Hostname("127.0.0.1");
        };
        CStatusRecorder status;
        CServerSession* session = MakeDetachedSession(status, environment);
        CClientCore* account = session->GetClientCore();
        ASSERT_FALSE(account->IsServerResolved());

        serviceBack->store(true);
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        ASSERT_TRUE(PumpUntil([&] { return status.Ended(); }));
        EXPECT_EQ(status.Count(EVT_LOGGED_IN), c.LogsIn ? 1 : 0);
        EXPECT_EQ(account->IsDetached(), !c.LogsIn);
        EXPECT_EQ(account->IsUsingBackupServer(), c.UsesBackup);
        if (!c.LogsIn) {
            EXPECT_TRUE(status.HasText("Could not connect to server"));
            EXPECT_EQ(status.Last(EVT_CONNECT_FAILED)->Value, 1);
        }
        EXPECT_EQ(onMainThread->load(), 0) << "looked up on the main thread";

        UnregisterSession(account);
        Forget(session);
        PumpFor(std::chrono::milliseconds(10));
    }
}

// A beat lost before the account left the server is not held against the next run: after the
// account is back, one unanswered beat only shortens the interval.
TEST_F(DetachedModeTest, AReattachedSessionsHeartbeatStartsWithNoBeatLost)
{
    CStatusRecorder status;
    CServerSession* session = MakeSession("Alice", "wonderland", status);
    // The test sends every beat itself; the timers stay far away.
    session->SetTimeScale(10);
    ASSERT_TRUE(Login(session, status));
    CHeartbeat& heartbeat = session->GetHeartbeat();
    const auto beatLost = [&] {
        TestSupport::HeartbeatStep lost;
        lost.Drop = true;
        m_Server.QueueHeartbeat(lost);
        const int before = m_Server.CountHeaders(REQ_HEARTBEAT);
        heartbeat.Beat();
        return PumpUntil([&] {
            return m_Server.CountHeaders(REQ_HEARTBEAT) > before && CountOpenRequests(&heartbeat) == 0;
        });
    };
    ASSERT_TRUE(beatLost());
    ASSERT_TRUE(heartbeat.IsLostOnce());

    // Another request finds the server gone; the account comes back.
    session->OnConnectionLost(false);
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_LOGGED_IN) == 2; }));

    ASSERT_TRUE(beatLost());
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(session->GetClientCore()->IsDetached());
    EXPECT_EQ(status.Count(EVT_DETACHED), 1);
    EXPECT_TRUE(heartbeat.IsRunning());
}
