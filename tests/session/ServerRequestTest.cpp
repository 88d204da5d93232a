/*
 * Runs client requests over loopback sockets against a scripted server and checks what both sides
 * see. A test typically gives the server a script for a request code, starts a request that
 * reports to the recording receiver, and pumps the event loop until the expected result shows. The
 * receiver's m_OnEvent hook lets a test read, write or close from inside the socket event. The
 * fixture ends each test by closing what is left and requiring that no request stays open.
 */
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "support/EventPump.h"
#include "support/TestServer.h"
#include "tests/session/RequestReceiver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using TestSupport::CTestServer;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;

// Binds to port 0 so that the system picks a free port, reads its number back and closes the
// socket. Nothing listens there afterwards, so a connection is refused as long as no other process
// takes the port in between. It stands outside the unnamed namespace because the session tests
// call it too.
unsigned short UnusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
    socklen_t length = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    ::close(fd);
    return ntohs(where.sin_port);
}

namespace {

class ServerRequestTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Server.Start()); }
    void TearDown() override
    {
        // Server and receiver are still alive here, as members are destroyed only after TearDown.
        // The short pump lets waiting events run before the count, so a request left over is
        // reported in the test that left it.
        CloseRequestsForReceiver(&m_Receiver);
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(CountOpenRequests(), 0);
    }

    // Nobody here deletes the request: it ends when it is closed, or by itself when it is lost.
    // Use the returned pointer only before the next pump, for instance to set a time-out. The
    // check is an EXPECT because ASSERT works only in functions that return void.
    CServerRequest* Start(const CRequestHeader& header, wxEvtHandler* receiver = nullptr)
    {
        auto* request = new CServerRequest(header, 0, 0);
        EXPECT_TRUE(request->Connect(LoopbackAddress(m_Server.GetPort()), receiver ? receiver : &m_Receiver));
        return request;
    }

    CTestServer m_Server;
    CRecordingReceiver m_Receiver;
};

TEST_F(ServerRequestTest, HeaderReachesTheServerFieldForField)
{
    struct Case
    {
        CRequestHeader Header;
    };
    const Case kCases[] = {
        {{REQ_LOGIN, 0, 0, 0, 0}},                 // a user who never logged in here: user id 0
        {{REQ_USER_LOOKUP, 4711, 99, 7, 0}},       // network number 7 at offset 12
        {{REQ_CONTACT_GROUPS_GET, -1, -1, 0, 0xAB}}, // negative values and the flag byte
    };
    for (const Case& c : kCases) {
        m_Server.SetRequestScript(c.Header.m_Code, RequestScript::Closing());
        Start(c.Header);
    }
    ASSERT_TRUE(PumpUntil([&] { return m_Server.GetHeaders().size() == std::size(kCases); }));
    const auto headers = m_Server.GetHeaders();
    // The requests run side by side and may reach the server in any order, so each header is
    // looked up by its code. The codes in the table must therefore differ.
    for (const Case& c : kCases) {
        bool found = false;
        for (const auto& seen : headers) {
            if (seen.Code != c.Header.m_Code)
                continue;
            found = true;
            EXPECT_EQ(seen.UserId, c.Header.m_UserId);
            EXPECT_EQ(seen.Argument, c.Header.m_Argument);
            EXPECT_EQ(seen.Network, c.Header.m_Network);
            EXPECT_EQ(seen.Flag, c.Header.m_Flag);
            EXPECT_EQ(seen.Padding, (std::array<uint8_t, 3>{0, 0, 0}));
        }
        EXPECT_TRUE(found) << c.Header.m_Code;
    }
}

TEST_F(ServerRequestTest, OneReceiverTellsTwoRequestsApartByCode)
{
    m_Server.SetRequestScript(REQ_INVISIBLE_ON, RequestScript::Replying({0, 0, 0, 0}, 60));
    m_Server.SetRequestScript(REQ_SET_AWAY, RequestScript::Replying({3, 0, 0, 0}));
    std::map<int, int> statusByCode;
    m_Receiver.m_OnEvent = [&](CServerRequest& request, wxSocketNotify kind) {
        // Input of fewer than four bytes is left for a later event. A lost event goes on to
        // ReadStatus, so a failed request shows up as a wrong status instead of a missing one.
        if (kind == wxSOCKET_CONNECTION || (kind == wxSOCKET_INPUT && request.GetAvailable() < 4))
            return;
        statusByCode[request.GetContext().m_Code] = request.ReadStatus(false, false, 0);
        request.Close();
    };
    Start({REQ_INVISIBLE_ON, 1, 0, 0, 0});
    Start({REQ_SET_AWAY, 1, 0, 0, 0});
    ASSERT_TRUE(PumpUntil([&] { return statusByCode.size() == 2; }));
    EXPECT_EQ(statusByCode[REQ_INVISIBLE_ON], 0);
    EXPECT_EQ(statusByCode[REQ_SET_AWAY], 3);
}

// The status picks the flag that counts: 0 looks at AckOnSuccess, anything else at AckOnFailure.
// The acknowledgement is the number 1 in AckLength bytes, low byte first, so the last case, status
// 5 with a length of 2, gives 1, 0.
TEST_F(ServerRequestTest, ReadStatusPresetsSixAndAcknowledgesAsAsked)
{
    struct Case
    {
        std::vector<uint8_t> Reply;
        bool ServerShutsDown; // else the request times out
        bool AckOnSuccess;
        bool AckOnFailure;
        size_t AckLength;
        int32_t Status;
        std::vector<uint8_t> Acknowledgement;
    };
    const Case kCases[] = {
        {{}, false, false, true, 4, 6, {1, 0, 0, 0}}, // nothing came: 6, still acknowledged
        {{}, true, false, true, 4, 6, {}},            // the server closed: nothing can be written
        {{0, 0, 0, 0}, true, true, false, 1, 0, {1}},
        {{3, 0, 0, 0}, true, false, false, 4, 3, {}},
        {{5, 0, 0, 0}, true, true, true, 2, 5, {1, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "status " << c.Status);
        m_Server.SetRequestScript(REQ_PASSWORD_CHANGE, RequestScript::Collecting(c.Reply, c.ServerShutsDown));
        int32_t status = -1;
        bool open = false;
        m_Receiver.m_OnEvent = [&](CServerRequest& request, wxSocketNotify kind) {
            if (kind == wxSOCKET_CONNECTION || (kind == wxSOCKET_INPUT && request.GetAvailable() < 4))
                return;
            status = request.ReadStatus(c.AckOnSuccess, c.AckOnFailure, c.AckLength);
            // Taken before the Close below, because it records what ReadStatus did by itself: a
            // status of 0 leaves the request open, any other closes it.
            open = !request.IsClosed();
            request.Close();
        };
        // The server keeps the bodies of earlier cases under the same code, so a new one is
        // noticed by the growing count and back() is then the one of this case.
        const size_t before = m_Server.GetBodies(REQ_PASSWORD_CHANGE).size();
        CServerRequest* request = Start({REQ_PASSWORD_CHANGE, 1, 0, 0, 0});
        // Only the request the server leaves unanswered needs its time-out: a short one there, the
        // program's own for the answers of a busy machine.
        if (!c.ServerShutsDown)
            request->SetTimeout(std::chrono::milliseconds(500));
        ASSERT_TRUE(PumpUntil([&] { return m_Server.GetBodies(REQ_PASSWORD_CHANGE).size() > before; }));
        EXPECT_EQ(status, c.Status);
        EXPECT_EQ(open, c.Status == 0);
        EXPECT_EQ(m_Server.GetBodies(REQ_PASSWORD_CHANGE).back(), c.Acknowledgement);
    }
}

TEST_F(ServerRequestTest, RefusedPortIsALostEvent)
{
    auto* request = new CServerRequest({REQ_HEARTBEAT, 1, 0, 0, 0}, 0, 0);
    // Start would connect to the fixture's server, so this request is made by hand. Connect still
    // returns true; the refusal comes later, as an event.
    ASSERT_TRUE(request->Connect(LoopbackAddress(UnusedLoopbackPort()), &m_Receiver));
    ASSERT_TRUE(PumpUntil([&] { return m_Receiver.Count(wxSOCKET_LOST) == 1; }));
    EXPECT_EQ(m_Receiver.Count(wxSOCKET_CONNECTION), 0);
    // The receiver did not close it: a lost request ends itself.
    EXPECT_EQ(CountOpenRequests(), 0);
}

TEST_F(ServerRequestTest, SilentServerTimesOutAsLost)
{
    m_Server.SetRequestScript(REQ_OFFLINE_EMAIL_GET, RequestScript::Silent());
    bool timedOut = false;
    m_Receiver.m_OnEvent = [&](CServerRequest& request, wxSocketNotify kind) {
        if (kind == wxSOCKET_LOST)
            timedOut = request.HasTimedOut();
    };
    CServerRequest* request = Start({REQ_OFFLINE_EMAIL_GET, 1, 0, 0, 0});
    request->SetTimeout(std::chrono::milliseconds(500));
    ASSERT_TRUE(PumpUntil([&] { return m_Receiver.Count(wxSOCKET_LOST) == 1; }));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(m_Receiver.Count(wxSOCKET_CONNECTION), 1);
    EXPECT_EQ(CountOpenRequests(), 0);
}

TEST_F(ServerRequestTest, DestroyedReceiverGetsNothingAndTheRequestEnds)
{
    // A receiver that does not close its requests when it dies.
    struct Careless : wxEvtHandler
    {
        // Points to a counter outside the handler, so that the events can still be read after the
        // handler is destroyed.
        int* Events;
        explicit Careless(int* events) : Events(events)
        {
            Bind(wxEVT_SOCKET, [this](wxSocketEvent&) { ++*Events; }, ID_SOCKET_REQUEST);
        }
    };
    int events = 0;
    m_Server.SetRequestScript(REQ_LAST_ONLINE, RequestScript::Replying(std::vector<uint8_t>(72, 1), 150));
    auto receiver = std::make_unique<Careless>(&events);
    Start({REQ_LAST_ONLINE, 1, 0, 0, 0}, receiver.get());
    ASSERT_TRUE(PumpUntil([&] { return events == 1; })); // the connection
    receiver.reset();
    ASSERT_TRUE(PumpUntil([&] { return CountOpenRequests() == 0; }));
    EXPECT_EQ(events, 1);
}

TEST_F(ServerRequestTest, ReceiverClosesItsRequestsWhenItDies)
{
    m_Server.SetRequestScript(REQ_LAST_ONLINE, RequestScript::Silent());
    auto receiver = std::make_unique<CRecordingReceiver>();
    Start({REQ_LAST_ONLINE, 1, 0, 0, 0}, receiver.get());
    Start({REQ_LAST_ONLINE, 1, 0, 0, 0}, receiver.get());
    ASSERT_TRUE(PumpUntil([&] { return receiver->Count(wxSOCKET_CONNECTION) == 2; }));
    EXPECT_EQ(CountOpenRequests(receiver.get()), 2);
    // No pump follows: the destructor itself must close both requests, or the count would not be 0
    // right away.
    receiver.reset();
    EXPECT_EQ(CountOpenRequests(), 0);
}

TEST_F(ServerRequestTest, RecordsAreReadOnlyWhenWhole)
{
    std::vector<uint8_t> record(72);
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<uint8_t>(i);
    m_Server.SetRequestScript(REQ_USER_LOOKUP, RequestScript::Replying(record, 0, 4));
    std::optional<std::vector<uint8_t>> read;
    int partialReads = 0;
    m_Receiver.m_OnEvent = [&](CServerRequest& request, wxSocketNotify kind) {
        if (kind == wxSOCKET_CONNECTION) {
            const uint8_t body[4] = {9, 8, 7, 6};
            request.Write(body, sizeof body);
        } else if (kind == wxSOCKET_INPUT) {
            // Gives nothing until all 72 bytes are there, so an early input event ends without a
            // result and a later one tries again. The request is closed only once the whole record
            // has been taken.
            if (auto whole = request.ReadRecord(72)) {
                read = whole;
                request.Close();
            } else {
                ++partialReads;
            }
        }
    };
    Start({REQ_USER_LOOKUP, 1, 5, 0, 0});
    ASSERT_TRUE(PumpUntil([&] { return read.has_value(); }));
    EXPECT_EQ(*read, record);
    EXPECT_EQ(m_Server.GetBodies(REQ_USER_LOOKUP).at(0), (std::vector<uint8_t>{9, 8, 7, 6}));
}

} // namespace
