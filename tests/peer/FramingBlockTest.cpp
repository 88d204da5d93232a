// The wire form of framed messages and handshake records, byte for byte, and the receiver's
// refusal of every length it must not trust.
#include "FramingTestSupport.h"

#include "peer/BlockCodec.h"
#include "peer/MemoryTransport.h"
#include "peer/MessageReceiver.h"
#include "peer/MessageSender.h"
#include "peer/RecordFraming.h"
#include "peer/SessionCipher.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

using namespace FramingTest;

namespace {

std::string Int32(std::uint32_t value)
{
    std::uint8_t bytes[4];
    PeerFraming::PutInt32(bytes, value);
    return std::string(reinterpret_cast<char*>(bytes), 4);
}

// Nothing checks the offset: the string must reach to offset + 4.
std::uint32_t Int32At(const std::string& bytes, std::size_t offset)
{
    return PeerFraming::GetInt32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

// Expected bytes come straight from the key holder and not from the codec under test. A failed
// call gives an empty string, which then fails the comparison instead of dereferencing an empty
// result.
std::string Encipher(const CCryptoKeys& keys, const std::string& plain)
{
    auto out = keys.EncryptBuffer(plain.data(), plain.size());
    return out ? std::string(out->begin(), out->end()) : std::string();
}

std::string Decipher(const CCryptoKeys& keys, const std::string& stored)
{
    auto out = keys.DecryptBuffer(stored.data(), stored.size());
    return out ? std::string(out->begin(), out->end()) : std::string();
}

std::string Inflate(const std::string& stream, std::size_t size)
{
    // The 16 spare bytes let a stream that holds slightly too much show itself: asked for 104,
    // this may return up to 120 bytes, which then differ from what is expected. Anything longer
    // gives the failure text, as does a damaged stream.
    std::string out(size + 16, '\0');
    uLongf length = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(stream.data()), stream.size()) != Z_OK)
        return "<inflate failed>";
    out.resize(length);
    return out;
}

std::string Deflate(const std::string& plain, int level = 9)
{
    std::string out(compressBound(plain.size()), '\0');
    uLongf length = out.size();
    compress2(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), level);
    out.resize(length);
    return out;
}

// Same size and seed give the same text, and a shorter text is the start of a longer one: with the
// default seed RandomText(99) is RandomText(100) without its last letter. Tests rely on this to
// make a text again instead of keeping it.
std::string RandomText(std::size_t size, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::string text(size, ' ');
    for (char& c : text)
        c = static_cast<char>('a' + random() % 26);
    return text;
}

class FramingBlockTest : public ::testing::Test
{
protected:
    // Declared before the codec because the codec is built from it; members are constructed in
    // this order and destroyed in the reverse.
    std::unique_ptr<CCryptoKeys> m_Keys = MakeKeys();
    CBlockCodec m_Codec{*m_Keys};
};

} // namespace

TEST_F(FramingBlockTest, FortyByteMessageTravelsWithoutStoredLength)
{
    const std::string message = RandomText(40);
    CMessageSender sender(m_Codec);
    CMemoryTransport wire;
    ASSERT_TRUE(sender.Begin(message));
    ASSERT_TRUE(sender.WriteNextBlock(wire));
    EXPECT_FALSE(sender.HasMoreBlocks());
    // A block of 48 bytes or fewer carries no stored length and is not compressed: T, n and 40
    // enciphered bytes make 48 on the wire.
    EXPECT_EQ(Int32(40) + Int32(40) + Encipher(*m_Keys, message), wire.GetOutput());

    const std::string bytes = wire.GetOutput();
    CMemoryTransport in(bytes.data(), bytes.size());
    CMessageReceiver receiver(m_Codec, EAcknowledgement::Byte);
    std::uint8_t total[4];
    ASSERT_TRUE(in.ReadExactly(total, 4));
    ASSERT_TRUE(receiver.Begin(PeerFraming::GetInt32(total)));
    EXPECT_EQ(EBlockResult::Complete, receiver.ReadBlock(in));
    EXPECT_EQ(message, receiver.TakeMessage());
    EXPECT_EQ(std::string(1, '\x01'), in.GetOutput());
}

TEST_F(FramingBlockTest, MessageOf16385BytesTravelsAsTwoAcknowledgedBlocks)
{
    // One byte more than a full block, so a single message shows both forms: 16384 bytes
    // compressed behind a stored length, then one byte with neither.
    const std::string message = RandomText(16385);
    CMessageSender sender(m_Codec);
    CMemoryTransport wire;
    ASSERT_TRUE(sender.Begin(message));
    ASSERT_TRUE(sender.WriteNextBlock(wire));
    const std::string first = wire.TakeOutput();
    ASSERT_TRUE(sender.HasMoreBlocks());
    ASSERT_TRUE(sender.WriteNextBlock(wire));
    const std::string second = wire.TakeOutput();
    EXPECT_FALSE(sender.HasMoreBlocks());

    // T, n = 16384, m, then m enciphered bytes of a level-9 zlib stream.
    ASSERT_GE(first.size(), 12u);
    EXPECT_EQ(16385u, Int32At(first, 0));
    EXPECT_EQ(16384u, Int32At(first, 4));
    const std::uint32_t m = Int32At(first, 8);
    ASSERT_EQ(12u + m, first.size());
    const std::string stream = Decipher(*m_Keys, first.substr(12));
    EXPECT_EQ(0x78, static_cast<unsigned char>(stream[0]));
    EXPECT_EQ(0xDA, static_cast<unsigned char>(stream[1])); // deflate level 9
    EXPECT_EQ(message.substr(0, 16384), Inflate(stream, 16384));
    // n = 1 without m, one enciphered byte from a fresh cipher run.
    EXPECT_EQ(Int32(1) + Encipher(*m_Keys, message.substr(16384)), second);

    const std::string bytes = first + second;
    CMemoryTransport in(bytes.data(), bytes.size());
    CMessageReceiver receiver(m_Codec, EAcknowledgement::Duplex);
    std::uint8_t total[4];
    ASSERT_TRUE(in.ReadExactly(total, 4));
    ASSERT_TRUE(receiver.Begin(PeerFraming::GetInt32(total)));
    EXPECT_EQ(EBlockResult::Partial, receiver.ReadBlock(in));
    EXPECT_EQ(EBlockResult::Complete, receiver.ReadBlock(in));
    EXPECT_EQ(message, receiver.TakeMessage());
    // Each block is answered with the four bytes "_  _", so two blocks give eight.
    EXPECT_EQ("_  __  _", in.GetOutput());
}

TEST_F(FramingBlockTest, MessageOf16384BytesIsOneBlock)
{
    const std::string message = RandomText(16384);
    CMessageSender sender(m_Codec);
    CMemoryTransport wire;
    ASSERT_TRUE(sender.Begin(message));
    ASSERT_TRUE(sender.WriteNextBlock(wire));
    EXPECT_FALSE(sender.HasMoreBlocks());
    EXPECT_EQ(16384u, Int32At(wire.GetOutput(), 0));
    EXPECT_EQ(16384u, Int32At(wire.GetOutput(), 4));
    EXPECT_EQ(12u + Int32At(wire.GetOutput(), 8), wire.GetOutput().size());
}

TEST_F(FramingBlockTest, SenderRefusesEmptyAndOversizedMessages)
{
    CMessageSender sender(m_Codec);
    EXPECT_FALSE(sender.Begin(std::string()));
    EXPECT_FALSE(sender.Begin(std::string(PeerFraming::MaxMessageLength + 1, 'a')));
    // A refused Begin leaves the sender idle, so the same object can take the longest allowed
    // message right after. Both edges of the range are thus fixed: 0 is out, MaxMessageLength is
    // in, one more is out.
    EXPECT_FALSE(sender.InProgress());
    EXPECT_TRUE(sender.Begin(std::string(PeerFraming::MaxMessageLength, 'a')));
}

TEST_F(FramingBlockTest, SessionRecordTravelsAsStoredLengthAndZlibStream)
{
    // A record has neither T nor n on the wire, only m and the stream, so the reader must already
    // know its length and passes 104 itself.
    std::string record(104, '\0');
    record[0] = 1;
    std::memcpy(&record[32], "+L1", 3);
    CMemoryTransport wire;
    ASSERT_TRUE(WritePeerRecord(wire, m_Codec, record.data(), record.size()));
    const std::string bytes = wire.GetOutput();
    const std::uint32_t m = Int32At(bytes, 0);
    ASSERT_EQ(4u + m, bytes.size());
    EXPECT_EQ(record, Inflate(Decipher(*m_Keys, bytes.substr(4)), 104));

    CMemoryTransport in(bytes.data(), bytes.size());
    auto read = ReadPeerRecord(in, m_Codec, 104);
    ASSERT_TRUE(read);
    EXPECT_EQ(record, std::string(read->begin(), read->end()));
    EXPECT_TRUE(in.GetOutput().empty()); // records are not acknowledged
}

TEST_F(FramingBlockTest, OneByteAnswerTravelsAsOneEncipheredByte)
{
    const char answer = 14;
    CMemoryTransport wire;
    ASSERT_TRUE(WritePeerRecord(wire, m_Codec, &answer, 1));
    // A record this short carries no length at all, so the answer is one byte on the wire and the
    // reader knows its size only from the argument.
    EXPECT_EQ(Encipher(*m_Keys, std::string(1, answer)), wire.GetOutput());
    const std::string bytes = wire.GetOutput();
    CMemoryTransport in(bytes.data(), bytes.size());
    auto read = ReadPeerRecord(in, m_Codec, 1);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::vector<std::uint8_t>{14}, *read);
}

TEST_F(FramingBlockTest, EachUnitRestartsTheCipherFromTheZeroVector)
{
    // The same plain unit twice gives the same cipher bytes twice.
    const std::string message = RandomText(30);
    CMessageSender sender(m_Codec);
    CMemoryTransport wire;
    ASSERT_TRUE(sender.Begin(message));
    ASSERT_TRUE(sender.WriteNextBlock(wire));
    ASSERT_TRUE(sender.Begin(message));
    ASSERT_TRUE(sender.WriteNextBlock(wire));
    const std::string bytes = wire.GetOutput();
    // Each unit is T, n and 30 payload bytes: 4 + 4 + 30 = 38. Cipher state carried over from the
    // first unit would change the last 30 bytes of the second.
    ASSERT_EQ(2u * 38u, bytes.size());
    EXPECT_EQ(bytes.substr(0, 38), bytes.substr(38));
}

TEST_F(FramingBlockTest, GzipPayloadIsAccepted)
{
    const std::string plain = RandomText(100);
    std::string gzip(200, '\0');
    z_stream stream{};
    // Window bits of 15 plus 16 make zlib write a gzip wrapper instead of its own, so Decode must
    // recognise the format from the stream itself.
    ASSERT_EQ(Z_OK, deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = plain.size();
    stream.next_out = reinterpret_cast<Bytef*>(&gzip[0]);
    stream.avail_out = gzip.size();
    ASSERT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
    gzip.resize(stream.total_out);
    deflateEnd(&stream);

    std::string stored = Encipher(*m_Keys, gzip);
    std::string out(100, '\0');
    EXPECT_TRUE(m_Codec.Decode(reinterpret_cast<std::uint8_t*>(&stored[0]), stored.size(), reinterpret_cast<std::uint8_t*>(&out[0]), 100));
    EXPECT_EQ(plain, out);
}

namespace {

// The bytes are made by a function because the table is static while the keys exist only inside a
// running test. The lambdas capture nothing, which lets them convert to plain function pointers.
struct BrokenCase
{
    const char* name;
    std::string (*bytes)(const CCryptoKeys& keys);
};

// Writes the lengths as told even when they contradict the payload. n alone picks the form: above
// 48 `stream` is used and `plain` ignored, otherwise the reverse. Block(k, RandomText(20), 10, 20,
// "") gives T = 10, n = 20 and 20 enciphered bytes without m.
std::string Block(const CCryptoKeys& keys, const std::string& plain, std::uint32_t total, std::uint32_t n, const std::string& stream)
{
    std::string bytes = Int32(total) + Int32(n);
    if (n > 48)
        bytes += Int32(static_cast<std::uint32_t>(stream.size()));
    return bytes + Encipher(keys, n > 48 ? stream : plain);
}

// Fields before the broken one are kept valid, so that the receiver gets as far as the named
// fault. n = 16385 comes with a total of 20000, so it breaks the block size and not the rest of
// the message; n = 20 in a total of 10 does the opposite. Read as a number, "_  _" is 0x5F20205F
// in either byte order, far above 16384. Two of the inflate cases miss the promised 100 bytes by
// one, in either direction.
const BrokenCase kBrokenMessages[] = {
    {"total zero", [](const CCryptoKeys&) { return Int32(0); }},
    {"total above 8 MiB", [](const CCryptoKeys&) { return Int32(8388609) + Int32(1) + "x"; }},
    {"negative total", [](const CCryptoKeys&) { return Int32(0xFFFFFFFF) + Int32(1) + "x"; }},
    {"block length zero", [](const CCryptoKeys&) { return Int32(10) + Int32(0); }},
    {"negative block length", [](const CCryptoKeys&) { return Int32(10) + Int32(0xFFFFFFFF); }},
    {"block length above the block size", [](const CCryptoKeys&) { return Int32(20000) + Int32(16385) + Int32(100); }},
    {"block length above the rest of the message", [](const CCryptoKeys& k) { return Block(k, RandomText(20), 10, 20, ""); }},
    {"acknowledgement word as a block length", [](const CCryptoKeys&) { return Int32(100) + std::string("_  _"); }},
    {"negative stored length", [](const CCryptoKeys&) { return Int32(100) + Int32(100) + Int32(0xFFFFFFFF); }},
    {"stored length zero", [](const CCryptoKeys&) { return Int32(100) + Int32(100) + Int32(0); }},
    {"stored length above the bound", [](const CCryptoKeys&) { return Int32(16384) + Int32(16384) + Int32(16561); }},
    {"inflates to fewer bytes", [](const CCryptoKeys& k) { return Block(k, "", 100, 100, Deflate(RandomText(99))); }},
    {"inflates to more bytes", [](const CCryptoKeys& k) { return Block(k, "", 100, 100, Deflate(RandomText(101))); }},
    {"not a zlib stream", [](const CCryptoKeys& k) { return Block(k, "", 100, 100, RandomText(60)); }},
    {"zlib stream cut short", [](const CCryptoKeys& k) { return Block(k, "", 100, 100, Deflate(RandomText(100)).substr(0, 30)); }},
    {"truncated short payload", [](const CCryptoKeys& k) { return Block(k, RandomText(40), 40, 40, "").substr(0, 30); }},
    {"truncated compressed payload", [](const CCryptoKeys& k) { return Block(k, "", 100, 100, Deflate(RandomText(100))).substr(0, 20); }},
    {"missing stored length", [](const CCryptoKeys&) { return Int32(100) + Int32(100) + "\x05"; }},
    {"stream ends after the total", [](const CCryptoKeys&) { return Int32(100); }},
};

} // namespace

TEST_F(FramingBlockTest, BrokenMessagesCloseTheStream)
{
    for (const auto& item : kBrokenMessages) {
        SCOPED_TRACE(item.name);
        const std::string bytes = item.bytes(*m_Keys);
        CMemoryTransport in(bytes.data(), bytes.size());
        CMessageReceiver receiver(m_Codec, EAcknowledgement::Byte);
        std::uint8_t total[4];
        ASSERT_TRUE(in.ReadExactly(total, 4));
        if (!receiver.Begin(PeerFraming::GetInt32(total)))
            continue; // refused before anything else was read
        // One call is enough, as each case goes wrong in its first block.
        EXPECT_EQ(EBlockResult::Broken, receiver.ReadBlock(in));
        EXPECT_FALSE(receiver.GetError().empty());
        EXPECT_FALSE(receiver.InProgress());
        EXPECT_TRUE(in.GetOutput().empty()) << "a broken block must not be acknowledged";
    }
}

namespace {

// Keeps each block apart, as the receiver hands them over.
class CBlockSink : public CMessageSink
{
public:
    // The pointer is good until the next Reserve. A block that is reserved but never committed is
    // simply overwritten, so a broken one leaves no trace in Blocks.
    std::uint8_t* Reserve(std::size_t size) override
    {
        m_Pending.assign(size, '\0');
        return reinterpret_cast<std::uint8_t*>(&m_Pending[0]);
    }
    void Commit(std::size_t size) override { Blocks.push_back(m_Pending.substr(0, size)); }
    std::vector<std::string> Blocks;

private:
    std::string m_Pending;
};

} // namespace

TEST_F(FramingBlockTest, BlocksOfABrokenMessageAreAcknowledgedButNeverItsLast)
{
    // Three blocks: 16384 + 16384 + 100 bytes. A block before the last is acknowledged when it is
    // here, before it inflates; the last only once it inflated, so a message whose blocks do not
    // all restore is never confirmed to its sender.
    const std::string message = RandomText(32868, 3);
    CMessageSender sender(m_Codec);
    CMemoryTransport wire;
    ASSERT_TRUE(sender.Begin(message));
    std::vector<std::string> frames;
    // The last block's 100 bytes are above 48 too, so all three frames carry m. Only the first
    // starts with T, which makes its header 12 bytes and the others' 8.
    while (sender.HasMoreBlocks()) {
        ASSERT_TRUE(sender.WriteNextBlock(wire));
        frames.push_back(wire.TakeOutput());
    }
    ASSERT_EQ(3u, frames.size());
    // The payload of a block starts after T (first block only), n and m.
    const auto corrupt = [](std::string frame, std::size_t header) {
        // The header is left alone so that the receiver still reads the right number of bytes and
        // the next block starts where it should; the damage shows only when the payload is
        // restored. XOR with a nonzero value changes each byte it touches.
        for (std::size_t i = header; i < frame.size(); i += 7)
            frame[i] = static_cast<char>(frame[i] ^ 0x5A);
        return frame;
    };
    struct Case
    {
        const char* name;
        // Doubles as the number of blocks that restore before the fault, which is what the sink
        // must hold at the end: 3 when nothing is broken.
        std::size_t brokenBlock; // 3: none
        std::size_t acknowledgements;
        EBlockResult last;
    };
    // With the second block broken, the first restores and is acknowledged, and the second is
    // acknowledged on arrival and then fails: two answers, one block in the sink. With the last
    // broken there are also two answers, as the last earns one only by restoring, but two blocks
    // in the sink.
    const Case kCases[] = {
        {"whole", 3, 3, EBlockResult::Complete},
        {"first block broken", 0, 1, EBlockResult::Broken},
        {"second block broken", 1, 2, EBlockResult::Broken},
        {"last block broken", 2, 2, EBlockResult::Broken},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (std::size_t i = 0; i < frames.size(); ++i)
            bytes += i == c.brokenBlock ? corrupt(frames[i], i == 0 ? 12 : 8) : frames[i];
        CMemoryTransport in(bytes.data(), bytes.size());
        CMessageReceiver receiver(m_Codec, EAcknowledgement::Duplex);
        CBlockSink sink;
        std::uint8_t total[4];
        ASSERT_TRUE(in.ReadExactly(total, 4));
        ASSERT_TRUE(receiver.Begin(PeerFraming::GetInt32(total), &sink));
        EBlockResult result = EBlockResult::Partial;
        for (std::size_t block = 0; block < 3 && result == EBlockResult::Partial; ++block)
            result = receiver.ReadBlock(in);
        EXPECT_EQ(c.last, result);
        EXPECT_FALSE(receiver.InProgress());
        std::string acknowledgements;
        for (std::size_t i = 0; i < c.acknowledgements; ++i)
            acknowledgements += "_  _";
        EXPECT_EQ(acknowledgements, in.GetOutput());
        // The sink holds the blocks that restored, in order, and nothing of a broken one.
        const std::size_t whole = c.brokenBlock;
        ASSERT_EQ(whole, sink.Blocks.size());
        for (std::size_t i = 0; i < whole; ++i)
            EXPECT_EQ(message.substr(i * 16384, 16384), sink.Blocks[i]) << i;
        EXPECT_TRUE(receiver.TakeMessage().empty()) << "a sink's message is not kept";
    }
}

TEST_F(FramingBlockTest, BrokenRecordsAreRefused)
{
    const std::string record = RandomText(104);
    const std::string stream = Deflate(record);
    struct Case
    {
        const char* name;
        std::string bytes;
        std::size_t length;
    };
    // The 200 bytes are really there, so it is the bound that refuses them and not the end of the
    // input. The stream read as 103 bytes is sound but holds 104. Cutting to 20 leaves m and 16
    // bytes of payload. A record of 4 bytes travels without m, and only 2 of them are present.
    const Case cases[] = {
        {"negative stored length", Int32(0xFFFFFFFF), 104},
        {"stored length above the bound", Int32(200) + std::string(200, 'a'), 104},
        {"stored length zero", Int32(0), 104},
        {"wrong record length", Int32(stream.size()) + Encipher(*m_Keys, stream), 103},
        {"truncated", (Int32(stream.size()) + Encipher(*m_Keys, stream)).substr(0, 20), 104},
        {"short record truncated", "ab", 4},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        CMemoryTransport in(item.bytes.data(), item.bytes.size());
        EXPECT_FALSE(ReadPeerRecord(in, m_Codec, item.length));
    }
}

TEST_F(FramingBlockTest, LevelZeroStreamsAreRead)
{
    // A level-zero stream is longer than its input, so m is greater than n here and the receiver
    // must allow for it. The reading side uses the fixture's codec, so reading does not depend on
    // how the writer's was set up.
    CBlockCodec plainCodec(*m_Keys, false);
    const std::string message = RandomText(5000);
    CMessageSender sender(plainCodec);
    CMemoryTransport wire;
    ASSERT_TRUE(sender.Begin(message));
    ASSERT_TRUE(sender.WriteNextBlock(wire));
    EXPECT_GT(wire.GetOutput().size(), 5000u);
    const std::string bytes = wire.GetOutput();
    CMemoryTransport in(bytes.data(), bytes.size());
    CMessageReceiver receiver(m_Codec, EAcknowledgement::Byte);
    std::uint8_t total[4];
    ASSERT_TRUE(in.ReadExactly(total, 4));
    ASSERT_TRUE(receiver.Begin(PeerFraming::GetInt32(total)));
    EXPECT_EQ(EBlockResult::Complete, receiver.ReadBlock(in));
    EXPECT_EQ(message, receiver.TakeMessage());
}

TEST(FramingCipherTest, KeptScheduleMatchesTheKeyHolderUnitByUnit)
{
    auto keys = MakeKeys();
    CSessionCipher cipher(*keys);
    // The first lengths sit around Blowfish's 8-byte block: below it, on it and one above. The
    // closing 3 comes straight after the longest unit and shows that nothing of it is left behind
    // for the next.
    const std::size_t lengths[] = {1, 7, 8, 9, 40, 49, 1000, 16560, 3};
    for (int round = 0; round < 2; ++round) {
        for (std::size_t length : lengths) {
            SCOPED_TRACE(length);
            // The length is also the seed, so the plain text can be made again below after the
            // buffer was overwritten.
            std::string data = RandomText(length, static_cast<unsigned>(length));
            const auto expected = keys->EncryptBuffer(data.data(), data.size());
            ASSERT_TRUE(cipher.EncryptInPlace(&data[0], data.size()));
            EXPECT_EQ(std::string(expected->begin(), expected->end()), data);
            ASSERT_TRUE(cipher.DecryptInPlace(&data[0], data.size()));
            EXPECT_EQ(RandomText(length, static_cast<unsigned>(length)), data);
        }
        // A new key in the holder is picked up at the next unit.
        keys->SetSessionKey(std::string("another key 1234"));
    }
    keys->SetSessionKey(std::string("abc")); // too short for Blowfish here
    char byte = 'x';
    // The schedule kept from the earlier key must not stand in for the refused one, and the byte
    // has to stay as it was.
    EXPECT_FALSE(cipher.EncryptInPlace(&byte, 1));
    EXPECT_EQ('x', byte);
}
