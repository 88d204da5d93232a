#include "conversations/LogReader.h"

#include "core/TextConversions.h"
#include "core/XmlDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool ReadRange(int fd, std::string& bytes, std::size_t size, off_t offset)
{
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, &bytes[done], size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// The text of an element: its text children joined.
std::string ElementText(const CXmlNode& element)
{
    std::string text;
    for (const CXmlNode* child = element.GetChildren(); child; child = child->GetNext()) {
        if (child->GetKind() == CXmlNode::Text)
            text += child->GetContent();
    }
    return text;
}

std::int64_t ParseTime(const std::string& text)
{
    if (text.empty())
        return -1;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str())
        return -1;
    return ClampLogTime(value);
}

CLogRecord ReadRecord(const CXmlNode& element)
{
    CLogRecord record;
    bool hasFrom = false;
    bool hasTo = false;
    std::string from;
    std::string to;
    for (const CXmlNode* child = element.GetChildren(); child; child = child->GetNext()) {
        if (child->GetKind() != CXmlNode::Element)
            continue;
        const std::string& name = child->GetName();
        if (name == "From" && !hasFrom) {
            hasFrom = true;
            from = ElementText(*child);
        } else if (name == "To" && !hasTo) {
            hasTo = true;
            to = ElementText(*child);
        } else if (name == "Time") {
            record.m_Time = ParseTime(ElementText(*child));
        } else if (name == "Num") {
            record.m_Number = ElementText(*child);
        } else if (name == "Text") {
            record.m_Text = ElementText(*child);
        }
    }
    // A record with To counts as sent, whatever From says.
    record.m_IsTo = hasTo;
    record.m_HasName = hasTo || hasFrom;
    record.m_Name = hasTo ? to : from;
    return record;
}

} // namespace

std::string DecodeLogBytes(std::string bytes)
{
    if (IsValidUtf8(bytes))
        return bytes;
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        text += StrToMultiByte(bytes.substr(start, end - start));
        start = end;
    }
    return text;
}

bool IsTextLogPath(const std::string& path)
{
    if (path.size() < 3)
        return false;
    const char* tail = path.c_str() + path.size() - 3;
    return (tail[0] == 't' || tail[0] == 'T') && (tail[1] == 'x' || tail[1] == 'X') && (tail[2] == 't' || tail[2] == 'T');
}

bool ReadLogFileBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && ReadRange(fd, bytes, static_cast<std::size_t>(info.st_size), 0);
    ::close(fd);
    return read;
}

bool ReadTextLog(const std::string& path, std::string& text)
{
    std::string bytes;
    if (!ReadLogFileBytes(path, bytes)) {
        text.clear();
        return false;
    }
    text = DecodeLogBytes(std::move(bytes));
    return true;
}

bool ReadRecentTextLog(const std::string& path, std::string& text, std::size_t maxBytes)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    std::string bytes;
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const auto size = static_cast<std::size_t>(read ? info.st_size : 0);
    std::size_t skip = 0;
    if (read && size <= maxBytes) {
        read = ReadRange(fd, bytes, size, 0);
    } else if (read) {
        // One byte more: when it is an LF, the tail already begins a line.
        read = ReadRange(fd, bytes, maxBytes + 1, static_cast<off_t>(size - maxBytes - 1));
        const std::size_t lineEnd = bytes.find('\n');
        if (lineEnd != std::string::npos) {
            skip = lineEnd + 1;
        } else {
            skip = 1;
            while (skip < bytes.size() && (static_cast<unsigned char>(bytes[skip]) & 0xC0) == 0x80)
                ++skip;
        }
    }
    ::close(fd);
    if (!read)
        return false;
    text = DecodeLogBytes(bytes.substr(skip));
    return true;
}

bool ForEachXmlLogRecord(const std::string& bytes, const std::function<bool(const CLogRecord&)>& visit)
{
    // A file with its own declaration says what it is in; the others are this program's logs.
    const bool asIs = bytes.compare(0, 5, "<?xml") == 0 || IsValidUtf8(bytes);
    const std::string decoded = asIs ? std::string() : DecodeLogBytes(bytes);
    const std::string& text = asIs ? bytes : decoded;
    CXmlDocument document;
    if (!document.LoadFromMemory(text.data(), text.size(), "UTF-8"))
        return false;
    for (const CXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (child->GetKind() == CXmlNode::Element && !visit(ReadRecord(*child)))
            break;
    }
    return true;
}

std::optional<std::vector<CLogRecord>> ParseXmlLog(const std::string& bytes)
{
    std::vector<CLogRecord> records;
    if (!ForEachXmlLogRecord(bytes, [&records](const CLogRecord& record) {
            records.push_back(record);
            return true;
        }))
        return std::nullopt;
    return records;
}

std::optional<std::vector<CLogRecord>> ReadXmlLog(const std::string& path)
{
    std::string bytes;
    if (!ReadLogFileBytes(path, bytes))
        return std::nullopt;
    return ParseXmlLog(bytes);
}
