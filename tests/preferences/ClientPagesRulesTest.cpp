// The rules of the client pages without windows: typed counts, the theme list of a folder, what a
// change of the private-key storage needs, and what a refused key pair is told.
#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "preferences/ClientPagesRules.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Calls the page rules as plain functions and compares their answers with expected values, so no
// window or account takes part. Three of the four tests run through a table whose rows hold the
// inputs and the expected answer. The theme test instead builds a temporary folder on disk, lists
// it and removes it again. The tests share no state, so their order does not matter.
TEST(ClientPagesRulesTest, TypedCountsAreWholeNumbersWithinTheirLimits)
{
    struct Case
    {
        const char* Text;
        int Low;
        int High;
        int Stored;
    };
    // Text that is not wholly a number gives the low limit: "x" in 10..999 becomes 10. A readable
    // number outside the range moves to the nearer limit, so 5 becomes 10 and 1000 becomes 999.
    // The twenty-digit number becomes 0, not 99: overflow counts as unreadable, not as too large.
    const Case kCases[] = {
        {"0", 0, 99, 0},       {"7", 0, 99, 7},     {"99", 0, 99, 99},   {" 12 ", 0, 99, 12},
        {"5", 10, 999, 10},    {"0", 10, 999, 10},  {"999", 10, 999, 999}, {"1000", 10, 999, 999},
        {"x", 0, 99, 0},       {"x", 10, 999, 10},  {"", 0, 99, 0},      {"3.5", 0, 99, 0},
        {"-4", 0, 99, 0},      {"12ab", 0, 99, 0},  {"99999999999999999999", 0, 99, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ReadCountField(c.Text, c.Low, c.High), c.Stored) << '"' << c.Text << "\" in " << c.Low << ".." << c.High;
}

TEST(ClientPagesRulesTest, AFolderOffersTheBaseNamesOfItsArchivesAfterTheDefault)
{
    // mkdtemp writes the real name over the X characters, so this must be a writable array and is
    // read only after the call.
    char pattern[] = "/tmp/talvera-themes-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const wxString folder = pattern;
    for (const char* file : {"Blue.zip", "aqua.zip", "notes.txt", "Night.sky.zip", "Loud.ZIP"})
        ASSERT_TRUE(wxFFile(folder + "/" + file, "w").IsOpened());
    // Folders are no themes, not even one named like an archive, and their archives are not looked at.
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/Green"));
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/Folder.zip"));
    ASSERT_TRUE(wxFFile(folder + "/Green/Inner.zip", "w").IsOpened());

    // The order ignores case; by byte value "aqua" would come last. Only the final suffix is cut,
    // and "Loud.ZIP" is left out because the suffix must be in lower case.
    EXPECT_EQ(ListThemeArchiveNames(folder), (std::vector<wxString>{"aqua", "Blue", "Night.sky"}));
    EXPECT_EQ(MakeThemeList(folder), (std::vector<wxString>{" <Default>", "aqua", "Blue", "Night.sky"}));
    EXPECT_EQ(MakeThemeList(folder + "/gone"), std::vector<wxString>{" <Default>"});
    EXPECT_EQ(MakeThemeList(wxString()), std::vector<wxString>{" <Default>"});
    // The folder still holds files and subfolders, and a plain Rmdir removes only an empty one.
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(ClientPagesRulesTest, StorageChangesNeedAFileOrAConfirmationFirst)
{
    struct Case
    {
        int Storage;
        bool HoldsPrivateKey;
        EKeyStorageStep Step;
    };
    // Holding a key matters only for storage in a file, where it must be saved first. The prompt
    // needs a confirmation with or without a key.
    const Case kCases[] = {
        {CEncryptionPreferences::StoredInPreferences, true, EKeyStorageStep::Take},
        {CEncryptionPreferences::StoredInPreferences, false, EKeyStorageStep::Take},
        {CEncryptionPreferences::StoredInFile, true, EKeyStorageStep::SavePrivateKey},
        {CEncryptionPreferences::StoredInFile, false, EKeyStorageStep::Take},
        {CEncryptionPreferences::StoredByPrompt, true, EKeyStorageStep::ConfirmPrompt},
        {CEncryptionPreferences::StoredByPrompt, false, EKeyStorageStep::ConfirmPrompt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(DecideKeyStorageStep(c.Storage, c.HoldsPrivateKey), c.Step)
            << c.Storage << (c.HoldsPrivateKey ? " with" : " without") << " a private key";
}

TEST(ClientPagesRulesTest, EveryRefusedPairIsToldWhy)
{
    struct Case
    {
        int Check;
        const char* Caption;
        const char* Text;
    };
    const Case kCases[] = {
        {KEY_CHECK_UNREADABLE, "Error: RSA Keypair Error",
         "Sorry, but the private and public keys you provided are not valid, and have not been loaded."},
        {KEY_CHECK_WRONG_SIZE, "Error: RSA Keypair Invalid Strength",
         "Sorry, but the private and public keys you provided are not of the required strength, and have not been "
         "loaded."},
        {KEY_CHECK_MISMATCH, "Error: RSA Keypair Mismatch",
         "Sorry, but the private and public keys you provided are not a valid keypair and have not been loaded."},
        {42, "Error: RSA Keypair Error",
         "Sorry, but the private and public keys you provided are not valid, and have not been loaded."},
    };
    // An accepted pair has no refusal to dereference, so it is checked apart from the rows.
    EXPECT_FALSE(DescribeKeyPairRefusal(KEY_CHECK_OK));
    for (const Case& c : kCases) {
        const auto refusal = DescribeKeyPairRefusal(c.Check);
        ASSERT_TRUE(refusal) << c.Check;
        EXPECT_EQ(refusal->m_Caption, c.Caption);
        EXPECT_EQ(refusal->m_Text, c.Text);
    }
}

} // namespace
