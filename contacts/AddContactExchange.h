#pragma once
// Request 1090 (REQ_CONTACT_ADD), adding a user to the contact list by name, for every window
// that offers it (the add window, the add-to-group dialog of the search results, conversation
// windows). The exchange after the 20-byte header:
//   step 0  server: int32 status (non-zero: the client answers int32 1 and the request ends)
//   step 1  client: 28-byte AddContactRequest (username, the group's member count, the group's
//           index in the group choice, 'D')
//   step 2  server: 64-byte UserLookupRecord; the client adds the user through the contact-list
//           editor and answers 0x40, or ends the request when the user cannot be added
//   step 3  server: the new contact's 72-byte record, handed (quiet) to this account's session
// The window learns the outcome once, as a value, and decides what to show; it must not delete
// the exchange from inside the result handler (a later CallAfter may). Main thread only.
#include "contacts/ContactListHooks.h"
#include "contacts/SingleRequestExchange.h"
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <string>

class CClientCore;
class CContactListEditor;

class CAddContactExchange : public CSingleRequestExchange
{
public:
    enum class EStep
    {
        AwaitStatus = 0,
        WritePayload = 1,
        AwaitUser = 2,
        AwaitRecord = 3
    };
    enum class EOutcome
    {
        Added,           // the user is on the list (m_Contact)
        AddedRecordLost, // added, but the connection went before its record came
        FeatureDisabled, // status 5; the session has been told
        ServerFailed,    // another status; the session has been told
        ConnectionLost,  // before anything was added (also a time-out)
        NoSuchUser,
        SystemContact,   // user id 5 can never be added
        ListFull,
        Refused          // already on the list, or the editor refused it
    };
    struct CResult
    {
        EOutcome m_Outcome = EOutcome::ConnectionLost;
        std::int32_t m_Status = 0;
        ContactPtr m_Contact;
        std::string m_Username; // the name the server returned (empty before step 2)
    };
    using ResultHandler = std::function<void(const CResult& result)>;

    // The editor may be null (no main window): then no user can be added.
    CAddContactExchange(CClientCore& account, CContactListEditor* editor, ResultHandler onResult,
                        CContactListHooks hooks = DefaultContactListHooks());
    // Starts adding the user to the group (its index in the group choice). False, and nothing
    // starts, while one runs, while detached or when no request can be made.
    bool Start(const std::string& username, const std::string& groupName, std::int32_t groupIndex);

private:
    void OnInput(CServerRequest& request) override;
    void OnLost() override;
    void Finish(EOutcome outcome);

    CContactListEditor* m_Editor;
    ResultHandler m_OnResult;
    CContactListHooks m_Hooks;
    EStep m_Step = EStep::AwaitStatus;
    std::string m_Username;
    std::string m_GroupName;
    std::int32_t m_GroupIndex = 0;
    CResult m_Result;
};
