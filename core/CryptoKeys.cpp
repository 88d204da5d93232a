/*
 * Makes and checks RSA key pairs, encrypts short texts with RSA-OAEP, and enciphers buffers with
 * Blowfish in CFB mode under a session key. The helpers at the top work on DER bytes and mostly
 * turn Crypto++ exceptions into plain failure results; the class's methods convert between DER and
 * the stored texts, hex for the session pair and Base64 for the identity pair. The stored keys
 * share m_Lock, which is held just long enough to copy or replace them, so slow cipher work runs
 * outside it. Decrypting and buffer calls fail until the key they need has been set.
 */
#include "core/CryptoKeys.h"

#include <cryptopp/base64.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace {

using Encryptor = CryptoPP::RSAES<CryptoPP::OAEP<CryptoPP::SHA1>>::Encryptor;
using Decryptor = CryptoPP::RSAES<CryptoPP::OAEP<CryptoPP::SHA1>>::Decryptor;

// Keys below 512 bits leave no room for OAEP with SHA-1; the cap keeps a peer's key from costing
// us unbounded work (the largest key a user can be asked for is 4096 bits).
constexpr unsigned MinKeyBits = 512;
constexpr unsigned MaxKeyBits = 8192;

// Thirteen bytes, which fit even the smallest allowed key: 512 bits make 64 bytes, OAEP with SHA-1
// takes 42 of them, and 22 remain.
const char* const KeyCheckText = "Testing 1-2-3";
// Every RunBlowfish call starts from this block, so both ends must use the same one to read each
// other's data.
const std::uint8_t ZeroIv[CryptoPP::Blowfish::BLOCKSIZE] = {};

// One generator per thread: no lock between connection threads, and each is seeded by the system.
CryptoPP::RandomNumberGenerator& ThreadRandomPool()
{
    // Built on a thread's first call. Seeding can throw, so callers reach this function from
    // inside a try block.
    thread_local CryptoPP::AutoSeededRandomPool pool;
    return pool;
}

std::string ToHex(const std::string& bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and index
    // outside Digits. Byte 0x4F gives digits 4 and 15, written "4F".
    for (unsigned char byte : bytes)
    {
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

int HexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// Strict: an odd length or a non-hex character refuses the whole text.
std::optional<std::string> FromHex(const std::string& text)
{
    // An empty text passes and yields an empty string, not nullopt, so callers have to test for
    // emptiness themselves.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2)
    {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// The Base64 filters skip characters outside the alphabet, so a broken text decodes to bytes that
// then fail as DER; an empty result stands for any failure of the filters themselves.
std::string ToBase64Lines(const std::string& bytes)
{
    std::string text;
    try
    {
        // With true as its second argument the source pumps everything through during
        // construction, so text is complete right after this statement. Each filter owns the one
        // attached to it, so nothing made with new here needs deleting.
        CryptoPP::StringSource source(bytes, true,
            new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), true, CCryptoKeys::Base64LineLength));
    }
    catch (const std::exception&)
    {
        text.clear();
    }
    return text;
}

std::string FromBase64(const std::string& text)
{
    std::string bytes;
    try
    {
        CryptoPP::StringSource source(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
    }
    catch (const std::exception&)
    {
        bytes.clear();
    }
    return bytes;
}

bool KeySizeAllowed(const CryptoPP::Integer& modulus)
{
    return modulus.BitCount() >= MinKeyBits && modulus.BitCount() <= MaxKeyBits;
}

// DER readers; they throw on bad input and are only called inside a try block.
CryptoPP::RSA::PublicKey ReadPublicKey(const std::string& der)
{
    CryptoPP::RSA::PublicKey key;
    CryptoPP::StringSource source(der, true);
    key.BERDecode(source);
    return key;
}

CryptoPP::RSA::PrivateKey ReadPrivateKey(const std::string& der)
{
    CryptoPP::RSA::PrivateKey key;
    CryptoPP::StringSource source(der, true);
    key.BERDecode(source);
    return key;
}

template <typename Key>
std::string WriteDer(const Key& key)
{
    std::string der;
    CryptoPP::StringSink sink(der);
    key.DEREncode(sink);
    return der;
}

// A new pair as DER texts (PKCS #8 private, X.509 public).
bool GenerateKeyPairDer(int bits, std::string& privateDer, std::string& publicDer)
{
    // Compared as int, so a negative size is refused here instead of turning into a huge unsigned
    // number in the cast below.
    if (bits < static_cast<int>(MinKeyBits) || bits > static_cast<int>(MaxKeyBits))
        return false;
    try
    {
        CryptoPP::RSA::PrivateKey privateKey;
        privateKey.Initialize(ThreadRandomPool(), static_cast<unsigned>(bits), CryptoPP::Integer(CCryptoKeys::PublicExponent));
        // A private key object also carries the public numbers; this copies just the modulus and
        // the public exponent out of it.
        const CryptoPP::RSA::PublicKey publicKey(privateKey);
        privateDer = WriteDer(privateKey);
        publicDer = WriteDer(publicKey);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::optional<std::string> EncryptWithDer(const std::string& plainText, const std::string& publicDer)
{
    try
    {
        const CryptoPP::RSA::PublicKey key = ReadPublicKey(publicDer);
        // The size test stands first so that an oversized key is turned away before any validation
        // work is spent on it.
        if (!KeySizeAllowed(key.GetModulus()) || !key.Validate(ThreadRandomPool(), 0))
            return std::nullopt;
        const Encryptor encryptor(key);
        // The text must fit one RSA block and is not split: a 1024-bit key has 128 bytes, less 42
        // for OAEP, so 86 bytes pass and 87 are refused.
        if (plainText.size() > encryptor.FixedMaxPlaintextLength())
            return std::nullopt;
        std::string cipher(encryptor.FixedCiphertextLength(), '\0');
        encryptor.Encrypt(ThreadRandomPool(), reinterpret_cast<const CryptoPP::byte*>(plainText.data()), plainText.size(),
            reinterpret_cast<CryptoPP::byte*>(&cipher[0]));
        return ToHex(cipher);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<std::string> DecryptWithDer(const std::string& cipherHex, const std::string& privateDer)
{
    if (privateDer.empty())
        return std::nullopt;
    const std::optional<std::string> cipher = FromHex(cipherHex);
    if (!cipher)
        return std::nullopt;
    try
    {
        const CryptoPP::RSA::PrivateKey key = ReadPrivateKey(privateDer);
        if (!KeySizeAllowed(key.GetModulus()))
            return std::nullopt;
        const Decryptor decryptor(key);
        // The cipher must be exactly one block long: for a 1024-bit key that is 128 bytes, or 256
        // hex digits.
        if (cipher->size() != decryptor.FixedCiphertextLength())
            return std::nullopt;
        // Sized for the longest possible message, because the real length is known only after
        // decoding; the resize below then cuts it, for example from 86 to 13 bytes.
        std::string plain(decryptor.FixedMaxPlaintextLength(), '\0');
        const CryptoPP::DecodingResult result = decryptor.Decrypt(ThreadRandomPool(),
            reinterpret_cast<const CryptoPP::byte*>(cipher->data()), cipher->size(),
            reinterpret_cast<CryptoPP::byte*>(&plain[0]));
        // Bad OAEP padding, as from a key of another pair, is reported through this flag and not
        // by an exception.
        if (!result.isValidCoding)
            return std::nullopt;
        plain.resize(result.messageLength);
        return plain;
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

// Checks one key text by itself. An empty or broken text makes BERDecode throw and counts as
// unreadable; the size is compared last, so KEY_CHECK_WRONG_SIZE means that the key is otherwise
// valid.
template <typename Key>
int CheckKeyText(const std::string& text, int expectedBits)
{
    try
    {
        Key key;
        const std::string der = FromBase64(text);
        CryptoPP::StringSource source(der, true);
        key.BERDecode(source);
        // Level 1 also checks that the numbers of a private key belong together.
        if (!key.Validate(ThreadRandomPool(), 1))
            return KEY_CHECK_UNREADABLE;
        return static_cast<int>(key.GetModulus().BitCount()) == expectedBits ? KEY_CHECK_OK : KEY_CHECK_WRONG_SIZE;
    }
    catch (const std::exception&)
    {
        return KEY_CHECK_UNREADABLE;
    }
}

} // namespace

// Levels below 1 give 0, and levels above 4 share the last entry: level 2 gives 320, while level 9
// is taken as 4 and gives 584.
int PeerKeyTextLength(int rsaKeyLevel)
{
    if (rsaKeyLevel < 1)
        return 0;
    static const int Lengths[] = {184, 320, 448, 584};
    return Lengths[std::min(rsaKeyLevel, 4) - 1];
}

int ValidatePrivateKey(const std::string& privateText, int expectedBits)
{
    return CheckKeyText<CryptoPP::RSA::PrivateKey>(privateText, expectedBits);
}

int ValidatePublicKey(const std::string& publicText, int expectedBits)
{
    return CheckKeyText<CryptoPP::RSA::PublicKey>(publicText, expectedBits);
}

// Tests that the two keys belong together by encrypting KeyCheckText with the public one and
// decrypting it with the private one. A wrong size is reported ahead of a mismatch: a 1024-bit
// public key with a foreign private key, where 2048 bits are expected, gives KEY_CHECK_WRONG_SIZE.
// A public key outside MinKeyBits to MaxKeyBits comes back as unreadable, since EncryptWithDer
// refuses it.
int ValidateKeyPair(const std::string& publicText, const std::string& privateText, int expectedBits)
{
    if (publicText.empty() || privateText.empty())
        return KEY_CHECK_UNREADABLE;
    unsigned bitCount = 0;
    try
    {
        bitCount = ReadPublicKey(FromBase64(publicText)).GetModulus().BitCount();
    }
    catch (const std::exception&)
    {
        return KEY_CHECK_UNREADABLE;
    }
    const std::optional<std::string> cipher = EncryptWithDer(KeyCheckText, FromBase64(publicText));
    if (!cipher)
        return KEY_CHECK_UNREADABLE;
    const std::optional<std::string> plain = DecryptWithDer(*cipher, FromBase64(privateText));
    if (!plain)
    {
        // A private key that reads but belongs to another pair fails OAEP decoding: that is a
        // mismatch, not an unreadable text.
        try
        {
            ReadPrivateKey(FromBase64(privateText));
        }
        catch (const std::exception&)
        {
            return KEY_CHECK_UNREADABLE;
        }
        if (static_cast<int>(bitCount) != expectedBits)
            return KEY_CHECK_WRONG_SIZE;
        return KEY_CHECK_MISMATCH;
    }
    if (static_cast<int>(bitCount) != expectedBits)
        return KEY_CHECK_WRONG_SIZE;
    return *plain == KeyCheckText ? KEY_CHECK_OK : KEY_CHECK_MISMATCH;
}

CCryptoKeys::CCryptoKeys() = default;

// Takes no lock, so no other thread may still be using the object.
CCryptoKeys::~CCryptoKeys()
{
    // Key material should not linger in freed memory.
    for (std::string* text : {&m_SessionPrivateKey, &m_IdentityPrivateKey, &m_SessionKey})
        std::fill(text->begin(), text->end(), '\0');
}

std::unique_ptr<CCryptoKeys> CCryptoKeys::FromPassText(const std::string& passText, int length)
{
    const std::string text = passText.substr(0, passText.find('\0'));
    // Both tests also guarantee that the loop below ends: an empty text would add nothing per
    // pass, and a key shorter than eight bytes would be full before filled reached 8.
    if (text.empty() || length < 8 || length > MaxSessionKeyLength)
        return nullptr;
    // Copies of the text are laid end to end until eight bytes are filled; a longer key keeps
    // zero bytes after that, as peers that share the stored settings expect.
    std::string key(static_cast<std::size_t>(length), '\0');
    std::size_t filled = 0;
    while (filled < 8)
    {
        // With "abc" and length 16, filled goes 3, 6, 9, so the last copy runs past eight and
        // bytes 9 to 15 stay zero. With length 8 the last copy is cut to 2 bytes.
        const std::size_t count = std::min(text.size(), key.size() - filled);
        std::memcpy(&key[filled], text.data(), count);
        filled += count;
    }
    auto keys = std::make_unique<CCryptoKeys>();
    keys->m_SessionKey = key;
    return keys;
}

// The slow key generation runs before the lock is taken; both halves are then replaced in one
// step. On failure the previous pair stays in use.
bool CCryptoKeys::GenerateSessionKeyPair(int bits)
{
    std::string privateDer;
    std::string publicDer;
    if (!GenerateKeyPairDer(bits, privateDer, publicDer))
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_SessionPrivateKey = ToHex(privateDer);
    m_SessionPublicKey = ToHex(publicDer);
    return true;
}

std::string CCryptoKeys::GetSessionPublicKey() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SessionPublicKey;
}

// Counts hex digits, two for each DER byte.
std::size_t CCryptoKeys::GetSessionPublicKeyLength() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SessionPublicKey.size();
}

bool CCryptoKeys::HasSessionKeyPair() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_SessionPublicKey.empty() && !m_SessionPrivateKey.empty();
}

// Hands the pair to the caller and leaves the object's own keys alone; SetPublicKey and
// SetPrivateKey install it. The outputs are assigned only when both texts are ready, so a failure
// leaves the caller's strings as they were.
bool CCryptoKeys::GenerateIdentityKeyPair(int bits, std::string& privateText, std::string& publicText)
{
    std::string privateDer;
    std::string publicDer;
    if (!GenerateKeyPairDer(bits, privateDer, publicDer))
        return false;
    std::string privateBase64 = ToBase64Lines(privateDer);
    std::string publicBase64 = ToBase64Lines(publicDer);
    if (privateBase64.empty() || publicBase64.empty())
        return false;
    privateText = std::move(privateBase64);
    publicText = std::move(publicBase64);
    return true;
}

void CCryptoKeys::SetPublicKey(const std::string& publicText)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_IdentityPublicKey = publicText;
}

// Stores the text unchecked; a bad one shows up only later, when DecryptWithIdentityKey returns
// nullopt. The old characters are overwritten before the assignment, which may move the string to
// another buffer.
void CCryptoKeys::SetPrivateKey(const std::string& privateText)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::fill(m_IdentityPrivateKey.begin(), m_IdentityPrivateKey.end(), '\0');
    m_IdentityPrivateKey = privateText;
}

// Drops the identity pair only; the session pair and the session key stay. The private text is
// overwritten first because clear() merely resets the length.
void CCryptoKeys::FreeKeyBuffers()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::fill(m_IdentityPrivateKey.begin(), m_IdentityPrivateKey.end(), '\0');
    m_IdentityPrivateKey.clear();
    m_IdentityPublicKey.clear();
}

bool CCryptoKeys::HasIdentityKeys() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_IdentityPublicKey.empty() && !m_IdentityPrivateKey.empty();
}

std::string CCryptoKeys::GetPublicKey() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_IdentityPublicKey;
}

std::size_t CCryptoKeys::GetPublicKeyLength() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_IdentityPublicKey.size();
}

// Expects the key in the hex form that GetSessionPublicKey returns; the holder of that pair opens
// the result with DecryptWithSessionPrivateKey.
std::optional<std::string> CCryptoKeys::EncryptForPeer(const std::string& plainText, const std::string& publicKeyHex)
{
    const std::optional<std::string> der = FromHex(publicKeyHex);
    if (!der || der->empty())
        return std::nullopt;
    return EncryptWithDer(plainText, *der);
}

// The counterpart for Base64 identity keys; the result is opened with DecryptWithIdentityKey.
std::optional<std::string> CCryptoKeys::EncryptWithKey(const std::string& plainText, const std::string& publicKeyBase64)
{
    if (publicKeyBase64.empty())
        return std::nullopt;
    return EncryptWithDer(plainText, FromBase64(publicKeyBase64));
}

// Copies the key under the lock and decrypts after releasing it, so RSA work does not hold up
// other threads. Without a pair the copy is empty, FromHex passes it on as an empty string, and
// DecryptWithDer refuses that.
std::optional<std::string> CCryptoKeys::DecryptWithSessionPrivateKey(const std::string& cipherHex) const
{
    std::string privateHex;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        privateHex = m_SessionPrivateKey;
    }
    const std::optional<std::string> der = FromHex(privateHex);
    if (!der)
        return std::nullopt;
    return DecryptWithDer(cipherHex, *der);
}

std::optional<std::string> CCryptoKeys::DecryptWithIdentityKey(const std::string& cipherHex) const
{
    std::string privateText;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        privateText = m_IdentityPrivateKey;
    }
    if (privateText.empty())
        return std::nullopt;
    return DecryptWithDer(cipherHex, FromBase64(privateText));
}

std::string CCryptoKeys::RandomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    // An empty result thus stands for a count of 0 as well as for a failure; callers that ask for
    // bytes test for it.
    if (count == 0)
        return bytes;
    try
    {
        ThreadRandomPool().GenerateBlock(reinterpret_cast<CryptoPP::byte*>(&bytes[0]), count);
    }
    catch (const std::exception&)
    {
        // Without the system's entropy there are no usable bytes; an empty key fails every use.
        return std::string();
    }
    return bytes;
}

std::string CCryptoKeys::RandomNonZeroBytes(std::size_t count)
{
    // Redraw only the zero bytes: uniform over 1..255.
    std::string bytes = RandomBytes(count);
    for (char& byte : bytes)
    {
        // A draw is zero again once in 256 times on average, so this seldom repeats. If the random
        // source fails midway, the whole result is dropped, not returned half done.
        while (byte == '\0')
        {
            const std::string next = RandomBytes(1);
            if (next.empty())
                return std::string();
            byte = next[0];
        }
    }
    return bytes;
}

// A length of 0 or less, or a failing random source, leaves an empty key; the previous key is gone
// in either case.
void CCryptoKeys::NewSessionKey(int length)
{
    const std::string key = RandomNonZeroBytes(length > 0 ? static_cast<std::size_t>(length) : 0);
    std::lock_guard<std::mutex> lock(m_Lock);
    std::fill(m_SessionKey.begin(), m_SessionKey.end(), '\0');
    m_SessionKey = key;
}

// Accepts a key of any length; the limits are applied in RunBlowfish when the key is used.
bool CCryptoKeys::SetSessionKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::fill(m_SessionKey.begin(), m_SessionKey.end(), '\0');
    m_SessionKey = key;
    return true;
}

// A null pointer with length 0 clears the key. Locking is left to the other overload, because a
// std::mutex must not be locked twice by the same thread.
bool CCryptoKeys::SetSessionKey(const void* bytes, std::size_t length)
{
    if (bytes == nullptr && length > 0)
        return false;
    return SetSessionKey(length > 0 ? std::string(static_cast<const char*>(bytes), length) : std::string());
}

std::string CCryptoKeys::GetSessionKey() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SessionKey;
}

int CCryptoKeys::GetSessionKeyLength() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return static_cast<int>(m_SessionKey.size());
}

bool CCryptoKeys::RunBlowfish(bool encipher, const std::uint8_t* input, std::uint8_t* output, std::size_t length) const
{
    std::string key;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        key = m_SessionKey;
    }
    // Tested ahead of the length, so without a usable key even an empty buffer is refused.
    if (key.size() < static_cast<std::size_t>(MinSessionKeyLength) || key.size() > static_cast<std::size_t>(MaxSessionKeyLength))
        return false;
    // Has to come before the null test: data() of an empty vector may be null, and enciphering
    // nothing counts as success.
    if (length == 0)
        return true;
    if (input == nullptr || output == nullptr)
        return false;
    try
    {
        const auto* keyBytes = reinterpret_cast<const CryptoPP::byte*>(key.data());
        if (encipher)
        {
            // CFB works as a stream: 13 bytes in give 13 bytes out, without padding, and input and
            // output may be the same buffer. The cipher object is new for each call, so data must
            // be decrypted from the same starting point at which its encryption began.
            CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Encryption cipher(keyBytes, key.size(), ZeroIv);
            cipher.ProcessData(output, input, length);
        }
        else
        {
            CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Decryption cipher(keyBytes, key.size(), ZeroIv);
            cipher.ProcessData(output, input, length);
        }
        std::fill(key.begin(), key.end(), '\0');
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::optional<std::vector<std::uint8_t>> CCryptoKeys::EncryptBuffer(const void* data, std::size_t length) const
{
    std::vector<std::uint8_t> result(length);
    if (!RunBlowfish(true, static_cast<const std::uint8_t*>(data), result.data(), length))
        return std::nullopt;
    return result;
}

// Success means only that the cipher ran: under a different key the result is other bytes of the
// same length, not nullopt.
std::optional<std::vector<std::uint8_t>> CCryptoKeys::DecryptBuffer(const void* data, std::size_t length) const
{
    std::vector<std::uint8_t> result(length);
    if (!RunBlowfish(false, static_cast<const std::uint8_t*>(data), result.data(), length))
        return std::nullopt;
    return result;
}

// Replaces the plain bytes with the cipher; when the key or pointer is refused, the buffer stays
// unchanged.
bool CCryptoKeys::EncryptInPlace(void* data, std::size_t length) const
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    return RunBlowfish(true, bytes, bytes, length);
}

bool CCryptoKeys::DecryptInPlace(void* data, std::size_t length) const
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    return RunBlowfish(false, bytes, bytes, length);
}
