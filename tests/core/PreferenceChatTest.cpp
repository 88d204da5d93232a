/*
 * Checks the chat settings: their defaults, their round trip through a wxConfigBase, and the rules
 * that tie one setting to another or limit its values. A CPreferenceContext tells the settings
 * object whether a tray icon is available, and the fixture supplies it with temporary settings for
 * each test. Some tests plant raw text before Load, others set fields directly and look at the
 * getters or at what Save wrote.
 */
#include "core/ChatPreferences.h"
#include "PreferenceTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

using PreferenceTest::CTempSettings;

namespace {

class ChatPreferencesTest : public ::testing::Test
{
protected:
    void Store(const wxString& key, const wxString& value)
    {
        m_Settings.Get().Write("/Chat Preferences/" + key, value);
    }

    CPreferenceContext m_Context;
    CTempSettings m_Settings;
};

TEST_F(ChatPreferencesTest, EmptyStoreGivesDefaults)
{
    CChatPreferences chat(m_Context);
    // Roll and Tray are switched on before Load because their missing keys leave the value in
    // memory alone. The checks below would fail if Load reset them first.
    chat.m_Roll = true;
    chat.m_Tray = true;
    EXPECT_TRUE(chat.Load(m_Settings.Get()));
    EXPECT_EQ(chat.GetPWProtect(), 1);
    EXPECT_TRUE(chat.IsTimestampEnabled());
    EXPECT_EQ(chat.GetTimestamp(), "[%h:%M %A] %C");
    EXPECT_FALSE(chat.IsLoadRecent());
    EXPECT_TRUE(chat.IsLoadRecentGray());
    EXPECT_TRUE(chat.IsGrouped());
    EXPECT_TRUE(chat.IsSendStatus());
    EXPECT_TRUE(chat.IsSendType());
    EXPECT_FALSE(chat.IsSendStatusEvenAway());
    EXPECT_TRUE(chat.IsShowStatusBar());
    EXPECT_FALSE(chat.IsAutoCopy());
    EXPECT_FALSE(chat.IsStealFocus());
    EXPECT_TRUE(chat.IsTray()); // a missing key keeps the value in memory
    EXPECT_TRUE(chat.IsLeftAlign());
    EXPECT_TRUE(chat.IsShowSend());
    EXPECT_TRUE(chat.IsShowToolbar());
    EXPECT_FALSE(chat.IsWhiteboardOpenAuto());
    EXPECT_TRUE(chat.IsRoll());
    // An empty path is the root. Load has to return there, since callers share the config object.
    EXPECT_EQ(m_Settings.Get().GetPath(), "");
}

// A new object starts with Roll off. ResetDefaults restores Grouped but must not touch Roll, so
// resetting the chat options doesn't undo it.
TEST_F(ChatPreferencesTest, ResetLeavesRollAlone)
{
    CChatPreferences chat(m_Context);
    EXPECT_FALSE(chat.IsRoll());
    chat.SetRoll(true);
    chat.m_Grouped = false;
    chat.ResetDefaults();
    EXPECT_TRUE(chat.IsRoll());
    EXPECT_TRUE(chat.IsGrouped());
}

TEST_F(ChatPreferencesTest, RoundTripKeepsEveryKey)
{
    CChatPreferences saved(m_Context);
    saved.m_PWProtect = 2;
    saved.m_TimestampEnabled = false;
    // Holds environment references in both the $NAME and the %NAME% form next to format codes. If
    // the config expanded them, the format would change on its way through the store.
    saved.m_Timestamp = "%Y $HOME %PATH% %C";
    saved.m_LoadRecent = true;
    saved.m_LoadRecentGray = false;
    saved.m_Grouped = false;
    saved.m_SendStatus = false;
    saved.m_SendType = false;
    saved.m_SendStatusEvenAway = true;
    saved.m_ShowStatusBar = false;
    saved.m_AutoCopy = true;
    // Left off, because loading it as on would switch Tray off and the stored Tray value could no
    // longer be checked.
    saved.m_StealFocus = false;
    saved.m_Tray = true;
    saved.m_LeftAlign = false;
    saved.m_ShowSend = false;
    saved.m_ShowToolbar = false;
    saved.m_WhiteboardOpenAuto = true;
    saved.m_Roll = true;
    EXPECT_TRUE(saved.Save(m_Settings.Get()));
    EXPECT_EQ(m_Settings.Get().GetPath(), "");
    m_Settings.Reopen();

    CChatPreferences loaded(m_Context);
    loaded.Load(m_Settings.Get());
    EXPECT_EQ(loaded.GetPWProtect(), 2);
    EXPECT_FALSE(loaded.IsTimestampEnabled());
    EXPECT_EQ(loaded.GetTimestamp(), saved.m_Timestamp);
    EXPECT_TRUE(loaded.IsLoadRecent());
    EXPECT_FALSE(loaded.IsLoadRecentGray());
    EXPECT_FALSE(loaded.IsGrouped());
    EXPECT_FALSE(loaded.IsSendStatus());
    EXPECT_FALSE(loaded.IsSendType());
    EXPECT_TRUE(loaded.IsSendStatusEvenAway());
    EXPECT_FALSE(loaded.IsShowStatusBar());
    EXPECT_TRUE(loaded.IsAutoCopy());
    EXPECT_FALSE(loaded.IsStealFocus());
    EXPECT_TRUE(loaded.IsTray());
    EXPECT_FALSE(loaded.IsLeftAlign());
    EXPECT_FALSE(loaded.IsShowSend());
    EXPECT_FALSE(loaded.IsShowToolbar());
    EXPECT_TRUE(loaded.IsWhiteboardOpenAuto());
    EXPECT_TRUE(loaded.IsRoll());
    // One entry for each field set above, so a field added to Save changes this count.
    EXPECT_EQ(m_Settings.Get().GetNumberOfEntries(true), 18u);
}

// Here a number out of range is not moved to the nearest limit: 3 becomes 1, not 2, and -1 becomes
// 1, not 0. Text and a number too large to convert end up at 1 as well.
TEST_F(ChatPreferencesTest, PasswordProtectionOutsideRangeLoadsAsAsk)
{
    struct Case
    {
        const char* m_Stored;
        int m_Expected;
    };
    const Case kCases[] = {{"0", 0}, {"2", 2}, {"3", 1}, {"-1", 1}, {"abc", 1}, {"99999999999999999999", 1}};
    for (const Case& c : kCases) {
        Store("PWProtect", c.m_Stored);
        CChatPreferences chat(m_Context);
        chat.Load(m_Settings.Get());
        EXPECT_EQ(chat.GetPWProtect(), c.m_Expected) << c.m_Stored;
    }
}

// Unlike Load, the setter ignores a value outside 0 to 2 and keeps the previous one: after 2, the
// calls with 3 and -1 still leave 2.
TEST_F(ChatPreferencesTest, SetPasswordProtectionTakesOnlyKnownValues)
{
    CChatPreferences chat(m_Context);
    chat.SetPWProtect(2);
    chat.SetPWProtect(3);
    chat.SetPWProtect(-1);
    EXPECT_EQ(chat.GetPWProtect(), 2);
    chat.SetPWProtect(0);
    EXPECT_EQ(chat.GetPWProtect(), 0);
}

// The two settings exclude each other, and when both are stored as on, StealFocus wins.
TEST_F(ChatPreferencesTest, StealFocusSwitchesTrayOff)
{
    Store("StealFocus", "1");
    Store("Tray", "1");
    CChatPreferences chat(m_Context);
    chat.Load(m_Settings.Get());
    EXPECT_TRUE(chat.IsStealFocus());
    EXPECT_FALSE(chat.IsTray());
}

TEST_F(ChatPreferencesTest, TrayIsNotReadWithoutTrayIcon)
{
    Store("Tray", "1");
    m_Context.m_TrayIconEnabled = false;
    CChatPreferences chat(m_Context);
    chat.Load(m_Settings.Get());
    EXPECT_FALSE(chat.IsTray());
    chat.Save(m_Settings.Get());
    // The default of true matters: reading false proves that Save wrote the key, replacing the
    // stored "1" with the value in memory.
    EXPECT_FALSE(m_Settings.Get().ReadBool("/Chat Preferences/Tray", true));
}

// 14:05 in the default format gives "[02:05 pm]", and %C is replaced by the second argument, 3.
// The final space is not in the format; it is added to separate the stamp from the text after it.
// With timestamps off there is no space either.
TEST_F(ChatPreferencesTest, TimestampFollowsEnableSwitch)
{
    CChatPreferences chat(m_Context);
    const wxDateTime moment(27, wxDateTime::Oct, 2009, 14, 5, 9);
    EXPECT_EQ(chat.FormatTimestamp(moment, 3), "[02:05 pm] 3 ");
    chat.m_TimestampEnabled = false;
    EXPECT_EQ(chat.FormatTimestamp(moment, 3), "");
}

TEST_F(ChatPreferencesTest, TextAlignment)
{
    CChatPreferences chat(m_Context);
    // Left alignment is 0 because wxWidgets has no separate bit for it; only right alignment sets
    // a flag.
    EXPECT_EQ(chat.GetTextAlignment(), 0);
    chat.m_LeftAlign = false;
    EXPECT_EQ(chat.GetTextAlignment(), wxALIGN_RIGHT);
}

} // namespace
