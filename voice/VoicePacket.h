#pragma once
// The UDP datagrams of a voice call, as bytes. Every integer is 32-bit signed little-endian.
//
//  - Header (20 bytes, never enciphered): From (the sender's user id), To (the receiver's), Group
//    (the sender's network number), Version (43), Call ID Int.
//  - Signal (exactly 32 bytes, never enciphered): the header, the signal number (0 to 3), the
//    sent-to port (the receiver's port this copy was addressed to) and the echoed port.
//  - Audio packet (116 + n bytes): the header, 21 frame ends (entry 0 is 0, entry k the end of
//    frame k in the Speex data), the data length n, the frame count (1 to 20), the announced
//    bitrate (kbit/s; 0: none) and n bytes of Speex frames. Bytes 20 to the end are enciphered.
//  - Goodbye: 4 zero bytes. Any datagram of 4 bytes or less from the peer ends its audio.
//
// The cipher restarts Blowfish CFB from a zero IV for every packet under the one key of the
// call, so two packets whose frame tables agree encipher their first bytes alike (the keystream
// repeats). Peers speak this form; a per-packet IV would need a format they do not know. The
// cipher lives in ApplyVoicePacketCipher only, so that a mend has one place to go.
//
// Outside input: whatever arrives is checked here before a byte of it is trusted (the header
// against the call, the frame table against the datagram's own length).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class CCryptoKeys;

constexpr std::size_t VoiceHeaderSize = 20;
constexpr std::size_t VoiceSignalSize = 32;
constexpr std::size_t VoiceGoodbyeSize = 4;
constexpr std::size_t VoiceAudioHeadSize = 116;
constexpr std::size_t VoiceMaxFrameData = 16384;
constexpr std::size_t VoiceMaxPacketSize = VoiceAudioHeadSize + VoiceMaxFrameData;
// A receive buffer large enough for every valid packet.
constexpr std::size_t VoiceReceiveCapacity = 16500;
constexpr int VoiceMaxFrames = 20;
constexpr int VoiceFrameEndSlots = 21;
constexpr std::int32_t VoiceProtocolVersion = 43;

struct CVoicePacketHeader
{
    std::int32_t m_From = 0;
    std::int32_t m_To = 0;
    std::int32_t m_Group = 0;
    std::int32_t m_Version = VoiceProtocolVersion;
    std::int32_t m_CallIdInt = 0;
};

void WriteVoiceHeader(const CVoicePacketHeader& header, std::uint8_t* out);
CVoicePacketHeader ReadVoiceHeader(const std::uint8_t* data);

// Which field of a received header failed, checked in this order; Passed when all match.
enum class EVoiceHeaderCheck
{
    Passed,
    To,
    From,
    Group,
    Version,
    CallIdInt
};
// `expected` is what this side wants to read: To = the own user id, From = the contact's, Group =
// the own network number. A datagram shorter than the header fails at To.
EVoiceHeaderCheck CheckVoiceHeader(const std::uint8_t* data, std::size_t size, const CVoicePacketHeader& expected);
// "To Failed validation" and the like; empty for Passed.
const char* DescribeVoiceHeaderCheck(EVoiceHeaderCheck check);

struct CVoiceSignal
{
    std::int32_t m_Number = 0;
    std::int32_t m_SentToPort = 0;
    std::int32_t m_EchoedPort = 0;
};

std::array<std::uint8_t, VoiceSignalSize> BuildVoiceSignal(const CVoicePacketHeader& header, const CVoiceSignal& signal);
// The signal fields of a datagram of exactly 32 bytes; none for any other size. The header is
// not looked at here.
std::optional<CVoiceSignal> ReadVoiceSignal(const std::uint8_t* data, std::size_t size);

// An audio packet under construction: the header once, then frames until it is sent.
class CVoiceAudioPacket
{
public:
    explicit CVoiceAudioPacket(const CVoicePacketHeader& header);

    // Appends one encoded frame (cut to the room left) and counts it; false when the packet
    // already holds 20 frames.
    bool AppendFrame(const std::uint8_t* data, std::size_t size);
    int GetFrameCount() const { return m_FrameCount; }
    std::size_t GetDataLength() const { return m_DataLength; }
    void SetAnnouncedBitrate(int kbps) { m_AnnouncedBitrate = kbps; }
    int GetAnnouncedBitrate() const { return m_AnnouncedBitrate; }
    // Writes the table and the counts; the packet's bytes (116 + data length) are then ready
    // to encipher and send. They stay valid until the next Reset or AppendFrame.
    std::uint8_t* Seal();
    std::size_t GetSize() const { return VoiceAudioHeadSize + m_DataLength; }
    // No frames, no data, no announcement; the header stays.
    void Reset();

private:
    std::array<std::uint8_t, VoiceMaxPacketSize> m_Bytes{};
    std::array<std::int32_t, VoiceFrameEndSlots> m_FrameEnds{};
    std::size_t m_DataLength = 0;
    int m_FrameCount = 0;
    int m_AnnouncedBitrate = 0;
};

// A deciphered audio packet that passed the frame-table check; points into the datagram.
struct CVoiceAudioView
{
    int m_FrameCount = 0;
    std::array<std::int32_t, VoiceFrameEndSlots> m_FrameEnds{};
    std::int32_t m_DataLength = 0;
    std::int32_t m_AnnouncedBitrate = 0;
    const std::uint8_t* m_Data = nullptr;

    // Frame k (1 to the frame count): its bytes and their number.
    const std::uint8_t* FrameData(int k) const { return m_Data + m_FrameEnds[static_cast<std::size_t>(k - 1)]; }
    std::size_t FrameSize(int k) const
    {
        return static_cast<std::size_t>(m_FrameEnds[static_cast<std::size_t>(k)] -
                                        m_FrameEnds[static_cast<std::size_t>(k - 1)]);
    }
};
// A packet is played only when its frame count is 1 to 20, its frame ends rise (or stay) from
// 0 to at most the data length, the data length is at most 16384 and the datagram is exactly
// 116 + data length bytes. One frame of no bytes is valid (the decoder fills it in).
std::optional<CVoiceAudioView> ReadVoiceAudio(const std::uint8_t* data, std::size_t size);

// Enciphers (or deciphers) bytes 20 to the end of an audio packet in place; false when the key
// is unusable or the datagram is shorter than its header.
bool ApplyVoicePacketCipher(const CCryptoKeys& keys, std::uint8_t* packet, std::size_t size, bool encipher);
