/*
 * Builds and checks salted password verifiers with Crypto++ and answers small questions about
 * names and window positions. Both Make functions meet in MakeVerifier and both Check functions in
 * CheckVerifier; for user ids, UserIdSecret first folds the id into the secret. Derive serves
 * making and checking alike, so a change to it, to the scheme name or to the hash length makes
 * verifiers already stored fail. No function keeps state between calls.
 */
#include "session/LoginWindowRules.h"

#include <cryptopp/hex.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cctype>

namespace LoginRules {

namespace {

// Length of new salts only. CheckVerifier takes a stored salt of any length above zero, so
// changing this does not void older verifiers.
constexpr std::size_t SaltLength = 16;
constexpr std::size_t HashLength = 32;
constexpr int MaxIterations = 10000000;
const char kScheme[] = "pbkdf2-sha256";

std::string ToHex(const CryptoPP::byte* data, std::size_t length)
{
    std::string hex;
    // The encoder owns the StringSink, which appends to hex; false selects lowercase digits.
    CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), false);
    encoder.Put(data, length);
    encoder.MessageEnd();
    return hex;
}

std::optional<std::string> FromHex(const std::string& hex)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    // HexDecoder passes over characters that are no hex digits, so without this test "zz0a" would
    // decode like "0a".
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    std::string bytes;
    CryptoPP::StringSource source(hex, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

std::string Derive(const std::string& secret, const std::string& salt, int iterations)
{
    CryptoPP::byte hash[HashLength];
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> kdf;
    kdf.DeriveKey(hash, sizeof hash, 0, reinterpret_cast<const CryptoPP::byte*>(secret.data()), secret.size(),
                  reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(),
                  static_cast<unsigned int>(iterations));
    return std::string(reinterpret_cast<const char*>(hash), sizeof hash);
}

// CheckVerifier refuses counts outside 1..MaxIterations, so a verifier made with 20000000 could
// not be used.
std::string MakeVerifier(const std::string& secret, int iterations)
{
    CryptoPP::byte salt[SaltLength];
    CryptoPP::AutoSeededRandomPool random;
    random.GenerateBlock(salt, sizeof salt);
    const std::string saltText(reinterpret_cast<const char*>(salt), sizeof salt);
    const std::string hash = Derive(secret, saltText, iterations);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + ToHex(salt, sizeof salt) + "$" +
           ToHex(reinterpret_cast<const CryptoPP::byte*>(hash.data()), hash.size());
}

bool CheckVerifier(const std::string& verifier, const std::string& secret)
{
    // Split into exactly four fields.
    std::vector<std::string> fields;
    std::size_t start = 0;
    // A fifth field already proves the text too long, so the split stops there: "a$b$c$d$e$f"
    // gives five fields and fails the count below.
    while (fields.size() < 5) {
        const std::size_t end = verifier.find('$', start);
        fields.push_back(verifier.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Eight digits at most keep std::stoi within int: 99999999 still converts and is then refused
    // by the MaxIterations test, which bounds the work a stored text can demand.
    if (fields.size() != 4 || fields[0] != kScheme || fields[1].empty() || fields[1].size() > 8 ||
        !std::all_of(fields[1].begin(), fields[1].end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const int iterations = std::stoi(fields[1]);
    const auto salt = FromHex(fields[2]);
    const auto expected = FromHex(fields[3]);
    if (iterations < 1 || iterations > MaxIterations || !salt || !expected || expected->size() != HashLength)
        return false;
    const std::string actual = Derive(secret, *salt, iterations);
    return CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(actual.data()),
                                     reinterpret_cast<const CryptoPP::byte*>(expected->data()), HashLength);
}

// The password and the user id, kept apart so that no two pairs give the same text.
std::string UserIdSecret(const std::string& password, std::int32_t userId)
{
    // The first colon after the id ends it: id 7 with password "1:x" gives "7:1:x" after the
    // prefix, while id 71 with "x" gives "71:x".
    return "talvera-user-id:" + std::to_string(userId) + ":" + password;
}

} // namespace

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](unsigned char a, unsigned char b) {
        return std::tolower(a) == std::tolower(b);
    });
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::optional<std::string> FindCompletion(const std::vector<std::string>& names, const std::string& typed)
{
    // Empty text is a prefix of every name and would complete to the first one.
    if (typed.empty())
        return std::nullopt;
    for (const std::string& name : names)
        if (StartsWithNoCase(name, typed))
            return name;
    return std::nullopt;
}

bool IsUsablePosition(long x, long y, int screenWidth, int screenHeight)
{
    if (x < 0 || y < 0)
        return false;
    // With a width of 1920, x = 1889 passes and 1890 fails, so at least 31 columns stay on the
    // screen.
    if (screenWidth > 0 && x >= screenWidth - 30)
        return false;
    if (screenHeight > 0 && y >= screenHeight - 20)
        return false;
    return true;
}

bool IsSavablePosition(long x, long y)
{
    return x >= 0 && x <= 10000 && y >= 0 && y <= 10000;
}

std::string MakePasswordVerifier(const std::string& password, int iterations)
{
    return MakeVerifier(password, iterations);
}

std::string MakeUserIdVerifier(const std::string& password, std::int32_t userId, int iterations)
{
    return MakeVerifier(UserIdSecret(password, userId), iterations);
}

bool CheckPasswordVerifier(const std::string& verifier, const std::string& password)
{
    // An empty password fails here even against a verifier made from one, before any key is
    // derived.
    return !password.empty() && CheckVerifier(verifier, password);
}

bool CheckUserIdVerifier(const std::string& verifier, const std::string& password, std::int32_t userId)
{
    return userId > 0 && !password.empty() && CheckVerifier(verifier, UserIdSecret(password, userId));
}

} // namespace LoginRules
