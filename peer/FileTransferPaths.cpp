#include "peer/FileTransferPaths.h"

#include "core/TextConversions.h"
#include "peer/FileTransferPartials.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool PathExists(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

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

std::string FreshReceivePath(const std::string& folder, const std::string& name, const std::tm& localTime)
{
    // Never over an existing file: a taken time-stamped name gets a number as well.
    std::string candidate;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        candidate = JoinReceivePath(folder, TimestampedFileName(NumberedName(name, attempt), localTime));
        if (!PathExists(candidate))
            break;
    }
    return candidate;
}

CAutomaticReceipt ChooseAutomaticReceipt(const std::string& folder, const std::string& offeredName,
                                         std::int32_t contactId, std::uint32_t fileSize,
                                         const CFileTransferPartials* partials, const std::tm& localTime)
{
    const std::string name = SafeReceivedFileName(offeredName);
    CAutomaticReceipt receipt;
    receipt.m_Path = JoinReceivePath(folder, name);
    struct stat info{};
    if (::lstat(receipt.m_Path.c_str(), &info) != 0)
        return receipt;
    // An empty part is no part: it would be written anew, over a file that is there.
    if (S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size < static_cast<off_t>(fileSize) &&
        info.st_size % 1024 == 0 && partials
        && partials->IsPartial(receipt.m_Path, contactId, fileSize)) {
        const int probe = ::open(receipt.m_Path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (probe >= 0) {
            ::close(probe);
            receipt.m_Offset = static_cast<std::uint32_t>(info.st_size);
            return receipt;
        }
    }
    receipt.m_Path = FreshReceivePath(folder, name, localTime);
    return receipt;
}
