#pragma once
// The server's part in a reverse connection: a client that cannot reach a contact asks the
// request service (1280, or 1282 for a file transfer) to have the contact connect back, and the
// server pushes the notice 256 (or 258) about the asking client to the contact's push channel,
// with the asking client's punch port when one is known. Joins a CTestServer to a
// CTestPushServer for that; both must outlive the relay.
#include "support/TestServer.h"
#include "support/TestServerPush.h"

#include <map>
#include <mutex>

namespace TestSupport {

constexpr int32_t kTestRequestReverseConnect = 1280;
constexpr int32_t kTestRequestReverseConnectFile = 1282;
constexpr int32_t kTestNoticeReverseConnect = 256;
constexpr int32_t kTestNoticeReverseConnectFile = 258;

class CReverseRelay {
public:
    CReverseRelay(CTestServer& server, CTestPushServer& push);
    ~CReverseRelay();
    CReverseRelay(const CReverseRelay&) = delete;
    CReverseRelay& operator=(const CReverseRelay&) = delete;

    // The punch port told to contacts in the notices about this user.
    void SetPunchPort(int32_t userId, int32_t port);
    // Notices pushed so far, and requests whose contact had no open push channel.
    int CountPushed() const;
    int CountUndelivered() const;

private:
    void OnHeader(const ReceivedHeader& header);

    CTestServer& m_Server;
    CTestPushServer& m_Push;
    mutable std::mutex m_Mutex;
    std::map<int32_t, int32_t> m_PunchPorts;
    int m_Pushed = 0;
    int m_Undelivered = 0;
};

} // namespace TestSupport
