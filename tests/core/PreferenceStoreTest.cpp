/*
 * Runs a CPreferenceStore against a settings file in a temporary folder and checks defaults, the
 * round trip through the file, groups hidden by feature bits and the order of saving. The fixture
 * puts the config's path at /alice, and its helpers Store and Stored reach raw entries below
 * /alice/Preferences, so a test can seed and inspect the file without the store. A typical test
 * seeds entries, calls Load, changes or reads the groups, then calls Save and compares the
 * entries. Load must come before Save, because a store that has not been loaded refuses to write.
 */
#include "core/PreferenceStore.h"
#include "PreferenceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using PreferenceTest::CTempFolder;
using PreferenceTest::CTempSettings;

namespace {

// The lambda keeps its own copy of the bit, so the predicate stays usable after this call returns.
FeatureTest AllButOne(int missing)
{
    return [missing](int bit) { return bit != missing; };
}

FeatureTest AllFeatures()
{
    return [](int) { return true; };
}

// Stands in for the encryption group, which lives above this folder.
class CRecordingGroup : public CPreferenceGroup
{
public:
    // The list belongs to the test and is held by reference, so it has to outlive the store that
    // owns this group.
    explicit CRecordingGroup(std::vector<wxString>& calls) : m_Calls(calls) {}
    wxString GetGroupName() const override { return "Encryption Preferences"; }
    void ResetDefaults() override { m_Calls.push_back("reset"); }
    bool Load(wxConfigBase&) override
    {
        m_Calls.push_back("load");
        return true;
    }
    bool Save(wxConfigBase& config) const override
    {
        // One Save appends two entries, this one and the result of the probe below. HasGroup looks
        // below the config's current path, so the probe succeeds only while that path is at the
        // Preferences group.
        m_Calls.push_back("save");
        // Saved last: every other group is already in the config.
        m_Calls.push_back(config.HasGroup("File Sharing Preferences") ? "after file sharing" : "too early");
        return true;
    }

private:
    std::vector<wxString>& m_Calls;
};

class PreferenceStoreTest : public ::testing::Test
{
protected:
    PreferenceStoreTest()
    {
        // The store is handed only the config, so this path decides whose preferences it reads and
        // writes.
        m_Settings.Get().SetPath("/alice");
    }
    void Store(const wxString& keyPath, const wxString& value)
    {
        m_Settings.Get().Write("/alice/Preferences/" + keyPath, value);
    }
    wxString Stored(const wxString& keyPath)
    {
        // The marker keeps an absent entry apart from one that holds an empty text or 0.
        return m_Settings.Get().Read("/alice/Preferences/" + keyPath, wxString("<missing>"));
    }

    CTempFolder m_Program;
    CPreferenceContext m_Context;
    CTempSettings m_Settings;
};

TEST_F(PreferenceStoreTest, EmptySettingsGiveDefaults)
{
    CPreferenceStore store(m_Context);
    // These members are moved away from the values expected below, which shows that Load itself
    // resets them and not just the constructor.
    store.m_Chat.m_Grouped = false;
    store.m_AwayMessages.Add("Lunch", "x");
    store.m_Macros.Add("hi", "hello");
    store.m_Alerts.m_EnablePopups = false;
    EXPECT_TRUE(store.Load(m_Settings.Get(), AllFeatures()));
    EXPECT_TRUE(store.IsLoaded());
    // Load moves around in the config but must hand it back at the path where it found it.
    EXPECT_EQ(m_Settings.Get().GetPath(), "/alice");
    EXPECT_EQ(store.m_AwayMessages.GetCount(), 0u);
    EXPECT_EQ(store.m_Macros.GetCount(), 0u);
    EXPECT_TRUE(store.m_Chat.IsGrouped());
    EXPECT_TRUE(store.m_Alerts.m_EnablePopups);
    EXPECT_EQ(store.m_Away.GetAwayIdleMinutes(), 10);
    EXPECT_EQ(store.m_Logging.GetChatTimestamp(), "[%N/%D/%y, %h:%M:%S %A]");
}

TEST_F(PreferenceStoreTest, NothingIsWrittenBeforeLoad)
{
    // Grouped defaults to true, so a stored 0 would visibly change if an unloaded store wrote its
    // defaults over it.
    Store("Chat Preferences/Grouped", "0");
    CPreferenceStore store(m_Context);
    EXPECT_FALSE(store.Save(m_Settings.Get(), AllFeatures()));
    EXPECT_EQ(m_Settings.CountEntries(), 1u);
    EXPECT_EQ(Stored("Chat Preferences/Grouped"), "0");

    store.Load(m_Settings.Get(), AllFeatures());
    EXPECT_TRUE(store.Save(m_Settings.Get(), AllFeatures()));
    EXPECT_EQ(Stored("Chat Preferences/Grouped"), "0");
    // A save after loading writes entries for defaults too, so one seeded entry grows to more than
    // a hundred.
    EXPECT_GT(m_Settings.CountEntries(), 100u);
    EXPECT_EQ(m_Settings.Get().GetPath(), "/alice");
}

TEST_F(PreferenceStoreTest, SaveAllLoadAllRoundTrip)
{
    CPreferenceStore saved(m_Context);
    // Loading the still empty file is what allows the Save further down.
    saved.Load(m_Settings.Get(), AllFeatures());
    // The idle message set below names this title. Without the saved message, Load would clear the
    // idle message and switch AwayIdle off.
    saved.m_AwayMessages.Add("Lunch", "At lunch");
    saved.m_Macros.Add("brb", "be right back");
    saved.m_Chat.m_Timestamp = "%H";
    saved.m_Logging.m_LogServerEvents = false;
    saved.m_Away.m_AwayIdle = true;
    saved.m_Away.m_AwayIdleMessage = "Lunch";
    saved.m_Alerts.m_PopupSeconds[ALERT_BUZZ] = 42;
    saved.m_StatusProfile.SetStatusProfile("Profile");
    saved.m_Theme.m_RandomTheme = true;
    saved.m_FileSharing.m_AllowNonContacts = true;
    saved.m_BuddyIcons.SetOnList(2);
    saved.Save(m_Settings.Get(), AllFeatures());
    m_Settings.Reopen(); // Save flushed the file
    // Reopen leaves the new config at the root, so the user's path has to be set again before
    // loading.
    m_Settings.Get().SetPath("/alice");

    CPreferenceStore loaded(m_Context);
    loaded.Load(m_Settings.Get(), AllFeatures());
    ASSERT_NE(loaded.m_AwayMessages.Find("Lunch"), nullptr);
    EXPECT_NE(loaded.m_Macros.Find("brb"), nullptr);
    EXPECT_EQ(loaded.m_Chat.GetTimestamp(), "%H");
    EXPECT_FALSE(loaded.m_Logging.IsLogServerEvents());
    EXPECT_TRUE(loaded.m_Away.IsAwayIdle());
    EXPECT_EQ(loaded.m_Away.GetAwayIdleMessage(), "Lunch");
    EXPECT_EQ(loaded.m_Alerts.GetPopupSeconds(ALERT_BUZZ), 42);
    EXPECT_EQ(loaded.m_StatusProfile.GetStatusProfile(), "Profile");
    EXPECT_TRUE(loaded.m_Theme.IsRandomTheme());
    EXPECT_TRUE(loaded.m_FileSharing.IsAllowNonContacts());
    EXPECT_EQ(loaded.m_BuddyIcons.GetOnList(), 2);
}

// A group behind a feature bit that is off is neither read nor written.
TEST_F(PreferenceStoreTest, FeatureGates)
{
    struct Case
    {
        int m_Bit;
        const char* m_Key;
        // Tells whether the value from the seeded 1 has arrived in memory. It is false for the
        // default.
        std::function<bool(const CPreferenceStore&)> m_Value;
        std::function<void(CPreferenceStore&)> m_Clear;
    };
    // One row for each gated group, with a key whose default differs from 1, so reading and
    // skipping give different results.
    const Case kCases[] = {
        {FEATURE_THEMES, "Theme Preferences/RandomTheme",
            [](const CPreferenceStore& s) { return s.m_Theme.IsRandomTheme(); },
            [](CPreferenceStore& s) { s.m_Theme.m_RandomTheme = false; }},
        {FEATURE_BUDDY_ICONS, "Buddy Icons Preferences/OnList",
            [](const CPreferenceStore& s) { return s.m_BuddyIcons.GetOnList() == 1; },
            [](CPreferenceStore& s) { s.m_BuddyIcons.SetOnList(0); }},
        {FEATURE_FILE_SHARING, "File Sharing Preferences/AllowNonContacts",
            [](const CPreferenceStore& s) { return s.m_FileSharing.IsAllowNonContacts(); },
            [](CPreferenceStore& s) { s.m_FileSharing.m_AllowNonContacts = false; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Key);
        // The cases share one file, and an earlier case's Save may already have written this key,
        // so it is set again here.
        Store(c.m_Key, "1");
        CPreferenceStore store(m_Context);
        store.Load(m_Settings.Get(), AllButOne(c.m_Bit));
        EXPECT_FALSE(c.m_Value(store));
        // Memory now holds the default, so a group written by mistake would replace the 1 in the
        // file.
        store.Save(m_Settings.Get(), AllButOne(c.m_Bit));
        EXPECT_EQ(Stored(c.m_Key), "1");

        // The same store and file with the bit on prove that the gate alone kept the value out.
        store.Load(m_Settings.Get(), AllFeatures());
        EXPECT_TRUE(c.m_Value(store));
        c.m_Clear(store);
        store.Save(m_Settings.Get(), AllFeatures());
        EXPECT_EQ(Stored(c.m_Key), "0");
    }
}

// A FeatureTest without a predicate must count as all features off, so the stored 1 is ignored.
TEST_F(PreferenceStoreTest, EmptyFeatureTestEnablesNothing)
{
    Store("Theme Preferences/RandomTheme", "1");
    CPreferenceStore store(m_Context);
    store.Load(m_Settings.Get(), FeatureTest());
    EXPECT_FALSE(store.m_Theme.IsRandomTheme());
}

TEST_F(PreferenceStoreTest, AlertSoundsOffWithoutFeature)
{
    // The sound files are looked for below the program folder, so it is set and filled before the
    // store is built.
    m_Context.m_ProgramFolder = m_Program.GetPath();
    m_Program.MakeFolder("Sounds");
    m_Program.MakeFile("Sounds/Buzz.wav");
    m_Program.MakeFile("Sounds/Sent.wav");
    Store("Alerts Preferences/MessageSent/PlaySound", "1");
    CPreferenceStore store(m_Context);
    store.Load(m_Settings.Get(), AllFeatures());
    // Buzz has no entry and is on by default, while MessageSent is on through the seeded 1.
    EXPECT_TRUE(store.m_Alerts.IsSoundEnabled(ALERT_BUZZ));
    EXPECT_TRUE(store.m_Alerts.IsSoundEnabled(ALERT_MESSAGE_SENT));

    store.Load(m_Settings.Get(), AllButOne(FEATURE_ALERT_SOUNDS));
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event)
        EXPECT_FALSE(store.m_Alerts.IsSoundEnabled(event)) << AlertEventKey(event);
    EXPECT_TRUE(store.m_Alerts.m_EnableSounds);
    // Unlike a gated group, the alerts are still saved without the sound feature. The events'
    // switched-off state replaces the seeded 1 with 0, while the general EnableSounds stays 1.
    store.Save(m_Settings.Get(), AllButOne(FEATURE_ALERT_SOUNDS));
    EXPECT_EQ(Stored("Alerts Preferences/MessageSent/PlaySound"), "0");
    EXPECT_EQ(Stored("Alerts Preferences/Buzz/PlaySound"), "0");
    EXPECT_EQ(Stored("Alerts Preferences/EnableSounds"), "1");
}

TEST_F(PreferenceStoreTest, IdleMessageNeedsItsSavedMessage)
{
    struct Case
    {
        const char* m_IdleMessage;
        const char* m_SavedTitle; // null: no saved message
        bool m_Kept;
    };
    // The idle message must match a saved title exactly, including case, so "lunch" does not serve
    // "Lunch". An empty idle message is not kept either.
    const Case kCases[] = {
        {"Lunch", "Lunch", true},
        {"Lunch", nullptr, false},
        {"Lunch", "lunch", false},
        {"", nullptr, false},
    };
    for (const Case& c : kCases) {
        // Without this, the message saved by the first case would still be there for the second.
        m_Settings.Get().DeleteAll();
        Store("Away Preferences/AwayIdle", "1");
        Store("Away Preferences/AwayIdleMessage", c.m_IdleMessage);
        if (c.m_SavedTitle)
            Store("Away Messages/100/Title", c.m_SavedTitle);
        CPreferenceStore store(m_Context);
        store.Load(m_Settings.Get(), AllFeatures());
        // A lost message also turns AwayIdle off, although the file says 1.
        EXPECT_EQ(store.m_Away.IsAwayIdle(), c.m_Kept) << c.m_IdleMessage;
        EXPECT_EQ(store.m_Away.GetAwayIdleMessage(), c.m_Kept ? wxString(c.m_IdleMessage) : wxString());
    }
}

TEST_F(PreferenceStoreTest, LoadDiscardsChangesInMemory)
{
    // SendType has an entry and ShowSend has none, so the second Load must restore one value from
    // the file and the other from its default.
    Store("Chat Preferences/SendType", "0");
    CPreferenceStore store(m_Context);
    store.Load(m_Settings.Get(), AllFeatures());
    store.m_Chat.m_SendType = true;
    store.m_Chat.m_ShowSend = false;
    store.m_AwayMessages.Add("New", "x");
    store.Load(m_Settings.Get(), AllFeatures());
    EXPECT_FALSE(store.m_Chat.IsSendType());
    EXPECT_TRUE(store.m_Chat.IsShowSend());
    EXPECT_EQ(store.m_AwayMessages.GetCount(), 0u);
}

TEST_F(PreferenceStoreTest, EncryptionGroupIsSavedLastAndNeverLoaded)
{
    std::vector<wxString> calls;
    CPreferenceStore store(m_Context);
    store.SetEncryptionGroup(std::make_unique<CRecordingGroup>(calls));
    store.Load(m_Settings.Get(), AllFeatures());
    store.Save(m_Settings.Get(), AllFeatures());
    // Load only resets this group, which is why "reset" appears and "load" does not. Save then
    // adds its two entries, the second proving that File Sharing was written before.
    const std::vector<wxString> expected = {"reset", "save", "after file sharing"};
    EXPECT_EQ(calls, expected);
    EXPECT_NE(store.GetEncryptionGroup(), nullptr);
}

} // namespace
