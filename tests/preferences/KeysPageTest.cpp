// "Keys" with its real controls: every state of the group survives being shown and stored again,
// the last way of sending a message cannot be turned off (the error box answered), and the
// defaults.
#include "tests/preferences/ConversationPagesFixture.h"

namespace {

class KeysPageTest : public ConversationPagesFixture
{
protected:
    static constexpr char kInvalid[] = "Error: Invalid Key Combination";
    static constexpr char kInvalidText[] =
        "At least one enter combination (or Alt-S) must be selected to send a message";
};

TEST_F(KeysPageTest, EveryStateOfTheGroupIsStoredAgainUnchanged)
{
    struct Case
    {
        const char* m_Name;
        std::function<void(CKeysPreferences&)> m_Change;
    };
    std::vector<Case> cases = {
        {"defaults", [](CKeysPreferences&) {}},
        {"Enter inserts a newline", [](CKeysPreferences& k) { k.m_EnterSends = false; }},
        {"Shift Enter sends", [](CKeysPreferences& k) { k.m_ShiftEnterSends = true; }},
        {"Ctrl Enter sends", [](CKeysPreferences& k) { k.m_CtrlEnterSends = true; }},
        {"no Alt-S", [](CKeysPreferences& k) { k.m_AltSSends = false; }},
        // Stored so (an imported file), not reachable on the page: shown and stored as it is.
        {"nothing sends", [](CKeysPreferences& k) { k.m_EnterSends = k.m_AltSSends = false; }},
        {"Escape does not close the window", [](CKeysPreferences& k) { k.m_EscapeCloses = false; }},
    };
    for (int value = 0; value <= 2; ++value) {
        cases.push_back({"navigation", [value](CKeysPreferences& k) {
                             k.m_TabDoes = value;
                             k.m_CtrlTabDoes = (value + 1) % 3;
                             k.m_EscapeDoes = (value + 2) % 3;
                             k.m_DeleteDoes = value;
                         }});
    }
    CClientCore& alice = MakeAccount("alice", 7);
    CKeysPreferences& keys = alice.GetPreferences().m_Keys;
    for (const Case& test : cases) {
        keys.ResetDefaults();
        test.m_Change(keys);
        const std::string before = Stored(keys);
        OpenAndLeave(alice, "Keys");
        EXPECT_EQ(Stored(keys), before) << test.m_Name;
    }
    EXPECT_TRUE(m_Errors.empty());

    // A value beyond the choices shows as "Nothing" and is stored as that.
    keys.m_TabDoes = 7;
    CPreferencesDlg* dialog = OpenAt(alice, "Keys");
    EXPECT_TRUE(Selected(dialog, ID_KEYS_PAGE_TAB_NOTHING));
    Leave(dialog);
    EXPECT_EQ(keys.m_TabDoes, CKeysPreferences::TabNothing);
}

TEST_F(KeysPageTest, TheLastWayOfSendingCannotBeTurnedOff)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CPreferencesDlg* dialog = OpenAt(alice, "Keys");
    // Defaults: Enter and Alt-S send. Enter may stop, Alt-S then is the last way.
    Choose(Page(dialog), ID_KEYS_PAGE_ENTER_NEWLINE);
    EXPECT_TRUE(m_Errors.empty());
    Toggle(Page(dialog), ID_KEYS_PAGE_ALT_S_SENDS);
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].Caption, kInvalid);
    EXPECT_EQ(m_Errors[0].Text, kInvalidText);
    EXPECT_TRUE(Checked(dialog, ID_KEYS_PAGE_ALT_S_SENDS));
    EXPECT_TRUE(Selected(dialog, ID_KEYS_PAGE_ENTER_NEWLINE));

    // Only Ctrl Enter sends: turning it off is undone on its own row.
    Choose(Page(dialog), ID_KEYS_PAGE_CTRL_ENTER_SENDS);
    Toggle(Page(dialog), ID_KEYS_PAGE_ALT_S_SENDS);
    EXPECT_EQ(m_Errors.size(), 1u);
    Choose(Page(dialog), ID_KEYS_PAGE_CTRL_ENTER_NEWLINE);
    ASSERT_EQ(m_Errors.size(), 2u);
    EXPECT_EQ(m_Errors[1].Caption, kInvalid);
    EXPECT_TRUE(Selected(dialog, ID_KEYS_PAGE_CTRL_ENTER_SENDS));
    EXPECT_FALSE(Selected(dialog, ID_KEYS_PAGE_CTRL_ENTER_NEWLINE));

    // Navigation keys never ask.
    Choose(Page(dialog), ID_KEYS_PAGE_ESCAPE_NOTHING);
    Choose(Page(dialog), ID_KEYS_PAGE_BACKTICK_UP);
    EXPECT_EQ(m_Errors.size(), 2u);
    Leave(dialog);
    const CKeysPreferences& keys = alice.GetPreferences().m_Keys;
    EXPECT_FALSE(keys.m_EnterSends);
    EXPECT_FALSE(keys.m_ShiftEnterSends);
    EXPECT_TRUE(keys.m_CtrlEnterSends);
    EXPECT_FALSE(keys.m_AltSSends);
    EXPECT_EQ(keys.m_EscapeDoes, CKeysPreferences::CloseNothing);
    EXPECT_EQ(keys.m_CtrlTabDoes, CKeysPreferences::TabPrevious);
}

TEST_F(KeysPageTest, RestoreDefaultsShowsTheDefaults)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CKeysPreferences& keys = alice.GetPreferences().m_Keys;
    keys.m_EnterSends = false;
    keys.m_ShiftEnterSends = keys.m_CtrlEnterSends = true;
    keys.m_AltSSends = false;
    keys.m_TabDoes = keys.m_CtrlTabDoes = keys.m_EscapeDoes = keys.m_DeleteDoes = 1;
    CPreferencesDlg* dialog = OpenAt(alice, "Keys");
    m_Answers = {true};
    Click(dialog, ID_PREFERENCES_RESTORE_DEFAULTS);
    for (int id :
         {ID_KEYS_PAGE_ENTER_SENDS, ID_KEYS_PAGE_SHIFT_ENTER_NEWLINE, ID_KEYS_PAGE_CTRL_ENTER_NEWLINE,
          ID_KEYS_PAGE_TAB_UP, ID_KEYS_PAGE_BACKTICK_DOWN, ID_KEYS_PAGE_ESCAPE_CLOSE, ID_KEYS_PAGE_DELETE_NOTHING})
        EXPECT_TRUE(Selected(dialog, id)) << id;
    EXPECT_TRUE(Checked(dialog, ID_KEYS_PAGE_ALT_S_SENDS));
    Leave(dialog);
    EXPECT_EQ(Stored(keys), Stored(CKeysPreferences(m_Context)));
}

} // namespace
