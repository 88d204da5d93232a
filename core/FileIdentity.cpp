#include "core/FileIdentity.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CFileIdentity IdentityOf(const struct stat& info)
{
    CFileIdentity identity;
    identity.m_Device = static_cast<std::uint64_t>(info.st_dev);
    identity.m_Inode = static_cast<std::uint64_t>(info.st_ino);
    identity.m_Links = static_cast<std::uint64_t>(info.st_nlink);
    identity.m_Length = static_cast<std::uint64_t>(info.st_size);
    identity.m_ModifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    identity.m_ModifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The link's target as the kernel reads it: relative to the link's folder.
bool ReadLink(const std::string& link, std::string& target)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            break;
        }
        if (buffer.size() > 65536)
            return false;
        buffer.resize(buffer.size() * 2);
    }
    if (buffer.empty())
        return false;
    target = buffer[0] == '/' ? buffer : FolderOf(link) + "/" + buffer;
    return true;
}

} // namespace

std::optional<CFileIdentity> ReadFileIdentity(const std::string& path)
{
    struct stat info{};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return IdentityOf(info);
}

std::optional<CFileIdentity> ReadFileIdentity(int descriptor)
{
    struct stat info{};
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return IdentityOf(info);
}

bool IsUnchangedPart(const std::string& path, const CFileIdentity& identity)
{
    struct stat info{};
    if (!identity.IsKnown() || path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink != 1)
        return false;
    return identity.IsUnchanged(IdentityOf(info));
}

CFileKey FileKeyOf(const std::string& path)
{
    CFileKey key;
    std::string at = path;
    // As many links as the kernel follows.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info{};
        if (::lstat(at.c_str(), &info) != 0)
            break;
        if (!S_ISLNK(info.st_mode)) {
            key.m_Device = static_cast<std::uint64_t>(info.st_dev);
            key.m_Inode = static_cast<std::uint64_t>(info.st_ino);
            return key;
        }
        if (!ReadLink(at, at))
            break;
    }
    const std::unique_ptr<char, decltype(&std::free)> folder(::realpath(FolderOf(at).c_str(), nullptr), &std::free);
    if (folder) {
        const std::string real = folder.get();
        key.m_Where = (real == "/" ? real : real + "/") + NameOf(at);
    } else {
        key.m_Where = std::filesystem::path(at).lexically_normal().string();
    }
    return key;
}
