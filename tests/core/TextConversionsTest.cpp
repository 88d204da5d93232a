/*
 * Checks the conversions between stored text and values: numbers, colours, fonts, fixed-size byte
 * fields, hex, pictures, file names and paths. Most tests run a table of inputs through one
 * function and name the input when a row fails. PutInt32 and GetInt32 build and read binary
 * records, while MakeImage, PngClaiming and CCountingPngHandler prepare pictures and show whether
 * one reaches the PNG decoder. Two tests change state shared by the whole process, wxImage's
 * handlers and the program folder settings, and set it up again before they end.
 */
#include "core/PngHeader.h"
#include "core/ProgramFolder.h"
#include "core/TextConversions.h"

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/fontdata.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

namespace {

TEST(TextConversions, StrToLong)
{
    struct Case
    {
        const char* Text;
        long Expected;
    };
    // The fallback 5 comes back unless the text is a complete decimal number. Leading blanks and a
    // sign are accepted, but a trailing blank, a letter or a hex prefix is not. A number too large
    // for a long also gives the fallback, not the nearest limit.
    const Case kCases[] = {
        {"12", 12}, {" 12", 12}, {"\t12", 12}, {"-7", -7}, {"+3", 3}, {"12a", 5}, {"", 5}, {" ", 5}, {"12 ", 5},
        {"-", 5}, {"0x10", 5}, {"99999999999999999999999", 5},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(StrToLong(c.Text, 5), c.Expected) << "'" << c.Text << "'";
}

TEST(TextConversions, IntToStrAndFormatFloat)
{
    // The flag pads to two digits with a zero and leaves longer numbers alone.
    EXPECT_EQ(IntToStr(7, true), "07");
    EXPECT_EQ(IntToStr(7), "7");
    EXPECT_EQ(IntToStr(123, true), "123");
    EXPECT_EQ(IntToStr(-3), "-3");

    struct Case
    {
        double Value;
        int Decimals;
        const char* Expected;
    };
    // Rounding can carry into the whole part, as 1023.999 with two decimals becomes 1024.00. A
    // negative count of decimals acts like 0.
    const Case kCases[] = {
        {0.5, 2, "0.50"}, {1023.999, 2, "1024.00"}, {3.14159, 3, "3.142"}, {0.25, 0, "0"}, {12.0, -1, "12"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FormatFloat(c.Value, c.Decimals), c.Expected) << c.Value;
}

TEST(TextConversions, Comparison)
{
    struct Case
    {
        const char* A;
        const char* B;
        bool IgnoreCase;
        bool Equal;
    };
    // Ignoring case has to work on characters and not on bytes, since C3 84 and C3 A4 are the two
    // cases of one letter.
    const Case kCases[] = {
        {"abc", "ABC", true, true},
        {"abc", "ABC", false, false},
        {"abc", "abc", false, true},
        {"\xC3\x84rger", "\xC3\xA4RGER", true, true}, // "Ärger" / "äRGER"
        {"\xFF", "\xFE", true, false},                // two different broken bytes stay different
        {"abc", "abcd", true, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(StrEquals(c.A, c.B, c.IgnoreCase), c.Equal) << c.A << " / " << c.B;

    EXPECT_TRUE(StrStartsWithNoCase("Hello World", "hello"));
    // The literals are split because a hex escape takes in all hex digits that follow, so B and C
    // would become part of \x84.
    EXPECT_TRUE(StrStartsWithNoCase("\xC3\x84" "BC", "\xC3\xA4" "b"));
    // An empty prefix matches, while a text shorter than its prefix does not.
    EXPECT_TRUE(StrStartsWithNoCase("abc", ""));
    EXPECT_FALSE(StrStartsWithNoCase("He", "hello"));
}

TEST(TextConversions, StrCopyToBufferFillsFixedFields)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        std::size_t Size;
        bool Utf8;
        std::string Field; // the whole field after the copy
    };
    // The last byte is kept for the terminating zero, so 16 bytes hold 15 characters. Three 2-byte
    // characters in a field of 6 have room for 5 bytes, so the third is dropped whole and two
    // zeros follow. Text that is not valid UTF-8 is converted from ISO-8859-1 first. The expected
    // strings have explicit lengths so that their zeros count.
    const Case kCases[] = {
        {"20 characters into 16", "abcdefghijklmnopqrst", 16, false, std::string("abcdefghijklmno\0", 16)},
        {"short text is zero filled", "abc", 8, true, std::string("abc\0\0\0\0\0", 8)},
        {"cut before a split 2-byte character", "\xC3\xA9\xC3\xA9\xC3\xA9", 6, true,
            std::string("\xC3\xA9\xC3\xA9\0\0", 6)},
        {"a 3-byte character that does not fit", "\xE2\x82\xAC", 3, false, std::string("\0\0\0", 3)},
        {"ISO-8859-1 text converted", "\xE9t\xE9", 8, true, std::string("\xC3\xA9t\xC3\xA9\0\0\0", 8)},
        {"one byte field", "abc", 1, false, std::string("\0", 1)},
    };
    for (const Case& c : kCases)
    {
        // Filling with X reveals a byte the copy left untouched, because the rest of the field
        // must be zero.
        std::vector<char> field(c.Size, 'X');
        EXPECT_TRUE(StrCopyToBuffer(c.Text, field.data(), field.size(), c.Utf8)) << c.Name;
        EXPECT_EQ(std::string(field.begin(), field.end()), c.Field) << c.Name;
    }
    // A missing buffer or a size of 0 is refused, and nothing is written, not even a terminator.
    EXPECT_FALSE(StrCopyToBuffer("abc", nullptr, 8));
    char none = 'X';
    EXPECT_FALSE(StrCopyToBuffer("abc", &none, 0));
    EXPECT_EQ(none, 'X');
}

TEST(TextConversions, StrFromBytesStaysInsideTheField)
{
    struct Case
    {
        const char* Name;
        std::string Field;
        // The number of bytes in the field, or -1 to read up to the zero byte.
        std::ptrdiff_t Length;
        bool Utf8;
        std::string Expected;
    };
    // With the UTF-8 flag a broken sequence becomes EF BF BD, the replacement character. Without
    // it, valid UTF-8 is kept and other bytes are read as ISO-8859-1, so E9 turns into C3 A9.
    const Case kCases[] = {
        {"ends at the zero byte", std::string("abc\0xyz", 7), 7, false, "abc"},
        {"full field without zero", "abcd", 4, false, "abcd"},
        {"full UTF-8 field without zero", "abcd", 4, true, "abcd"},
        {"-1 reads to the zero byte", std::string("hi\0", 3), -1, true, "hi"},
        {"UTF-8 kept", "gr\xC3\xBC\xC3\x9F", 6, true, "gr\xC3\xBC\xC3\x9F"},
        {"broken UTF-8 replaced", "a\xFF", 2, true, "a\xEF\xBF\xBD"},
        {"character cut by the field end", "ab\xC3", 3, true, "ab\xEF\xBF\xBD"},
        {"8-bit text read as ISO-8859-1", "caf\xE9", 4, false, "caf\xC3\xA9"},
        {"8-bit UTF-8 kept", "caf\xC3\xA9", 5, false, "caf\xC3\xA9"},
    };
    for (const Case& c : kCases)
    {
        // A heap block of exactly the field's size: reading past it is caught by the sanitizers.
        std::unique_ptr<char[]> field(new char[c.Field.size()]);
        std::memcpy(field.get(), c.Field.data(), c.Field.size());
        EXPECT_EQ(StrFromBytes(field.get(), c.Length, c.Utf8), c.Expected) << c.Name;
    }
    EXPECT_EQ(StrFromBytes(nullptr, 10, true), "");
    // Follows the same rule as the 8-bit rows above: valid UTF-8 passes unchanged and the rest is
    // converted.
    EXPECT_EQ(StrToMultiByte("\xE9"), "\xC3\xA9");
    EXPECT_EQ(StrToMultiByte("\xC3\xA9"), "\xC3\xA9");
}

// Stores the lowest byte first. The value is made unsigned before shifting, so negative numbers
// give their two's complement bytes: -50 becomes CE FF FF FF.
void PutInt32(std::vector<std::uint8_t>& record, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// Reverses PutInt32. The bytes are joined in an unsigned value because shifting a high byte into
// the sign bit of a signed one could overflow.
std::int32_t GetInt32(const std::vector<std::uint8_t>& record, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

TEST(TextConversions, ApplyClockOffsetMovesOnlyRealTimes)
{
    struct Case
    {
        std::int32_t Before;
        std::int32_t Offset;
        std::int32_t After;
    };
    // Values up to 2, negative ones included, are not treated as times and stay as they are, so 3
    // is the first that moves. A sum beyond the 32-bit range stops at its maximum: 2147483000 +
    // 1000 gives 2147483647.
    const Case kCases[] = {
        {2, 100, 2}, {3, 100, 103}, {0, 100, 0}, {-50, 100, -50}, {1000000, -3600, 996400},
        {2147483000, 1000, 2147483647},
    };
    for (const Case& c : kCases)
    {
        // The filler makes stray writes visible. The two times occupy bytes 16 to 19 and 28 to 31,
        // so bytes 20 and 32, just behind them, must still hold it.
        std::vector<std::uint8_t> record(ServerRecordSize, 0xEE);
        PutInt32(record, 16, c.Before);
        PutInt32(record, 28, c.Before);
        ASSERT_TRUE(ApplyClockOffset(record.data(), record.size(), c.Offset));
        EXPECT_EQ(GetInt32(record, 16), c.After) << c.Before;
        EXPECT_EQ(GetInt32(record, 28), c.After) << c.Before;
        EXPECT_EQ(record[20], 0xEE);
        EXPECT_EQ(record[32], 0xEE);
    }
    // Long enough for the first time but not for the second at 28, so the record is refused.
    std::vector<std::uint8_t> shortRecord(20, 0);
    EXPECT_FALSE(ApplyClockOffset(shortRecord.data(), shortRecord.size(), 5));
}

TEST(TextConversions, Colours)
{
    struct Case
    {
        const char* Text;
        int Red, Green, Blue;
    };
    // A part outside 0 to 255 becomes 0 and is not clamped, so 300 gives 0 and not 255. Digits
    // before a stray letter still count, a missing part is 0, and a fourth part is ignored.
    const Case kCases[] = {
        {"255;0;128", 255, 0, 128}, {"300;-1;7", 0, 0, 7}, {"10;;30", 10, 0, 30}, {"12x;5", 12, 5, 0},
        {"", 0, 0, 0}, {"1;2;3;4", 1, 2, 3}, {" 5;6;7", 5, 6, 7}, {"abc;256;255", 0, 0, 255},
    };
    for (const Case& c : kCases)
    {
        const wxColour colour = StrToColour(c.Text);
        EXPECT_EQ(colour.Red(), c.Red) << c.Text;
        EXPECT_EQ(colour.Green(), c.Green) << c.Text;
        EXPECT_EQ(colour.Blue(), c.Blue) << c.Text;
    }
    EXPECT_EQ(ColourToStr(wxColour(255, 0, 128)), "255;0;128");
    // A colour that was never set is written as black.
    EXPECT_EQ(ColourToStr(wxColour()), "0;0;0");
}

TEST(TextConversions, Fonts)
{
    // Five empty fields still yield a usable font, with each checked property at its default.
    const wxFont empty = StrToFont(";;;;");
    ASSERT_TRUE(empty.IsOk());
    EXPECT_EQ(empty.GetPointSize(), 12);
    EXPECT_EQ(empty.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(empty.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_FALSE(empty.GetUnderlined());

    // The third field is the point size, the fourth the style and the fifth the weight, so 93
    // stands for italic and 92 for bold. Writing the font must give the same text again, or stored
    // fonts would change on each save.
    const wxFont bold = StrToFont("74;DejaVu Sans;10;93;92");
    ASSERT_TRUE(bold.IsOk());
    EXPECT_EQ(bold.GetPointSize(), 10);
    EXPECT_EQ(bold.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(bold.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(FontToStr(bold), "74;DejaVu Sans;10;93;92");

    // Codes the library does not know fall back to the defaults instead of tripping its checks.
    const wxFont odd = StrToFont("999;;-5;1;7");
    ASSERT_TRUE(odd.IsOk());
    EXPECT_EQ(odd.GetPointSize(), 12);
    EXPECT_EQ(odd.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(StrToFont("x").GetPointSize(), 12);

    wxFontData data;
    const wxFont chosen(wxFontInfo(15).FaceName("DejaVu Serif").Bold());
    // This function takes the library's native font description, not the five fields used above.
    EXPECT_TRUE(SetFontFromStr(chosen.GetNativeFontInfoDesc().utf8_string(), data));
    EXPECT_EQ(data.GetInitialFont().GetPointSize(), 15);
    wxFontData untouched;
    EXPECT_FALSE(SetFontFromStr("", untouched));
}

TEST(TextConversions, ByteSizesAndDurations)
{
    struct SizeCase
    {
        std::uint32_t Bytes;
        bool PerSecond;
        const char* Expected;
    };
    // The unit is chosen from the byte count before rounding, so 1048575 stays in kB and shows as
    // 1024.00. MB is the largest unit, even for the highest 32-bit count.
    const SizeCase kSizes[] = {
        {0, false, "0 bytes"}, {1023, false, "1023 bytes"}, {1024, false, "1.00 kB"}, {1048575, false, "1024.00 kB"},
        {1048576, false, "1.00 MB"}, {512, true, "512 bytes/sec"}, {4294967295u, false, "4096.00 MB"},
    };
    for (const SizeCase& c : kSizes)
        EXPECT_EQ(FormatByteSize(c.Bytes, c.PerSecond), c.Expected) << c.Bytes;

    struct DurationCase
    {
        int Seconds;
        const char* Expected;
    };
    // Exactly 3600 seconds still counts as minutes. Beyond that hours appear, as 3661 = 3600 + 60
    // + 1 gives 1:01:01.
    const DurationCase kDurations[] = {
        {0, "0 seconds"}, {59, "59 seconds"}, {60, "01:00 minutes"}, {3600, "60:00 minutes"}, {3661, "1:01:01 hours"},
    };
    for (const DurationCase& c : kDurations)
        EXPECT_EQ(FormatDuration(c.Seconds), c.Expected) << c.Seconds;
}

TEST(TextConversions, HexText)
{
    const std::uint8_t bytes[] = {0x00, 0xAB};
    EXPECT_EQ(HexEncode(bytes, 2), "00ab");
    // A null pointer gives an empty text even with a length of 4.
    EXPECT_EQ(HexEncode(nullptr, 4), "");

    struct Case
    {
        const char* Text;
        std::vector<std::uint8_t> Bytes;
    };
    // Only lower-case digits are understood. From the first pair with another character on, the
    // remaining bytes are 0, so "zz01" yields two zeros although 01 is a good pair. The length
    // still follows the text, and an odd last digit is dropped.
    const Case kCases[] = {
        {"00AB", {0x00, 0x00}}, {"00ab", {0x00, 0xAB}}, {"abc", {0xAB}}, {"", {}}, {"zz01", {0x00, 0x00}},
        {"01 2", {0x01, 0x00}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(HexDecode(c.Text), c.Bytes) << c.Text;
}

// Red depends on the column and green on the row, so swapped or shifted pixels show up in a
// comparison. In wide pictures the values wrap: column 7 gives 280 - 256 = 24.
wxImage MakeImage(int width, int height)
{
    wxImage image(width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 40), static_cast<unsigned char>(y * 60), 200);
    return image;
}

TEST(TextConversions, ImagesAsHex)
{
    const wxImage image = MakeImage(3, 2);
    const std::string hex = ImageToHex(image);
    ASSERT_FALSE(hex.empty());
    const wxImage back = ImageFromHex(hex);
    ASSERT_TRUE(back.IsOk());
    ASSERT_EQ(back.GetSize(), image.GetSize());
    // PNG is lossless, so all 18 bytes of 3 x 2 pixels with three colours each must match.
    EXPECT_EQ(std::memcmp(back.GetData(), image.GetData(), 3 * 2 * 3), 0);

    // Covers no data, data too short for a PNG and a picture cut in the middle. Each must give an
    // invalid image.
    for (const std::string& bad : {std::string(), std::string("00ab"), hex.substr(0, hex.size() / 2)})
        EXPECT_FALSE(ImageFromHex(bad).IsOk()) << bad.size();
    EXPECT_EQ(ImageToHex(wxImage()), "");
}

// Counts the pictures that reach the PNG decoder.
class CCountingPngHandler : public wxPNGHandler
{
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override
    {
        // Counted before decoding, so a picture that the decoder then rejects is counted as well.
        ++m_Loads;
        return wxPNGHandler::LoadFile(image, stream, verbose, index);
    }
    int m_Loads = 0;
};

// A PNG of the picture with its header's size changed (and the chunk's check sum made to fit).
std::vector<std::uint8_t> PngClaiming(const wxImage& picture, std::uint32_t width, std::uint32_t height)
{
    // ImageToHex writes PNG data, so decoding its text gives the bytes of the file to patch.
    std::vector<std::uint8_t> png = HexDecode(ImageToHex(picture));
    for (int i = 0; i < 4; ++i) {
        // A PNG starts with 8 signature bytes, then the first chunk's 4-byte length and 4-byte
        // type. Its width therefore lies at 16 and its height at 20, both with the highest byte
        // first.
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The sum covers the chunk's type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 29. With a stale sum, a rejection could be blamed on the damage
    // and not on the size.
    const uLong sum = crc32(crc32(0L, Z_NULL, 0), png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
    return png;
}

TEST(TextConversions, PeerPicturesAreMeasuredBeforeTheyAreDecoded)
{
    const wxImage picture = MakeImage(3, 2);
    // wxImage owns the handler once it is inserted, and this pointer serves only to read and reset
    // the counter.
    auto* counting = new CCountingPngHandler;
    // The current PNG handler must go first, so that the counting one is what wxImage finds for
    // this type.
    if (wxImageHandler* previous = wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::RemoveHandler(previous->GetName());
    wxImage::InsertHandler(counting);
    std::vector<std::uint8_t> notFirst = PngClaiming(picture, 3, 2);
    // Overwrites the type of the first chunk, so the bytes at 16 and 20 may no longer be taken as
    // a picture's size.
    std::memcpy(&notFirst[12], "tEXt", 4);
    struct Case
    {
        const char* Label;
        std::vector<std::uint8_t> Png;
        bool Decoded;
    };
    // The side and the number of pixels are limited separately: two sides of MaxPeerPictureSide
    // are each allowed, but their product is too large. The same side with a height of 2 passes
    // both limits and goes to the decoder.
    const Case kCases[] = {
        {"a picture as it is", PngClaiming(picture, 3, 2), true},
        {"100000 x 100000", PngClaiming(picture, 100000, 100000), false},
        {"one side too long", PngClaiming(picture, MaxPeerPictureSide + 1, 1), false},
        {"too many pixels", PngClaiming(picture, MaxPeerPictureSide, MaxPeerPictureSide), false},
        {"the largest side", PngClaiming(picture, MaxPeerPictureSide, 2), true},
        {"no width", PngClaiming(picture, 0, 2), false},
        {"a first chunk that is not the header", notFirst, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        counting->m_Loads = 0;
        const wxImage image = ImageFromHex(HexEncode(c.Png));
        EXPECT_EQ(counting->m_Loads, c.Decoded ? 1 : 0);
        // The largest-side row reaches the decoder but gives no image, because its data holds only
        // 3 x 2 pixels. Only the unchanged picture passes both steps.
        EXPECT_EQ(image.IsOk(), c.Decoded && c.Png == PngClaiming(picture, 3, 2));
    }
    // This deletes the counting handler, so the pointer must not be used afterwards. A plain
    // handler takes its place for later tests in this process.
    wxImage::RemoveHandler(counting->GetName());
    wxImage::AddHandler(new wxPNGHandler);
}

TEST(TextConversions, ScaleImageToIconSize)
{
    struct Case
    {
        int Width, Height;
        bool Shrink, Grow;
        int NewWidth, NewHeight;
    };
    // The longer side is brought to 64 and the ratio is kept, so 128 x 64 is halved to 64 x 32.
    // Shrink and grow act independently, and a picture on the side that is not enabled keeps its
    // size. For 1000 x 1 the height would fall to 0.064 but is held at 1.
    const Case kCases[] = {
        {128, 64, true, false, 64, 32}, {64, 128, true, false, 32, 64}, {100, 100, true, false, 64, 64},
        {32, 16, true, false, 32, 16},  {32, 16, false, true, 64, 32},  {1000, 1, true, false, 64, 1},
        {64, 64, true, true, 64, 64},   {200, 100, false, false, 200, 100},
    };
    for (const Case& c : kCases)
    {
        const wxImage scaled = ScaleImageToIconSize(MakeImage(c.Width, c.Height), 64, 0, c.Shrink, c.Grow);
        EXPECT_EQ(scaled.GetWidth(), c.NewWidth) << c.Width << "x" << c.Height;
        EXPECT_EQ(scaled.GetHeight(), c.NewHeight) << c.Width << "x" << c.Height;
    }
    // An invalid image comes back invalid and is not scaled.
    EXPECT_FALSE(ScaleImageToIconSize(wxImage()).IsOk());
}

TEST(TextConversions, SanitizeFileName)
{
    struct Case
    {
        const char* Name;
        const char* Expected;
    };
    // Forbidden characters and control characters are removed, not replaced. The check for names
    // made only of dots must follow the removal, since "../.." first becomes "....". Dots before
    // other text are kept.
    const Case kCases[] = {
        {"a/b*c?d<e>f:g|h\"i\\j", "abcdefghij"}, {"..", ""}, {".", ""}, {"...", ""}, {"../..", ""},
        {"..a", "..a"}, {"tab\there", "tabhere"}, {"R\xC3\xBCm Chat", "R\xC3\xBCm Chat"}, {"", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SanitizeFileName(c.Name), c.Expected) << c.Name;
}

TEST(TextConversions, StoredPaths)
{
    const std::string folder = "/opt/P";
    struct Case
    {
        const char* Path;
        bool WithProgram;
        const char* Expected;
    };
    // Paths are tidied before the comparison, so a/../Logs still counts as inside the folder. The
    // match ends at a folder name, which keeps /opt/Px out of /opt/P. A backslash is an ordinary
    // character here. With the flag off, the text is returned unchanged.
    const Case kToConfig[] = {
        {"/opt/P/Logs", true, "Logs"},
        {"/opt/P/Logs/", true, "Logs"},
        {"/opt/P/a/../Logs", true, "Logs"},
        {"/opt/P", true, "."},
        {"/opt/P/", true, "."},
        {"/data/Logs", true, "/data/Logs"},
        {"/opt/Px/Logs", true, "/opt/Px/Logs"},
        {"/opt/P/x\\y", true, "x\\y"},
        {"Logs/", true, "Logs"},
        {"", true, ""},
        {"/opt/P/Logs", false, "/opt/P/Logs"},
        {"C:\\P\\Logs", false, "C:\\P\\Logs"},
    };
    for (const Case& c : kToConfig)
        EXPECT_EQ(PathToConfig(c.Path, c.WithProgram, folder), c.Expected) << c.Path;

    // Relative paths are joined to the program folder and tidied, so ../Shared leads to
    // /opt/Shared. An empty path stays empty and does not become the folder itself. With the flag
    // off, even a doubled slash is left alone.
    const Case kFromConfig[] = {
        {"Logs", true, "/opt/P/Logs"},
        {"Logs/", true, "/opt/P/Logs"},
        {".", true, "/opt/P"},
        {"../Shared", true, "/opt/Shared"},
        {"/data/Logs", true, "/data/Logs"},
        {"a\\b", true, "/opt/P/a\\b"},
        {"", true, ""},
        {"Logs", false, "Logs"},
        {"/data//Logs/", false, "/data//Logs/"},
    };
    for (const Case& c : kFromConfig)
        EXPECT_EQ(PathFromConfig(c.Path, c.WithProgram, folder), c.Expected) << c.Path;

    // The tilde can be checked only when HOME is an absolute path, so this part is skipped
    // otherwise.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    {
        EXPECT_EQ(PathFromConfig("~/Logs", true, folder), std::string(home) + "/Logs");
    }

    // Storing and reading back must return the same path, whether it is below the folder, the
    // folder itself or elsewhere.
    for (const char* path : {"/opt/P/Logs", "/opt/P", "/elsewhere/Logs"})
        EXPECT_EQ(PathFromConfig(PathToConfig(path, true, folder), true, folder), path);
}

TEST(TextConversions, StoredPathsUseTheProgramSettings)
{
    // The folder and the flag are shared by the whole process, so they are kept here and restored
    // at the end, or later tests would see this folder.
    const std::string savedFolder = GetProgramFolder();
    const bool savedWithProgram = GetSettingsWithProgram();
    SetProgramFolder("/srv/Talvera/");
    SetSettingsWithProgram(true);
    EXPECT_EQ(GetProgramFolder(), "/srv/Talvera");
    // Without further arguments the path functions use the folder and flag set above.
    EXPECT_EQ(PathToConfig("/srv/Talvera/Themes"), "Themes");
    EXPECT_EQ(PathFromConfig("Themes"), "/srv/Talvera/Themes");
    SetSettingsWithProgram(false);
    EXPECT_EQ(PathToConfig("/srv/Talvera/Themes"), "/srv/Talvera/Themes");
    SetProgramFolder(savedFolder);
    SetSettingsWithProgram(savedWithProgram);
}

TEST(TextConversions, ReadFileToString)
{
    // The process number in the name keeps test processes running at the same time out of each
    // other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("talvera-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The length is given because the text contains a zero byte: 4 + 2 + 4 + 1 + 4 + 1 = 16. The
    // line ending, the zero and the FF would each reveal a read that converts text or stops early.
    const std::string content("line\r\nzero\0byte\xFF", 16);
    {
        // The inner block closes the stream, so the content is written out before it is read.
        std::ofstream file(folder / "data.txt", std::ios::binary);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    EXPECT_EQ(ReadFileToString((folder / "data.txt").string()), content);
    EXPECT_EQ(ReadFileToString((folder / "missing.txt").string()), "");
    // A folder gives an empty text just as a missing file does, so the result does not tell
    // failure from an empty file.
    EXPECT_EQ(ReadFileToString(folder.string()), "");
    EXPECT_EQ(ReadFileToString(""), "");
    std::filesystem::remove_all(folder);
}

} // namespace
