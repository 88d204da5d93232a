// The session controller apart from the login: the registry, sending to contacts, the queries on
// direct connections, detaching, reconnecting, logging off and the login thread.
#include "core/XmlMessage.h"
#include "session/LoginThread.h"
#include "session/RequestCodes.h"
#include "tests/session/RequestReceiver.h"
#include "tests/session/SessionFixture.h"

#include <thread>

using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// Counts destructions in a static member, so a test can tell that a message was freed after
// ownership has passed to a session or connection. A test that reads the count sets it to 0 first.
struct CCountedMessage : CXmlMessage
{
    static int Freed;
    CCountedMessage() : CXmlMessage("ConvMsg") {}
    ~CCountedMessage() override { ++Freed; }
};
int CCountedMessage::Freed = 0;

// Lives in the fixture, outside the fake connections that refer to it, because the session frees
// those and the counts must still be readable afterwards. The fakes of a test share one state: the
// answers hold for each of them, and the counters add up over them.
struct CConnectionState
{
    bool Connected = false;
    bool Secure = false;
    int KeyStatus = 0;
    bool Failed = false;
    // The answer of Shutdown. False means that the connection is still busy, which keeps a log-off
    // waiting.
    bool Finishes = true;
    int Sent = 0;
    int Drops = 0;
    int Aborts = 0;
    int Shutdowns = 0;
    // Rises in the constructor and falls in the destructor, so it is the number of fakes that
    // still exist.
    int Alive = 0;
};

// A peer connection without a network: it answers queries from the shared state and counts the
// calls made on it. Tests change the state while the session owns the connection, and the new
// answers apply at once.
class CFakeConnection : public CDirectConnectionBase
{
public:
    CFakeConnection(std::int32_t contactId, CConnectionState& state) : m_ContactId(contactId), m_State(state)
    {
        ++m_State.Alive;
    }
    ~CFakeConnection() override { --m_State.Alive; }
    std::int32_t GetContactId() const override { return m_ContactId; }
    // The message stays in the queue until the connection is destroyed, so a delivered message is
    // freed together with its connection and not before.
    bool Send(std::unique_ptr<CXmlMessage> message, bool) override
    {
        ++m_State.Sent;
        m_Queue.push_back(std::move(message));
        return true;
    }
    bool IsConnected() const override { return m_State.Connected; }
    bool IsSecure() const override { return m_State.Secure; }
    int GetKeyStatus() const override { return m_State.KeyStatus; }
    bool HasFailed() const override { return m_State.Failed; }
    void Drop() override { ++m_State.Drops; }
    void Abort() override { ++m_State.Aborts; }
    bool Shutdown() override
    {
        ++m_State.Shutdowns;
        return m_State.Finishes;
    }
    // Moves nothing: messages queued in another fake stay there and are freed with it.
    bool TakeOverQueue(CDirectConnectionBase&) override { return true; }

private:
    std::int32_t m_ContactId;
    CConnectionState& m_State;
    std::vector<std::unique_ptr<CXmlMessage>> m_Queue;
};

class ServerSessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // Set after the base set-up, so that sessions get fakes instead of real connections. The
        // fake takes the contact's user id, by which FindConnection looks it up, and m_Created
        // counts how many were made.
        GetSessionServices().m_CreateDirectConnection = [this](CClientCore&, const ContactPtr& contact,
                                                               CServerSession&, int mode) {
            EXPECT_EQ(mode, 1);
            ++m_Created;
            return std::make_unique<CFakeConnection>(contact->GetUserId(), m_Connection);
        };
    }

    // A registered session without a login: user id 101, contacts 7 (Carol) and 5 (the system).
    CServerSession* MakeRegistered(CStatusRecorder& status, bool detached = false)
    {
        CLoginParameters parameters;
        parameters.m_Username = "alice";
        parameters.m_Password = "wonderland";
        parameters.m_Detached = detached;
        parameters.m_ServerHost = "login.test";
        // Entered in m_Sessions right away, as the tests hold only a plain pointer. A test that
        // needs the session gone earlier calls Forget.
        auto* session = new CServerSession(parameters, &status, m_Environment);
        m_Sessions.push_back(session);
        CClientCore* account = session->GetClientCore();
        // Set before RegisterSession, because the registry finds a session by its account's user
        // id: a case below changes the id to 4711 and the session is no longer found.
        account->SetUserId(101);
        auto& list = account->GetContactList();
        list.AddContact("carol", 7, "Friends", "Carol", false, 'D', 0, false, 'D', 'D', 0, 0);
        list.AddContact("system", SYSTEM_CONTACT_ID, "Friends", "System", false, 'D', 0, false, 'D', 'D', 0, 0);
        // The own account is on the list as well, since the query test asks about it like any
        // other contact.
        list.AddContact("alice", 101, "Friends", "Me", false, 'D', 0, false, 'D', 'D', 0, 0);
        RegisterSession(account, session);
        return session;
    }

    CConnectionState m_Connection;
    int m_Created = 0;
};

// Follows the ownership of the message on each path. A sent message lives in the connection, so
// the count is 0 after sending and 1 once the session is gone; a refused one must be freed at once
// and not a second time later.
TEST_F(ServerSessionTest, SendToContactDeliversOrFreesTheMessage)
{
    struct Case
    {
        const char* Name;
        std::function<void(CServerSession*, CClientCore*)> Prepare;
        std::int32_t ContactId;
        bool ById;
        bool Sent;
    };
    const Case kCases[] = {
        {"a contact on the list", nullptr, 7, false, true},
        {"a contact by user id", nullptr, 7, true, true},
        {"the system contact", nullptr, SYSTEM_CONTACT_ID, false, false},
        {"a user not on the list", nullptr, 8, true, false},
        {"a closing session",
         [](CServerSession* session, CClientCore*) {
             // ProcessEvent runs the handler before it returns, so the session is already closing
             // when the message is sent. A pending event would still be waiting at that point.
             session->ProcessEvent(*std::make_unique<wxCommandEvent>(EVT_SESSION_CLOSE));
         },
         7, false, false},
        {"an account without a registered session",
         [](CServerSession*, CClientCore* account) { account->SetUserId(4711); }, 7, false, false},
        {"no connection can be made",
         [](CServerSession*, CClientCore*) { GetSessionServices().m_CreateDirectConnection = nullptr; }, 7, false,
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CStatusRecorder status;
        CServerSession* session = MakeRegistered(status);
        CClientCore* account = session->GetClientCore();
        // Copied before Prepare runs, since one case clears the factory, and put back at the end
        // for the cases that follow.
        const auto factory = GetSessionServices().m_CreateDirectConnection;
        if (c.Prepare)
            c.Prepare(session, account);
        CCountedMessage::Freed = 0;
        // Clears Alive along with the other counts, which is right only because Forget has already
        // ended the previous case's session and its connection.
        m_Connection = CConnectionState();
        // User 8 is not on the list, and that case sends by id, so it does not use this result.
        const ContactPtr contact = account->GetContactList().FindContact(c.ContactId);
        if (c.ById)
            SendToContactById(account, c.ContactId, std::make_unique<CCountedMessage>());
        else
            SendToContact(account, contact, std::make_unique<CCountedMessage>());
        TestSupport::PumpFor(std::chrono::milliseconds(5));
        EXPECT_EQ(m_Connection.Sent, c.Sent ? 1 : 0);
        EXPECT_EQ(CCountedMessage::Freed, c.Sent ? 0 : 1);
        // Undoes the case that changed the id, so that the session can be found for unregistering
        // under the id it was registered with.
        account->SetUserId(101);
        UnregisterSession(account);
        Forget(session);
        EXPECT_EQ(CCountedMessage::Freed, 1); // the connection went with the session
        GetSessionServices().m_CreateDirectConnection = factory;
    }
}

TEST_F(ServerSessionTest, SendFromAWorkerThreadGoesThroughTheMainThread)
{
    CStatusRecorder status;
    CServerSession* session = MakeRegistered(status);
    CClientCore* account = session->GetClientCore();
    const ContactPtr carol = account->GetContactList().FindContact(7);
    std::thread worker([&] { SendToContact(account, carol, std::make_unique<CCountedMessage>()); });
    worker.join();
    // The worker has finished, but no event has been pumped yet, so nothing may have been sent.
    // The connection is made and used only when the main thread's loop takes up the message.
    EXPECT_EQ(m_Connection.Sent, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Connection.Sent == 1; }));
    EXPECT_EQ(m_Created, 1);
}

TEST_F(ServerSessionTest, QueriesOnOwnSystemAndOtherContacts)
{
    CStatusRecorder status;
    CServerSession* session = MakeRegistered(status);
    CClientCore* account = session->GetClientCore();
    auto& list = account->GetContactList();
    struct Case
    {
        std::int32_t ContactId;
        bool WithConnection;
        bool Connected, Secure;
        int KeyStatus;
        bool Unreachable;
    };
    // The fakes answer yes to everything, with key status 3. A false or 0 expected for a contact
    // with a connection therefore comes from the query itself, such as the own contact's Secure.
    m_Connection.Connected = m_Connection.Secure = m_Connection.Failed = true;
    m_Connection.KeyStatus = 3;
    // The order matters: an adopted connection stays with the session, so each contact's row
    // without one comes before its row with one. The own contact counts as connected even without
    // a connection, and the system contact is unreachable in both of its rows.
    const Case kCases[] = {
        {101, false, true, false, 0, false},
        {101, true, true, false, 0, true}, // the own contact's "unreachable" is any contact's
        {SYSTEM_CONTACT_ID, false, false, false, 0, true},
        {SYSTEM_CONTACT_ID, true, false, false, 0, true},
        {7, false, false, false, 0, false},
        {7, true, true, true, 3, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.ContactId << (c.WithConnection ? " with" : " without"));
        if (c.WithConnection)
            session->AdoptConnection(std::make_unique<CFakeConnection>(c.ContactId, m_Connection));
        const CContact* contact = list.FindContact(c.ContactId).get();
        EXPECT_EQ(IsPeerConnected(account, contact), c.Connected);
        EXPECT_EQ(IsPeerConnectionSecure(account, contact), c.Secure);
        EXPECT_EQ(GetPeerKeyStatus(account, contact), c.KeyStatus);
        EXPECT_EQ(IsPeerUnreachable(account, contact), c.Unreachable);
    }
    EXPECT_FALSE(IsPeerConnected(account, nullptr));
    EXPECT_FALSE(IsPeerUnreachable(account, nullptr));
    // Three connections are open by now and share the counters, so a count of 1 also shows that
    // the calls did not reach the other two.
    DropPeerConnection(account, list.FindContact(7).get());
    AbortPeerConnection(account, list.FindContact(7));
    EXPECT_EQ(m_Connection.Drops, 1);
    EXPECT_EQ(m_Connection.Aborts, 1);
}

TEST_F(ServerSessionTest, IncomingConnectionIsAdoptedUnlessClosing)
{
    CStatusRecorder status;
    CServerSession* session = MakeRegistered(status);
    int told = 0;
    // Adds up the ids, so 14 means that both connections of user 7 were reported. A report for
    // user 8 would make it 22.
    GetSessionServices().m_PeerConnected = [&](CClientCore&, std::int32_t id) { told += id; };
    PostPayloadEvent<CDirectConnectionBase>(session, EVT_PEER_CONNECTED,
                                            std::make_unique<CFakeConnection>(7, m_Connection));
    PostPayloadEvent<CDirectConnectionBase>(session, EVT_PEER_CONNECTED,
                                            std::make_unique<CFakeConnection>(7, m_Connection));
    ASSERT_TRUE(PumpUntil([&] { return told == 14; }));
    EXPECT_EQ(m_Connection.Alive, 1); // the second replaced the first
    EXPECT_NE(session->FindConnection(7), nullptr);

    session->ProcessEvent(*std::make_unique<wxCommandEvent>(EVT_SESSION_CLOSE));
    // A connection that arrives after the close is destroyed instead of kept. The one still alive
    // is that of user 7, which closing alone does not free.
    PostPayloadEvent<CDirectConnectionBase>(session, EVT_PEER_CONNECTED,
                                            std::make_unique<CFakeConnection>(8, m_Connection));
    TestSupport::PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(session->FindConnection(8), nullptr);
    EXPECT_EQ(m_Connection.Alive, 1);
    EXPECT_EQ(told, 14);
}

TEST_F(ServerSessionTest, LostServerDetachesAndRetries)
{
    CStatusRecorder status;
    CServerSession* session = MakeRegistered(status);
    session->SetTimeScale(0.0001); // 120 s between attempts become 12 ms
    // Holds for one detaching only: the first detached event carries 1, and the second loss below
    // carries 0.
    session->SetDetachedForOtherLogin(true);
    ReportServerFailure(session->GetClientCore(), true);
    EXPECT_TRUE(session->GetClientCore()->IsDetached());
    EXPECT_TRUE(session->IsReconnectTimerRunning());
    ASSERT_NE(FindPrompt("message"), nullptr);
    EXPECT_EQ(FindPrompt("message")->Title, "Server Connection Failed");
    EXPECT_EQ(FindPrompt("message")->Text, "Operation failed due to a communication lapse with the server.");
    ASSERT_TRUE(PumpUntil([&] { return session->GetReconnectAttempts() >= 2; }));
    // Each attempt sends the status window one menu command. No event is pumped between the two
    // reads, so the counts have to agree.
    EXPECT_EQ(status.Count(wxEVT_MENU), session->GetReconnectAttempts());
    EXPECT_TRUE(status.HasText("Connecting to server"));

    session->OnConnectionLost(false);
    TestSupport::PumpFor(std::chrono::milliseconds(5));
    std::vector<int> detached;
    for (const auto& seen : status.m_Seen)
        if (seen.Type == EVT_DETACHED)
            detached.push_back(seen.Value);
    EXPECT_EQ(detached, (std::vector<int>{1, 0})); // "for other login" only once
}

TEST_F(ServerSessionTest, GivingUpAfterMaxAttemptsRetriesHourly)
{
    CServerRequest::SetDefaultTimeout(std::chrono::milliseconds(200));
    // Nothing listens on this port, so the login is refused instead of reaching the test server.
    SetLoginServerPortOverride(UnusedLoopbackPort());
    CStatusRecorder status;
    CLoginParameters parameters;
    parameters.m_Username = "alice";
    parameters.m_Password = "wonderland";
    parameters.m_ServerHost = "login.test";
    // With one attempt allowed, a single failed login uses up the limit.
    parameters.m_MaxAttempts = 1;
    auto* session = new CServerSession(parameters, &status, m_Environment);
    m_Sessions.push_back(session);
    session->SetTimeScale(0.0001);
    session->OnConnectionLost(false);
    // One reconnect tick (main window's "Detached" command), then the login that fails.
    ASSERT_TRUE(PumpUntil([&] { return session->GetReconnectAttempts() == 1; }));
    // There is no main window here to answer the reconnect command, so the test posts the connect
    // event in its place.
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_CONNECT_GAVE_UP) == 1; }));
    // Giving up must not stop the timer, or the session would never try again by itself.
    EXPECT_TRUE(session->IsReconnectTimerRunning());
}

// Logs in through the test server instead of using MakeRegistered, because the log-off request
// matters here. Only the attached session sends it; both rounds show the same status texts and end
// in the same state.
TEST_F(ServerSessionTest, LoggingOffAttachedAndDetached)
{
    m_Server.SetRequestScript(REQ_LOG_OFF, RequestScript::Closing());
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "attached");
        CStatusRecorder status;
        CServerSession* session = MakeSession("alice", "wonderland", status);
        session->SetTimeScale(0.001);
        ASSERT_TRUE(Login(session, status));
        ASSERT_EQ(status.Count(EVT_LOGGED_IN), 1);
        if (detached)
            session->Detach();
        // The server's headers add up over both rounds, so each compares with its own starting
        // count: attached adds one, detached none.
        const int logOffs = m_Server.CountHeaders(REQ_LOG_OFF);
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
        ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_SESSION_LOGGED_OFF) == 1; }));
        // The header may reach the server a little after the session has reported the log-off, so
        // the attached round waits for it.
        if (!detached)
            EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == logOffs + 1; }));
        else
            EXPECT_EQ(m_Server.CountHeaders(REQ_LOG_OFF), logOffs);
        EXPECT_TRUE(status.HasText("Closing connections...45"));
        EXPECT_TRUE(status.HasText("Logging off of server"));
        EXPECT_EQ(session->GetClientCore()->GetPresenceState(), CClientCore::PRESENCE_LOGGED_OFF);
        EXPECT_TRUE(session->IsClosing());
        EXPECT_FALSE(session->GetHeartbeat().IsRunning());
        // Comes before Forget, which ends the session that the account is taken from. Both must
        // happen within the round, because the session points to the status recorder on this
        // round's stack.
        UnregisterSession(session->GetClientCore());
        Forget(session);
    }
}

TEST_F(ServerSessionTest, LogOffGivesUpOnAConnectionThatNeverFinishes)
{
    CStatusRecorder status;
    // Detached, so the log-off has no request to send and the test depends on the waiting for
    // connections alone.
    CServerSession* session = MakeRegistered(status, true);
    session->SetTimeScale(0.001);
    // Shutdown now keeps answering that it is not done, so only the countdown can end the wait.
    m_Connection.Finishes = false;
    session->AdoptConnection(std::make_unique<CFakeConnection>(7, m_Connection));
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_SESSION_LOGGED_OFF) == 1; }));
    // Still running, so still owned: only the session's end shuts it down and frees it.
    EXPECT_EQ(m_Connection.Alive, 1);
    EXPECT_EQ(m_Connection.Shutdowns, 46); // 45 ticks of waiting, then once more with the count run out
    EXPECT_TRUE(status.HasText("Closing connections...0"));
    UnregisterSession(session->GetClientCore());
    Forget(session);
    EXPECT_EQ(m_Connection.Alive, 0);
}

TEST_F(ServerSessionTest, LoginThreadHandsOverASessionMadeOnTheMainThread)
{
    // Plays the login window: it accepts either result of the thread and notes which one came.
    // Type is set before Session, so once the pump sees a session the type belongs to it.
    struct Window : wxEvtHandler
    {
        std::unique_ptr<CServerSession> Session;
        wxEventType Type = wxEVT_NULL;
        bool MadeOnMainThread = false;
        Window()
        {
            for (auto type : {EVT_LOGIN_CONNECT, EVT_LOGIN_DETACHED})
                Bind(type, [this](CSessionEvent& event) {
                    Type = event.GetEventType();
                    // Takes the session out of the event, so from here on it lives as long as this
                    // window.
                    Session = event.TakePayload<CServerSession>();
                });
        }
    };
    struct Case
    {
        bool Connect;
        bool Detached;
        bool Resolves;
    };
    // Connect chooses the event type and Detached is passed on to the account. In the last row the
    // name lookup fails, which must still produce a session.
    const Case kCases[] = {{false, true, true}, {true, false, true}, {true, false, false}};
    for (const Case& c : kCases) {
        Window window;
        CLoginParameters parameters;
        parameters.m_Username = "alice";
        parameters.m_Detached = c.Detached;
        parameters.m_ServerHost = "login.test";
        CClientCoreEnvironment environment = m_Environment;
        bool resolvedOnMainThread = false;
        environment.m_Resolve = [&](const std::string&, wxIPV4address& address) {
            // The hook runs wherever the session's address is looked up, so asking here shows
            // whether that happened on the main thread and not on the login thread.
            resolvedOnMainThread = wxIsMainThread();
            return c.Resolves && address.Hostname("127.0.0.1");
        };
        ASSERT_TRUE(CLoginThread::Start(&window, parameters, c.Connect, environment));
        // Start returns before the result is there; the session comes as an event, which the
        // window gets only while the loop is pumped.
        ASSERT_TRUE(PumpUntil([&] { return window.Session != nullptr; }));
        EXPECT_EQ(window.Type, c.Connect ? EVT_LOGIN_CONNECT : EVT_LOGIN_DETACHED);
        EXPECT_EQ(window.Session->GetClientCore()->IsDetached(), c.Detached);
        EXPECT_EQ(window.Session->GetClientCore()->IsServerResolved(), c.Resolves);
        EXPECT_TRUE(resolvedOnMainThread);
        if (!c.Resolves) {
            // The session exists, and its first request fails.
            CStatusRecorder status;
            // The session came without a status recorder, so one is set before the connect event
            // is posted; otherwise the failure would not be recorded.
            window.Session->SetStatusWindow(&status);
            window.Session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
            ASSERT_TRUE(PumpUntil([&] { return status.Ended(); }));
            EXPECT_EQ(status.Last(EVT_CONNECT_FAILED)->Value, 1);
            EXPECT_TRUE(status.HasText("Could not connect to server"));
        }
    }
}

TEST_F(ServerSessionTest, LoginThreadResolvesOnItsOwn)
{
    EXPECT_EQ(ResolveIPv4("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveIPv4(""), "");
    struct Window : wxEvtHandler
    {
        std::unique_ptr<CServerSession> Session;
        Window()
        {
            Bind(EVT_LOGIN_CONNECT, [this](CSessionEvent& event) { Session = event.TakePayload<CServerSession>(); });
        }
    } window;
    CLoginParameters parameters;
    parameters.m_Username = "alice";
    parameters.m_ServerHost = "localhost";
    CClientCoreEnvironment environment = m_Environment;
    // Without the hook the login thread looks the name up itself, so this test needs a machine on
    // which localhost leads to 127.0.0.1.
    environment.m_Resolve = nullptr;
    ASSERT_TRUE(CLoginThread::Start(&window, parameters, true, environment));
    ASSERT_TRUE(PumpUntil([&] { return window.Session != nullptr; }));
    EXPECT_TRUE(window.Session->GetClientCore()->IsServerResolved());
    EXPECT_EQ(window.Session->GetClientCore()->GetServerAddress().IPAddress(), "127.0.0.1");
}

TEST_F(ServerSessionTest, LoginWindowGoneBeforeTheThreadEndsFreesTheSession)
{
    auto window = std::make_unique<wxEvtHandler>();
    CLoginParameters parameters;
    parameters.m_Username = "alice";
    parameters.m_ServerHost = "login.test";
    ASSERT_TRUE(CLoginThread::Start(window.get(), parameters, true, m_Environment));
    // Nothing has been pumped since Start, so the window cannot have received the session. It must
    // be freed although nobody takes it, which the count of 0 shows after the pump has given the
    // thread time to end.
    window.reset();
    TestSupport::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(CountSessions(), 0);
}

} // namespace
