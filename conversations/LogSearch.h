#pragma once
// The log viewer's search, without windows: which logs a search keeps in the tree (by text, by
// user, by day) and the stepping through matches in a shown log.
//
// Text mode: the search text is a POSIX extended regular expression without case distinction
// (without the back-references some engines add; see NormaliseSearchExpression for the limits). A
// text log matches when its whole (decoded) content matches, an XML log when the Text of one of
// its records does. An expression that does not compile matches nothing. Before running the
// expression a file is checked for a piece of literal text every match must contain, which
// rejects most files without the expression engine.
// User mode: an XML log matches when a record's From begins with the user text, ignoring case;
// text logs and records with To never match.
// Date modes: a log's day is its file name (yyyy-mm-dd) as a date.
// In-log search: plain text, ignoring case, from just after the previous match, wrapping to the
// start after the last one.
//
// Plain C++: no wx. A pattern may be used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CLogSearchPattern
{
public:
    explicit CLogSearchPattern(const std::string& expression);
    ~CLogSearchPattern();
    CLogSearchPattern(const CLogSearchPattern&) = delete;
    CLogSearchPattern& operator=(const CLogSearchPattern&) = delete;

    bool IsValid() const { return m_Compiled != nullptr; }
    // The text every match contains, in lower case (ASCII only); empty when none is known.
    const std::string& GetRequiredLiteral() const { return m_Literal; }

    // Whether the expression matches somewhere in the text. A plain word is looked for as such;
    // an expression that cannot match a line end is run only on the lines that hold its literal.
    bool Matches(const std::string& text) const;
    // Whether a file's raw bytes may hold a match: false only when the required literal is absent
    // from them (for XML logs only when their raw bytes hold the records' text as it reads).
    bool MayMatch(const std::string& bytes, bool xml) const;
    // Every match lies within a line and holds no character that XML escapes (<, >, &), so the
    // raw lines of an XML log can rule a match out without reading its records.
    bool IsDecidedByRawLines() const { return m_DecidedByRawLines; }

private:
    bool RunExpression(const std::string& text, std::size_t start, std::size_t end) const;

    struct CCompiled;
    std::unique_ptr<CCompiled> m_Compiled;
    std::string m_Literal;
    bool m_PlainWord = false;
    bool m_WithinLines = false;
    bool m_DecidedByRawLines = false;
};

// The expression as it is compiled, or none when it is refused. The system's expression engine
// takes time exponential in runs of quantifiers ("a+++") and in nested groups, and back-references
// make matching exponential: runs of *, + and ? become the one quantifier they amount to; a run
// with an interval, a run after no atom, back-references, intervals above 1000, groups nested
// deeper than 8 and expressions longer than 256 bytes are refused (they match nothing).
std::optional<std::string> NormaliseSearchExpression(const std::string& expression);

// The literal text every match of the expression contains (the longest run of plain ASCII
// characters outside groups and alternatives, without optional characters), in lower case.
std::string FindRequiredLiteral(const std::string& expression);
// Whether no match of the expression can hold a line end (no ".", anchors, negated or named
// classes, escapes other than of special characters, control characters), so that every match
// lies within one line.
bool CannotMatchLineEnd(const std::string& expression);
// Whether no match of the expression can hold <, > or & (no such character, no range beyond
// letters or digits).
bool CannotMatchMarkup(const std::string& expression);
// Position of the needle (lower-case ASCII) in the text ignoring ASCII case; npos when absent.
std::size_t FindNoCase(const std::string& text, const std::string& lowerNeedle, std::size_t from = 0);

// The per-file tests of the tree filter.
bool SearchLogFile(const std::string& path, const CLogSearchPattern& pattern);
bool SearchLogBytes(const std::string& bytes, bool textLog, const CLogSearchPattern& pattern);
bool UserInLogFile(const std::string& path, const std::string& user);
bool UserInLogBytes(const std::string& bytes, bool textLog, const std::string& user);

struct CLogDay
{
    int m_Year = 0;
    int m_Month = 0;
    int m_Day = 0;

    std::int64_t Key() const { return (static_cast<std::int64_t>(m_Year) * 16 + m_Month) * 32 + m_Day; }
    bool operator==(const CLogDay& other) const { return Key() == other.Key(); }
    bool operator<(const CLogDay& other) const { return Key() < other.Key(); }
};

// The day a log's base name ("2009-10-27") names; none for other names or impossible dates.
std::optional<CLogDay> ParseLogDay(const std::string& baseName);

enum class ELogDateMode : int
{
    On = 0,
    Before = 1,
    After = 2,
    Between = 3
};

// Before and After include the day itself; Between includes both days, in either order.
bool LogDayPasses(ELogDateMode mode, const CLogDay& day, const CLogDay& first, const CLogDay& second);

// The search inside a shown log. Positions count characters (code points) of the shown text, as
// the text control counts them.
class CLogMatchStepper
{
public:
    enum class EResult
    {
        Found,    // GetMatchStart / GetMatchLength give the new match
        Wrapped,  // no match after the previous one; the next search starts at the top
        NotFound  // none at all
    };

    // A new text was shown: the next search starts at the top.
    void SetText(const std::string& text);
    void Reset() { m_MatchPos = 0; m_MatchLength = 0; }

    EResult FindNext(const std::string& term);

    bool HasMatch() const { return m_MatchPos > 0; }
    std::size_t GetMatchStart() const { return m_MatchPos - 1; }
    std::size_t GetMatchLength() const { return m_MatchLength; }

private:
    std::u32string m_Folded;
    // One past the start of the current match; 0: none.
    std::size_t m_MatchPos = 0;
    std::size_t m_MatchLength = 0;
};
