#pragma once
// Blowfish-CFB of the peer framing with the key schedule kept: the same cipher as
// CCryptoKeys::EncryptInPlace / DecryptInPlace (full 8-byte feedback, each unit one run from the
// all-zero IV), but keyed once instead of once per unit, which costs more than enciphering a short
// block. The key is taken from the key holder and the schedule rebuilt whenever it changes there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CCryptoKeys;

class CSessionCipher
{
public:
    // `keys` must outlive the cipher.
    explicit CSessionCipher(const CCryptoKeys& keys);
    ~CSessionCipher();
    CSessionCipher(const CSessionCipher&) = delete;
    CSessionCipher& operator=(const CSessionCipher&) = delete;

    // False (data untouched) when the holder has no usable session key.
    bool EncryptInPlace(void* data, std::size_t length);
    bool DecryptInPlace(void* data, std::size_t length);

private:
    struct Schedule;
    bool Prepare();

    const CCryptoKeys& m_Keys;
    std::string m_Key;
    std::unique_ptr<Schedule> m_Schedule;
};
