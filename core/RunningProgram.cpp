/*
 * Reads the program's path from the kernel's link and cuts the folder out of a path as text,
 * returning an empty string in place of a relative result.
 */
#include "core/RunningProgram.h"

#include <climits>
#include <unistd.h>

std::string GetRunningProgramPath()
{
    char buffer[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    // readlink does not report truncation, so a result that fills the limit may be cut short and
    // is refused.
    if (length <= 0 || length >= PATH_MAX)
        return std::string();
    std::string path(buffer, static_cast<std::size_t>(length));
    // A program file replaced while running reads as "<path> (deleted)".
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path[0] == '/' ? path : std::string();
}

std::string ProgramFolderOf(const std::string& programPath)
{
    if (programPath.empty() || programPath[0] != '/')
        return std::string();
    std::string folder = programPath.substr(0, programPath.rfind('/'));
    // "/opt/bin//app" is first cut to "/opt/bin/" and then to "/opt/bin".
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}
