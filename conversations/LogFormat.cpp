#include "conversations/LogFormat.h"

#include "core/FileLayer.h"
#include "core/TextConversions.h"
#include "core/XmlMessage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

const char* const kNewConversationMarker = "**New conversation started.**";

namespace {

const char kLogStart[] = "<Log>";
const char kLogEnd[] = "</Log>";
constexpr std::size_t kLogStartSize = sizeof kLogStart - 1;
constexpr std::size_t kLogEndSize = sizeof kLogEnd - 1;

// True when the open file has the frame this writer leaves: "<Log>" at the start, "</Log>" at the
// end. `size` receives the file's size.
bool HasLogFrame(int fd, off_t& size)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = info.st_size;
    if (size < static_cast<off_t>(kLogStartSize + kLogEndSize))
        return false;
    char start[kLogStartSize];
    char end[kLogEndSize];
    return ReadFileAt(fd, start, kLogStartSize, 0) &&
           ReadFileAt(fd, end, kLogEndSize, size - static_cast<off_t>(kLogEndSize)) &&
           std::string(start, kLogStartSize) == kLogStart && std::string(end, kLogEndSize) == kLogEnd;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Renames the file to the first free "<path>.<n>.damaged" without ever replacing a file.
bool MoveAside(const std::string& path, std::string& movedTo)
{
    for (int number = 1; number <= 10000; ++number) {
        const std::string candidate = path + "." + std::to_string(number) + ".damaged";
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            ::unlink(path.c_str());
            movedTo = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // File systems without hard links.
        if (Exists(candidate))
            continue;
        if (::rename(path.c_str(), candidate.c_str()) == 0) {
            movedTo = candidate;
            return true;
        }
        return false;
    }
    return false;
}

// A new log: written whole or not at all.
int CreateLog(const std::string& path, const std::string& record)
{
    return AppendWholeFile(path, std::string(kLogStart) + "\n" + record + kLogEnd, 0600);
}

} // namespace

std::string SanitizeLogName(const std::string& name)
{
    std::string result = SanitizeFileName(name);
    if (result.size() > kMaxLogNameBytes) {
        std::size_t cut = kMaxLogNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
            --cut;
        result.resize(cut);
    }
    // Cutting can leave only dots, which would name the folder itself or its parent.
    if (result.find_first_not_of('.') == std::string::npos)
        result.clear();
    return result;
}

bool IsLogFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsLogFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FormatLogDay(int year, int month, int day)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::string FormatTextLogLine(const std::string& timestampBytes, const std::string& nameBytes,
                              const std::string& textBytes)
{
    // Each part on its own: one part that is not UTF-8 must not change how the others are read.
    const std::string timestamp = StrToMultiByte(timestampBytes);
    const std::string name = StrToMultiByte(nameBytes);
    const std::string text = StrToMultiByte(textBytes);
    std::string line;
    line.reserve(timestamp.size() + name.size() + text.size() + 8);
    if (text == kNewConversationMarker)
        line += "\r\n";
    line += timestamp;
    line += name;
    line += ": ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            line += '\r';
        line += text[i];
    }
    line += "\r\n";
    return line;
}

std::int64_t ClampLogTime(std::int64_t secondsSince1970)
{
    if (secondsSince1970 < std::numeric_limits<std::int32_t>::min()
        || secondsSince1970 > std::numeric_limits<std::int32_t>::max())
        return -1;
    return secondsSince1970;
}

std::string FormatXmlLogRecord(const CLogRecord& record)
{
    CXmlMessage message("msg");
    message.AddTextChild(record.m_IsTo ? "To" : "From", StrToMultiByte(record.m_Name));
    message.AddTextChild("Time", std::to_string(ClampLogTime(record.m_Time)));
    message.AddTextChild("Num", record.m_Number);
    message.AddTextChild("Text", StrToMultiByte(record.m_Text));
    // The serialiser writes a declaration first; a record starts at its own element.
    const std::string document = message.ToString();
    const std::size_t start = document.find("<msg>");
    return start == std::string::npos ? std::string() : document.substr(start);
}

bool AppendLogBytes(const std::string& path, const std::string& bytes, int* error)
{
    const int failure = path.empty() ? ENOENT : AppendWholeFile(path, bytes, 0600);
    if (error)
        *error = failure;
    return failure == 0;
}

CXmlLogAppendResult AppendXmlLogRecord(const std::string& path, const CLogRecord& record)
{
    CXmlLogAppendResult result;
    result.m_Error = ENOENT;
    if (path.empty())
        return result;
    const std::string bytes = FormatXmlLogRecord(record);
    result.m_Error = EINVAL;
    if (bytes.empty())
        return result;
    // Whether the log is damaged is decided by what it holds, never by a write that failed: a
    // failed write leaves the log as it was.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.m_Error = errno == ENOENT ? CreateLog(path, bytes) : errno;
        result.m_Written = result.m_Error == 0;
        return result;
    }
    off_t size = 0;
    const bool framed = HasLogFrame(fd, size);
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (framed) {
        result.m_Error = InsertBeforeTail(path, kLogEnd, bytes);
        result.m_Written = result.m_Error == 0;
        return result;
    }
    // Only a plain file is moved aside; anything else at the path is left alone.
    if (!regular || !MoveAside(path, result.m_DamagedPath))
        return result;
    result.m_Error = CreateLog(path, bytes);
    result.m_Written = result.m_Error == 0;
    return result;
}
