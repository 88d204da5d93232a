// The rules of "Basic / Quick" without its window: which bandwidth preset the groups show, and
// how the page's values go back into the groups (sharing and logging switches, folders that must
// exist, the status profile).
#include "core/PreferenceStore.h"
#include "preferences/BasicQuickRules.h"

#include <gtest/gtest.h>
#include <wx/memconf.h>

#include <set>

namespace {

// Checks the rules directly on a preference store, with no window and no disk.
// ReadBasicQuickValues turns the groups into the page's values, a test edits a copy, and
// StoreBasicQuickValues receives both the values shown and the edited ones, writing the result
// back. The difference between the two decides whether switches are touched, so the shown values
// must be read after the groups are set up and before the copy is changed. Whether a folder exists
// is answered from a set of names.
class BasicQuickRulesTest : public ::testing::Test
{
protected:
    bool Exists(const wxString& folder) const { return m_Existing.count(folder) > 0; }
    // Passing the same values twice plays a page that is left untouched.
    CBasicQuickStored Store(const CBasicQuickValues& shown, const CBasicQuickValues& now)
    {
        return StoreBasicQuickValues(m_Store, shown, now, [this](const wxString& folder) { return Exists(folder); });
    }

    // Has to stay above m_Store, which is constructed from it: members are initialised in the
    // order of their declaration.
    CPreferenceContext m_Context;
    CPreferenceStore m_Store{m_Context};
    // The only folders that count as existing. Both "/gone" and the empty name are absent from the
    // set and so are refused alike.
    std::set<wxString> m_Existing{"/home/alice/Logs", "/home/alice/Shared"};
};

TEST_F(BasicQuickRulesTest, BandwidthPresetsNeedBothKeys)
{
    struct Case
    {
        int chunkSize, connection, preset;
    };
    // Neither key settles a preset alone: 8192 goes with connection 1 or 2, so the connection has
    // to decide, while connection 2 paired with 2048 is still mixed.
    const Case kCases[] = {
        {2048, 0, 0}, {8192, 1, 1}, {8192, 2, 2}, {2048, 1, CBasicQuickValues::BandwidthMixed},
        {8192, 0, CBasicQuickValues::BandwidthMixed}, {2048, 2, CBasicQuickValues::BandwidthMixed},
    };
    for (const Case& test : kCases)
        EXPECT_EQ(BandwidthPresetOf(test.chunkSize, test.connection), test.preset)
            << test.chunkSize << "/" << test.connection;
}

TEST_F(BasicQuickRulesTest, APresetStoresBothKeysAndMixedKeepsThem)
{
    m_Store.m_FileTransfer.m_ChunkSize = 2048;
    m_Store.m_Voice.m_Connection = 2;
    CBasicQuickValues shown = ReadBasicQuickValues(m_Store);
    ASSERT_EQ(shown.m_Bandwidth, CBasicQuickValues::BandwidthMixed);
    Store(shown, shown);
    EXPECT_EQ(m_Store.m_FileTransfer.m_ChunkSize, 2048);
    EXPECT_EQ(m_Store.m_Voice.m_Connection, 2);

    CBasicQuickValues now = shown;
    // Preset 1 is 8192 with connection 1. Both numbers differ from the 2048 and 2 stored before,
    // so the checks prove that each key is written.
    now.m_Bandwidth = 1;
    Store(shown, now);
    EXPECT_EQ(m_Store.m_FileTransfer.m_ChunkSize, 8192);
    EXPECT_EQ(m_Store.m_Voice.m_Connection, 1);
}

TEST_F(BasicQuickRulesTest, SharingSwitchesOnlyWithAFolderThatExists)
{
    struct Case
    {
        const char* name;
        // The two flags are normally opposites, but nothing forces that, so they are given and
        // checked separately.
        bool enabledBefore, disabledBefore;
        wxString folderBefore;
        bool checkedNow;
        wxString folderNow;
        bool enabledAfter, disabledAfter;
        wxString folderAfter;
    };
    // A missing folder clears the enabled flag and the folder but leaves the disabled flag alone.
    // That is why "kept on, folder gone" goes from true/false to false/false, whereas "switched
    // off" ends at false/true because the box itself changed.
    const Case kCases[] = {
        {"switched on with a folder", false, true, "", true, "/home/alice/Shared", true, false, "/home/alice/Shared"},
        {"switched on without a folder", false, true, "", true, "", false, true, ""},
        {"switched on with a missing folder", false, true, "", true, "/gone", false, true, ""},
        {"switched off", true, false, "/home/alice/Shared", false, "/home/alice/Shared", false, true,
         "/home/alice/Shared"},
        {"kept on, folder gone", true, false, "/home/alice/Shared", true, "/gone", false, false, ""},
        {"off, new folder chosen", false, true, "", false, "/home/alice/Shared", false, true, "/home/alice/Shared"},
        // Enabled but also disabled shows as off; leaving it so changes no switch.
        {"enabled and disabled", true, true, "/home/alice/Shared", false, "/home/alice/Shared", true, true,
         "/home/alice/Shared"},
    };
    for (const Case& test : kCases) {
        CFileSharingPreferences& sharing = m_Store.m_FileSharing;
        sharing.m_EnableFileSharing = test.enabledBefore;
        sharing.m_DisableFileSharing = test.disabledBefore;
        sharing.m_ShareFolder = test.folderBefore;
        // For the case with both flags on this reads sharing as off, equal to the unchecked box
        // below, so the store sees no change and both flags stay true.
        const CBasicQuickValues shown = ReadBasicQuickValues(m_Store);
        CBasicQuickValues now = shown;
        now.m_Sharing = test.checkedNow;
        now.m_ShareFolder = test.folderNow;
        Store(shown, now);
        SCOPED_TRACE(test.name);
        EXPECT_EQ(sharing.m_EnableFileSharing, test.enabledAfter);
        EXPECT_EQ(sharing.m_DisableFileSharing, test.disabledAfter);
        EXPECT_EQ(sharing.m_ShareFolder, test.folderAfter);
    }
}

TEST_F(BasicQuickRulesTest, LoggingBoxStandsForFourSwitches)
{
    // The table's braces fill these in order, so {true, false, true, true} means that only room
    // logging is off.
    struct Flags
    {
        bool chat, room, url, events;
    };
    struct Case
    {
        const char* name;
        Flags before;
        wxString folderBefore;
        bool checkedNow;
        wxString folderNow;
        Flags after;
        wxString folderAfter;
        // The expected m_LogFolderTaken. In these cases it is true just when the URL history ends
        // up on with a folder that exists.
        bool historyMerged;
    };
    // The box shows checked only if chat, room and URL logging are all on. "partly on, left
    // unchecked" therefore starts out unchecked, and leaving it so keeps its mixed switches
    // instead of turning all four off. Its folder is still reported as taken, although nothing
    // changed, since the URL history is on.
    const Case kCases[] = {
        {"switched on", {false, false, true, true}, "", true, "/home/alice/Logs", {true, true, true, true},
         "/home/alice/Logs", true},
        {"switched on with a missing folder", {false, false, true, false}, "", true, "/gone",
         {false, false, false, false}, "", false},
        {"switched off, event log to disk too", {true, true, true, true}, "/home/alice/Logs", false,
         "/home/alice/Logs", {false, false, false, false}, "/home/alice/Logs", false},
        {"partly on, left unchecked", {true, false, true, true}, "/home/alice/Logs", false, "/home/alice/Logs",
         {true, false, true, true}, "/home/alice/Logs", true},
        {"on, folder gone", {true, true, true, true}, "/home/alice/Logs", true, "/gone", {false, false, false, false},
         "", false},
    };
    for (const Case& test : kCases) {
        CLoggingPreferences& logging = m_Store.m_Logging;
        logging.m_ChatLogging = test.before.chat;
        logging.m_RoomLogging = test.before.room;
        logging.m_URLHistory = test.before.url;
        logging.m_LogEventsToDisk = test.before.events;
        logging.m_ChatLocation = test.folderBefore;
        const CBasicQuickValues shown = ReadBasicQuickValues(m_Store);
        CBasicQuickValues now = shown;
        now.m_Logging = test.checkedNow;
        now.m_LogFolder = test.folderNow;
        // The rules only report that the log folder was taken; the result is kept so that this can
        // be checked beside the groups.
        const CBasicQuickStored stored = Store(shown, now);
        SCOPED_TRACE(test.name);
        EXPECT_EQ(logging.m_ChatLogging, test.after.chat);
        EXPECT_EQ(logging.m_RoomLogging, test.after.room);
        EXPECT_EQ(logging.m_URLHistory, test.after.url);
        EXPECT_EQ(logging.m_LogEventsToDisk, test.after.events);
        EXPECT_EQ(logging.m_ChatLocation, test.folderAfter);
        EXPECT_EQ(stored.m_LogFolderTaken, test.historyMerged);
    }
}

TEST_F(BasicQuickRulesTest, ProfileIsStoredAsTypedAndAnEmptyOneIsWritten)
{
    CBasicQuickValues shown = ReadBasicQuickValues(m_Store);
    CBasicQuickValues now = shown;
    // The percent and dollar signs look like variables, but the text has to come back exactly as
    // typed, without expansion.
    now.m_StatusProfile = "Ask for %name% at $TIME";
    Store(shown, now);
    EXPECT_EQ(m_Store.m_StatusProfile.GetStatusProfile(), "Ask for %name% at $TIME");

    now.m_StatusProfile.clear();
    Store(shown, now);
    wxMemoryConfig config;
    m_Store.Load(config, {}); // a store writes nothing before its first load
    // Sets the empty text again after the load, so that the save deals with a profile emptied on
    // purpose.
    m_Store.m_StatusProfile.SetStatusProfile(wxString());
    ASSERT_TRUE(m_Store.Save(config, {}));
    EXPECT_TRUE(config.HasEntry("/Preferences/Status Profile Preferences/StatusProfile"));
    // The default "absent" tells a missing entry from one that was written empty.
    EXPECT_EQ(config.Read("/Preferences/Status Profile Preferences/StatusProfile", "absent"), "");
}

} // namespace
