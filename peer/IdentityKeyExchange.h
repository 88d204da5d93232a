#pragma once
// The program's identity-key exchange: what the direct connections' seam (CIdentityKeyExchange of
// DirectConnectionServices.h) runs on a connection's worker thread, over CIdentityKeyHandshake.
//
// The worker asks the main thread once (CIdentityExchangeContext::CallOnMainThread) for the contact's key file (the contact's user name and
// the account's key store belong to the main thread), reads the file itself, runs the handshake
// and hands the outcome back with a post: on the main thread the contact's key text becomes the
// one from this exchange (empty when none arrived or the challenge failed), then
// EVT_PEER_KEY_CHECK (status 1; int: the contact's user id, text: the stored key) or
// EVT_PEER_KEY_RECEIVED (statuses 3 to 5; text: the received key) is queued to the account's
// session. A main thread that does not answer in time fails the exchange: a key compared with
// nothing would hide a mismatch.
#include "peer/DirectConnectionServices.h"
#include "peer/IdentityKeyHandshake.h"

#include <chrono>
#include <optional>
#include <string>

class CIdentityKeyExchangeService : public CIdentityKeyExchange
{
public:
    explicit CIdentityKeyExchangeService(std::chrono::milliseconds mainThreadWait = std::chrono::milliseconds(9000));

    bool HoldsIdentityKeys(CCryptoKeys& accountKeys) const override;
    bool Exchange(CIdentityExchangeContext& context, bool peerTakesPart, bool peerHasKey) override;

    // Main thread: the contact's key file (empty: none is stored or can be); nothing when the
    // account or the contact is unknown.
    static std::optional<std::string> FindContactKeyFile(std::int32_t accountId, std::int32_t contactId);
    // Main thread: the hand-over described above.
    static void ApplyOutcome(std::int32_t accountId, std::int32_t contactId, const CIdentityKeyOutcome& outcome);

private:
    // Through the connection's main-thread call when it has one; else a bounded wait of its own.
    std::optional<std::string> AskContactKeyFile(const CIdentityExchangeContext& context) const;

    std::chrono::milliseconds m_MainThreadWait;
};

// Plugs the service into GetDirectConnectionServices() (main thread, at start-up).
void InstallIdentityKeyExchange();
