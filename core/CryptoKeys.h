#pragma once
// Keys of one account or one direct connection, and every cryptographic operation of the client.
//
// Text forms, fixed by the wire and the key files:
//  - Session key pair: DER (X.509 SubjectPublicKeyInfo / PKCS #8 PrivateKeyInfo) as upper-case hex
//    without separators. With public exponent 17 a public key text has 184, 320, 448 or 584
//    characters for 512, 1024, 1536 or 2048 bits (PeerKeyTextLength).
//  - Identity keys: the same DER in standard Base64, a "\n" after every 72 characters and at the end;
//    read with line breaks and any other non-alphabet characters ignored.
//  - RSA cipher texts: OAEP with SHA-1 (MGF1 SHA-1, empty label), upper-case hex, n/4 characters for
//    an n-bit key. Hex is read in either case; anything that is not whole hex pairs is refused.
//  - Blowfish: CFB with a full 8-byte feedback block, keyed with the session key (4 to 56 bytes) and
//    restarted from an all-zero IV on every call. Sender and receiver stay in step only because they
//    encipher and decipher the same units (a framed block, a datagram, a fixed record).
//
// Every random draw comes from a per-thread AutoSeededRandomPool. Nothing here throws: a Crypto++
// failure becomes an empty optional, false, or a key-check code. Byte strings (session keys, random
// bytes, RSA plain texts) travel in std::string and may hold zero bytes; callers that hand a
// zero-terminated text pass it without its terminator.
//
// Threads: an account's instance is read by connection worker threads while the GUI thread may set
// new identity keys, so every member function takes the object's own lock and getters return copies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Results of the key checks; callers store and compare the numbers.
enum EKeyCheck : int
{
    KEY_CHECK_OK = 0,
    KEY_CHECK_UNREADABLE = 1, // empty, not Base64/DER of an RSA key, or the test run failed
    KEY_CHECK_WRONG_SIZE = 2, // a readable key whose modulus has another bit count
    KEY_CHECK_MISMATCH = 3    // a pair whose private key does not undo its public key
};

// Characters of a peer's session public key text for an RSA key level: 1 → 184, 2 → 320,
// 3 → 448, 4 and above → 584, below 1 → 0.
int PeerKeyTextLength(int rsaKeyLevel);

// Base64 private / public key text against an expected modulus size in bits (EKeyCheck codes 0-2).
int ValidatePrivateKey(const std::string& privateText, int expectedBits);
int ValidatePublicKey(const std::string& publicText, int expectedBits);
// Encrypts "Testing 1-2-3" under the public key and decrypts it with the private key (codes 0-3).
int ValidateKeyPair(const std::string& publicText, const std::string& privateText, int expectedBits);

class CCryptoKeys
{
public:
    static constexpr int PublicExponent = 17;
    static constexpr int Base64LineLength = 72;
    static constexpr int MinSessionKeyLength = 4;
    static constexpr int MaxSessionKeyLength = 56;

    CCryptoKeys();
    virtual ~CCryptoKeys();
    CCryptoKeys(const CCryptoKeys&) = delete;
    CCryptoKeys& operator=(const CCryptoKeys&) = delete;

    // Holder for the stored-password cipher: a session key of `length` bytes made by writing the
    // pass text end to end until at least 8 bytes are filled ("abc", 8 → "abcabcab"). Null for an
    // empty text or a length outside 8 to 56.
    static std::unique_ptr<CCryptoKeys> FromPassText(const std::string& passText, int length = 8);

    // Session key pair: replaces both hex texts; false (texts unchanged) when generation fails.
    bool GenerateSessionKeyPair(int bits);
    std::string GetSessionPublicKey() const;
    std::size_t GetSessionPublicKeyLength() const;
    bool HasSessionKeyPair() const;

    // A new identity pair as Base64 texts (private, public); the holder is not changed.
    static bool GenerateIdentityKeyPair(int bits, std::string& privateText, std::string& publicText);

    // Identity keys (Base64 texts) of the user.
    void SetPublicKey(const std::string& publicText);
    void SetPrivateKey(const std::string& privateText);
    void FreeKeyBuffers();
    bool HasIdentityKeys() const;
    std::string GetPublicKey() const;
    std::size_t GetPublicKeyLength() const;

    // RSA-OAEP encryption under a public key given as hex (a peer's session key) or Base64 (an
    // identity key). Empty when the key text is empty or unreadable, or the plain text is longer than
    // the key allows (22 bytes at 512 bits). Result: upper-case hex.
    static std::optional<std::string> EncryptForPeer(const std::string& plainText, const std::string& publicKeyHex);
    static std::optional<std::string> EncryptWithKey(const std::string& plainText, const std::string& publicKeyBase64);
    // Decrypts a hex cipher text with the session or identity private key. Empty when the key is
    // absent, the text is not hex of the key's cipher length, or OAEP decoding fails.
    std::optional<std::string> DecryptWithSessionPrivateKey(const std::string& cipherHex) const;
    std::optional<std::string> DecryptWithIdentityKey(const std::string& cipherHex) const;

    // `count` random bytes, zero included; RandomNonZeroBytes draws again until none is zero
    // (session keys and challenges travel as zero-terminated text). Empty only when the system
    // gives no entropy.
    static std::string RandomBytes(std::size_t count);
    static std::string RandomNonZeroBytes(std::size_t count);

    // Blowfish session key.
    void NewSessionKey(int length);
    bool SetSessionKey(const std::string& key);
    bool SetSessionKey(const void* bytes, std::size_t length);
    std::string GetSessionKey() const;
    int GetSessionKeyLength() const;

    // Blowfish-CFB from the zero IV. The buffer forms give a result of exactly `length` bytes; all
    // fail (empty / false, data untouched) when the session key is not 4 to 56 bytes long.
    std::optional<std::vector<std::uint8_t>> EncryptBuffer(const void* data, std::size_t length) const;
    std::optional<std::vector<std::uint8_t>> DecryptBuffer(const void* data, std::size_t length) const;
    bool EncryptInPlace(void* data, std::size_t length) const;
    bool DecryptInPlace(void* data, std::size_t length) const;

private:
    bool RunBlowfish(bool encipher, const std::uint8_t* input, std::uint8_t* output, std::size_t length) const;

    mutable std::mutex m_Lock;
    std::string m_SessionPublicKey;
    std::string m_SessionPrivateKey;
    std::string m_IdentityPublicKey;
    std::string m_IdentityPrivateKey;
    std::string m_SessionKey;
};
