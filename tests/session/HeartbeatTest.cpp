#include "session/Heartbeat.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "support/EventPump.h"
#include "support/TestServer.h"
#include "tests/session/RequestReceiver.h"

#include <gtest/gtest.h>

using TestSupport::HeartbeatStep;
using TestSupport::PumpUntil;

namespace {

TEST(HeartbeatInterval, FollowsTheLastTwoDelays)
{
    struct Case
    {
        int Last, Previous, Interval;
    };
    const Case kCases[] = {
        {15, 15, 52000}, {33, 33, 31000}, {60, 60, 1500}, {0, 0, 70000},
        {1, 0, 70000},   // 0.6 is cut to 0
        {2, 3, 67000},   // 3.0 exactly
        {0, 33, 51000},  // 19.8 is cut to 19
        {55, 55, 4000},  {56, 56, 3000}, {57, 57, 2000},
        {58, 58, 1500},  // 69.6 → 69 → 1000, raised to the floor
        {-5, 0, 73000},  // a clock that went back: cut toward zero
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CHeartbeat::IntervalFor(c.Last, c.Previous), c.Interval) << c.Last << " " << c.Previous;
}

class HeartbeatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start());
        CHeartbeatLinks links;
        links.m_SendHeartbeat = [this](wxEvtHandler* receiver) {
            auto* request = new CServerRequest({REQ_HEARTBEAT, 101, 0, 0, 0}, 0, 0);
            request->Connect(LoopbackAddress(m_Server.GetPort()), receiver);
            ++m_Sent;
            return request;
        };
        links.m_ServerLost = [this] { ++m_ServerLost; };
        links.m_OfflineMessagesWait = [this] { ++m_Offline; };
        m_Heartbeat = std::make_unique<CHeartbeat>(std::move(links));
        m_Heartbeat->SetClock([this] { return m_Now; });
        // 52 s become 52 ms; the computed intervals stay as they are.
        m_Heartbeat->SetTimeScale(0.001);
    }
    void TearDown() override
    {
        m_Heartbeat.reset();
        EXPECT_EQ(CountOpenRequests(), 0);
    }

    // Runs until the n-th heartbeat has been answered or lost.
    bool RunBeats(int count)
    {
        return PumpUntil([&] { return m_Server.CountHeaders(REQ_HEARTBEAT) >= count && CountOpenRequests() == 0; });
    }

    TestSupport::CTestServer m_Server;
    std::unique_ptr<CHeartbeat> m_Heartbeat;
    int64_t m_Now = 1000;
    int m_Sent = 0;
    int m_ServerLost = 0;
    int m_Offline = 0;
};

TEST_F(HeartbeatTest, FirstIntervalIsFiftyTwoSecondsAndRepeats)
{
    EXPECT_TRUE(m_Heartbeat->ComputeInterval());
    EXPECT_EQ(m_Heartbeat->GetInterval(), 52000);
    ASSERT_TRUE(RunBeats(3));
    EXPECT_TRUE(m_Heartbeat->IsRunning());
    EXPECT_EQ(m_ServerLost, 0);
    // Replies came in the same second: both delays are now 0.
    EXPECT_EQ(m_Heartbeat->GetInterval(), 70000);
}

TEST_F(HeartbeatTest, DelaysAreMeasuredBetweenSendAndReply)
{
    m_Server.QueueHeartbeat({0, false, 0});
    m_Heartbeat->SetClock([this] { return m_Now += 10; }); // every reading is 10 s later
    m_Heartbeat->Beat();
    ASSERT_TRUE(RunBeats(1));
    EXPECT_EQ(m_Heartbeat->GetLastDelay(), 10);
    EXPECT_EQ(m_Heartbeat->GetPreviousDelay(), 15);
    EXPECT_EQ(m_Heartbeat->GetInterval(), CHeartbeat::IntervalFor(10, 15));
}

TEST_F(HeartbeatTest, OneLossShortensTheIntervalAndAGoodReplyClearsIt)
{
    // The test sends every beat itself: a scaled timer's beat in between, which a busy machine
    // lets out, would add a delay of its own. Intervals of minutes keep the timer out of it.
    m_Heartbeat->SetTimeScale(10);
    m_Server.QueueHeartbeat({0, true, 0});
    m_Heartbeat->Beat();
    ASSERT_TRUE(RunBeats(1));
    EXPECT_TRUE(m_Heartbeat->IsLostOnce());
    EXPECT_EQ(m_Heartbeat->GetInterval(), 31000);
    EXPECT_EQ(m_ServerLost, 0);

    m_Heartbeat->Beat(); // answered with 0
    ASSERT_TRUE(RunBeats(2));
    EXPECT_FALSE(m_Heartbeat->IsLostOnce());
    EXPECT_EQ(m_Heartbeat->GetInterval(), CHeartbeat::IntervalFor(0, 33));

    // A later single loss again only shortens the interval.
    m_Server.QueueHeartbeat({0, true, 0});
    m_Heartbeat->Beat();
    ASSERT_TRUE(RunBeats(3));
    EXPECT_EQ(m_ServerLost, 0);
    EXPECT_TRUE(m_Heartbeat->IsRunning());
}

TEST_F(HeartbeatTest, TwoLossesInARowAreTheLossOfTheServer)
{
    // A server that answers no beat at all: on a busy machine the scaled timer may send a third
    // beat before the second loss is read, and an answer to it would break the row.
    for (int beat = 0; beat < 10; ++beat)
        m_Server.QueueHeartbeat({0, true, 0});
    m_Heartbeat->ComputeInterval();
    ASSERT_TRUE(PumpUntil([&] { return m_ServerLost == 1; }));
    EXPECT_FALSE(m_Heartbeat->IsRunning());
    EXPECT_EQ(m_Heartbeat->GetLastDelay(), 15);
    EXPECT_EQ(m_Heartbeat->GetPreviousDelay(), 15);
    // The timer stops with the loss. On a busy machine the scaled timer may have sent a beat more
    // before the losses were read (a real interval is 52 s): what counts is that none follows.
    const int sentAtLoss = m_Sent;
    EXPECT_GE(sentAtLoss, 2);
    TestSupport::PumpFor(std::chrono::milliseconds(120));
    EXPECT_EQ(m_Sent, sentAtLoss);
}

TEST_F(HeartbeatTest, BeatsStillOnTheirWayWhenTheServerIsLostReportItOnce)
{
    // Three beats out at once (a loaded machine lets a scaled timer overlap them), all lost: the
    // second loss is the loss of the server, and the third, from the run that stopped, is not a
    // loss again. Intervals of minutes keep the timer out of it.
    m_Heartbeat->SetTimeScale(10);
    for (int beat = 0; beat < 3; ++beat) {
        m_Server.QueueHeartbeat({0, true, 0});
        m_Heartbeat->Beat();
    }
    ASSERT_TRUE(PumpUntil([&] { return m_ServerLost >= 1 && CountOpenRequests() == 0; }));
    TestSupport::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(m_ServerLost, 1);
    EXPECT_FALSE(m_Heartbeat->IsRunning());
}

TEST_F(HeartbeatTest, ReplyCodes)
{
    struct Case
    {
        int32_t Code;
        int ServerLost;
        int Offline;
        bool Recomputed;
    };
    const Case kCases[] = {
        {0, 0, 0, true}, {5, 1, 0, false}, {6, 1, 0, false}, {8, 0, 1, true}, {3, 0, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Code);
        m_ServerLost = m_Offline = 0;
        m_Heartbeat->Stop();
        m_Server.QueueHeartbeat({c.Code, false, 0});
        const int before = m_Server.CountHeaders(REQ_HEARTBEAT);
        m_Heartbeat->Beat();
        ASSERT_TRUE(RunBeats(before + 1));
        EXPECT_EQ(m_ServerLost, c.ServerLost);
        EXPECT_EQ(m_Offline, c.Offline);
        EXPECT_EQ(m_Heartbeat->IsRunning(), c.Recomputed);
    }
}

TEST_F(HeartbeatTest, ReplyInPiecesIsReadWhenWhole)
{
    // Two bytes, then the other two: the first half must not be taken for a reply (it would
    // read as 6 or as a short code).
    m_Server.QueueHeartbeat({8, false, 0, 120});
    m_Heartbeat->Beat();
    ASSERT_TRUE(RunBeats(1));
    EXPECT_EQ(m_Offline, 1);
}

TEST_F(HeartbeatTest, DetachedAccountSendsNothing)
{
    CHeartbeatLinks links;
    int lost = 0;
    links.m_SendHeartbeat = [](wxEvtHandler*) -> CServerRequest* { return nullptr; };
    links.m_ServerLost = [&] { ++lost; };
    CHeartbeat heartbeat(std::move(links));
    heartbeat.Beat();
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(m_Server.CountHeaders(REQ_HEARTBEAT), 0);
}

} // namespace
