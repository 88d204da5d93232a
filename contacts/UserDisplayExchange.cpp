#include "contacts/UserDisplayExchange.h"

#include "session/RequestCodes.h"
#include "session/ServerRequest.h"

CUserDisplayExchange::CUserDisplayExchange(CClientCore& account) : CSingleRequestExchange(account) {}

bool CUserDisplayExchange::StartChattyUsers()
{
    m_Criteria.reset();
    return Start(REQ_CHATTY_USERS_GET);
}

bool CUserDisplayExchange::StartSearch(const UserDirectoryRecord& criteria)
{
    m_Criteria = criteria;
    return Start(REQ_USER_SEARCH);
}

bool CUserDisplayExchange::Start(std::int32_t code)
{
    if (!StartRequest(code))
        return false;
    m_Connected = false;
    m_Ended = false;
    return true;
}

void CUserDisplayExchange::OnConnected(CServerRequest& request)
{
    if (m_Connected)
        return;
    m_Connected = true;
    if (m_Criteria)
        request.Write(m_Criteria->Write());
    // A copy: the handler may hand the exchange on and replace the handlers.
    if (const auto connected = m_Handlers.m_Connected)
        connected();
}

void CUserDisplayExchange::OnInput(CServerRequest& request)
{
    // Input also means the connection stands.
    if (!m_Connected)
        OnConnected(request);
    // The server waits for each answer before the next record, but records that arrive together
    // are all taken, one at a time, so that none is left behind when the server closes.
    while (IsRunning()) {
        const auto bytes = request.ReadRecord(UserDirectoryRecord::Size);
        if (!bytes)
            return;
        request.Write(bytes->data(), 1);
        auto record = std::make_unique<UserDirectoryRecord>(*UserDirectoryRecord::Parse(bytes->data(), bytes->size()));
        if (const auto take = m_Handlers.m_Record)
            take(std::move(record));
    }
}

void CUserDisplayExchange::OnLost()
{
    if (m_Ended)
        return;
    m_Ended = true;
    CloseRequest();
    if (const auto ended = m_Handlers.m_Ended)
        ended(m_Connected);
}
