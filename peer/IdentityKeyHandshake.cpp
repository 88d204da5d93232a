/*
 * Agrees on a new session key under RSA identity keys and reports how the peer's key relates to
 * the stored one. Run picks the step that fits which sides have keys and which one made the
 * connection, then derives status and event from the result. The steps mirror each other: what one
 * side writes the other reads in the same order, and cipher texts carry no length, so both must
 * work with the same lengths. A step that succeeds has replaced the session key in m_Connection,
 * and m_PeerKey hands the peer's key from the steps to Run.
 */
#include "peer/IdentityKeyHandshake.h"

#include "core/CryptoKeys.h"
#include "core/KeyFiles.h"
#include "peer/BlockCodec.h"
#include "peer/ByteTransport.h"

#include <algorithm>
#include <cstring>

int IdentitySessionKeyLength(int sessionKeyLevel, int network)
{
    // Level 2 gives 32 bytes without a network number and 16 with one. Level 4 without one gives
    // 64, which is cut to the maximum, and a negative level gives 0.
    const int length = sessionKeyLevel * (network <= 0 ? 16 : 8);
    return std::clamp(length, 0, CCryptoKeys::MaxSessionKeyLength);
}

int IdentityCipherTextLength(int rsaKeyLevel, int network)
{
    // Two hex characters stand for one byte: level 1 without a network number gives 256
    // characters, the 128 bytes of a 1024-bit RSA result. A negative level gives 0, which the
    // steps refuse.
    return std::max(0, rsaKeyLevel) * (network <= 0 ? 256 : 128);
}

bool PeerKeyTextsEqual(const std::string& received, const std::string& stored)
{
    return CrLfToLf(received) == CrLfToLf(stored);
}

namespace {

// Compares without stopping at the first difference: the answer is a secret's proof.
bool SameBytes(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Each differing pair leaves at least one bit set, and OR never clears it again, so the result
    // is zero only when all bytes agree.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The characters are overwritten first because clear alone resets the length and need not touch
// the buffer.
void Wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

} // namespace

CIdentityKeyHandshake::CIdentityKeyHandshake(CByteTransport& transport, const CCryptoKeys& identity,
                                           CCryptoKeys& connection, std::function<std::string()> readStoredKey)
    : m_Transport(transport), m_Identity(identity), m_Connection(connection), m_ReadStoredKey(std::move(readStoredKey))
{
}

void CIdentityKeyHandshake::SetLengths(int sessionKeyLength, int cipherTextLength)
{
    m_SessionKeyLength = sessionKeyLength;
    m_CipherTextLength = cipherTextLength;
}

bool CIdentityKeyHandshake::ReadInt32(std::int32_t& value)
{
    std::uint8_t bytes[4];
    if (!m_Transport.ReadExactly(bytes, sizeof bytes))
        return false;
    value = static_cast<std::int32_t>(PeerFraming::GetInt32(bytes));
    return true;
}

bool CIdentityKeyHandshake::SendOwnKey()
{
    const std::string key = m_Identity.GetPublicKey();
    // The same upper limit as in ReadPeerKey, so a key that the reading code would refuse is not
    // sent.
    if (key.empty() || key.size() > static_cast<std::size_t>(MaxKeyTextLength))
        return false;
    // Length and text share one buffer and go out in one write: a key of 300 characters makes a
    // frame of 304 bytes.
    std::string frame(4 + key.size(), '\0');
    PeerFraming::PutInt32(reinterpret_cast<std::uint8_t*>(&frame[0]), static_cast<std::uint32_t>(key.size()));
    std::memcpy(&frame[4], key.data(), key.size());
    return m_Transport.WriteAll(frame.data(), frame.size());
}

bool CIdentityKeyHandshake::ReadPeerKey(std::string& keyText)
{
    std::int32_t length = 0;
    // The length comes from the peer and is checked before it sizes the buffer; a negative value
    // would become a huge one in the cast.
    if (!ReadInt32(length) || length <= 0 || length > MaxKeyTextLength)
        return false;
    keyText.assign(static_cast<std::size_t>(length), '\0');
    return m_Transport.ReadExactly(&keyText[0], keyText.size());
}

bool CIdentityKeyHandshake::OfferOwnKey()
{
    // The lengths are tested first, so with unusable ones the key is not sent at all.
    if (m_CipherTextLength <= 0 || m_SessionKeyLength < CCryptoKeys::MinSessionKeyLength || !SendOwnKey())
        return false;
    std::string cipherText(static_cast<std::size_t>(m_CipherTextLength), '\0');
    if (!m_Transport.ReadExactly(&cipherText[0], cipherText.size()))
        return false;
    auto key = m_Identity.DecryptWithIdentityKey(cipherText);
    if (!key)
        return false;
    // The key travels as zero-terminated text: what counts is the part before the first zero.
    const std::size_t length = std::min(key->size(), key->find('\0'));
    const bool usable = length == static_cast<std::size_t>(m_SessionKeyLength);
    // Only a key of exactly the agreed length is installed; otherwise the connection keeps the one
    // it had.
    if (usable)
        m_Connection.SetSessionKey(key->substr(0, length));
    Wipe(*key);
    return usable;
}

// The counterpart of OfferOwnKey: reads the peer's public key, makes a session key, and sends it
// enciphered under that key.
bool CIdentityKeyHandshake::AcceptPeerKey()
{
    std::string peerKey;
    if (!ReadPeerKey(peerKey) || m_SessionKeyLength < CCryptoKeys::MinSessionKeyLength || m_CipherTextLength <= 0)
        return false;
    // The new key goes in only once it can be sent: both sides must end with the same key.
    const std::string previous = m_Connection.GetSessionKey();
    // Zero bytes are excluded because the other side cuts the key at the first zero, which would
    // leave the two with different keys.
    std::string key = CCryptoKeys::RandomNonZeroBytes(static_cast<std::size_t>(m_SessionKeyLength));
    const auto cipherText =
        key.size() == static_cast<std::size_t>(m_SessionKeyLength) ? CCryptoKeys::EncryptWithKey(key, peerKey) : std::nullopt;
    // A key of another size than the account's gives a cipher text the peer does not expect.
    if (!cipherText || cipherText->size() != static_cast<std::size_t>(m_CipherTextLength)) {
        Wipe(key);
        return false;
    }
    m_Connection.SetSessionKey(key);
    Wipe(key);
    if (!m_Transport.WriteAll(cipherText->data(), cipherText->size())) {
        // The peer may not have received the new key, so the earlier one is put back.
        m_Connection.SetSessionKey(previous);
        return false;
    }
    // Recorded last, so that a step which broke off leaves no key behind.
    m_PeerKey = peerKey;
    return true;
}

bool CIdentityKeyHandshake::OfferOwnKeyAndChallenge()
{
    if (!OfferOwnKey())
        return false;
    std::string peerKey;
    if (!ReadPeerKey(peerKey))
        return false;
    const std::string challenge = CCryptoKeys::RandomNonZeroBytes(ChallengeLength);
    if (challenge.size() != ChallengeLength)
        return false;
    // A key that cannot encipher the challenge is not accepted; the peer waits for a cipher text
    // that will not come, so the exchange fails rather than hangs.
    const auto cipherText = CCryptoKeys::EncryptWithKey(challenge, peerKey);
    if (!cipherText || !m_Transport.WriteAll(cipherText->data(), cipherText->size()))
        return false;
    std::string answer(ChallengeLength, '\0');
    if (!m_Transport.ReadExactly(&answer[0], answer.size()))
        return false;
    // A wrong answer is still a completed step: the function returns true, the session key from
    // OfferOwnKey stays, and the empty m_PeerKey tells Run what happened.
    if (SameBytes(answer, challenge))
        m_PeerKey = peerKey;
    else
        m_PeerKey.clear();
    return true;
}

// Follows the order of OfferOwnKeyAndChallenge from the other end: take the peer's key, send the
// session key, send the own key, then answer the challenge.
bool CIdentityKeyHandshake::AcceptPeerKeyAndAnswer()
{
    if (!AcceptPeerKey() || !SendOwnKey() || m_CipherTextLength <= 0)
        return false;
    std::string cipherText(static_cast<std::size_t>(m_CipherTextLength), '\0');
    if (!m_Transport.ReadExactly(&cipherText[0], cipherText.size()))
        return false;
    // Only a challenge of exactly the agreed size is answered: anything else could ask this
    // side to decipher a session key sent under its identity key.
    auto plain = m_Identity.DecryptWithIdentityKey(cipherText);
    std::string answer;
    if (plain && plain->size() == ChallengeLength)
        answer = *plain;
    else
        answer = CCryptoKeys::RandomBytes(ChallengeLength);
    if (plain)
        Wipe(*plain);
    // Keeps the answer at 16 bytes even if the random bytes came back short; the peer waits for
    // exactly that many.
    if (answer.size() != ChallengeLength)
        answer.assign(ChallengeLength, '\0');
    return m_Transport.WriteAll(answer.data(), answer.size());
}

CIdentityKeyOutcome CIdentityKeyHandshake::Run(const CIdentityKeyInputs& inputs)
{
    SetLengths(inputs.m_SessionKeyLength, inputs.m_CipherTextLength);
    m_PeerKey.clear();

    CIdentityKeyOutcome outcome;
    const bool ownKeys = m_Identity.HasIdentityKeys();
    // A local copy, because a failed challenge below changes it and the status depends on the
    // changed value.
    bool peerHasKey = inputs.m_PeerHasKey;
    // Tells a step that failed from no step at all. Both leave done false, but only the first
    // fails the exchange.
    bool attempted = false;
    bool done = false;
    if (ownKeys && peerHasKey) {
        attempted = true;
        if (inputs.m_Outgoing) {
            done = OfferOwnKeyAndChallenge();
            // A wrong answer took the key back: the peer counts as one without a key.
            if (done && m_PeerKey.empty())
                peerHasKey = false;
        } else {
            done = AcceptPeerKeyAndAnswer();
        }
    } else if (ownKeys && inputs.m_PeerTakesPart) {
        // The peer has no key of its own but takes part, so it can still send a session key under
        // this side's key.
        attempted = true;
        done = OfferOwnKey();
    } else if (!ownKeys && peerHasKey) {
        attempted = true;
        done = AcceptPeerKey();
    }

    outcome.m_Verified = done;
    if (attempted && !done) {
        outcome.m_Ok = false;
        m_PeerKey.clear();
        return outcome;
    }
    outcome.m_PeerKey = m_PeerKey;
    // Reached only when no step failed; after a failure the stored key is not read.
    outcome.m_StoredKey = m_ReadStoredKey ? CrLfToLf(m_ReadStoredKey()) : std::string();

    // Tested before done, so a stored key decides even after a successful step. If the peer fails
    // the challenge while a key is stored, the status is PEER_KEY_NOT_RECEIVED although m_Verified
    // is true.
    if (!outcome.m_StoredKey.empty() && !peerHasKey) {
        outcome.m_Status = PEER_KEY_NOT_RECEIVED;
        outcome.m_Event = EPeerKeyEvent::Check;
    } else if (done) {
        if (!peerHasKey) {
            // No event goes with this status: no key was received and none is stored to check
            // against.
            outcome.m_Status = PEER_KEY_OWN_USED;
        } else {
            if (outcome.m_StoredKey.empty())
                outcome.m_Status = PEER_KEY_RECEIVED;
            else if (PeerKeyTextsEqual(outcome.m_PeerKey, outcome.m_StoredKey))
                outcome.m_Status = PEER_KEY_MATCHES;
            else
                outcome.m_Status = PEER_KEY_MISMATCH;
            // Set for a match as well as for a new or different key; the three cases differ only
            // in the status.
            outcome.m_Event = EPeerKeyEvent::Received;
        }
    }
    return outcome;
}
