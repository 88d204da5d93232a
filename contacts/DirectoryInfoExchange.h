#pragma once
// A user's directory information on the server, as one 1824-byte DirectoryInfoRecord:
//   Fetch (REQ_DIRECTORY_GET, argument: the user id whose record is wanted)
//     server: int32 status; on 0 the client acknowledges with int32 1 and the server sends the
//     record
//   Store (REQ_DIRECTORY_SET, argument: the own user id)
//     client: the record, once the connection stands; server: int32 status
// A status is read only once all four of its bytes are there, and the record once all of it is
// (however the server split them). The outcome comes once, as a value; the handler must not
// delete the exchange from inside the call. Main thread only.
#include "contacts/ContactListRecords.h"
#include "contacts/SingleRequestExchange.h"

#include <cstdint>
#include <functional>

class CDirectoryInfoExchange : public CSingleRequestExchange
{
public:
    enum class EOutcome
    {
        Received,        // Fetch: m_Record holds the record
        Stored,          // Store: the server took the record
        FeatureDisabled, // status 5: the administrator switched the feature off
        NoStatus,        // status 6
        Refused,         // any other non-zero status (m_Status)
        Lost             // the connection ended or timed out before the outcome
    };
    struct CResult
    {
        EOutcome m_Outcome = EOutcome::Lost;
        std::int32_t m_Status = 0;
        DirectoryInfoRecord m_Record;
    };
    using ResultHandler = std::function<void(const CResult& result)>;

    CDirectoryInfoExchange(CClientCore& account, ResultHandler onResult);
    // False, and nothing starts, while one runs, while detached or when no request can be made.
    bool Fetch(std::int32_t userId);
    // The record goes out as it is written (its account type field too: the caller empties it).
    bool Store(std::int32_t ownUserId, const DirectoryInfoRecord& record);

    // What the account's session makes of a status that ends a fetch and its window: 5 its
    // "Feature Disabled" notice, 6 its lost-server handling; other outcomes nothing.
    static void ReportFetchFailure(const CClientCore* account, const CResult& result);

private:
    enum class EStep
    {
        WriteRecord,
        AwaitStatus,
        AwaitRecord
    };

    void OnConnected(CServerRequest& request) override;
    void OnInput(CServerRequest& request) override;
    void OnLost() override;
    void Finish(EOutcome outcome, std::int32_t status = 0);

    ResultHandler m_OnResult;
    bool m_Storing = false;
    EStep m_Step = EStep::AwaitStatus;
    DirectoryInfoRecord m_ToStore;
    CResult m_Result;
};
