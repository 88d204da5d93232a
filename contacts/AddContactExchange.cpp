/*
 * Runs one add-contact request as a small state machine driven by arriving bytes. Start records
 * what to add, OnInput moves m_Step forward as far as the received data allows, and both success
 * and failure end in Finish, which reports m_Result. The contact is added locally before the last
 * record arrives, so a loss of the connection means something different before and after that
 * point.
 */
#include "contacts/AddContactExchange.h"

#include "contacts/ContactListEditor.h"
#include "contacts/ContactListRecords.h"
#include "session/ClientCore.h"
#include "session/RequestCodes.h"
#include "session/ServerNotice.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"

CAddContactExchange::CAddContactExchange(CClientCore& account, CContactListEditor* editor, ResultHandler onResult,
                                         CContactListHooks hooks)
    : CSingleRequestExchange(account), m_Editor(editor), m_OnResult(std::move(onResult)), m_Hooks(std::move(hooks))
{
}

bool CAddContactExchange::Start(const std::string& username, const std::string& groupName, std::int32_t groupIndex)
{
    // The fields are touched only once the request has started, so a refused Start leaves the data
    // of a running add intact.
    if (!StartRequest(REQ_CONTACT_ADD))
        return false;
    m_Step = EStep::AwaitStatus;
    m_Username = username;
    m_GroupName = groupName;
    m_GroupIndex = groupIndex;
    m_Result = CResult();
    return true;
}

// The request is closed before the handler runs. The handler gets a reference to m_Result, which
// the next successful Start resets, so it must copy what it wants to keep.
void CAddContactExchange::Finish(EOutcome outcome)
{
    CloseRequest();
    m_Result.m_Outcome = outcome;
    if (m_OnResult)
        m_OnResult(m_Result);
}

void CAddContactExchange::OnLost()
{
    Finish(m_Step == EStep::AwaitRecord ? EOutcome::AddedRecordLost : EOutcome::ConnectionLost);
}

// Each call resumes at m_Step and falls through to later steps while data lasts. A return without
// Finish means waiting for more bytes.
void CAddContactExchange::OnInput(CServerRequest& request)
{
    if (m_Step == EStep::AwaitStatus) {
        if (request.GetAvailable() < 4)
            return;
        const std::int32_t status = request.ReadStatus(false, true, 4);
        m_Result.m_Status = status;
        if (status != REQUEST_STATUS_DONE) {
            ReportRefusedStatus(m_Hooks, m_Account, status, true);
            Finish(status == REQUEST_STATUS_FEATURE_DISABLED ? EOutcome::FeatureDisabled : EOutcome::ServerFailed);
            return;
        }
        m_Step = EStep::WritePayload;
    }
    if (m_Step == EStep::WritePayload) {
        AddContactRequest payload;
        payload.m_Username = m_Username;
        payload.m_MemberCount = m_Account.GetContactList().CountGroupMembers(m_GroupName);
        payload.m_GroupIndex = m_GroupIndex;
        payload.m_Visibility = 'D';
        request.Write(payload.Write());
        // Advancing before the wait keeps the next call from writing the payload a second time.
        m_Step = EStep::AwaitUser;
    }
    if (m_Step == EStep::AwaitUser) {
        const auto bytes = request.ReadRecord(UserLookupRecord::Size);
        if (!bytes)
            return;
        const UserLookupRecord user = *UserLookupRecord::Parse(bytes->data(), bytes->size());
        m_Result.m_Username = user.m_Username;
        if (user.m_UserId < 1) {
            Finish(EOutcome::NoSuchUser);
            return;
        }
        if (user.m_UserId == SYSTEM_CONTACT_ID) {
            Finish(EOutcome::SystemContact);
            return;
        }
        // Checked only now because the list may have filled up while the server was answering.
        if (m_Account.GetContactList().IsFull()) {
            Finish(EOutcome::ListFull);
            return;
        }
        const EContactAddResult added =
            m_Editor ? m_Editor->AddContact(user.m_Username, user.m_UserId, m_GroupName, user.m_Username, 'D', 0,
                                            false, 'D', 'D', -1, 0)
                     : EContactAddResult::Refused;
        if (added != EContactAddResult::Added) {
            Finish(added == EContactAddResult::ListFull ? EOutcome::ListFull : EOutcome::Refused);
            return;
        }
        // Looked up again by id because AddContact returns only a verdict. If nothing is found,
        // the record is still awaited and the outcome is still Added, but no notice is posted.
        m_Result.m_Contact = m_Account.GetContactList().FindContact(user.m_UserId);
        const std::uint8_t answer = UserLookupRecord::Answer;
        request.Write(&answer, 1);
        // From here on OnLost reports AddedRecordLost, since the contact is already on the list.
        m_Step = EStep::AwaitRecord;
    }
    const auto bytes = request.ReadRecord(ServerNotice::Size);
    if (!bytes)
        return;
    auto record = std::make_unique<ServerNotice>(*ServerNotice::Parse(*bytes));
    record->ApplyClockOffset(m_Account.GetServerTimeOffset());
    const ContactPtr& contact = m_Result.m_Contact;
    if (contact)
        contact->SetVisibility('D');
    // Only a record about the user just added, for this account, goes to this account's session:
    // the record cannot steer presence into another account or onto another contact.
    const bool ours = contact && record->m_ContactId == contact->GetUserId() &&
                      record->m_AccountId == m_Account.GetUserId();
    if (ours && m_Hooks.m_PostAddedNotice)
        m_Hooks.m_PostAddedNotice(m_Account, std::move(record));
    Finish(EOutcome::Added);
}
