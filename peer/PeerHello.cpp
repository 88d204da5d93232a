/*
 * Converts the hello record between its fields and fixed byte offsets, and supplies the text-field
 * helpers that other fixed-layout records can share. PutName relies on Utf8Prefix to shorten a
 * text, and GetName reads such a field back. Parse checks only that enough bytes are present, so
 * callers must judge the values.
 */
#include "peer/PeerHello.h"

#include "peer/BlockCodec.h"

#include <cstring>

namespace PeerRecordText {

std::size_t Utf8Prefix(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // For the bytes 61 C3 A9 and a limit of 2, text[2] is a continuation byte, so end steps back
    // to 1 and the whole two-byte character is dropped.
    std::size_t end = limit;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

void PutName(std::uint8_t* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    // Without this return, size - 1 would wrap to a huge limit.
    if (size == 0)
        return;
    std::memcpy(field, text.data(), Utf8Prefix(text, size - 1));
}

std::string GetName(const std::uint8_t* field, std::size_t size)
{
    // The search stays within the field, so a name that fills it without a NUL is taken whole.
    const void* end = std::memchr(field, 0, size);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), length);
}

} // namespace PeerRecordText

std::optional<PeerHello> PeerHello::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    PeerHello hello;
    hello.Kind = data[0];
    hello.SenderId = static_cast<std::int32_t>(PeerFraming::GetInt32(data + 4));
    hello.ReceiverId = static_cast<std::int32_t>(PeerFraming::GetInt32(data + 8));
    hello.NetworkId = static_cast<std::int32_t>(PeerFraming::GetInt32(data + 12));
    hello.UserName = PeerRecordText::GetName(data + 16, UserNameSize);
    hello.Marker = data[32];
    return hello;
}

std::array<std::uint8_t, PeerHello::Size> PeerHello::Write() const
{
    // The reserved bytes are not set below, so this zero fill is what goes out for them.
    std::array<std::uint8_t, Size> record{};
    record[0] = Kind;
    PeerFraming::PutInt32(record.data() + 4, static_cast<std::uint32_t>(SenderId));
    PeerFraming::PutInt32(record.data() + 8, static_cast<std::uint32_t>(ReceiverId));
    PeerFraming::PutInt32(record.data() + 12, static_cast<std::uint32_t>(NetworkId));
    PeerRecordText::PutName(record.data() + 16, UserNameSize, UserName);
    record[32] = Marker;
    return record;
}
