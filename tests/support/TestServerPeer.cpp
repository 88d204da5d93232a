/*
 * Builds and reads the fixed-size binary blocks that the test server exchanges with a client. Put
 * and Get give the integers one byte order, lowest byte first, whatever the machine's own order
 * is. The offline block is deciphered here into its fields, and its plain form can be built for
 * comparison or as input to a cipher.
 */
#include "support/TestServerPeer.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>

namespace TestSupport {

namespace {

// Writes the lowest byte first: 1136 (0x470) becomes 70 04 00 00. The vector must already hold
// offset + 4 bytes, as nothing is resized here.
void Put(std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    for (int shift = 0; shift < 4; ++shift)
        out[offset + static_cast<size_t>(shift)] = static_cast<uint8_t>(value >> (8 * shift));
}

int32_t Get(const std::vector<uint8_t>& in, size_t offset)
{
    uint32_t value = 0;
    // Widened to unsigned before shifting, so that a top byte of 0x80 or more does not shift into
    // the sign bit of an int.
    for (int shift = 0; shift < 4; ++shift)
        value |= static_cast<uint32_t>(in[offset + static_cast<size_t>(shift)]) << (8 * shift);
    return static_cast<int32_t>(value);
}

} // namespace

std::optional<OfflineBlockSeen> DecipherOfflineBlock(const std::vector<uint8_t>& block, const std::string& sessionKey)
{
    // The size test covers the fixed offsets read below, and the key test keeps to Blowfish's 4 to
    // 56 bytes. CFB has no integrity check, so a wrong key of valid length still yields a result,
    // with meaningless fields.
    if (block.size() != 2056 || sessionKey.size() < 4 || sessionKey.size() > 56)
        return std::nullopt;
    std::vector<uint8_t> plain(block.size());
    try {
        const uint8_t iv[CryptoPP::Blowfish::BLOCKSIZE] = {};
        CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Decryption cipher(
            reinterpret_cast<const uint8_t*>(sessionKey.data()), sessionKey.size(), iv);
        cipher.ProcessData(plain.data(), block.data(), block.size());
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
    OfflineBlockSeen seen;
    seen.UserId = Get(plain, 0);
    seen.Zero = Get(plain, 4);
    size_t end = 8;
    // Stops at the first NUL or the end of the block, so an unterminated field gives all 2048
    // characters.
    while (end < plain.size() && plain[end] != 0)
        ++end;
    seen.Text.assign(reinterpret_cast<const char*>(plain.data()) + 8, end - 8);
    for (size_t index = end; index < plain.size(); ++index)
        seen.RestOfFieldZero = seen.RestOfFieldZero && plain[index] == 0;
    return seen;
}

std::vector<uint8_t> PlainOfflineBlock(int32_t userId, const std::string& text)
{
    std::vector<uint8_t> block(2056, 0);
    Put(block, 0, static_cast<uint32_t>(userId));
    // Stops after 2047 characters so that the last byte stays NUL; bytes 4 to 7 remain zero.
    for (size_t index = 0; index < text.size() && index < 2047; ++index)
        block[8 + index] = static_cast<uint8_t>(text[index]);
    return block;
}

std::vector<uint8_t> ContactRecord(int32_t kind, int32_t accountId, int32_t contactId, uint32_t address,
                                   int32_t punchPort)
{
    // Starts zeroed, so fields not set below are sent as 0.
    std::vector<uint8_t> record(72, 0);
    Put(record, 0, static_cast<uint32_t>(kind));
    Put(record, 4, static_cast<uint32_t>(accountId));
    Put(record, 8, static_cast<uint32_t>(contactId));
    Put(record, 20, address);
    Put(record, 32, static_cast<uint32_t>(-1));
    Put(record, 44, static_cast<uint32_t>(punchPort));
    return record;
}

std::vector<uint8_t> Int32Bytes(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    Put(bytes, 0, static_cast<uint32_t>(value));
    return bytes;
}

} // namespace TestSupport
