// Two accounts logged in against the test server see each other's presence through pushed
// notices; a lost push service brings both channels back within the retry interval; when the
// login server dies both detach (the heartbeat notices), and when it comes back on the same port
// both reattach on their next retry and hear each other again. A push service that accepts and
// stays silent holds a channel no longer than a server request may wait.
#include "session/PushChannel.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "SessionFixture.h"
#include "support/TestServerPush.h"

#include <chrono>

using TestSupport::CTestPushServer;
using TestSupport::PumpUntil;
using TestSupport::PushRecordFields;

namespace {

// Stands in for the main window where the session relies on it: "Detached" while detached
// asks the session to log in again, and a completed login restarts the push channel.
class CMainWindowStandIn : public CSessionWindow
{
public:
    CMainWindowStandIn()
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            if (event.GetId() == CServerSession::ID_MENU_DETACHED && m_Session)
                PostSessionEvent(m_Session, EVT_CONTACT_LIST_UPLOAD);
            event.Skip();
        });
        Bind(EVT_LOGGED_IN, [this](wxCommandEvent& event) {
            if (m_Session)
                PostSessionEvent(m_Session, EVT_LISTENER_RESTART);
            event.Skip();
        });
    }
};

class PushScenarioTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        ASSERT_TRUE(m_Push.Start());
        TestSupport::LoginReplyFields fields;
        fields.PushPort = m_Push.GetPort();
        m_Server.SetLoginReply(fields);
        m_Push.AllowSession(101, fields.SessionValue);
        m_Push.AllowSession(202, fields.SessionValue);
        m_Saved = CPushChannel::GetDefaultTimings();
        CPushChannelTimings timings;
        timings.m_RetryMs = 150;
        CPushChannel::SetDefaultTimings(timings);
    }
    void TearDown() override
    {
        CPushChannel::SetDefaultTimings(m_Saved);
        SessionFixture::TearDown();
    }

    static std::vector<std::uint8_t> Presence(std::int32_t kind, std::int32_t account, std::int32_t contact)
    {
        PushRecordFields fields;
        fields.Kind = kind;
        fields.AccountId = account;
        fields.ContactId = contact;
        fields.Address = 0x0100007F;
        return CTestPushServer::EncodeRecord(fields);
    }

    CTestPushServer m_Push;
    CPushChannelTimings m_Saved;
};

} // namespace

TEST_F(PushScenarioTest, TwoClientsSeeEachOtherAndSurviveALostPushService)
{
    CStatusRecorder aliceStatus;
    CStatusRecorder bobStatus;
    CServerSession* alice = MakeSession("Alice", "wonderland", aliceStatus);
    CServerSession* bob = MakeSession("bob", "builder", bobStatus);
    ASSERT_TRUE(Login(alice, aliceStatus));
    ASSERT_TRUE(Login(bob, bobStatus));
    alice->GetClientCore()->GetContactList().AddContact("bob", 202, "Friends", "Bob", false, 'D', 0, false, 'D', 'D', -1, 0);
    bob->GetClientCore()->GetContactList().AddContact("alice", 101, "Friends", "Alice", false, 'D', 0, false, 'D', 'D', -1, 0);
    for (CServerSession* session : {alice, bob})
        session->AddPendingEvent(wxCommandEvent(EVT_LISTENER_RESTART));
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountOpen(101) == 1 && m_Push.CountOpen(202) == 1; }));

    ASSERT_TRUE(m_Push.Push(101, Presence(1, 101, 202)));
    ASSERT_TRUE(m_Push.Push(202, Presence(1, 202, 101)));
    // A record for Alice pushed on Bob's channel is not Alice's business, nor Bob's.
    PushRecordFields stray;
    stray.Kind = 2;
    stray.AccountId = 101;
    stray.ContactId = 202;
    ASSERT_TRUE(m_Push.Push(202, CTestPushServer::EncodeRecord(stray)));
    ASSERT_TRUE(PumpUntil([&] {
        return alice->GetClientCore()->GetContactList().FindContact(202)->IsOnline() &&
               bob->GetClientCore()->GetContactList().FindContact(101)->IsOnline() && m_Push.CountAcks(202) == 2;
    }));
    TestSupport::PumpFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(alice->GetClientCore()->GetContactList().FindContact(202)->IsOnline());

    m_Push.DropAll();
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountAccepted(101) == 2 && m_Push.CountAccepted(202) == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountOpen(101) == 1 && m_Push.CountOpen(202) == 1; }));
    // The server counts a registration before the client has read that it was accepted.
    EXPECT_TRUE(PumpUntil([&] { return alice->GetClientCore()->IsPresenceRefresh(); }));
    EXPECT_TRUE(PumpUntil([&] { return bob->GetClientCore()->IsPresenceRefresh(); }));
}

TEST_F(PushScenarioTest, BothDetachWhenTheServerDiesAndReattachWhenItReturns)
{
    constexpr double kTimeScale = 0.002;
    CMainWindowStandIn aliceWindow;
    CMainWindowStandIn bobWindow;
    CServerSession* alice = MakeSession("Alice", "wonderland", aliceWindow);
    CServerSession* bob = MakeSession("bob", "builder", bobWindow);
    for (CServerSession* session : {alice, bob})
        session->SetTimeScale(kTimeScale);
    ASSERT_TRUE(Login(alice, aliceWindow));
    ASSERT_TRUE(Login(bob, bobWindow));
    CContactList& aliceList = alice->GetClientCore()->GetContactList();
    CContactList& bobList = bob->GetClientCore()->GetContactList();
    aliceList.AddContact("bob", 202, "Friends", "Bob", false, 'D', 0, false, 'D', 'D', -1, 0);
    bobList.AddContact("alice", 101, "Friends", "Alice", false, 'D', 0, false, 'D', 'D', -1, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountOpen(101) == 1 && m_Push.CountOpen(202) == 1; }));
    ASSERT_TRUE(m_Push.Push(101, Presence(1, 101, 202)));
    ASSERT_TRUE(m_Push.Push(202, Presence(1, 202, 101)));
    ASSERT_TRUE(PumpUntil([&] { return aliceList.FindContact(202)->IsOnline() && bobList.FindContact(101)->IsOnline(); }));

    const std::uint16_t port = m_Server.GetPort();
    // The server goes between two beats: at this time scale the beats of a loaded machine may
    // overlap, and beats still on their way would be losses after the two that detach, each one
    // detaching again.
    ASSERT_TRUE(PumpUntil([&] {
        return CountOpenRequests(&alice->GetHeartbeat()) == 0 && CountOpenRequests(&bob->GetHeartbeat()) == 0;
    }));
    m_Server.Stop();
    ASSERT_TRUE(PumpUntil([&] { return alice->GetClientCore()->IsDetached() && bob->GetClientCore()->IsDetached(); }));
    EXPECT_EQ(aliceWindow.Count(EVT_DETACHED), 1);
    EXPECT_EQ(bobWindow.Count(EVT_DETACHED), 1);
    EXPECT_TRUE(alice->IsReconnectTimerRunning());
    EXPECT_TRUE(bob->IsReconnectTimerRunning());
    // At least one retry meets the closed port before the server returns.
    ASSERT_TRUE(PumpUntil([&] { return alice->GetReconnectAttempts() >= 1 && bob->GetReconnectAttempts() >= 1; }));
    EXPECT_TRUE(alice->GetClientCore()->IsDetached());

    ASSERT_TRUE(m_Server.Start(port));
    const auto restarted = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return !alice->GetClientCore()->IsDetached() && !bob->GetClientCore()->IsDetached(); }));
    const auto interval =
        std::chrono::milliseconds(static_cast<int>(alice->GetClientCore()->GetAttemptInterval() * 1000 * kTimeScale));
    const auto gaveUpRetry = std::chrono::milliseconds(static_cast<int>(CServerSession::GaveUpRetryMs * kTimeScale));
    // By the next retry, not by the hourly one of a session that gave up: the bound lies halfway,
    // room for the login exchanges of a loaded machine.
    EXPECT_LE(std::chrono::steady_clock::now() - restarted, (interval + gaveUpRetry) / 2);
    EXPECT_EQ(aliceWindow.Count(EVT_LOGGED_IN), 2);
    EXPECT_EQ(bobWindow.Count(EVT_LOGGED_IN), 2);
    EXPECT_FALSE(alice->IsReconnectTimerRunning());
    EXPECT_TRUE(alice->GetHeartbeat().IsRunning());

    // Back on the push service, each hears the other go away.
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountOpen(101) >= 1 && m_Push.CountOpen(202) >= 1; }));
    ASSERT_TRUE(m_Push.Push(101, Presence(3, 101, 202)));
    ASSERT_TRUE(m_Push.Push(202, Presence(3, 202, 101)));
    ASSERT_TRUE(PumpUntil([&] { return aliceList.FindContact(202)->IsAway() && bobList.FindContact(101)->IsAway(); }));
}

TEST_F(PushScenarioTest, ASilentPushServiceIsLeftLikeAnUnansweredRequest)
{
    CStatusRecorder status;
    CServerSession* alice = MakeSession("Alice", "wonderland", status);
    ASSERT_TRUE(Login(alice, status));
    CContactList& list = alice->GetClientCore()->GetContactList();
    list.AddContact("bob", 202, "Friends", "Bob", false, 'D', 0, false, 'D', 'D', -1, 0);
    // The channel waits as long as a request may: shortened here, after the login.
    CServerRequest::SetDefaultTimeout(std::chrono::milliseconds(500));
    m_Push.SetSilence(TestSupport::PushSilence::BeforeHello);
    alice->AddPendingEvent(wxCommandEvent(EVT_LISTENER_RESTART));
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountConnections() >= 2; })) << "left and tried again";

    m_Push.SetSilence(TestSupport::PushSilence::None);
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountOpen(101) == 1; }));
    ASSERT_TRUE(m_Push.Push(101, Presence(1, 101, 202)));
    ASSERT_TRUE(PumpUntil([&] { return list.FindContact(202)->IsOnline(); }));
}
