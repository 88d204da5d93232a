/*
 * Checks that the file-transfer and file-sharing preference groups start from fixed defaults,
 * survive a trip through a settings file, and repair stored values that are out of range or name
 * folders that are gone. The fixture supplies a temporary folder that plays the program folder,
 * with the settings file inside it. Tests open a configuration positioned at "/Preferences", hand
 * it to Save or Load, and compare what the getters return. The two full round trips flush and
 * reopen the file in between, so the compared values come from disk and not from the object that
 * wrote them.
 */
#include <gtest/gtest.h>

#include "core/FileSharingPreferences.h"
#include "core/FileTransferPreferences.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

class FileTransferPreferencesTest : public ::testing::Test
{
protected:
    // Pointing the context at the temporary folder makes a group look for "Downloads" there, so
    // the results do not depend on what lies beside the real test program.
    FileTransferPreferencesTest() { m_Context.m_ProgramFolder = m_Folder.Path(); }

    // Must stay declared before m_File, whose initializer calls m_Folder.File(): members are
    // initialized in declaration order.
    GroupTest::CTempFolder m_Folder;
    wxString m_File = m_Folder.File("settings.ini");
    CPreferenceContext m_Context;
};

TEST_F(FileTransferPreferencesTest, DefaultsFromAnEmptyStore)
{
    auto config = GroupTest::OpenSettings(m_File);
    CFileTransferPreferences transfer(m_Context);
    transfer.Load(*config);
    EXPECT_EQ(transfer.GetChunkSize(), 8192);
    EXPECT_FALSE(transfer.IsAutoReceive());
    EXPECT_TRUE(transfer.IsPromptForDescription());
    EXPECT_TRUE(transfer.IsShowManager());
    EXPECT_FALSE(transfer.IsCompression());
    EXPECT_EQ(transfer.GetDefaultReceivePath(), ""); // no "Downloads" beside the program
    EXPECT_EQ(transfer.GetRecentSendPath(), "");
    EXPECT_EQ(transfer.GetLastReceivePath(), "");
    EXPECT_EQ(transfer.GetMaxUploads(), 4);
    EXPECT_EQ(transfer.GetMaxDownloads(), 4);
    EXPECT_EQ(transfer.GetRetryTimes(), 3);
    EXPECT_EQ(transfer.GetRetryInterval(), 60);
    EXPECT_TRUE(transfer.IsRetryLogsIn());
    EXPECT_EQ(transfer.GetSpeed(), 3);

    // Folder() creates the directory. The group built next finds it without any Load, so this
    // default comes from the context and the disk, not from the store.
    const wxString downloads = m_Folder.Folder("Downloads");
    CFileTransferPreferences withDownloads(m_Context);
    EXPECT_EQ(withDownloads.GetDefaultReceivePath(), downloads);
    EXPECT_EQ(withDownloads.GetDefaultReceiveFolder(), downloads);
}

TEST_F(FileTransferPreferencesTest, RoundTripChangesEveryKey)
{
    auto config = GroupTest::OpenSettings(m_File);
    CFileTransferPreferences saved(m_Context);
    // Each value set here differs from its default, so a key that Save or Load skipped would show
    // up as the default. 0, 99, 999 and 40 are also the ends of their ranges, which shows that the
    // limits themselves are accepted.
    saved.m_ChunkSize = 2048;
    saved.m_Compression = true;
    saved.m_AutoReceive = true;
    saved.m_PromptForDescription = false;
    saved.m_ShowManager = false;
    // The folders really are created, because a load drops a stored path whose folder does not
    // exist.
    saved.SetDefaultReceivePath(m_Folder.Folder("in box"));
    saved.SetRecentSendPath(m_Folder.Folder("out"));
    saved.SetLastReceivePath(m_Folder.Folder("last"));
    saved.m_MaxUploads = 7;
    saved.m_MaxDownloads = 0;
    saved.m_RetryTimes = 99;
    saved.m_RetryInterval = 999;
    saved.m_RetryLogsIn = false;
    saved.m_Speed = 40;
    saved.Save(*config);
    // Save must leave the current path where it found it; otherwise relative keys used afterwards
    // on the same configuration would land in another group.
    EXPECT_EQ(config->GetPath(), "/Preferences");
    // Ownership moves into Reopen, which flushes and destroys the old object before the file is
    // opened again, so two objects never hold the same file at once.
    config = GroupTest::Reopen(std::move(config), m_File);

    CFileTransferPreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    EXPECT_EQ(loaded.GetChunkSize(), 2048);
    EXPECT_TRUE(loaded.IsCompression());
    EXPECT_TRUE(loaded.IsAutoReceive());
    EXPECT_FALSE(loaded.IsPromptForDescription());
    EXPECT_FALSE(loaded.IsShowManager());
    // With false, Folder() only builds the expected path and creates nothing.
    EXPECT_EQ(loaded.GetDefaultReceivePath(), m_Folder.Folder("in box", false));
    EXPECT_EQ(loaded.GetRecentSendPath(), m_Folder.Folder("out", false));
    EXPECT_EQ(loaded.GetLastReceivePath(), ""); // this run only
    EXPECT_EQ(loaded.GetMaxUploads(), 7);
    EXPECT_EQ(loaded.GetMaxDownloads(), 0);
    EXPECT_EQ(loaded.GetRetryTimes(), 99);
    EXPECT_EQ(loaded.GetRetryInterval(), 999);
    EXPECT_FALSE(loaded.IsRetryLogsIn());
    EXPECT_EQ(loaded.GetSpeed(), 40);
}

TEST_F(FileTransferPreferencesTest, PathsTravelRelativeWhenSettingsAreBesideTheProgram)
{
    // With this flag a path below the program folder is stored without that prefix: "<temporary
    // folder>/Received" becomes "Received", and Load turns it back into the full path.
    m_Context.m_WithProgram = true;
    auto config = GroupTest::OpenSettings(m_File);
    CFileTransferPreferences saved(m_Context);
    saved.SetDefaultReceivePath(m_Folder.Folder("Received"));
    saved.Save(*config);
    EXPECT_EQ(config->Read("File Transfer Preferences/DefaultReceivePath", ""), "Received");
    CFileTransferPreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(loaded.GetDefaultReceivePath(), m_Folder.Folder("Received", false));
}

TEST_F(FileTransferPreferencesTest, StoredNumbersAreKeptInRange)
{
    struct Case
    {
        const char* m_Key;
        const char* m_Stored;
        // A pointer to a const getter lets one table cover several fields; the stored value is
        // text, so malformed numbers can be tried too.
        int (CFileTransferPreferences::*m_Get)() const;
        int m_Loaded;
    };
    using T = CFileTransferPreferences;
    // Three repairs are covered. A block size other than 2048 or 8192 becomes 8192, even 4096,
    // which lies between them. Other numbers are clamped to the nearest limit: -3 uploads give 0,
    // 150 downloads give 99, an interval of 5 gives 10. Text that is not wholly a number gives the
    // default, so "12s" is 60 and not 12. The last speed does not fit a 32-bit int and must still
    // end at 40, not at a wrapped value.
    const Case kCases[] = {
        {"ChunkSize", "4096", &T::GetChunkSize, 8192},   {"ChunkSize", "2048", &T::GetChunkSize, 2048},
        {"ChunkSize", "1024", &T::GetChunkSize, 8192},   {"ChunkSize", "15360", &T::GetChunkSize, 8192},
        {"ChunkSize", "abc", &T::GetChunkSize, 8192},    {"MaxUploads", "-3", &T::GetMaxUploads, 0},
        {"MaxUploads", "100", &T::GetMaxUploads, 99},    {"MaxDownloads", "150", &T::GetMaxDownloads, 99},
        {"MaxDownloads", "-1", &T::GetMaxDownloads, 0},  {"RetryTimes", "-1", &T::GetRetryTimes, 0},
        {"RetryTimes", "x", &T::GetRetryTimes, 3},       {"RetryTimes", "100", &T::GetRetryTimes, 99},
        {"RetryInterval", "5", &T::GetRetryInterval, 10}, {"RetryInterval", "1000", &T::GetRetryInterval, 999},
        {"RetryInterval", "12s", &T::GetRetryInterval, 60}, {"Speed", "-1", &T::GetSpeed, 0},
        {"Speed", "41", &T::GetSpeed, 40},               {"Speed", "99999999999999", &T::GetSpeed, 40},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(wxString(c.m_Key) + "=" + c.m_Stored);
        auto config = GroupTest::OpenSettings(m_File);
        // All cases use the same file, so what the previous case left is cleared first. The path
        // is set again because DeleteAll throws away the group it pointed to.
        config->DeleteAll();
        config->SetPath("/Preferences");
        config->Write(wxString("File Transfer Preferences/") + c.m_Key, wxString(c.m_Stored));
        CFileTransferPreferences transfer(m_Context);
        transfer.Load(*config);
        EXPECT_EQ((transfer.*c.m_Get)(), c.m_Loaded);
    }
}

TEST_F(FileTransferPreferencesTest, PauseAfterEachBlockIsSpeedSquared)
{
    CFileTransferPreferences transfer(m_Context);
    // Pairs of speed and expected pause: 3 gives 3 * 3 = 9 ms, the highest speed value 40 gives
    // 1600 ms, and 0 gives no pause.
    const int kCases[][2] = {{3, 9}, {40, 1600}, {0, 0}};
    for (const auto& c : kCases) {
        transfer.m_Speed = c[0];
        EXPECT_EQ(transfer.GetBlockPauseMilliseconds(), c[1]);
    }
}

TEST_F(FileTransferPreferencesTest, MissingFoldersAtLoad)
{
    auto config = GroupTest::OpenSettings(m_File);
    // File() only builds a name, so neither of these two folders ever exists.
    config->Write("File Transfer Preferences/DefaultReceivePath", m_Folder.File("deleted"));
    config->Write("File Transfer Preferences/RecentSendPath", m_Folder.File("deleted too"));
    config->Write("File Transfer Preferences/AutoReceive", true);
    {
        CFileTransferPreferences transfer(m_Context);
        transfer.Load(*config);
        EXPECT_EQ(transfer.GetDefaultReceivePath(), "");
        EXPECT_FALSE(transfer.IsAutoReceive()); // nowhere to put unasked files
        EXPECT_EQ(transfer.GetRecentSendPath(), "");
    }
    const wxString downloads = m_Folder.Folder("Downloads");
    CFileTransferPreferences transfer(m_Context);
    // The same configuration is loaded again, now with a "Downloads" folder to fall back on.
    // AutoReceive comes back as true, so the first load switched it off in its own object and left
    // the stored value alone.
    transfer.Load(*config);
    EXPECT_EQ(transfer.GetDefaultReceivePath(), downloads);
    EXPECT_TRUE(transfer.IsAutoReceive());
}

// Every block size the page offers must survive a load, or the user's choice silently
// turns into another one.
TEST_F(FileTransferPreferencesTest, OfferedBlockSizesAreExactlyTheOnesALoadKeeps)
{
    ASSERT_EQ(CFileTransferPreferences::GetChunkSizes(), (std::vector<int> {2048, 8192}));
    for (const int size : CFileTransferPreferences::GetChunkSizes()) {
        SCOPED_TRACE(size);
        const wxString name = CFileTransferPreferences::ChunkSizeName(size);
        EXPECT_EQ(CFileTransferPreferences::ChunkSizeFromName(name), size);
        auto config = GroupTest::OpenSettings(m_File);
        CFileTransferPreferences saved(m_Context);
        // The size goes through its name first, the way a choice made by name would, and then
        // through Save and Load.
        saved.m_ChunkSize = CFileTransferPreferences::ChunkSizeFromName(name);
        saved.Save(*config);
        CFileTransferPreferences loaded(m_Context);
        loaded.Load(*config);
        EXPECT_EQ(loaded.GetChunkSize(), size);
    }
    EXPECT_EQ(CFileTransferPreferences::ChunkSizeName(2048), "Dial-up");
    EXPECT_EQ(CFileTransferPreferences::ChunkSizeName(8192), "Broadband");
    // Values a load would turn into 8192 are named by what they become.
    EXPECT_EQ(CFileTransferPreferences::ChunkSizeName(4096), "Broadband");
    EXPECT_EQ(CFileTransferPreferences::ChunkSizeName(15360), "Broadband");
    // The two directions fall back differently: an unknown name gives 2048, while an unknown size
    // is named after 8192.
    EXPECT_EQ(CFileTransferPreferences::ChunkSizeFromName("LAN"), 2048);
    EXPECT_EQ(CFileTransferPreferences::ChunkSizeFromName(""), 2048);
}

TEST_F(FileTransferPreferencesTest, SharingDefaultsAndRoundTrip)
{
    auto config = GroupTest::OpenSettings(m_File);
    CFileSharingPreferences fresh(m_Context);
    fresh.Load(*config);
    EXPECT_TRUE(fresh.IsDisableFileSharing());
    EXPECT_FALSE(fresh.IsEnableFileSharing());
    EXPECT_TRUE(fresh.IsShareSubfolders());
    EXPECT_TRUE(fresh.IsIMustApprove());
    EXPECT_FALSE(fresh.IsAllowNonContacts());
    EXPECT_EQ(fresh.GetShareFolder(), "");

    CFileSharingPreferences saved(m_Context);
    // Every switch is the opposite of its default, so a value that was not stored cannot pass for
    // one that was.
    saved.m_DisableFileSharing = false;
    saved.m_EnableFileSharing = true;
    saved.m_ShareSubfolders = false;
    saved.m_IMustApprove = false;
    saved.m_AllowNonContacts = true;
    saved.m_ShareFolder = m_Folder.Folder("Shared files");
    saved.Save(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    config = GroupTest::Reopen(std::move(config), m_File);
    CFileSharingPreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    EXPECT_FALSE(loaded.IsDisableFileSharing());
    EXPECT_TRUE(loaded.IsEnableFileSharing());
    EXPECT_FALSE(loaded.IsShareSubfolders());
    EXPECT_FALSE(loaded.IsIMustApprove());
    EXPECT_TRUE(loaded.IsAllowNonContacts());
    EXPECT_EQ(loaded.GetShareFolder(), m_Folder.Folder("Shared files", false));

    // The shared folder is deleted: sharing is switched off, the other switch keeps its value.
    wxFileName::Rmdir(m_Folder.Folder("Shared files", false));
    CFileSharingPreferences afterDelete(m_Context);
    afterDelete.Load(*config);
    EXPECT_FALSE(afterDelete.IsEnableFileSharing());
    // The default is true, so false here proves that the value came from the store and was not
    // reset along with the other switch.
    EXPECT_FALSE(afterDelete.IsDisableFileSharing());
    EXPECT_EQ(afterDelete.GetShareFolder(), "");
}

} // namespace
