// Registration with the routing server, against a fake one on loopback: the connection on its
// own (the bytes, the answer, a slow name server, a drop, an answer that never comes), and the
// main window that keeps it: when it connects, the refusal box, settings that name no server,
// and the reconnect after "&Refresh Statuses" and on EVT_MAIN_REFRESH.
#include "MainWindowFixture.h"

#include "contacts/ContactWindowEvents.h"
#include "contacts/RoutingServerLink.h"
#include "support/FakeRoutingServer.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

using TestSupport::CFakeRoutingServer;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// Used both as the bytes to send and as the bytes expected at the server, so the link tests check
// that they arrive unchanged, not how they are built.
std::array<std::uint8_t, PeerHello::Size> Registration()
{
    return RoutingServer::BuildRegistration(101, 3, "alice");
}

RoutingServer::CTarget Loopback(std::uint16_t port)
{
    return {"127.0.0.1", port};
}

// A name server that answers only when told to.
class CSlowResolver
{
public:
    // Blocks its caller until Release, whatever the host name. It must run on another thread than
    // the test's, or nobody could call Release. The wait gives up the mutex, so WasAsked and
    // Release can take it meanwhile.
    std::string Resolve(const std::string&)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Asked = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Released; });
        return "127.0.0.1";
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Never set back, so a lookup that starts after Release returns at once instead of waiting
        // for a notification it has missed.
        m_Released = true;
        m_Changed.notify_all();
    }
    bool WasAsked()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Asked;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Asked = false;
    bool m_Released = false;
};

} // namespace

// Runs the same exchange for the answers 1, 0x7F and 0. Only 0 calls the refusal callback, and all
// three leave the link in the state Answered with its connection open.
TEST(RoutingServerLink, RegistersAndKeepsTheConnectionAfterEitherAnswer)
{
    struct Case
    {
        const char* name;
        std::uint8_t answer;
        int refusals;
    };
    for (const Case& c : {Case{"accepted", 1, 0}, Case{"any non-zero byte accepts", 0x7F, 0}, Case{"refused", 0, 1}}) {
        CFakeRoutingServer server;
        ASSERT_TRUE(server.Start());
        server.SetAnswer(c.answer);
        int refusals = 0;
        CRoutingServerLink link({}, [&] { ++refusals; });
        ASSERT_TRUE(link.Connect(Loopback(server.GetPort()), Registration())) << c.name;
        // The second attempt must not disturb the first: the single registration and the single
        // open connection checked below would show it if it did.
        EXPECT_FALSE(link.Connect(Loopback(server.GetPort()), Registration())) << "one connection at a time";
        ASSERT_TRUE(PumpUntil([&] { return link.HasAnswered(); })) << c.name;
        // Keeps the event loop going after the answer, so that a second call of the refusal
        // callback would be counted too.
        PumpFor(std::chrono::milliseconds(30));
        EXPECT_EQ(refusals, c.refusals) << c.name;
        EXPECT_EQ(link.GetState(), CRoutingServerLink::EState::Answered) << c.name;
        const auto registrations = server.GetRegistrations();
        ASSERT_EQ(registrations.size(), 1u) << c.name;
        const auto sent = Registration();
        EXPECT_EQ(registrations[0], std::vector<std::uint8_t>(sent.begin(), sent.end())) << c.name;
        EXPECT_EQ(server.CountOpen(), 1) << c.name << ": the connection stays open";
    }
}

// Takes one link through three connections in turn: lost before the answer, lost after it, and
// never made. The refusal callback stays uncalled throughout, since a loss is no refusal.
TEST(RoutingServerLink, ALostConnectionEndsSilentlyAndKeepsWhetherItWasAnswered)
{
    CFakeRoutingServer server;
    ASSERT_TRUE(server.Start());
    int refusals = 0;
    CRoutingServerLink link({}, [&] { ++refusals; });

    // Dropped before any answer.
    server.SetAnswer(std::nullopt);
    ASSERT_TRUE(link.Connect(Loopback(server.GetPort()), Registration()));
    // Waiting for the registration at the server makes sure that the drop hits an established
    // connection that is waiting for its answer, not one still being set up.
    ASSERT_TRUE(PumpUntil([&] { return server.GetRegistrations().size() == 1; }));
    server.DropAll();
    ASSERT_TRUE(PumpUntil([&] { return !link.IsConnected(); }));
    EXPECT_FALSE(link.HasAnswered());

    // Dropped after the answer.
    server.SetAnswer(1);
    ASSERT_TRUE(link.Connect(Loopback(server.GetPort()), Registration()));
    ASSERT_TRUE(PumpUntil([&] { return link.HasAnswered(); }));
    server.DropAll();
    ASSERT_TRUE(PumpUntil([&] { return !link.IsConnected(); }));
    EXPECT_TRUE(link.HasAnswered()) << "kept after the loss";
    EXPECT_EQ(refusals, 0);

    // A new connection clears it; one that cannot be made ends silently too.
    server.Stop();
    // Connect still returns true, because it only starts the attempt; the failure shows later as
    // the end of IsConnected. The flag is checked before the event loop runs again, so it must be
    // cleared by Connect itself.
    ASSERT_TRUE(link.Connect(Loopback(server.GetPort()), Registration()));
    EXPECT_FALSE(link.HasAnswered());
    ASSERT_TRUE(PumpUntil([&] { return !link.IsConnected(); }));
    EXPECT_EQ(refusals, 0);
}

// The lookup is held back past the 100 ms connect timeout, so the attempt has to end while the
// resolver is still blocked.
TEST(RoutingServerLink, ASlowNameServerNeitherBlocksNorOutlastsTheTimer)
{
    CFakeRoutingServer server;
    ASSERT_TRUE(server.Start());
    // Shared with the lambda below, so the resolver lives as long as any copy of that lambda, even
    // if a lookup outlasts the link.
    auto resolver = std::make_shared<CSlowResolver>();
    CRoutingServerLink::CEnvironment environment;
    environment.m_Resolve = [resolver](const std::string& host) { return resolver->Resolve(host); };
    environment.m_ConnectTimeout = std::chrono::milliseconds(100);
    CRoutingServerLink link(environment, [] {});
    ASSERT_TRUE(link.Connect(Loopback(server.GetPort()), Registration()));
    EXPECT_EQ(link.GetState(), CRoutingServerLink::EState::Connecting) << "Connect returns while the name is looked up";
    ASSERT_TRUE(PumpUntil([&] { return resolver->WasAsked(); }));
    ASSERT_TRUE(PumpUntil([&] { return !link.IsConnected(); })) << "the timer ends the attempt";
    // The late answer of the name server is ignored.
    resolver->Release();
    // Gives the released lookup time to deliver its address. Had the link acted on it, the server
    // would count a connection.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(server.CountConnections(), 0);
}

// The server takes the registration and stays silent, so only the link's own 100 ms limit can end
// the wait. The outcome must match a dropped connection: not answered and no refusal.
TEST(RoutingServerLink, AnAnswerThatNeverComesEndsLikeALoss)
{
    CFakeRoutingServer server;
    ASSERT_TRUE(server.Start());
    server.SetAnswer(std::nullopt);
    CRoutingServerLink::CEnvironment environment;
    environment.m_AnswerTimeout = std::chrono::milliseconds(100);
    int refusals = 0;
    CRoutingServerLink link(environment, [&] { ++refusals; });
    ASSERT_TRUE(link.Connect(Loopback(server.GetPort()), Registration()));
    ASSERT_TRUE(PumpUntil([&] { return server.GetRegistrations().size() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return !link.IsConnected(); })) << "the wait for the answer is bounded";
    EXPECT_FALSE(link.HasAnswered());
    EXPECT_EQ(refusals, 0);
    // Seen from the server's side, which shows that the socket was really closed and not just that
    // the link changed its state.
    ASSERT_TRUE(PumpUntil([&] { return server.CountOpen() == 0; })) << "the connection is closed";
}

// Port 0 is turned down by Connect itself, unlike the stopped server above, where Connect returns
// true and the attempt fails later.
TEST(RoutingServerLink, APortThatIsNoNumberTriesNothing)
{
    CRoutingServerLink link({}, [] {});
    EXPECT_FALSE(link.Connect({"127.0.0.1", 0}, Registration()));
    EXPECT_FALSE(link.IsConnected());
}

// Adds the fake routing server to the main window fixture and points the settings at it. Tests
// that need other settings or another answer set them before they open the window, since opening
// it already starts a connection.
class RoutingMainWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Started before the settings are written, because they need the port it listens on.
        ASSERT_TRUE(m_Routing.Start());
        NameServer(true, "127.0.0.1", std::to_string(m_Routing.GetPort()));
    }

    // The port is passed as text so that a test can also store an empty one or one that is no
    // number.
    void NameServer(bool use, const std::string& host, const std::string& port)
    {
        m_Config->Write("/UseRoutingServer", use);
        m_Config->Write("/RoutingServerIP", wxString::FromUTF8(host));
        m_Config->Write("/RoutingServerPort", wxString::FromUTF8(port));
    }

    CFakeRoutingServer m_Routing;
};

TEST_F(RoutingMainWindowTest, TheWindowRegistersTheAccountWhenItOpens)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    ASSERT_TRUE(PumpUntil([&] { return window->GetRoutingLink().HasAnswered(); }));
    const auto registrations = m_Routing.GetRegistrations();
    ASSERT_EQ(registrations.size(), 1u);
    // Differs from Registration() in the second argument, 0 instead of 3: these bytes come from
    // the window's own account, not from the helper.
    const auto expected = RoutingServer::BuildRegistration(kAlice, 0, "alice");
    EXPECT_EQ(registrations[0], std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_TRUE(m_Errors.empty());

    // Destroyed with the window.
    CloseWindow();
    ASSERT_TRUE(PumpUntil([&] { return m_Routing.CountOpen() == 0; }));
}

TEST_F(RoutingMainWindowTest, ARefusalIsReportedOnce)
{
    m_Routing.SetAnswer(0);
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    ASSERT_TRUE(PumpUntil([&] { return !m_Errors.empty(); }));
    // Leaves time for a second box; the comparison with a one-element list then checks the number
    // of boxes as well as the caption.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(ErrorCaptions(), std::vector<std::string>{"Error: Talvera Routing Server Connection Denied"});
    EXPECT_EQ(m_Errors[0].Text, "Sorry, but your registration with the Talvera Routing Server was denied.  "
                                "Double-check the version of the Routing Server and your security settings.");
    EXPECT_TRUE(window->GetRoutingLink().IsConnected()) << "the connection stays open";
    // Asking again while it is open changes nothing.
    wxQueueEvent(window, new wxCommandEvent(EVT_MAIN_REFRESH));
    PumpFor(std::chrono::milliseconds(50));
    // The refused connection is still open, so the refresh finds nothing to reconnect and the
    // denial is not shown again.
    EXPECT_EQ(m_Routing.CountConnections(), 1);
    EXPECT_EQ(m_Errors.size(), 1u);
}

TEST_F(RoutingMainWindowTest, SettingsThatNameNoServerTryNothing)
{
    const std::string port = std::to_string(m_Routing.GetPort());
    struct Case
    {
        const char* name;
        bool use;
        std::string host;
        std::string port;
    };
    // Each row spoils just one of the three settings that SetUp wrote, so each has to stop the
    // connection by itself.
    const Case kCases[] = {
        {"switched off", false, "127.0.0.1", port},
        {"no port", true, "127.0.0.1", ""},
        {"no host", true, "", port},
        {"a port that is no number", true, "127.0.0.1", "routing"},
    };
    for (const Case& c : kCases) {
        NameServer(c.use, c.host, c.port);
        // Drops the account of the previous round, whose window is closed by then, before the next
        // one opens.
        m_Account.reset();
        CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
        // Covers the second occasion for connecting as well: neither opening the window nor a
        // refresh may try these settings.
        wxQueueEvent(window, new wxCommandEvent(EVT_MAIN_REFRESH));
        PumpFor(std::chrono::milliseconds(60));
        EXPECT_FALSE(window->GetRoutingLink().IsConnected()) << c.name;
        EXPECT_EQ(m_Routing.CountConnections(), 0) << c.name;
        EXPECT_TRUE(m_Errors.empty()) << c.name;
        CloseWindow();
    }
}

// The server drops the connection in both rounds. The refresh command connects again only if the
// lost registration had been answered, so the rounds expect 2 and 1 new connections.
TEST_F(RoutingMainWindowTest, RefreshStatusesReconnectsOnlyAnAnsweredRegistration)
{
    struct Case
    {
        const char* name;
        std::optional<std::uint8_t> answer;
        int connections;
    };
    for (const Case& c : {Case{"answered", 1, 2}, Case{"never answered", std::nullopt, 1}}) {
        m_Routing.SetAnswer(c.answer);
        // The server's counts run on across the rounds. The first starts at 0 and ends at 2; the
        // second starts at 2, waits for registration 3 and must end at 3, one more than before.
        const int before = m_Routing.CountConnections();
        m_Account.reset();
        CBuddyListDlg* window = Open(false);
        ASSERT_TRUE(PumpUntil([&] { return m_Routing.GetRegistrations().size() == static_cast<std::size_t>(before + 1); }));
        // The answer must have reached the link before the drop; otherwise this round would be the
        // unanswered one.
        if (c.answer) {
            ASSERT_TRUE(PumpUntil([&] { return window->GetRoutingLink().HasAnswered(); }));
        }
        m_Routing.DropAll();
        ASSERT_TRUE(PumpUntil([&] { return !window->GetRoutingLink().IsConnected(); })) << c.name;

        window->RunCommand(ID_MAIN_REFRESH_STATUSES);
        ASSERT_TRUE(PumpUntil([&] { return window->IsContactListEnabled(); })) << c.name;
        // The new connection, where one is due, reaches the server in its own time; then none more.
        EXPECT_TRUE(PumpUntil([&] { return m_Routing.CountConnections() - before >= c.connections; })) << c.name;
        // In the unanswered round the wait above is met at once by the first connection, so this
        // pause is what gives an unwanted second one time to appear.
        PumpFor(std::chrono::milliseconds(60));
        EXPECT_EQ(m_Routing.CountConnections() - before, c.connections) << c.name;
        EXPECT_FALSE(m_Account->IsForcedOnlineRefresh()) << c.name;
        CloseWindow();
    }
}

// Unlike the refresh command above, EVT_MAIN_REFRESH connects again even though the lost
// registration was never answered.
TEST_F(RoutingMainWindowTest, MainRefreshConnectsAgainAfterALoss)
{
    m_Routing.SetAnswer(std::nullopt);
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    ASSERT_TRUE(PumpUntil([&] { return m_Routing.GetRegistrations().size() == 1; }));
    m_Routing.DropAll();
    ASSERT_TRUE(PumpUntil([&] { return !window->GetRoutingLink().IsConnected(); }));
    wxQueueEvent(window, new wxCommandEvent(EVT_MAIN_REFRESH));
    ASSERT_TRUE(PumpUntil([&] { return m_Routing.GetRegistrations().size() == 2; }));
    // Checks IsConnected rather than HasAnswered, because the server is still silent on the second
    // connection.
    EXPECT_TRUE(window->GetRoutingLink().IsConnected());
}

TEST_F(RoutingMainWindowTest, AServerThatNeverAnswersIsLeftLikeAnUnansweredRequestAndTriedOnMainRefresh)
{
    m_Routing.SetAnswer(std::nullopt);
    // The window's link waits for the answer as long as a request may: shortened here.
    CServerRequest::SetDefaultTimeout(std::chrono::milliseconds(300));
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob"}}}));
    ASSERT_TRUE(PumpUntil([&] { return m_Routing.GetRegistrations().size() == 1; }));
    // Nothing is dropped by the server here; the link gives up by itself when the shortened wait
    // runs out, and without an error box.
    ASSERT_TRUE(PumpUntil([&] { return !window->GetRoutingLink().IsConnected(); }));
    EXPECT_TRUE(m_Errors.empty());
    m_Routing.SetAnswer(1);
    wxQueueEvent(window, new wxCommandEvent(EVT_MAIN_REFRESH));
    ASSERT_TRUE(PumpUntil([&] { return window->GetRoutingLink().HasAnswered(); }));
    // One registration from opening the window and one from the refresh: the link did not try
    // again by itself in between.
    EXPECT_EQ(m_Routing.GetRegistrations().size(), 2u);
}
