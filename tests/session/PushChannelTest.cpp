// The push channel against the test server's push service: registration, refusal, records for
// this and other accounts, time fields, watchdog, retry, detached stop, a service that falls
// silent during the registration, and listener mode.
#include "core/PeerSocket.h"
#include "session/ClientCore.h"
#include "session/LoginRecords.h"
#include "session/PushChannel.h"
#include "session/ServerNotice.h"
#include "support/EventPump.h"
#include "support/TestServerPush.h"

#include <gtest/gtest.h>
#include <wx/memconf.h>


#include <chrono>
#include <memory>
#include <string>
#include <vector>

using TestSupport::CTestPushServer;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using TestSupport::PushRecordFields;
using TestSupport::PushSilence;

namespace {

constexpr std::int32_t kOwnId = 101;
constexpr std::int32_t kSessionValue = 4242;
constexpr std::int32_t kOffset = 100;

class PushChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start());
        m_Server.AllowSession(kOwnId, kSessionValue);
        m_Environment.m_Config = &m_Config;
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        m_Account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.test", 0, true, 10, 120,
                                                  m_Environment);
        CLoginValues values;
        values.m_UserId = kOwnId;
        values.m_SessionValue = kSessionValue;
        values.m_PushAddress = 0x7F000001;
        values.m_PushPort = m_Server.GetPort();
        values.m_ServerTimeOffset = kOffset;
        m_Account->TakeLoginValues(values);
        m_Account->SetEventLogPoster([this](CClientCore&, CContact*, const wxString& event, const wxString&) {
            m_Log.push_back(event.utf8_string());
        });
    }

    std::unique_ptr<CPushChannel> MakeChannel(bool listenerMode = false, std::int32_t punchPort = 0,
                                              int retryMs = 60000, int watchdogMs = 200000)
    {
        CPushChannelTimings timings;
        timings.m_RetryMs = retryMs;
        timings.m_WatchdogMs = watchdogMs;
        auto channel = std::make_unique<CPushChannel>(*m_Account, listenerMode, punchPort, timings);
        channel->SetDelivery([this](std::unique_ptr<ServerNotice> record) { m_Delivered.push_back(*record); });
        return channel;
    }

    // A notice channel whose connect, hello and answer may take `registrationTimeout` each.
    std::unique_ptr<CPushChannel> MakeBoundedChannel(std::chrono::milliseconds registrationTimeout, int retryMs)
    {
        CPushChannelTimings timings;
        timings.m_RetryMs = retryMs;
        timings.m_RegistrationTimeout = registrationTimeout;
        auto channel = std::make_unique<CPushChannel>(*m_Account, false, 0, timings);
        channel->SetDelivery([this](std::unique_ptr<ServerNotice> record) { m_Delivered.push_back(*record); });
        return channel;
    }

    // The connection made `before` others reached the point where the service falls silent.
    bool WaitSilent(PushSilence silence, int before)
    {
        return PumpUntil([&] {
            if (m_Server.CountConnections() <= before)
                return false;
            return silence != PushSilence::BeforeAnswer ||
                   m_Server.GetRegistrations()[static_cast<std::size_t>(before)].UserId == kOwnId;
        });
    }

    bool WaitReceiving(CPushChannel& channel)
    {
        return PumpUntil([&] { return channel.GetState() == CPushChannel::STATE_RECEIVING; });
    }

    // Starts the channel while the server expects another session value: the registration is
    // refused, the channel closes and its retry timer runs. Then the server takes the account's.
    void StartRefused(CPushChannel& channel)
    {
        m_Server.AllowSession(kOwnId, 1);
        channel.Reconnect();
        ASSERT_TRUE(PumpUntil([&] { return !m_Server.GetRegistrations().empty(); }));
        ASSERT_TRUE(PumpUntil([&] { return channel.GetState() == CPushChannel::STATE_CLOSED; }));
        EXPECT_FALSE(m_Server.GetRegistrations()[0].Accepted);
        EXPECT_TRUE(channel.IsRetryTimerRunning());
        m_Server.AllowSession(kOwnId, kSessionValue);
    }

    CTestPushServer m_Server;
    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    std::unique_ptr<CClientCore> m_Account;
    std::vector<ServerNotice> m_Delivered;
    std::vector<std::string> m_Log;
};

// A service that accepts and then says nothing more, and what the channel waits for meanwhile.
struct SilenceCase
{
    const char* Name;
    PushSilence Silence;
    int Waiting;
};
const SilenceCase kSilences[] = {
    {"no hello", PushSilence::BeforeHello, CPushChannel::STATE_CONNECTED},
    {"hello but no answer", PushSilence::BeforeAnswer, CPushChannel::STATE_REGISTERED},
};

PushRecordFields Record(std::int32_t kind, std::int32_t accountId, std::int32_t contactId)
{
    PushRecordFields fields;
    fields.Kind = kind;
    fields.AccountId = accountId;
    fields.ContactId = contactId;
    return fields;
}

} // namespace

TEST_F(PushChannelTest, RegistersAndDeliversOnlyOwnRecordsAcknowledgingEach)
{
    auto channel = MakeChannel();
    channel->Reconnect();
    ASSERT_TRUE(WaitReceiving(*channel));
    ASSERT_EQ(m_Server.CountAccepted(kOwnId), 1);
    EXPECT_TRUE(channel->IsWatchdogRunning());
    EXPECT_FALSE(m_Account->IsPresenceRefresh()); // the first connection is no reconnection

    // Three records written in one go: one for this account, one for another, one for nobody.
    std::vector<std::uint8_t> bytes = CTestPushServer::EncodeRecord(Record(1, kOwnId, 7));
    for (std::int32_t accountId : {202, 0}) {
        std::vector<std::uint8_t> other = CTestPushServer::EncodeRecord(Record(1, accountId, 8));
        bytes.insert(bytes.end(), other.begin(), other.end());
    }
    ASSERT_TRUE(m_Server.Push(kOwnId, bytes));
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountAcks(kOwnId) == 3; }));
    PumpFor(std::chrono::milliseconds(50));
    ASSERT_EQ(m_Delivered.size(), 1u);
    EXPECT_EQ(m_Delivered[0].m_ContactId, 7);
    EXPECT_EQ(m_Delivered[0].m_AccountId, kOwnId);
}

TEST_F(PushChannelTest, HalfRecordWaitsForTheRest)
{
    auto channel = MakeChannel();
    channel->Reconnect();
    ASSERT_TRUE(WaitReceiving(*channel));
    std::vector<std::uint8_t> bytes = CTestPushServer::EncodeRecord(Record(3, kOwnId, 9));
    ASSERT_TRUE(m_Server.Push(kOwnId, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40)));
    PumpFor(std::chrono::milliseconds(150));
    EXPECT_TRUE(m_Delivered.empty());
    EXPECT_EQ(m_Server.CountAcks(kOwnId), 0);
    ASSERT_TRUE(m_Server.Push(kOwnId, std::vector<std::uint8_t>(bytes.begin() + 40, bytes.end())));
    ASSERT_TRUE(PumpUntil([&] { return m_Delivered.size() == 1; }));
    EXPECT_EQ(m_Delivered[0].m_Kind, 3);
}

TEST_F(PushChannelTest, TimeFieldsAboveTwoMoveToTheLocalClock)
{
    struct Case
    {
        std::int32_t Sent;
        std::int32_t Expected;
    };
    const Case kCases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3 + kOffset}, {1700000000, 1700000000 + kOffset}};
    auto channel = MakeChannel();
    channel->Reconnect();
    ASSERT_TRUE(WaitReceiving(*channel));
    for (const Case& c : kCases) {
        PushRecordFields fields = Record(1, kOwnId, 7);
        fields.FirstTime = c.Sent;
        fields.SecondTime = c.Sent;
        const std::size_t before = m_Delivered.size();
        ASSERT_TRUE(m_Server.Push(kOwnId, CTestPushServer::EncodeRecord(fields)));
        ASSERT_TRUE(PumpUntil([&] { return m_Delivered.size() == before + 1; }));
        EXPECT_EQ(m_Delivered.back().m_OnlineSince, c.Expected) << c.Sent;
        EXPECT_EQ(m_Delivered.back().m_AwaySince, c.Expected) << c.Sent;
    }
}

TEST_F(PushChannelTest, RefusalClosesAndTheRetryRegistersLater)
{
    auto channel = MakeChannel(false, 0, 150);
    ASSERT_NO_FATAL_FAILURE(StartRefused(*channel));
    ASSERT_TRUE(WaitReceiving(*channel));
    EXPECT_EQ(m_Server.CountAccepted(kOwnId), 1);
    // Coming back after a failure fetches the online contacts again.
    EXPECT_TRUE(m_Account->IsPresenceRefresh());
    EXPECT_FALSE(channel->IsReconnecting());
}

TEST_F(PushChannelTest, LostChannelComesBackByTheRetryTimer)
{
    auto channel = MakeChannel(false, 0, 150);
    channel->Reconnect();
    ASSERT_TRUE(WaitReceiving(*channel));
    m_Server.DropAll();
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountAccepted(kOwnId) == 2; }));
    ASSERT_TRUE(WaitReceiving(*channel));
    EXPECT_TRUE(m_Account->IsPresenceRefresh());
}

TEST_F(PushChannelTest, SilentServerTripsTheWatchdog)
{
    auto channel = MakeChannel(false, 0, 60000, 200);
    channel->Reconnect();
    ASSERT_TRUE(WaitReceiving(*channel));
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountAccepted(kOwnId) >= 2; }));
    ASSERT_TRUE(WaitReceiving(*channel));
    EXPECT_TRUE(m_Account->IsPresenceRefresh());
}

TEST_F(PushChannelTest, RecordsKeepTheWatchdogFromFiring)
{
    // A record about every 100 ms, for well over two watchdog intervals: a watchdog that each
    // record restarts does not fire. A machine so loaded that a whole interval passed between two
    // records may see it fire, rightly; the test measures each gap from before the earlier record
    // was pushed to after the later one arrived, which is never less than the channel saw.
    constexpr std::chrono::milliseconds kWatchdog(1000);
    using Clock = std::chrono::steady_clock;
    auto channel = MakeChannel(false, 0, 60000, static_cast<int>(kWatchdog.count()));
    Clock::time_point before = Clock::now();
    channel->Reconnect();
    ASSERT_TRUE(WaitReceiving(*channel));
    bool wholeIntervalPassed = false;
    const auto end = Clock::now() + kWatchdog * 5 / 2;
    while (Clock::now() < end) {
        const int accepted = m_Server.CountAccepted(kOwnId);
        const std::size_t delivered = m_Delivered.size();
        const Clock::time_point pushed = Clock::now();
        ASSERT_TRUE(m_Server.Push(kOwnId, CTestPushServer::EncodeRecord(Record(1, kOwnId, 7))));
        ASSERT_TRUE(PumpUntil(
            [&] { return m_Delivered.size() > delivered || m_Server.CountAccepted(kOwnId) > accepted; }));
        wholeIntervalPassed = wholeIntervalPassed || Clock::now() - before >= kWatchdog;
        before = pushed;
        ASSERT_TRUE(WaitReceiving(*channel));
        PumpFor(std::chrono::milliseconds(100));
    }
    wholeIntervalPassed = wholeIntervalPassed || Clock::now() - before >= kWatchdog;
    if (!wholeIntervalPassed) {
        EXPECT_EQ(m_Server.CountAccepted(kOwnId), 1);
    }
}

TEST_F(PushChannelTest, AServiceSilentDuringTheRegistrationIsALostChannel)
{
    // Each wait ends as a loss; the retry timer tries again until the service answers, and the
    // channel that comes back fetches the online contacts again.
    for (const SilenceCase& c : kSilences) {
        SCOPED_TRACE(c.Name);
        m_Account->SetPresenceRefresh(false);
        m_Server.SetSilence(c.Silence);
        const int before = m_Server.CountConnections();
        auto channel = MakeBoundedChannel(std::chrono::milliseconds(150), 300);
        channel->Reconnect();
        ASSERT_TRUE(WaitSilent(c.Silence, before));
        ASSERT_TRUE(PumpUntil([&] { return m_Server.CountConnections() >= before + 2; })) << "left and tried again";
        m_Server.SetSilence(PushSilence::None);
        ASSERT_TRUE(WaitReceiving(*channel));
        EXPECT_TRUE(m_Account->IsPresenceRefresh());
        EXPECT_TRUE(PumpUntil([&] { return m_Server.CountOpenConnections() == 1; })) << "the attempts left are closed";
        channel->Close();
    }
}

TEST_F(PushChannelTest, ReconnectStartsAgainARegistrationThatWaitsOnTheService)
{
    // The bound lies far beyond the test: only Reconnect can end these waits.
    for (const SilenceCase& c : kSilences) {
        SCOPED_TRACE(c.Name);
        m_Server.SetSilence(c.Silence);
        const int before = m_Server.CountConnections();
        const int accepted = m_Server.CountAccepted(kOwnId);
        auto channel = MakeBoundedChannel(std::chrono::minutes(10), 600000);
        channel->Reconnect();
        ASSERT_TRUE(WaitSilent(c.Silence, before));
        ASSERT_TRUE(PumpUntil([&] { return channel->GetState() == c.Waiting; }));
        m_Server.SetSilence(PushSilence::None);
        channel->Reconnect();
        ASSERT_TRUE(WaitReceiving(*channel));
        EXPECT_EQ(m_Server.CountConnections(), before + 2);
        EXPECT_EQ(m_Server.CountAccepted(kOwnId), accepted + 1);
        // A registered channel is left as it is.
        channel->Reconnect();
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(m_Server.CountConnections(), before + 2);
        EXPECT_EQ(channel->GetState(), CPushChannel::STATE_RECEIVING);
        channel->Close();
        m_Server.DropAll();
    }
}

TEST_F(PushChannelTest, DetachedAccountStopsTheRetry)
{
    auto channel = MakeChannel(false, 0, 100);
    channel->Reconnect();
    ASSERT_TRUE(WaitReceiving(*channel));
    m_Account->SetDetached(true);
    m_Server.DropAll();
    ASSERT_TRUE(PumpUntil([&] { return channel->GetState() == CPushChannel::STATE_CLOSED; }));
    ASSERT_TRUE(PumpUntil([&] { return !channel->IsRetryTimerRunning(); }));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_Server.CountAccepted(kOwnId), 1);
    EXPECT_FALSE(channel->IsWatchdogRunning());
}

TEST_F(PushChannelTest, CloseStopsEverything)
{
    auto channel = MakeChannel(false, 0, 100);
    channel->Reconnect();
    ASSERT_TRUE(WaitReceiving(*channel));
    channel->Close();
    EXPECT_EQ(channel->GetState(), CPushChannel::STATE_CLOSED);
    EXPECT_FALSE(channel->IsRetryTimerRunning());
    EXPECT_FALSE(channel->IsWatchdogRunning());
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_Server.CountAccepted(kOwnId), 1);
}

TEST_F(PushChannelTest, ListenerModeAnnouncesThePunchPortFromThatPort)
{
    // A router maps the punch port for contacts only when the announcement leaves from it; the
    // punch listener holds the port, so the announcement shares it. When it cannot be shared,
    // the announcement leaves from any port and still names the punch port.
    enum class Holder
    {
        NoPunchPort,
        Free,         // nothing listens on the port
        SharingPunch, // the punch listener, which lets outgoing sockets share the port
        NotSharing    // a socket that holds the port for itself
    };
    struct Case
    {
        const char* Name;
        Holder PortHolder;
        bool FromPunchPort;
    };
    const Case kCases[] = {
        {"no punch port", Holder::NoPunchPort, false},
        {"free port", Holder::Free, true},
        {"punch listener", Holder::SharingPunch, true},
        {"port not shared", Holder::NotSharing, false},
    };
    m_Account->SetLanAddress(0x0201A8C0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Log.clear();
        CPeerListenSocket holder;
        if (c.PortHolder != Holder::NoPunchPort) {
            ASSERT_TRUE(holder.Listen(ParsePeerAddress("127.0.0.1").value_or(0), 0,
                                      c.PortHolder == Holder::SharingPunch));
        }
        const std::int32_t port = holder.GetPort();
        if (c.PortHolder == Holder::Free)
            holder.Close();
        const std::size_t before = m_Server.GetRegistrations().size();
        auto channel = MakeChannel(true, port);
        channel->Reconnect();
        ASSERT_TRUE(PumpUntil([&] {
            auto registrations = m_Server.GetRegistrations();
            return registrations.size() > before && registrations.back().PunchRecord.has_value();
        }));
        ASSERT_TRUE(PumpUntil([&] { return channel->GetState() == CPushChannel::STATE_CLOSED; }));
        const TestSupport::PushRegistration registration = m_Server.GetRegistrations().back();
        EXPECT_EQ(registration.UserId, 0);
        const std::vector<std::uint8_t>& punch = *registration.PunchRecord;
        const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 0xC0, 0xA8, 0x01, 0x02,
                                                    std::uint8_t(port & 0xFF), std::uint8_t(port >> 8), 0, 0,
                                                    0, 0, 0, 0};
        EXPECT_EQ(punch, expected);
        if (port != 0) {
            EXPECT_EQ(registration.PeerPort == port, c.FromPunchPort) << registration.PeerPort << " " << port;
        }
        EXPECT_FALSE(channel->IsRetryTimerRunning());
        if (port != 0) {
            ASSERT_EQ(m_Log.size(), 1u);
            EXPECT_EQ(m_Log[0], "Registered secondary listener on port " + std::to_string(port));
        } else {
            EXPECT_TRUE(m_Log.empty());
        }
    }
}

TEST_F(PushChannelTest, ListenerModeRefusalIsRetriedUntilTheRecordIsTaken)
{
    auto channel = MakeChannel(true, 0, 150);
    ASSERT_NO_FATAL_FAILURE(StartRefused(*channel));
    ASSERT_TRUE(PumpUntil([&] {
        const auto registrations = m_Server.GetRegistrations();
        return registrations.back().PunchRecord.has_value() && channel->GetState() == CPushChannel::STATE_CLOSED;
    }));
    EXPECT_FALSE(channel->IsRetryTimerRunning());
}

TEST_F(PushChannelTest, ClosingEndsARegistrationThatWaitsForTheServerAtOnce)
{
    // A push service that takes the connection and never says hello.
    CPeerListenSocket silent;
    ASSERT_TRUE(silent.Listen(ParsePeerAddress("127.0.0.1").value_or(0), 0, false));
    CLoginValues values;
    values.m_UserId = kOwnId;
    values.m_SessionValue = kSessionValue;
    values.m_PushAddress = 0x7F000001;
    values.m_PushPort = silent.GetPort();
    m_Account->TakeLoginValues(values);
    auto channel = MakeChannel(true, 0);
    channel->Reconnect();
    int taken = -1;
    ASSERT_TRUE(PumpUntil([&] { return (taken = silent.Accept()) >= 0; }));
    EXPECT_EQ(channel->GetState(), CPushChannel::STATE_CONNECTING);
    const auto start = std::chrono::steady_clock::now();
    channel->Close();
    // Well short of the 15 s the hello may take, which closing must not wait out, and long enough
    // for a busy machine to end the connecting thread.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
    EXPECT_EQ(channel->GetState(), CPushChannel::STATE_CLOSED);
    EXPECT_FALSE(channel->IsRetryTimerRunning());
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_Log.empty());
    ClosePeerSocket(taken);
}
