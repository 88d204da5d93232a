/*
 * Waits for one record of fixed size and passes it, or the loss of the connection, to the handler.
 */
#include "contacts/RecordReplyExchange.h"

#include "session/ServerRequest.h"

#include <utility>

CRecordReplyExchange::CRecordReplyExchange(CClientCore& account, std::size_t recordSize, Handler handler)
    : CSingleRequestExchange(account), m_RecordSize(recordSize), m_Handler(std::move(handler))
{
}

bool CRecordReplyExchange::Start(std::int32_t code, std::int32_t argument)
{
    return StartRequest(code, argument);
}

void CRecordReplyExchange::OnConnected(CServerRequest&)
{
    if (m_Handler)
        m_Handler(EEvent::Connected, {});
}

void CRecordReplyExchange::OnInput(CServerRequest& request)
{
    std::optional<std::vector<std::uint8_t>> record = request.ReadRecord(m_RecordSize);
    // Nothing is reported until the record is complete; a 72-byte record arriving as 40 and 32
    // bytes returns here after the first part.
    if (!record)
        return;
    // Closed before the handler runs, so the handler finds no request still open.
    CloseRequest();
    if (m_Handler)
        m_Handler(EEvent::Received, *record);
}

void CRecordReplyExchange::OnLost()
{
    CloseRequest();
    if (m_Handler)
        m_Handler(EEvent::Lost, {});
}
