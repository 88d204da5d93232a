// The listener's ports and the router mappings through a fake gateway.
#include "core/PeerSocket.h"
#include "peer/DirectConnectionServices.h"
#include "peer/DirectListener.h"
#include "peer/PortMapping.h"
#include "support/EventPump.h"
#include "support/FakePortMappingGateway.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <mutex>

using TestSupport::CFakePortMappingGateway;
using TestSupport::GatewayLog;
using TestSupport::PumpUntil;

namespace {

// Found, Tcp and Udp script the fake gateway's answers; Lines and Removed are the event-log texts
// and the protocols unmapped afterwards, both compared in order.
struct MappingCase
{
    const char* Name;
    bool Found, Tcp, Udp;
    std::vector<std::string> Lines;
    std::vector<std::string> Removed;
};

// Only a mapping that was made is removed again: with UDP refused, Removed holds TCP alone.
// Without a router the Tcp and Udp answers play no part, and a single line is reported.
const MappingCase kMappingCases[] = {
    {"both", true, true, true, {"UPnP: TCP and UDP successfully configured on the router"}, {"TCP", "UDP"}},
    {"no router", false, true, true, {"UPnP: Could not locate the Internet Gateway Device, or no UPnP router found"}, {}},
    {"UDP refused", true, true, false, {"UPnP: Could not add UDP forwarding rule to router"}, {"TCP"}},
    {"both refused",
     true,
     false,
     false,
     {"UPnP: Could not add TCP forwarding rule to router", "UPnP: Could not add UDP forwarding rule to router"},
     {}},
};

class DirectConnectionListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null account is recorded as EveryWindow, the form the router messages are expected to
        // take.
        GetDirectConnectionServices().m_EventLog = [this](CClientCore* account, CContact*, const wxString& text,
                                                          const wxString& detail) {
            m_Lines.push_back({account == nullptr, text.utf8_string(), detail.utf8_string()});
        };
        GetDirectConnectionServices().m_Trace = [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_TraceLock);
            m_Traces.push_back(text);
        };
    }
    // The callbacks capture the fixture, so they must be gone before it is destroyed.
    void TearDown() override { GetDirectConnectionServices() = CDirectConnectionServices(); }

    struct Line
    {
        bool EveryWindow;
        std::string Text;
        std::string Detail;
    };
    std::vector<Line> m_Lines;
    std::mutex m_TraceLock;
    std::vector<std::string> m_Traces;
};

} // namespace

TEST_F(DirectConnectionListenerTest, RouterMappingsAreReportedAndRemovedWithTheListener)
{
    for (const MappingCase& test : kMappingCases) {
        SCOPED_TRACE(test.Name);
        GatewayLog log;
        // The factory refers to this pass's log and test, so it is replaced in every pass before
        // the mapper starts.
        GetDirectConnectionServices().m_MakePortMappingGateway = [&] {
            return std::make_unique<CFakePortMappingGateway>(log, test.Found, test.Tcp, test.Udp);
        };
        m_Lines.clear();
        CPortMappingRequest request;
        request.InternalClient = "127.0.0.7";
        CPortMapper::Get().Start(request);
        // Waiting has two stages: the mapper finishes its work first, then its log lines arrive
        // through the event loop.
        ASSERT_TRUE(CPortMapper::Get().WaitUntilIdle(std::chrono::seconds(30)));
        ASSERT_TRUE(PumpUntil([&] { return m_Lines.size() >= test.Lines.size(); }));
        // The wait above already ends at the expected number of lines; this extra time lets a
        // surplus one arrive and fail the exact count below.
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        ASSERT_EQ(m_Lines.size(), test.Lines.size());
        for (std::size_t index = 0; index < test.Lines.size(); ++index) {
            EXPECT_EQ(m_Lines[index].Text, test.Lines[index]);
            EXPECT_EQ(m_Lines[index].Detail, "127.0.0.7");
            EXPECT_TRUE(m_Lines[index].EveryWindow);
        }
        // Both conditions are needed: the "no router" case has Tcp set, yet nothing can have been
        // mapped.
        EXPECT_EQ(CPortMapper::Get().IsMapped("TCP"), test.Found && test.Tcp);
        {
            CDirectListenerSettings settings;
            settings.Address = ParsePeerAddress("127.0.0.7").value_or(0);
            settings.Port = 0;
            // Built only to be destroyed at the end of the block, since it is the listener's end
            // that removes the mappings.
            CDirectListener listener(settings);
        }
        // The removal is the mapper's work too, so the log is read only once the mapper is idle
        // again.
        ASSERT_TRUE(CPortMapper::Get().WaitUntilIdle(std::chrono::seconds(30)));
        std::lock_guard<std::mutex> lock(log.Lock);
        EXPECT_EQ(log.Removed, test.Removed);
        // The "both refused" case also expects an entry, so Clients holds the requests made and
        // not the successful ones.
        if (test.Found) {
            ASSERT_FALSE(log.Clients.empty());
            EXPECT_EQ(log.Clients[0], "127.0.0.7 Talvera 4137");
        }
        EXPECT_FALSE(CPortMapper::Get().IsMapped("TCP"));
    }
}

TEST_F(DirectConnectionListenerTest, BusyPortIsOnlyTraced)
{
    const std::uint32_t address = ParsePeerAddress("127.0.0.8").value_or(0);
    CPeerListenSocket taken;
    // The system picks the port, and this socket holds it until after the listener is gone, so the
    // listener is certain to find it in use.
    ASSERT_TRUE(taken.Listen(address, 0, false));
    CDirectListenerSettings settings;
    settings.Address = address;
    settings.Port = taken.GetPort();
    CDirectListener listener(settings);
    EXPECT_FALSE(listener.IsListening());
    std::lock_guard<std::mutex> lock(m_TraceLock);
    // The failure does not throw; it shows in IsListening and in this trace, whose trailing
    // newlines are part of the match.
    EXPECT_NE(std::find(m_Traces.begin(), m_Traces.end(), "Could not listen on client port !\n\n"), m_Traces.end());
    EXPECT_TRUE(m_Lines.empty());
}

TEST_F(DirectConnectionListenerTest, PunchPortChosenBySystemIsAnnouncedAndClearedWithTheListener)
{
    {
        CDirectListenerSettings settings;
        settings.Address = ParsePeerAddress("127.0.0.9").value_or(0);
        settings.Port = 0;
        settings.UsePunchPort = true;
        // Zero asks the system for the punch port as well, so the real number is known only from
        // the listener.
        settings.PunchPort = 0;
        CDirectListener listener(settings);
        ASSERT_TRUE(listener.IsListening());
        EXPECT_NE(listener.GetPunchPort(), 0);
        EXPECT_NE(listener.GetPunchPort(), listener.GetPort());
        EXPECT_EQ(GetLocalPunchPort(), listener.GetPunchPort());
        // Declared after the listener, so the lock is released before the listener's destructor
        // runs; a trace from there would otherwise wait for it forever.
        std::lock_guard<std::mutex> lock(m_TraceLock);
        EXPECT_NE(std::find(m_Traces.begin(), m_Traces.end(),
                            "Local punch port is: " + std::to_string(listener.GetPunchPort())),
                  m_Traces.end());
        // An outgoing socket may share the punch port (the punch opening binds it).
        PeerConnectOptions options;
        options.LocalAddress = settings.Address;
        options.LocalPort = listener.GetPunchPort();
        // The listener already holds this port, so the outgoing socket can bind it only if both
        // allow reuse. The connection goes to the listener's ordinary port.
        options.ReusePort = true;
        const int descriptor = ConnectPeerSocket({settings.Address, listener.GetPort()}, options, nullptr);
        EXPECT_GE(descriptor, 0);
        ClosePeerSocket(descriptor);
    }
    // The announced port is process-wide, so a value left behind would outlive the listener that
    // owned it.
    EXPECT_EQ(GetLocalPunchPort(), 0);
}

TEST(DirectConnectionSockets, BothEndsSendSmallWritesAtOnce)
{
    // Every block and acknowledgement is a small write that the other side waits for: Nagle's
    // algorithm would hold each back for the previous one's delayed acknowledgement.
    const std::uint32_t address = ParsePeerAddress("127.0.0.2").value_or(0);
    CPeerListenSocket listening;
    ASSERT_TRUE(listening.Listen(address, 0, false));
    PeerConnectOptions options;
    // Connecting before accepting works in one thread because the kernel completes the handshake
    // for a listening socket.
    const int connected = ConnectPeerSocket({address, listening.GetPort()}, options, nullptr);
    ASSERT_GE(connected, 0);
    pollfd waiting{listening.GetDescriptor(), POLLIN, 0};
    // Limits the wait to five seconds, so a connection that never arrives fails the test instead
    // of hanging it in Accept.
    ASSERT_EQ(::poll(&waiting, 1, 5000), 1);
    const int accepted = listening.Accept();
    ASSERT_GE(accepted, 0);
    // TCP_NODELAY belongs to each socket separately, so setting it on the connecting end says
    // nothing about the accepted one.
    for (int descriptor : {connected, accepted}) {
        int noDelay = 0;
        socklen_t length = sizeof noDelay;
        ASSERT_EQ(::getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        // Starting from 0, only a value written by getsockopt can pass. Any non-zero value means
        // the option is on, so it is not compared with 1.
        EXPECT_NE(noDelay, 0);
    }
    ClosePeerSocket(connected);
    ClosePeerSocket(accepted);
}

