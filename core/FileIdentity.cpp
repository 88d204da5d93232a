/*
 * Asks the kernel which file a path or descriptor stands for and whether it is still the same one.
 * The identity functions all go through IdentityOf, which accepts regular files only; the statx
 * flags they pass decide whether a link at the end of the path is followed. Only reads through a
 * descriptor add the inode generation. FileKeyOf works apart from these: it follows links itself,
 * so that it also gets a key for a path where nothing exists yet.
 */
#include "core/FileIdentity.h"

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr unsigned kWanted = STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME;

// What statx says of a regular file; nothing for anything else.
std::optional<CFileIdentity> IdentityOf(int folder, const char* path, int flags)
{
    struct statx info{};
    // statx may leave out fields it was asked for, and stx_mask tells which ones it filled;
    // without the type the mode proves nothing.
    if (::statx(folder, path, flags, kWanted, &info) != 0 || !(info.stx_mask & STATX_TYPE) ||
        !S_ISREG(info.stx_mode))
        return std::nullopt;
    CFileIdentity identity;
    identity.m_Device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity.m_Inode = info.stx_ino;
    identity.m_Links = info.stx_nlink;
    identity.m_Length = info.stx_size;
    identity.m_ModifiedSeconds = info.stx_mtime.tv_sec;
    identity.m_ModifiedNanoseconds = info.stx_mtime.tv_nsec;
    // Left unknown where the file system gives no birth time, so that a zero is not compared as if
    // it were one.
    if (info.stx_mask & STATX_BTIME) {
        identity.m_BirthKnown = true;
        identity.m_BornSeconds = info.stx_btime.tv_sec;
        identity.m_BornNanoseconds = info.stx_btime.tv_nsec;
    }
    return identity;
}

void ReadGeneration(int descriptor, CFileIdentity& identity)
{
    long generation = 0;
    if (::ioctl(descriptor, FS_IOC_GETVERSION, &generation) == 0) {
        identity.m_GenerationKnown = true;
        identity.m_Generation = static_cast<std::uint64_t>(static_cast<unsigned long>(generation));
    }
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
        // readlink cuts a long target silently, so a result that fills the buffer may be
        // incomplete: 256 bytes read into 256 means another try with 512.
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
    // The right side is complete before target is assigned, which lets FileKeyOf pass one string
    // as both link and target. A link /a/b/l holding ../c gives /a/b/../c.
    target = buffer[0] == '/' ? buffer : FolderOf(link) + "/" + buffer;
    return true;
}

} // namespace

std::optional<CFileIdentity> ReadFileIdentity(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    return IdentityOf(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT);
}

std::optional<CFileIdentity> ReadFileIdentity(int descriptor)
{
    if (descriptor < 0)
        return std::nullopt;
    // With AT_EMPTY_PATH the empty path means the descriptor itself.
    std::optional<CFileIdentity> identity = IdentityOf(descriptor, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT);
    if (identity)
        ReadGeneration(descriptor, *identity);
    return identity;
}

std::optional<CFileIdentity> ReadWholeFileIdentity(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    // Not blocking on a pipe put there, and never through a link.
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    std::optional<CFileIdentity> identity = ReadFileIdentity(file);
    ::close(file);
    return identity;
}

bool IsUnchangedPart(const std::string& path, const CFileIdentity& identity)
{
    if (!identity.IsKnown() || path.empty())
        return false;
    const std::optional<CFileIdentity> now =
        IdentityOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT);
    // The link count must be 1 now, as two equal counts of 2 would pass IsUnchanged. A read by
    // path gives no generation, so of the two birth marks only the birth time is compared here.
    return now && now->m_Links == 1 && identity.IsUnchanged(*now);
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
    // Nothing there: the folder, whatever its spelling, and the name in it.
    struct stat folder{};
    // For a missing Downloads/./a and Downloads/a, both keys hold the inode of Downloads and the
    // name a, so they compare equal.
    if (::stat(FolderOf(at).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
        key.m_Device = static_cast<std::uint64_t>(folder.st_dev);
        key.m_FolderInode = static_cast<std::uint64_t>(folder.st_ino);
        key.m_Where = NameOf(at);
    } else {
        key.m_Where = std::filesystem::path(at).lexically_normal().string();
    }
    return key;
}
