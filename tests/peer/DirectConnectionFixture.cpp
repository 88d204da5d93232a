/*
 * Puts two or three clients in one process and records what their connections report. SetUp
 * replaces the process-wide peer settings and services with test values and opens the listeners; a
 * test then logs the accounts in, sends, waits and reads the records. StartPushService, if used,
 * has to come before the logins, because it changes the login reply. Only the traces are guarded
 * by a lock, so the other callbacks must run on the thread that pumps the events. TearDown closes
 * the listeners first and restores the globals after the base class has finished.
 */
#include "tests/peer/DirectConnectionFixture.h"

#include "session/ServerSession.h"

using TestSupport::PumpUntil;

namespace {

// Looks at direct children only and takes the first element with the name. A missing element and
// an empty one both give an empty string, so a test cannot tell them apart here.
std::string ChildText(const CXmlNode& root, const std::string& name)
{
    for (const CXmlNode* child = root.GetChildren(); child; child = child->GetNext())
        if (child->GetKind() == CXmlNode::Element && child->GetName() == name)
            return child->GetChildren() ? child->GetChildren()->GetContent() : std::string();
    return std::string();
}

} // namespace

std::uint32_t DirectConnectionFixture::Address(const char* dotted)
{
    // Text that does not parse becomes address 0 instead of failing the test.
    return ParsePeerAddress(dotted).value_or(0);
}

void DirectConnectionFixture::SetUp()
{
    SessionFixture::SetUp();
    // The copy must be taken before the first write, since the reference below changes the shared
    // object itself.
    m_SavedSettings = GetPeerNetworkSettings();
    CPeerNetworkSettings& settings = GetPeerNetworkSettings();
    // Bounds on a good exchange, longer than the program's own: a busy or sanitized machine makes
    // the key exchange and the main thread's answers slow, and a bound that fires then reads as a
    // dead peer. A test about a bound firing sets a short one itself. The punch opening's result
    // is not used, so its bound only costs time.
    settings.SocketTimeout = kGenerousBound;
    settings.KeyExchangeTimeout = kGenerousBound;
    settings.ReverseWait = kGenerousBound;
    settings.ReverseWaitWithPunch = kGenerousBound;
    settings.PunchOpenTimeout = std::chrono::milliseconds(500);
    settings.MainThreadAnswer = kGenerousBound;
    // This assignment replaces the whole map, so the third client's entry has to follow it.
    settings.AccountAddresses = {{kAliceId, Address("127.0.0.2")}, {kBobId, Address("127.0.0.3")}};
    if (m_ThirdClient)
        settings.AccountAddresses[kCarolId] = Address("127.0.0.4");

    // The session hooks are set after this call so that the fixture's values are the ones that
    // stay.
    InstallPeerServices();
    GetSessionServices().m_StartPeerListener = nullptr;
    GetSessionServices().m_StopPeerListener = nullptr;
    GetSessionServices().m_DispatchXmlMessage = [this](CServerSession& session, CSessionEvent& event) {
        // The payload now belongs to this lambda and is freed when it returns; the record
        // therefore keeps copies of the strings. An event without a document or root leaves no
        // record.
        std::unique_ptr<CXmlDocument> document = event.TakePayload<CXmlDocument>();
        if (!document || !document->GetRoot())
            return;
        const CXmlNode& root = *document->GetRoot();
        CReceivedMessage received;
        // The receiving account comes from the session, while BuddyId below is whatever the
        // message itself says.
        received.AccountId = session.GetClientCore()->GetUserId();
        received.Name = root.GetName();
        received.BuddyId = root.GetPropVal("BuddyID", "");
        received.Text = ChildText(root, "Msg");
        received.Number = ChildText(root, "Number");
        received.Away = ChildText(root, "ExtAway");
        m_Received.push_back(received);
    };

    CDirectConnectionServices& services = GetDirectConnectionServices();
    // Starting from default services keeps a hook set earlier from staying active beside the ones
    // below.
    services = CDirectConnectionServices();
    services.m_EventLog = [this](CClientCore* account, CContact*, const wxString& text, const wxString& detail) {
        m_Log.push_back({account ? account->GetUserId() : 0, text.utf8_string(), detail.utf8_string()});
    };
    // A trace may arrive on another thread while the test is reading, so HasTrace takes the same
    // lock.
    services.m_Trace = [this](const std::string& text) {
        std::lock_guard<std::mutex> lock(m_TraceLock);
        m_Traces.push_back(text);
    };
    services.m_PeerDisconnected = [this](CClientCore& account, std::int32_t contactId) {
        m_Disconnected.emplace_back(account.GetUserId(), contactId);
    };
    services.m_PeerConnectFailed = [this](CClientCore& account, std::int32_t contactId) {
        m_ConnectFailed.emplace_back(account.GetUserId(), contactId);
    };
    services.m_OfflineSendResult = [this](CClientCore&, const OfflineSendResult& result) { m_Offline.push_back(result); };
    services.m_ShowConnectionInfo = [this](CClientCore&, const ContactPtr& contact) {
        m_InfoShown.push_back(contact->GetUserId());
    };

    // One port on two addresses, so that both clients find each other at "the" peer port.
    for (int attempt = 0; attempt < 20; ++attempt) {
        CDirectListenerSettings first;
        first.Address = Address("127.0.0.2");
        // Port 0 lets the system pick a free port on the first address only. The same number may
        // be taken on the other addresses, which is why the whole set is tried up to 20 times. On
        // a retry the old listener is closed only after its replacement has been built, so it
        // still holds its port while the new one is chosen.
        first.Port = 0;
        m_ListenerA = std::make_unique<CDirectListener>(first);
        CDirectListenerSettings second;
        second.Address = Address("127.0.0.3");
        second.Port = m_ListenerA->GetPort();
        m_ListenerB = std::make_unique<CDirectListener>(second);
        if (m_ThirdClient) {
            // Copying the second settings carries the common port over; only the address differs.
            CDirectListenerSettings third = second;
            third.Address = Address("127.0.0.4");
            m_ListenerC = std::make_unique<CDirectListener>(third);
        }
        // One failed listener is enough for another pass, which replaces all of them, because they
        // are useful only with the same port.
        if (m_ListenerA->IsListening() && m_ListenerB->IsListening() &&
            (!m_ThirdClient || m_ListenerC->IsListening()))
            break;
    }
    ASSERT_TRUE(m_ListenerB && m_ListenerB->IsListening());
    ASSERT_TRUE(!m_ThirdClient || (m_ListenerC && m_ListenerC->IsListening()));
    m_Port = m_ListenerA->GetPort();
    settings.PeerPort = m_Port;
}

void DirectConnectionFixture::TearDown()
{
    m_ListenerA.reset();
    m_ListenerB.reset();
    m_ListenerC.reset();
    SessionFixture::TearDown();
    // Done after the base class's TearDown so that reports made during it still reach the records,
    // and before the fixture is destroyed because these callbacks capture it.
    GetDirectConnectionServices() = CDirectConnectionServices();
    GetPeerNetworkSettings() = m_SavedSettings;
    m_Push.Stop();
}

// A failed ASSERT leaves only this method; the calling test goes on unless it checks for a fatal
// failure.
void DirectConnectionFixture::LogInBoth(const char* bobAddressForAlice)
{
    m_Alice = MakeSession("Alice", "wonderland", m_StatusA);
    ASSERT_TRUE(Login(m_Alice, m_StatusA));
    ASSERT_EQ(m_StatusA.Count(EVT_LOGGED_IN), 1);
    m_Bob = MakeSession("bob", "builder", m_StatusB);
    ASSERT_TRUE(Login(m_Bob, m_StatusB));
    ASSERT_EQ(m_StatusB.Count(EVT_LOGGED_IN), 1);
    // Only Alice's view of bob changes with the argument. Bob still gets Alice's real address, so
    // a bad value breaks connections from her side alone.
    ASSERT_TRUE(AddContact(Alice(), "bob", kBobId, Address(bobAddressForAlice)));
    ASSERT_TRUE(AddContact(Bob(), "Alice", kAliceId, Address("127.0.0.2")));
}

void DirectConnectionFixture::StartPushService()
{
    // The port is known only once the service runs, so it is started before the login reply is
    // filled in.
    ASSERT_TRUE(m_Push.Start());
    TestSupport::LoginReplyFields fields;
    fields.PushPort = m_Push.GetPort();
    m_Server.SetLoginReply(fields);
    // Both accounts are allowed with the same session value that the login reply hands out; a
    // different value here would not match what the clients were given.
    m_Push.AllowSession(kAliceId, fields.SessionValue);
    m_Push.AllowSession(kBobId, fields.SessionValue);
}

void DirectConnectionFixture::LogInCarol()
{
    // The account has to exist on the test server before the login below can succeed.
    m_Server.AddUser({"carol", "cake", kCarolId, {}});
    m_Carol = MakeSession("carol", "cake", m_StatusC);
    ASSERT_TRUE(Login(m_Carol, m_StatusC));
    ASSERT_EQ(m_StatusC.Count(EVT_LOGGED_IN), 1);
}

// Puts the contact in the "Friends" group and marks it online. The result is null if the list gave
// no contact, which LogInBoth turns into a test failure.
ContactPtr DirectConnectionFixture::AddContact(CClientCore& account, const std::string& name, std::int32_t userId,
                                               std::uint32_t address, char visibility)
{
    account.GetContactList().AddGroup("Friends");
    ContactPtr contact = account.GetContactList().AddContact(name, userId, "Friends", std::string(), false, visibility,
                                                             address, false, 'D', 'D', -1, 0);
    if (contact)
        contact->SetOnline(true, 2);
    return contact;
}

void DirectConnectionFixture::Send(CClientCore& from, std::int32_t to, const std::string& text,
                                   const std::string& number, bool important)
{
    // The two children are the ones the dispatch hook reads back, so a delivered message shows up
    // in m_Received with the same Text and Number.
    auto message = std::make_unique<CXmlMessage>("ConvMsg");
    message->AddTextChild("Msg", text);
    message->AddTextChild("Number", number);
    SendToContactById(&from, to, std::move(message), important);
}

CDirectConnection* DirectConnectionFixture::ConnectionOf(CClientCore& account, std::int32_t contactId)
{
    CServerSession* session = FindSession(&account);
    // Null stands for no session, no connection to that contact, or a connection of another type.
    return session ? dynamic_cast<CDirectConnection*>(session->FindConnection(contactId)) : nullptr;
}

std::vector<CReceivedMessage> DirectConnectionFixture::MessagesFor(std::int32_t accountId)
{
    std::vector<CReceivedMessage> found;
    for (const CReceivedMessage& message : m_Received)
        if (message.AccountId == accountId)
            found.push_back(message);
    return found;
}

bool DirectConnectionFixture::WaitForMessages(std::int32_t accountId, std::size_t count,
                                              std::chrono::milliseconds timeout)
{
    // The count covers everything recorded for the account, not just new arrivals: after two
    // messages, waiting for one more needs a count of 3. Surplus messages also end the wait, so an
    // exact number must be checked separately.
    return PumpUntil([&] { return MessagesFor(accountId).size() >= count; }, timeout);
}

bool DirectConnectionFixture::HasLog(std::int32_t accountId, const std::string& text)
{
    return CountLog(accountId, text) > 0;
}

int DirectConnectionFixture::CountLog(std::int32_t accountId, const std::string& text)
{
    int count = 0;
    // Each match adds 1. The text must be equal as a whole, and Detail is not compared.
    for (const CLogLine& line : m_Log)
        count += line.AccountId == accountId && line.Text == text;
    return count;
}

bool DirectConnectionFixture::HasTrace(const std::string& text)
{
    // Held for the whole search, since a push_back on another thread could move the vector's
    // storage.
    std::lock_guard<std::mutex> lock(m_TraceLock);
    for (const std::string& trace : m_Traces)
        if (trace == text)
            return true;
    return false;
}

std::vector<OfflineSendResult> DirectConnectionFixture::OfflineResults()
{
    return m_Offline;
}

std::string DirectConnectionFixture::SessionKeyOf(const std::string& user)
{
    // Takes the user's first login that carries a key, so a later login with a new key does not
    // change the answer. An empty string means no such login.
    for (const TestSupport::ReceivedLogin& login : m_Server.GetLogins())
        if (login.UserName == user && login.SessionKey)
            return *login.SessionKey;
    return std::string();
}
