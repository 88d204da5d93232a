/*
 * Runs the identity-key handshake on a connection's worker thread and leaves the account and
 * contact lookups to the main thread. Exchange first obtains the path of the contact's key file
 * through AskContactKeyFile, then lets CIdentityKeyHandshake do the wire steps, copies the status
 * into the context and queues ApplyOutcome. Account and contact cross between the threads as ids,
 * so the main-thread functions look them up afresh and cope with either being gone.
 */
#include "peer/IdentityKeyExchange.h"

#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "core/KeyFiles.h"
#include "peer/ByteTransport.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/app.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

CIdentityKeyExchangeService::CIdentityKeyExchangeService(std::chrono::milliseconds mainThreadWait)
    : m_MainThreadWait(mainThreadWait)
{
}

bool CIdentityKeyExchangeService::HoldsIdentityKeys(CCryptoKeys& accountKeys) const
{
    return accountKeys.HasIdentityKeys();
}

std::optional<std::string> CIdentityKeyExchangeService::FindContactKeyFile(std::int32_t accountId,
                                                                           std::int32_t contactId)
{
    CClientCore* account = FindClientCore(accountId);
    if (!account)
        return std::nullopt;
    const ContactPtr contact = account->GetContactList().FindContact(contactId);
    if (!contact)
        return std::nullopt;
    const CEncryptionPreferences* preferences = GetEncryptionPreferences(account->GetPreferences());
    // An empty path, unlike nullopt, lets the exchange go on as for a contact without a stored
    // key.
    if (!preferences)
        return std::string();
    return preferences->GetContactPublicKeyPath(contact->GetUsername(), account->GetNetwork());
}

// Blocks the worker until the lookup has run on the main thread or the wait is given up; nullopt
// stands for both a missing answer and an unknown account or contact.
std::optional<std::string> CIdentityKeyExchangeService::AskContactKeyFile(const CIdentityExchangeContext& context) const
{
    // Shared with the work: the connection's main-thread call may run it after the wait gave up.
    struct CAnswer
    {
        std::mutex m_Lock;
        std::condition_variable m_Done;
        bool m_Answered = false;
        std::optional<std::string> m_Path;
    };
    auto answer = std::make_shared<CAnswer>();
    // The ids are copied out because the work may run after this call has returned, when the
    // context may no longer exist.
    const std::int32_t accountId = context.AccountId;
    const std::int32_t contactId = context.ContactId;
    std::function<void()> work = [answer, accountId, contactId] {
        // The lookup is done before the lock is taken, so the waiting worker is held up only while
        // the result is stored.
        auto path = FindContactKeyFile(accountId, contactId);
        std::lock_guard<std::mutex> lock(answer->m_Lock);
        answer->m_Path = std::move(path);
        // Needed beside m_Path, since an empty optional is also a valid answer.
        answer->m_Answered = true;
        answer->m_Done.notify_all();
    };
    if (context.CallOnMainThread) {
        if (!context.CallOnMainThread(work))
            return std::nullopt;
        // The lock makes the main thread's writes visible here, and m_Answered is still checked in
        // case the work has not run.
        std::lock_guard<std::mutex> lock(answer->m_Lock);
        return answer->m_Answered ? answer->m_Path : std::nullopt;
    }

    // Without the connection's call: an own bounded wait, in slices so that a connection shut
    // meanwhile ends it.
    if (!wxTheApp)
        return std::nullopt;
    wxTheApp->CallAfter(work);
    const auto until = std::chrono::steady_clock::now() + m_MainThreadWait;
    std::unique_lock<std::mutex> lock(answer->m_Lock);
    // Testing the flag under the lock covers an answer that came before the first wait as well as
    // a spurious wake-up.
    while (!answer->m_Answered) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until || !context.Transport.IsOpen() || (context.IsStopRequested && context.IsStopRequested()))
            return std::nullopt;
        // The wait releases the lock so that the work can store its answer. With 30 ms left it
        // waits 30 ms, with 5 s left 100 ms, after which the stop conditions are tested again.
        answer->m_Done.wait_for(lock, std::min<std::chrono::steady_clock::duration>(until - now,
                                                                                   std::chrono::milliseconds(100)));
    }
    return answer->m_Path;
}

bool CIdentityKeyExchangeService::Exchange(CIdentityExchangeContext& context, bool peerTakesPart, bool peerHasKey)
{
    const auto keyFile = AskContactKeyFile(context);
    // Fails before a byte of the exchange has been sent or read.
    if (!keyFile) {
        context.KeyStatus = PEER_KEY_NONE;
        context.KeyVerified = false;
        return false;
    }
    // The lambda owns a copy of the path, and the file is read only when the handshake asks for
    // the stored key; an empty path gives an empty text without a read.
    CIdentityKeyHandshake handshake(context.Transport, context.AccountKeys, context.ConnectionKeys,
                                    [path = *keyFile] {
                                        return path.empty() ? std::string() : ReadKeyFile(path).value_or(std::string());
                                    });
    CIdentityKeyInputs inputs;
    inputs.m_PeerTakesPart = peerTakesPart;
    inputs.m_PeerHasKey = peerHasKey;
    inputs.m_Outgoing = context.Outgoing;
    inputs.m_SessionKeyLength = IdentitySessionKeyLength(context.SessionKeyLevel, context.AccountNetwork);
    inputs.m_CipherTextLength = IdentityCipherTextLength(context.RsaKeyLevel, context.AccountNetwork);
    const CIdentityKeyOutcome outcome = handshake.Run(inputs);
    // Copied before the success test, so the context is also up to date after a failed handshake.
    context.KeyStatus = outcome.m_Status;
    context.KeyVerified = outcome.m_Verified;
    if (!outcome.m_Ok)
        return false;
    if (wxTheApp) {
        const std::int32_t accountId = context.AccountId;
        const std::int32_t contactId = context.ContactId;
        // The outcome is captured by value because this function's local is gone when the main
        // thread gets to the call.
        wxTheApp->CallAfter([accountId, contactId, outcome] { ApplyOutcome(accountId, contactId, outcome); });
    }
    return true;
}

void CIdentityKeyExchangeService::ApplyOutcome(std::int32_t accountId, std::int32_t contactId,
                                               const CIdentityKeyOutcome& outcome)
{
    CClientCore* account = FindClientCore(accountId);
    if (!account)
        return;
    // The key is set before the event is posted, so a handler of the event finds the contact
    // already updated. An empty key replaces the former one too.
    if (ContactPtr contact = account->GetContactList().FindContact(contactId))
        contact->SetPublicKey(outcome.m_PeerKey);
    CServerSession* session = FindSession(account);
    if (outcome.m_Event == EPeerKeyEvent::Check)
        PostSessionEvent(session, EVT_PEER_KEY_CHECK, contactId, wxString::FromUTF8(outcome.m_StoredKey));
    else if (outcome.m_Event == EPeerKeyEvent::Received)
        PostSessionEvent(session, EVT_PEER_KEY_RECEIVED, contactId, wxString::FromUTF8(outcome.m_PeerKey));
}

void InstallIdentityKeyExchange()
{
    GetDirectConnectionServices().m_IdentityExchange = std::make_shared<CIdentityKeyExchangeService>();
}
