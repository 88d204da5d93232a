#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "core/KeyFiles.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/filename.h>

#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Handed to the groups through a callback as the key size the account expects. The 512-bit pair
// made beside it therefore counts as a valid key of the wrong strength.
constexpr int kBits = 1024;

// Owns a unique folder for its lifetime and removes it with everything inside. If the folder could
// not be made, the path stays empty and the destructor deletes nothing.
class CTempFolder
{
public:
    CTempFolder()
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/talvera-keys-XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            m_Path = made;
    }
    ~CTempFolder()
    {
        if (!m_Path.empty())
            wxFileName::Rmdir(m_Path, wxPATH_RMDIR_RECURSIVE);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Writes the bytes as they are, with no line-ending conversion, and reports a short write as
// failure. The mode given to open is narrowed by the umask and ignored for a file that already
// exists, so fchmod sets it again to give tests the exact permissions they ask for.
bool WriteText(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::fchmod(fd, mode);
    // close stands first so that the descriptor is released even when the write failed; with the
    // operands swapped, a failed write would skip it.
    return ::close(fd) == 0 && ok;
}

// Answers the group's questions from a script and records what was shown.
class CScriptedPrompts : public CEncryptionPrompts
{
public:
    // Answers are taken from the front, one per call. An empty queue answers "no" or "cancelled",
    // so a retry loop in the code under test ends when the script runs out.
    std::deque<bool> YesNo;
    std::deque<wxString> Files;
    struct CLoad
    {
        bool Ok;
        std::string Text;
        wxString File;
    };
    std::deque<CLoad> Loads;
    // Kept in call order, with choosers and key loads recorded beside the messages. Tests compare
    // its exact size, so recording anything more here changes their expected counts.
    std::vector<wxString> Shown; // captions and texts of every message

    bool AskYesNo(const wxString& caption, const wxString& text) override
    {
        Shown.push_back(caption + ": " + text);
        if (YesNo.empty())
            return false;
        const bool answer = YesNo.front();
        YesNo.pop_front();
        return answer;
    }
    void ShowError(const wxString& caption, const wxString& text) override { Shown.push_back(caption + ": " + text); }
    wxString ChooseFileToOpen(const wxString& title) override
    {
        Shown.push_back("chooser: " + title);
        if (Files.empty())
            return wxString();
        const wxString file = Files.front();
        Files.pop_front();
        return file;
    }
    bool LoadPrivateKey(std::string& privateText, wxString& keyFile) override
    {
        Shown.push_back("load private key");
        // With no scripted load left, both output arguments keep the caller's values. A scripted
        // load with Ok set to false still overwrites them.
        if (Loads.empty())
            return false;
        // Taken as a copy, because pop_front destroys the element that a reference to the front
        // would point to.
        const CLoad load = Loads.front();
        Loads.pop_front();
        privateText = load.Text;
        keyFile = load.File;
        return load.Ok;
    }
};

struct KeyPair
{
    std::string Public;
    std::string Private;
};

class EncryptionPreferencesTest : public ::testing::Test
{
protected:
    // The pairs are static and shared by the whole suite, so a test must only read them; a change
    // would leak into the tests that run after it.
    static void SetUpTestSuite()
    {
        // The private text comes first here, whereas SetKeyPair takes the public text first. Both
        // are plain strings, so swapping them still compiles.
        ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(kBits, s_Pair.Private, s_Pair.Public));
        ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(512, s_Small.Private, s_Small.Public));
    }

    void SetUp() override
    {
        m_Context.m_ProgramFolder = wxString::FromUTF8(m_Folder.Path());
        m_SettingsPath = m_Folder.Path() + "/Talvera.ini";
        Reopen();
    }

    // Drops the in-memory config and reads the settings file again, which shows what really
    // reached the disk. The flush has to come first: make_unique builds the new object before the
    // assignment destroys the old one, so unflushed entries would be written only after the new
    // object had read the file.
    void Reopen()
    {
        if (m_Config)
            m_Config->Flush();
        m_Config = std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(m_SettingsPath), wxString(),
                                                  wxCONFIG_USE_LOCAL_FILE);
        // Keeps a dollar or percent sign in a stored value from being replaced by an environment
        // variable on reading.
        m_Config->SetExpandEnvVars(false);
        // The group's entries are addressed relative to this path, as in Stored, so code that
        // moves the config's path has to put it back.
        m_Config->SetPath("/alice/Preferences");
    }

    // Groups made here share the fixture's key holder, so keys installed by one remain visible to
    // the next. Tests that need an empty holder build a CCryptoKeys and a group of their own.
    std::unique_ptr<CEncryptionPreferences> MakeGroup()
    {
        auto group = std::make_unique<CEncryptionPreferences>(m_Context, m_Keys, [] { return kBits; });
        group->SetSettingsFile(wxString::FromUTF8(m_SettingsPath));
        return group;
    }

    wxString Stored(const wxString& key)
    {
        // Read leaves the value alone when the entry does not exist, so this marker tells an
        // absent entry from one stored as an empty string. Both outcomes are expected in different
        // tests.
        wxString value = "<missing>";
        m_Config->Read("Encryption Preferences/" + key, &value);
        return value;
    }

    static KeyPair s_Pair;
    static KeyPair s_Small;
    CTempFolder m_Folder;
    CPreferenceContext m_Context;
    CCryptoKeys m_Keys;
    std::string m_SettingsPath;
    std::unique_ptr<wxFileConfig> m_Config;
};

KeyPair EncryptionPreferencesTest::s_Pair;
KeyPair EncryptionPreferencesTest::s_Small;

// A refused name yields an empty path instead of an altered one. A single dot is fine, as in
// "mary.ann", but two in a row are refused even without a separator, as in "a..b". Backslash,
// colon and star are refused too, although a Unix file name could hold them.
TEST(KeyFiles, ContactNamesBecomePathsOnlyWhenTheyPassTheFileNameRules)
{
    struct Case
    {
        const char* Name;
        int Network;
        const char* Path; // empty: refused
    };
    const Case kCases[] = {
        {"bob", 12, "/store/bob-12-Key.txt"},
        {"bob", 0, "/store/bob-0-Key.txt"},
        {"mary.ann", 3, "/store/mary.ann-3-Key.txt"},
        {"", 0, ""},
        {"..", 0, ""},
        {"../bob", 0, ""},
        {"a..b", 0, ""},
        {"a/b", 0, ""},
        {"a\\b", 0, ""},
        {"tab\there", 0, ""},
        {"new\nline", 0, ""},
        {"c:d", 0, ""},
        {"star*", 0, ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ContactKeyFilePath("/store", c.Name, c.Network), c.Path) << c.Name;
    // A trailing slash on the folder is not doubled, and an empty folder gives no path even for a
    // good name, rather than one relative to the working directory.
    EXPECT_EQ(ContactKeyFilePath("/store/", "bob", 1), "/store/bob-1-Key.txt");
    EXPECT_EQ(ContactKeyFilePath("", "bob", 1), "");
}

TEST(KeyFiles, ReadingTurnsCrLfIntoLfAndLeavesALoneCr)
{
    EXPECT_EQ(CrLfToLf("a\r\nb\r\n"), "a\nb\n");
    // The first CR is followed by "b" and the second by another CR, so both stay; only the third,
    // directly before LF, is dropped. The result again contains CR LF, which shows that the
    // conversion is a single pass and that a second run would change the text further.
    EXPECT_EQ(CrLfToLf("a\rb\r\r\n"), "a\rb\r\n");
    EXPECT_EQ(CrLfToLf(""), "");
}

TEST(KeyFiles, PrivateKeyFilesAreForTheOwnerOnly)
{
    CTempFolder folder;
    const std::string fresh = folder.Path() + "/PrivateKey.txt";
    ASSERT_TRUE(WriteKeyFile(fresh, "secret\n", EKeyFileKind::PrivateKey));
    EXPECT_EQ(FilePermissions(fresh), 0600u);
    EXPECT_EQ(ReadKeyFile(fresh), std::optional<std::string>("secret\n"));

    // A file others could read is narrowed before the key goes in.
    const std::string open = folder.Path() + "/open.txt";
    // The old text has 18 characters and the new one 6, so a write that did not truncate would
    // leave 12 old characters behind and fail the comparison below.
    ASSERT_TRUE(WriteText(open, "old longer content", 0644));
    ASSERT_TRUE(WriteKeyFile(open, "secret", EKeyFileKind::PrivateKey));
    EXPECT_EQ(FilePermissions(open), 0600u);
    EXPECT_EQ(ReadKeyFile(open), std::optional<std::string>("secret"));

    // A link is not followed when writing.
    const std::string target = folder.Path() + "/target.txt";
    const std::string link = folder.Path() + "/link.txt";
    ASSERT_TRUE(WriteText(target, "untouched"));
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // The refusal alone is not enough: the target is read afterwards to show that it was not
    // truncated before the write failed.
    EXPECT_FALSE(WriteKeyFile(link, "secret", EKeyFileKind::PrivateKey));
    EXPECT_EQ(ReadKeyFile(target), std::optional<std::string>("untouched"));

    const std::string publicFile = folder.Path() + "/bob-0-Key.txt";
    ASSERT_TRUE(WriteKeyFile(publicFile, "public", EKeyFileKind::PublicKey));
    // The mask keeps just the owner's bits, because what group and others get on a public key file
    // may depend on the umask of the machine running the test.
    EXPECT_EQ(FilePermissions(publicFile) & 0700u, 0600u);
}

TEST_F(EncryptionPreferencesTest, ContactKeysLiveInTheKeyStore)
{
    auto group = MakeGroup();
    // The program folder has no "Keys" folder here, so the group starts without a store. Path and
    // key are then both empty, the same answer that a missing key file gives at the end of this
    // test.
    EXPECT_EQ(group->GetContactPublicKeyPath("bob", 0), "");
    EXPECT_EQ(group->ReadContactPublicKey("bob", 0), "");
    group->SetPublicKeyStore(wxString::FromUTF8(m_Folder.Path()));
    EXPECT_EQ(group->GetContactPublicKeyPath("bob", 12), m_Folder.Path() + "/bob-12-Key.txt");
    EXPECT_EQ(group->GetKeyStoreFolder(), wxString::FromUTF8(m_Folder.Path() + "/"));
    ASSERT_TRUE(WriteText(m_Folder.Path() + "/bob-0-Key.txt", "LINE1\r\nLINE2\r\n"));
    EXPECT_EQ(group->ReadContactPublicKey("bob", 0), "LINE1\nLINE2\n");
    EXPECT_FALSE(group->WriteContactPublicKey("../bob", 0, "key"));
    EXPECT_TRUE(group->WriteContactPublicKey("carol", 0, "key\n"));
    EXPECT_EQ(group->ReadContactPublicKey("carol", 0), "key\n");
    EXPECT_TRUE(group->RemoveContactPublicKey("carol", 0));
    EXPECT_EQ(group->ReadContactPublicKey("carol", 0), "");
}

TEST_F(EncryptionPreferencesTest, DefaultsUseTheProgramsKeysFolderWhenItExists)
{
    // Has to run before the folder is created, since it shows the default for a program folder
    // without "Keys". A second group is then built to pick up the new folder.
    EXPECT_TRUE(MakeGroup()->GetPublicKeyStore().empty());
    ASSERT_EQ(::mkdir((m_Folder.Path() + "/Keys").c_str(), 0755), 0);
    auto group = MakeGroup();
    EXPECT_EQ(group->GetPublicKeyStore(), wxString::FromUTF8(m_Folder.Path() + "/Keys"));
    EXPECT_TRUE(group->m_KeyMissingAlert);
    EXPECT_TRUE(group->m_KeyIncorrectAlert);
    EXPECT_FALSE(group->m_KeyReceivedAlert);
    EXPECT_EQ(group->m_PrivateKeyStored, CEncryptionPreferences::StoredInPreferences);
}

TEST_F(EncryptionPreferencesTest, SavedPairLoadsBackIntoTheKeyHolder)
{
    {
        auto group = MakeGroup();
        group->SetKeyPair(s_Pair.Public, s_Pair.Private);
        group->m_KeyReceivedAlert = true;
        ASSERT_TRUE(group->Save(*m_Config));
    }
    // Forces the round trip through the file. The load below gets a key holder that has never seen
    // the pair, so installed keys can have come only from the settings.
    Reopen();
    CCryptoKeys fresh;
    CEncryptionPreferences group(m_Context, fresh, [] { return kBits; });
    ASSERT_TRUE(group.Load(*m_Config, nullptr));
    EXPECT_TRUE(fresh.HasIdentityKeys());
    EXPECT_EQ(fresh.GetPublicKey(), s_Pair.Public);
    EXPECT_TRUE(group.m_KeyReceivedAlert);
    // Load enters the group's own path while reading and must restore the caller's, or later
    // relative reads would land in the wrong place.
    EXPECT_EQ(m_Config->GetPath(), "/alice/Preferences");
}

TEST_F(EncryptionPreferencesTest, AStoredPrivateKeyMakesTheSettingsFilePrivate)
{
    ASSERT_TRUE(WriteText(m_SettingsPath, "[x]\ny=1\n", 0644));
    // The config opened in SetUp was created before this file existed, so it is reopened to start
    // from the content and the wide permissions just written.
    Reopen();
    auto group = MakeGroup();
    group->SetKeyPair(s_Pair.Public, s_Pair.Private);
    ASSERT_TRUE(group->Save(*m_Config));
    ASSERT_TRUE(m_Config->Flush());
    // Checked after the flush, because that is when the key text is written: the narrow mode has
    // to hold for the file as it stands with the key in it.
    EXPECT_EQ(FilePermissions(m_SettingsPath), 0600u);
    EXPECT_EQ(Stored("PrivateKey"), wxString::FromUTF8(s_Pair.Private));
}

TEST_F(EncryptionPreferencesTest, StorageChoiceDecidesWhichEntriesStay)
{
    struct Case
    {
        int Storage;
        bool PrivateKeyKept;
        bool FileKept;
    };
    // Storage 0 keeps the key text in the settings, 1 keeps just the path of a key file, and 2
    // keeps neither. The public key is expected to stay in all three cases.
    const Case kCases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Storage);
        auto group = MakeGroup();
        group->SetKeyPair(s_Pair.Public, s_Pair.Private);
        group->m_PrivateKeyFile = "/keys/PrivateKey.txt";
        // Saving under 0 and then 1 leaves entries of earlier choices for the last save to deal
        // with. With 2, for example, the file path written by the second save must be gone after
        // the third, so a save has to delete entries as well as write them.
        group->m_PrivateKeyStored = 0;
        ASSERT_TRUE(group->Save(*m_Config));
        group->m_PrivateKeyStored = 1;
        ASSERT_TRUE(group->Save(*m_Config));
        group->m_PrivateKeyStored = c.Storage;
        ASSERT_TRUE(group->Save(*m_Config));
        EXPECT_EQ(Stored("PrivateKey") != "<missing>", c.PrivateKeyKept);
        EXPECT_EQ(Stored("PrivateKeyFile") != "<missing>", c.FileKept);
        EXPECT_EQ(Stored("PublicKey"), wxString::FromUTF8(s_Pair.Public));
    }
}

TEST_F(EncryptionPreferencesTest, ExportLeavesThePrivateKeyOutUnlessAsked)
{
    auto group = MakeGroup();
    group->SetKeyPair(s_Pair.Public, s_Pair.Private);
    // Goes first, while the config holds no private key, so "<missing>" shows that this export
    // wrote none. The group's default storage would keep the key in the settings, so the flag has
    // to override it.
    ASSERT_TRUE(group->Export(*m_Config, false));
    EXPECT_EQ(Stored("PrivateKey"), "<missing>");
    EXPECT_EQ(Stored("PublicKey"), wxString::FromUTF8(s_Pair.Public));
    ASSERT_TRUE(group->Export(*m_Config, true));
    EXPECT_EQ(Stored("PrivateKey"), wxString::FromUTF8(s_Pair.Private));
}

TEST_F(EncryptionPreferencesTest, APairThatDidNotInstallSurvivesTheNextSave)
{
    {
        auto group = MakeGroup();
        group->SetKeyPair(s_Pair.Public, s_Pair.Private);
        group->m_PrivateKeyStored = CEncryptionPreferences::StoredByPrompt;
        ASSERT_TRUE(group->Save(*m_Config));
    }
    // The login at which the user cancels the prompt.
    CCryptoKeys keys;
    // This group knows the public key from the settings but installs nothing, because the load is
    // cancelled. Load still succeeds, and the save that follows must write the public key back, or
    // one cancelled prompt would cost the user the stored pair.
    CEncryptionPreferences group(m_Context, keys, [] { return kBits; });
    CScriptedPrompts prompts;
    prompts.Loads.push_back({false, "", ""});
    ASSERT_TRUE(group.Load(*m_Config, &prompts));
    EXPECT_FALSE(keys.HasIdentityKeys());
    EXPECT_EQ(prompts.Shown, std::vector<wxString>{"load private key"});
    ASSERT_TRUE(group.Save(*m_Config));
    EXPECT_EQ(Stored("PublicKey"), wxString::FromUTF8(s_Pair.Public));
    // Removing the pair on purpose erases it.
    group.ClearKeyPair();
    ASSERT_TRUE(group.Save(*m_Config));
    // Clearing leaves the entry in place with an empty value, so the expected result is an empty
    // string and not the missing marker.
    EXPECT_EQ(Stored("PublicKey"), "");
}

TEST_F(EncryptionPreferencesTest, LoadAsksForAMissingPrivateKey)
{
    const std::string keyFile = m_Folder.Path() + "/PrivateKey.txt";
    ASSERT_TRUE(WriteKeyFile(keyFile, s_Pair.Private, EKeyFileKind::PrivateKey));
    struct Case
    {
        const char* Name;
        std::deque<bool> YesNo;
        std::deque<CScriptedPrompts::CLoad> Loads;
        bool Installed;
        // Counts everything recorded, key loads included. A mismatch followed by the right key
        // gives question, load, question, load, which is 4; giving up after the mismatch stops at
        // the second question, which is 3.
        std::size_t Questions;
    };
    const Case kCases[] = {
        {"declined", {false}, {}, false, 1},
        {"loaded from another place", {true}, {{true, s_Pair.Private, wxString::FromUTF8(keyFile)}}, true, 2},
        {"mismatch, then given up", {true, false}, {{true, s_Small.Private, ""}}, false, 3},
        {"mismatch, then the right one", {true, true}, {{true, s_Small.Private, ""}, {true, s_Pair.Private, ""}}, true, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Config->DeleteGroup("Encryption Preferences");
        m_Config->Write("Encryption Preferences/PublicKey", wxString::FromUTF8(s_Pair.Public));
        m_Config->Write("Encryption Preferences/PrivateKeyStored", 1L);
        // No such file is ever created, so reading the private key fails in each case and brings
        // up the first question.
        m_Config->Write("Encryption Preferences/PrivateKeyFile", wxString::FromUTF8(m_Folder.Path() + "/gone.txt"));
        CCryptoKeys keys;
        CEncryptionPreferences group(m_Context, keys, [] { return kBits; });
        CScriptedPrompts prompts;
        prompts.YesNo = c.YesNo;
        prompts.Loads = c.Loads;
        ASSERT_TRUE(group.Load(*m_Config, &prompts));
        EXPECT_EQ(keys.HasIdentityKeys(), c.Installed);
        EXPECT_EQ(prompts.Shown.size(), c.Questions);
        ASSERT_FALSE(prompts.Shown.empty());
        EXPECT_TRUE(prompts.Shown.front().StartsWith("Error: Could Not Load Private Key"));
    }
}

// The login loads the group before its main window is up, without prompts: the question it
// could not ask waits for AskPrivateKeyQuestion, which asks it as a load with prompts would.
TEST_F(EncryptionPreferencesTest, ALoadWithoutPromptsKeepsItsQuestionForLater)
{
    const std::string keyFile = m_Folder.Path() + "/PrivateKey.txt";
    ASSERT_TRUE(WriteKeyFile(keyFile, s_Pair.Private, EKeyFileKind::PrivateKey));
    const std::string otherFile = m_Folder.Path() + "/OtherKey.txt";
    ASSERT_TRUE(WriteKeyFile(otherFile, s_Small.Private, EKeyFileKind::PrivateKey));
    const std::string gone = m_Folder.Path() + "/gone.txt";
    // The recorder joins caption and text with a colon, so this is the caption "Error: Could Not
    // Load Private Key" followed by the whole question.
    const wxString couldNotLoad = "Error: Could Not Load Private Key: Your private key could not be loaded. Would "
                                  "you like to load it from an alternate location?";
    struct Case
    {
        const char* Name;
        bool PublicKey;
        long Storage;
        std::string StoredPrivate; // storage "Preferences"
        std::string PrivateFile;   // storage "File"
        bool InstalledAtLoad;
        bool Due;
        std::deque<bool> YesNo;
        std::deque<CScriptedPrompts::CLoad> Loads;
        std::vector<wxString> Shown;
        // Describes the key holder after the question, not what the call returned. For "stored key
        // fits" it is true because the load had already installed the pair, although nothing was
        // asked.
        bool InstalledLater;
        std::string FileAfter; // "PrivateKeyFile" after the question
    };
    // A question is due when there is a public key but no private text could be obtained. A file
    // that can be read but holds another key neither installs nor asks, and without a public key
    // there is nothing to complete.
    const Case kCases[] = {
        {"prompt, key given", true, 2, "", "", false, true, {}, {{true, s_Pair.Private, ""}},
         {"load private key"}, true, ""},
        {"prompt, cancelled", true, 2, "", "", false, true, {}, {{false, "", ""}}, {"load private key"}, false, ""},
        {"file gone, loaded from another", true, 1, "", gone, false, true, {true},
         {{true, s_Pair.Private, wxString::FromUTF8(keyFile)}}, {couldNotLoad, "load private key"}, true, keyFile},
        {"file gone, declined", true, 1, "", gone, false, true, {false}, {}, {couldNotLoad}, false, gone},
        {"nothing in the settings", true, 0, "", "", false, true, {true}, {{true, s_Pair.Private, ""}},
         {couldNotLoad, "load private key"}, true, ""},
        {"stored key fits", true, 0, s_Pair.Private, "", true, false, {}, {}, {}, true, ""},
        {"file holds another key", true, 1, "", otherFile, false, false, {}, {}, {}, false, otherFile},
        {"no public key", false, 2, "", "", false, false, {}, {}, {}, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Config->DeleteGroup("Encryption Preferences");
        if (c.PublicKey)
            m_Config->Write("Encryption Preferences/PublicKey", wxString::FromUTF8(s_Pair.Public));
        m_Config->Write("Encryption Preferences/PrivateKeyStored", c.Storage);
        // Written even when empty, so "nothing in the settings" runs with a blank entry, which has
        // to be treated like no key at all.
        m_Config->Write("Encryption Preferences/PrivateKey", wxString::FromUTF8(c.StoredPrivate));
        m_Config->Write("Encryption Preferences/PrivateKeyFile", wxString::FromUTF8(c.PrivateFile));
        CCryptoKeys keys;
        CEncryptionPreferences group(m_Context, keys, [] { return kBits; });
        ASSERT_TRUE(group.Load(*m_Config));
        EXPECT_EQ(keys.HasIdentityKeys(), c.InstalledAtLoad);
        EXPECT_EQ(group.IsPrivateKeyQuestionDue(), c.Due);

        CScriptedPrompts prompts;
        prompts.YesNo = c.YesNo;
        prompts.Loads = c.Loads;
        // True only if this call installed the pair, hence the test for Due as well: keys already
        // installed by the load do not count.
        EXPECT_EQ(group.AskPrivateKeyQuestion(prompts), c.Due && c.InstalledLater);
        EXPECT_EQ(prompts.Shown, c.Shown);
        EXPECT_EQ(keys.HasIdentityKeys(), c.InstalledLater);
        EXPECT_FALSE(group.IsPrivateKeyQuestionDue()) << "asked once";
        // Declining leaves the path of the vanished file in place, while a key loaded from
        // elsewhere replaces it with that key's file.
        EXPECT_EQ(group.m_PrivateKeyFile.utf8_string(), c.FileAfter);
        if (c.InstalledLater) {
            EXPECT_EQ(group.GetPublicText(), s_Pair.Public);
            EXPECT_EQ(group.GetPrivateText(), s_Pair.Private);
        }
    }
}

// A pair the user set or removed before the question came up is not asked for again.
TEST_F(EncryptionPreferencesTest, AChangedPairDropsTheQuestion)
{
    const std::function<void(CEncryptionPreferences&)> kChanges[] = {
        [](CEncryptionPreferences& group) { group.SetKeyPair(s_Small.Public, s_Small.Private); },
        [](CEncryptionPreferences& group) { group.ClearKeyPair(); },
    };
    // Written once for both changes, because the loop loads from these entries and never saves
    // over them.
    m_Config->Write("Encryption Preferences/PublicKey", wxString::FromUTF8(s_Pair.Public));
    m_Config->Write("Encryption Preferences/PrivateKeyStored", 2L);
    for (const auto& change : kChanges) {
        CCryptoKeys keys;
        CEncryptionPreferences group(m_Context, keys, [] { return kBits; });
        ASSERT_TRUE(group.Load(*m_Config));
        // Makes sure that a question was waiting before the change; without it, the empty record
        // below would prove nothing.
        ASSERT_TRUE(group.IsPrivateKeyQuestionDue());
        change(group);
        CScriptedPrompts prompts;
        // A fitting key is ready in the script, so a question asked by mistake would succeed and
        // fail the checks below instead of passing for a cancelled one.
        prompts.Loads.push_back({true, s_Pair.Private, ""});
        EXPECT_FALSE(group.AskPrivateKeyQuestion(prompts));
        EXPECT_TRUE(prompts.Shown.empty());
    }
}

TEST_F(EncryptionPreferencesTest, OutOfRangeStorageLoadsAsPreferences)
{
    m_Config->Write("Encryption Preferences/PrivateKeyStored", 7L);
    auto group = MakeGroup();
    // Set to a value other than the expected one, so the 0 afterwards must come from Load and
    // cannot be the untouched default.
    group->m_PrivateKeyStored = 2;
    ASSERT_TRUE(group->Load(*m_Config, nullptr));
    EXPECT_EQ(group->m_PrivateKeyStored, 0);
}

TEST_F(EncryptionPreferencesTest, PickersTakeOnlyKeysOfTheAccountsSize)
{
    const std::string publicFile = m_Folder.Path() + "/public.txt";
    const std::string privateFile = m_Folder.Path() + "/private.txt";
    const std::string smallPublic = m_Folder.Path() + "/small-public.txt";
    const std::string smallPrivate = m_Folder.Path() + "/small-private.txt";
    // Builds the public key with CR LF line ends. The picker is expected to return the LF text, so
    // it has to normalize the file it reads.
    std::string crlf;
    for (char ch : s_Pair.Public)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ASSERT_TRUE(WriteText(publicFile, crlf));
    ASSERT_TRUE(WriteText(privateFile, s_Pair.Private, 0600));
    ASSERT_TRUE(WriteText(smallPublic, s_Small.Public));
    ASSERT_TRUE(WriteText(smallPrivate, s_Small.Private, 0600));
    auto group = MakeGroup();

    {
        SCOPED_TRACE("public picker: a private key file, then the public key");
        CScriptedPrompts prompts;
        prompts.Files = {wxString::FromUTF8(privateFile), wxString::FromUTF8(publicFile)};
        wxString chosen;
        EXPECT_EQ(group->ChooseRsaPublicKeyFile(prompts, chosen), s_Pair.Public);
        EXPECT_EQ(chosen, wxString::FromUTF8(publicFile));
        // Chooser, error, chooser: a file without a valid public key reports the error and asks
        // again.
        ASSERT_EQ(prompts.Shown.size(), 3u);
        EXPECT_EQ(prompts.Shown[1],
                  "Error: Invalid RSA Public Key: The file that you chose does not contain a valid RSA public key.");
    }
    {
        SCOPED_TRACE("public picker: a key of the wrong size ends the picking");
        CScriptedPrompts prompts;
        prompts.Files = {wxString::FromUTF8(smallPublic), wxString::FromUTF8(publicFile)};
        wxString chosen;
        EXPECT_EQ(group->ChooseRsaPublicKeyFile(prompts, chosen), "");
        EXPECT_TRUE(chosen.empty());
        // The good second file is still in the queue, so the chooser was not opened again. Unlike
        // an invalid file, a key of the wrong size ends this picker with empty results.
        EXPECT_EQ(prompts.Files.size(), 1u);
        EXPECT_TRUE(prompts.Shown.back().Contains("not the correct strength"));
    }
    {
        SCOPED_TRACE("private picker: both failures ask again");
        CScriptedPrompts prompts;
        // The public key is no private key and the small one has the wrong size, yet each leads to
        // another try. That records chooser, error, chooser, error, chooser, which makes the 5
        // entries expected below.
        prompts.Files = {wxString::FromUTF8(publicFile), wxString::FromUTF8(smallPrivate), wxString::FromUTF8(privateFile)};
        wxString chosen;
        EXPECT_EQ(group->ChooseRsaPrivateKeyFile(prompts, chosen), s_Pair.Private);
        EXPECT_EQ(chosen, wxString::FromUTF8(privateFile));
        EXPECT_EQ(prompts.Shown.size(), 5u);
    }
    {
        SCOPED_TRACE("cancel");
        CScriptedPrompts prompts;
        wxString chosen;
        EXPECT_EQ(group->ChooseRsaPrivateKeyFile(prompts, chosen), "");
    }
}

TEST_F(EncryptionPreferencesTest, SavedPrivateKeyFilesAreForTheOwnerOnly)
{
    const std::string path = m_Folder.Path() + "/mine.txt";
    ASSERT_TRUE(CEncryptionPreferences::SavePrivateKeyFile(wxString::FromUTF8(path), s_Pair.Private));
    EXPECT_EQ(FilePermissions(path), 0600u);
    EXPECT_EQ(ReadKeyFile(path), std::optional<std::string>(s_Pair.Private));
}

} // namespace

namespace {

// An exported group as another account's file holds it, below "/file/Preferences".
void WriteExportedGroup(wxConfigBase& config, const std::string& publicText, const std::string& privateText,
                        bool incorrectAlert)
{
    // Clears what the previous case wrote. The private key entry is written conditionally, so an
    // old one would otherwise remain and give a case a key it should not have.
    config.DeleteGroup("/file");
    config.SetPath("/file/Preferences/Encryption Preferences");
    config.Write("PublicKey", wxString::FromUTF8(publicText));
    config.Write("PrivateKeyStored", 0L);
    if (!privateText.empty())
        config.Write("PrivateKey", wxString::FromUTF8(privateText));
    config.Write("KeyIncorrectAlert", incorrectAlert);
    // Leaves the config at the parent of the group, the position from which the preview and the
    // import are called and to which the import must return it.
    config.SetPath("/file/Preferences");
}

} // namespace

TEST_F(EncryptionPreferencesTest, AnImportReplacesThePairOnlyWithAnotherThatInstallsWhenAllowed)
{
    KeyPair other;
    ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(kBits, other.Private, other.Public));
    const wxString ownFile = wxString::FromUTF8(m_Folder.Path() + "/own-private.txt");
    struct Case
    {
        const char* name;
        KeyPair file;
        bool takePair;
        bool takeWarnings;
        // The preview can announce a change that the import then refuses. A private key that does
        // not fit is shown as another pair, since its public key differs and has the right size,
        // but it fails to install.
        bool previewPair;
        bool installs;
    };
    const Case kCases[] = {
        {"one's own public key", {s_Pair.Public, ""}, true, true, false, false},
        {"a key of another size", {s_Small.Public, s_Small.Private}, true, true, false, false},
        {"another pair, not allowed", other, false, false, true, false},
        {"another pair, allowed", other, true, true, true, true},
        {"a private key that does not fit", {other.Public, s_Pair.Private}, true, true, true, false},
        {"no pair at all", {"", ""}, true, true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCryptoKeys keys;
        CEncryptionPreferences group(m_Context, keys, [] { return kBits; });
        group.SetKeyPair(s_Pair.Public, s_Pair.Private);
        group.m_PrivateKeyStored = CEncryptionPreferences::StoredInFile;
        group.m_PrivateKeyFile = ownFile;
        // Taken before the import touches the group, so preview and import both compare the file
        // with the account's own settings.
        const CEncryptionPreferences::CSettings own = group.GetSettings();

        // The false differs from the alert's default of true, so the preview reports changed
        // warnings in every case, and the final value shows whether they were taken.
        WriteExportedGroup(*m_Config, c.file.Public, c.file.Private, false);
        const CEncryptionPreferences::CImportPreview preview = group.PreviewImport(*m_Config, own);
        EXPECT_EQ(preview.m_ChangesKeyPair, c.previewPair);
        EXPECT_TRUE(preview.m_ChangesKeyWarnings);

        CScriptedPrompts prompts;
        // The result speaks for the key pair alone. With one's own public key in the file, the
        // warnings are taken over and the call still returns false.
        EXPECT_EQ(group.Import(*m_Config, &prompts, own, c.takeWarnings, c.takePair), c.installs);
        EXPECT_EQ(m_Config->GetPath(), "/file/Preferences");
        const KeyPair& held = c.installs ? other : s_Pair;
        EXPECT_EQ(group.GetPublicText(), held.Public);
        EXPECT_EQ(keys.GetPublicKey(), held.Public);
        EXPECT_TRUE(group.HasPrivateText());
        // Where the private key lives goes with the pair.
        EXPECT_EQ(group.m_PrivateKeyStored,
                  c.installs ? CEncryptionPreferences::StoredInPreferences : CEncryptionPreferences::StoredInFile);
        // The exported group has no private key path, so an installed pair clears the old one; a
        // refused pair must leave the user's own path as it was.
        EXPECT_EQ(group.m_PrivateKeyFile, c.installs ? wxString() : ownFile);
        EXPECT_EQ(group.m_KeyIncorrectAlert, !c.takeWarnings);
        // Each file carries its private key or has no pair to take: nothing to ask.
        EXPECT_TRUE(prompts.Shown.empty());
    }
    m_Config->SetPath("/");
}
