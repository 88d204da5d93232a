#pragma once
// The users a search results window lists: request 1073 (REQ_CHATTY_USERS_GET, the chatty users)
// or 1074 (REQ_USER_SEARCH, with a criteria record). After the 20-byte header:
//   1074 only  client: the 788-byte criteria record, as soon as the connection stands
//   then       server: 788-byte UserDirectoryRecords, one after another; the client answers each
//              with its first byte; no status word comes first
//   end        the server closes after the last record (a failure or the time-out ends it too)
// The window that starts a search is not the one that shows it: the handlers can be replaced at
// any time (the search window hands the exchange to a new results window once the criteria are
// out). Each whole record is reported once, as a new object the handler takes over; a partial
// record at the end is dropped. The end is reported once; the handlers must not delete the
// exchange from inside a call. Main thread only.
#include "contacts/ContactListRecords.h"
#include "contacts/SingleRequestExchange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CClientCore;

class CUserDisplayExchange : public CSingleRequestExchange
{
public:
    struct CHandlers
    {
        // The connection stands (and the criteria are out).
        std::function<void()> m_Connected;
        std::function<void(std::unique_ptr<UserDirectoryRecord> record)> m_Record;
        // The list is over; `connected` tells whether the connection ever stood.
        std::function<void(bool connected)> m_Ended;
    };

    explicit CUserDisplayExchange(CClientCore& account);

    void SetHandlers(CHandlers handlers) { m_Handlers = std::move(handlers); }
    // False, and nothing starts, while one runs, while detached or when no request can be made.
    bool StartChattyUsers();
    bool StartSearch(const UserDirectoryRecord& criteria);

private:
    bool Start(std::int32_t code);
    void OnConnected(CServerRequest& request) override;
    void OnInput(CServerRequest& request) override;
    void OnLost() override;

    CHandlers m_Handlers;
    std::optional<UserDirectoryRecord> m_Criteria;
    bool m_Connected = false;
    bool m_Ended = false;
};
