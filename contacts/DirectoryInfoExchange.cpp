/*
 * Runs one fetch or store of a directory record at a time and hands its outcome to the result
 * handler. A fetch steps from AwaitStatus to AwaitRecord, a store from WriteRecord to AwaitStatus.
 * OnInput returns when too little has arrived and picks up at the same step on the next call.
 * Success, failure status and lost connection all end in Finish.
 */
#include "contacts/DirectoryInfoExchange.h"

#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"

#include <utility>

namespace {

constexpr std::size_t kStatusSize = 4;
constexpr std::int32_t kStatusFeatureDisabled = 5;
constexpr std::int32_t kStatusNone = 6;

} // namespace

CDirectoryInfoExchange::CDirectoryInfoExchange(CClientCore& account, ResultHandler onResult)
    : CSingleRequestExchange(account), m_OnResult(std::move(onResult))
{
}

bool CDirectoryInfoExchange::Fetch(std::int32_t userId)
{
    // The state is changed only after the request has started, so a call refused while another
    // exchange runs leaves that one's step and result untouched.
    if (!StartRequest(REQ_DIRECTORY_GET, userId))
        return false;
    m_Storing = false;
    m_Step = EStep::AwaitStatus;
    m_Result = CResult();
    return true;
}

bool CDirectoryInfoExchange::Store(std::int32_t ownUserId, const DirectoryInfoRecord& record)
{
    if (!StartRequest(REQ_DIRECTORY_SET, ownUserId))
        return false;
    m_Storing = true;
    m_Step = EStep::WriteRecord;
    m_ToStore = record;
    m_Result = CResult();
    return true;
}

void CDirectoryInfoExchange::OnConnected(CServerRequest& request)
{
    // A fetch starts in AwaitStatus and has nothing to send here.
    if (m_Step != EStep::WriteRecord)
        return;
    request.Write(m_ToStore.Write());
    m_Step = EStep::AwaitStatus;
}

void CDirectoryInfoExchange::OnInput(CServerRequest& request)
{
    if (m_Step == EStep::AwaitStatus) {
        if (request.GetAvailable() < kStatusSize)
            return;
        // A fetch acknowledges a good status; the request closes itself on any other.
        const std::int32_t status = request.ReadStatus(!m_Storing, false, kStatusSize);
        if (status == 0 && !m_Storing) {
            // There is no return here: the record may already have arrived with the status, so the
            // code below tries to read it in the same call.
            m_Step = EStep::AwaitRecord;
        } else if (status == 0) {
            Finish(EOutcome::Stored);
            return;
        } else {
            Finish(status == kStatusFeatureDisabled ? EOutcome::FeatureDisabled
                   : status == kStatusNone          ? EOutcome::NoStatus
                                                    : EOutcome::Refused,
                   status);
            return;
        }
    }
    if (m_Step != EStep::AwaitRecord)
        return;
    std::optional<std::vector<std::uint8_t>> bytes = request.ReadRecord(DirectoryInfoRecord::Size);
    if (!bytes)
        return;
    if (std::optional<DirectoryInfoRecord> record = DirectoryInfoRecord::Parse(bytes->data(), bytes->size()))
        m_Result.m_Record = std::move(*record);
    Finish(EOutcome::Received);
}

void CDirectoryInfoExchange::OnLost()
{
    Finish(EOutcome::Lost);
}

void CDirectoryInfoExchange::Finish(EOutcome outcome, std::int32_t status)
{
    // The request is closed before the handler hears of it. The handler gets m_Result by
    // reference, and Fetch and Store reset that object, so it must read what it needs before
    // starting another exchange.
    CloseRequest();
    m_Result.m_Outcome = outcome;
    m_Result.m_Status = status;
    if (m_OnResult)
        m_OnResult(m_Result);
}

void CDirectoryInfoExchange::ReportFetchFailure(const CClientCore* account, const CResult& result)
{
    if (result.m_Outcome == EOutcome::FeatureDisabled)
        ReportFeatureDisabled(account);
    else if (result.m_Outcome == EOutcome::NoStatus)
        ReportServerFailure(account, true);
}
