// Reads arbitrary bytes as a text log, as the log viewer, the recent lines of a conversation and
// the search read them, and aborts when a reading breaks its promises:
//  - the decoded text is UTF-8, and a text that was UTF-8 comes back unchanged;
//  - the recent lines are UTF-8 and, when they begin at a line start, the end of the whole text;
//  - the search's shortcuts (quick rejection, literal and line-wise matching) give the answer of the
//    expression run on the whole text. The input's first line (up to 24 bytes) is the expression,
//    the rest the log.
#include "conversations/LogReader.h"
#include "conversations/LogSearch.h"
#include "core/TextConversions.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>

namespace {
const char* const kTarget = "TextLogReaderFuzz";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = DecodeLogBytes(bytes);
    if (!IsValidUtf8(text))
        FuzzFail(kTarget, "decoded text is not UTF-8", bytes);
    if (IsValidUtf8(bytes) && text != bytes)
        FuzzFail(kTarget, "UTF-8 changed by decoding", bytes);

    for (std::size_t limit : {std::size_t(1), std::size_t(7), std::size_t(64)}) {
        const bool whole = bytes.size() <= limit;
        const std::string tail = whole ? bytes : bytes.substr(bytes.size() - limit - 1);
        const std::string recent = TakeRecentLines(tail, whole, limit);
        if (!IsValidUtf8(recent))
            FuzzFail(kTarget, "recent lines are not UTF-8", bytes);
        const bool atLineStart = whole || tail.find('\n') != std::string::npos;
        if (atLineStart && (recent.size() > text.size() || text.compare(text.size() - recent.size(), recent.size(), recent) != 0))
            FuzzFail(kTarget, "recent lines are not the end of the text", bytes);
    }

    const std::size_t lineEnd = bytes.find('\n');
    if (lineEnd == std::string::npos || lineEnd > 24)
        return 0;
    const std::string expression = bytes.substr(0, lineEnd);
    const CLogSearchPattern pattern(expression);
    // With an alternative that never matches ("x" before the start) the expression has no
    // literal and runs on the whole text; a group around it would change unbalanced parentheses.
    const CLogSearchPattern plain(expression + "|(x^)");
    if (pattern.IsValid() != plain.IsValid())
        return 0;
    const std::string log = bytes.substr(lineEnd + 1);
    if (plain.Matches(DecodeLogBytes(log)) != SearchLogBytes(log, true, pattern))
        FuzzFail(kTarget, "a shortcut changed the answer", bytes);
    return 0;
}
