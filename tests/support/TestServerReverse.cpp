/*
 * Watches the headers a CTestServer receives and turns each reverse-connection request into a
 * notice sent through the push server, counting it as pushed or undelivered.
 */
#include "support/TestServerReverse.h"

namespace TestSupport {

CReverseRelay::CReverseRelay(CTestServer& server, CTestPushServer& push) : m_Server(server), m_Push(push)
{
    m_Server.SetHeaderObserver([this](const ReceivedHeader& header) { OnHeader(header); });
}

CReverseRelay::~CReverseRelay()
{
    // The observer captures this, so it must be gone before the relay is.
    m_Server.SetHeaderObserver(nullptr);
}

void CReverseRelay::SetPunchPort(int32_t userId, int32_t port)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PunchPorts[userId] = port;
}

int CReverseRelay::CountPushed() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pushed;
}

int CReverseRelay::CountUndelivered() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Undelivered;
}

void CReverseRelay::OnHeader(const ReceivedHeader& header)
{
    if (header.Code != kTestRequestReverseConnect && header.Code != kTestRequestReverseConnectFile)
        return;
    PushRecordFields fields;
    // A 1282 from user 7 about contact 9 becomes a 258 pushed to 9, with 7 as its ContactId.
    fields.Kind = header.Code == kTestRequestReverseConnect ? kTestNoticeReverseConnect : kTestNoticeReverseConnectFile;
    fields.AccountId = header.Argument; // the contact asked to connect back
    fields.ContactId = header.UserId;   // the client that asked
    {
        // Released before Push, which takes the push server's own lock, so the two are not held
        // together here.
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_PunchPorts.find(header.UserId);
        fields.PunchPort = found == m_PunchPorts.end() ? 0 : found->second;
    }
    const bool delivered = m_Push.Push(header.Argument, CTestPushServer::EncodeRecord(fields));
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++(delivered ? m_Pushed : m_Undelivered);
}

} // namespace TestSupport
