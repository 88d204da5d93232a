/*
 * Looks up a user by name on the server and enters the presence it reports into the contact list.
 * Start resets the state, OnConnected sends the name, and OnInput moves m_Step forward as records
 * arrive. Every ending goes through Finish, which reports the result to the handler.
 */
#include "contacts/ContactInfoExchange.h"

#include "contacts/ContactListRecords.h"
#include "session/ClientCore.h"
#include "session/RequestCodes.h"
#include "session/ServerNotice.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"

namespace {

constexpr std::size_t kUsernameSize = 16;

} // namespace

CContactInfoExchange::CContactInfoExchange(CClientCore& account, ResultHandler onResult)
    : CSingleRequestExchange(account), m_OnResult(std::move(onResult))
{
}

bool CContactInfoExchange::Start(const std::string& username)
{
    // Comes first so that a refused start leaves the name, step and result of a running request
    // untouched.
    if (!StartRequest(REQ_CONTACT_INFO))
        return false;
    m_Step = EStep::WriteName;
    m_Username = username;
    m_UserId = 0;
    m_Result = CResult();
    return true;
}

void CContactInfoExchange::Finish(EOutcome outcome)
{
    // The request is closed before the handler runs, and nothing touches the exchange after the
    // handler returns.
    CloseRequest();
    m_Result.m_Outcome = outcome;
    if (m_OnResult)
        m_OnResult(m_Result);
}

void CContactInfoExchange::OnConnected(CServerRequest& request)
{
    if (m_Step != EStep::WriteName)
        return;
    // The buffer is filled with zeros, so a shorter name goes out padded to the fixed size.
    std::vector<std::uint8_t> name(kUsernameSize, 0);
    WriteRecordText(name.data(), name.size(), m_Username);
    request.Write(name);
    m_Step = EStep::AwaitUser;
}

void CContactInfoExchange::OnLost()
{
    Finish(m_Step == EStep::AwaitRecord ? EOutcome::RecordLost : EOutcome::ConnectionLost);
}

void CContactInfoExchange::OnInput(CServerRequest& request)
{
    if (m_Step == EStep::AwaitUser) {
        const auto bytes = request.ReadRecord(UserLookupRecord::Size);
        // An incomplete record leaves m_Step as it is, and the next input tries again.
        if (!bytes)
            return;
        const UserLookupRecord user = *UserLookupRecord::Parse(bytes->data(), bytes->size());
        if (user.m_UserId < 1 || user.m_UserId == SYSTEM_CONTACT_ID) {
            Finish(EOutcome::NoSuchUser);
            return;
        }
        m_UserId = user.m_UserId;
        const std::uint8_t answer = UserLookupRecord::Answer;
        request.Write(&answer, 1);
        // No return here: the second record may already have arrived and is then read in the same
        // call.
        m_Step = EStep::AwaitRecord;
    }
    if (m_Step != EStep::AwaitRecord)
        return;
    const auto bytes = request.ReadRecord(ServerNotice::Size);
    if (!bytes)
        return;
    ServerNotice record = *ServerNotice::Parse(*bytes);
    record.ApplyClockOffset(m_Account.GetServerTimeOffset());
    // The record must be about the user the lookup named.
    if (record.m_ContactId != m_UserId) {
        Finish(EOutcome::Refused);
        return;
    }
    CContactList& list = m_Account.GetContactList();
    ContactPtr contact = list.FindContact(m_UserId);
    // A contact already on the list is reused; only an unknown user is added, under the hidden
    // group.
    if (!contact)
        contact = list.AddContact(m_Username, m_UserId, CContactList::HiddenGroupName, m_Username, true, 'D', 0,
                                  false, 'D', 'D', -1, 0);
    if (!contact) {
        Finish(EOutcome::Refused);
        return;
    }
    // Applied before Finish, so the handler sees the contact with its new presence.
    list.ApplyPresence(record);
    m_Result.m_Contact = contact;
    Finish(EOutcome::Retrieved);
}
