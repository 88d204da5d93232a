// The network watch: only a change that holds for the settle interval reaches the sessions; the
// network going down detaches the attached sessions and its return logs them in again at once,
// without waiting for the reconnect timer.
#include "session/AppServices.h"
#include "session/DetachedMode.h"
#include "session/NetworkWatch.h"
#include "support/FakeNetworkStateSource.h"
#include "SessionFixture.h"

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// Short enough to keep the tests quick, yet far longer than a few Report calls in a row take.
// Checks that nothing more arrives wait four times this long, 120 ms.
constexpr std::chrono::milliseconds kSettle{30};

// Readings given one after the other with no time between them, then time to settle.
TEST(NetworkWatchSettling, OnlyAChangeThatHoldsIsHandedOn)
{
    struct Case
    {
        const char* Name;
        std::vector<bool> Readings;
        // What the callback should receive. The first reading only sets the known state: in {true,
        // false, true} the second reading starts a change, the third returns to the known state
        // before it settles, and nothing is handed on.
        std::vector<bool> Handed;
    };
    const Case kCases[] = {
        {"a first reading down only says where things start", {false}, {}},
        {"a first reading up only says where things start", {true}, {}},
        {"down that holds", {true, false}, {false}},
        {"up after starting down", {false, true}, {true}},
        {"down and back up", {true, false, true}, {}},
        {"flapping that ends down", {true, false, true, false}, {false}},
        {"flapping that ends up", {true, false, true, false, true}, {}},
        {"the known state again", {true, true}, {}},
        {"the new state repeated", {true, false, false}, {false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        auto source = std::make_unique<CFakeNetworkStateSource>();
        // The watch takes over the source, so a reference is kept beforehand to feed it readings.
        // It is valid only while the watch lives.
        CFakeNetworkStateSource& fake = *source;
        // Declared before the watch, whose callback writes to it, so it is destroyed after the
        // watch.
        std::vector<bool> handed;
        CNetworkWatch watch(std::move(source), [&handed](bool up) { handed.push_back(up); }, kSettle);
        ASSERT_TRUE(watch.Start());
        for (const bool reading : c.Readings)
            fake.Report(reading);
        EXPECT_TRUE(handed.empty()); // nothing before the interval
        // Waits until the expected number has arrived; the pause after it then catches any extra
        // call. For rows that expect nothing, that pause is the whole test.
        if (!c.Handed.empty()) {
            ASSERT_TRUE(PumpUntil([&] { return handed.size() >= c.Handed.size(); }));
        }
        PumpFor(kSettle * 4);
        EXPECT_EQ(handed, c.Handed);
    }
}

// A later change is measured against the state last handed on, not against the first reading.
// Waiting for the first change matters: without it the readings would be up, down, up inside one
// interval and cancel out.
TEST(NetworkWatchSettling, EachSettledChangeIsHandedOnOnce)
{
    auto source = std::make_unique<CFakeNetworkStateSource>();
    CFakeNetworkStateSource& fake = *source;
    std::vector<bool> handed;
    CNetworkWatch watch(std::move(source), [&handed](bool up) { handed.push_back(up); }, kSettle);
    ASSERT_TRUE(watch.Start());
    fake.Report(true);
    fake.Report(false);
    ASSERT_TRUE(PumpUntil([&] { return handed.size() == 1; }));
    fake.Report(true);
    ASSERT_TRUE(PumpUntil([&] { return handed.size() == 2; }));
    PumpFor(kSettle * 4);
    EXPECT_EQ(handed, (std::vector<bool>{false, true}));
}

TEST(NetworkWatchSettling, StopDropsAChangeStillSettlingAndStopsTheSource)
{
    auto source = std::make_unique<CFakeNetworkStateSource>();
    CFakeNetworkStateSource& fake = *source;
    int handed = 0;
    CNetworkWatch watch(std::move(source), [&handed](bool) { ++handed; }, kSettle);
    ASSERT_TRUE(watch.Start());
    fake.Report(true);
    fake.Report(false);
    watch.Stop();
    EXPECT_EQ(fake.m_StopCalls, 1);
    // After Stop the source has no listener, which Report shows by returning false.
    EXPECT_FALSE(fake.Report(true));
    PumpFor(kSettle * 4);
    EXPECT_EQ(handed, 0);
}

// A status window that answers "Available" as the main window does for a detached account: it
// asks its session to log in.
class CMainWindowStandIn : public CSessionWindow
{
public:
    // Listens for the "Available" command only and answers as a user going online would. The
    // connect event is queued, so logging in starts from the event loop and not inside this
    // handler.
    CMainWindowStandIn()
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            if (event.GetId() != CServerSession::ID_MENU_AVAILABLE)
                return;
            ++m_AskedOnline;
            if (m_Session)
                m_Session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        });
    }
    int m_AskedOnline = 0;
};

class NetworkWatchTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        InstallNetworkStateHandler();
    }
    // Undoes SetUp in reverse: the watch stops first and its handler is removed next, so no
    // network change can reach a session while the base fixture takes it down.
    void TearDown() override
    {
        StopNetworkWatch();
        SetNetworkStateChangeHandler({});
        SessionFixture::TearDown();
    }
};

} // namespace

// Two sessions are detached when the network returns, one by the loss and one by choice. Only the
// first may be logged in again.
TEST_F(NetworkWatchTest, DownDetachesAndUpLogsInAgainAtOnce)
{
    CMainWindowStandIn aliceWindow;
    CMainWindowStandIn bobWindow;
    CServerSession* alice = MakeSession("Alice", "wonderland", aliceWindow);
    CServerSession* bob = MakeSession("bob", "builder", bobWindow);
    ASSERT_TRUE(Login(alice, aliceWindow));
    ASSERT_TRUE(Login(bob, bobWindow));
    ASSERT_EQ(aliceWindow.Count(EVT_LOGGED_IN), 1);
    // bob chose to leave the server.
    bob->Detach();

    auto source = std::make_unique<CFakeNetworkStateSource>();
    CFakeNetworkStateSource& fake = *source;
    ASSERT_TRUE(StartNetworkWatch(std::move(source), kSettle));
    // The first reading only sets the starting state; without it the following "down" would be
    // taken as the start and nobody would be detached.
    fake.Report(true);
    fake.Report(false);
    ASSERT_TRUE(PumpUntil([&] { return alice->GetClientCore()->IsDetached(); }));
    // This mark separates a lost network from a chosen detach, and so tells alice from bob.
    EXPECT_TRUE(alice->GetClientCore()->IsDetachedByNetworkLoss());
    EXPECT_TRUE(alice->IsReconnectTimerRunning());

    fake.Report(true);
    // The first login counted once, so a count of 2 means that alice logged in again.
    ASSERT_TRUE(PumpUntil([&] { return aliceWindow.Count(EVT_LOGGED_IN) == 2; }));
    EXPECT_FALSE(alice->GetClientCore()->IsDetached());
    EXPECT_EQ(aliceWindow.m_AskedOnline, 1);
    // Gives a wrong request to bob's window time to arrive before checking that there was none.
    PumpFor(kSettle * 4);
    EXPECT_EQ(bobWindow.m_AskedOnline, 0);
    EXPECT_TRUE(bob->GetClientCore()->IsDetached());
}
