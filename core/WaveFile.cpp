/*
 * Judges from the front of a file whether it holds playable samples. IsLoadableWaveFile reads at
 * most HeaderLimit bytes and passes them, with the full file length, to CheckWaveHeader, which
 * walks the chunks until it reaches the samples. The samples are not examined; their announced
 * length is only compared with the file size.
 */
#include "core/WaveFile.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace WaveFile {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kFormatFields = 16;

// Built from single bytes, so the result is little-endian on every host and the address needs no
// alignment.
std::uint16_t Get16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t Get32(const std::uint8_t* at)
{
    // Each byte is widened before shifting; as an int, a top byte of 0x80 or more would be shifted
    // into the sign bit.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

bool IsTag(const std::uint8_t* at, const char* tag)
{
    return std::memcmp(at, tag, 4) == 0;
}

// The caller must make sure that kFormatFields bytes can be read here.
bool IsPlainFormat(const std::uint8_t* fields)
{
    const std::uint16_t format = Get16(fields);
    const std::uint16_t channels = Get16(fields + 2);
    const std::uint32_t rate = Get32(fields + 4);
    const std::uint16_t blockAlign = Get16(fields + 12);
    const std::uint16_t bits = Get16(fields + 14);
    if (format != kFormatPcm && format != kFormatFloat && format != kFormatExtensible)
        return false;
    const bool knownBits = bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
    return channels > 0 && rate > 0 && blockAlign > 0 && knownBits;
}

} // namespace

bool CheckWaveHeader(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize)
{
    if (!data)
        return false;
    if (size > HeaderLimit)
        size = HeaderLimit;
    if (size > fileSize)
        size = static_cast<std::size_t>(fileSize);
    if (size < 12 || !IsTag(data, "RIFF") || !IsTag(data + 8, "WAVE"))
        return false;
    bool format = false;
    // 64 bits wide, so a chunk length near 4 GiB moves past the end and stops the loop instead of
    // wrapping back.
    std::uint64_t at = 12;
    while (at + 8 <= size) {
        const std::uint8_t* chunk = data + at;
        const std::uint64_t length = Get32(chunk + 4);
        // A format chunk at 12 with length 16 has its body at 20 and the next chunk at 36; a
        // length of 5 would advance by 6.
        const std::uint64_t body = at + 8;
        if (IsTag(chunk, "fmt ")) {
            if (length < kFormatFields || body + kFormatFields > size || !IsPlainFormat(data + body))
                return false;
            format = true;
        } else if (IsTag(chunk, "data")) {
            // Samples before the format, none at all, or fewer than announced: not a sound.
            return format && length > 0 && body + length <= fileSize;
        }
        // Chunks are padded to an even length.
        at = body + length + (length & 1);
    }
    // The bytes ran out before a "data" chunk was met.
    return false;
}

bool IsLoadableWaveFile(const wxString& path)
{
    if (path.empty() || !wxFileExists(path))
        return false;
    // A file that cannot be opened is skipped silently, without the library's error box.
    wxLogNull quiet;
    wxFFile file(path, "rb");
    if (!file.IsOpened())
        return false;
    const wxFileOffset length = file.Length();
    // This also catches the negative result of a failed length query, which must not reach the
    // cast below.
    if (length <= 0)
        return false;
    std::vector<std::uint8_t> front(static_cast<std::size_t>(std::min<wxFileOffset>(length, HeaderLimit)));
    if (file.Read(front.data(), front.size()) != front.size())
        return false;
    return CheckWaveHeader(front.data(), front.size(), static_cast<std::uint64_t>(length));
}

} // namespace WaveFile
