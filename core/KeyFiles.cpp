/*
 * Builds the paths of contact key files and reads, writes, removes and narrows key files through
 * POSIX calls. A user name is checked before it enters a path, and an empty path means "no file"
 * to the functions that follow. Reading and writing check the opened descriptor rather than the
 * path, so the file examined is the one used. Failures come back as an empty result or false,
 * without messages.
 */
#include "core/KeyFiles.h"

#include "core/TextConversions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsValidKeyFileUserName(const std::string& username)
{
    // Two dots are refused anywhere, so "a..b" fails as well as "..".
    if (username.empty() || username.find("..") != std::string::npos)
        return false;
    for (char c : username) {
        // The unsigned cast keeps UTF-8 bytes from 0x80 upwards from comparing as negative and
        // being taken for control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\')
            return false;
    }
    // The rest of the file-name rules: whatever SanitizeFileName would take out is refused too.
    return SanitizeFileName(username) == username;
}

std::string ContactKeyFilePath(const std::string& folder, const std::string& username, int network)
{
    if (folder.empty() || !IsValidKeyFileUserName(username))
        return std::string();
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += username;
    path += '-';
    path += std::to_string(network);
    // For example, folder "/keys", name "ann" and network 0 give "/keys/ann-0-Key.txt".
    path += "-Key.txt";
    return path;
}

std::string CrLfToLf(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the CR of a pair is dropped; its LF is copied on the next round. "a\r\nb\r" becomes
        // "a\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        result += text[i];
    }
    return result;
}

std::optional<std::string> ReadKeyFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    // Not blocking: a path from a settings or imported file may name a pipe, which is no key file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxKeyFileSize) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked again while reading, because the file can grow after fstat reported its size.
        if (text.size() > static_cast<std::size_t>(MaxKeyFileSize)) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

bool WriteKeyFile(const std::string& path, const std::string& text, EKeyFileKind kind)
{
    if (path.empty())
        return false;
    const bool isPrivate = kind == EKeyFileKind::PrivateKey;
    const mode_t mode = isPrivate ? 0600 : 0644;
    // There is no O_TRUNC here, since emptying must wait for the type check and the narrowing
    // below. The mode argument counts only when the file is created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    struct stat info{};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Narrow first, empty afterwards: the key never sits in a file others may read.
    if (ok && isPrivate)
        ok = ::fchmod(fd, 0600) == 0;
    if (ok)
        ok = ::ftruncate(fd, 0) == 0;
    std::size_t written = 0;
    while (ok && written < text.size()) {
        // A write may accept only part of the text, so the loop continues from the count written
        // so far.
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            ok = false;
        else
            written += static_cast<std::size_t>(put);
    }
    if (ok)
        ok = ::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) == text.size();
    // Closing can report a delayed write error, which must turn success into failure.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

bool RemoveKeyFile(const std::string& path)
{
    if (path.empty())
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool RestrictToOwner(const std::string& path)
{
    struct stat info{};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return true;
    // lstat describes a link itself, so a symbolic link is refused here rather than having its
    // target's mode changed.
    if (!S_ISREG(info.st_mode))
        return false;
    // The mask includes the set-id and sticky bits, so 04600 does not pass for 0600.
    return (info.st_mode & 07777) == 0600 || ::chmod(path.c_str(), 0600) == 0;
}

unsigned FilePermissions(const std::string& path)
{
    struct stat info{};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<unsigned>(info.st_mode & 07777);
}
