#pragma once
// Whether a file is a sound worth handing to the player: a RIFF "WAVE" file whose "fmt " chunk
// describes plain sample data (PCM, floating point or the extensible form of either) and whose
// "data" chunk comes before the end of its first 64 KiB, is not empty and is not cut short. A
// file that fails the check is skipped silently by whoever asked. Main thread or any thread.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

namespace WaveFile {

// Only this much of the front of a file is read for the check.
inline constexpr std::size_t HeaderLimit = 64 * 1024;

// `data`: the first `size` bytes of the file (at most HeaderLimit are looked at); `fileSize`:
// the size of the whole file.
bool CheckWaveHeader(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize);

// The file exists, can be read and passes CheckWaveHeader.
bool IsLoadableWaveFile(const wxString& path);

} // namespace WaveFile
