// The server's name looked up again by an attempt to attach: bounded as a server request is, a
// failure like any other failed attempt, one lookup at a time, an answer that comes after its
// attempt has failed kept for the next one, and a lookup of a session that logged off or closed
// coming to nothing when its answer turns up.
#include "RequestReceiver.h"
#include "SessionFixture.h"
#include "support/FakeNameService.h"

using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using CNameService = TestSupport::CFakeNameService;

namespace {

// Answers the reconnect timer's "Detached" command as the main window does for a detached account:
// it asks the session to connect.
class CReconnectingWindow : public CSessionWindow
{
public:
    CReconnectingWindow()
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            if (event.GetId() == CServerSession::ID_MENU_DETACHED && m_Session)
                m_Session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
            event.Skip();
        });
    }
};

// Long enough that a loaded machine sees the lookup under way before its bound passes.
constexpr std::chrono::milliseconds kRequestTimeout{1000};
// Ample for anything that the request time-out bounds, on a loaded machine.
constexpr std::chrono::seconds kBound{10};

class ServerLookupTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        CServerRequest::SetDefaultTimeout(kRequestTimeout);
    }

    void TearDown() override
    {
        // No worker is left waiting in the name service.
        m_Names.Set(CNameService::EMode::NotFound);
        EXPECT_TRUE(PumpUntil([&] { return m_Names.Answered() == m_Names.Asked(); }));
        SessionFixture::TearDown();
    }

    // An account off the server whose name was not found when it logged in, registered as the
    // login window registers a detached login.
    CServerSession* MakeDetached(CStatusRecorder& status, std::int32_t maxAttempts = 10)
    {
        m_Names.Set(CNameService::EMode::NotFound);
        CClientCoreEnvironment environment = m_Environment;
        environment.m_Resolve = m_Names.Resolver();
        CServerSession* session = MakeDetachedSession(status, environment, maxAttempts);
        EXPECT_FALSE(session->GetClientCore()->IsServerResolved());
        return session;
    }

    // Starts an attempt to attach and waits until it asks the name service.
    bool StartLookup(CServerSession* session)
    {
        const int asked = m_Names.Asked();
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        return PumpUntil([&] { return m_Names.Asked() == asked + 1; }) && session->IsLoginUnderWay();
    }

    CNameService m_Names;
};

} // namespace

// A name service slower than the request time-out: each attempt fails once the bound has passed,
// and one that comes while the lookup still hangs starts no other. The late answer starts no login
// by itself; once it has the address, the next attempt (the user's "Available", a tick) connects
// at once, and once it has none, the next attempt looks the name up afresh.
TEST_F(ServerLookupTest, ALateAnswerIsKeptForTheNextAttemptAndNoLookupStartsBesideOneUnderWay)
{
    struct Case
    {
        const char* Name;
        bool LateFound;
    };
    const Case kCases[] = {
        {"the late answer has the address", true},
        {"the late answer has none", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CStatusRecorder status;
        CServerSession* session = MakeDetached(status);
        const int lookups = m_Names.Asked(); // the login's own
        const std::size_t logins = m_Server.GetLogins().size();
        m_Names.Set(CNameService::EMode::Holding);
        ASSERT_TRUE(StartLookup(session));
        ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_CONNECT_FAILED) == 1; }, kBound))
            << "login still under way: " << session->IsLoginUnderWay();
        EXPECT_EQ(status.Last(EVT_CONNECT_FAILED)->Value, 1);
        EXPECT_TRUE(status.HasText("Could not connect to server"));
        EXPECT_FALSE(session->IsLoginUnderWay());

        // Another attempt while the name service still holds waits for the same lookup.
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_CONNECT_FAILED) == 2; }, kBound));
        EXPECT_EQ(m_Names.Asked(), lookups + 1) << "a lookup beside the one under way";

        m_Names.Release(c.LateFound);
        ASSERT_TRUE(PumpUntil([&] { return m_Names.Answered() == m_Names.Asked(); }));
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(m_Server.GetLogins().size(), logins) << "the late answer started a login";
        EXPECT_EQ(status.Count(EVT_LOGGED_IN), 0);
        EXPECT_EQ(session->GetClientCore()->IsServerResolved(), c.LateFound);

        m_Names.Set(CNameService::EMode::Found);
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        EXPECT_TRUE(PumpUntil([&] { return status.Count(EVT_LOGGED_IN) == 1; }, kBound));
        EXPECT_EQ(m_Names.Asked(), lookups + (c.LateFound ? 1 : 2));
        EXPECT_EQ(m_Server.GetLogins().size(), logins + 1);

        UnregisterSession(session->GetClientCore());
        Forget(session);
        PumpFor(std::chrono::milliseconds(10));
    }
}

// Whatever keeps an attempt from the server, the reconnect timer's attempts end in the hourly
// retry after "MaxAttempts" of them.
TEST_F(ServerLookupTest, EveryFailedAttemptCountsTowardTheHourlyRetry)
{
    struct Case
    {
        const char* Name;
        CNameService::EMode Names;
        bool Refused; // the name is found, the server's port refuses
    };
    const Case kCases[] = {
        {"the server refuses", CNameService::EMode::Found, true},
        {"the name is not found", CNameService::EMode::NotFound, false},
        {"the name service never answers", CNameService::EMode::Holding, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        SetLoginServerPortOverride(c.Refused ? UnusedLoopbackPort() : m_Server.GetPort());
        CReconnectingWindow window;
        CServerSession* session = MakeDetached(window, 2);
        window.m_Session = session;
        // 120 ms between attempts, the hour 3.6 s.
        session->SetTimeScale(0.001);
        m_Names.Set(c.Names);
        session->StartReconnecting();

        EXPECT_TRUE(PumpUntil([&] { return window.Count(EVT_CONNECT_GAVE_UP) == 1; }, kBound))
            << "attempts " << session->GetReconnectAttempts() << ", failures " << window.Count(EVT_CONNECT_FAILED);
        EXPECT_GE(session->GetReconnectAttempts(), 2);
        EXPECT_TRUE(session->IsReconnectTimerRunning());

        UnregisterSession(session->GetClientCore());
        Forget(session);
        PumpFor(std::chrono::milliseconds(10));
    }
    SetLoginServerPortOverride(m_Server.GetPort());
}

// A log-off or a close while the name is looked up: the lookup's bound says nothing afterwards,
// and its answer, even with the address, starts no login.
TEST_F(ServerLookupTest, ALogOffOrACloseDuringALookupLeavesItsAnswerUnheard)
{
    struct Case
    {
        const char* Name;
        bool LogOff; // else closed at once
    };
    const Case kCases[] = {
        {"logged off", true},
        {"closed at once", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CStatusRecorder status;
        CServerSession* session = MakeDetached(status);
        session->SetTimeScale(0.001);
        m_Names.Set(CNameService::EMode::Holding);
        const int asked = m_Names.Asked();
        ASSERT_TRUE(StartLookup(session));

        if (c.LogOff) {
            session->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
            // Its last status text comes after EVT_SESSION_LOGGED_OFF.
            ASSERT_TRUE(PumpUntil([&] {
                return status.Count(EVT_SESSION_LOGGED_OFF) == 1 && status.HasText("Closing connections...45");
            }));
        } else {
            session->CloseAtOnce();
        }
        EXPECT_FALSE(session->IsLoginUnderWay());
        const std::size_t seen = status.m_Seen.size();
        // Past the lookup's bound.
        PumpFor(kRequestTimeout * 2);
        m_Names.Set(CNameService::EMode::Found);
        ASSERT_TRUE(PumpUntil([&] { return m_Names.Answered() == asked + 1; }));
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(status.m_Seen.size(), seen) << "posted after the session went";
        EXPECT_TRUE(m_Server.GetLogins().empty());
        EXPECT_EQ(CountOpenRequests(session), 0);
        EXPECT_EQ(session->GetClientCore()->GetPresenceState(), CClientCore::PRESENCE_LOGGED_OFF);

        UnregisterSession(session->GetClientCore());
        Forget(session);
        PumpFor(std::chrono::milliseconds(10));
    }
}
