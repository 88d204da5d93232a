// The identity-key exchange against a peer that sends anything, over an in-memory transport:
// key texts with their lengths, session keys and challenges enciphered in hex, the challenge's
// answer. The first byte sets the roles: this side holds a key pair (bit 0), the peer takes part
// (bit 1) and announced a key (bit 2), this side made the connection (bit 3), a key is stored for
// the contact (bit 4). The account's pair is made once per run. Whatever the peer sends, a failed
// exchange hands on no key, and a key counts as matching only when it equals the stored one.
#include "core/CryptoKeys.h"
#include "peer/IdentityKeyHandshake.h"
#include "peer/MemoryTransport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct CPair
{
    std::string m_Private;
    std::string m_Public;
};

const CPair& AccountPair()
{
    static const CPair pair = [] {
        CPair made;
        if (!CCryptoKeys::GenerateIdentityKeyPair(1024, made.m_Private, made.m_Public))
            std::abort();
        return made;
    }();
    return pair;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t roles = data[0];
    CCryptoKeys identity;
    if (roles & 1) {
        identity.SetPublicKey(AccountPair().m_Public);
        identity.SetPrivateKey(AccountPair().m_Private);
    }
    CCryptoKeys connection;
    connection.SetSessionKey(std::string("first handshake key"));
    const std::string stored = (roles & 16) ? AccountPair().m_Public : std::string();
    CMemoryTransport transport(data + 1, size - 1);
    transport.SetOutputLimit(0);
    CIdentityKeyHandshake handshake(transport, identity, connection, [&stored] { return stored; });
    CIdentityKeyInputs inputs;
    inputs.m_PeerTakesPart = roles & 2;
    inputs.m_PeerHasKey = roles & 4;
    inputs.m_Outgoing = roles & 8;
    inputs.m_SessionKeyLength = IdentitySessionKeyLength(2, 0);
    inputs.m_CipherTextLength = IdentityCipherTextLength(1, 0);
    const CIdentityKeyOutcome outcome = handshake.Run(inputs);
    if (!outcome.m_Ok && !outcome.m_PeerKey.empty())
        __builtin_trap();
    if (outcome.m_Status == PEER_KEY_MATCHES && !PeerKeyTextsEqual(outcome.m_PeerKey, outcome.m_StoredKey))
        __builtin_trap();
    if (outcome.m_Event == EPeerKeyEvent::Received && outcome.m_PeerKey.empty())
        __builtin_trap();
    return 0;
}
