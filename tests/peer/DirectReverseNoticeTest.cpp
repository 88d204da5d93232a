// Reverse connections end to end: Alice cannot reach bob, her connection asks the server, the
// server pushes the reverse notice to bob's push channel, and bob's own notice handling (push
// channel, session, the notice services that InstallPeerServices fills) connects back to her.
// Also: the push channel announces the punch port the listener chose, from that port.
#include "session/PushChannel.h"
#include "session/ServerNotices.h"
#include "session/ServerSession.h"
#include "support/TestServerPeer.h"
#include "support/TestServerReverse.h"
#include "tests/peer/DirectConnectionFixture.h"

using TestSupport::CReverseRelay;
using TestSupport::CTestPushServer;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

class DirectReverseNoticeTest : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        StartPushService();
        m_Relay = std::make_unique<CReverseRelay>(m_Server, m_Push);
    }

    void TearDown() override
    {
        m_Relay.reset();
        DirectConnectionFixture::TearDown();
        GetNoticeServices() = CNoticeServices();
    }

    // What the main window does once it has the online contacts: the session starts its push
    // channel.
    void StartPushChannels()
    {
        for (CServerSession* session : {m_Alice, m_Bob})
            session->AddPendingEvent(wxCommandEvent(EVT_LISTENER_RESTART));
        ASSERT_TRUE(PumpUntil([&] { return m_Push.CountOpen(kAliceId) == 1 && m_Push.CountOpen(kBobId) == 1; }));
    }

    std::unique_ptr<CReverseRelay> m_Relay;
};

struct LoopCase
{
    const char* Name;
    bool Duplex;
};

const LoopCase kLoopCases[] = {{"duplex", true}, {"turn-taking", false}};

} // namespace

TEST_F(DirectReverseNoticeTest, PushedNoticeMakesTheContactConnectBackInEitherLoop)
{
    // Nothing listens where Alice thinks bob is.
    LogInBoth("127.0.0.9");
    StartPushChannels();
    m_Server.SetRequestScript(REQ_REVERSE_CONNECT, RequestScript::Replying(TestSupport::ContactRecord(
                                                       256, kAliceId, kBobId, Address("127.0.0.3"), 0)));
    m_Relay->SetPunchPort(kAliceId, 4555);
    int round = 0;
    for (const LoopCase& loop : kLoopCases) {
        SCOPED_TRACE(loop.Name);
        GetPeerNetworkSettings().DuplexFraming = loop.Duplex;
        const std::size_t bobBefore = MessagesFor(kBobId).size();
        const std::size_t aliceBefore = MessagesFor(kAliceId).size();
        const int pushedBefore = m_Relay->CountPushed();

        const std::string longText(20000, 'r'); // more than one block
        Send(Alice(), kBobId, "come to me", std::to_string(10 * round + 1));
        Send(Alice(), kBobId, longText, std::to_string(10 * round + 2));
        ASSERT_TRUE(WaitForMessages(kBobId, bobBefore + 2, std::chrono::seconds(20)));
        const auto atBob = MessagesFor(kBobId);
        EXPECT_EQ(atBob[bobBefore].Text, "come to me");
        EXPECT_EQ(atBob[bobBefore + 1].Text, longText);
        EXPECT_EQ(atBob[bobBefore].BuddyId, "101");
        EXPECT_EQ(m_Relay->CountPushed(), pushedBefore + 1);
        EXPECT_EQ(m_Relay->CountUndelivered(), 0);
        // Bob's notice handling stored the punch port the notice carried.
        EXPECT_EQ(Bob().GetContactList().FindContact(kAliceId)->GetPunchPort(), 4555);

        // Alice adopted bob's connection in place of her waiting one; bob connected in mode 2.
        CDirectConnection* atAlice = ConnectionOf(Alice(), kBobId);
        ASSERT_NE(atAlice, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return atAlice->IsConnected(); }));
        EXPECT_EQ(atAlice->GetRoute(), CDirectConnection::ROUTE_REVERSE);
        EXPECT_EQ(atAlice->UsesDuplexFraming(), loop.Duplex);
        CDirectConnection* back = ConnectionOf(Bob(), kAliceId);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->IsConnected());

        // Bob answers on the connection he made.
        Send(Bob(), kAliceId, "here I am", std::to_string(10 * round + 3));
        Send(Bob(), kAliceId, longText, std::to_string(10 * round + 4));
        ASSERT_TRUE(WaitForMessages(kAliceId, aliceBefore + 2));
        EXPECT_EQ(MessagesFor(kAliceId)[aliceBefore].Text, "here I am");
        EXPECT_EQ(MessagesFor(kAliceId)[aliceBefore + 1].Text, longText);
        EXPECT_EQ(MessagesFor(kAliceId)[aliceBefore].BuddyId, "202");

        // The next case starts from nothing again.
        DropPeerConnection(&Alice(), Alice().GetContactList().FindContact(kBobId).get());
        ASSERT_TRUE(PumpUntil([&] { return !back->IsConnected() && !back->HasWorker(); }));
        ++round;
    }
    EXPECT_EQ(m_Server.CountHeaders(REQ_REVERSE_CONNECT), 2);
    EXPECT_EQ(m_Server.CountHeaders(REQ_OFFLINE_MESSAGE_SEND), 0);
    EXPECT_TRUE(m_ConnectFailed.empty());
    EXPECT_TRUE(m_InfoShown.empty());
    EXPECT_EQ(CountLog(kBobId, "Reverse connection attempt"), 2);
    EXPECT_EQ(CountLog(kBobId, "Reverse connection success"), 2);
    EXPECT_EQ(CountLog(kAliceId, "Incoming reverse connection success"), 2);
    EXPECT_FALSE(HasLog(kAliceId, "Connection denied/failed"));
}

TEST_F(DirectReverseNoticeTest, FileNoticeMakesANewConnectionEachTimeConversationNoticeReusesOne)
{
    LogInBoth();
    StartPushChannels();
    auto notice = [](std::int32_t kind) {
        TestSupport::PushRecordFields fields;
        fields.Kind = kind;
        fields.AccountId = kBobId;
        fields.ContactId = kAliceId;
        return CTestPushServer::EncodeRecord(fields);
    };
    const std::string fileAttempt = "Reverse connection attempt (File Transfer)";
    ASSERT_TRUE(m_Push.Push(kBobId, notice(TestSupport::kTestNoticeReverseConnectFile)));
    ASSERT_TRUE(m_Push.Push(kBobId, notice(TestSupport::kTestNoticeReverseConnectFile)));
    ASSERT_TRUE(PumpUntil([&] { return CountLog(kBobId, fileAttempt) == 2; }));
    // File connections are not the contact's conversation connection.
    EXPECT_EQ(ConnectionOf(Bob(), kAliceId), nullptr);

    ASSERT_TRUE(m_Push.Push(kBobId, notice(TestSupport::kTestNoticeReverseConnect)));
    ASSERT_TRUE(PumpUntil([&] { return ConnectionOf(Bob(), kAliceId) != nullptr; }));
    CDirectConnection* first = ConnectionOf(Bob(), kAliceId);
    ASSERT_TRUE(PumpUntil([&] { return !first->IsConnecting(); }));
    ASSERT_TRUE(m_Push.Push(kBobId, notice(TestSupport::kTestNoticeReverseConnect)));
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountAcks(kBobId) == 4; }));
    TestSupport::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(ConnectionOf(Bob(), kAliceId), first);
    EXPECT_EQ(CountLog(kBobId, fileAttempt), 2);
}

TEST_F(DirectReverseNoticeTest, PushChannelAnnouncesTheListenersPunchPort)
{
    // Bob's installation uses a punch port that the system chooses.
    CDirectListenerSettings settings;
    settings.Address = Address("127.0.0.3");
    settings.Port = 0;
    settings.UsePunchPort = true;
    settings.PunchPort = 0;
    CDirectListener punchListener(settings);
    ASSERT_NE(punchListener.GetPunchPort(), 0);
    ASSERT_EQ(GetLocalPunchPort(), punchListener.GetPunchPort());
    LogInBoth();
    Bob().SetLanAddress(0x0300007F);

    m_Bob->AddPendingEvent(wxCommandEvent(EVT_LISTENER_RESTART));
    std::optional<TestSupport::PushRegistration> announced;
    ASSERT_TRUE(PumpUntil([&] {
        for (const TestSupport::PushRegistration& registration : m_Push.GetRegistrations())
            if (registration.PunchRecord)
                announced = registration;
        return announced.has_value() && m_Push.CountOpen(kBobId) == 1;
    }));
    const std::uint16_t port = punchListener.GetPunchPort();
    EXPECT_EQ(announced->UserId, 0);
    EXPECT_TRUE(announced->Accepted);
    const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 0x7F, 0, 0, 0x03, std::uint8_t(port & 0xFF),
                                                std::uint8_t(port >> 8), 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(*announced->PunchRecord, expected);
    // From the punch port itself, so that a router in between maps that port.
    EXPECT_EQ(announced->PeerPort, port);

    // Without a punch port nothing is announced: Alice's restart registers her notices only.
    // (GetLocalPunchPort is program-wide; the seam decides for the session.)
    GetSessionServices().m_LocalPunchPort = [] { return std::uint16_t(0); };
    const std::size_t before = m_Push.GetRegistrations().size();
    m_Alice->AddPendingEvent(wxCommandEvent(EVT_LISTENER_RESTART));
    ASSERT_TRUE(PumpUntil([&] { return m_Push.CountOpen(kAliceId) == 1; }));
    TestSupport::PumpFor(std::chrono::milliseconds(50));
    const auto registrations = m_Push.GetRegistrations();
    ASSERT_EQ(registrations.size(), before + 1);
    EXPECT_EQ(registrations.back().UserId, kAliceId);
}
