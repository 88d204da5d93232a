// The rules behind the away message editor and the directory windows, without windows: when the
// editor's box and button are enabled and what its button leads to; the directory viewer's ten
// lines and the editor's length limits.
#include "contacts/AwayMessageRules.h"
#include "contacts/DirectoryInfoRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both texts go through TrimAwayText first, so a case's length is what remains after trimming.
// Flags not set here keep the defaults of CAwayEditorFacts, and a case changes only those it is
// about.
CAwayEditorFacts Facts(const std::string& message, const std::string& title = std::string())
{
    CAwayEditorFacts facts;
    facts.m_Message = TrimAwayText(message);
    facts.m_Title = TrimAwayText(title);
    return facts;
}

} // namespace

TEST(AwayMessageRules, StoreBoxAndButton)
{
    struct Case
    {
        const char* Name;
        CAwayEditorFacts Facts;
        bool Store;
        bool Set;
    };
    // Exactly at the limit for storing: 900 characters keep the box enabled, while one more
    // disables the box but leaves the button enabled.
    const std::string nine100(900, 'a');
    // The named facts build on each other by copying: editing takes the saved title from taken,
    // and saveTaken takes mode and title from saveTitled. A change to a base therefore also
    // changes the cases copied from it.
    CAwayEditorFacts taken = Facts("x", "Lunch");
    taken.m_TitleSaved = true;
    CAwayEditorFacts editing = taken;
    // The only difference from taken, and it turns the button from disabled to enabled: a title
    // already saved blocks the button only while the title can be edited.
    editing.m_TitleEnabled = false;
    CAwayEditorFacts detached = Facts("x");
    detached.m_Detached = true;
    CAwayEditorFacts saveNoTitle = Facts("x");
    // In save mode the box is disabled in all three cases, and the button needs a title that is
    // not saved yet.
    saveNoTitle.m_SaveMode = true;
    CAwayEditorFacts saveTitled = Facts("x", "Lunch");
    saveTitled.m_SaveMode = true;
    CAwayEditorFacts saveTaken = saveTitled;
    saveTaken.m_TitleSaved = true;
    const Case kCases[] = {
        {"a message", Facts("Out"), true, true},
        {"no message", Facts(""), false, false},
        {"white space only", Facts(" \t\n "), false, false},
        {"900 characters", Facts(nine100), true, true},
        {"901 characters", Facts(nine100 + "b"), false, true},
        {"900 characters and blanks around", Facts("  " + nine100 + "\n"), true, true},
        {"900 two-byte characters", Facts([] {
             std::string text;
             // Each pass appends one character of two UTF-8 bytes, giving 900 characters in 1800
             // bytes. The case fails if the limit is counted in bytes.
             for (int i = 0; i < 900; ++i)
                 text += "\xC3\xA9";
             return text;
         }()),
         true, true},
        {"a saved title", taken, true, false},
        {"a saved title that stays (editing)", editing, true, true},
        {"detached", detached, false, true},
        {"save mode without a title", saveNoTitle, false, false},
        {"save mode with a title", saveTitled, false, true},
        {"save mode with a saved title", saveTaken, false, false},
    };
    for (const Case& c : kCases) {
        // The rows share the same expectations, so the trace is what tells which row failed.
        SCOPED_TRACE(c.Name);
        const CAwayEditorControls controls = EvaluateAwayEditor(c.Facts);
        EXPECT_EQ(controls.m_StoreEnabled, c.Store);
        EXPECT_EQ(controls.m_SetEnabled, c.Set);
    }
}

TEST(AwayMessageRules, WhatTheButtonLeadsTo)
{
    struct Case
    {
        const char* Name;
        // Box and button states are passed beside the facts, so a row can pair a checked box with
        // a message that has since grown to 901 characters.
        CAwayEditorFacts Facts;
        bool Checked;
        bool Enabled;
        EAwaySetOutcome Outcome;
    };
    CAwayEditorFacts detached = Facts("Out");
    // Used twice: with the box checked the outcome is DetachedError, unchecked it is Proceed, so
    // being detached stops only storing.
    detached.m_Detached = true;
    const Case kCases[] = {
        {"plain", Facts("Out"), false, true, EAwaySetOutcome::Proceed},
        {"stored", Facts("Out"), true, true, EAwaySetOutcome::Proceed},
        {"button disabled", Facts("Out"), true, false, EAwaySetOutcome::Ignored},
        {"detached and checked", detached, true, true, EAwaySetOutcome::DetachedError},
        {"detached, not checked", detached, false, true, EAwaySetOutcome::Proceed},
        {"grown past 900 while checked", Facts(std::string(901, 'a')), true, true, EAwaySetOutcome::TooLongError},
        {"past 900 with blanks around, checked", Facts(" " + std::string(900, 'a') + "\n"), true, true,
         EAwaySetOutcome::Proceed},
        {"past 900, not checked", Facts(std::string(901, 'a')), false, true, EAwaySetOutcome::Proceed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecideAwaySet(c.Facts, c.Checked, c.Enabled), c.Outcome);
    }
}

TEST(DirectoryInfoRules, TenLinesOfContactInformation)
{
    using R = DirectoryInfoRecord;
    struct Case
    {
        const char* Name;
        const char* City;
        const char* State;
        const char* Zip;
        const char* Place;
    };
    // The place line has no blanks at its ends, but an empty state between city and zip leaves
    // both separators, hence the two spaces in the last row.
    const Case kCases[] = {
        {"all three", "Springfield", "IL", "62701", "Springfield IL 62701"},
        {"none", "", "", "", ""},
        {"only the zip", "", "", "62701", "62701"},
        {"only the city", "Springfield", "", "", "Springfield"},
        {"city and zip", "Springfield", "", "62701", "Springfield  62701"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        DirectoryInfoRecord record;
        record.m_Fields[R::Name] = "Bob Carver";
        record.m_Fields[R::Email] = "bob@example.org";
        record.m_Fields[R::City] = c.City;
        record.m_Fields[R::State] = c.State;
        record.m_Fields[R::Zip] = c.Zip;
        record.m_Fields[R::Phone2] = "555";
        record.m_Fields[R::Department] = "Wood";
        // Filled in although the expected text lacks it, so the comparison fails if interests ever
        // get a line.
        record.m_Fields[R::Interests] = "not a line";
        // Nine line breaks make ten lines: name on 1, e-mail on 3, place on 6, phone on 9,
        // department on 10. Fields left unset keep their empty line, and so does an empty place.
        EXPECT_EQ(FormatContactInformation(record),
                  std::string("Bob Carver\n\nbob@example.org\n\n\n") + c.Place + "\n\n\n555\nWood");
    }
}

TEST(DirectoryInfoRules, LengthLimitsAndTheirWording)
{
    struct Case
    {
        const char* Name;
        std::size_t Anything;
        std::size_t Interests;
        // Changes the wording only, Interests or Expertise; 251 is refused either way.
        bool PrivateNetwork;
        const char* Caption; // null: accepted
    };
    const Case kCases[] = {
        {"both at their limit", 750, 250, false, nullptr},
        {"free text one over", 751, 0, false, "Error: \"Anything\" Too Long"},
        {"interests one over", 0, 251, false, "Error: Interests Too Long"},
        {"expertise one over", 0, 251, true, "Error: Expertise Too Long"},
        {"both over: the free text first", 751, 251, true, "Error: \"Anything\" Too Long"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::optional<CDirectoryLengthError> error =
            FindDirectoryLengthError(c.Anything, c.Interests, c.PrivateNetwork);
        // Ends the test on a mismatch, so a null Caption never reaches the comparison below.
        ASSERT_EQ(error.has_value(), c.Caption != nullptr);
        if (error) {
            EXPECT_EQ(error->m_Caption, c.Caption);
        }
    }
    // A length of 251 is over the limit, so the result holds an error and can be dereferenced
    // directly. Keep this value above the limit if the limit changes.
    EXPECT_NE(FindDirectoryLengthError(0, 251, true)->m_Text.find("expertise most critical"), std::string::npos);
    EXPECT_NE(FindDirectoryLengthError(0, 251, false)->m_Text.find("interests most important"), std::string::npos);
}
