// Reads arbitrary bytes as an XML conversation log and aborts when the records it reads do not
// survive being written by the log writer and read again (line ends aside: CR reaches readers as
// LF), or when the search's shortcuts (quick rejection, literal and line-wise matching) give
// another answer than the expression run on every record's whole text.
#include "conversations/LogFormat.h"
#include "conversations/LogReader.h"
#include "conversations/LogSearch.h"
#include "core/TextConversions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "XmlLogReaderFuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::string NormalLines(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<CLogRecord> Named(const std::vector<CLogRecord>& records)
{
    std::vector<CLogRecord> named;
    for (const CLogRecord& record : records)
        if (record.m_HasName)
            named.push_back(record);
    return named;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const CXmlLogContent content = ParseXmlLog(bytes);
    for (const char* expression : {"hello", "a.c", "caf\xC3\xA9", "[0-9]+x", "l(o|u)n?ch", "x[^y]z", "meet(ing)?s", "[a-c]+x"}) {
        const CLogSearchPattern pattern(expression);
        // The same records, the expression alone: an alternative that never matches ("x" before
        // the start) leaves it no literal.
        const CLogSearchPattern plain(std::string(expression) + "|(x^)");
        bool full = false;
        for (const CLogRecord& record : content.m_Records)
            full = full || plain.Matches(record.m_Text);
        if (full != SearchLogBytes(bytes, false, pattern))
            Fail("a shortcut changed the answer", bytes);
    }

    const std::vector<CLogRecord> first = Named(content.m_Records);
    std::string rewritten = "<Log>\n";
    for (const CLogRecord& record : first) {
        if (!IsValidUtf8(record.m_Name) || !IsValidUtf8(record.m_Text) || !IsValidUtf8(record.m_Number))
            Fail("a record is not UTF-8", bytes);
        rewritten += FormatXmlLogRecord(record);
    }
    rewritten += "</Log>";
    const CXmlLogContent again = ParseXmlLog(rewritten);
    if (!again.m_WellFormed)
        Fail("written log does not read", rewritten);
    const std::vector<CLogRecord> second = Named(again.m_Records);
    if (second.size() != first.size())
        Fail("record count changed", rewritten);
    for (std::size_t i = 0; i < first.size(); ++i) {
        const CLogRecord& a = first[i];
        const CLogRecord& b = second[i];
        if (NormalLines(a.m_Name) != NormalLines(b.m_Name) || a.m_IsTo != b.m_IsTo || a.m_Time != b.m_Time
            || NormalLines(a.m_Number) != NormalLines(b.m_Number) || NormalLines(a.m_Text) != NormalLines(b.m_Text))
            Fail("record changed by writing", rewritten);
    }
    return 0;
}
