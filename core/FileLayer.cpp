/*
 * Writes files so that a failure part way can be undone, with the system calls for writing routed
 * through one replaceable CFileLayer. The three writers share a pattern: open, WriteFully, then
 * CloseFile even after an error, keeping the first error as the result. They differ in the
 * undoing: appending and inserting cut the file back to its old size, while replacing works on a
 * temporary file and discards it.
 */
#include "core/FileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

CFileLayer*& Installed()
{
    static CFileLayer* layer = nullptr;
    return layer;
}

// Writes every byte (at `offset`, or at the file's position when it is negative); 0 or the errno.
int WriteFully(CFileLayer& files, int fd, const std::string& bytes, off_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered: with 10 bytes for offset 100 and 4 written,
        // the next round offers 6 at 104.
        const ssize_t written =
            offset < 0 ? files.Write(fd, bytes.data() + done, bytes.size() - done)
                       : files.WriteAt(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so EIO stands in and the caller does not take the
        // failure for success.
        if (written <= 0)
            return written < 0 && errno != 0 ? errno : EIO;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int CloseFile(CFileLayer& files, int fd)
{
    return files.Close(fd) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

// The rename of a replaced file reaches the disk with its folder.
void SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

int CFileLayer::Open(const std::string& path, int flags, mode_t mode)
{
    return ::open(path.c_str(), flags, mode);
}

ssize_t CFileLayer::Write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

ssize_t CFileLayer::WriteAt(int fd, const void* data, std::size_t size, off_t offset)
{
    return ::pwrite(fd, data, size, offset);
}

int CFileLayer::Truncate(int fd, off_t size)
{
    return ::ftruncate(fd, size);
}

int CFileLayer::Sync(int fd)
{
    return ::fsync(fd);
}

int CFileLayer::Close(int fd)
{
    return ::close(fd);
}

int CFileLayer::Rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str());
}

int CFileLayer::Unlink(const std::string& path)
{
    return ::unlink(path.c_str());
}

CFileLayer& GetFileLayer()
{
    static CFileLayer system;
    return Installed() ? *Installed() : system;
}

CFileLayer* SetFileLayer(CFileLayer* layer)
{
    CFileLayer* previous = Installed();
    Installed() = layer;
    return previous;
}

int AppendWholeFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    CFileLayer& files = GetFileLayer();
    bool created = true;
    // O_EXCL tells a file made here from one that was there before; only the former may be removed
    // on failure.
    int fd = files.Open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = files.Open(path, O_WRONLY | O_APPEND | O_CLOEXEC, 0);
    }
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        CloseFile(files, fd);
        return EINVAL;
    }
    int error = WriteFully(files, fd, bytes, -1);
    // The size was taken before the write, so this drops the part that got through; it relies on
    // nobody else appending in between.
    if (error != 0)
        files.Truncate(fd, info.st_size);
    const int closed = CloseFile(files, fd);
    if (error == 0)
        error = closed;
    if (error != 0 && created)
        files.Unlink(path);
    return error;
}

int InsertBeforeTail(const std::string& path, const std::string& tail, const std::string& bytes)
{
    CFileLayer& files = GetFileLayer();
    // No O_APPEND here: on Linux it makes pwrite write at the end whatever the offset, and the old
    // tail would not be overwritten.
    const int fd = files.Open(path, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    struct stat info {};
    std::string end(tail.size(), '\0');
    // The size is tested before the read, so the offset cannot go below zero for a file shorter
    // than the tail.
    const bool framed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        info.st_size >= static_cast<off_t>(tail.size()) &&
                        ReadFileAt(fd, &end[0], tail.size(), info.st_size - static_cast<off_t>(tail.size())) && end == tail;
    if (!framed) {
        CloseFile(files, fd);
        return EILSEQ;
    }
    // A 100-byte file with a 6-byte tail gives 94; 20 new bytes then take 94 to 113 and the tail
    // 114 to 119.
    const off_t at = info.st_size - static_cast<off_t>(tail.size());
    int error = WriteFully(files, fd, bytes + tail, at);
    if (error != 0) {
        // Cut back to the old length first: that frees what the failed write took, and the tail
        // then goes back into room the file already had.
        files.Truncate(fd, info.st_size);
        WriteFully(files, fd, tail, at);
    }
    const int closed = CloseFile(files, fd);
    return error != 0 ? error : closed;
}

int ReplaceWholeFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    CFileLayer& files = GetFileLayer();
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Placed in the same folder, because rename cannot cross file systems. For a path
        // "settings", process 1234 first tries settings.1234-0.new; a leftover of that name only
        // costs one more attempt.
        temporary = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".new";
        fd = files.Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return errno != 0 ? errno : EIO;
    }
    if (fd < 0)
        return EEXIST;
    int error = WriteFully(files, fd, bytes, -1);
    // Synced before the rename, or a crash could leave the final name on a file whose bytes never
    // reached the disk.
    if (error == 0 && files.Sync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    const int closed = CloseFile(files, fd);
    if (error == 0)
        error = closed;
    if (error == 0 && files.Rename(temporary, path) != 0)
        error = errno != 0 ? errno : EIO;
    if (error != 0) {
        files.Unlink(temporary);
        return error;
    }
    SyncFolderOf(path);
    return 0;
}

bool ReadFileAt(int fd, char* buffer, std::size_t size, off_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file counts as failure, and the buffer may then be partly filled.
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::string DescribeFileError(int error)
{
    return std::strerror(error);
}
