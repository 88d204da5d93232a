/*
 * Checks the text that a pattern gives for a moment and a number, by running a table of examples
 * through one test and an invalid moment through another.
 */
#include "core/TimestampFormatter.h"

#include <gtest/gtest.h>

namespace {

// One example; the day is always 27 October, set in the test.
struct Case
{
    int m_Year;
    int m_Hour;
    int m_Minute;
    int m_Second;
    const char* m_Pattern;
    int m_Number;
    const char* m_Expected;
};

// A result that is not blank ends in exactly one blank. Zero and negative numbers print nothing
// for %C. %h counts to twelve, so hour 0 and hour 12 both give 12, and %y is the year less 2000:
// 09 for 2009, -1 for 1999.
const Case kCases[] = {
    {2009, 14, 5, 9, "[%h:%M %A] %C", 3, "[02:05 pm] 3 "},
    // The blank before the empty number goes, one blank comes back.
    {2009, 14, 5, 9, "[%h:%M %A] %C", 0, "[02:05 pm] "},
    {2009, 14, 5, 9, "[%N/%D/%y, %h:%M:%S %A]", 17, "[10/27/09, 02:05:09 pm] "},
    {2009, 9, 5, 3, "[%N/%D/%y, %h:%M:%S %A]", 0, "[10/27/09, 09:05:03 am] "},
    {2009, 0, 30, 0, "%h %A", 0, "12 am "},
    {2009, 12, 0, 0, "%h %A", 0, "12 pm "},
    {2009, 13, 0, 0, "%H %h", 0, "13 01 "},
    {2009, 14, 5, 9, "%Y", 0, "2009 "},
    {1999, 14, 5, 9, "%y", 0, "-1 "},
    {2100, 14, 5, 9, "%y", 0, "100 "},
    {2009, 14, 5, 9, "%C", -4, ""},
    {2009, 14, 5, 9, " \t ", 5, ""},
    {2009, 14, 5, 9, "", 5, ""},
    // No escapes: a doubled percent sign stays, unknown codes stay, codes are case-sensitive.
    {2009, 14, 5, 9, "%%Y", 0, "%2009 "},
    {2009, 14, 5, 9, "%m %x", 0, "%m %x "},
    {2009, 14, 5, 9, "%S%S", 0, "0909 "},
};

class TimestampFormatterTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(TimestampFormatterTest, FormatsPattern)
{
    const Case& c = GetParam();
    const wxDateTime moment(27, wxDateTime::Oct, c.m_Year, c.m_Hour, c.m_Minute, c.m_Second);
    const CTimestampFormatter formatter;
    EXPECT_EQ(formatter.Format(moment, c.m_Number, c.m_Pattern), wxString(c.m_Expected))
        << "pattern \"" << c.m_Pattern << "\"";
}

INSTANTIATE_TEST_SUITE_P(Examples, TimestampFormatterTest, ::testing::ValuesIn(kCases));

TEST(TimestampFormatter, InvalidMomentGivesEmptyText)
{
    // A default wxDateTime is invalid, and even the pattern's fixed characters are then left out.
    EXPECT_EQ(CTimestampFormatter().Format(wxDateTime(), 1, "[%h:%M]"), wxString());
}

} // namespace
