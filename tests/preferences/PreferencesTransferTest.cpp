// Exporting preferences to a file and importing them through the Preferences window: one
// account's file read by another, the partial imports, files that are no exports, the private
// key, the settings that a foreign file may not change unasked, and one's own file read back.
#include "core/KeyFiles.h"
#include "preferences/PreferencesTransfer.h"
#include "tests/preferences/PreferencesFixture.h"

namespace {

// The two accounts differ in away messages, macros, profile and keys, so a value found after an
// import shows whose it is.
class PreferencesTransferTest : public PreferencesFixture
{
protected:
    // Alice with settings of every kind, her key pair stored in her preferences.
    CClientCore& MakeAlice()
    {
        CClientCore& alice = MakeAccount("alice", 7);
        CPreferenceStore& store = alice.GetPreferences();
        // Differs from the timestamp an untouched account has, "[%h:%M %A] %C", so its arrival in
        // another account can be seen.
        store.m_Chat.m_Timestamp = "[%H:%M]";
        store.m_Chat.m_Grouped = false;
        store.m_Voice.m_Connection = 0;
        store.m_StatusProfile.SetStatusProfile("Alice in Springfield");
        store.m_AwayMessages.Add("Dentist", "At the dentist until three.");
        store.m_Macros.Add("brb", "be right back");
        store.m_Fonts.SetBackgroundColour(wxColour(10, 20, 30));
        Keys(alice).SetKeyPair(s_AlicePublic, s_AlicePrivate);
        return alice;
    }
    CClientCore& MakeBob()
    {
        CClientCore& bob = MakeAccount("bob", 8);
        CPreferenceStore& store = bob.GetPreferences();
        store.m_AwayMessages.Add("Lunch", "Out for lunch.");
        store.m_Macros.Add("ty", "thank you");
        store.m_StatusProfile.SetStatusProfile("Bob the builder");
        Keys(bob).SetKeyPair(s_BobPublic, s_BobPrivate);
        return bob;
    }

    // Exports through the window as its user does.
    void ExportThroughWindow(CClientCore& account, const std::string& file, bool tick = false)
    {
        CPreferencesDlg* dialog = ShowPreferencesDlg(&account, nullptr);
        // The chooser's answers have to be set before the click, because the whole export runs
        // inside it.
        m_ChosenFile = file;
        m_TickPrivateKey = tick;
        Click(dialog, ID_PREFERENCES_EXPORT);
        // Cleared again so that a later export does not tick the box by accident.
        m_TickPrivateKey = false;
        dialog->CloseAndDestroy();
    }
    // The kind is the id of the import's menu command. The window is left open, so the caller can
    // look at the page shown and has to close it if the test needs that.
    CPreferencesDlg* ImportThroughWindow(CClientCore& account, const std::string& file, int kind)
    {
        CPreferencesDlg* dialog = ShowPreferencesDlg(&account, nullptr);
        m_ChosenFile = file;
        Menu(dialog, kind);
        return dialog;
    }

    static std::vector<std::string> Titles(const CAwayMessageStore& messages)
    {
        std::vector<std::string> titles;
        // Follows the store's sorted order: Bob has "Lunch" before "Dentist" is imported, yet
        // "Dentist" comes first.
        for (const CAwayMessage* message : messages.GetSorted(1))
            titles.push_back(message->GetTitle().utf8_string());
        return titles;
    }
};

TEST_F(PreferencesTransferTest, AliceExportReadByBobGivesHimHerGroupsButNotHerPair)
{
    CClientCore& alice = MakeAlice();
    const std::string file = Path("alice.txt");
    ExportThroughWindow(alice, file);
    EXPECT_EQ(m_DefaultName, "alice.txt");
    // The key was offered but not ticked, which is why the file has the public half alone.
    EXPECT_TRUE(m_OfferedPrivateKey);
    const std::string text = ReadText(file);
    EXPECT_EQ(text.rfind("[Preferences]", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("[Preferences/Chat\\ Preferences]"), std::string::npos) << text;
    EXPECT_NE(text.find("PublicKey="), std::string::npos);
    EXPECT_EQ(text.find("PrivateKey="), std::string::npos);

    CClientCore& bob = MakeBob();
    m_Answers = {true}; // the pair would change: he lets it
    CPreferencesDlg* dialog = ImportThroughWindow(bob, file, ID_PREFERENCES_IMPORT_ALL);
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Import Preferences");
    EXPECT_NE(m_Asked[0].Text.find("your own key pair"), std::string::npos);
    // Her file has no private key: the import asks for one, and without it his pair stays.
    EXPECT_EQ(m_KeyQuestions, std::vector<std::string>{"Error: Could Not Load Private Key"});

    // A reference to the live store, so the checks see what the import wrote there and not a copy
    // from before.
    const CPreferenceStore& store = bob.GetPreferences();
    EXPECT_EQ(store.m_Chat.m_Timestamp, "[%H:%M]");
    EXPECT_FALSE(store.m_Chat.m_Grouped);
    EXPECT_EQ(store.m_Voice.m_Connection, 0);
    EXPECT_EQ(store.m_StatusProfile.GetStatusProfile(), "Alice in Springfield");
    EXPECT_EQ(store.m_Fonts.GetBackgroundColour(), wxColour(10, 20, 30));
    // Everything from its defaults first: his own away messages and macros are gone.
    EXPECT_EQ(Titles(store.m_AwayMessages), std::vector<std::string>{"Dentist"});
    EXPECT_TRUE(store.m_Macros.Find("brb"));
    EXPECT_FALSE(store.m_Macros.Find("ty"));
    // The pair is checked twice, as stored in the settings and as loaded for use. Bob agreed to
    // the change, but the request for a private key got no from the fixture, so neither place may
    // have moved.
    EXPECT_EQ(Keys(bob).GetPublicText(), s_BobPublic);
    EXPECT_EQ(bob.GetCryptoKeys().GetPublicKey(), s_BobPublic);
    EXPECT_TRUE(Keys(bob).HasPrivateText());

    // The page shown before came back with the imported values.
    EXPECT_EQ(dialog->GetSelectedPageName(), "Basic / Quick");
    EXPECT_EQ(Control<wxTextCtrl>(dialog->GetHostPanel(), ID_PROFILE_TEXT)->GetValue(), "Alice in Springfield");
    // They reach his settings when the window closes.
    EXPECT_TRUE(CloseByUser(dialog));
    EXPECT_EQ(m_Config->Read("/bob/Preferences/Status Profile Preferences/StatusProfile"), "Alice in Springfield");
    // The settings are grouped under the account's name, so two accounts can share the file. What
    // is written here is still Bob's own key.
    EXPECT_EQ(m_Config->Read("/bob/Preferences/Encryption Preferences/PublicKey").utf8_string(), s_BobPublic);
}

TEST_F(PreferencesTransferTest, AwayMessagesAndMacrosMergeAndFontSettingsChangeOnlyFonts)
{
    const std::string file = Path("alice.txt");
    ExportThroughWindow(MakeAlice(), file);
    CClientCore& bob = MakeBob();
    const CPreferenceStore& store = bob.GetPreferences();

    CPreferencesDlg* dialog = ImportThroughWindow(bob, file, ID_PREFERENCES_IMPORT_AWAY);
    // The imported message joins Bob's own, where a full import would have removed "Lunch".
    EXPECT_EQ(Titles(store.m_AwayMessages), (std::vector<std::string>{"Dentist", "Lunch"}));
    // The file holds this macro too, but an import of away messages leaves it alone.
    EXPECT_FALSE(store.m_Macros.Find("brb"));

    Menu(dialog, ID_PREFERENCES_IMPORT_MACROS);
    EXPECT_TRUE(store.m_Macros.Find("brb"));
    EXPECT_TRUE(store.m_Macros.Find("ty"));

    Menu(dialog, ID_PREFERENCES_IMPORT_FONTS);
    EXPECT_EQ(store.m_Fonts.GetBackgroundColour(), wxColour(10, 20, 30));
    // The same file has Alice's profile and timestamp, and neither may come along with the fonts.
    // The timestamp checked next is the one Bob's account started with.
    EXPECT_EQ(store.m_StatusProfile.GetStatusProfile(), "Bob the builder");
    EXPECT_EQ(store.m_Chat.m_Timestamp, "[%h:%M %A] %C");
    // None of the three partial imports puts a question to the user.
    EXPECT_TRUE(m_Asked.empty());
    EXPECT_EQ(dialog->GetSelectedPageName(), "Basic / Quick");
}

TEST_F(PreferencesTransferTest, FilesThatAreNoExportsChangeNothing)
{
    CClientCore& bob = MakeBob();
    // Taken as raw text, so the last check notices any write to the settings file, even of an
    // unchanged value.
    const std::string before = ReadText(m_SettingsPath);
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Some of these come close to a real export: the right key under the wrong group, the right
    // group with nothing in it, the same group twice. The binary text is given its length, 16,
    // because the zero bytes would end a plain literal early. The last begins like a valid export
    // and goes on with a comment line of '#', so only its size can rule it out: its 46 leading
    // bytes put it 46 over the limit.
    const Case kCases[] = {
        {"empty", ""},
        {"plain text", "Dear Bob,\nhere are my preferences.\n"},
        {"another group", "[Chat Preferences]\nTimestamp=[%H]\n"},
        {"an empty Preferences group", "[Preferences]\n"},
        {"a group headed twice", "[Preferences/Chat Preferences]\nA=1\n[Preferences/Chat Preferences]\nB=2\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"too large to be an export", "[Preferences/Chat Preferences]\nTimestamp=[%H]\n" +
                                          std::string(MaxPreferencesFileSize, '#')},
    };
    // One window serves all 7 files times 4 kinds of import, so a refused file also has to leave
    // it fit for the next.
    CPreferencesDlg* dialog = ShowPreferencesDlg(&bob, nullptr);
    for (const Case& test : kCases) {
        WriteText(Path("file.txt"), test.text);
        for (int kind : {ID_PREFERENCES_IMPORT_ALL, ID_PREFERENCES_IMPORT_AWAY, ID_PREFERENCES_IMPORT_MACROS,
                         ID_PREFERENCES_IMPORT_FONTS}) {
            // Cleared for each import, so a size of one means that this import reported its error
            // exactly once.
            m_Errors.clear();
            m_ChosenFile = Path("file.txt");
            Menu(dialog, kind);
            SCOPED_TRACE(test.name);
            ASSERT_EQ(m_Errors.size(), 1u);
            EXPECT_EQ(m_Errors[0].Caption, "Error: Invalid Preferences File");
            EXPECT_EQ(m_Errors[0].Text, "The file that you selected does not contain exported preferences.");
        }
    }
    EXPECT_EQ(Titles(bob.GetPreferences().m_AwayMessages), std::vector<std::string>{"Lunch"});
    EXPECT_TRUE(bob.GetPreferences().m_Macros.Find("ty"));
    EXPECT_EQ(bob.GetPreferences().m_StatusProfile.GetStatusProfile(), "Bob the builder");
    EXPECT_EQ(dialog->GetSelectedPageName(), "Basic / Quick");
    EXPECT_TRUE(m_Asked.empty());
    EXPECT_EQ(ReadText(m_SettingsPath), before);
}

TEST_F(PreferencesTransferTest, APageThatRefusesStopsTheImportBeforeItReads)
{
    const std::string file = Path("alice.txt");
    ExportThroughWindow(MakeAlice(), file);
    CClientCore& bob = MakeBob();
    // The counters and the switch for the page that takes the place of "Keys".
    CTestPage::CCounts keys;
    UseTestPage("Keys", wxSize(100, 100), keys);
    CPreferencesDlg* dialog = ShowPreferencesDlg(&bob, nullptr);
    Select(*dialog, "Keys");
    // Set once the page is open; the refusal takes effect at the next attempt to leave.
    keys.m_Refuse = true;
    m_ChosenFile = file;
    Menu(dialog, ID_PREFERENCES_IMPORT_ALL);
    Menu(dialog, ID_PREFERENCES_IMPORT_AWAY);
    // One for each import, so both the full and the partial kind ask the page first.
    EXPECT_EQ(keys.m_AskedToLeave, 2);
    EXPECT_EQ(dialog->GetSelectedPageName(), "Keys");
    EXPECT_EQ(bob.GetPreferences().m_StatusProfile.GetStatusProfile(), "Bob the builder");
    EXPECT_EQ(Titles(bob.GetPreferences().m_AwayMessages), std::vector<std::string>{"Lunch"});
    // The full import would have asked about the key pair, so the empty record shows that it
    // stopped before that point.
    EXPECT_TRUE(m_Asked.empty());

    // A page that lets go is left for the import and comes back afterwards.
    keys.m_Refuse = false;
    Menu(dialog, ID_PREFERENCES_IMPORT_AWAY);
    EXPECT_EQ(Titles(bob.GetPreferences().m_AwayMessages), (std::vector<std::string>{"Dentist", "Lunch"}));
    EXPECT_EQ(dialog->GetSelectedPageName(), "Keys");
    // One commit in all: none from the two refused imports and one from the import that went
    // through. The page shown again has not committed anything yet.
    EXPECT_EQ(keys.m_Committed, 1);
}

TEST_F(PreferencesTransferTest, ThePrivateKeyGoesOutOnlyWhenTickedAndThenToTheOwnerOnly)
{
    CClientCore& alice = MakeAlice();
    // The two exports differ only in the tick, so it alone decides whether the private key is in
    // the file.
    ExportThroughWindow(alice, Path("plain.txt"));
    ExportThroughWindow(alice, Path("with-key.txt"), true);
    EXPECT_EQ(ReadText(Path("plain.txt")).find("PrivateKey="), std::string::npos);
    EXPECT_NE(ReadText(Path("with-key.txt")).find("PrivateKey="), std::string::npos);
    // Read and write for the owner, nothing for the group or others.
    EXPECT_EQ(FilePermissions(Path("with-key.txt")), 0600u);

    // Over a file that others could read, the same.
    WriteText(Path("open.txt"), "old");
    // Sets the mode outright, whatever the umask. Writing into an existing file keeps its mode, so
    // 0644 would survive an export that only replaced the text.
    ASSERT_EQ(::chmod(Path("open.txt").c_str(), 0644), 0);
    ExportThroughWindow(alice, Path("open.txt"), true);
    EXPECT_EQ(FilePermissions(Path("open.txt")), 0600u);

    // A private key kept in a file of its own is not offered.
    Keys(alice).m_PrivateKeyStored = CEncryptionPreferences::StoredInFile;
    // Ticked all the same, to show that a tick without an offer has no effect.
    ExportThroughWindow(alice, Path("stored-elsewhere.txt"), true);
    // The record was true after the exports above, so false comes from this chooser.
    EXPECT_FALSE(m_OfferedPrivateKey);
    EXPECT_EQ(ReadText(Path("stored-elsewhere.txt")).find("PrivateKey="), std::string::npos);

    // A cancelled chooser writes nothing, but the account's settings were saved.
    alice.GetPreferences().m_StatusProfile.SetStatusProfile("saved before asking");
    // An empty path is how the chooser reports a cancel.
    ExportThroughWindow(alice, "");
    EXPECT_EQ(m_Config->Read("/alice/Preferences/Status Profile Preferences/StatusProfile"), "saved before asking");

    // A file that cannot be written says so.
    ExportThroughWindow(alice, Path("no such folder/alice.txt"));
    // The first error of the whole test, so neither the earlier exports nor the cancelled one
    // reported any.
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].Caption, "Error: Could Not Export Preferences");
}

TEST_F(PreferencesTransferTest, HelpersKeyWarningsAndThePairAreTakenOnlyWhenTheUserAgrees)
{
    CClientCore& alice = MakeAlice();
    // A program that exists here: a load forgets programs that do not.
    const std::string browser = Path("strange-browser");
    WriteText(browser, "#!/bin/sh\n");
    alice.GetPreferences().m_Helpers.m_WebBrowser = wxString::FromUTF8(browser);
    alice.GetPreferences().m_Helpers.m_WebBrowserDefault = false;
    // The alert is on in an account that has not changed it, as the refusing case below shows, so
    // switching it off makes a difference the import has to ask about.
    Keys(alice).m_KeyIncorrectAlert = false;
    const std::string file = Path("alice-with-key.txt");
    // With the private key in the file the pair is complete, so an agreed import need not ask for
    // the missing half.
    ExportThroughWindow(alice, file, true);

    for (const bool agree : {false, true}) {
        // A new account for each pass, with its own name and id, so the second does not start from
        // settings that the first has touched.
        CClientCore& bob = MakeAccount(agree ? "bob2" : "bob", agree ? 9 : 8);
        Keys(bob).SetKeyPair(s_BobPublic, s_BobPrivate);
        // A copy, not a reference, since the import may overwrite the original.
        const CHelpersPreferences ownHelpers = bob.GetPreferences().m_Helpers;
        m_Asked.clear();
        m_Answers = {agree};
        CPreferencesDlg* dialog = ImportThroughWindow(bob, file, ID_PREFERENCES_IMPORT_ALL);
        SCOPED_TRACE(agree ? "agrees" : "refuses");
        // All the guarded settings share one question, so a single answer decides on the browser,
        // the warnings and the pair together.
        ASSERT_EQ(m_Asked.size(), 1u);
        const std::string& question = m_Asked[0].Text;
        EXPECT_NE(question.find("web browser: " + browser), std::string::npos) << question;
        EXPECT_NE(question.find("which key warnings are shown"), std::string::npos);
        EXPECT_NE(question.find("your own key pair"), std::string::npos);
        EXPECT_TRUE(m_KeyQuestions.empty());

        const CPreferenceStore& store = bob.GetPreferences();
        // Holds for both answers: a refusal keeps back the guarded settings and lets the rest of
        // the file in.
        EXPECT_EQ(store.m_StatusProfile.GetStatusProfile(), "Alice in Springfield");
        if (agree) {
            EXPECT_EQ(store.m_Helpers.m_WebBrowser.utf8_string(), browser);
            EXPECT_FALSE(Keys(bob).m_KeyIncorrectAlert);
            EXPECT_EQ(Keys(bob).GetPublicText(), s_AlicePublic);
            // The pair loaded for use has to change together with the stored one, or the account
            // would go on working with its old keys.
            EXPECT_EQ(bob.GetCryptoKeys().GetPublicKey(), s_AlicePublic);
        } else {
            // Compared with the copy from before the import, because a full import starts from
            // defaults and the own values have to survive that.
            EXPECT_EQ(store.m_Helpers.m_WebBrowser, ownHelpers.m_WebBrowser);
            EXPECT_EQ(store.m_Helpers.m_WebBrowserDefault, ownHelpers.m_WebBrowserDefault);
            EXPECT_TRUE(Keys(bob).m_KeyIncorrectAlert);
            EXPECT_EQ(Keys(bob).GetPublicText(), s_BobPublic);
            EXPECT_EQ(bob.GetCryptoKeys().GetPublicKey(), s_BobPublic);
        }
        dialog->CloseAndDestroy();
    }
}

TEST_F(PreferencesTransferTest, OnesOwnExportReadBackKeepsThePairAndItsStoredPrivateKey)
{
    CClientCore& alice = MakeAlice();
    const std::string file = Path("alice.txt");
    ExportThroughWindow(alice, file);
    // Changed after the export, so the old text coming back proves that the file was read.
    alice.GetPreferences().m_StatusProfile.SetStatusProfile("changed since");

    CPreferencesDlg* dialog = ImportThroughWindow(alice, file, ID_PREFERENCES_IMPORT_ALL);
    // The pair in the file is the one Alice has already, so there is nothing to agree to, unlike
    // the import of her file by Bob.
    EXPECT_TRUE(m_Asked.empty());
    EXPECT_TRUE(m_KeyQuestions.empty());
    EXPECT_EQ(alice.GetPreferences().m_StatusProfile.GetStatusProfile(), "Alice in Springfield");
    EXPECT_EQ(Keys(alice).GetPublicText(), s_AlicePublic);
    // The file was exported without the tick, so the private half can only come from what she had
    // before the import.
    EXPECT_TRUE(Keys(alice).HasPrivateText());
    EXPECT_TRUE(CloseByUser(dialog));
    // Closing writes the settings out, and the private key has to be among them; otherwise the
    // import would have lost it for the next start.
    EXPECT_EQ(m_Config->Read("/alice/Preferences/Encryption Preferences/PrivateKey").utf8_string(), s_AlicePrivate);
}

} // namespace
