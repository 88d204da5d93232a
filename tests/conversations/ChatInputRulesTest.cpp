// The input box's rules without the box: the keys that send by the "Keys Preferences", the text
// as it goes out, and the "@name" switch.
#include "conversations/ChatInputRules.h"

#include <gtest/gtest.h>

namespace {

// Checks three free functions on plain values, without a window or an event loop. Tables of named
// cases feed IsSendKey and CleanOutgoingText, while AtSignName is called directly. No case depends
// on an earlier one.
TEST(ChatInputRules, KeysThatSend)
{
    const CSendKeys defaults;
    CSendKeys shiftOnly;
    shiftOnly.m_EnterSends = false;
    shiftOnly.m_ShiftEnterSends = true;
    CSendKeys controlOnly;
    controlOnly.m_EnterSends = false;
    controlOnly.m_CtrlEnterSends = true;
    controlOnly.m_AltSSends = false;
    const struct Case
    {
        const char* Name;
        CSendKeys Keys;
        // The braces hold the code, then Ctrl, Shift and Alt; flags left out are false, so {13} is
        // Enter alone.
        CKeyPress Press;
        bool Sends;
    } kCases[] = {
        {"Enter", defaults, {13}, true},
        {"line feed", defaults, {10}, true},
        {"Shift+Enter breaks the line", defaults, {13, false, true, false}, false},
        {"Ctrl+Enter", defaults, {13, true, false, false}, false},
        {"Alt+Enter", defaults, {13, false, false, true}, false},
        {"Alt+S", defaults, {'s', false, false, true}, true},
        {"Alt+capital S", defaults, {'S', false, false, true}, true},
        {"S alone", defaults, {'s'}, false},
        {"Shift+Enter when it sends", shiftOnly, {13, false, true, false}, true},
        {"Enter when only Shift+Enter sends", shiftOnly, {13}, false},
        {"Ctrl+Shift+Enter when Shift+Enter sends", shiftOnly, {13, true, true, false}, true},
        {"Ctrl+Enter when it sends", controlOnly, {13, true, false, false}, true},
        {"Alt+S switched off", controlOnly, {'s', false, false, true}, false},
    };
    // With Shift+Enter sending, Ctrl held as well makes no difference.
    for (const Case& c : kCases)
        EXPECT_EQ(IsSendKey(c.Keys, c.Press), c.Sends) << c.Name;
}

TEST(ChatInputRules, TextAsItGoes)
{
    const struct Case
    {
        // Both ends lose their whitespace, while "\r" and "\v" inside become "\n" and inner double
        // spaces stay: "\n\t line \r\n" leaves "line".
        const char* Text;
        const char* Cleaned;
    } kCases[] = {
        {"  hello  ", "hello"},
        {"one\rtwo", "one\ntwo"},
        {"one\vtwo", "one\ntwo"},
        {"\n\t line \r\n", "line"},
        {" \r\v\n ", ""},
        {"", ""},
        {"a  b", "a  b"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CleanOutgoingText(c.Text), c.Cleaned) << c.Text;
}

TEST(ChatInputRules, AtSignNames)
{
    // The @ has to come first and be followed by at least one character. A lone "@" gives no name
    // at all, not an empty one.
    EXPECT_EQ(AtSignName("@bob"), std::optional<std::string>("bob"));
    EXPECT_EQ(AtSignName("@b"), std::optional<std::string>("b"));
    EXPECT_EQ(AtSignName("@"), std::nullopt);
    EXPECT_EQ(AtSignName("bob@home"), std::nullopt);
    EXPECT_EQ(AtSignName(""), std::nullopt);
}

} // namespace
