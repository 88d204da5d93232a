#pragma once
// Text forms of values: what the settings store, XML messages and windows hold, and the fixed byte
// fields of binary server and peer records. Every function is stateless and reports no error: text
// that is not a number gives the default or 0, a bad hex pair ends decoding, a missing file reads as
// empty text.
//
// Text is UTF-8 in std::string. The wx types below are only declared here; callers of the colour,
// font and image functions include the wx header of the type they use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class wxColour;
class wxFont;
class wxFontData;
class wxImage;

// Numbers.
// The whole text as a decimal long (leading blanks and a sign allowed, nothing after the digits),
// else `defaultValue`.
long StrToLong(const std::string& text, long defaultValue = 0);
std::string IntToStr(int value, bool twoDigits = false);
// At least one digit before the point and exactly `decimals` after it, rounded.
std::string FormatFloat(double value, int decimals);

// Comparison; "no case" folds letters of any script.
bool StrEquals(const std::string& a, const std::string& b, bool ignoreCase = false);
bool StrStartsWithNoCase(const std::string& text, const std::string& prefix);
// The text's characters in lower case, whatever the program's locale; one code point per character
// (a byte that starts no valid UTF-8 sequence stands for itself as U+DC80-U+DCFF).
std::u32string FoldCase(const std::string& text);

// Text that others made long: at most `limit` bytes, never splitting a UTF-8 character; a text
// that is longer ends in kCutMarker within those bytes.
extern const char* const kCutMarker;
std::string CutWithMarker(const std::string& text, std::size_t limit);

// Byte fields of binary records.
// Zero-fills all `size` bytes and copies at most size-1 bytes of the text, never splitting a UTF-8
// character; `utf8` asks for the text's StrToMultiByte form. True unless the buffer is null or empty.
bool StrCopyToBuffer(const std::string& text, void* buffer, std::size_t size, bool utf8 = false);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text);
// The UTF-8 form of the text for a record: valid UTF-8 is kept as it is, anything else is read as
// ISO-8859-1.
std::string StrToMultiByte(const std::string& text);
// Text of a byte field: null gives empty text; the text ends at the first zero byte and never goes
// past `length` bytes (-1: the field is known to hold a zero byte). With `utf8` the bytes are UTF-8
// and a broken sequence becomes U+FFFD; without it, bytes that are not UTF-8 are read as ISO-8859-1.
std::string StrFromBytes(const void* bytes, std::ptrdiff_t length, bool utf8 = false);

// Moves the two time fields (little-endian int32 at offsets 16 and 28) of a 72-byte contact or
// notice record to the local clock; a field holding 0, 1 or 2 is a marker and stays. False when the
// record is too short.
constexpr std::size_t ServerRecordSize = 72;
bool ApplyClockOffset(void* record, std::size_t size, std::int32_t offsetSeconds);

// Colours and fonts.
// "%d;%d;%d" with red, green, blue.
std::string ColourToStr(const wxColour& colour);
// The first three ";"-separated parts; a part that is missing, has no leading digits or lies
// outside 0-255 gives 0 ("300;-1;7" → 0,0,7; "12x;5" → 12,5,0).
wxColour StrToColour(const std::string& text);
// "family;face;points;style;weight" with the library's numeric family and style codes and the
// stored weight codes 90 (normal), 91 (light), 92 (bold).
std::string FontToStr(const wxFont& font);
// Inverse of FontToStr; missing, empty or unusable parts give family 70 (default), 12 points,
// style 90 and weight 90 (normal). Never underlined.
wxFont StrToFont(const std::string& text);
// Builds a font from the library's native font description; when valid it becomes the dialog
// data's initial font and the result is true.
bool SetFontFromStr(const std::string& nativeDescription, wxFontData& data);

// Sizes and durations (words translated).
// "1023 bytes", "1.00 kB", "1.00 MB", with "/sec" when `perSecond`.
std::string FormatByteSize(std::uint32_t byteCount, bool perSecond = false);
// "59 seconds", "01:00 minutes" (60 to 3600 inclusive), "1:01:01 hours".
std::string FormatDuration(int seconds);

// Hex text and images.
// Two lower-case digits per byte.
std::string HexEncode(const void* bytes, std::size_t length);
inline std::string HexEncode(const std::vector<std::uint8_t>& bytes) { return HexEncode(bytes.data(), bytes.size()); }
// length/2 bytes; pairs of lower-case digits are decoded in order, the first pair with any other
// character ends decoding and leaves the rest zero; a lone last digit is not decoded.
std::vector<std::uint8_t> HexDecode(const std::string& text);
// PNG in memory, hex encoded; the inverse gives an invalid image when the text is no PNG or one
// larger than a peer may send (core/PngHeader.h).
std::string ImageToHex(const wxImage& image);
wxImage ImageFromHex(const std::string& text);
// When (shrink and a side exceeds the bounds) or (grow and a side falls short of them): the image
// scaled with its proportions so that its longer side equals the bound (the smaller bound when
// both are given; a height bound of 0 means the width bound); otherwise an unchanged copy.
wxImage ScaleImageToIconSize(const wxImage& image, int widthBound = 64, int heightBound = 0, bool shrink = true,
    bool grow = false);

// File names and stored paths.
// Removes / * ? < > : | " \ and control bytes; a name of only dots becomes empty, so the result
// never leaves the folder it is joined to.
std::string SanitizeFileName(const std::string& name);
// Stored form of a path. While the settings travel with the program, a path inside the program
// folder is kept relative to it ("." for the folder itself); other paths stay as they are.
std::string PathToConfig(const std::string& path);
std::string PathToConfig(const std::string& path, bool withProgram, const std::string& programFolder);
// Usable form of a stored path. While the settings travel with the program, the stored path is a
// folder: a relative one is resolved against the program folder ("~" is the home folder), an
// absolute one is normalised; the result has no trailing "/". Otherwise it is returned unchanged.
std::string PathFromConfig(const std::string& storedPath);
std::string PathFromConfig(const std::string& storedPath, bool withProgram, const std::string& programFolder);
// The whole file's bytes; empty when it cannot be read.
std::string ReadFileToString(const std::string& fileName);
