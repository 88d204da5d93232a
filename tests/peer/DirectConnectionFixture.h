#pragma once
// Two clients in one process: the accounts "Alice" (101) and "bob" (202) logged in to the test
// server, each with a listener of its own on 127.0.0.2 and 127.0.0.3 at one common port, each
// binding its outgoing sockets to its own address. A fixture that sets m_ThirdClient before
// SetUp also gets "carol" (303) on 127.0.0.4 (LogInCarol). What the connections report through
// their services (event log, window notices, offline results, received messages) is recorded.
#include "core/PeerSocket.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "peer/DirectListener.h"
#include "session/RequestCodes.h"
#include "support/TestServerPush.h"
#include "tests/session/SessionFixture.h"

#include <mutex>
#include <string>
#include <vector>

struct CReceivedMessage
{
    std::int32_t AccountId = 0;
    std::string Name;
    std::string BuddyId;
    std::string Text;   // "Msg"
    std::string Number; // "Number"
    std::string Away;   // "ExtAway"
};

struct CLogLine
{
    std::int32_t AccountId = 0; // 0: every event-log window
    std::string Text;
    std::string Detail;
};

class DirectConnectionFixture : public SessionFixture
{
protected:
    static constexpr std::int32_t kAliceId = 101;
    static constexpr std::int32_t kBobId = 202;
    static constexpr std::int32_t kCarolId = 303;
    // The fixture's socket, key-exchange, reverse-wait and main-thread bounds.
    static constexpr std::chrono::milliseconds kGenerousBound{30000};

    void SetUp() override;
    void TearDown() override;

    static std::uint32_t Address(const char* dotted);
    // Logs both accounts in and gives each the other as a contact (bob's address for Alice may be
    // changed to make direct connections fail).
    void LogInBoth(const char* bobAddressForAlice = "127.0.0.3");
    // Logs the third client in (m_ThirdClient); she has no contacts yet.
    void LogInCarol();
    // Before the logins: the server's push service (m_Push) for Alice and bob, announced in the
    // login reply; the sessions open their channels on EVT_LISTENER_RESTART.
    void StartPushService();
    ContactPtr AddContact(CClientCore& account, const std::string& name, std::int32_t userId, std::uint32_t address,
                          char visibility = 'D');
    void Send(CClientCore& from, std::int32_t to, const std::string& text, const std::string& number,
              bool important = true);
    CDirectConnection* ConnectionOf(CClientCore& account, std::int32_t contactId);

    std::vector<CReceivedMessage> MessagesFor(std::int32_t accountId);
    bool WaitForMessages(std::int32_t accountId, std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool HasLog(std::int32_t accountId, const std::string& text);
    int CountLog(std::int32_t accountId, const std::string& text);
    bool HasTrace(const std::string& text);
    std::vector<OfflineSendResult> OfflineResults();
    // The login session key of an account, as the server deciphered it.
    std::string SessionKeyOf(const std::string& user);

    CClientCore& Alice() { return *m_Alice->GetClientCore(); }
    CClientCore& Bob() { return *m_Bob->GetClientCore(); }
    CClientCore& Carol() { return *m_Carol->GetClientCore(); }

    std::uint16_t m_Port = 0;
    std::unique_ptr<CDirectListener> m_ListenerA;
    std::unique_ptr<CDirectListener> m_ListenerB;
    std::unique_ptr<CDirectListener> m_ListenerC;
    TestSupport::CTestPushServer m_Push;
    bool m_ThirdClient = false;
    CServerSession* m_Alice = nullptr;
    CServerSession* m_Bob = nullptr;
    CServerSession* m_Carol = nullptr;
    CStatusRecorder m_StatusA;
    CStatusRecorder m_StatusB;
    CStatusRecorder m_StatusC;

    std::vector<CReceivedMessage> m_Received;
    std::vector<CLogLine> m_Log;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_Disconnected;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_ConnectFailed;
    std::vector<OfflineSendResult> m_Offline;
    std::vector<std::int32_t> m_InfoShown;
    std::mutex m_TraceLock;
    std::vector<std::string> m_Traces;
    CPeerNetworkSettings m_SavedSettings;
};
