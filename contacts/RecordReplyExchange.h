#pragma once
// A server request whose whole answer is one fixed-size record, with no status before it: the
// last online time (REQ_LAST_ONLINE, a 72-byte server record) and another user's extended away
// message (REQ_EXT_AWAY_GET, the 2056-byte extended away record). The client sends nothing after
// the header. The record is read once all of it has arrived, however it was split; a connection
// that ends (or times out) first is reported as lost. Each event reaches the handler once, the
// connection too (some readers count any sign of life); the handler must not delete the
// exchange from inside the call. Main thread only.
#include "contacts/SingleRequestExchange.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CRecordReplyExchange : public CSingleRequestExchange
{
public:
    enum class EEvent
    {
        Connected, // the header is out
        Received,  // the record (given) arrived; the request is closed
        Lost       // the connection ended before the record; the request is closed
    };
    using Handler = std::function<void(EEvent event, const std::vector<std::uint8_t>& record)>;

    CRecordReplyExchange(CClientCore& account, std::size_t recordSize, Handler handler);
    // False, and nothing starts, while one runs, while detached or when no request can be made.
    bool Start(std::int32_t code, std::int32_t argument);

private:
    void OnConnected(CServerRequest& request) override;
    void OnInput(CServerRequest& request) override;
    void OnLost() override;

    std::size_t m_RecordSize;
    Handler m_Handler;
};
