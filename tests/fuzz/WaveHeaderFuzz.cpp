// The sound-file check from arbitrary bytes: it never reads past what it is given, accepts only
// files that begin as RIFF "WAVE", and what it accepts stays accepted when the file is longer
// than the bytes looked at.
#include "FuzzCheck.h"
#include "core/WaveFile.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy on the heap of exactly the bytes given, so that a read past them is seen.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const bool loads = WaveFile::CheckWaveHeader(bytes.data(), bytes.size(), bytes.size());
    if (loads)
        FuzzCheck("WaveHeaderFuzz",
                  size >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0,
                  "accepted a file that does not begin as RIFF WAVE");
    FuzzCheck("WaveHeaderFuzz", !loads || WaveFile::CheckWaveHeader(bytes.data(), bytes.size(), bytes.size() + 4096),
              "refused once the file is longer than the bytes looked at");
    // A file shorter than the bytes given is judged on its own length.
    if (size > 0)
        WaveFile::CheckWaveHeader(bytes.data(), bytes.size(), size / 2);
    return 0;
}
