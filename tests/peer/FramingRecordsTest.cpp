// The fixed records of a direct connection: hello, session record and the offline relay block.
#include "FramingTestSupport.h"

#include "peer/OfflineMessageBlock.h"
#include "peer/PeerHello.h"
#include "peer/PeerSessionRecord.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace FramingTest;

// The layout is spelled out byte by byte because a round trip alone would still pass if Write and
// Parse shared the same mistake. Integers take bytes 0 to 15, the name 16 to 31 and the marker
// starts at 32, 36 bytes in all.
TEST(FramingRecordsTest, HelloLayout)
{
    PeerHello hello;
    // Four different bytes, so the wire order shows: they are expected lowest first, as 4, 3, 2,
    // 1.
    hello.SenderId = 0x01020304;
    hello.ReceiverId = 77;
    // A negative value checks that the sign survives: -2 is written as FE FF FF FF and must read
    // back as -2.
    hello.NetworkId = -2;
    hello.UserName = "alice";
    const auto bytes = hello.Write();
    const std::uint8_t expected[PeerHello::Size] = {
        1, 0, 0, 0, 4, 3, 2, 1, 77, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
        'a', 'l', 'i', 'c', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        '+', 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, bytes.data(), bytes.size()));

    auto parsed = PeerHello::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(0x01020304, parsed->SenderId);
    EXPECT_EQ(77, parsed->ReceiverId);
    EXPECT_EQ(-2, parsed->NetworkId);
    EXPECT_EQ("alice", parsed->UserName);
    // The test never sets the marker, so this '+' comes from the record itself.
    EXPECT_EQ('+', parsed->Marker);
    EXPECT_FALSE(PeerHello::Parse(bytes.data(), 35));
}

// The name field holds 16 bytes, and the writer keeps the last for the NUL. A cut never splits a
// UTF-8 character, so a name can end up shorter than 15 bytes.
TEST(FramingRecordsTest, UserNamesKeepFifteenBytesAndWholeCharacters)
{
    struct Case
    {
        const char* name;
        std::string written;
        std::string read;
    };
    const Case cases[] = {
        {"short", "bob", "bob"},
        {"exactly fifteen", "abcdefghijklmno", "abcdefghijklmno"},
        {"too long", "abcdefghijklmnopqrst", "abcdefghijklmno"},
        // 14 ASCII bytes and a two-byte character: the character does not fit in the 15th byte.
        {"character at the cut", "abcdefghijklmn\xC3\xA9", "abcdefghijklmn"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        PeerHello hello;
        hello.UserName = item.written;
        const auto bytes = hello.Write();
        // Byte 31 is the last of the name field (16 to 31), so it must be NUL however long the
        // name was.
        EXPECT_EQ(0, bytes[31]);
        EXPECT_EQ(item.read, PeerHello::Parse(bytes.data(), bytes.size())->UserName);
    }
    // A peer's field with no NUL at all reads as its 16 bytes, never beyond.
    auto bytes = PeerHello().Write();
    std::memset(bytes.data() + 16, 'z', 16);
    EXPECT_EQ(std::string(16, 'z'), PeerHello::Parse(bytes.data(), bytes.size())->UserName);
}

TEST(FramingRecordsTest, SessionRecordLayout)
{
    PeerSessionRecord record;
    record.Mode = 2;
    // 5000 is 0x1388, which gives the 0x88 and 0x13 expected at bytes 4 and 5.
    record.SenderId = 5000;
    record.ReceiverId = 6000;
    record.Address = 0x0100007F; // 127.0.0.1, first octet lowest
    record.UserName = "carol";
    record.HoldsIdentityKeys = true;
    record.Punched = true;
    record.DuplexFraming = true;
    const auto bytes = record.Write();
    ASSERT_EQ(104u, bytes.size());
    EXPECT_EQ(2, bytes[0]);
    EXPECT_EQ(0x88, bytes[4]);
    EXPECT_EQ(0x13, bytes[5]);
    EXPECT_EQ(127, bytes[12]);
    EXPECT_EQ(1, bytes[15]);
    // Six bytes are compared, so the NUL after the five letters is checked too.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 16, "carol", 6));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 32, "+L1", 3));
    EXPECT_EQ(1, bytes[37]);
    EXPECT_EQ(1, bytes[38]);
    EXPECT_EQ(1, bytes[39]);
    EXPECT_EQ(1, bytes[40]);
    // Everything after the last flag up to the record's end must be zero, not leftover memory.
    for (std::size_t i = 41; i < 104; ++i)
        EXPECT_EQ(0, bytes[i]) << i;

    auto parsed = PeerSessionRecord::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(2, parsed->Mode);
    EXPECT_EQ(5000, parsed->SenderId);
    EXPECT_EQ(6000, parsed->ReceiverId);
    EXPECT_EQ(0x0100007Fu, parsed->Address);
    EXPECT_EQ("carol", parsed->UserName);
    EXPECT_TRUE(parsed->HoldsIdentityKeys);
    EXPECT_TRUE(parsed->Punched);
    EXPECT_TRUE(parsed->DuplexFraming);
    EXPECT_FALSE(PeerSessionRecord::Parse(bytes.data(), 103));

    // A record with byte 40 clear still parses and simply reports no duplex framing, so that byte
    // alone decides the flag.
    auto older = bytes;
    older[40] = 0;
    EXPECT_FALSE(PeerSessionRecord::Parse(older.data(), older.size())->DuplexFraming);
}

namespace {

// Strips the fixed XML around the relayed text so that cases compare only the body. The wrapper is
// 61 bytes in front and 21 behind, 82 together, and it must match exactly, line breaks included.
std::string RelayBody(const std::string& relay)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ConvMsg>\r\n  <OffMsg>";
    const std::string tail = "</OffMsg>\r\n</ConvMsg>";
    EXPECT_EQ(0u, relay.find(head));
    EXPECT_EQ(relay.size() - tail.size(), relay.rfind(tail));
    return relay.substr(head.size(), relay.size() - head.size() - tail.size());
}

} // namespace

// Two limits apply: 950 characters, counted after escaping, and the bytes the field can hold. In
// the last case the bytes run out first: 2047 less the 82 of the wrapper leaves 1965, which is 655
// characters of three bytes.
TEST(FramingRecordsTest, OfflineRelayText)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string body;
    };
    const std::string ascii950(950, 'a');
    const Case cases[] = {
        {"plain", "hello", "hello"},
        {"escapes", "a<b & c>d", "a&lt;b &amp; c&gt;d"},
        {"entity escaped again", "&amp;", "&amp;amp;"},
        {"950 characters kept", ascii950, ascii950},
        {"951 cut to 950", ascii950 + "b", ascii950},
        // 948 characters and an escape of 5: the escape would end past 950, so it is left out whole.
        {"cut before an escape", std::string(948, 'a') + "&x", std::string(948, 'a')},
        {"escape that ends at 950", std::string(945, 'a') + "&x", std::string(945, 'a') + "&amp;"},
        {"multibyte characters count once", std::string(949, 'a') + "\xC3\xA9\xC3\xA9", std::string(949, 'a') + "\xC3\xA9"},
        // 950 three-byte characters would need 2850 bytes: the text stops where the field is full.
        {"field limit", [] { std::string s; for (int i = 0; i < 950; ++i) s += "\xE2\x82\xAC"; return s; }(),
            [] { std::string s; for (int i = 0; i < 655; ++i) s += "\xE2\x82\xAC"; return s; }()},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string relay = OfflineRelay::BuildText(item.text);
        EXPECT_EQ(item.body, RelayBody(relay));
        // The block's text field is 2048 bytes, and one is needed for the closing NUL.
        EXPECT_LE(relay.size(), 2047u);
    }
}

TEST(FramingRecordsTest, OfflineBlockIsEncipheredWhole)
{
    auto keys = MakeKeys("account-key-0016");
    OfflineMessageBlock block;
    // 4242 is 0x1092, hence 0x92 and 0x10 in the first two bytes.
    block.UserId = 4242;
    block.Text = OfflineRelay::BuildText("see you <soon>");
    const auto clear = block.Write();
    EXPECT_EQ(0x92, clear[0]);
    EXPECT_EQ(0x10, clear[1]);
    EXPECT_EQ(0, clear[4]);
    EXPECT_EQ(0, std::memcmp(clear.data() + 8, block.Text.data(), block.Text.size()));
    // The text starts at byte 8, so this is the byte straight after it, which must end the string.
    EXPECT_EQ(0, clear[8 + block.Text.size()]);
    EXPECT_EQ(0, clear[2055]);

    const auto sealed = block.WriteEnciphered(*keys);
    ASSERT_TRUE(sealed);
    // The same clear block is enciphered separately and must give identical bytes. This relies on
    // the cipher being repeatable for one key and input, and it shows that the user id is covered
    // as well as the text.
    auto expected = keys->EncryptBuffer(clear.data(), clear.size());
    ASSERT_TRUE(expected);
    EXPECT_EQ(0, std::memcmp(expected->data(), sealed->data(), sealed->size()));

    auto opened = keys->DecryptBuffer(sealed->data(), sealed->size());
    auto parsed = OfflineMessageBlock::Parse(opened->data(), opened->size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(4242, parsed->UserId);
    EXPECT_EQ(block.Text, parsed->Text);

    // Without a key the write must yield nothing, rather than hand back a block in clear.
    CCryptoKeys keyless;
    EXPECT_FALSE(block.WriteEnciphered(keyless));
}

TEST(FramingRecordsTest, OfflineBlockTextNeverOverflowsItsField)
{
    OfflineMessageBlock block;
    block.Text = std::string(2046, 'a') + "\xC3\xA9"; // 2048 bytes; the last character does not fit
    // Only 2047 bytes of text fit before the NUL, so the two-byte character would need the last
    // byte. It is dropped whole, leaving 2046.
    const auto bytes = block.Write();
    EXPECT_EQ(0, bytes[2055]);
    EXPECT_EQ(std::string(2046, 'a'), OfflineMessageBlock::Parse(bytes.data(), bytes.size())->Text);
    // The server's away block: text up to the first NUL, never past the field.
    std::array<std::uint8_t, OfflineMessageBlock::Size> away{};
    // Fills the text field from byte 8 to the block's end, so no NUL is left to stop the reader.
    // Parse must then take all 2048 bytes, one more than Write ever stores.
    std::memset(away.data() + 8, 'w', 2048);
    EXPECT_EQ(2048u, OfflineMessageBlock::Parse(away.data(), away.size())->Text.size());
    // A full block is 2056 bytes, 8 in front of the text and 2048 for it; one byte less is
    // refused.
    EXPECT_FALSE(OfflineMessageBlock::Parse(away.data(), 2055));
}
