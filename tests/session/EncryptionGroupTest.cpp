// An account's encryption settings: its identity key pair and key store come from its own
// settings when its preferences load, and files holding its private key stay the owner's.
#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "session/ClientCore.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/filename.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Serves both the suite's shared key pair and the size callback handed to the replacement group in
// the last test.
constexpr int kBits = 1024;

// Gives each test its own temporary folder, settings file and config object, while one key pair is
// shared by the whole suite. The environment holds plain pointers to m_Context and m_Config, so
// both must outlive any account made from it.
class EncryptionGroupTest : public ::testing::Test
{
protected:
    // Runs once, before the first test, so the tests must only read the pair. The private key is
    // the first output and the public key the second.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(kBits, s_Private, s_Public));
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/talvera-account-keys-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Folder = made;
        // Deliberately not "Keys": the program folder is this same temporary folder, and the last
        // test needs it to have no folder of that name.
        m_Store = m_Folder + "/Keys of friends";
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(m_Store)));
        m_SettingsPath = m_Folder + "/settings.ini";
        m_Environment.m_SettingsFile = m_SettingsPath;
        m_Context.m_ProgramFolder = wxString::FromUTF8(m_Folder);
        m_Environment.m_PreferenceContext = &m_Context;
        // Every host name, "login.test" included, becomes the loopback address, so no test depends
        // on a name lookup.
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        Reopen();
    }

    // The config goes first because a wxFileConfig writes pending changes when destroyed, which
    // must not happen after its folder is gone.
    void TearDown() override
    {
        m_Config.reset();
        wxFileName::Rmdir(wxString::FromUTF8(m_Folder), wxPATH_RMDIR_RECURSIVE);
    }

    // The old object is flushed before the new one is built, since the new one reads the file in
    // its constructor and would miss unsaved entries. The environment's pointer then moves to the
    // new object, so call this before MakeAccount.
    void Reopen()
    {
        if (m_Config)
            m_Config->Flush();
        m_Config = std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(m_SettingsPath),
                                                  wxString(), wxCONFIG_USE_LOCAL_FILE);
        // By default wxConfig replaces $NAME in values it reads, which could alter a key or a
        // path.
        m_Config->SetExpandEnvVars(false);
        m_Environment.m_Config = m_Config.get();
    }

    // Leaves the config at its root, which the first test checks again after a load. The flush
    // also ensures that the file exists for a later chmod.
    void WriteSetting(const wxString& key, const wxString& value)
    {
        m_Config->SetPath("/alice/Preferences/Encryption Preferences");
        m_Config->Write(key, value);
        m_Config->SetPath("/");
        m_Config->Flush();
    }

    std::unique_ptr<CClientCore> MakeAccount()
    {
        return std::make_unique<CClientCore>("alice", "secret", false, false, "login.test", 0, true, 10, 120,
                                             m_Environment);
    }

    // The mask drops the file type, so a regular file's 0100600 gives 0600. A failed stat gives 0,
    // so a missing file cannot pass a check for 0600.
    static unsigned Permissions(const std::string& path)
    {
        struct stat info{};
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0u;
    }

    static std::string s_Public;
    static std::string s_Private;
    std::string m_Folder;
    std::string m_Store;
    std::string m_SettingsPath;
    CPreferenceContext m_Context;
    CClientCoreEnvironment m_Environment;
    std::unique_ptr<wxFileConfig> m_Config;
};

std::string EncryptionGroupTest::s_Public;
std::string EncryptionGroupTest::s_Private;

TEST_F(EncryptionGroupTest, IdentityKeyFileAndKeyStoreNamedInTheSettingsLoad)
{
    const std::string keyFile = m_Folder + "/alice-private.txt";
    ASSERT_TRUE(CEncryptionPreferences::SavePrivateKeyFile(wxString::FromUTF8(keyFile), s_Private));
    WriteSetting("PublicKey", wxString::FromUTF8(s_Public));
    // With "1" the private key is read from the file named by PrivateKeyFile; the next test uses
    // "0" and puts the text itself under PrivateKey.
    WriteSetting("PrivateKeyStored", "1");
    WriteSetting("PrivateKeyFile", wxString::FromUTF8(keyFile));
    WriteSetting("PublicKeyStore", wxString::FromUTF8(m_Store));
    WriteSetting("KeyReceivedAlert", "1");

    auto account = MakeAccount();
    // Constructing the account is not enough: the keys arrive with LoadPreferences.
    EXPECT_FALSE(account->GetCryptoKeys().HasIdentityKeys());
    ASSERT_TRUE(account->LoadPreferences());

    const CEncryptionPreferences* encryption = GetEncryptionPreferences(account->GetPreferences());
    ASSERT_NE(encryption, nullptr);
    EXPECT_TRUE(account->GetCryptoKeys().HasIdentityKeys());
    EXPECT_EQ(account->GetCryptoKeys().GetPublicKey(), s_Public);
    EXPECT_EQ(encryption->GetPublicKeyStore(), wxString::FromUTF8(m_Store));
    EXPECT_EQ(encryption->m_PrivateKeyFile, wxString::FromUTF8(keyFile));
    EXPECT_TRUE(encryption->m_KeyReceivedAlert);
    EXPECT_EQ(encryption->GetContactPublicKeyPath("bob", 0), m_Store + "/bob-0-Key.txt");
    EXPECT_TRUE(m_Config->GetPath().empty()); // back at the root

    // Saving keeps the key in its file: the settings never get the private text.
    ASSERT_TRUE(account->SaveUserSettings());
    m_Config->SetPath("/alice/Preferences/Encryption Preferences");
    EXPECT_FALSE(m_Config->HasEntry("PrivateKey"));
    EXPECT_EQ(m_Config->Read("PublicKey", wxString()), wxString::FromUTF8(s_Public));
    m_Config->SetPath("/");
    EXPECT_EQ(Permissions(keyFile), 0600u);
}

TEST_F(EncryptionGroupTest, PrivateKeyKeptInTheSettingsKeepsThemTheOwners)
{
    WriteSetting("PublicKey", wxString::FromUTF8(s_Public));
    WriteSetting("PrivateKeyStored", "0");
    WriteSetting("PrivateKey", wxString::FromUTF8(s_Private));
    // Opened to other readers first, so the 0600 expected at the end can't simply be left over
    // from the file's creation.
    ASSERT_EQ(::chmod(m_SettingsPath.c_str(), 0644), 0);
    Reopen();

    auto account = MakeAccount();
    ASSERT_TRUE(account->LoadPreferences());
    EXPECT_TRUE(account->GetCryptoKeys().HasIdentityKeys());
    ASSERT_TRUE(account->SaveUserSettings());
    // Flushing can replace the file on disk, so the permissions are read only afterwards.
    ASSERT_TRUE(m_Config->Flush());
    EXPECT_EQ(Permissions(m_SettingsPath), 0600u);
}

TEST_F(EncryptionGroupTest, AccountWithoutKeySettingsHasNoIdentityKeys)
{
    auto account = MakeAccount();
    ASSERT_TRUE(account->LoadPreferences());
    const CEncryptionPreferences* encryption = GetEncryptionPreferences(account->GetPreferences());
    ASSERT_NE(encryption, nullptr);
    EXPECT_FALSE(account->GetCryptoKeys().HasIdentityKeys());
    // No "Keys" folder beside the program: no store.
    EXPECT_TRUE(encryption->GetPublicKeyStore().empty());
    // A group plugged in before the load (the windows' own) is kept.
    auto replacement = std::make_unique<CEncryptionPreferences>(m_Context, account->GetCryptoKeys(),
                                                                [] { return kBits; });
    // Taken before the move, which leaves the unique_ptr null. The last check compares addresses,
    // so an equal but newly built group would fail it.
    const CEncryptionPreferences* mine = replacement.get();
    account->GetPreferences().SetEncryptionGroup(std::move(replacement));
    ASSERT_TRUE(account->LoadPreferences());
    EXPECT_EQ(GetEncryptionPreferences(account->GetPreferences()), mine);
}

} // namespace
