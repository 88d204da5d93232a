#pragma once
// Offline-message bytes as the server sends them, for the fetch tests.
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OfflineTest {

inline void Put32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

// One record: sender, time and text in a 2056-byte block enciphered with the session key.
inline std::vector<std::uint8_t> Record(CServerSession* session, std::int32_t sender, const std::string& text,
                                        std::int32_t time = 1000)
{
    std::vector<std::uint8_t> plain;
    Put32(plain, sender);
    Put32(plain, time);
    plain.insert(plain.end(), text.begin(), text.end());
    plain.resize(2056, 0);
    const std::string key = session->GetClientCore()->GetCryptoKeys().GetSessionKey();
    const std::uint8_t iv[8] = {};
    CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Encryption cipher(reinterpret_cast<const CryptoPP::byte*>(key.data()),
                                                              key.size(), iv);
    std::vector<std::uint8_t> out(plain.size());
    cipher.ProcessData(out.data(), plain.data(), plain.size());
    return out;
}

} // namespace OfflineTest
