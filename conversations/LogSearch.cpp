/*
 * Decides whether a log holds a match for a case-insensitive expression, avoiding regexec and XML
 * parsing where cheaper tests settle the answer. The constructor of CLogSearchPattern normalises
 * and compiles the expression and derives a literal that a match must hold, plus flags for how far
 * matching by lines or raw bytes can be relied on. SearchLogBytes then goes from cheap to costly:
 * the literal in the raw bytes, the expression on raw lines, and last the parsed records. Other
 * functions look for a user in a log, check log days and step through matches in folded text.
 */
#include "conversations/LogSearch.h"

#include "conversations/LogReader.h"
#include "core/TextConversions.h"

#include <regex.h>

#include <algorithm>
#include <array>
#include <cstring>

struct CLogSearchPattern::CCompiled
{
    regex_t m_Regex{};
    // Set only after regcomp has succeeded, as regfree must not be given a regex_t that failed to
    // compile.
    bool m_Ready = false;
    ~CCompiled()
    {
        if (m_Ready)
            regfree(&m_Regex);
    }
};

namespace {

// Folds A to Z only and leaves bytes from 0x80 up as they are, whatever the locale, so multi-byte
// UTF-8 characters are compared exactly. Built once, on first use.
const std::array<unsigned char, 256>& LowerTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> lower{};
        for (int c = 0; c < 256; ++c)
            lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return lower;
    }();
    return table;
}

// Characters a literal may hold: printable ASCII that an XML log writes as itself.
bool IsLiteralChar(char c)
{
    return c >= 0x20 && c <= 0x7E && c != '<' && c != '>' && c != '&' && c != '"' && c != '\'';
}

// An interval "{m}", "{m,}", "{m,n}" or "{,n}" at `open`: the index past it, and its bounds (a
// missing minimum is 0, a missing maximum -1). None for a brace that opens no interval.
struct CInterval
{
    std::size_t m_End = 0;
    long m_Low = 0;
    long m_High = -1;
};

// "{2,5}" gives 2 and 5, "{3}" gives 3 and 3, "{2,}" gives 2 and -1, "{,4}" gives 0 and 4. "{,}"
// and "{}" hold no number and give none.
std::optional<CInterval> ParseInterval(const std::string& expression, std::size_t open)
{
    // Keeps long digit strings from overflowing. It lies above the repeat limit of
    // NormaliseSearchExpression, so a clamped value is still refused there.
    constexpr long kCap = 1 << 20;
    const auto number = [&](std::size_t& pos, long& value) {
        bool any = false;
        value = 0;
        while (pos < expression.size() && expression[pos] >= '0' && expression[pos] <= '9') {
            value = std::min(value * 10 + (expression[pos] - '0'), kCap);
            any = true;
            ++pos;
        }
        return any;
    };
    CInterval interval;
    std::size_t pos = open + 1;
    const bool low = number(pos, interval.m_Low);
    bool high = false;
    if (pos < expression.size() && expression[pos] == ',') {
        ++pos;
        high = number(pos, interval.m_High);
        if (!high)
            interval.m_High = -1;
    } else {
        interval.m_High = interval.m_Low;
        high = low;
    }
    if ((!low && !high) || pos >= expression.size() || expression[pos] != '}')
        return std::nullopt;
    interval.m_End = pos + 1;
    return interval;
}

// The characters an expression gives a meaning; escaped, each stands for itself.
const char kSpecialCharacters[] = ".[]()*+?{}|^$\\";

// Index just past the bracket expression that starts at `open` ("[").
std::size_t SkipBracket(const std::string& expression, std::size_t open)
{
    std::size_t pos = open + 1;
    if (pos < expression.size() && expression[pos] == '^')
        ++pos;
    // A "]" in first place, also after "^", is a member and does not close the set: for "[]a]" the
    // result is 4.
    if (pos < expression.size() && expression[pos] == ']')
        ++pos;
    while (pos < expression.size() && expression[pos] != ']') {
        if (expression[pos] == '[' && pos + 1 < expression.size()
            && (expression[pos + 1] == ':' || expression[pos + 1] == '.' || expression[pos + 1] == '=')) {
            // After "[:", "[." or "[=" the inner part ends at the same sign followed by "]". In
            // "[[:digit:]]" that is at index 8, the scan goes on at 10 and the result is 11.
            const char kind = expression[pos + 1];
            const std::size_t close = expression.find(std::string(1, kind) + "]", pos + 2);
            pos = close == std::string::npos ? expression.size() : close + 2;
            continue;
        }
        ++pos;
    }
    return pos < expression.size() ? pos + 1 : pos;
}

// Whether the raw bytes of an XML log hold its records' text as it reads, apart from the escapes
// of <, > and &: an 8-bit or UTF-8 log as this program writes them (no declaration naming another
// encoding, no UTF-16), without character references or entities that could spell other
// characters.
bool HasOtherReferences(const std::string& bytes);

bool RawBytesHoldText(const std::string& bytes)
{
    // A first byte of "<" rules out a byte order mark and big-endian UTF-16; a zero second byte
    // shows little-endian UTF-16. The search for references comes last, as it may read the whole
    // log.
    return !bytes.empty() && bytes[0] == '<' && (bytes.size() < 2 || bytes[1] != '\0')
        && bytes.compare(0, 5, "<?xml") != 0 && !HasOtherReferences(bytes);
}

bool HasOtherReferences(const std::string& bytes)
{
    const char* data = bytes.data();
    const char* end = data + bytes.size();
    for (const char* amp = data; (amp = static_cast<const char*>(std::memchr(amp, '&', end - amp))) != nullptr; ++amp) {
        const std::size_t left = static_cast<std::size_t>(end - amp);
        if (!(left >= 4 && (std::memcmp(amp, "&lt;", 4) == 0 || std::memcmp(amp, "&gt;", 4) == 0))
            && !(left >= 5 && std::memcmp(amp, "&amp;", 5) == 0))
            return true;
    }
    return false;
}

} // namespace

// Rewrites an expression so that regcomp gets no stacked quantifiers. Gives none when the
// expression breaks a limit on length, nesting or repeat counts, or uses a back-reference.
// Brackets and escapes are copied unchanged. `afterAtom` tells whether something repeatable stands
// directly before the current position.
std::optional<std::string> NormaliseSearchExpression(const std::string& expression)
{
    constexpr std::size_t kMaxLength = 256;
    constexpr int kMaxDepth = 8;
    constexpr long kMaxRepeat = 1000;
    // regcomp reads up to the first zero byte and would compile just the part before it.
    if (expression.size() > kMaxLength || expression.find('\0') != std::string::npos)
        return std::nullopt;
    std::string out;
    int depth = 0;
    bool afterAtom = false;
    std::size_t pos = 0;
    while (pos < expression.size()) {
        const char c = expression[pos];
        if (c == '\\') {
            if (pos + 1 < expression.size() && expression[pos + 1] >= '1' && expression[pos + 1] <= '9')
                return std::nullopt;
            out.append(expression, pos, 2);
            pos += 2;
            afterAtom = true;
            continue;
        }
        if (c == '[') {
            const std::size_t end = SkipBracket(expression, pos);
            out.append(expression, pos, end - pos);
            pos = end;
            afterAtom = true;
            continue;
        }
        if (c == '(' || c == '|' || c == '^' || c == '$') {
            if (c == '(' && ++depth > kMaxDepth)
                return std::nullopt;
            out += c;
            ++pos;
            afterAtom = false;
            continue;
        }
        if (c == ')') {
            --depth;
            out += c;
            ++pos;
            afterAtom = true;
            continue;
        }
        if (c != '*' && c != '+' && c != '?' && c != '{') {
            out += c;
            ++pos;
            afterAtom = true;
            continue;
        }
        // A run of quantifiers.
        std::string run;
        int count = 0;
        bool interval = false;
        bool star = false;
        bool plus = false;
        bool question = false;
        while (pos < expression.size()) {
            const char q = expression[pos];
            if (q == '*' || q == '+' || q == '?') {
                star = star || q == '*';
                plus = plus || q == '+';
                question = question || q == '?';
                run += q;
                ++pos;
                ++count;
                continue;
            }
            if (q != '{')
                break;
            // A brace that opens no interval is left to the engine as it is.
            const std::optional<CInterval> parsed = ParseInterval(expression, pos);
            if (!parsed)
                break;
            if (parsed->m_Low > kMaxRepeat || parsed->m_High > kMaxRepeat)
                return std::nullopt;
            run.append(expression, pos, parsed->m_End - pos);
            pos = parsed->m_End;
            interval = true;
            ++count;
        }
        // The loop above left pos on the brace, so it must be consumed here or the outer loop
        // would never move on.
        if (count == 0) {
            // A brace that is no interval.
            out += expression[pos++];
            afterAtom = true;
            continue;
        }
        // Stacked quantifiers are merged only when all are simple signs after an atom; "a{2}{3}"
        // and "(**" are refused.
        if (count > 1 && (interval || !afterAtom))
            return std::nullopt;
        if (count == 1 || interval)
            out += run;
        else
            out += star || (plus && question) ? '*' : (plus ? '+' : '?');
        afterAtom = false;
    }
    return out;
}

// Finds the longest run of plain characters that a match must contain, in lower case, or an empty
// string when nothing can be relied on. Giving up a literal costs only speed, so unclear cases end
// the run. For "ab+cd*" the "+" ends the run "ab", the "*" takes away the d and leaves "c", and
// the result is "ab".
std::string FindRequiredLiteral(const std::string& expression)
{
    // An alternative anywhere may avoid any literal.
    if (expression.find('|') != std::string::npos)
        return std::string();
    std::string best;
    std::string run;
    bool lastInRun = false;
    // Characters inside a group are not collected, because a quantifier after the ")" could make
    // the whole group optional.
    int depth = 0;
    const auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
        lastInRun = false;
    };
    // A quantifier that allows zero takes the character before it out of the run.
    const auto quantify = [&](bool allowsZero) {
        if (allowsZero && lastInRun && !run.empty())
            run.pop_back();
        endRun();
    };
    std::size_t pos = 0;
    while (pos < expression.size()) {
        const char c = expression[pos];
        switch (c) {
        case '(':
            ++depth;
            endRun();
            ++pos;
            continue;
        case ')':
            if (depth > 0)
                --depth;
            endRun();
            ++pos;
            continue;
        case '[':
            endRun();
            pos = SkipBracket(expression, pos);
            continue;
        case '.':
        case '^':
        case '$':
            endRun();
            ++pos;
            continue;
        case '*':
        case '?':
        case '+':
        case '{': {
            // Quantifiers may follow one another ("a+*"): together they allow zero when one does.
            // A brace that opens no valid interval is taken as allowing zero too.
            bool allowsZero = false;
            while (pos < expression.size()) {
                const char q = expression[pos];
                if (q == '*' || q == '?') {
                    allowsZero = true;
                    ++pos;
                } else if (q == '+') {
                    ++pos;
                } else if (q == '{') {
                    // A brace this reading does not understand leaves no literal to rely on.
                    const std::optional<CInterval> interval = ParseInterval(expression, pos);
                    if (!interval)
                        return std::string();
                    allowsZero = allowsZero || interval->m_Low == 0;
                    pos = interval->m_End;
                } else {
                    break;
                }
            }
            quantify(allowsZero);
            continue;
        }
        case '\\': {
            const char next = pos + 1 < expression.size() ? expression[pos + 1] : '\0';
            // May step past the end after a lone backslash, which ends the loop. The zero in
            // `next` must be tested before strchr, which would find the list's own terminating
            // zero.
            pos += 2;
            // Only an escaped special character is itself: "\w", "\`", "\<" and the like are
            // classes and anchors of the engine.
            if (next == '\0' || !std::strchr(kSpecialCharacters, next) || depth > 0 || !IsLiteralChar(next)) {
                endRun();
                continue;
            }
            run += next;
            lastInRun = true;
            continue;
        }
        default:
            ++pos;
            if (depth > 0 || !IsLiteralChar(c)) {
                endRun();
                continue;
            }
            run += c;
            lastInRun = true;
        }
    }
    endRun();
    // FindNoCase folds the text but not the needle, so the literal has to be in lower case.
    for (char& c : best)
        c = static_cast<char>(LowerTable()[static_cast<unsigned char>(c)]);
    return best;
}

// Looks only for "<", ">" and "&" themselves and for ranges that could include them. A dot, a
// negated set or a class could match them too, but CannotMatchLineEnd turns those down, so this
// answer counts only together with that one.
bool CannotMatchMarkup(const std::string& expression)
{
    if (expression.find_first_of("<>&") != std::string::npos)
        return false;
    for (std::size_t pos = expression.find('['); pos != std::string::npos; pos = expression.find('[', pos)) {
        if (pos > 0 && expression[pos - 1] == '\\') {
            ++pos;
            continue;
        }
        const std::size_t end = SkipBracket(expression, pos);
        // A range may only run within letters or within digits.
        for (std::size_t dash = pos + 2; dash + 2 < end; ++dash) {
            // The loop bounds leave out a dash in first or last place, which is a plain character.
            // "[a-z]" passes; "[ -z]" does not, as it spans "&".
            if (expression[dash] != '-')
                continue;
            const char low = expression[dash - 1];
            const char high = expression[dash + 1];
            const auto sameClass = [&](char first, char last) {
                return low >= first && low <= last && high >= first && high <= last;
            };
            if (!sameClass('a', 'z') && !sameClass('A', 'Z') && !sameClass('0', '9'))
                return false;
        }
        pos = end;
    }
    return true;
}

// True promises that a match holds no LF and does not depend on where the text begins or ends, so
// lines can be tested one at a time. "^" and "$" are refused for the second reason: a line tested
// alone would satisfy them at its own ends.
bool CannotMatchLineEnd(const std::string& expression)
{
    for (std::size_t pos = 0; pos < expression.size(); ++pos) {
        const char c = expression[pos];
        if (c == '.' || c == '^' || c == '$' || static_cast<unsigned char>(c) < 0x20)
            return false;
        if (c == '\\') {
            if (pos + 1 >= expression.size() || !std::strchr(kSpecialCharacters, expression[pos + 1]))
                return false;
            ++pos;
            continue;
        }
        if (c != '[')
            continue;
        const std::size_t end = SkipBracket(expression, pos);
        const std::string bracket = expression.substr(pos, end - pos);
        // A negated set such as "[^a]" matches an LF, and so does the class [:space:].
        if (bracket.size() < 2 || bracket[1] == '^' || bracket.find("[:") != std::string::npos
            || bracket.find("[.") != std::string::npos || bracket.find("[=") != std::string::npos)
            return false;
        for (char inside : bracket) {
            if (static_cast<unsigned char>(inside) < 0x20)
                return false;
        }
        pos = end - 1;
    }
    return true;
}

// The needle must be in lower case already; only the text is folded. Returns the index of the
// first hit at or after `from`, or npos.
std::size_t FindNoCase(const std::string& text, const std::string& needle, std::size_t from)
{
    const std::size_t length = needle.size();
    if (length == 0)
        return from <= text.size() ? from : std::string::npos;
    if (from >= text.size() || text.size() - from < length)
        return std::string::npos;
    const auto& lower = LowerTable();
    const auto* haystack = reinterpret_cast<const unsigned char*>(text.data());
    const auto* pattern = reinterpret_cast<const unsigned char*>(needle.data());
    // Horspool over folded bytes.
    std::array<std::size_t, 256> skip;
    skip.fill(length);
    // How far the window moves for the byte at its end: for "abc", a gives 2, b gives 1 and
    // anything else 3. The needle's last byte is left out, since its distance of 0 would stall the
    // search.
    for (std::size_t i = 0; i + 1 < length; ++i)
        skip[pattern[i]] = length - 1 - i;
    const unsigned char last = pattern[length - 1];
    std::size_t pos = from;
    const std::size_t end = text.size() - length;
    while (pos <= end) {
        const unsigned char tail = lower[haystack[pos + length - 1]];
        if (tail == last) {
            std::size_t i = 0;
            while (i + 1 < length && lower[haystack[pos + i]] == pattern[i])
                ++i;
            if (i + 1 >= length)
                return pos;
        }
        pos += skip[tail];
    }
    return std::string::npos;
}

// An expression that is refused or does not compile leaves m_Compiled empty, and Matches and
// MayMatch then answer false. The flags build on one another: m_DecidedByRawLines needs
// m_WithinLines, which needs a literal.
CLogSearchPattern::CLogSearchPattern(const std::string& expression)
{
    const std::optional<std::string> normalised = NormaliseSearchExpression(expression);
    auto compiled = std::make_unique<CCompiled>();
    if (!normalised
        || regcomp(&compiled->m_Regex, normalised->c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0)
        return;
    compiled->m_Ready = true;
    m_Compiled = std::move(compiled);
    m_Literal = FindRequiredLiteral(*normalised);
    // Only a run of plain characters gives a literal as long as the expression.
    m_PlainWord = !m_Literal.empty() && m_Literal.size() == normalised->size();
    m_WithinLines = !m_Literal.empty() && CannotMatchLineEnd(*normalised);
    m_DecidedByRawLines = m_WithinLines && CannotMatchMarkup(*normalised);
}

CLogSearchPattern::~CLogSearchPattern() = default;

bool CLogSearchPattern::RunExpression(const std::string& text, std::size_t start, std::size_t end) const
{
    // Bounds given explicitly: the text may hold zero bytes, and need not be measured.
    regmatch_t bounds[1];
    bounds[0].rm_so = static_cast<regoff_t>(start);
    bounds[0].rm_eo = static_cast<regoff_t>(end);
    return regexec(&m_Compiled->m_Regex, text.c_str(), 1, bounds, REG_STARTEND) == 0;
}

// Takes one of three ways: FindNoCase alone for a plain word, the whole text for an expression
// that may cross lines, and otherwise only the lines that hold the literal.
bool CLogSearchPattern::Matches(const std::string& text) const
{
    if (!m_Compiled)
        return false;
    if (m_PlainWord)
        return FindNoCase(text, m_Literal) != std::string::npos;
    if (!m_WithinLines)
        return RunExpression(text, 0, text.size());
    // Every match lies within one line and holds the literal.
    for (std::size_t hit = FindNoCase(text, m_Literal); hit != std::string::npos;) {
        // At hit 0, hit - 1 would wrap round. In "hi\nx7bob" a hit on "bob" at 5 gives lineStart 3
        // and lineEnd 8.
        const std::size_t previousEnd = hit == 0 ? std::string::npos : text.rfind('\n', hit - 1);
        const std::size_t lineStart = previousEnd == std::string::npos ? 0 : previousEnd + 1;
        std::size_t lineEnd = text.find('\n', hit);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        // The whole line is tried, because a match may begin before the literal, as with
        // "[0-9]+bob".
        if (RunExpression(text, lineStart, lineEnd))
            return true;
        if (lineEnd >= text.size())
            break;
        hit = FindNoCase(text, m_Literal, lineEnd + 1);
    }
    return false;
}

// Only false is final: it says that there is no match. True means the log still has to be
// searched.
bool CLogSearchPattern::MayMatch(const std::string& bytes, bool xml) const
{
    if (!m_Compiled)
        return false;
    if (m_Literal.empty() || (xml && !RawBytesHoldText(bytes)))
        return true;
    return FindNoCase(bytes, m_Literal) != std::string::npos;
}

bool SearchLogBytes(const std::string& bytes, bool textLog, const CLogSearchPattern& pattern)
{
    if (!pattern.MayMatch(bytes, !textLog))
        return false;
    if (textLog)
        return pattern.Matches(IsValidUtf8(bytes) ? bytes : DecodeLogBytes(bytes));
    // A match in a record's text is one in the raw line that holds it, when the expression can
    // match neither a line end nor what escapes stand for: no match there, none in the records.
    if (pattern.IsDecidedByRawLines() && RawBytesHoldText(bytes)
        && !pattern.Matches(IsValidUtf8(bytes) ? bytes : DecodeLogBytes(bytes)))
        return false;
    const std::string& literal = pattern.GetRequiredLiteral();
    bool found = false;
    ForEachXmlLogRecord(bytes, [&](const CLogRecord& record) {
        found = (literal.empty() || FindNoCase(record.m_Text, literal) != std::string::npos)
            && pattern.Matches(record.m_Text);
        // Stops at the first match, so `found` keeps that record's answer. The result of
        // ForEachXmlLogRecord is not used: records before a damaged part count.
        return !found;
    });
    return found;
}

bool SearchLogFile(const std::string& path, const CLogSearchPattern& pattern)
{
    std::string bytes;
    return pattern.IsValid() && ReadLogFileBytes(path, bytes) && SearchLogBytes(bytes, IsTextLogPath(path), pattern);
}

bool UserInLogBytes(const std::string& bytes, bool textLog, const std::string& user)
{
    if (textLog)
        return false;
    bool found = false;
    ForEachXmlLogRecord(bytes, [&](const CLogRecord& record) {
        // Counts only records with a From and no To. `user` needs to be just the beginning of the
        // name, so longer names are found too.
        found = record.m_HasName && !record.m_IsTo && StrStartsWithNoCase(record.m_Name, user);
        return !found;
    });
    return found;
}

bool UserInLogFile(const std::string& path, const std::string& user)
{
    std::string bytes;
    return !IsTextLogPath(path) && ReadLogFileBytes(path, bytes) && UserInLogBytes(bytes, false, user);
}

// Accepts exactly four, two and two digits joined by dashes, for a day that exists: "2024-02-29"
// passes, "2023-02-29" and "2024-13-01" give none.
std::optional<CLogDay> ParseLogDay(const std::string& baseName)
{
    if (baseName.size() != 10 || baseName[4] != '-' || baseName[7] != '-')
        return std::nullopt;
    // Each place is checked because stoi alone would accept a sign, as in "+123-01-01", and would
    // throw where there are no digits.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (baseName[i] < '0' || baseName[i] > '9')
            return std::nullopt;
    }
    CLogDay day;
    day.m_Year = std::stoi(baseName.substr(0, 4));
    day.m_Month = std::stoi(baseName.substr(5, 2));
    day.m_Day = std::stoi(baseName.substr(8, 2));
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day.m_Month < 1 || day.m_Month > 12 || day.m_Day < 1)
        return std::nullopt;
    const bool leap = (day.m_Year % 4 == 0 && day.m_Year % 100 != 0) || day.m_Year % 400 == 0;
    const int days = kDays[day.m_Month - 1] + (day.m_Month == 2 && leap ? 1 : 0);
    if (day.m_Day > days)
        return std::nullopt;
    return day;
}

// The given days belong to the result: Before and After include `first`, and Between includes both
// ends, in whichever order they come. `second` is used for Between alone.
bool LogDayPasses(ELogDateMode mode, const CLogDay& day, const CLogDay& first, const CLogDay& second)
{
    switch (mode) {
    case ELogDateMode::On:
        return day == first;
    case ELogDateMode::Before:
        return !(first < day);
    case ELogDateMode::After:
        return !(day < first);
    case ELogDateMode::Between: {
        const CLogDay& low = first < second ? first : second;
        const CLogDay& high = first < second ? second : first;
        return !(day < low) && !(high < day);
    }
    }
    return false;
}

void CLogMatchStepper::SetText(const std::string& text)
{
    m_Folded = FoldCase(text);
    Reset();
}

CLogMatchStepper::EResult CLogMatchStepper::FindNext(const std::string& term)
{
    const std::u32string folded = FoldCase(term);
    const std::size_t found = folded.empty() ? std::u32string::npos : m_Folded.find(folded, m_MatchPos);
    if (found != std::u32string::npos) {
        // One past the start of the match, not its end, so overlapping matches are found: "aa" in
        // "aaa" is found at 0 and then at 1. It is also above 0 after a match at 0, which the test
        // for Wrapped relies on.
        m_MatchPos = found + 1;
        m_MatchLength = folded.size();
        return EResult::Found;
    }
    // Read before Reset. Wrapped says that an earlier call had a match; it carries no new match
    // itself.
    const bool wrapped = m_MatchPos > 0;
    Reset();
    return wrapped ? EResult::Wrapped : EResult::NotFound;
}
