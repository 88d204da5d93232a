#include "peer/FileTransferPaths.h"

#include "core/TextConversions.h"

#include <cstdio>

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
