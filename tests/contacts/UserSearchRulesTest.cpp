// The window-free rules of adding and finding users where the windows' tests cannot reach them:
// characters against bytes, temporary contacts, white space.
#include "contacts/AddContactDlgRules.h"
#include "contacts/UserDisplayRows.h"
#include "contacts/UserSearchCriteria.h"
#include "session/ContactList.h"

#include <gtest/gtest.h>

using namespace AddContactRules;

// Calls the rule functions directly on a contact list, search fields and directory records built
// in memory, so no window or server takes part. Accented letters are written as UTF-8 bytes to
// tell a count of characters from a count of bytes. Some rules also change their argument: the
// group name is passed as a variable and looked at again after the judgement.
TEST(AddContactRules, LengthsCountCharactersAndTemporaryContactsAreNotListed)
{
    CContactList list(nullptr);
    ASSERT_TRUE(list.AddGroup("Friends"));
    ASSERT_TRUE(list.AddContact("bob", 10, "Friends", "Bobby", false, 'D', 0, false, 'D', 'D', -1, 0));
    ASSERT_TRUE(list.AddContact("tom", 11, CContactList::HiddenGroupName, "tom", true, 'D', 0, false, 'D', 'D', -1, 0));
    const std::string e = "\xC3\xA9"; // two bytes, one character
    std::string fifteen, sixteen;
    for (int k = 0; k < 15; ++k)
        fifteen += e;
    // Fifteen characters are 30 bytes and sixteen are 32, so a limit counted in bytes could not
    // tell the two cases apart as expected.
    sixteen = fifteen + e;
    struct Case
    {
        std::string name;
        bool addable;
        EUsernameHint hint;
    };
    // Fifteen characters may still be added although the hint already shows; the sixteenth forbids
    // it. "TOM" matches only the temporary contact, which does not count as listed.
    const Case kCases[] = {
        {fifteen, true, EUsernameHint::TooLong},
        {sixteen, false, EUsernameHint::TooLong},
        {"TOM", true, EUsernameHint::None},
        {"bob", false, EUsernameHint::OnList},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CUsernameCheck check = CheckUsername(c.name, list);
        EXPECT_EQ(check.m_CanAdd, c.addable);
        EXPECT_EQ(check.m_Hint, c.hint);
    }
    EXPECT_EQ(CheckUsername("BOB", list).m_Listed->GetAlias(), "Bobby");
    EXPECT_EQ(WithoutBlanks(" b o b "), "bob");

    // The trailing blanks are cut from the variable itself, and "friends" then matches the group
    // "Friends" despite the letter case.
    std::string name = "friends \t\r\n";
    EXPECT_EQ(JudgeNewGroupName(name, list), ENewGroupAnswer::Exists);
    EXPECT_EQ(name, "friends");
    name = " \t";
    EXPECT_EQ(JudgeNewGroupName(name, list), ENewGroupAnswer::Cancelled);
    name = "  Work";
    EXPECT_EQ(JudgeNewGroupName(name, list), ENewGroupAnswer::Add);
    EXPECT_EQ(name, "  Work") << "leading blanks are part of the name";
}

TEST(UserSearchCriteria, OneCharacterOfAnyWidthIsTooLittle)
{
    // One accented letter is two bytes, so a byte count would wrongly let it through.
    UserSearchCriteria::CSearchFields fields;
    fields[UserSearchCriteria::Country] = "\xC3\xA9";
    EXPECT_FALSE(UserSearchCriteria::CanSearch(fields));
    fields[UserSearchCriteria::Country] = "\xC3\xA9\xC3\xA9";
    EXPECT_TRUE(UserSearchCriteria::CanSearch(fields));
}

TEST(UserDisplayRows, EmptyCellsAreEqualAmongThemselvesAndLastInBothDirections)
{
    UserDirectoryRecord never;
    UserDirectoryRecord negative;
    negative.m_LastLogin = -5;
    UserDirectoryRecord once;
    once.m_LastLogin = 1;
    // An unset and a negative login time both count as empty. The signs stay the same in both
    // directions, so descending order must not simply negate the result.
    for (bool ascending : {true, false}) {
        EXPECT_EQ(UserDisplayRows::CompareRows(never, negative, UserDisplayRows::LastLoginColumn, ascending), 0);
        EXPECT_GT(UserDisplayRows::CompareRows(never, once, UserDisplayRows::LastLoginColumn, ascending), 0);
        EXPECT_LT(UserDisplayRows::CompareRows(once, negative, UserDisplayRows::LastLoginColumn, ascending), 0);
    }
    // Letter case folds beyond ASCII.
    UserDirectoryRecord upper;
    // The two names differ only in their second byte, 0x89 against 0xA9, which ASCII folding would
    // leave unequal.
    upper.m_Fields[UserDirectoryRecord::City] = "\xC3\x89vora";
    UserDirectoryRecord lower;
    lower.m_Fields[UserDirectoryRecord::City] = "\xC3\xA9vora";
    EXPECT_EQ(UserDisplayRows::CompareRows(upper, lower, 4, true), 0);
}
