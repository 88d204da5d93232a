/*
 * Tests the log search from its helpers up to whole files. An expression is first tamed or
 * refused, then studied for a literal that a match must contain and for whether it can match line
 * ends or markup; these facts permit shortcuts, and the tests insist that shortcuts give the same
 * answer as the expression itself. Later tests cover searching by user and by date, and stepping
 * through matches in a shown log, where the typed text is taken literally.
 */
#include "conversations/LogSearch.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

using namespace LogTest;

namespace {

// Both arguments go in unescaped, so a row can pass character references and decide itself what
// the parser sees.
std::string XmlLog(const std::string& from, const std::string& text)
{
    return "<Log>\n<msg>\n  <From>" + from + "</From>\n  <Time>1</Time>\n  <Num>1</Num>\n  <Text>" + text
        + "</Text>\n</msg>\r\n</Log>";
}

// UTF-16 little-endian with its byte order mark, from ASCII.
std::string Utf16(const std::string& ascii)
{
    // Low byte first, so "hi" becomes FF FE 68 00 69 00. A zero high byte is right for ASCII only.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

} // namespace

TEST(LogSearch, RequiredLiteralOfAnExpression)
{
    struct Case
    {
        const char* m_Expression;
        const char* m_Literal;
    };
    // The literal is lower-cased, the longest run wins and the first one wins a tie: "a.c" gives
    // "a", "a<b>cd" gives "cd". A character that may be absent leaves its run, so "colou?r" gives
    // "colo", while "ab+cd" keeps the b, as it occurs at least once. Too little is allowed, too
    // much is not: "[a|b]lunch" gives nothing although lunch is required, because a wrong literal
    // would hide real matches.
    const Case kCases[] = {
        {"Hello", "hello"},
        {"a.c", "a"},
        {"colou?r", "colo"},
        {"meet(ing)?s", "meet"},
        {"lunch|dinner", ""},
        {"[a|b]lunch", ""},
        {"ab+cd", "ab"},
        {",+*x", "x"},
        {"ab+?c", "a"},
        {"ab{2}*c", "a"},
        {"ab{x", ""},
        {"0{,04}x", "x"},
        {"0{,04}", ""},
        {"xy*z", "x"},
        {"abc{0,2}d", "ab"},
        {"abc{2}de", "abc"},
        {"\\.net", ".net"},
        {"\\bword", "word"},
        {"\\`x", "x"},
        {"a\\>bc", "bc"},
        {"[[:alpha:]]+ing", "ing"},
        {"[]abc]def", "def"},
        {"^start$", "start"},
        {"a<b>cd", "cd"},
        {"gr\xC3\xBC\xC3\x9F" "e", "gr"},
        {"", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FindRequiredLiteral(c.m_Expression), c.m_Literal) << c.m_Expression;
}

TEST(LogSearch, ExpressionsTheEngineCannotTakeQuicklyAreTamedOrRefused)
{
    struct Case
    {
        std::string m_Expression;
        std::optional<std::string> m_Compiled;
    };
    const Case kCases[] = {
        {"colou?r", std::string("colou?r")},
        {"a+++++++++++++++++++++++", std::string("a+")},
        {",+++*+++++*+++++^", std::string(",*^")},
        {"a?+", std::string("a*")},
        {"a??", std::string("a?")},
        {"(ab)+*c", std::string("(ab)*c")},
        {"[+*]+?x", std::string("[+*]*x")},
        {"a\\+++", std::string("a\\++")},
        {"a{2,5}", std::string("a{2,5}")},
        {"a{2}+", std::nullopt},
        {"a{1001}", std::nullopt},
        {"(**)", std::nullopt},
        {"(a)\\1", std::nullopt},
        {"(((((((((a)))))))))", std::nullopt},
        {std::string(257, 'a'), std::nullopt},
        {"a{x", std::string("a{x")},
        {"a{,5}+", std::nullopt},
        {"a{,5}", std::string("a{,5}")},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(NormaliseSearchExpression(c.m_Expression), c.m_Compiled) << c.m_Expression;
    EXPECT_TRUE(CLogSearchPattern("a+++++++++++++++++++++++b").Matches("xaaab"));
    EXPECT_FALSE(CLogSearchPattern("(a)\\1").IsValid());
}

TEST(LogSearch, ExpressionsThatStayWithinALine)
{
    struct Case
    {
        const char* m_Expression;
        bool m_WithinLine;
    };
    // True is a promise, false only the lack of one. A dot, a negated bracket or a space class can
    // take in a line end; "\w" cannot, yet it gets false as well, which costs speed but no match.
    const Case kCases[] = {
        {"colou?r", true},       {"(lunch|dinner)", true}, {"a\\.b", true},       {"[a-z]+ing", true},
        {"a.c", false},          {"^start", false},        {"end$", false},         {"[^a]b", false},
        {"[[:space:]]x", false}, {"\\wx", false},          {"\\<word", false},     {"x\ty", false},
        {"[\n]", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CannotMatchLineEnd(c.m_Expression), c.m_WithinLine) << c.m_Expression;
}

TEST(LogSearch, ExpressionsThatCannotMatchMarkup)
{
    struct Case
    {
        const char* m_Expression;
        bool m_Expected;
    };
    // The range from "!" to "~" contains "<", ">" and "&" without naming them, so ranges have to
    // be checked by their ends. "[a-Z]" runs backwards in ASCII and gets no promise. In "\[a-z]"
    // the bracket is escaped, which leaves plain characters and no range.
    const Case kCases[] = {
        {"meet(ing)?s", true}, {"[a-z0-9]+x", true}, {"a<b", false}, {"x&y", false},
        {"[!-~]", false},      {"[<>]", false},      {"[a-Z]", false}, {"\\[a-z]", true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CannotMatchMarkup(c.m_Expression), c.m_Expected) << c.m_Expression;
}

TEST(LogSearch, ShortcutsGiveTheExpressionsAnswer)
{
    struct Case
    {
        const char* m_Expression;
        const char* m_Text;
        bool m_Expected;
    };
    const Case kCases[] = {
        {"Hello", "say HELLO", true},
        {"hello", "say hell o", false},
        // The literal's first line does not match; a later one does.
        {"ab+c", "ab\r\nxabbbc", true},
        {"ab+c", "ab\nc", false},
        {"meet(ing)?s", "meet\nings", false},
        {"meet(ing)?s", "the meetings", true},
        // Across lines only for expressions that can match a line end.
        {"hi.there", "hi\nthere", true},
        {"lunch|dinner", "x\nDINNER", true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CLogSearchPattern(c.m_Expression).Matches(c.m_Text), c.m_Expected) << c.m_Expression;
}

TEST(LogSearch, CaseBlindLiteralSearch)
{
    struct Case
    {
        const char* m_Text;
        const char* m_Needle;
        std::size_t m_From;
        std::size_t m_Expected;
    };
    // After a partial match the search has to go on from the next character: "aab" fails at 0 and
    // 1 in "aaaab" and fits at 2. An empty needle is found at the starting position, and a start
    // at the very end of the text gives npos.
    const Case kCases[] = {
        {"Hello World", "world", 0, 6},
        {"Hello World", "hello", 0, 0},
        {"Hello World", "o", 5, 7},
        {"aaaab", "aab", 0, 2},
        {"short", "longer needle", 0, std::string::npos},
        {"abc", "d", 0, std::string::npos},
        {"abc", "", 1, 1},
        {"abc", "c", 3, std::string::npos},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FindNoCase(c.m_Text, c.m_Needle, c.m_From), c.m_Expected) << c.m_Text << " / " << c.m_Needle;
}

TEST(LogSearch, TextModeOnBothLogForms)
{
    struct Case
    {
        const char* m_Name;
        const char* m_Expression;
        std::string m_Bytes;
        bool m_TextLog;
        bool m_Expected;
    };
    // Raw XML bytes cannot settle every case. "meetings" in a From must not count, and
    // "&#104;ello" has to be found although the bytes never spell hello, since 104 is the code of
    // "h". The row with a zero byte passes the length 9, as the literal would otherwise end after
    // "x".
    const Case kCases[] = {
        {"text log, any case", "HELLO", "[t] bob: hello there\r\n", true, true},
        {"dot is any character at the root", "a.c", "bob: abc\r\n", true, true},
        {"expression over the whole content", "bob:.*bye", "bob: hi\r\nbob: bye\r\n", true, true},
        {"absent", "lunch", "bob: hello\r\n", true, false},
        {"invalid expression matches nothing", "a(b", "a(b\r\n", true, false},
        {"Latin-1 text log", "caf\xC3\xA9", "bob: caf\xE9\r\n", true, true},
        {"XML: only Text is searched", "alice", XmlLog("alice", "hello"), false, false},
        {"XML: Text with escapes", "1 < 2", XmlLog("a", "1 &lt; 2"), false, true},
        {"XML: a reference may hide the literal", "hello", XmlLog("a", "&#104;ello"), false, true},
        {"XML: CDATA", "hello", "<Log><msg><Text><![CDATA[hello]]></Text></msg></Log>", false, true},
        {"XML: not a document", "hello", "hello", false, false},
        {"text log with a zero byte", "after", std::string("x\0y after", 9), true, true},
        {"XML: the name holds it, no Text does", "meet(ing)?s", XmlLog("meetings", "none"), false, false},
        {"XML: a Text holds it", "meet(ing)?s", XmlLog("a", "the meetings"), false, true},
        {"XML: next to escapes", "lunch", XmlLog("a", "&lt;lunch&gt;"), false, true},
        {"XML: UTF-16 is read as such", "hi", Utf16("<L><m><Text>hi</Text></m></L>"), false, true},
    };
    for (const Case& c : kCases) {
        const CLogSearchPattern pattern(c.m_Expression);
        EXPECT_EQ(SearchLogBytes(c.m_Bytes, c.m_TextLog, pattern), c.m_Expected) << c.m_Name;
    }
    EXPECT_FALSE(CLogSearchPattern("a(b").IsValid());
    EXPECT_TRUE(CLogSearchPattern("a.c").IsValid());
}

TEST(LogSearch, FilesOnDisk)
{
    CScratchFolder folder;
    WriteBytes(folder / "bob.txt", "bob: abc\r\n");
    WriteBytes(folder / "2009-10-27.xml", XmlLog("Bob", "see you"));
    const CLogSearchPattern pattern("SEE");
    EXPECT_TRUE(SearchLogFile(folder / "2009-10-27.xml", pattern));
    EXPECT_FALSE(SearchLogFile(folder / "bob.txt", pattern));
    EXPECT_FALSE(SearchLogFile(folder / "missing.txt", CLogSearchPattern("a")));

    // The path decides how a file is read, and "bo" is enough for "Bob" because a user is matched
    // by the start of the name.
    EXPECT_TRUE(UserInLogFile(folder / "2009-10-27.xml", "bo"));
    EXPECT_FALSE(UserInLogFile(folder / "bob.txt", "bob")) << "text logs never match a user";
    EXPECT_FALSE(UserInLogFile(folder / "missing.xml", "bob"));
}

TEST(LogSearch, UserMode)
{
    const std::string log = "<Log>\n<msg><To>Bob</To><Text>hi</Text></msg>\r\n"
                            "<msg><From>Carol Ann</From><Text>yo</Text></msg>\r\n</Log>";
    struct Case
    {
        const char* m_User;
        bool m_Expected;
    };
    // Only From counts, compared from its first character and without regard to case: "ann" is in
    // "Carol Ann" but not at its start. An empty user is the start of any name and so matches.
    const Case kCases[] = {
        {"carol", true},
        {"CAROL A", true},
        {"ann", false},
        {"bob", false},  // To never matches
        {"", true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(UserInLogBytes(log, false, c.m_User), c.m_Expected) << c.m_User;
}

TEST(LogSearch, LogDays)
{
    struct Case
    {
        const char* m_Name;
        std::optional<CLogDay> m_Expected;
    };
    // February 29 needs the full leap year rule: 2008 divides by 4, 1900 by 100 but not by 400,
    // 2000 by 400. Month and day need two digits, so "2009-1-27" is no day.
    const Case kCases[] = {
        {"2009-10-27", CLogDay{2009, 10, 27}},
        {"2008-02-29", CLogDay{2008, 2, 29}},
        {"2009-02-29", std::nullopt},
        {"1900-02-29", std::nullopt},
        {"2000-02-29", CLogDay{2000, 2, 29}},
        {"2009-13-01", std::nullopt},
        {"2009-10-32", std::nullopt},
        {"2009-1-27", std::nullopt},
        {"bob", std::nullopt},
        {"aliceLog", std::nullopt},
    };
    for (const Case& c : kCases) {
        const auto day = ParseLogDay(c.m_Name);
        // Stops the test on a mismatch, because the comparison below reads both optionals.
        ASSERT_EQ(day.has_value(), c.m_Expected.has_value()) << c.m_Name;
        if (day) {
            EXPECT_TRUE(*day == *c.m_Expected) << c.m_Name;
        }
    }
}

TEST(LogSearch, DateModes)
{
    const CLogDay yesterday{2009, 10, 26};
    const CLogDay today{2009, 10, 27};
    const CLogDay earlier{2009, 9, 30};
    const CLogDay later{2009, 11, 1};
    struct Case
    {
        ELogDateMode m_Mode;
        CLogDay m_Day;
        CLogDay m_First;
        CLogDay m_Second;
        bool m_Expected;
    };
    // On, Before and After look at the first date only, and Before and After include that day
    // itself. Between includes both ends and takes its dates in either order: October 27 passes
    // with September 30 and November 1 given both ways round.
    const Case kCases[] = {
        {ELogDateMode::On, today, today, yesterday, true},
        {ELogDateMode::On, yesterday, today, yesterday, false},
        {ELogDateMode::Before, yesterday, today, today, true},
        {ELogDateMode::Before, today, today, today, true},
        {ELogDateMode::Before, later, today, today, false},
        {ELogDateMode::After, later, today, today, true},
        {ELogDateMode::After, today, today, today, true},
        {ELogDateMode::After, yesterday, today, today, false},
        // The dates as the viewer starts: today, then yesterday.
        {ELogDateMode::Between, today, today, yesterday, true},
        {ELogDateMode::Between, yesterday, today, yesterday, true},
        {ELogDateMode::Between, earlier, today, yesterday, false},
        {ELogDateMode::Between, later, today, yesterday, false},
        {ELogDateMode::Between, today, earlier, later, true},
        {ELogDateMode::Between, today, later, earlier, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(LogDayPasses(c.m_Mode, c.m_Day, c.m_First, c.m_Second), c.m_Expected)
            << static_cast<int>(c.m_Mode) << " " << c.m_Day.m_Month << "/" << c.m_Day.m_Day;
}

TEST(LogSearch, SteppingThroughMatchesInAShownLog)
{
    CLogMatchStepper stepper;
    // "Ä" is one character for the text control, two bytes here.
    stepper.SetText("\xC3\x84 abc a.c ABC\nA.C");
    using R = CLogMatchStepper::EResult;

    // Inside a shown log the text is literal: "a.c" finds only itself.
    EXPECT_EQ(stepper.FindNext("a.c"), R::Found);
    // Positions count characters, not bytes: the two-byte letter and the space take 0 and 1, "abc"
    // starts at 2 and "a.c" at 6. Counted in bytes it would be 7, and a selection in the text
    // control would be off by one.
    EXPECT_EQ(stepper.GetMatchStart(), 6u);
    EXPECT_EQ(stepper.GetMatchLength(), 3u);
    EXPECT_EQ(stepper.FindNext("a.c"), R::Found);
    EXPECT_EQ(stepper.GetMatchStart(), 14u);
    // No further match lies after 14, so this call reports the wrap and gives up the current match
    // without jumping to the first one. It takes another call to get there.
    EXPECT_EQ(stepper.FindNext("a.c"), R::Wrapped);
    EXPECT_FALSE(stepper.HasMatch());
    EXPECT_EQ(stepper.FindNext("a.c"), R::Found);
    EXPECT_EQ(stepper.GetMatchStart(), 6u) << "after the wrap the search starts at the top";

    stepper.Reset();
    EXPECT_EQ(stepper.FindNext("abc"), R::Found);
    EXPECT_EQ(stepper.GetMatchStart(), 2u);
    EXPECT_EQ(stepper.FindNext("abc"), R::Found);
    EXPECT_EQ(stepper.GetMatchStart(), 10u);
    // The current match is at 10 and the only hit is at 0, behind it, so the first call wraps and
    // the second finds it.
    EXPECT_EQ(stepper.FindNext("\xC3\xA4"), R::Wrapped) << "nothing after the last match";
    EXPECT_EQ(stepper.FindNext("\xC3\xA4"), R::Found) << "case folded beyond ASCII";
    EXPECT_EQ(stepper.GetMatchStart(), 0u);

    // New text also drops the old position: the answer is NotFound, not Wrapped. An empty search
    // text is not found here, unlike in FindNoCase, which gives the starting position.
    stepper.SetText("nothing here");
    EXPECT_EQ(stepper.FindNext("abc"), R::NotFound);
    EXPECT_EQ(stepper.FindNext(""), R::NotFound);
}
