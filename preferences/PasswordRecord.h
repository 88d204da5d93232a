#pragma once
// The 20-byte record of REQ_PASSWORD_CHANGE: the new password's bytes, zero-filled to 20 (no
// terminator for a password of 20 bytes), the whole record then enciphered in place with the
// account's session cipher (CCryptoKeys::EncryptInPlace, restarting from the IV) before it is
// written. The server deciphers it with the session key the login gave it.
//
// The record holds a password: it wipes itself when it goes, and so does every copy it makes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class CCryptoKeys;

// Overwrites the text's bytes (the compiler may not drop it) and empties it.
void WipeSecret(std::string& text);

// A text that wipes itself when it goes (a typed password on its way through the page).
class CSecretText
{
public:
    explicit CSecretText(std::string text = std::string()) : m_Text(std::move(text)) {}
    ~CSecretText() { WipeSecret(m_Text); }
    CSecretText(const CSecretText&) = delete;
    CSecretText& operator=(const CSecretText&) = delete;

    const std::string& Get() const { return m_Text; }
    bool IsEmpty() const { return m_Text.empty(); }

private:
    std::string m_Text;
};

class CPasswordRecord
{
public:
    static constexpr std::size_t Size = 20;

    CPasswordRecord() = default;
    ~CPasswordRecord();
    CPasswordRecord(const CPasswordRecord& other) = default;
    CPasswordRecord& operator=(const CPasswordRecord& other) = default;

    // Null for a password of more than 20 bytes (it would not fit without losing its end).
    static std::optional<CPasswordRecord> FromPassword(const std::string& password);
    // The record as it arrived (a server reads it this way after deciphering).
    static std::optional<CPasswordRecord> Parse(const std::uint8_t* bytes, std::size_t length);

    // The bytes up to the first zero, at most 20.
    std::string GetPassword() const;
    // Enciphers the 20 bytes in place; false (bytes untouched) without a usable session key.
    bool Encipher(const CCryptoKeys& keys);
    bool Decipher(const CCryptoKeys& keys);

    const std::array<std::uint8_t, Size>& GetBytes() const { return m_Bytes; }

private:
    std::array<std::uint8_t, Size> m_Bytes{};
};
