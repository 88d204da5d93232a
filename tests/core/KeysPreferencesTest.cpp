/*
 * Checks that the key, contact list and status profile preferences survive being written to a
 * settings file and read back. A round trip uses separate objects: one loads from empty settings
 * to show the defaults, one saves changed values, and one loads after the settings were reopened,
 * so what it holds must have come from storage. Other tests write unusable key choices directly
 * into the settings, or call the function that picks the next conversation. The fixture gives each
 * test its own temporary folder and preference context.
 */
#include <gtest/gtest.h>

#include "core/ContactListClientPreferences.h"
#include "core/KeysPreferences.h"
#include "core/StatusProfilePreferences.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

class SmallGroupsTest : public ::testing::Test
{
protected:
    GroupTest::CTempFolder m_Folder;
    // Built from m_Folder, which must therefore stay declared before it.
    wxString m_File = m_Folder.File("settings.ini");
    CPreferenceContext m_Context;
};

TEST_F(SmallGroupsTest, KeysDefaultsAndRoundTrip)
{
    auto config = GroupTest::OpenSettings(m_File);
    CKeysPreferences fresh(m_Context);
    // Nothing has been stored yet, so this load has to produce the defaults.
    fresh.Load(*config);
    EXPECT_TRUE(fresh.IsEnterSends());
    EXPECT_FALSE(fresh.IsShiftEnterSends());
    EXPECT_FALSE(fresh.IsCtrlEnterSends());
    EXPECT_TRUE(fresh.IsAltSSends());
    EXPECT_EQ(fresh.GetTabDoes(), 0);
    EXPECT_EQ(fresh.GetCtrlTabDoes(), 1);
    EXPECT_EQ(fresh.GetEscapeDoes(), 0);
    EXPECT_EQ(fresh.GetDeleteDoes(), 2);
    EXPECT_TRUE(fresh.IsEscapeCloses());

    // Every value set here differs from its default. A key missing from Save or Load would come
    // back as the default and fail a check below.
    CKeysPreferences saved(m_Context);
    saved.m_EnterSends = false;
    saved.m_ShiftEnterSends = true;
    saved.m_CtrlEnterSends = true;
    saved.m_AltSSends = false;
    saved.m_TabDoes = 2;
    saved.m_CtrlTabDoes = 0;
    saved.m_EscapeDoes = 1;
    saved.m_DeleteDoes = 1;
    saved.m_EscapeCloses = false;
    saved.Save(*config);
    // Save and Load must leave the current path as they found it, because groups such as "Keys
    // Preferences/" are addressed relative to it.
    EXPECT_EQ(config->GetPath(), "/Preferences");
    // The old settings object is handed over and config takes the reopened one, so the next load
    // can't be answered from the object that did the saving.
    config = GroupTest::Reopen(std::move(config), m_File);
    CKeysPreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    EXPECT_FALSE(loaded.IsEnterSends());
    EXPECT_TRUE(loaded.IsShiftEnterSends());
    EXPECT_TRUE(loaded.IsCtrlEnterSends());
    EXPECT_FALSE(loaded.IsAltSSends());
    EXPECT_EQ(loaded.GetTabDoes(), 2);
    EXPECT_EQ(loaded.GetCtrlTabDoes(), 0);
    EXPECT_EQ(loaded.GetEscapeDoes(), 1);
    EXPECT_EQ(loaded.GetDeleteDoes(), 1);
    EXPECT_FALSE(loaded.IsEscapeCloses());
}

TEST_F(SmallGroupsTest, KeyChoicesOutOfRange)
{
    struct Case
    {
        const char* m_Key;
        const char* m_Stored;
        // A pointer to the getter lets one loop check four different settings.
        int (CKeysPreferences::*m_Get)() const;
        int m_Loaded;
    };
    using K = CKeysPreferences;
    // Out-of-range numbers are treated in two ways. TabDoes and CtrlTabDoes fall back to their
    // defaults, 0 and 1, whether the number is too low or too high. DeleteDoes and EscapeDoes go
    // to the nearest end of 0 to 2: 7 and 9 load as 2, -1 and -9 as 0. Text that is no number
    // gives the default, so "one" loads as 0 for EscapeDoes and an empty value as 2 for
    // DeleteDoes.
    const Case kCases[] = {
        {"TabDoes", "5", &K::GetTabDoes, 0},          {"TabDoes", "-1", &K::GetTabDoes, 0},
        {"CtrlTabDoes", "5", &K::GetCtrlTabDoes, 1},  {"CtrlTabDoes", "-4", &K::GetCtrlTabDoes, 1},
        {"DeleteDoes", "-1", &K::GetDeleteDoes, 0},   {"DeleteDoes", "7", &K::GetDeleteDoes, 2},
        {"EscapeDoes", "9", &K::GetEscapeDoes, 2},    {"EscapeDoes", "-9", &K::GetEscapeDoes, 0},
        {"EscapeDoes", "one", &K::GetEscapeDoes, 0},  {"DeleteDoes", "", &K::GetDeleteDoes, 2},
        {"TabDoes", "4294967296", &K::GetTabDoes, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(wxString(c.m_Key) + "=" + c.m_Stored);
        auto config = GroupTest::OpenSettings(m_File);
        // Written as text, since several cases hold values that a numeric write could not produce.
        // All cases use one file, but each sets its own key before loading and checks only that
        // key.
        config->Write(wxString("Keys Preferences/") + c.m_Key, wxString(c.m_Stored));
        CKeysPreferences keys(m_Context);
        keys.Load(*config);
        EXPECT_EQ((keys.*c.m_Get)(), c.m_Loaded);
    }
}

TEST_F(SmallGroupsTest, MovingThroughConversationsWrapsAround)
{
    struct Case
    {
        int m_Current;
        int m_Count;
        int m_Direction;
        int m_Next;
    };
    // With three conversations, going back from 0 gives 2 and going on from 2 gives 0. A single
    // conversation leads to itself. The answer is -1, no conversation, when there are none or when
    // the direction is TabNothing.
    const Case kCases[] = {
        {0, 3, CKeysPreferences::TabPrevious, 2}, {2, 3, CKeysPreferences::TabNext, 0},
        {1, 3, CKeysPreferences::TabNext, 2},     {1, 3, CKeysPreferences::TabPrevious, 0},
        {0, 1, CKeysPreferences::TabNext, 0},     {0, 0, CKeysPreferences::TabNext, -1},
        {1, 3, CKeysPreferences::TabNothing, -1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CKeysPreferences::NextConversationIndex(c.m_Current, c.m_Count, c.m_Direction), c.m_Next);
}

TEST_F(SmallGroupsTest, ContactListDefaultsAndRoundTripOfEveryKey)
{
    using C = CContactListClientPreferences;
    struct Case
    {
        const char* m_Key;
        bool C::*m_Field;
        bool m_Default;
    };
    const Case kCases[] = {
        {"ShowContactStatusUpdates", &C::m_ShowContactStatusUpdates, true},
        {"DisplayInTaskbar", &C::m_DisplayInTaskbar, true},
        {"DisplayOnLogin", &C::m_DisplayOnLogin, true},
        {"DisplayToolbar", &C::m_DisplayToolbar, true},
        {"DisplaySearch", &C::m_DisplaySearch, false},
        {"AutoAccept", &C::m_AutoAccept, false},
        {"AutoAcceptContactsOnly", &C::m_AutoAcceptContactsOnly, true},
        {"AllowSelfInvite", &C::m_AllowSelfInvite, false},
        {"AllowSelfInviteContactsOnly", &C::m_AllowSelfInviteContactsOnly, true},
        {"ShowLastEvent", &C::m_ShowLastEvent, true},
    };
    auto config = GroupTest::OpenSettings(m_File);
    C fresh(m_Context);
    fresh.Load(*config);
    C saved(m_Context);
    for (const Case& c : kCases) {
        EXPECT_EQ(fresh.*c.m_Field, c.m_Default) << c.m_Key;
        // Saving the opposite of each default makes a forgotten key visible after the reload.
        saved.*c.m_Field = !c.m_Default;
    }
    saved.Save(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    config = GroupTest::Reopen(std::move(config), m_File);
    C loaded(m_Context);
    loaded.Load(*config);
    for (const Case& c : kCases) {
        EXPECT_EQ(loaded.*c.m_Field, !c.m_Default) << c.m_Key;
        // Starts as the value that would be wrong, and Read must also report that the key exists.
        // This pins the key's name in the file, which the load above could not do if Save and Load
        // shared the same misspelling.
        bool stored = c.m_Default;
        EXPECT_TRUE(config->Read(wxString("Contact List Client Preferences/") + c.m_Key, &stored)) << c.m_Key;
        EXPECT_EQ(stored, !c.m_Default) << c.m_Key;
    }
}

TEST_F(SmallGroupsTest, StatusProfileIsStoredAsTyped)
{
    auto config = GroupTest::OpenSettings(m_File);
    CStatusProfilePreferences fresh(m_Context);
    fresh.Load(*config);
    EXPECT_EQ(fresh.GetStatusProfile(), "");

    CStatusProfilePreferences saved(m_Context);
    // Holds what a settings file or a later step might alter: a variable and a macro name that
    // must stay unexpanded, an environment name that wxConfig can expand on reading, percent
    // signs, quotes and a line break.
    const wxString profile = "Back at %ti in $HOME; costs $5 or 50%off% \"quoted\"\nsecond line with brb-macro";
    saved.SetStatusProfile(profile);
    saved.Save(*config);
    config = GroupTest::Reopen(std::move(config), m_File);
    CStatusProfilePreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(loaded.GetStatusProfile(), profile);

    // An emptied profile is written as an empty value, not left out.
    loaded.ResetDefaults();
    EXPECT_EQ(loaded.GetStatusProfile(), "");
    loaded.Save(*config);
    EXPECT_TRUE(config->HasEntry("Status Profile Preferences/StatusProfile"));
    CStatusProfilePreferences again(m_Context);
    // Starting from "old" shows that loading the empty entry replaces an earlier text.
    again.SetStatusProfile("old");
    again.Load(*config);
    EXPECT_EQ(again.GetStatusProfile(), "");
}

} // namespace
