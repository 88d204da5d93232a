/*
 * Checks the table of user-defined macros and the two kinds of text replacement. Editing,
 * renaming, saving and loading work on a table's own entries, as does ExpandMacros.
 * ExpandVariables is called on the class instead and takes its names, address and times from a
 * CMacroVariables value, which lets the tests use a fixed moment and expect exact countdowns. The
 * last tests feed it long texts, to check that every marker is replaced and that the result stays
 * within a size limit without breaking a UTF-8 character.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "core/MacroTable.h"
#include "core/TextConversions.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

// std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. The
// -1 lets mktime work out whether daylight saving time applies on that date.
std::time_t LocalTime(int year, int month, int day, int hour)
{
    std::tm moment {};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_isdst = -1;
    return std::mktime(&moment);
}

class MacroTableTest : public ::testing::Test
{
protected:
    GroupTest::CTempFolder m_Folder;
    wxString m_File = m_Folder.File("settings.ini");
    CPreferenceContext m_Context;
    // Initialised from m_Context, which must stay declared before it.
    CMacroTable m_Table {m_Context};
};

TEST_F(MacroTableTest, AddSetRemoveAndFind)
{
    EXPECT_TRUE(m_Table.Add("brb", "be right back"));
    // A refused Add leaves the existing definition alone, as the Find below confirms.
    EXPECT_FALSE(m_Table.Add("brb", "other")); // name taken
    EXPECT_FALSE(m_Table.Add("", "nameless"));
    EXPECT_TRUE(m_Table.Add("BRB", "case matters"));
    EXPECT_EQ(m_Table.GetCount(), 2u);
    EXPECT_EQ(m_Table.Find("brb")->GetDefinition(), "be right back");

    EXPECT_TRUE(m_Table.Set("brb", "back soon"));
    // An empty definition counts as success although nothing changes; only an unknown name makes
    // Set answer false.
    EXPECT_TRUE(m_Table.Set("brb", "")); // keeps the old definition
    EXPECT_EQ(m_Table.Find("brb")->GetDefinition(), "back soon");
    EXPECT_FALSE(m_Table.Set("nope", "x"));

    EXPECT_TRUE(m_Table.Remove("BRB"));
    EXPECT_FALSE(m_Table.Remove("BRB"));
    EXPECT_EQ(m_Table.Find("BRB"), nullptr);
    m_Table.ResetDefaults();
    EXPECT_EQ(m_Table.GetCount(), 0u);
}

TEST_F(MacroTableTest, RenameKeepsTheMacroObject)
{
    m_Table.Add("old", "text");
    m_Table.Add("taken", "replaced one");
    // The address is kept to show that renaming moves the same object to the new name, so pointers
    // held elsewhere stay valid.
    CMacro* macro = m_Table.Find("old");
    // Taken before the rename, so the macro's new update time can't be earlier. The check uses >=
    // because both may fall within the same second.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));

    EXPECT_FALSE(m_Table.Rename("", "x"));
    EXPECT_FALSE(m_Table.Rename("old", ""));
    EXPECT_FALSE(m_Table.Rename("absent", "x"));
    EXPECT_EQ(m_Table.Find("old"), macro);

    // The target name is in use: its macro is dropped and the renamed one takes its place, which
    // brings the count from 2 to 1.
    EXPECT_TRUE(m_Table.Rename("old", "taken"));
    EXPECT_EQ(m_Table.Find("taken"), macro);
    EXPECT_EQ(m_Table.Find("old"), nullptr);
    EXPECT_EQ(macro->GetName(), "taken");
    EXPECT_EQ(macro->GetDefinition(), "text");
    EXPECT_GE(macro->GetUpdated(), before);
    EXPECT_EQ(m_Table.GetCount(), 1u);

    // Renaming to the same name must not remove the macro as if it were another one in the way.
    EXPECT_TRUE(m_Table.Rename("taken", "taken"));
    EXPECT_EQ(m_Table.Find("taken"), macro);

    CMacro lone("n", "d", 5, 6);
    EXPECT_EQ(lone.GetCreated(), 5);
    EXPECT_EQ(lone.GetUpdated(), 6);
    // Refused changes must leave the update time at 6 as well as the text.
    EXPECT_FALSE(lone.SetName(""));
    EXPECT_FALSE(lone.SetDefinition(""));
    EXPECT_EQ(lone.GetUpdated(), 6);
}

TEST_F(MacroTableTest, SaveRenumbersFrom100AndLoadRestoresEveryText)
{
    auto config = GroupTest::OpenSettings(m_File);
    // Left over from an earlier save with more macros.
    config->Write("Macros/102/Name", "stale");
    config->Write("Macros/102/Definition", "stale");
    m_Table.Add("first", "$HOME is \"home\"");
    m_Table.Add("second", "  leading and trailing blanks  ");
    // The bytes after "gr" are UTF-8 for two non-ASCII letters. Together with the percent signs
    // and the line break they must come back byte for byte.
    m_Table.Add("third", "gr\xc3\xbc\xc3\x9f 50%off% line\nbreak");
    // Removed before saving, so the two macros left must be numbered 100 and 101 without a gap.
    m_Table.Remove("second");
    m_Table.Save(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    config = GroupTest::Reopen(std::move(config), m_File);
    EXPECT_TRUE(config->HasGroup("Macros/100"));
    EXPECT_TRUE(config->HasGroup("Macros/101"));
    // Save has to clear the old group first, or the stale macro 102 would return with the next
    // load.
    EXPECT_FALSE(config->HasGroup("Macros/102"));

    CMacroTable loaded(m_Context);
    loaded.Add("kept", "already there"); // a load adds to the table
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    // Two loaded macros plus the one that was already in the table.
    ASSERT_EQ(loaded.GetCount(), 3u);
    EXPECT_EQ(loaded.Find("first")->GetDefinition(), "$HOME is \"home\"");
    EXPECT_EQ(loaded.Find("third")->GetDefinition(), "gr\xc3\xbc\xc3\x9f 50%off% line\nbreak");
    EXPECT_NE(loaded.Find("kept"), nullptr);
}

TEST_F(MacroTableTest, LoadKeepsTheFirstOfRepeatedNamesAndSkipsNamelessOnes)
{
    auto config = GroupTest::OpenSettings(m_File);
    // Of these four entries two are loaded: the first "dup" wins over the second, 102 has no name
    // and is skipped, and 103 is kept with an empty definition.
    config->Write("Macros/100/Name", "dup");
    config->Write("Macros/100/Definition", "first");
    config->Write("Macros/101/Name", "dup");
    config->Write("Macros/101/Definition", "second");
    config->Write("Macros/102/Definition", "no name");
    config->Write("Macros/103/Name", "no definition");
    m_Table.Load(*config);
    EXPECT_EQ(m_Table.GetCount(), 2u);
    EXPECT_EQ(m_Table.Find("dup")->GetDefinition(), "first");
    EXPECT_EQ(m_Table.Find("no definition")->GetDefinition(), "");

    CMacroTable empty(m_Context);
    auto nothing = GroupTest::OpenSettings(m_Folder.File("empty.ini"));
    empty.Load(*nothing);
    EXPECT_EQ(empty.GetCount(), 0u);
}

TEST_F(MacroTableTest, ExpandMacros)
{
    struct Case
    {
        const char* m_Name;
        std::vector<std::pair<std::string, std::string>> m_Macros;
        std::string m_Text;
        std::string m_Expanded;
    };
    // At each place the longest matching name wins: in "abcab", "abc" gives 2 and the remaining
    // "ab" gives 1. Definitions are expanded in turn, but a macro met again inside its own
    // expansion yields nothing, which ends cycles. So "x" defined as "x y" leaves " y", and with a
    // and b defined as each other nothing is left. Names match inside words too: the "hi" in
    // "this" becomes "hello", giving "thellos".
    const Case kCases[] = {
        {"mutual cycle", {{"a", "b"}, {"b", "a"}}, "a", ""},
        {"inside a word", {{"hi", "hello"}}, "this", "thellos"},
        {"own name in definition", {{"x", "x y"}}, "x", " y"},
        {"longer name first", {{"ab", "1"}, {"abc", "2"}}, "abcab", "21"},
        {"nested", {{"greet", "hello who"}, {"who", "Bob"}}, "greet!", "hello Bob!"},
        {"chain", {{"a", "b"}, {"b", "c"}}, "a", "c"},
        {"every occurrence", {{"brb", "be right back"}}, "brb, brb", "be right back, be right back"},
        {"case matters", {{"brb", "x"}}, "BRB", "BRB"},
        {"no macros", {}, "plain text", "plain text"},
        {"inserted text not searched again", {{"ab", "b"}, {"b", "ab"}}, "ab", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        // A new table for each case, so macros of earlier cases can't take part.
        CMacroTable table(m_Context);
        for (const auto& [name, definition] : c.m_Macros)
            table.Add(name, definition);
        EXPECT_EQ(table.ExpandMacros(c.m_Text), c.m_Expanded);
    }
}

TEST_F(MacroTableTest, ExpandVariables)
{
    CMacroVariables withContact;
    withContact.m_Contact = CMacroVariables::CContactNames {"alice", "Alice A."};
    withContact.m_ExternalIp = "203.0.113.5";
    withContact.m_OwnUserName = "bob";
    withContact.m_Now = LocalTime(2026, 12, 13, 10);
    withContact.m_LoginTime = LocalTime(2026, 12, 13, 8);
    // The same values without a contact, so a different result can only come from the missing
    // contact.
    CMacroVariables noContact = withContact;
    noContact.m_Contact.reset();

    struct Case
    {
        const char* m_Text;
        bool m_Contact;
        // Allows "/me" to be replaced. It counts only at the very start of the text, so a leading
        // blank or a second "/me" leaves it as typed.
        bool m_Me;
        // Allows countdowns when there is no contact. With a contact they are replaced even if
        // this is false.
        bool m_Countdown;
        const char* m_Expanded;
    };
    // Countdowns compare calendar days with 13 December 2026: the 14th gives "1 day", the 1st "-12
    // days", and only 1 and -1 use the singular. The ten characters after "%cd:" are taken as the
    // date. If fewer follow, the marker stays; if they form no real date, such as 30 February, the
    // result is "unknown days". In "%cd:2026/1 %cd:2026/12/14" the ten are "2026/1 %cd", which
    // leaves ":2026/12/14" behind.
    const Case kCases[] = {
        {"%na is %al", true, false, false, "alice is Alice A."},
        {"%na is %al", false, false, false, "%na is %al"},
        {"at %ip", false, false, false, "at 203.0.113.5"},
        {"/me waves", false, true, false, "bob waves"},
        {"/me waves", false, false, false, "/me waves"},
        {" /me waves", false, true, false, " /me waves"},
        {"/me /me", false, true, false, "bob /me"},
        {"%cd:2026/12/14", false, false, true, "1 day"},
        {"%cd:2026/12/20", false, false, true, "7 days"},
        {"%cd:2026/12/13", false, false, true, "0 days"},
        {"%cd:2026/12/12", false, false, true, "-1 day"},
        {"%cd:2026/12/01", false, false, true, "-12 days"},
        {"%cd:abcdefghij", false, false, true, "unknown days"},
        {"%cd:2026/02/30", false, false, true, "unknown days"},
        {"%cd:2026-12-14", false, false, true, "1 day"},
        {"%cd:2027/12/13", false, false, true, "365 days"},
        {"in %cd:2026/12/14", true, false, false, "in 1 day"},
        {"in %cd:2026/12/14", false, false, false, "in %cd:2026/12/14"},
        {"ends %cd:", false, false, true, "ends %cd:"},
        {"%cd:2026/12", false, false, true, "%cd:2026/12"},
        {"%cd:2026/12/14 %cd:2026/12", false, false, true, "1 day %cd:2026/12"},
        // Ten characters follow, so they are taken as the date even though they run into the next one.
        {"%cd:2026/1 %cd:2026/12/14", false, false, true, "unknown days:2026/12/14"},
        {"%cd:2026/12/14 and %cd:2026/12/20", false, false, true, "1 day and 7 days"},
        {"%cd:2026/12/14 or %cd:2026/12/14", false, false, true, "1 day or 1 day"},
        {"nothing here", true, true, true, "nothing here"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Text);
        EXPECT_EQ(CMacroTable::ExpandVariables(c.m_Text, c.m_Contact ? withContact : noContact, c.m_Me,
                                               c.m_Countdown),
                  c.m_Expanded);
    }

    // The layout of dates may differ between systems, so only the year and the day are looked for.
    const std::string date = CMacroTable::ExpandVariables("%da", noContact, false, false);
    EXPECT_NE(date.find("2026"), std::string::npos) << date;
    EXPECT_NE(date.find("13"), std::string::npos) << date;
    const std::string login = CMacroTable::ExpandVariables("%lt", noContact, false, false);
    EXPECT_NE(login.find("2026"), std::string::npos) << login;
    // For the time it is enough that the marker is gone.
    EXPECT_EQ(CMacroTable::ExpandVariables("%ti", noContact, false, false).find("%ti"), std::string::npos);
}

TEST_F(MacroTableTest, EveryDateOfALongTextIsCountedAndEveryNameReplaced)
{
    CMacroVariables variables;
    variables.m_Contact = CMacroVariables::CContactNames {"alice", "Alice A."};
    variables.m_Now = LocalTime(2026, 12, 13, 10);
    // A text as a peer might send: a year of different dates, each twice, between names.
    std::string text;
    std::string expected;
    // mktime turns day numbers beyond January into the right month, so 1 + 31 becomes 1 February.
    // Noon keeps a shift of one hour from moving the date to a neighbouring day.
    for (int day = 0; day < 365; ++day) {
        std::tm date {};
        date.tm_year = 2027 - 1900;
        date.tm_mon = 0;
        date.tm_mday = 1 + day;
        date.tm_hour = 12;
        std::mktime(&date);
        char marker[32];
        // The doubled percent sign puts a literal "%cd:" in front of the formatted date.
        std::strftime(marker, sizeof marker, "%%cd:%Y/%m/%d", &date);
        // From 13 December 2026 to 1 January 2027 is 19 days, and each step adds one. The numbers
        // run from 19 to 383, so the singular form is not needed.
        const std::string days = std::to_string(19 + day) + " days";
        text += std::string(marker) + " %na " + marker + ";";
        expected += days + " alice " + days + ";";
    }
    // Both flags are false: the contact alone must make the countdowns work.
    EXPECT_EQ(CMacroTable::ExpandVariables(text, variables, false, false), expected);
}

TEST_F(MacroTableTest, APeersTextGrowsNoFurtherThanTheLimit)
{
    CMacroVariables variables;
    // An alias of 100 characters replaces a marker of three, so text made of "%al" grows about 33
    // times.
    variables.m_Contact = CMacroVariables::CContactNames {"alice", std::string(100, 'A')};
    variables.m_Now = LocalTime(2026, 12, 13, 10);
    variables.m_LoginTime = LocalTime(2026, 12, 13, 8);
    constexpr std::size_t kLimit = 8388608; // the largest message a peer may send
    std::string oneMegabyte;
    while (oneMegabyte.size() < 1048576)
        oneMegabyte += "%lt";
    struct Case
    {
        const char* m_Name;
        std::string m_Text;
        std::size_t m_Limit;
        bool m_Cut;
    };
    // The limit counts bytes of the result. In the last case "%na" becomes "alice", exactly five
    // bytes, which must pass without a cut marker.
    const Case kCases[] = {
        // 1 MB of "%lt" would become some 11 MB; of "%al" 33 MB; of countdowns 2.5 MB.
        {"login times", oneMegabyte, kLimit, true},
        {"aliases everywhere", [] { std::string t; while (t.size() < 1048576) t += "%al"; return t; }(), kLimit, true},
        {"countdowns under a small limit",
         [] { std::string t; while (t.size() < 100000) t += "%cd:2026/12/14"; return t; }(), 1000, true},
        {"short text", "%na waves", kLimit, false},
        {"a limit met exactly", "%na", 5, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        const std::string expanded = CMacroTable::ExpandVariables(c.m_Text, variables, false, false, c.m_Limit);
        // The limit includes the cut marker, not just the text in front of it.
        EXPECT_LE(expanded.size(), c.m_Limit);
        const std::string marker = kCutMarker;
        // The size is compared first because the unsigned subtraction would wrap around for a
        // result shorter than the marker.
        const bool cut = expanded.size() >= marker.size() &&
                         expanded.compare(expanded.size() - marker.size(), marker.size(), marker) == 0;
        EXPECT_EQ(cut, c.m_Cut);
        if (!c.m_Cut) {
            // A text that fits must come out the same as without a limit given.
            EXPECT_EQ(expanded, CMacroTable::ExpandVariables(c.m_Text, variables, false, false));
        }
        EXPECT_TRUE(IsValidUtf8(expanded));
    }
    // A cut never splits a character.
    const std::string accented = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    // The doubled string is 20 characters of two bytes, 40 bytes in all, so every limit below 40
    // forces a cut. Going up one byte at a time covers odd and even limits, so some fall in the
    // middle of a character. The loop starts at the marker's own length, the least that can hold
    // it.
    for (std::size_t limit = std::string(kCutMarker).size(); limit < 40; ++limit)
        EXPECT_TRUE(IsValidUtf8(CutWithMarker(accented + accented, limit))) << limit;
}

} // namespace
