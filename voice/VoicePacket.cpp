/*
 * Converts voice datagrams between structs and bytes and checks what arrives. For sending,
 * CVoiceAudioPacket collects frames behind a header, Seal fills in the table and counts, and
 * ApplyVoicePacketCipher then enciphers the body in place. Receiving runs the other way:
 * CheckVoiceHeader can read the clear header first, but the body must be deciphered before
 * ReadVoiceAudio can make sense of it. Signals skip the cipher and are recognised by their exact
 * size.
 */
#include "voice/VoicePacket.h"

#include "core/CryptoKeys.h"

#include <algorithm>
#include <cstring>

namespace {

// The fields follow each other without gaps: 21 frame ends of 4 bytes from 20 reach 104, and the
// three integers from there end at 116, which is VoiceAudioHeadSize.
constexpr std::size_t FrameEndsOffset = 20;
constexpr std::size_t DataLengthOffset = 104;
constexpr std::size_t FrameCountOffset = 108;
constexpr std::size_t AnnouncedOffset = 112;

// Shifting an unsigned copy gives the same bytes on every host: 300 becomes 2C 01 00 00, and -1
// becomes four FF bytes.
void PutInt(std::uint8_t* out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Starts at the highest byte, so 2C 01 00 00 gives 300 again. It reads 4 bytes unchecked; callers
// verify the size first.
std::int32_t GetInt(const std::uint8_t* in)
{
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | in[i];
    return static_cast<std::int32_t>(bits);
}

} // namespace

void WriteVoiceHeader(const CVoicePacketHeader& header, std::uint8_t* out)
{
    PutInt(out, header.m_From);
    PutInt(out + 4, header.m_To);
    PutInt(out + 8, header.m_Group);
    PutInt(out + 12, header.m_Version);
    PutInt(out + 16, header.m_CallIdInt);
}

// Makes no size check: data must hold at least VoiceHeaderSize bytes, as CheckVoiceHeader ensures
// before calling.
CVoicePacketHeader ReadVoiceHeader(const std::uint8_t* data)
{
    CVoicePacketHeader header;
    header.m_From = GetInt(data);
    header.m_To = GetInt(data + 4);
    header.m_Group = GetInt(data + 8);
    header.m_Version = GetInt(data + 12);
    header.m_CallIdInt = GetInt(data + 16);
    return header;
}

// The first mismatch decides the result, so a datagram with both a wrong sender and a wrong
// version reports From. Null data is reported as To, like a short datagram.
EVoiceHeaderCheck CheckVoiceHeader(const std::uint8_t* data, std::size_t size, const CVoicePacketHeader& expected)
{
    if (!data || size < VoiceHeaderSize)
        return EVoiceHeaderCheck::To;
    const CVoicePacketHeader read = ReadVoiceHeader(data);
    if (read.m_To != expected.m_To)
        return EVoiceHeaderCheck::To;
    if (read.m_From != expected.m_From)
        return EVoiceHeaderCheck::From;
    if (read.m_Group != expected.m_Group)
        return EVoiceHeaderCheck::Group;
    if (read.m_Version != expected.m_Version)
        return EVoiceHeaderCheck::Version;
    if (read.m_CallIdInt != expected.m_CallIdInt)
        return EVoiceHeaderCheck::CallIdInt;
    return EVoiceHeaderCheck::Passed;
}

const char* DescribeVoiceHeaderCheck(EVoiceHeaderCheck check)
{
    switch (check) {
    case EVoiceHeaderCheck::To:
        return "To Failed validation";
    case EVoiceHeaderCheck::From:
        return "From Failed validation";
    case EVoiceHeaderCheck::Group:
        return "Group Failed validation";
    case EVoiceHeaderCheck::Version:
        return "Version Failed validation";
    case EVoiceHeaderCheck::CallIdInt:
        return "Call ID Int Failed validation";
    case EVoiceHeaderCheck::Passed:
        break;
    }
    return "";
}

std::array<std::uint8_t, VoiceSignalSize> BuildVoiceSignal(const CVoicePacketHeader& header, const CVoiceSignal& signal)
{
    std::array<std::uint8_t, VoiceSignalSize> bytes{};
    WriteVoiceHeader(header, bytes.data());
    PutInt(bytes.data() + 20, signal.m_Number);
    PutInt(bytes.data() + 24, signal.m_SentToPort);
    PutInt(bytes.data() + 28, signal.m_EchoedPort);
    return bytes;
}

std::optional<CVoiceSignal> ReadVoiceSignal(const std::uint8_t* data, std::size_t size)
{
    if (!data || size != VoiceSignalSize)
        return std::nullopt;
    CVoiceSignal signal;
    signal.m_Number = GetInt(data + 20);
    signal.m_SentToPort = GetInt(data + 24);
    signal.m_EchoedPort = GetInt(data + 28);
    return signal;
}

CVoiceAudioPacket::CVoiceAudioPacket(const CVoicePacketHeader& header)
{
    WriteVoiceHeader(header, m_Bytes.data());
}

// Frames of 38 and 20 bytes give the ends 0, 38, 58. Once the data area is full, a further frame
// is still counted but adds no bytes, so its end repeats the one before.
bool CVoiceAudioPacket::AppendFrame(const std::uint8_t* data, std::size_t size)
{
    if (m_FrameCount >= VoiceMaxFrames)
        return false;
    // m_DataLength never passes VoiceMaxFrameData, so this unsigned subtraction cannot wrap.
    const std::size_t taken = std::min(size, VoiceMaxFrameData - m_DataLength);
    if (taken > 0)
        std::memcpy(m_Bytes.data() + VoiceAudioHeadSize + m_DataLength, data, taken);
    m_DataLength += taken;
    ++m_FrameCount;
    // The count was raised first, so entry 0 stays 0 and the twentieth frame lands in the last of
    // the 21 slots.
    m_FrameEnds[static_cast<std::size_t>(m_FrameCount)] = static_cast<std::int32_t>(m_DataLength);
    return true;
}

// The returned pointer is the packet's own buffer. Enciphering it in place also changes the stored
// frames, so call Reset before building the next packet.
std::uint8_t* CVoiceAudioPacket::Seal()
{
    // All 21 entries are written, since the table has a fixed size; with 2 frames, entries 3 to 20
    // go out as 0.
    for (std::size_t k = 0; k < m_FrameEnds.size(); ++k)
        PutInt(m_Bytes.data() + FrameEndsOffset + 4 * k,
               k <= static_cast<std::size_t>(m_FrameCount) ? m_FrameEnds[k] : 0);
    PutInt(m_Bytes.data() + DataLengthOffset, static_cast<std::int32_t>(m_DataLength));
    PutInt(m_Bytes.data() + FrameCountOffset, m_FrameCount);
    PutInt(m_Bytes.data() + AnnouncedOffset, m_AnnouncedBitrate);
    return m_Bytes.data();
}

// Old frame bytes stay in the buffer, but GetSize no longer covers them and new frames overwrite
// them.
void CVoiceAudioPacket::Reset()
{
    m_FrameEnds.fill(0);
    m_DataLength = 0;
    m_FrameCount = 0;
    m_AnnouncedBitrate = 0;
}

// Expects deciphered bytes. The view keeps a pointer into data, so the datagram must outlive it
// and stay unchanged.
std::optional<CVoiceAudioView> ReadVoiceAudio(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < VoiceAudioHeadSize)
        return std::nullopt;
    CVoiceAudioView view;
    view.m_DataLength = GetInt(data + DataLengthOffset);
    view.m_FrameCount = GetInt(data + FrameCountOffset);
    view.m_AnnouncedBitrate = GetInt(data + AnnouncedOffset);
    // The sign is tested before the casts, as a negative length would turn into a huge unsigned
    // one. The count limit also keeps the loop below inside the 21 slots. A data length of 58
    // needs a datagram of exactly 174 bytes.
    if (view.m_FrameCount < 1 || view.m_FrameCount > VoiceMaxFrames || view.m_DataLength < 0 ||
        static_cast<std::size_t>(view.m_DataLength) > VoiceMaxFrameData ||
        size != VoiceAudioHeadSize + static_cast<std::size_t>(view.m_DataLength))
        return std::nullopt;
    std::int32_t previous = 0;
    for (int k = 0; k <= view.m_FrameCount; ++k) {
        const std::int32_t end = GetInt(data + FrameEndsOffset + 4 * static_cast<std::size_t>(k));
        // Ends that never fall keep FrameSize from going negative: 0, 38, 58 passes, while 0, 38,
        // 30 is rejected. The last end may lie below the data length.
        if ((k == 0 && end != 0) || end < previous || end > view.m_DataLength)
            return std::nullopt;
        view.m_FrameEnds[static_cast<std::size_t>(k)] = end;
        previous = end;
    }
    view.m_Data = data + VoiceAudioHeadSize;
    return view;
}

bool ApplyVoicePacketCipher(const CCryptoKeys& keys, std::uint8_t* packet, std::size_t size, bool encipher)
{
    if (!packet || size < VoiceHeaderSize)
        return false;
    // The header stays readable without the key, while the frame table and counts are enciphered
    // along with the audio.
    std::uint8_t* body = packet + VoiceHeaderSize;
    const std::size_t length = size - VoiceHeaderSize;
    return encipher ? keys.EncryptInPlace(body, length) : keys.DecryptInPlace(body, length);
}
