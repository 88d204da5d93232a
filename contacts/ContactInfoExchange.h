#pragma once
// Request 1120 (REQ_CONTACT_INFO): the presence of a user who is not on the contact list, for
// the search results, conversation and conference windows. The user becomes a temporary contact,
// so that a conversation or the directory viewer can be opened with it. After the header:
//   step 0  client: the username, 16 bytes (at most 15 characters)
//   step 1  server: 64-byte UserLookupRecord; the client answers 0x40 unless there is no such user
//   step 2  server: the user's 72-byte record; the client enters the user as a temporary contact
//           and applies the record's presence
// The outcome comes once, as a value; the handler must not delete the exchange from inside the
// call. Main thread only.
#include "contacts/SingleRequestExchange.h"
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <string>

class CClientCore;

class CContactInfoExchange : public CSingleRequestExchange
{
public:
    enum class EStep
    {
        WriteName = 0,
        AwaitUser = 1,
        AwaitRecord = 2
    };
    enum class EOutcome
    {
        Retrieved,       // m_Contact holds the user's presence
        NoSuchUser,      // no user of that name, or the system contact
        Refused,         // the contact list would not take the user
        ConnectionLost,  // before the user was known (also a time-out)
        RecordLost       // the user exists, but its record did not come
    };
    struct CResult
    {
        EOutcome m_Outcome = EOutcome::ConnectionLost;
        ContactPtr m_Contact;
    };
    using ResultHandler = std::function<void(const CResult& result)>;

    CContactInfoExchange(CClientCore& account, ResultHandler onResult);
    // False, and nothing starts, while one runs, while detached or when no request can be made.
    bool Start(const std::string& username);

private:
    void OnConnected(CServerRequest& request) override;
    void OnInput(CServerRequest& request) override;
    void OnLost() override;
    void Finish(EOutcome outcome);

    ResultHandler m_OnResult;
    EStep m_Step = EStep::WriteName;
    std::string m_Username;
    std::int32_t m_UserId = 0;
    CResult m_Result;
};
