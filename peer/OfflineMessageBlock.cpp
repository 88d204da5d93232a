/*
 * Builds the relay text of a message and converts the fixed-size block that carries it to and from
 * bytes. BuildText escapes and shortens the text so that the closing tags still fit the field.
 * Write then lays out the id and text, and WriteEnciphered enciphers that result as a whole. Parse
 * reads the plain layout only.
 */
#include "peer/OfflineMessageBlock.h"

#include "core/CryptoKeys.h"
#include "peer/BlockCodec.h"
#include "peer/PeerHello.h"

#include <cstring>

namespace {

const char kRelayHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ConvMsg>\r\n  <OffMsg>";
const char kRelayTail[] = "</OffMsg>\r\n</ConvMsg>";

// Bytes of the UTF-8 character that starts at `position` (1 for a stray byte).
std::size_t CharacterLength(const std::string& text, std::size_t position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::size_t available = 1;
    while (available < length && position + available < text.size()
        && (static_cast<unsigned char>(text[position + available]) & 0xC0) == 0x80)
        ++available;
    return available;
}

} // namespace

namespace OfflineRelay {

std::string BuildText(const std::string& messageText)
{
    // The head takes 61 bytes and the tail 21, which leaves 2047 - 61 - 21 = 1965 for the text.
    // Three-byte characters therefore stop at 655, well before the 950-character limit.
    const std::size_t byteLimit = OfflineMessageBlock::TextFieldSize - 1 - (sizeof kRelayHead - 1) - (sizeof kRelayTail - 1);
    std::string relay = kRelayHead;
    std::size_t characters = 0;
    std::size_t bytes = 0;
    // Escape and cut in one walk, so the cut can only fall between whole units.
    for (std::size_t position = 0; position < messageText.size();) {
        const std::size_t length = CharacterLength(messageText, position);
        const char* unit = nullptr;
        std::size_t unitBytes = length;
        switch (messageText[position]) {
        case '&': unit = "&amp;"; unitBytes = 5; break;
        case '<': unit = "&lt;"; unitBytes = 4; break;
        case '>': unit = "&gt;"; unitBytes = 4; break;
        default: break;
        }
        // An escape counts with its full length against the character limit: at 948 characters a
        // "<" would need 4 more, so the text ends there.
        const std::size_t unitCharacters = unit ? unitBytes : 1;
        if (characters + unitCharacters > TextCharacterLimit || bytes + unitBytes > byteLimit)
            break;
        if (unit)
            relay.append(unit, unitBytes);
        else
            relay.append(messageText, position, length);
        characters += unitCharacters;
        bytes += unitBytes;
        // Advances by the source length, not the escaped one; the three escaped characters are
        // single bytes.
        position += length;
    }
    relay += kRelayTail;
    return relay;
}

} // namespace OfflineRelay

std::optional<OfflineMessageBlock> OfflineMessageBlock::Parse(const std::uint8_t* data, std::size_t size)
{
    // Bytes beyond the block size are ignored, and so are the four between the id and the text.
    if (!data || size < Size)
        return std::nullopt;
    OfflineMessageBlock block;
    block.UserId = static_cast<std::int32_t>(PeerFraming::GetInt32(data));
    block.Text = PeerRecordText::GetName(data + TextOffset, TextFieldSize);
    return block;
}

std::array<std::uint8_t, OfflineMessageBlock::Size> OfflineMessageBlock::Write() const
{
    // Zero-filled first, which gives the four bytes after the id their required value.
    std::array<std::uint8_t, Size> bytes{};
    PeerFraming::PutInt32(bytes.data(), static_cast<std::uint32_t>(UserId));
    PeerRecordText::PutName(bytes.data() + TextOffset, TextFieldSize, Text);
    return bytes;
}

std::optional<std::array<std::uint8_t, OfflineMessageBlock::Size>> OfflineMessageBlock::WriteEnciphered(
    const CCryptoKeys& accountKeys) const
{
    // Enciphering works on this local copy, so a failure leaves the object unchanged and returns
    // no half-done bytes.
    auto bytes = Write();
    if (!accountKeys.EncryptInPlace(bytes.data(), bytes.size()))
        return std::nullopt;
    return bytes;
}
