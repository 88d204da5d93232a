/*
 * Enciphers and deciphers buffers in place with Blowfish in CFB mode under the current session
 * key. Both public calls go through Prepare, which asks m_Keys for the key each time and rebuilds
 * the two cipher objects only when it has changed, so a newly agreed key takes effect at the next
 * call.
 */
#include "peer/SessionCipher.h"

#include "core/CryptoKeys.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>

#include <algorithm>

namespace {
const CryptoPP::byte ZeroIv[CryptoPP::Blowfish::BLOCKSIZE] = {};
}

struct CSessionCipher::Schedule
{
    CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Encryption encryption;
    CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Decryption decryption;
};

CSessionCipher::CSessionCipher(const CCryptoKeys& keys)
    : m_Keys(keys)
{
}

CSessionCipher::~CSessionCipher()
{
    std::fill(m_Key.begin(), m_Key.end(), '\0');
}

bool CSessionCipher::Prepare()
{
    std::string key = m_Keys.GetSessionKey();
    // The m_Schedule test matters at the start: an empty key equals the still empty m_Key, and
    // without it the callers would dereference a null schedule.
    if (m_Schedule && key == m_Key) {
        std::fill(key.begin(), key.end(), '\0');
        return true;
    }
    std::fill(m_Key.begin(), m_Key.end(), '\0');
    m_Key.clear();
    m_Schedule.reset();
    if (key.size() < static_cast<std::size_t>(CCryptoKeys::MinSessionKeyLength)
        || key.size() > static_cast<std::size_t>(CCryptoKeys::MaxSessionKeyLength))
        return false;
    try {
        auto schedule = std::make_unique<Schedule>();
        const auto* bytes = reinterpret_cast<const CryptoPP::byte*>(key.data());
        schedule->encryption.SetKeyWithIV(bytes, key.size(), ZeroIv);
        schedule->decryption.SetKeyWithIV(bytes, key.size(), ZeroIv);
        // Schedule and key are stored together, only after both directions accepted the key; a
        // failure leaves no schedule, so the next call tries again.
        m_Schedule = std::move(schedule);
        m_Key.swap(key);
        return true;
    } catch (const std::exception&) {
        std::fill(key.begin(), key.end(), '\0');
        return false;
    }
}

namespace
{
// Each enciphered unit starts again from the zero IV.
bool ProcessUnit(CryptoPP::SymmetricCipher& cipher, void* data, std::size_t length)
{
    if (length == 0)
        return true;
    auto* bytes = static_cast<CryptoPP::byte*>(data);
    try {
        // Makes each unit independent of those before it, so both ends must cut the data into the
        // same units. CFB needs no padding: 5 bytes stay 5 bytes, which allows working in place.
        cipher.Resynchronize(ZeroIv);
        cipher.ProcessData(bytes, bytes, length);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

bool CSessionCipher::EncryptInPlace(void* data, std::size_t length)
{
    return Prepare() && ProcessUnit(m_Schedule->encryption, data, length);
}

bool CSessionCipher::DecryptInPlace(void* data, std::size_t length)
{
    return Prepare() && ProcessUnit(m_Schedule->decryption, data, length);
}
