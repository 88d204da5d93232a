// "Encryption" in the Preferences window with its real controls: the key store and warnings, the
// own pair generated, loaded from files (and refused), viewed and removed, where its private key
// is kept, and the questions on leaving.
#include "core/HyperLink.h"
#include "core/KeyFiles.h"
#include "peer/KeyDisplayFrame.h"
#include "peer/KeyFingerprintCtrl.h"
#include "preferences/EncryptionPage.h"
#include "tests/preferences/ClientPagesFixture.h"

namespace {

// Each test here prepares an account's encryption group, opens the page, works its controls and
// then compares up to three places that have to agree: the controls, the stored group from
// Keys(account) and the keys in use from GetCryptoKeys(). Answers to questions and pickers are set
// in the fixture's members before the click that raises them, and what was asked, reported or
// requested is checked afterwards. Most tests also leave the page, because leaving is what stores
// the controls and what raises the page's last questions.
class EncryptionPageTest : public ClientPagesFixture
{
protected:
    void SetUp() override
    {
        ClientPagesFixture::SetUp();
        m_Store = MakeFolder("Keys of friends");
        // Four files cover the ways a load can go: the two halves of a fitting pair, a public key
        // that belongs to somebody else, and a text that holds no key at all.
        WriteText(Path("alice-private.txt"), s_AlicePrivate);
        WriteText(Path("alice-public.txt"), s_AlicePublic);
        WriteText(Path("bob-public.txt"), s_BobPublic);
        WriteText(Path("notes.txt"), "Only words.\n");
    }

    // Alice with her pair installed and her key store set.
    CClientCore& MakeAlice(std::int32_t network = 0)
    {
        CClientCore& alice = MakeAccount("alice", 7, network);
        Keys(alice).SetPublicKeyStore(wxString::FromUTF8(m_Store));
        // The pair is 1024-bit, the size of network 0. The tests below expect 512 bits on networks
        // 3 and 4, so there Alice is left without a pair. SetKeyPair takes the public text first
        // and fills both the group and the keys in use.
        if (network == 0)
            Keys(alice).SetKeyPair(s_AlicePublic, s_AlicePrivate);
        return alice;
    }
    // The selected index is compared directly with the Stored... values, so the order of the radio
    // box's entries has to match those constants.
    static int Storage(wxWindow* page) { return Control<wxRadioBox>(page, ID_ENCRYPTION_STORAGE)->GetSelection(); }
    static std::vector<CShowKeyFrame*> KeyFrames()
    {
        std::vector<CShowKeyFrame*> frames;
        // A top-level window that has been destroyed can stay in this list until wxWidgets really
        // deletes it, so frames on their way out are skipped.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<CShowKeyFrame*>(window); frame && !frame->IsBeingDeleted())
                frames.push_back(frame);
        return frames;
    }

    std::string m_Store;
};

// A round trip without a user's change: the group is set directly, the page shows it, and leaving
// has to write the same values back. In each of the first three cases one warning is off and the
// other two are on, so two boxes wired to each other's field would be noticed.
TEST_F(EncryptionPageTest, ShowsAndStoresTheGroupAsItIs)
{
    CClientCore& alice = MakeAlice();
    CEncryptionPreferences& keys = Keys(alice);
    const std::string file = Path("alice-private.txt");
    struct Case
    {
        bool Received;
        bool Missing;
        bool Incorrect;
        int Storage;
    };
    const Case kCases[] = {
        {false, true, true, CEncryptionPreferences::StoredInPreferences},
        {true, false, true, CEncryptionPreferences::StoredInFile},
        {true, true, false, CEncryptionPreferences::StoredByPrompt},
        {false, false, false, CEncryptionPreferences::StoredInFile},
    };
    for (const Case& c : kCases) {
        keys.m_KeyReceivedAlert = c.Received;
        keys.m_KeyMissingAlert = c.Missing;
        keys.m_KeyIncorrectAlert = c.Incorrect;
        keys.m_PrivateKeyStored = c.Storage;
        // The path goes only with file storage and names a file that SetUp wrote. Leaving
        // therefore finds it in place and has no reason to ask about a missing key file.
        keys.m_PrivateKeyFile = c.Storage == CEncryptionPreferences::StoredInFile ? wxString::FromUTF8(file) : wxString();
        // No control is compared with this field, so it is set to true to prove that storing the
        // page carries it through and does not reset it.
        keys.m_ShownKeyNoStore = true;
        wxWindow* page = OpenPage(alice, "Encryption");
        EXPECT_EQ(Label(page, ID_ENCRYPTION_STORE), m_Store);
        EXPECT_EQ(Checked(page, ID_ENCRYPTION_ALERT_RECEIVED), c.Received);
        EXPECT_EQ(Checked(page, ID_ENCRYPTION_ALERT_MISSING), c.Missing);
        EXPECT_EQ(Checked(page, ID_ENCRYPTION_ALERT_INCORRECT), c.Incorrect);
        EXPECT_EQ(Storage(page), c.Storage);
        EXPECT_EQ(Enabled(page, ID_ENCRYPTION_FILE), c.Storage == CEncryptionPreferences::StoredInFile);
        EXPECT_TRUE(Enabled(page, ID_ENCRYPTION_VIEW_PUBLIC));
        EXPECT_TRUE(Enabled(page, ID_ENCRYPTION_VIEW_PRIVATE));
        // Filling the controls from the group must not count as a change by the user, so there is
        // nothing to undo yet.
        EXPECT_FALSE(DialogOf(alice)->GetUndoButton()->IsEnabled());
        // Leaving writes the controls into the group, so the comparisons with the group only mean
        // something after it. It returns false when the page holds the user back.
        ASSERT_TRUE(Leave(alice));
        EXPECT_EQ(keys.GetPublicKeyStore().utf8_string(), m_Store);
        EXPECT_EQ(keys.m_KeyReceivedAlert, c.Received);
        EXPECT_EQ(keys.m_KeyMissingAlert, c.Missing);
        EXPECT_EQ(keys.m_KeyIncorrectAlert, c.Incorrect);
        EXPECT_EQ(keys.m_PrivateKeyStored, c.Storage);
        EXPECT_EQ(keys.m_PrivateKeyFile.utf8_string(), c.Storage == CEncryptionPreferences::StoredInFile ? file : "");
        EXPECT_TRUE(keys.m_ShownKeyNoStore);
        EXPECT_EQ(keys.GetPublicText(), s_AlicePublic);
        EXPECT_EQ(alice.GetCryptoKeys().GetPublicKey(), s_AlicePublic);
    }
    // Checked once for all four rounds: with a key store set and the key file present, leaving
    // raises no question.
    EXPECT_TRUE(m_Asked.empty());
}

TEST_F(EncryptionPageTest, TheLinkNamesTheAccountsKeySize)
{
    const struct
    {
        std::int32_t Network;
        const char* Text;
    } kCases[] = {{0, "1024-bit RSA Encryption"}, {3, "512-bit RSA Encryption"}};
    // The id also makes the name, so the two accounts are user20 and user21 and share neither
    // identity nor settings.
    std::int32_t id = 20;
    for (const auto& c : kCases) {
        CClientCore& account = MakeAccount("user" + std::to_string(id), id, c.Network);
        ++id;
        wxWindow* page = OpenPage(account, "Encryption");
        auto* link = Control<wxHyperLink>(page, ID_ENCRYPTION_KEY_SIZE);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->GetLabel(), c.Text);
        EXPECT_EQ(link->GetURL(), GetPublicKeyHelpUrl());
        // The link carries the id of the account it was made for, which the differing ids make
        // visible.
        EXPECT_EQ(link->GetClient(), account.GetUserId());
        m_DefaultAnswer = false; // no key store: let the window close
        DialogOf(account)->CloseAndDestroy();
    }
}

TEST_F(EncryptionPageTest, AGeneratedPairHasTheAccountsKeySizeAndIsUsedAtOnce)
{
    const struct
    {
        std::int32_t Network;
        int Bits;
    } kCases[] = {{0, 1024}, {4, 512}};
    std::int32_t id = 30;
    for (const auto& c : kCases) {
        CClientCore& account = MakeAccount("user" + std::to_string(id), id, c.Network);
        ++id;
        // With a store set, leaving asks nothing, which the empty m_Asked at the end relies on.
        Keys(account).SetPublicKeyStore(wxString::FromUTF8(m_Store));
        wxWindow* page = OpenPage(account, "Encryption");
        EXPECT_FALSE(Enabled(page, ID_ENCRYPTION_VIEW_PUBLIC));
        EXPECT_FALSE(Enabled(page, ID_ENCRYPTION_VIEW_PRIVATE));
        // No answer is prepared, because an account without a pair has nothing to replace and must
        // not be asked.
        Click(page, ID_ENCRYPTION_GENERATE);
        // Read before the page is left: the new pair has to be in use straight after the click,
        // not only once the page is stored.
        const std::string publicText = account.GetCryptoKeys().GetPublicKey();
        EXPECT_EQ(ValidatePublicKey(publicText, c.Bits), KEY_CHECK_OK) << c.Bits;
        EXPECT_EQ(Keys(account).GetPublicText(), publicText);
        // The public text comes from the keys in use and the private text from the group, so this
        // also shows that both halves come from the same generation.
        EXPECT_EQ(ValidateKeyPair(publicText, Keys(account).GetPrivateText(), c.Bits), KEY_CHECK_OK);
        EXPECT_TRUE(Enabled(page, ID_ENCRYPTION_VIEW_PUBLIC));
        EXPECT_TRUE(Enabled(page, ID_ENCRYPTION_VIEW_PRIVATE));
        // "Preferences": no file is asked for; and the windows take input again.
        EXPECT_TRUE(m_SaveRequests.empty());
        EXPECT_TRUE(DialogOf(account)->IsEnabled());
        ASSERT_TRUE(Leave(account));
        // Storing the page must not put back the key state it was opened with.
        EXPECT_EQ(account.GetCryptoKeys().GetPublicKey(), publicText);
    }
    EXPECT_TRUE(m_Asked.empty());
}

TEST_F(EncryptionPageTest, ReplacingAPairAsksFirst)
{
    CClientCore& alice = MakeAlice();
    wxWindow* page = OpenPage(alice, "Encryption");
    // The same click is made twice on one open page, first answered No and then Yes, so the
    // refusal must leave the page ready to ask again.
    m_Answers = {false};
    Click(page, ID_ENCRYPTION_GENERATE);
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Confirm RSA Keypair Generation");
    EXPECT_EQ(m_Asked[0].Text, "Generating a new random RSA keypair will replace your existing keypair. Are you sure "
                               "you want to generate a new RSA keypair?");
    EXPECT_EQ(alice.GetCryptoKeys().GetPublicKey(), s_AlicePublic);
    m_Answers = {true};
    Click(page, ID_ENCRYPTION_GENERATE);
    // A generated key is random, so the test can only say that it is no longer the old one.
    EXPECT_NE(alice.GetCryptoKeys().GetPublicKey(), s_AlicePublic);
}

TEST_F(EncryptionPageTest, APairWhoseKeyLivesInAFileIsUsedOnlyOnceTheFileIsWritten)
{
    CClientCore& alice = MakeAlice();
    CEncryptionPreferences& keys = Keys(alice);
    // "Prompt" and a cancelled save: the old pair and both view buttons stay.
    keys.m_PrivateKeyStored = CEncryptionPreferences::StoredByPrompt;
    wxWindow* page = OpenPage(alice, "Encryption");
    m_Answers = {true};
    // The Yes goes to the question about replacing the pair. No file name has been prepared, so
    // the save request that follows counts as cancelled.
    Click(page, ID_ENCRYPTION_GENERATE);
    ASSERT_EQ(m_SaveRequests.size(), 1u);
    EXPECT_EQ(m_SaveRequests[0].Title, "Save RSA Private Key");
    EXPECT_EQ(m_SaveRequests[0].Start, "PrivateKey.txt");
    EXPECT_EQ(m_SaveRequests[0].Wildcard, "Text Files (*.txt)|*.txt");
    EXPECT_EQ(alice.GetCryptoKeys().GetPublicKey(), s_AlicePublic);
    // Both the keys in use and the group are checked, since a cancelled save may change neither of
    // them.
    EXPECT_EQ(keys.GetPublicText(), s_AlicePublic);
    EXPECT_TRUE(Enabled(page, ID_ENCRYPTION_VIEW_PUBLIC));
    EXPECT_TRUE(Enabled(page, ID_ENCRYPTION_VIEW_PRIVATE));

    // Choosing "File" with a key held asks for its file first: cancelled, the choice goes back.
    PickRadioBox(page, ID_ENCRYPTION_STORAGE, CEncryptionPreferences::StoredInFile);
    // The radio box had already moved to "File" when the request came, so the page has to set it
    // back itself.
    EXPECT_EQ(Storage(page), CEncryptionPreferences::StoredByPrompt);
    ASSERT_EQ(m_SaveRequests.size(), 2u);
    // A place that cannot be written is reported and the same name offered again.
    m_FilesToSave = {Path("no such folder/key.txt"), Path("my key.txt")};
    PickRadioBox(page, ID_ENCRYPTION_STORAGE, CEncryptionPreferences::StoredInFile);
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].Caption, "Error: Could Not Save Private Key");
    EXPECT_EQ(m_Errors[0].Text, "Sorry, but your private key could not be written to the file you specified. Please "
                                "try saving to another location.");
    // One request from generating, one from the cancelled choice and two from this one: the failed
    // name and its repeat make four.
    ASSERT_EQ(m_SaveRequests.size(), 4u);
    EXPECT_EQ(m_SaveRequests[3].Start, "PrivateKey.txt");
    EXPECT_EQ(Storage(page), CEncryptionPreferences::StoredInFile);
    EXPECT_EQ(Label(page, ID_ENCRYPTION_FILE), Path("my key.txt"));
    EXPECT_EQ(ReadText(Path("my key.txt")), s_AlicePrivate);
    // Mode 0600 lets only the file's owner read and write the private key.
    EXPECT_EQ(FilePermissions(Path("my key.txt")), 0600u);

    // A new pair under "File" is written there first (the shown file is offered), then used.
    m_Answers = {true};
    m_FilesToSave = {Path("new key.txt")};
    Click(page, ID_ENCRYPTION_GENERATE);
    EXPECT_EQ(m_SaveRequests.back().Start, Path("my key.txt"));
    const std::string newPublic = alice.GetCryptoKeys().GetPublicKey();
    ASSERT_NE(newPublic, s_AlicePublic);
    // The private half is read from the file and not from the group, so this proves that what was
    // written belongs to the public key now in use.
    EXPECT_EQ(ValidateKeyPair(newPublic, ReadText(Path("new key.txt")), 1024), KEY_CHECK_OK);
    EXPECT_EQ(FilePermissions(Path("new key.txt")), 0600u);
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(keys.m_PrivateKeyStored, CEncryptionPreferences::StoredInFile);
    // The path moved on from "my key.txt" when the new pair was written, and leaving stores the
    // newer one.
    EXPECT_EQ(keys.m_PrivateKeyFile.utf8_string(), Path("new key.txt"));
}

TEST_F(EncryptionPageTest, StorageChoicesTakeWhatTheyNeed)
{
    // Without a private key "File" is taken at once, and leaving asks nothing about its file.
    CClientCore& bob = MakeAccount("bob", 8);
    Keys(bob).SetPublicKeyStore(wxString::FromUTF8(m_Store));
    wxWindow* page = OpenPage(bob, "Encryption");
    PickRadioBox(page, ID_ENCRYPTION_STORAGE, CEncryptionPreferences::StoredInFile);
    EXPECT_TRUE(m_SaveRequests.empty());
    EXPECT_EQ(Storage(page), CEncryptionPreferences::StoredInFile);
    EXPECT_TRUE(Enabled(page, ID_ENCRYPTION_FILE));
    ASSERT_TRUE(Leave(bob));
    EXPECT_TRUE(m_Asked.empty());
    EXPECT_EQ(Keys(bob).m_PrivateKeyStored, CEncryptionPreferences::StoredInFile);

    // "Prompt" is confirmed; No keeps the choice before.
    page = OpenPage(bob, "Encryption");
    // No comes first, so "File" has to be restored before the second round can choose "Prompt"
    // again and be answered Yes.
    for (const bool yes : {false, true}) {
        m_Answers = {yes};
        PickRadioBox(page, ID_ENCRYPTION_STORAGE, CEncryptionPreferences::StoredByPrompt);
        EXPECT_EQ(m_Asked.back().Caption, "Are You Sure?");
        EXPECT_EQ(m_Asked.back().Text, "Prompt requires you to load your private key manually each time you log in. "
                                       "Are you sure you want to use Prompt?");
        EXPECT_EQ(Storage(page), yes ? CEncryptionPreferences::StoredByPrompt : CEncryptionPreferences::StoredInFile);
    }
    // "Preferences" is free.
    PickRadioBox(page, ID_ENCRYPTION_STORAGE, CEncryptionPreferences::StoredInPreferences);
    // Both questions come from the loop above; going back to "Preferences" adds none.
    EXPECT_EQ(m_Asked.size(), 2u);
    EXPECT_FALSE(Enabled(page, ID_ENCRYPTION_FILE));
    ASSERT_TRUE(Leave(bob));
    EXPECT_EQ(Keys(bob).m_PrivateKeyStored, CEncryptionPreferences::StoredInPreferences);
}

TEST_F(EncryptionPageTest, APairFromFilesIsTakenOnlyWhenItFits)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CEncryptionPreferences& keys = Keys(alice);
    keys.SetPublicKeyStore(wxString::FromUTF8(m_Store));
    // The group starts with file storage and a path but no pair. The old path serves as a marker:
    // the label may change only when a pair is really taken.
    keys.m_PrivateKeyStored = CEncryptionPreferences::StoredInFile;
    keys.m_PrivateKeyFile = wxString::FromUTF8(Path("old key.txt"));
    WriteText(Path("old key.txt"), "kept");
    wxWindow* page = OpenPage(alice, "Encryption");

    // A pair that does not fit: told so without an owner, nothing taken, the file kept.
    m_KeyFilesToOpen = {Path("alice-private.txt"), Path("bob-public.txt")};
    Click(page, ID_ENCRYPTION_LOAD);
    // The private key is asked for first and the public one second, so the files prepared for the
    // pickers have to be in that order.
    EXPECT_EQ(m_KeyFileRequests, (std::vector<std::string>{"Select File Containing RSA Private Key",
                                                           "Select File Containing RSA Public Key"}));
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].Caption, "Error: RSA Keypair Mismatch");
    EXPECT_EQ(m_Errors[0].Text,
              "Sorry, but the private and public keys you provided are not a valid keypair and have not been loaded.");
    EXPECT_FALSE(alice.GetCryptoKeys().HasIdentityKeys());
    EXPECT_FALSE(Enabled(page, ID_ENCRYPTION_VIEW_PUBLIC));
    EXPECT_EQ(Label(page, ID_ENCRYPTION_FILE), Path("old key.txt"));

    // Files that hold no key of the account's size are refused by the pickers, which ask again.
    std::string smallPrivate;
    std::string smallPublic;
    // The generator hands back the private text first and the public one second, the reverse of
    // SetKeyPair's order.
    ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(512, smallPrivate, smallPublic));
    WriteText(Path("small-private.txt"), smallPrivate);
    WriteText(Path("small-public.txt"), smallPublic);
    // Both records are emptied so that the counts below belong to the next click alone.
    m_Errors.clear();
    m_KeyFileRequests.clear();
    // The private picker refuses the first three files and takes the fourth, alice-private.txt.
    // The public picker then refuses the same file, as it holds no public key, and ends with the
    // 512-bit one. Six files with one accepted give six requests and five errors.
    m_KeyFilesToOpen = {Path("notes.txt"),         Path("alice-public.txt"), Path("small-private.txt"),
                        Path("alice-private.txt"), Path("alice-private.txt"), Path("small-public.txt")};
    Click(page, ID_ENCRYPTION_LOAD);
    const std::vector<std::pair<std::string, std::string>> kRefusals = {
        {"Error: Invalid RSA Private Key", "The file that you chose does not contain a valid RSA private key."},
        {"Error: Invalid RSA Private Key", "The file that you chose does not contain a valid RSA private key."},
        {"Error: Invalid RSA Private Key",
         "The file that you chose contains a valid RSA private key, but the key is not the correct strength."},
        {"Error: Invalid RSA Public Key", "The file that you chose does not contain a valid RSA public key."},
        // The public picker gives up after a key of the wrong size.
        {"Error: Invalid RSA Public Key",
         "The file that you chose contains a valid RSA public key, but the key is not the correct strength."},
    };
    ASSERT_EQ(m_Errors.size(), kRefusals.size());
    for (std::size_t i = 0; i < kRefusals.size(); ++i) {
        EXPECT_EQ(m_Errors[i].Caption, kRefusals[i].first) << i;
        EXPECT_EQ(m_Errors[i].Text, kRefusals[i].second) << i;
    }
    EXPECT_EQ(m_KeyFileRequests.size(), 6u);
    // One private key was accepted on the way, but half a pair must not be installed, and the file
    // label must not follow it either.
    EXPECT_FALSE(alice.GetCryptoKeys().HasIdentityKeys());
    EXPECT_EQ(Label(page, ID_ENCRYPTION_FILE), Path("old key.txt"));

    // A pair that fits is taken at once and names the private-key file.
    m_Errors.clear();
    m_KeyFilesToOpen = {Path("alice-private.txt"), Path("alice-public.txt")};
    Click(page, ID_ENCRYPTION_LOAD);
    EXPECT_TRUE(m_Errors.empty());
    EXPECT_EQ(alice.GetCryptoKeys().GetPublicKey(), s_AlicePublic);
    // The group already holds the private text before the page is left, just as the public key is
    // already in use.
    EXPECT_EQ(keys.GetPrivateText(), s_AlicePrivate);
    EXPECT_TRUE(Enabled(page, ID_ENCRYPTION_VIEW_PRIVATE));
    EXPECT_EQ(Label(page, ID_ENCRYPTION_FILE), Path("alice-private.txt"));
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(keys.m_PrivateKeyFile.utf8_string(), Path("alice-private.txt"));
}

TEST_F(EncryptionPageTest, RestoreDefaultsRemovesThePairOnlyAfterSayingSo)
{
    CClientCore& alice = MakeAlice();
    CEncryptionPreferences& keys = Keys(alice);
    // All three warnings are set opposite to their defaults, so after the restore each box has to
    // flip and none can pass by chance.
    keys.m_KeyReceivedAlert = true;
    keys.m_KeyMissingAlert = keys.m_KeyIncorrectAlert = false;
    wxWindow* page = OpenPage(alice, "Encryption");
    const std::string kWarning = "Restoring the defaults also removes your RSA key pair. Contacts will then no longer "
                                 "recognise your identity key. Are you sure?";
    m_Answers = {false};
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Are You Sure?");
    EXPECT_EQ(m_Asked[0].Text, kWarning);
    // After No, neither the pair nor the boxes may have been touched; the restore has to ask
    // before it resets anything.
    EXPECT_EQ(alice.GetCryptoKeys().GetPublicKey(), s_AlicePublic);
    EXPECT_TRUE(Checked(page, ID_ENCRYPTION_ALERT_RECEIVED));

    m_Answers = {true};
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(m_Asked[1].Text, kWarning);
    EXPECT_FALSE(alice.GetCryptoKeys().HasIdentityKeys());
    EXPECT_FALSE(Enabled(page, ID_ENCRYPTION_VIEW_PUBLIC));
    EXPECT_FALSE(Enabled(page, ID_ENCRYPTION_VIEW_PRIVATE));
    EXPECT_FALSE(Checked(page, ID_ENCRYPTION_ALERT_RECEIVED));
    EXPECT_TRUE(Checked(page, ID_ENCRYPTION_ALERT_MISSING));
    EXPECT_TRUE(Checked(page, ID_ENCRYPTION_ALERT_INCORRECT));
    // Without a pair the usual question.
    m_Answers = {false};
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    // The longer warning depends on a pair being there. The Yes before this removed it, so the
    // wording falls back to the general one.
    EXPECT_EQ(m_Asked[2].Text, "Are you sure you want to restore default settings?");

    // The defaults have no key store here: leaving asks, No closes; the save holds no key.
    m_Answers = {false};
    EXPECT_TRUE(CloseByUser(DialogOf(alice)));
    // The fallback "missing" tells an absent entry from an empty one: the save has to write the
    // public key entry, and write it empty. For the private key below, absent and empty are both
    // accepted.
    EXPECT_EQ(m_Config->Read("/alice/Preferences/Encryption Preferences/PublicKey", "missing"), "");
    EXPECT_EQ(m_Config->Read("/alice/Preferences/Encryption Preferences/PrivateKey", ""), "");
    // The settings file itself is searched for the start of the private key, so a copy left under
    // any other entry would be found too.
    EXPECT_EQ(ReadText(m_SettingsPath).find(s_AlicePrivate.substr(0, 40)), std::string::npos);
}

TEST_F(EncryptionPageTest, AKeptPairSurvivesASaveAfterNoAndAStoredPairIsAlsoNamed)
{
    CClientCore& alice = MakeAlice();
    OpenPage(alice, "Encryption");
    m_Answers = {false};
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_TRUE(CloseByUser(DialogOf(alice)));
    // The refused restore is followed by a save, which must still write both halves in full.
    EXPECT_EQ(m_Config->Read("/alice/Preferences/Encryption Preferences/PublicKey").utf8_string(), s_AlicePublic);
    EXPECT_EQ(m_Config->Read("/alice/Preferences/Encryption Preferences/PrivateKey").utf8_string(), s_AlicePrivate);

    // Asked for at every login: the next login without an answer holds the pair only as stored,
    // and Restore Defaults names it all the same.
    wxWindow* page = OpenPage(alice, "Encryption");
    m_Answers = {true};
    PickRadioBox(page, ID_ENCRYPTION_STORAGE, CEncryptionPreferences::StoredByPrompt);
    EXPECT_TRUE(CloseByUser(DialogOf(alice)));
    // The same name with a new id stands for the next login: it picks up the settings saved under
    // "/alice". With "Prompt" and no key supplied, the public text is in the group while no
    // identity keys are in use.
    CClientCore& again = MakeAccount("alice", 9);
    ASSERT_FALSE(again.GetCryptoKeys().HasIdentityKeys());
    ASSERT_EQ(Keys(again).GetPublicText(), s_AlicePublic);
    page = OpenPage(again, "Encryption");
    // The view buttons follow the keys in use, whereas the restore warning below also takes
    // account of a pair that is merely stored.
    EXPECT_FALSE(Enabled(page, ID_ENCRYPTION_VIEW_PUBLIC));
    m_Answers = {false};
    Click(DialogOf(again), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(m_Asked.back().Text, "Restoring the defaults also removes your RSA key pair. Contacts will then no longer "
                                   "recognise your identity key. Are you sure?");
    EXPECT_EQ(Keys(again).GetPublicText(), s_AlicePublic);
}

TEST_F(EncryptionPageTest, LeavingWithoutAKeyStoreAsksEveryTime)
{
    CClientCore& alice = MakeAlice();
    // MakeAlice sets a store, so it is emptied again before the page reads the group.
    Keys(alice).SetPublicKeyStore(wxString());
    wxWindow* page = OpenPage(alice, "Encryption");
    EXPECT_EQ(Label(page, ID_ENCRYPTION_STORE), "");
    const std::string kCaption = "Error: Public Key Store Folder";

    // Another page: Yes stays and opens the chooser once the question is over.
    m_Answers = {true};
    // An empty folder chooses nothing, so the store remains unset and the later steps meet the
    // same question again.
    m_ChosenFolder = "";
    EXPECT_FALSE(Leave(alice));
    EXPECT_EQ(m_Asked.back().Caption, kCaption);
    EXPECT_EQ(m_Asked.back().Text, "You must store your contacts' public keys in order to benefit from the identity "
                                   "verification features. Do you want to specify a folder now?");
    EXPECT_EQ(m_Asked.back().Icon, wxICON_QUESTION);
    EXPECT_TRUE(m_FolderRequests.empty());
    // The chooser was only posted by the Yes, so no request exists until the posted work runs,
    // after Leave has returned.
    RunPosted();
    ASSERT_EQ(m_FolderRequests.size(), 1u);
    EXPECT_EQ(m_FolderRequests[0].first, "Contacts' Public Keys Store:");

    // Export and closing ask the same; Yes stops both.
    m_Answers = {true};
    m_ChosenFile = Path("export.txt");
    Click(DialogOf(alice), ID_PREFERENCES_EXPORT);
    // A file for the export is ready, yet its chooser must not even open: the question about the
    // store comes before it.
    EXPECT_EQ(m_ExportChoosers, 0);
    m_Answers = {true};
    EXPECT_FALSE(CloseByUser(DialogOf(alice)));
    // One question each from leaving, exporting and closing; an earlier answer is not remembered.
    EXPECT_EQ(m_Asked.size(), 3u);
    // Carries out what the last Yes answers posted before the window is closed for good.
    RunPosted();

    // No lets the close go on and commits an empty store.
    m_Answers = {false};
    EXPECT_TRUE(CloseByUser(DialogOf(alice)));
    EXPECT_EQ(Keys(alice).GetPublicKeyStore(), "");
}

TEST_F(EncryptionPageTest, AFileStorageWhoseFileHasGoneAsksBeforeLeaving)
{
    CClientCore& alice = MakeAlice();
    CEncryptionPreferences& keys = Keys(alice);
    WriteText(Path("key file.txt"), s_AlicePrivate);
    keys.m_PrivateKeyStored = CEncryptionPreferences::StoredInFile;
    keys.m_PrivateKeyFile = wxString::FromUTF8(Path("key file.txt"));
    OpenPage(alice, "Encryption");
    // The file has to exist when the page opens and vanish while it is shown, so that the check
    // made on leaving is the one that notices.
    ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(Path("key file.txt"))));
    m_Answers = {true};
    // Yes means staying on the page, so Leave reports false here and succeeds only after the No
    // further down.
    EXPECT_FALSE(Leave(alice));
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Error: Private Key File Does Not Exist");
    EXPECT_EQ(m_Asked[0].Text, "The file containing your private key does not exist. Do you want to stay on this page "
                               "and change how your private key is stored?");
    EXPECT_EQ(m_Asked[0].Icon, wxICON_ERROR);
    m_Answers = {false};
    EXPECT_TRUE(Leave(alice));
    // Going on drops the path of the lost file but keeps the choice of file storage, so the group
    // ends up with "File" and no name.
    EXPECT_EQ(keys.m_PrivateKeyFile, "");
    EXPECT_EQ(keys.m_PrivateKeyStored, CEncryptionPreferences::StoredInFile);
}

TEST_F(EncryptionPageTest, TheViewButtonsShowTheOwnKeys)
{
    CClientCore& alice = MakeAlice();
    wxWindow* page = OpenPage(alice, "Encryption");
    Click(page, ID_ENCRYPTION_VIEW_PUBLIC);
    Click(page, ID_ENCRYPTION_VIEW_PRIVATE);
    const std::vector<CShowKeyFrame*> frames = KeyFrames();
    ASSERT_EQ(frames.size(), 2u);
    // Keyed by the suggested file name, so the test does not depend on the order in which the
    // windows are listed. A frame with the wrong name would leave an empty text under the expected
    // one and fail the comparison.
    std::map<std::string, std::string> shown;
    for (CShowKeyFrame* frame : frames)
        shown[frame->GetDefaultFileName().utf8_string()] = frame->GetKeyControl()->GetKey().utf8_string();
    EXPECT_EQ(shown["PublicKey.txt"], s_AlicePublic);
    EXPECT_EQ(shown["PrivateKey.txt"], s_AlicePrivate);
}

} // namespace
