/*
 * Converts between the program's values and the text or bytes they are stored or sent as: UTF-8
 * and Latin-1 text, numbers, colours, fonts, pictures in hex, sizes, durations, file names and
 * paths. The text functions rest on one strict decoder, DecodeUtf8At, which decides what counts as
 * valid UTF-8 for checking, repairing and case folding alike. The readers of stored text replace
 * malformed parts by defaults instead of failing, and most converters come in pairs whose formats
 * must change together. PathToConfig and PathFromConfig change paths only when settings live
 * beside the program.
 */
#include "core/TextConversions.h"

#include "core/PngHeader.h"
#include "core/ProgramFolder.h"
#include "core/ServerClock.h"

#include <wx/cmndata.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/fontdata.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// Decodes one UTF-8 sequence at `pos`; false for a broken, overlong or surrogate sequence.
bool DecodeUtf8At(const std::string& text, std::size_t& pos, char32_t& codePoint)
{
    // Plain char may be signed, so bytes from 0x80 up are made unsigned before they are compared
    // and shifted.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t count = 0;
    char32_t value = 0;
    // The smallest code point that needs a sequence of this length; a lower result is overlong. C0
    // 80 decodes to 0, below 0x80, and is refused.
    char32_t minimum = 0;
    if (lead < 0x80)
    {
        codePoint = lead;
        ++pos;
        return true;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        count = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        count = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        count = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
        return false;
    // pos + count is the index of the last byte needed. A three-byte lead at index 1 of a
    // three-byte text needs index 3 and fails.
    if (pos + count >= text.size())
        return false;
    for (std::size_t i = 1; i <= count; ++i)
    {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return false;
        // Each following byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    codePoint = value;
    // The position moves only on success, so after a failure the caller decides how far to step.
    pos += count + 1;
    return true;
}

// Does not check its input: a surrogate would be written as a sequence that DecodeUtf8At refuses.
// For 0xE9 the two-byte branch writes C3 A9.
void AppendUtf8(std::string& text, char32_t codePoint)
{
    if (codePoint < 0x80)
        text += static_cast<char>(codePoint);
    else if (codePoint < 0x800)
    {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(const std::string& text)
{
    std::size_t pos = 0;
    char32_t codePoint = 0;
    const std::size_t size = text.size();
    while (pos < size)
    {
        // Runs of ASCII, the bulk of most texts, are passed eight bytes at a time.
        std::uint64_t block = 0;
        if (pos + sizeof block <= size)
        {
            // Copied because the position need not be aligned for a 64-bit read. The mask tests
            // the top bit of each byte, so byte order does not matter.
            std::memcpy(&block, text.data() + pos, sizeof block);
            if ((block & 0x8080808080808080ULL) == 0)
            {
                pos += sizeof block;
                continue;
            }
        }
        // Reached for the last few bytes and for blocks with a non-ASCII byte; it passes one
        // character, then the block test is tried again.
        if (!DecodeUtf8At(text, pos, codePoint))
            return false;
    }
    return true;
}

namespace {

// A Latin-1 byte is its own code point, at most U+00FF, so no byte grows to more than two and the
// reserved room is enough.
std::string Latin1ToUtf8(const std::string& text)
{
    std::string result;
    result.reserve(text.size() * 2);
    for (unsigned char byte : text)
        AppendUtf8(result, byte);
    return result;
}

// Each byte that starts no valid sequence becomes U+FFFD, or with `escapeBroken` a lone surrogate
// of its own (U+DC80-U+DCFF), which no valid text decodes to, so that broken texts stay distinct.
std::u32string DecodeUtf8(const std::string& text, bool escapeBroken = false)
{
    std::u32string result;
    std::size_t pos = 0;
    while (pos < text.size())
    {
        char32_t codePoint = 0;
        if (DecodeUtf8At(text, pos, codePoint))
            result += codePoint;
        else
        {
            // Decoding never fails on a byte below 0x80, so the sum stays within U+DC80 to U+DCFF;
            // a stray FF becomes U+DCFF.
            result += escapeBroken ? 0xDC00 + static_cast<unsigned char>(text[pos]) : ReplacementCharacter;
            // Only one byte is given up, so valid text right after it survives: E2 41 becomes
            // U+FFFD and "A".
            ++pos;
        }
    }
    return result;
}

std::string RepairUtf8(const std::string& text)
{
    if (IsValidUtf8(text))
        return text;
    std::string result;
    for (char32_t codePoint : DecodeUtf8(text))
        AppendUtf8(result, codePoint);
    return result;
}

// Case folding must not depend on the locale the program happens to run in.
const std::ctype<wchar_t>& UnicodeCaseTable()
{
    // Built once, at the first call. A locale name the system lacks makes the constructor throw,
    // and the next name is tried; the classic locale at the end folds little beyond ASCII letters.
    static const std::locale locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        {
            try
            {
                return std::locale(name);
            }
            catch (const std::exception&)
            {
            }
        }
        return std::locale::classic();
    }();
    // The reference stays valid because the locale that owns the table is static.
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

} // namespace

// Folds one code point to one code point, so the length is kept and "ß" does not match "ss". The
// result is for comparing, not for showing.
std::u32string FoldCase(const std::string& text)
{
    const std::ctype<wchar_t>& table = UnicodeCaseTable();
    // Broken bytes are escaped, not replaced: otherwise two names with different broken bytes
    // would both hold U+FFFD and compare equal.
    std::u32string folded = DecodeUtf8(text, true);
    for (char32_t& codePoint : folded)
        codePoint = static_cast<char32_t>(table.tolower(static_cast<wchar_t>(codePoint)));
    return folded;
}

namespace {

std::string FromWx(const wxString& text)
{
    return text.utf8_string();
}

// Leading blanks, an optional sign and digits; `end` is set past the digits. False without digits
// or on overflow.
bool ReadLeadingNumber(const std::string& text, long& value, std::size_t& end)
{
    const char* begin = text.c_str();
    char* stop = nullptr;
    // strtol sets errno on overflow but never clears it, so an older ERANGE would look like a
    // failure here.
    errno = 0;
    const long number = std::strtol(begin, &stop, 10);
    if (stop == begin || errno == ERANGE)
        return false;
    value = number;
    end = static_cast<std::size_t>(stop - begin);
    return true;
}

// Empty parts are kept, and there is always one part more than there are separators: "1;;2" gives
// "1", "" and "2", and an empty text gives one empty part.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t found = text.find(separator, start);
        parts.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos)
            return parts;
        start = found + 1;
    }
}

constexpr int StoredWeightNormal = 90;
constexpr int StoredWeightLight = 91;
constexpr int StoredWeightBold = 92;

// Saving reduces a weight to one of three codes, so finer steps are lost: a medium 500 is stored
// as 90 and comes back as 400.
int StoredWeightOf(int numericWeight)
{
    if (numericWeight <= wxFONTWEIGHT_LIGHT)
        return StoredWeightLight;
    if (numericWeight >= wxFONTWEIGHT_SEMIBOLD)
        return StoredWeightBold;
    return StoredWeightNormal;
}

// Older settings hold the codes 90-92; newer numeric weights (100-1000) are taken as they are.
int NumericWeightOf(long storedWeight)
{
    switch (storedWeight)
    {
    case StoredWeightLight:
        return wxFONTWEIGHT_LIGHT;
    case StoredWeightBold:
        return wxFONTWEIGHT_BOLD;
    default:
        // Code 90 would pass the range test as a real weight of 90, so it is excluded by name. It
        // becomes normal, as do 0 and 1200.
        return storedWeight >= 1 && storedWeight <= 1000 && storedWeight != StoredWeightNormal
            ? static_cast<int>(storedWeight)
            : static_cast<int>(wxFONTWEIGHT_NORMAL);
    }
}

void WriteInt32Le(std::uint8_t* field, std::int32_t value)
{
    // Shifting an unsigned copy gives the same bytes on any machine, for negative values too:
    // 0x01020304 is written as 04 03 02 01.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t ReadInt32Le(const std::uint8_t* field)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(field[i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

void EnsurePngHandler()
{
    // A handler already registered is not added twice. wxImage takes ownership of the new one.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
}

std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Normalised(const std::string& path)
{
    // Works on the text alone: "." and ".." are resolved without looking at the disk, so the path
    // need not exist and links are not followed.
    return std::filesystem::path(path).lexically_normal().generic_string();
}

} // namespace

long StrToLong(const std::string& text, long defaultValue)
{
    long value = 0;
    std::size_t end = 0;
    // The number must reach the end of the text: " 12" gives 12, but "12 " and "12px" give the
    // default.
    if (!ReadLeadingNumber(text, value, end) || end != text.size())
        return defaultValue;
    return value;
}

std::string IntToStr(int value, bool twoDigits)
{
    char text[16];
    std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", value);
    return text;
}

std::string FormatFloat(double value, int decimals)
{
    // Room for the longest result: a sign, 309 digits of the largest double, the point and 30
    // decimals. The clamp on the decimals keeps this true.
    char text[400];
    std::snprintf(text, sizeof text, "%01.*f", std::clamp(decimals, 0, 30), value);
    return text;
}

bool StrEquals(const std::string& a, const std::string& b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    return a == b || FoldCase(a) == FoldCase(b);
}

bool StrStartsWithNoCase(const std::string& text, const std::string& prefix)
{
    const std::u32string foldedText = FoldCase(text);
    const std::u32string foldedPrefix = FoldCase(prefix);
    // A text shorter than the prefix compares unequal, and an empty prefix matches any text.
    return foldedText.compare(0, foldedPrefix.size(), foldedPrefix) == 0;
}

bool StrCopyToBuffer(const std::string& text, void* buffer, std::size_t size, bool utf8)
{
    if (buffer == nullptr || size == 0)
        return false;
    auto* bytes = static_cast<char*>(buffer);
    // Clearing the whole field supplies the closing zero and leaves no old bytes behind a short
    // text.
    std::memset(bytes, 0, size);
    const std::string source = utf8 ? StrToMultiByte(text) : text;
    std::size_t count = std::min(source.size(), size - 1);
    // Step back over continuation bytes so that the field ends on a whole character.
    if (count < source.size())
    {
        // With size 5, the five bytes of "abcé" leave a count of 4; byte 4 continues the "é", so
        // the count drops to 3 and "abc" is copied.
        while (count > 0 && (static_cast<unsigned char>(source[count]) & 0xC0) == 0x80)
            --count;
    }
    std::memcpy(bytes, source.data(), count);
    return true;
}

const char* const kCutMarker = " [... text cut]";

// The result never exceeds the limit in bytes, marker included. A limit too small for the marker
// gets only the marker's beginning.
std::string CutWithMarker(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    const std::size_t marker = std::strlen(kCutMarker);
    if (limit < marker)
        return std::string(kCutMarker, limit);
    // The marker takes 15 bytes, so a limit of 20 keeps at most 5 bytes of text, fewer when the
    // cut would split a character.
    std::size_t cut = limit - marker;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + kCutMarker;
}

std::string StrToMultiByte(const std::string& text)
{
    // The choice is made for the whole text: one broken sequence makes every byte count as
    // Latin-1, while Latin-1 text that happens to be valid UTF-8 stays as it is.
    return IsValidUtf8(text) ? text : Latin1ToUtf8(text);
}

std::string StrFromBytes(const void* bytes, std::ptrdiff_t length, bool utf8)
{
    if (bytes == nullptr)
        return std::string();
    const auto* begin = static_cast<const char*>(bytes);
    // A negative length means the bytes end with a zero. Otherwise the length is an upper bound,
    // and a zero inside it still ends the text.
    const std::size_t limit = length < 0 ? std::strlen(begin) : static_cast<std::size_t>(length);
    const auto* zero = static_cast<const char*>(std::memchr(begin, 0, limit));
    const std::string raw(begin, zero != nullptr ? static_cast<std::size_t>(zero - begin) : limit);
    // Text declared as UTF-8 keeps its good parts and gets U+FFFD for broken bytes; other text
    // with a broken sequence is read as Latin-1 throughout.
    if (utf8)
        return RepairUtf8(raw);
    return IsValidUtf8(raw) ? raw : Latin1ToUtf8(raw);
}

bool ApplyClockOffset(void* record, std::size_t size, std::int32_t offsetSeconds)
{
    static const std::size_t TimeFieldOffsets[] = {16, 28};
    // The last field starts at 28 and takes four bytes, so 32 bytes are the least a record may
    // have.
    if (record == nullptr || size < 32)
        return false;
    auto* bytes = static_cast<std::uint8_t*>(record);
    for (std::size_t offset : TimeFieldOffsets)
    {
        const std::int32_t value = ReadInt32Le(bytes + offset);
        // Values up to 2, negative ones included, are left unshifted.
        if (value <= 2)
            continue;
        // The sum stops at the 32-bit limit: 2147483600 plus 100 is stored as 2147483647.
        WriteInt32Le(bytes + offset, AddSeconds(value, offsetSeconds));
    }
    return true;
}

std::string ColourToStr(const wxColour& colour)
{
    if (!colour.IsOk())
        return "0;0;0";
    char text[32];
    std::snprintf(text, sizeof text, "%d;%d;%d", colour.Red(), colour.Green(), colour.Blue());
    return text;
}

wxColour StrToColour(const std::string& text)
{
    const std::vector<std::string> parts = SplitAt(text, ';');
    // A component that is missing, out of range or not a number stays 0: "255;300;7" gives 255, 0,
    // 7.
    unsigned char components[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i)
    {
        long value = 0;
        std::size_t end = 0;
        if (ReadLeadingNumber(parts[i], value, end) && value >= 0 && value <= 255)
            components[i] = static_cast<unsigned char>(value);
    }
    return wxColour(components[0], components[1], components[2]);
}

std::string FontToStr(const wxFont& font)
{
    if (!font.IsOk())
        return "70;;12;90;90";
    std::ostringstream text;
    // StrToFont relies on this order: family, face name, point size, style, weight.
    text << static_cast<int>(font.GetFamily()) << ';' << FromWx(font.GetFaceName()) << ';' << font.GetPointSize() << ';'
         << static_cast<int>(font.GetStyle()) << ';' << StoredWeightOf(font.GetNumericWeight());
    return text.str();
}

wxFont StrToFont(const std::string& text)
{
    std::vector<std::string> parts = SplitAt(text, ';');
    // A face name may itself hold ";": the numbers are the first part and the last three.
    if (parts.size() > 5)
    {
        std::string face = parts[1];
        // The loop stops before the last three parts: "70;A;B;12;90;90" has six, so only "B" is
        // joined on and the face is "A;B".
        for (std::size_t i = 2; i + 3 < parts.size(); ++i)
            face += ";" + parts[i];
        parts = {parts[0], face, parts[parts.size() - 3], parts[parts.size() - 2], parts[parts.size() - 1]};
    }
    // A shorter text is filled up with empty parts, which take the fallbacks below, so even an
    // empty text gives a font.
    parts.resize(5);
    const auto number = [&](std::size_t index, long fallback) {
        return parts[index].empty() ? fallback : StrToLong(parts[index], fallback);
    };
    // Values from a settings file are checked: the library asserts on codes it does not know.
    long family = number(0, wxFONTFAMILY_DEFAULT);
    if (family < wxFONTFAMILY_DEFAULT || family > wxFONTFAMILY_TELETYPE)
        family = wxFONTFAMILY_DEFAULT;
    long points = number(2, 12);
    if (points < 1 || points > 1000)
        points = 12;
    long style = number(3, wxFONTSTYLE_NORMAL);
    if (style != wxFONTSTYLE_ITALIC && style != wxFONTSTYLE_SLANT)
        style = wxFONTSTYLE_NORMAL;
    const int weight = NumericWeightOf(number(4, StoredWeightNormal));
    wxFontInfo info(static_cast<int>(points));
    info.Family(static_cast<wxFontFamily>(family)).Style(static_cast<wxFontStyle>(style)).Weight(weight).Underlined(false);
    // Without a face name the family alone guides the choice of font.
    if (!parts[1].empty())
        info.FaceName(wxString::FromUTF8(parts[1]));
    return wxFont(info);
}

bool SetFontFromStr(const std::string& nativeDescription, wxFontData& data)
{
    if (nativeDescription.empty())
        return false;
    wxFont font;
    // The font data is touched only after the description has given a usable font.
    if (!font.SetNativeFontInfo(wxString::FromUTF8(nativeDescription)) || !font.IsOk())
        return false;
    data.SetInitialFont(font);
    return true;
}

std::string FormatByteSize(std::uint32_t byteCount, bool perSecond)
{
    std::string text;
    // Each limit belongs to the larger unit: 1023 is shown in bytes, 1024 as "1.00 kB" and 1536 as
    // "1.50 kB".
    if (byteCount < 1024)
        text = std::to_string(byteCount) + " " + FromWx(_("bytes"));
    else if (byteCount < 1048576)
        text = FormatFloat(byteCount / 1024.0, 2) + " " + FromWx(_("kB"));
    else
        text = FormatFloat(byteCount / 1048576.0, 2) + " " + FromWx(_("MB"));
    if (perSecond)
        text += "/sec";
    return text;
}

std::string FormatDuration(int seconds)
{
    if (seconds < 60)
        return FromWx(wxString::Format(_("%d seconds"), seconds));
    // Negative durations have already returned as seconds, so the conversion keeps the value.
    const unsigned total = static_cast<unsigned>(seconds);
    // Exactly one hour still counts as minutes, "60:00"; 3661 seconds become "1:01:01" hours.
    if (seconds <= 3600)
        return FromWx(wxString::Format(_("%02u:%02u minutes"), total / 60, total % 60));
    return FromWx(wxString::Format(_("%u:%02u:%02u hours"), total / 3600, total / 60 % 60, total % 60));
}

std::string HexEncode(const void* bytes, std::size_t length)
{
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    if (bytes == nullptr)
        return text;
    text.reserve(length * 2);
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < length; ++i)
    {
        text += Digits[data[i] >> 4];
        text += Digits[data[i] & 0x0F];
    }
    return text;
}

std::vector<std::uint8_t> HexDecode(const std::string& text)
{
    static const char Alphabet[] = "0123456789abcdef";
    // The size depends only on the text's length, and an odd last digit is dropped. Decoding stops
    // at the first bad pair and leaves the rest zero: "12zz34" gives 12 00 00.
    std::vector<std::uint8_t> bytes(text.size() / 2, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const char* high = std::strchr(Alphabet, text[2 * i]);
        const char* low = std::strchr(Alphabet, text[2 * i + 1]);
        // strchr also finds the closing zero of the alphabet, so a zero character needs its own
        // test. Capital digits are not in the alphabet and end the decoding.
        if (text[2 * i] == '\0' || text[2 * i + 1] == '\0' || high == nullptr || low == nullptr)
            break;
        bytes[i] = static_cast<std::uint8_t>((high - Alphabet) * 16 + (low - Alphabet));
    }
    return bytes;
}

std::string ImageToHex(const wxImage& image)
{
    if (!image.IsOk())
        return std::string();
    EnsurePngHandler();
    wxMemoryOutputStream stream;
    if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG))
        return std::string();
    std::vector<std::uint8_t> png(stream.GetLength());
    stream.CopyTo(png.data(), png.size());
    return HexEncode(png);
}

wxImage ImageFromHex(const std::string& text)
{
    const std::vector<std::uint8_t> png = HexDecode(text);
    // The stated size is checked before the decoder allocates the picture.
    if (!IsPeerPicturePng(png.data(), png.size()))
        return wxImage();
    EnsurePngHandler();
    // The text comes from peers: a broken picture must not raise an error box.
    wxLogNull quiet;
    wxMemoryInputStream stream(png.data(), png.size());
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG))
        return wxImage();
    return image;
}

wxImage ScaleImageToIconSize(const wxImage& image, int widthBound, int heightBound, bool shrink, bool grow)
{
    if (!image.IsOk())
        return wxImage();
    // A width bound of zero or less means no scaling; a missing height bound makes the box square.
    if (widthBound <= 0)
        return image.Copy();
    if (heightBound <= 0)
        heightBound = widthBound;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const bool tooLarge = width > widthBound || height > heightBound;
    const bool tooSmall = width < widthBound || height < heightBound;
    if (!((shrink && tooLarge) || (grow && tooSmall)))
        return image.Copy();
    // The longer side gets the smaller bound and the other follows in proportion: 200 by 100 in a
    // 48 by 32 box becomes 32 by 16. The products are made in 64 bits so that large images do not
    // overflow.
    const int side = std::min(widthBound, heightBound);
    // A very thin image keeps at least one pixel on its short side.
    if (width >= height)
        return image.Scale(side, std::max(1, static_cast<int>(static_cast<long long>(height) * side / width)),
            wxIMAGE_QUALITY_HIGH);
    return image.Scale(std::max(1, static_cast<int>(static_cast<long long>(width) * side / height)), side,
        wxIMAGE_QUALITY_HIGH);
}

std::string SanitizeFileName(const std::string& name)
{
    static const char Removed[] = "/*?<>:|\"\\";
    std::string result;
    for (char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters go first, which also keeps a zero byte from matching the end of the
        // list in strchr. Bytes from 0x80 up stay, so UTF-8 names survive.
        if (byte < 0x20 || byte == 0x7F || std::strchr(Removed, c) != nullptr)
            continue;
        result += c;
    }
    // A name of dots alone would mean a folder, so it becomes empty; callers must expect an empty
    // result.
    if (result.find_first_not_of('.') == std::string::npos)
        result.clear();
    return result;
}

std::string PathToConfig(const std::string& path)
{
    return PathToConfig(path, GetSettingsWithProgram(), GetProgramFolder());
}

std::string PathToConfig(const std::string& path, bool withProgram, const std::string& programFolder)
{
    if (path.empty() || !withProgram)
        return path;
    std::string result = path;
    if (path.front() == '/' && !programFolder.empty() && programFolder.front() == '/')
    {
        // Both sides are normalised before they are compared, so "/opt/app/../app/x" is still
        // found under "/opt/app".
        const std::string normalPath = WithoutTrailingSeparators(Normalised(path));
        const std::string folder = WithoutTrailingSeparators(Normalised(programFolder));
        if (normalPath == folder)
            return ".";
        // The closing slash keeps "/opt/app2" from counting as inside "/opt/app"; the root already
        // ends in one. "/opt/app/sounds/a.wav" is stored as "sounds/a.wav", and a path outside the
        // folder stays absolute.
        const std::string prefix = folder == "/" ? folder : folder + "/";
        if (normalPath.compare(0, prefix.size(), prefix) == 0)
            result = normalPath.substr(prefix.size());
    }
    // A folder is stored without its closing separator.
    result = WithoutTrailingSeparators(result);
    if (result.empty() || result == "/")
        return result.empty() ? "." : result;
    return result;
}

std::string PathFromConfig(const std::string& storedPath)
{
    return PathFromConfig(storedPath, GetSettingsWithProgram(), GetProgramFolder());
}

std::string PathFromConfig(const std::string& storedPath, bool withProgram, const std::string& programFolder)
{
    if (storedPath.empty() || !withProgram)
        return storedPath;
    std::string path = storedPath;
    const char* home = std::getenv("HOME");
    // Only "~" and "~/..." stand for the home folder; "~name" is treated as a relative path below.
    if (home != nullptr && *home != '\0' && (path == "~" || path.compare(0, 2, "~/") == 0))
        path = std::string(home) + path.substr(1);
    if (path.front() != '/')
    {
        std::string folder = programFolder;
        if (folder.empty())
        {
            // With an error code the call does not throw when the current folder cannot be read.
            std::error_code error;
            folder = std::filesystem::current_path(error).generic_string();
        }
        path = folder + "/" + path;
    }
    // Normalising turns a stored "." back into the program folder itself, the reverse of what
    // PathToConfig wrote.
    return WithoutTrailingSeparators(Normalised(path));
}

std::string ReadFileToString(const std::string& fileName)
{
    std::error_code error;
    // Folders, pipes and devices are refused before opening. The caller cannot tell a missing or
    // unreadable file from an empty one.
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error))
        return std::string();
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
