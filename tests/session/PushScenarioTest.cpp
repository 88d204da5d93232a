// Two accounts logged in against the test server see each other's presence through pushed
// notices; a lost push service brings both channels back within the retry interval.
#include "session/PushChannel.h"
#include "SessionFixture.h"
#include "support/TestServerPush.h"

using TestSupport::CTestPushServer;
using TestSupport::PumpUntil;
using TestSupport::PushRecordFields;

namespace {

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

    auto online = [](std::int32_t account, std::int32_t contact) {
        PushRecordFields fields;
        fields.Kind = 1;
        fields.AccountId = account;
        fields.ContactId = contact;
        fields.Address = 0x0100007F;
        return CTestPushServer::EncodeRecord(fields);
    };
    ASSERT_TRUE(m_Push.Push(101, online(101, 202)));
    ASSERT_TRUE(m_Push.Push(202, online(202, 101)));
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
    EXPECT_TRUE(alice->GetClientCore()->IsPresenceRefresh());
    EXPECT_TRUE(bob->GetClientCore()->IsPresenceRefresh());
}
