/*
 * Holds a password in a fixed 20-byte buffer that is enciphered in place and wiped on destruction.
 * A sender calls FromPassword and then Encipher; the reverse is Parse, Decipher and GetPassword.
 */
#include "preferences/PasswordRecord.h"

#include "core/CryptoKeys.h"

#include <cryptopp/misc.h>

#include <algorithm>
#include <cstring>

void WipeSecret(std::string& text)
{
    // The wipe must come before clear, which only sets the length to zero and may leave the
    // characters in memory.
    if (!text.empty())
        CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(&text[0]), text.size());
    text.clear();
}

CPasswordRecord::~CPasswordRecord()
{
    CryptoPP::SecureWipeBuffer(m_Bytes.data(), m_Bytes.size());
}

std::optional<CPasswordRecord> CPasswordRecord::FromPassword(const std::string& password)
{
    if (password.size() > Size)
        return std::nullopt;
    CPasswordRecord record;
    // The buffer starts zeroed, so an 8-byte password is followed by 12 zero bytes.
    std::memcpy(record.m_Bytes.data(), password.data(), password.size());
    return record;
}

std::optional<CPasswordRecord> CPasswordRecord::Parse(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length < Size)
        return std::nullopt;
    CPasswordRecord record;
    std::memcpy(record.m_Bytes.data(), bytes, Size);
    return record;
}

std::string CPasswordRecord::GetPassword() const
{
    // With no zero among the 20 bytes, find returns the end and the whole buffer is the password.
    const auto end = std::find(m_Bytes.begin(), m_Bytes.end(), 0);
    return std::string(m_Bytes.begin(), end);
}

bool CPasswordRecord::Encipher(const CCryptoKeys& keys)
{
    return keys.EncryptInPlace(m_Bytes.data(), m_Bytes.size());
}

bool CPasswordRecord::Decipher(const CCryptoKeys& keys)
{
    return keys.DecryptInPlace(m_Bytes.data(), m_Bytes.size());
}
