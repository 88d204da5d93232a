/*
 * Turns log files on disk into UTF-8 text or into records. Bytes are read up to the size fstat
 * gave and decoded line by line when they are not UTF-8. XML logs then go block by block into an
 * expat parser, whose callbacks fill one reused CLogRecord and hand it to a visitor. The callbacks
 * share their state through a CRecordReader local to ForEachXmlLogRecord, so parsing keeps no
 * global state. ParseXmlLog and ReadXmlLog are the same visit with a visitor that collects the
 * records.
 */
#include "conversations/LogReader.h"

#include "core/TextConversions.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Loops because pread may return fewer bytes than asked. A file that ends early still gives true,
// with bytes cut to what was read. After a failure bytes keeps the full requested size, so callers
// must go by the result.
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

// Gives -1 for empty text, text without a leading number and a number that overflows. Text after
// the digits is ignored, so "12x" is read as 12 before clamping.
std::int64_t ParseTime(const std::string& text)
{
    if (text.empty())
        return -1;
    char* end = nullptr;
    // strtoll sets errno on failure but does not clear it on success, so an old value would look
    // like an overflow.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str())
        return -1;
    return ClampLogTime(value);
}

// Streams the records out of the parser: the root is depth 1, a record depth 2, its fields depth 3.
// Only text directly inside a field counts, so indentation between elements never does.
struct CRecordReader
{
    enum EField { NONE, FROM, TO, TIME, NUM, TEXT };

    XML_Parser m_Parser = nullptr;
    // Borrowed from the caller of ForEachXmlLogRecord; it must stay alive until parsing ends.
    const std::function<bool(const CLogRecord&)>* m_Visit = nullptr;
    int m_Depth = 0;
    EField m_Field = NONE;
    bool m_HasFrom = false;
    bool m_HasTo = false;
    std::string m_From;
    std::string m_To;
    std::string m_Time;
    CLogRecord m_Record;
    bool m_Stopped = false;

    // Nothing may carry over: a record without Time must not show the time of the one before it.
    void StartRecord()
    {
        m_HasFrom = m_HasTo = false;
        m_From.clear();
        m_To.clear();
        m_Time.clear();
        m_Record = CLogRecord();
    }

    void EndRecord()
    {
        // A record with To counts as sent, whatever From says.
        m_Record.m_IsTo = m_HasTo;
        m_Record.m_HasName = m_HasTo || m_HasFrom;
        m_Record.m_Name = m_HasTo ? m_To : m_From;
        m_Record.m_Time = ParseTime(m_Time);
        // Stopping makes XML_Parse return an error status, so m_Stopped is needed to tell this
        // from damage. XML_FALSE makes the stop final, not a pause.
        if (!(*m_Visit)(m_Record)) {
            m_Stopped = true;
            XML_StopParser(m_Parser, XML_FALSE);
        }
    }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**)
    {
        auto* reader = static_cast<CRecordReader*>(data);
        const int depth = ++reader->m_Depth;
        if (depth == 2) {
            reader->StartRecord();
        } else if (depth == 3) {
            // The first From and the first To count; later fields of a kind replace earlier ones.
            const std::string field = name;
            // Cleared first, so the text of an unknown field or of a second From or To is dropped.
            reader->m_Field = NONE;
            if (field == "From" && !reader->m_HasFrom) {
                reader->m_HasFrom = true;
                reader->m_Field = FROM;
            } else if (field == "To" && !reader->m_HasTo) {
                reader->m_HasTo = true;
                reader->m_Field = TO;
            } else if (field == "Time") {
                reader->m_Time.clear();
                reader->m_Field = TIME;
            } else if (field == "Num") {
                reader->m_Record.m_Number.clear();
                reader->m_Field = NUM;
            } else if (field == "Text") {
                reader->m_Record.m_Text.clear();
                reader->m_Field = TEXT;
            }
        }
    }

    static void XMLCALL OnEnd(void* data, const XML_Char*)
    {
        auto* reader = static_cast<CRecordReader*>(data);
        const int depth = reader->m_Depth--;
        if (depth == 3)
            reader->m_Field = NONE;
        else if (depth == 2)
            reader->EndRecord();
    }

    static void XMLCALL OnText(void* data, const XML_Char* text, int length)
    {
        auto* reader = static_cast<CRecordReader*>(data);
        // An element nested in a field has depth 4 and its text is skipped, but m_Field stays set.
        // A Text holding "a", a child element with "x" and then "c" gives "ac".
        if (reader->m_Depth != 3)
            return;
        std::string* target = nullptr;
        switch (reader->m_Field) {
        case FROM: target = &reader->m_From; break;
        case TO: target = &reader->m_To; break;
        case TIME: target = &reader->m_Time; break;
        case NUM: target = &reader->m_Record.m_Number; break;
        case TEXT: target = &reader->m_Record.m_Text; break;
        case NONE: break;
        }
        // Expat may deliver one stretch of text in several calls, so the pieces are appended, not
        // assigned.
        if (target)
            target->append(text, static_cast<std::size_t>(length));
    }
};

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
    // The size means something only once fstat has succeeded, and a directory or device is refused
    // before any read. Bytes added to the file after fstat are not read.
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

std::string TakeRecentLines(const std::string& tail, bool whole, std::size_t maxBytes)
{
    if (whole && tail.size() <= maxBytes)
        return DecodeLogBytes(tail);
    // Index of the extra byte before the wanted tail. With maxBytes 4, the five bytes "\nabcd"
    // give start 0, the LF is found there and all of "abcd" is kept; "xab\nc" keeps just "c".
    const std::size_t start = tail.size() > maxBytes ? tail.size() - maxBytes - 1 : 0;
    // The byte before the tail: when it is an LF, the tail already begins a line.
    const std::size_t lineEnd = tail.find('\n', start);
    std::size_t skip = 0;
    if (lineEnd != std::string::npos) {
        skip = lineEnd + 1;
    } else {
        // With no LF, the extra byte is dropped and then any UTF-8 continuation bytes (10xxxxxx),
        // so that the text does not begin inside a character.
        skip = start + 1;
        while (skip < tail.size() && (static_cast<unsigned char>(tail[skip]) & 0xC0) == 0x80)
            ++skip;
    }
    // An empty tail that is not the whole file leaves skip at 1, past the end, where substr would
    // throw.
    return DecodeLogBytes(tail.substr(std::min(skip, tail.size())));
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
    const bool whole = size <= maxBytes;
    // One byte more than maxBytes is read so that TakeRecentLines can see whether the tail begins
    // a line. For 10000 bytes and a limit of 8192, the read starts at 1807 and takes 8193.
    if (read)
        read = whole ? ReadRange(fd, bytes, size, 0)
                     : ReadRange(fd, bytes, maxBytes + 1, static_cast<off_t>(size - maxBytes - 1));
    ::close(fd);
    if (!read)
        return false;
    text = TakeRecentLines(bytes, whole, maxBytes);
    return true;
}

bool ForEachXmlLogRecord(const std::string& bytes, const std::function<bool(const CLogRecord&)>& visit)
{
    // A file with a declaration or a byte order mark, or in UTF-16, says what it is in; the
    // others are this program's logs.
    const bool ownEncoding = bytes.compare(0, 5, "<?xml") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0
        || bytes.compare(0, 2, "\xFE\xFF") == 0 || (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0'));
    const bool asIs = ownEncoding || IsValidUtf8(bytes);
    const std::string decoded = asIs ? std::string() : DecodeLogBytes(bytes);
    const std::string& text = asIs ? bytes : decoded;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    CRecordReader reader;
    reader.m_Parser = parser;
    reader.m_Visit = &visit;
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, CRecordReader::OnStart, CRecordReader::OnEnd);
    XML_SetCharacterDataHandler(parser, CRecordReader::OnText);
    // In blocks, so that no length passed exceeds what the parser takes.
    constexpr std::size_t kBlock = 1 << 20;
    bool wellFormed = true;
    for (std::size_t offset = 0;;) {
        const std::size_t length = std::min(kBlock, text.size() - offset);
        const bool final = offset + length >= text.size();
        const XML_Status status = XML_Parse(parser, text.data() + offset, static_cast<int>(length), final);
        // Tested before the status, because a stop asked for by the visitor also comes back as an
        // error and must not count as damage.
        if (reader.m_Stopped)
            break;
        if (status != XML_STATUS_OK) {
            wellFormed = false;
            break;
        }
        offset += length;
        if (final)
            break;
    }
    XML_ParserFree(parser);
    return wellFormed;
}

CXmlLogContent ParseXmlLog(const std::string& bytes)
{
    CXmlLogContent content;
    content.m_WellFormed = ForEachXmlLogRecord(bytes, [&content](const CLogRecord& record) {
        // A copy is needed, as the reader clears and refills the same record for the next one.
        content.m_Records.push_back(record);
        return true;
    });
    return content;
}

CXmlLogContent ReadXmlLog(const std::string& path)
{
    std::string bytes;
    if (!ReadLogFileBytes(path, bytes))
        return CXmlLogContent();
    return ParseXmlLog(bytes);
}
