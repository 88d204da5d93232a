#include "peer/FileTransferPaths.h"

#include "core/TextConversions.h"

#include <cstdio>
#include <sys/stat.h>

bool PathExists(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

namespace {

// Bytes of the valid UTF-8 sequence at `pos`; a byte that starts none stands for itself.
std::size_t SequenceLength(const std::string& text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return length > 1 && IsValidUtf8(text.substr(pos, length)) ? length : 1;
}

// The longest start of the text within `limit` bytes that ends between characters.
std::string CutBetweenCharacters(const std::string& text, std::size_t limit)
{
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + SequenceLength(text, end);
        if (next > limit)
            break;
        end = next;
    }
    return text.substr(0, end);
}

// The name with `insert` before its last "." (appended when it has none). When that is too long
// for one path component, only the stem is cut; a long "extension" is taken as part of the stem,
// so the name is then cut at its end.
std::string FittedFileName(const std::string& name, const std::string& insert)
{
    const std::size_t dot = name.rfind('.');
    std::size_t split = dot == std::string::npos ? name.size() : dot;
    if (name.size() + insert.size() <= kMaxFileNameBytes)
        return name.substr(0, split) + insert + name.substr(split);
    if (name.size() - split > kMaxExtensionBytes)
        split = name.size();
    const std::string extension = name.substr(split);
    return CutBetweenCharacters(name.substr(0, split), kMaxFileNameBytes - insert.size() - extension.size()) + insert +
        extension;
}

std::string TimeStamp(const std::tm& localTime)
{
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", localTime.tm_hour % 100, localTime.tm_min % 100,
                  localTime.tm_sec % 100);
    return stamp;
}

} // namespace

std::string SafeReceivedFileName(const std::string& offeredName)
{
    const std::size_t slash = offeredName.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? offeredName : offeredName.substr(slash + 1);
    std::string name = SanitizeFileName(last);
    if (name.empty())
        name = "Received File";
    return FittedFileName(name, std::string());
}

std::string JoinReceivePath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string TimestampedFileName(const std::string& name, const std::tm& localTime)
{
    return FittedFileName(name, TimeStamp(localTime));
}

std::string FreshReceivePath(const std::string& folder, const std::string& name, const std::tm& localTime,
                             const std::function<bool(const std::string& path)>& taken)
{
    // Never over an existing file: a taken time-stamped name gets a number as well.
    std::string candidate;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // "-2" and on, used only when even the time-stamped name is taken.
        const std::string number = attempt == 0 ? std::string() : "-" + std::to_string(attempt + 1);
        candidate = JoinReceivePath(folder, FittedFileName(name, TimeStamp(localTime) + number));
        if (!PathExists(candidate) && !(taken && taken(candidate)))
            break;
    }
    return candidate;
}

std::string ChooseAutomaticReceipt(const std::string& folder, const std::string& offeredName,
                                   const std::tm& localTime)
{
    const std::string name = SafeReceivedFileName(offeredName);
    const std::string path = JoinReceivePath(folder, name);
    return PathExists(path) ? FreshReceivePath(folder, name, localTime) : path;
}
