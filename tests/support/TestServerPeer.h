#pragma once
// The test server's side of what the direct connections send it: the offline relay block
// (request 1136), deciphered with the account's login session key by the server's own Blowfish
// code, and the 72-byte contact record it answers a reverse-connection request (1280) with.
// Written independently of the client's codecs, so that a misread layout cannot pass by symmetry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

struct OfflineBlockSeen {
    int32_t UserId = 0;
    int32_t Zero = 0;
    std::string Text;            // up to the first NUL of the 2048-byte field
    bool RestOfFieldZero = true; // every byte after the text's NUL is zero
};

// Deciphers a 2056-byte block (Blowfish, CFB with 8-byte feedback, zero IV, one run) with the
// session key the client sent at login. Nothing for another size or an unusable key.
std::optional<OfflineBlockSeen> DecipherOfflineBlock(const std::vector<uint8_t>& block, const std::string& sessionKey);

// A 2056-byte block in the clear (the long away text the server sends back).
std::vector<uint8_t> PlainOfflineBlock(int32_t userId, const std::string& text);

// The 72-byte record: kind, account, contact, address (network order), punch port at 44.
std::vector<uint8_t> ContactRecord(int32_t kind, int32_t accountId, int32_t contactId, uint32_t address,
                                   int32_t punchPort);

std::vector<uint8_t> Int32Bytes(int32_t value);

} // namespace TestSupport
