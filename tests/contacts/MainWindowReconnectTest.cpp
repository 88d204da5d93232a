// A main window whose account wants the server keeps trying until it is there: after the
// network's loss as after any lost connection, with a count of attempts that starts afresh with
// each loss and each login.
#include "SessionWindowFixture.h"

#include "session/NetworkWatch.h"
#include "support/FakeNetworkStateSource.h"

namespace {

constexpr std::chrono::milliseconds kSettle{20};
// The reconnect timer's 120 s become 120 ms, the hour after the last attempt 3.6 s.
constexpr double kTimeScale = 0.001;

class MainWindowReconnectTest : public SessionWindowFixture
{
protected:
    void TearDown() override
    {
        StopNetworkWatch();
        SetNetworkStateChangeHandler({});
        SessionWindowFixture::TearDown();
    }

    CServerSession* Session() { return FindSession(Account()); }

    std::string StatusText(CBuddyListDlg* window) { return window->GetStatusBar()->GetStatusText().utf8_string(); }
};

} // namespace

// The network goes while the server is away too; when it comes back the one attempt it makes
// fails, and the account goes on trying on the reconnect timer until the server is there.
TEST_F(MainWindowReconnectTest, AnAccountDetachedByTheNetworksLossTriesUntilTheServerIsBack)
{
    InstallNetworkStateHandler();
    auto source = std::make_unique<CFakeNetworkStateSource>();
    CFakeNetworkStateSource& network = *source;
    ASSERT_TRUE(StartNetworkWatch(std::move(source), kSettle));
    network.Report(true);
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    Session()->SetTimeScale(kTimeScale);
    const std::uint16_t port = m_Server.GetPort();

    m_Server.Stop();
    network.Report(false);
    ASSERT_TRUE(PumpUntil([&] { return Account()->IsDetached(); }));
    network.Report(true);
    ASSERT_TRUE(PumpUntil([&] { return StatusText(window) == "Detached: Trying to reconnect"; }))
        << StatusText(window);

    ASSERT_TRUE(m_Server.Start(port));
    EXPECT_TRUE(PumpUntil([&] {
        return !Account()->IsDetached() && window->IsContactListEnabled() && m_Server.GetLogins().size() == 2;
    }, std::chrono::seconds(20))) << "logins: " << m_Server.GetLogins().size() << ", status: " << StatusText(window);
}

// The attempts a lost server took are forgotten once the account is back: a later attempt of the
// user's that fails once is one failure, not the last of many.
TEST_F(MainWindowReconnectTest, ALoginAfterFailedAttemptsStartsTheCountAfresh)
{
    m_Config->Write("/MaxAttempts", "1");
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    Session()->SetTimeScale(kTimeScale);
    const std::uint16_t port = m_Server.GetPort();

    m_Server.Stop();
    ReportServerFailure(Account(), false);
    ASSERT_TRUE(PumpUntil([&] { return StatusText(window) == "Detached: Unable to connect"; })) << StatusText(window);
    ASSERT_TRUE(m_Server.Start(port));
    ASSERT_TRUE(PumpUntil([&] { return !Account()->IsDetached() && window->IsContactListEnabled(); },
                          std::chrono::seconds(20)));
    EXPECT_EQ(Session()->GetReconnectAttempts(), 0);

    // The user leaves the server and comes back while it is away.
    window->RunCommand(ID_MAIN_DETACHED);
    ASSERT_TRUE(PumpUntil([&] { return Account()->IsDetached() && window->IsContactListEnabled(); }));
    m_Server.Stop();
    window->RunCommand(ID_MAIN_AVAILABLE);
    ASSERT_TRUE(PumpUntil([&] {
        const std::string text = StatusText(window);
        return text == "Detached: Trying to reconnect" || text == "Detached: Unable to connect";
    }));
    EXPECT_EQ(StatusText(window), "Detached: Trying to reconnect");
    EXPECT_FALSE(Session()->IsReconnectTimerRunning()) << "the user detached: nothing is retried";
}
