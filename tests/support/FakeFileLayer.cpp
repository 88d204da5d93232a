/*
 * Keeps a count of free room beside real file operations, which CFileLayer still carries out. Both
 * kinds of write first pass through Fit, which shortens or refuses them and charges the growth to
 * m_SpaceLeft. Truncate adjusts the count itself, while Rename and Unlink refund through GiveBack
 * and restore the old count if the real call fails. With no limit set, only the written bytes are
 * counted.
 */
#include "support/FakeFileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

off_t SizeOf(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : 0;
}

} // namespace

ssize_t CFakeFileLayer::Fit(int fd, std::size_t size, off_t offset)
{
    if (!m_SpaceLeft)
        return static_cast<ssize_t>(size);
    const off_t end = SizeOf(fd);
    // Bytes that overwrite existing content are free. With a file of 100 bytes, offset 90, size 50
    // and 20 left, 10 lie inside and 30 fit; the new end is 120, which uses up the 20.
    const std::size_t inside = offset < end ? static_cast<std::size_t>(end - offset) : 0;
    const std::size_t fits = std::min(size, inside + *m_SpaceLeft);
    // An empty write is not a refusal, even with no room left.
    if (fits == 0 && size > 0) {
        ++m_Refused;
        errno = ENOSPC;
        return -1;
    }
    const off_t newEnd = std::max<off_t>(end, offset + static_cast<off_t>(fits));
    *m_SpaceLeft -= static_cast<std::size_t>(newEnd - end);
    return static_cast<ssize_t>(fits);
}

ssize_t CFakeFileLayer::Write(int fd, const void* data, std::size_t size)
{
    const bool append = (::fcntl(fd, F_GETFL) & O_APPEND) != 0;
    // In append mode the system writes at the end whatever the current position, so growth is
    // measured from there.
    const off_t at = append ? SizeOf(fd) : ::lseek(fd, 0, SEEK_CUR);
    const ssize_t fits = Fit(fd, size, at);
    if (fits < 0)
        return -1;
    const ssize_t written = CFileLayer::Write(fd, data, static_cast<std::size_t>(fits));
    if (written > 0)
        m_BytesWritten += static_cast<std::size_t>(written);
    return written;
}

ssize_t CFakeFileLayer::WriteAt(int fd, const void* data, std::size_t size, off_t offset)
{
    const ssize_t fits = Fit(fd, size, offset);
    if (fits < 0)
        return -1;
    const ssize_t written = CFileLayer::WriteAt(fd, data, static_cast<std::size_t>(fits), offset);
    if (written > 0)
        m_BytesWritten += static_cast<std::size_t>(written);
    return written;
}

int CFakeFileLayer::Truncate(int fd, off_t size)
{
    const off_t end = SizeOf(fd);
    if (m_SpaceLeft && size < end)
        *m_SpaceLeft += static_cast<std::size_t>(end - size);
    if (m_SpaceLeft && size > end) {
        if (static_cast<std::size_t>(size - end) > *m_SpaceLeft) {
            ++m_Refused;
            errno = ENOSPC;
            return -1;
        }
        *m_SpaceLeft -= static_cast<std::size_t>(size - end);
    }
    return CFileLayer::Truncate(fd, size);
}

void CFakeFileLayer::GiveBack(const std::string& path)
{
    struct stat info {};
    // Removing one of several hard links frees nothing, so only the last link counts; lstat keeps
    // a symbolic link from being measured as its target.
    if (m_SpaceLeft && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1)
        *m_SpaceLeft += static_cast<std::size_t>(info.st_size);
}

int CFakeFileLayer::Rename(const std::string& from, const std::string& to)
{
    struct stat info {};
    const bool replaces = ::lstat(to.c_str(), &info) == 0;
    const std::size_t before = m_SpaceLeft.value_or(0);
    // The refund comes before the rename, because afterwards the replaced file can no longer be
    // measured by its path.
    if (replaces)
        GiveBack(to);
    const int result = CFileLayer::Rename(from, to);
    if (result != 0 && m_SpaceLeft)
        m_SpaceLeft = before;
    return result;
}

int CFakeFileLayer::Unlink(const std::string& path)
{
    const std::size_t before = m_SpaceLeft.value_or(0);
    // The size has to be read while the path still exists.
    GiveBack(path);
    const int result = CFileLayer::Unlink(path);
    if (result != 0 && m_SpaceLeft)
        m_SpaceLeft = before;
    return result;
}
