/*
 * Checks which settings store is chosen, where the stores lie on disk, and what opening and saving
 * do to the file behind them. The choice is tested with a fake factory whose in-memory stores
 * carry a marker, so a test sees which store came back and which were tried, in order. The tests
 * on disk use OpenSettingsFile and the real factory in a temporary folder. A store writes its
 * changes when destroyed, so they close or flush it before looking at its file.
 */
#include "core/SettingsStore.h"

#include "app/AppTestSupport.h"
#include "support/FakeFileLayer.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace {

using AppTest::CTempFolder;

// Hands out in-memory stores and records which ones were asked for.
class CFakeStoreFactory : public ISettingsStoreFactory
{
public:
    std::unique_ptr<wxConfigBase> OpenUserStore() override
    {
        // Noted before the availability check, so an attempt that returns null still shows in the
        // trace: ForceFile=1 without a home file leaves "user;home;".
        m_Opened += "user;";
        return m_UserStoreAvailable ? Store(m_UserStoreText, "user") : nullptr;
    }
    std::unique_ptr<wxConfigBase> OpenHomeFileStore() override
    {
        m_Opened += "home;";
        return m_HomeFileAvailable ? Store("", "home") : nullptr;
    }
    std::unique_ptr<wxConfigBase> OpenProgramFolderStore(const std::string& programFolder) override
    {
        m_Opened += "program:" + programFolder + ";";
        return Store("", "program");
    }

    std::string m_UserStoreText;
    bool m_UserStoreAvailable = true;
    bool m_HomeFileAvailable = true;
    std::string m_Opened;

private:
    // Parses the text as settings, then adds the marker under an absolute key, so Which() finds it
    // at the root. A wxFileConfig built from a stream has no file behind it, so nothing reaches
    // the disk.
    static std::unique_ptr<wxConfigBase> Store(const std::string& text, const char* name)
    {
        wxStringInputStream input(wxString::FromUTF8(text));
        auto store = std::make_unique<wxFileConfig>(input);
        store->Write("/_Which", name);
        return store;
    }
};

std::string Which(const wxConfigBase& store)
{
    return store.Read("/_Which", "").utf8_string();
}

// The user store is opened first because ForceFile is read from it; 1 sends the choice on to the
// home file, while 0, yes and a missing key do not. When the home file cannot be opened, the user
// store is kept but m_ForceFile stays true.
TEST(SettingsStore, ChoiceFollowsWithProgramThenForceFile)
{
    struct Case {
        bool withProgram;
        const char* programFolder;
        const char* userStoreText;
        bool userStoreAvailable;
        bool homeFileAvailable;
        const char* store;
        ESettingsLocation location;
        bool forceFile;
        const char* opened;
    };
    const Case kCases[] = {
        // "WithProgram" decides alone; "ForceFile" is not consulted.
        {true, "/opt/talvera", "ForceFile=1\n", true, true, "program", ESettingsLocation::ProgramFolder, false,
         "program:/opt/talvera;"},
        // Without a known program folder there is nothing beside the program.
        {true, "", "", true, true, "user", ESettingsLocation::UserStore, false, "user;"},
        {false, "/opt/talvera", "ForceFile=1\n", true, true, "home", ESettingsLocation::HomeFile, true, "user;home;"},
        {false, "/opt/talvera", "ForceFile=0\n", true, true, "user", ESettingsLocation::UserStore, false, "user;"},
        {false, "/opt/talvera", "ForceFile=yes\n", true, true, "user", ESettingsLocation::UserStore, false, "user;"},
        {false, "/opt/talvera", "", true, true, "user", ESettingsLocation::UserStore, false, "user;"},
        {false, "/opt/talvera", "ForceFile=1\n", true, false, "user", ESettingsLocation::UserStore, true,
         "user;home;"},
        // No place at all: the settings last as long as the process.
        {false, "/opt/talvera", "", false, true, "", ESettingsLocation::UserStore, false, "user;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.opened) + " " + c.userStoreText);
        CFakeStoreFactory factory;
        factory.m_UserStoreText = c.userStoreText;
        factory.m_UserStoreAvailable = c.userStoreAvailable;
        factory.m_HomeFileAvailable = c.homeFileAvailable;
        const CSettingsStoreChoice choice = ChooseSettingsStore(factory, c.withProgram, c.programFolder);
        ASSERT_NE(choice.m_Store, nullptr);
        EXPECT_EQ(Which(*choice.m_Store), c.store);
        // An empty path is the root group. Left in a subgroup, the store would resolve its
        // callers' relative keys there.
        EXPECT_EQ(choice.m_Store->GetPath(), "");
        EXPECT_EQ(choice.m_Location, c.location);
        EXPECT_EQ(choice.m_ForceFile, c.forceFile);
        EXPECT_EQ(factory.m_Opened, c.opened);
    }
}

// The middle row has no XDG_CONFIG_HOME and falls back to .config below HOME. The last row also
// ends HOME with a slash, which must not be doubled in either path.
TEST(SettingsStore, PathsFollowTheEnvironment)
{
    struct Case {
        std::optional<std::string> configHome;
        std::optional<std::string> home;
        const char* userStore;
        const char* homeFile;
    };
    const Case kCases[] = {
        {std::string("/x/config"), std::string("/home/u"), "/x/config/talvera/talvera.conf", "/home/u/Talvera.ini"},
        {std::nullopt, std::string("/home/u"), "/home/u/.config/talvera/talvera.conf", "/home/u/Talvera.ini"},
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        {std::string("config"), std::string("/home/u/"), "/home/u/.config/talvera/talvera.conf",
         "/home/u/Talvera.ini"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.userStore);
        AppTest::CEnvironmentOverride environment;
        environment.Set("XDG_CONFIG_HOME", c.configHome);
        environment.Set("HOME", c.home);
        EXPECT_EQ(GetUserStorePath(), c.userStore);
        EXPECT_EQ(GetHomeSettingsFilePath(), c.homeFile);
    }
}

// The config folder does not exist yet, so OpenUserStore has to create it and talvera inside it.
// The home and program folders get mode 0755: the files must be private even where others can list
// the folder.
TEST(SettingsStore, RealStoresArePrivateAndKeepValuesLiterally)
{
    CTempFolder folder;
    AppTest::CEnvironmentOverride environment;
    environment.Set("XDG_CONFIG_HOME", folder / "config");
    environment.Set("HOME", folder / "home");
    ::mkdir((folder / "home").c_str(), 0755);
    ::mkdir((folder / "program").c_str(), 0755);

    CSettingsStoreFactory factory;
    struct Case {
        std::unique_ptr<wxConfigBase> store;
        std::string path;
    };
    Case cases[] = {
        {factory.OpenUserStore(), folder / "config/talvera/talvera.conf"},
        {factory.OpenHomeFileStore(), folder / "home/Talvera.ini"},
        {factory.OpenProgramFolderStore(folder / "program"), folder / "program/Talvera.ini"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_NE(c.store, nullptr);
        // wxConfigBase expands environment variables in what it reads unless told not to. HOME is
        // set here, so an expanding store would return a path in place of "$HOME".
        c.store->Write("/Away", "$HOME is where I am");
        // Destroying the store writes it out, so stat finds the file and the reopened store reads
        // from disk.
        c.store.reset();
        struct stat info {};
        ASSERT_EQ(::stat(c.path.c_str(), &info), 0);
        // The mask keeps the group and other bits: 0600 gives 0, while 0644 would give 044 and
        // fail.
        EXPECT_EQ(info.st_mode & 0077, 0u);
        const auto reopened = OpenSettingsFile(c.path);
        EXPECT_EQ(reopened->Read("/Away", ""), "$HOME is where I am");
    }
    struct stat folderInfo {};
    ASSERT_EQ(::stat((folder / "config/talvera").c_str(), &folderInfo), 0);
    EXPECT_EQ(folderInfo.st_mode & 0077, 0u);
}

// A damaged file still yields the settings that could be read, and its original bytes go to a copy
// whose path GetDamagedSettingsCopy returns; for an undamaged file that path is empty. A missing
// final newline counts as damage: the last row differs from the first only in that.
TEST(SettingsStore, AFileThatDoesNotReadCleanlyIsKeptBesideTheNewOne)
{
    struct Case
    {
        const char* m_Name;
        std::string m_File;
        bool m_Damaged;
        std::string m_Away; // what "/Away" reads
    };
    // The binary row passes its length, 9, because a string built from the bare literal would stop
    // at the zero byte.
    const Case kCases[] = {
        {"clean", "Away=back soon\n[Group]\nx=1\n", false, "back soon"},
        {"empty", "", false, ""},
        {"a garbage line", "Away=back soon\nthis line is no setting\n", true, "back soon"},
        {"binary garbage", std::string("\x7f\x45\x4c\x46\x00\x01\x02\x03\n", 9), true, ""},
        {"cut in a group name", "Away=back soon\n[Gro", true, "back soon"},
        {"cut after a value", "Away=back soon\n[Group]\nx=1", true, "back soon"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        CTempFolder folder;
        const std::string path = folder / "talvera.conf";
        ASSERT_TRUE(AppTest::WriteFile(path, c.m_File));
        std::unique_ptr<wxFileConfig> store = OpenSettingsFile(path);
        EXPECT_EQ(store->Read("/Away", ""), wxString::FromUTF8(c.m_Away));
        const std::string copy = GetDamagedSettingsCopy(*store);
        EXPECT_EQ(copy, c.m_Damaged ? path + ".damaged" : std::string());
        // Written at exit, the store's file changes; the copy keeps the file as it was.
        store->Write("/Mood", "fine");
        store.reset();
        if (c.m_Damaged)
            EXPECT_EQ(AppTest::ReadFile(copy), c.m_File);
        EXPECT_EQ(OpenSettingsFile(path)->Read("/Mood", ""), "fine");
    }

    // A second damaged file does not replace the first copy.
    CTempFolder folder;
    const std::string path = folder / "talvera.conf";
    ASSERT_TRUE(AppTest::WriteFile(path + ".damaged", "the first"));
    ASSERT_TRUE(AppTest::WriteFile(path, "not a setting\n"));
    EXPECT_EQ(GetDamagedSettingsCopy(*OpenSettingsFile(path)), path + ".2.damaged");
    EXPECT_EQ(AppTest::ReadFile(path + ".damaged"), "the first");

    // The choice of store passes it on for start-up to tell.
    CSettingsStoreFactory factory;
    AppTest::CEnvironmentOverride environment;
    environment.Set("XDG_CONFIG_HOME", folder / "config");
    ::mkdir((folder / "config").c_str(), 0700);
    ::mkdir((folder / "config/talvera").c_str(), 0700);
    // ForceFile=0 keeps the choice on the user store; the second line makes the file damaged.
    ASSERT_TRUE(AppTest::WriteFile(folder / "config/talvera/talvera.conf", "ForceFile=0\ngarbage\n"));
    const CSettingsStoreChoice choice = ChooseSettingsStore(factory, false, std::string());
    EXPECT_EQ(choice.m_DamagedCopy, folder / "config/talvera/talvera.conf.damaged");
    EXPECT_TRUE(FormatDamagedSettingsText(choice.m_DamagedCopy).Contains(choice.m_DamagedCopy));
}

TEST(SettingsStore, AWriteThatFailsLeavesTheFileAsItWas)
{
    CTempFolder folder;
    const std::string path = folder / "talvera.conf";
    {
        std::unique_ptr<wxFileConfig> store = OpenSettingsFile(path);
        // 200 values of 40 characters take 8000 bytes before any key names, so the half allowed
        // below runs out partway through the next save.
        for (int i = 0; i < 200; ++i)
            store->Write(wxString::Format("/Group/Key%d", i), wxString(40, 'v'));
        ASSERT_TRUE(store->Flush());
    }
    const std::optional<std::string> before = AppTest::ReadFile(path);
    ASSERT_TRUE(before);

    // A full disk: the new file cannot be written whole.
    CFakeFileLayer disk;
    disk.m_SpaceLeft = before->size() / 2;
    // Declared after the disk and before the store, so on leaving the test the store, which may
    // still write, is destroyed first and the disk last.
    CFakeFileLayer::CScope scope(disk);
    std::unique_ptr<wxFileConfig> store = OpenSettingsFile(path);
    // The longer value marks the store as changed and makes the new file larger than the old one.
    store->Write("/Group/Key0", wxString(80, 'w'));
    EXPECT_FALSE(store->Flush());
    EXPECT_GT(disk.m_Refused, 0);
    EXPECT_EQ(AppTest::ReadFile(path), before) << "the old file stays whole";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no half-written file is left beside it";

    // With room again, the write goes through; a store with nothing new writes nothing.
    disk.m_SpaceLeft.reset();
    // The change is still pending after the failed flush, so the same store can save it without
    // another Write.
    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(OpenSettingsFile(path)->Read("/Group/Key0", ""), wxString(80, 'w'));
    const std::size_t written = disk.m_BytesWritten;
    store.reset();
    EXPECT_EQ(disk.m_BytesWritten, written);
}

} // namespace
