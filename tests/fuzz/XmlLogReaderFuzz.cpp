// Reads arbitrary bytes as an XML conversation log and aborts when the records it reads do not
// survive being written by the log writer and read again (line ends aside: CR reaches readers as
// LF), or when the search's shortcuts (quick rejection, literal and line-wise matching) give
// another answer than the expression run on every record's whole text.
#include "conversations/LogFormat.h"
#include "conversations/LogReader.h"
#include "conversations/LogSearch.h"
#include "core/TextConversions.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kTarget = "XmlLogReaderFuzz";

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
            FuzzFail(kTarget, "a shortcut changed the answer", bytes);
    }

    const std::vector<CLogRecord> first = Named(content.m_Records);
    std::string rewritten = "<Log>\n";
    for (const CLogRecord& record : first) {
        if (!IsValidUtf8(record.m_Name) || !IsValidUtf8(record.m_Text) || !IsValidUtf8(record.m_Number))
            FuzzFail(kTarget, "a record is not UTF-8", bytes);
        rewritten += FormatXmlLogRecord(record);
    }
    rewritten += "</Log>";
    const CXmlLogContent again = ParseXmlLog(rewritten);
    if (!again.m_WellFormed)
        FuzzFail(kTarget, "written log does not read", rewritten);
    const std::vector<CLogRecord> second = Named(again.m_Records);
    if (second.size() != first.size())
        FuzzFail(kTarget, "record count changed", rewritten);
    for (std::size_t i = 0; i < first.size(); ++i) {
        const CLogRecord& a = first[i];
        const CLogRecord& b = second[i];
        if (NormalLineEnds(a.m_Name) != NormalLineEnds(b.m_Name) || a.m_IsTo != b.m_IsTo || a.m_Time != b.m_Time
            || NormalLineEnds(a.m_Number) != NormalLineEnds(b.m_Number) || NormalLineEnds(a.m_Text) != NormalLineEnds(b.m_Text))
            FuzzFail(kTarget, "record changed by writing", rewritten);
    }
    return 0;
}
