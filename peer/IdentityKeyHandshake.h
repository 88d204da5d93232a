#pragma once
// The identity-key exchange of a direct connection: run by the connection's worker thread right
// after the session-key handshake (the session record and the accept answer), straight on the
// socket, before the connection counts as connected.
//
//  - A user with an identity key pair sends its public key text; the peer answers with a fresh
//    Blowfish session key enciphered under it, which both sides use from then on.
//  - When both have keys, the side that made the connection also receives the peer's key and
//    challenges it: 16 random non-zero bytes enciphered under that key, which the peer must give
//    back deciphered. A wrong answer takes the key back (status 1 or 2, not a failure).
//  - The peer's key is compared with the one stored for the contact (CR LF and LF count equal).
//
// Wire: int32 values little-endian; key texts without terminator, preceded by their int32 length;
// cipher texts as upper-case hex of the length both sides know; the answer is 16 raw bytes.
//
// The outcome is a plain value. Any step that breaks (short read, a length out of bounds, a key
// that cannot encipher, a session key that does not decipher to the agreed length) fails the
// whole exchange (m_Ok false): the caller ends the connection attempt instead of running with
// two different session keys. Nothing from an earlier connection is used: the peer key text of
// the outcome is what arrived and held in this exchange, or empty.
//
// Plain C++ over a CByteTransport: no windows, no contact list. The program's seam
// (IdentityKeyExchange.h) hands the outcome to the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CByteTransport;
class CCryptoKeys;

enum EPeerKeyStatus : std::int32_t
{
    PEER_KEY_NONE = 0,         // no identity key involved
    PEER_KEY_NOT_RECEIVED = 1, // a key is stored for the contact, the peer presented none
    PEER_KEY_OWN_USED = 2,     // the peer used this user's key; it has none and none is stored
    PEER_KEY_RECEIVED = 3,     // received, none stored
    PEER_KEY_MATCHES = 4,      // received, equal to the stored one
    PEER_KEY_MISMATCH = 5      // received, different from the stored one
};

enum class EPeerKeyEvent
{
    None,
    Check,   // EVT_PEER_KEY_CHECK
    Received // EVT_PEER_KEY_RECEIVED
};

struct CIdentityKeyInputs
{
    bool m_PeerTakesPart = false; // the peer runs this exchange
    bool m_PeerHasKey = false;    // the peer announced an identity key pair
    bool m_Outgoing = false;      // this side challenges when both have keys
    int m_SessionKeyLength = 32;  // IdentitySessionKeyLength
    int m_CipherTextLength = 256; // IdentityCipherTextLength
};

struct CIdentityKeyOutcome
{
    bool m_Ok = true;        // false: a step ran and failed
    bool m_Verified = false; // a step ran and succeeded
    std::int32_t m_Status = PEER_KEY_NONE;
    EPeerKeyEvent m_Event = EPeerKeyEvent::None;
    std::string m_PeerKey;   // the peer's key text from this exchange, empty when none held
    std::string m_StoredKey; // the key stored for the contact (CR LF already turned into LF)
};

// Blowfish key bytes sent under an identity key: the account's session key level × 16 without a
// network number (≤ 0), × 8 with one; at most 56.
int IdentitySessionKeyLength(int sessionKeyLevel, int network);
// Hex characters of an RSA cipher text under an identity key of the account's size: the RSA key
// level × 256 without a network number, × 128 with one.
int IdentityCipherTextLength(int rsaKeyLevel, int network);

// Whether a received key text equals the stored one; CR LF and LF line ends count equal.
bool PeerKeyTextsEqual(const std::string& received, const std::string& stored);

class CIdentityKeyHandshake
{
public:
    static constexpr std::size_t ChallengeLength = 16;
    // Longer than any Base64 public key of up to 4096 bits with its line breaks.
    static constexpr std::int32_t MaxKeyTextLength = 8192;

    // `identity`: the account's key holder (own identity pair). `connection`: the connection's key
    // holder, whose session key the exchange replaces. `readStoredKey`: the contact's stored key
    // text (ReadContactPublicKey), called once after the steps. All outlive the exchange.
    CIdentityKeyHandshake(CByteTransport& transport, const CCryptoKeys& identity, CCryptoKeys& connection,
                         std::function<std::string()> readStoredKey);

    CIdentityKeyOutcome Run(const CIdentityKeyInputs& inputs);

    // The four steps; public for tests of a single side against scripted bytes.
    bool OfferOwnKey();
    bool AcceptPeerKey();
    bool OfferOwnKeyAndChallenge();
    bool AcceptPeerKeyAndAnswer();

    const std::string& GetPeerKey() const { return m_PeerKey; }
    void SetLengths(int sessionKeyLength, int cipherTextLength);

private:
    bool SendOwnKey();
    bool ReadPeerKey(std::string& keyText);
    bool ReadInt32(std::int32_t& value);

    CByteTransport& m_Transport;
    const CCryptoKeys& m_Identity;
    CCryptoKeys& m_Connection;
    std::function<std::string()> m_ReadStoredKey;
    int m_SessionKeyLength = 32;
    int m_CipherTextLength = 256;
    std::string m_PeerKey;
};
