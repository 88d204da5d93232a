// The datagrams of a call as bytes: the header's layout and the order of its check, signals,
// the audio packet's frame table and what makes a received packet playable, and the cipher.
#include "core/CryptoKeys.h"
#include "voice/VoicePacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The four fields set here all differ, so a swapped or shifted one shows in the bytes, and the
// negative call ID tests the sign. m_Version stays at its default.
CVoicePacketHeader Header()
{
    CVoicePacketHeader header;
    header.m_From = 101;
    header.m_To = 202;
    header.m_Group = 3;
    header.m_CallIdInt = -296;
    return header;
}

// Overwrites four bytes, lowest first. The value becomes unsigned before the shift, so a negative
// number gives its two's complement bytes: -3 is stored as FD FF FF FF. The range is not checked:
// at + 4 must not exceed bytes.size().
void PutInt(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

TEST(VoicePacketTest, TheHeaderIsFiveLittleEndianInts)
{
    std::uint8_t bytes[VoiceHeaderSize] = {};
    WriteVoiceHeader(Header(), bytes);
    // The order is From, To, Group, Version, call ID. 43 is the version's default, which Header()
    // does not set; -296 is 0xFFFFFED8, so its bytes are D8 FE FF FF.
    const std::uint8_t expected[VoiceHeaderSize] = {101, 0, 0, 0, 202, 0, 0, 0, 3, 0, 0, 0, 43, 0, 0, 0, 0xD8, 0xFE, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    const CVoicePacketHeader read = ReadVoiceHeader(bytes);
    EXPECT_EQ(read.m_From, 101);
    EXPECT_EQ(read.m_CallIdInt, -296);
}

TEST(VoicePacketTest, TheHeaderCheckNamesTheFirstFieldThatFails)
{
    // What the receiver expects: the sender's header with From and To swapped.
    CVoicePacketHeader expected = Header();
    // The check compares field by field with this header and swaps nothing itself, so whoever
    // calls it has to pass the swapped one.
    std::swap(expected.m_From, expected.m_To);
    struct Case
    {
        const char* Label;
        std::function<void(CVoicePacketHeader&)> Change;
        EVoiceHeaderCheck Result;
    };
    // To is checked before From, although From comes first in the bytes. "From and the rest"
    // leaves To and Version right, so From wins over Group and the call ID; in the last case
    // Version wins over the call ID.
    const Case kCases[] = {
        {"all match", [](CVoicePacketHeader&) {}, EVoiceHeaderCheck::Passed},
        {"To", [](CVoicePacketHeader& h) { h.m_To = 999; }, EVoiceHeaderCheck::To},
        {"From", [](CVoicePacketHeader& h) { h.m_From = 999; }, EVoiceHeaderCheck::From},
        {"Group", [](CVoicePacketHeader& h) { h.m_Group = 0; }, EVoiceHeaderCheck::Group},
        {"Version", [](CVoicePacketHeader& h) { h.m_Version = 42; }, EVoiceHeaderCheck::Version},
        {"Call ID Int", [](CVoicePacketHeader& h) { h.m_CallIdInt = 296; }, EVoiceHeaderCheck::CallIdInt},
        // Every field is wrong: the first in the order To, From, Group, Version, Call ID Int counts.
        {"all wrong", [](CVoicePacketHeader& h) { h = CVoicePacketHeader{1, 2, 4, 5, 6}; }, EVoiceHeaderCheck::To},
        {"From and the rest",
         [](CVoicePacketHeader& h) {
             h.m_From = 1;
             h.m_Group = 9;
             h.m_CallIdInt = 9;
         },
         EVoiceHeaderCheck::From},
        {"Version and Call ID Int",
         [](CVoicePacketHeader& h) {
             h.m_Version = 0;
             h.m_CallIdInt = 0;
         },
         EVoiceHeaderCheck::Version},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        CVoicePacketHeader sent = expected;
        c.Change(sent);
        // The buffer has a signal's 32 bytes, not just the header's 20: a header passes although
        // more bytes follow it.
        std::uint8_t bytes[VoiceSignalSize] = {};
        WriteVoiceHeader(sent, bytes);
        EXPECT_EQ(CheckVoiceHeader(bytes, sizeof bytes, expected), c.Result);
    }
    // Nineteen bytes cannot hold a header. That is reported as a failure of To, the first field in
    // the order of the checks.
    std::uint8_t shortDatagram[VoiceHeaderSize - 1] = {};
    EXPECT_EQ(CheckVoiceHeader(shortDatagram, sizeof shortDatagram, expected), EVoiceHeaderCheck::To);
    EXPECT_STREQ(DescribeVoiceHeaderCheck(EVoiceHeaderCheck::CallIdInt), "Call ID Int Failed validation");
}

TEST(VoicePacketTest, ASignalIsThirtyTwoBytesAndOnlyThatSizeReads)
{
    const auto bytes = BuildVoiceSignal(Header(), {2, 4137, 50000});
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(ReadVoiceHeader(bytes.data()).m_To, 202);
    const auto signal = ReadVoiceSignal(bytes.data(), bytes.size());
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->m_Number, 2);
    EXPECT_EQ(signal->m_SentToPort, 4137);
    EXPECT_EQ(signal->m_EchoedPort, 50000);
    // The size has to match exactly: one byte less and one byte more are both refused.
    EXPECT_FALSE(ReadVoiceSignal(bytes.data(), 31));
    std::uint8_t longer[33] = {};
    EXPECT_FALSE(ReadVoiceSignal(longer, sizeof longer));
}

TEST(VoicePacketTest, AnAudioPacketCarriesItsFramesAndTable)
{
    CVoiceAudioPacket packet(Header());
    const std::uint8_t first[] = {1, 2, 3};
    const std::uint8_t second[] = {4, 5};
    ASSERT_TRUE(packet.AppendFrame(first, sizeof first));
    // A frame without bytes needs no pointer, yet it takes its place in the table and counts as
    // frame 2.
    ASSERT_TRUE(packet.AppendFrame(nullptr, 0));
    ASSERT_TRUE(packet.AppendFrame(second, sizeof second));
    packet.SetAnnouncedBitrate(20);
    const std::uint8_t* bytes = packet.Seal();
    // The part before the frame data takes 116 bytes however few frames there are; the data adds 3
    // + 0 + 2.
    ASSERT_EQ(packet.GetSize(), 116u + 5u);
    EXPECT_EQ(ReadVoiceHeader(bytes).m_From, 101);

    const auto view = ReadVoiceAudio(bytes, packet.GetSize());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->m_FrameCount, 3);
    EXPECT_EQ(view->m_DataLength, 5);
    EXPECT_EQ(view->m_AnnouncedBitrate, 20);
    // Frames are numbered from 1, and the table holds where each one ends, after a leading 0. Here
    // the ends are 0, 3, 3, 5, which gives the sizes 3, 0 and 2. Frame 3 starts at offset 3 of the
    // data, where the byte 4 lies.
    EXPECT_EQ(view->FrameSize(1), 3u);
    EXPECT_EQ(view->FrameSize(2), 0u);
    EXPECT_EQ(view->FrameSize(3), 2u);
    EXPECT_EQ(view->FrameData(3)[0], 4);

    // Reset keeps the header and drops the rest.
    packet.Reset();
    // The ends are now 0 and 2. Entry 2 held 3 in the former packet, so the 0 expected below shows
    // that Reset clears the unused part of the table too.
    ASSERT_TRUE(packet.AppendFrame(second, sizeof second));
    const auto again = ReadVoiceAudio(packet.Seal(), packet.GetSize());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_FrameCount, 1);
    EXPECT_EQ(again->m_AnnouncedBitrate, 0);
    EXPECT_EQ(again->m_FrameEnds[2], 0);
}

TEST(VoicePacketTest, APacketTakesTwentyFramesAndSixteenKilobytes)
{
    CVoiceAudioPacket packet(Header());
    const std::vector<std::uint8_t> frame(1000, 7);
    // Twenty frames of 1000 bytes are more than the 16384 the data area holds: 16 fit whole and
    // 384 bytes are left for the 17th. AppendFrame still returns true for a frame it cuts, so its
    // result does not tell the caller of the loss. Only the 21st call is refused, for the number
    // of frames.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(packet.AppendFrame(frame.data(), frame.size()));
    EXPECT_FALSE(packet.AppendFrame(frame.data(), frame.size()));
    // Frames beyond the data area are cut, and the table stays within it.
    EXPECT_EQ(packet.GetDataLength(), VoiceMaxFrameData);
    EXPECT_TRUE(ReadVoiceAudio(packet.Seal(), packet.GetSize()));
}

TEST(VoicePacketTest, OnlyAPacketWhoseTableFitsItsLengthPlays)
{
    // A valid packet of two frames (3 and 2 bytes) that each case spoils.
    CVoiceAudioPacket packet(Header());
    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    packet.AppendFrame(data, 3);
    packet.AppendFrame(data + 3, 2);
    const std::uint8_t* sealed = packet.Seal();
    const std::vector<std::uint8_t> valid(sealed, sealed + packet.GetSize());
    // Offsets from the start of the datagram. The table begins after the 20-byte header and has 21
    // ints, one more than the largest frame count, so it reaches to 20 + 84 = 104.
    constexpr std::size_t Ends = 20, Length = 104, Count = 108;

    struct Case
    {
        const char* Label;
        std::function<void(std::vector<std::uint8_t>&)> Spoil;
        bool Plays;
    };
    // The packet as sent has the ends 0, 3, 5, length 5 and count 2, in 121 bytes. The length plus
    // 116 must equal the datagram's size, and the ends must start at 0, not fall and not pass the
    // length. The last end may stay below the length: with a count of 1 it is 3 of 5, and the
    // packet plays.
    const Case kCases[] = {
        {"as sent", [](std::vector<std::uint8_t>&) {}, true},
        {"no frames", [](std::vector<std::uint8_t>& b) { PutInt(b, Count, 0); }, false},
        {"21 frames", [](std::vector<std::uint8_t>& b) { PutInt(b, Count, 21); }, false},
        {"negative count", [](std::vector<std::uint8_t>& b) { PutInt(b, Count, -1); }, false},
        {"one frame of the two", [](std::vector<std::uint8_t>& b) { PutInt(b, Count, 1); }, true},
        {"first end is not 0", [](std::vector<std::uint8_t>& b) { PutInt(b, Ends, 1); }, false},
        {"ends go down", [](std::vector<std::uint8_t>& b) { PutInt(b, Ends + 8, 2); }, false},
        {"end past the data", [](std::vector<std::uint8_t>& b) { PutInt(b, Ends + 8, 6); }, false},
        {"an end below zero", [](std::vector<std::uint8_t>& b) { PutInt(b, Ends + 4, -3); }, false},
        {"length beyond the datagram", [](std::vector<std::uint8_t>& b) { PutInt(b, Length, 6); }, false},
        {"length short of the datagram", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, false},
        {"cut short", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, false},
        {"length over 16384",
         [](std::vector<std::uint8_t>& b) {
             // The datagram grows along with the length field, so the two agree and only the upper
             // limit can refuse the packet.
             b.resize(116 + 16385);
             PutInt(b, Length, 16385);
         },
         false},
        {"only the head", [](std::vector<std::uint8_t>& b) { b.resize(100); }, false},
        {"negative length", [](std::vector<std::uint8_t>& b) { PutInt(b, Length, -5); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        std::vector<std::uint8_t> bytes = valid;
        c.Spoil(bytes);
        EXPECT_EQ(ReadVoiceAudio(bytes.data(), bytes.size()).has_value(), c.Plays);
    }
}

TEST(VoicePacketTest, OneEmptyFramePlays)
{
    // The smallest packet that plays: a count of 1 with both ends 0 and no data. A count of 0 is
    // refused, so silence still needs its empty frame.
    CVoiceAudioPacket packet(Header());
    packet.AppendFrame(nullptr, 0);
    const auto view = ReadVoiceAudio(packet.Seal(), packet.GetSize());
    ASSERT_TRUE(view);
    EXPECT_EQ(packet.GetSize(), 116u);
    EXPECT_EQ(view->FrameSize(1), 0u);
}

TEST(VoicePacketTest, TheCipherCoversAllButTheHeader)
{
    CCryptoKeys keys;
    keys.SetSessionKey("0123456789abcdef");
    CVoiceAudioPacket packet(Header());
    const std::uint8_t data[] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    packet.AppendFrame(data, sizeof data);
    // The cipher works in place on the packet's own buffer, so the plain bytes are copied before
    // it runs.
    std::uint8_t* bytes = packet.Seal();
    const std::vector<std::uint8_t> plain(bytes, bytes + packet.GetSize());

    ASSERT_TRUE(ApplyVoicePacketCipher(keys, bytes, packet.GetSize(), true));
    // The header stays readable without the key; enciphering starts at byte 20, with the frame
    // table.
    EXPECT_EQ(std::memcmp(bytes, plain.data(), VoiceHeaderSize), 0);
    EXPECT_NE(std::memcmp(bytes + VoiceHeaderSize, plain.data() + VoiceHeaderSize, packet.GetSize() - VoiceHeaderSize), 0);
    // The enciphered table and length no longer agree with the datagram, so the packet cannot be
    // read before it is deciphered.
    EXPECT_FALSE(ReadVoiceAudio(bytes, packet.GetSize()));
    // The peer, with the same key text, restarts from the same IV.
    CCryptoKeys peer;
    peer.SetSessionKey("0123456789abcdef");
    ASSERT_TRUE(ApplyVoicePacketCipher(peer, bytes, packet.GetSize(), false));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + packet.GetSize()), plain);

    // The weakness the format keeps: equal tables encipher alike in every packet.
    std::vector<std::uint8_t> again = plain;
    // This object has already enciphered one packet, and the two runs here still give equal bytes:
    // nothing carries over from packet to packet, so a lost datagram does not spoil the next.
    ASSERT_TRUE(ApplyVoicePacketCipher(keys, again.data(), again.size(), true));
    std::vector<std::uint8_t> once = plain;
    ASSERT_TRUE(ApplyVoicePacketCipher(keys, once.data(), once.size(), true));
    EXPECT_EQ(again, once);

    CCryptoKeys keyless;
    // Without a session key the call fails, and so does a datagram too short for a header, even
    // with a key.
    EXPECT_FALSE(ApplyVoicePacketCipher(keyless, again.data(), again.size(), false));
    EXPECT_FALSE(ApplyVoicePacketCipher(keys, again.data(), VoiceHeaderSize - 1, false));
}

} // namespace
