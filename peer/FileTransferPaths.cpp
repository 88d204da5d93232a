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

// "name-2.txt" for attempt 2: used only when even the time-stamped name is taken.
std::string NumberedName(const std::string& name, int attempt)
{
    if (attempt == 0)
        return name;
    const std::string suffix = "-" + std::to_string(attempt + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

std::string SafeReceivedFileName(const std::string& offeredName)
{
    const std::size_t slash = offeredName.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? offeredName : offeredName.substr(slash + 1);
    std::string name = SanitizeFileName(last);
    if (name.empty())
        name = "Received File";
    return name;
}

std::string JoinReceivePath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string TimestampedFileName(const std::string& name, const std::tm& localTime)
{
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", localTime.tm_hour % 100, localTime.tm_min % 100,
                  localTime.tm_sec % 100);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name + stamp;
    return name.substr(0, dot) + stamp + name.substr(dot);
}

std::string FreshReceivePath(const std::string& folder, const std::string& name, const std::tm& localTime,
                             const std::function<bool(const std::string& path)>& taken)
{
    // Never over an existing file: a taken time-stamped name gets a number as well.
    std::string candidate;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        candidate = JoinReceivePath(folder, NumberedName(TimestampedFileName(name, localTime), attempt));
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
