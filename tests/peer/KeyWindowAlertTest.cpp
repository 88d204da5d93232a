// The received, missing and mismatching key windows: texts, the key-store prompt loop and the
// key files they write and remove.
#include "KeyWindowFixture.h"

#include "core/KeyFiles.h"
#include "core/PathLabel.h"
#include "layouts/PeerLayouts.h"
#include "peer/IncorrectKeyDlg.h"
#include "peer/KeyFingerprintCtrl.h"
#include "peer/MissingKeyDlg.h"
#include "peer/ReceivedKeyDlg.h"

#include <wx/dir.h>

using namespace KeyWindowTest;

namespace {

using KeyWindowAlertTest = CKeyWindowFixture;

// Open hides each window's own extra arguments behind one signature, so the loop can check the
// three windows alike. Labels are searched by id inside the returned window, so rows may share an
// id: the incorrect row finds its second line under ID_KEY_MISSING_LINE2.
struct TextCase
{
    const char* Name;
    std::function<wxWindow*(const CKeyContact&)> Open;
    const char* Title;
    int FirstId;
    const char* First;
    int SecondId;
    const char* Second;
};

TEST_F(KeyWindowAlertTest, TitlesAndTextsShowTheAlias)
{
    const TextCase cases[] = {
        {"received",
         [](const CKeyContact& c) { return ShowReceivedKeyWindow(nullptr, kUserId, c, true); },
         "Bobby Tables's Public Key", ID_KEY_RECEIVED_LINE1, "You received a public key from Bobby Tables.",
         ID_KEY_RECEIVED_LINE2, "You should confirm this key to verify Bobby Tables's identity."},
        {"missing",
         [](const CKeyContact& c) { return ShowMissingKeyWindow(nullptr, kUserId, c, "STORED"); },
         "Bobby Tables's Public Key Not Received", ID_KEY_MISSING_LINE1,
         "A public key was not received from Bobby Tables.", ID_KEY_MISSING_LINE2,
         "Therefore, the identity of Bobby Tables cannot be verified."},
        {"incorrect",
         [](const CKeyContact& c) { return ShowIncorrectKeyWindow(nullptr, kUserId, c, "STORED"); },
         "Bobby Tables's Public Key Doesn't Match", ID_KEY_INCORRECT_LINE1,
         "Bobby Tables's public key received doesn't match.", ID_KEY_MISSING_LINE2,
         "Therefore, Bobby Tables's identity cannot be verified."},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CKeyContact contact = Contact();
        wxWindow* window = Track(c.Open(contact));
        EXPECT_EQ(window->GetLabel(), c.Title);
        EXPECT_EQ(LabelOf(window, c.FirstId), c.First);
        EXPECT_EQ(LabelOf(window, c.SecondId), c.Second);
        // Find is case-sensitive: the alias "Bobby Tables" holds "Bob" but not "bob", so a hit can
        // only come from the user name.
        EXPECT_EQ(window->GetLabel().Find("bob"), wxNOT_FOUND) << "user name shown instead of alias";
    }
    // An alias that looks like a format is shown as it is.
    CKeyContact odd = Contact();
    odd.m_Alias = "100%s %d";
    wxWindow* window = Track(ShowMissingKeyWindow(nullptr, kUserId, odd, "STORED"));
    EXPECT_EQ(LabelOf(window, ID_KEY_MISSING_LINE1), "A public key was not received from 100%s %d.");
}

TEST_F(KeyWindowAlertTest, KeysGoIntoTheirControls)
{
    auto* incorrect = Track(new CIncorrectKeyDlg(kUserId, Contact(), "STORED", nullptr));
    EXPECT_EQ(incorrect->GetReceivedKeyControl()->GetKey(), "RECEIVED-KEY\nLINE2");
    EXPECT_EQ(incorrect->GetStoredKeyControl()->GetKey(), "STORED");
    EXPECT_EQ(std::string(incorrect->GetStoredKeyControl()->GetFingerprint().utf8_str()), KeyFingerprint("STORED"));
    // The last argument, true, is what tells the frame that a store is set. The fixture's
    // encryption group has none at this point, so the absent store label and the cache note depend
    // on the argument.
    auto* received = Track(new CReceivedKeyFrame(nullptr, kUserId, Contact(), true));
    EXPECT_EQ(received->GetKeyControl()->GetKey(), "RECEIVED-KEY\nLINE2");
    // With a store set there is nothing to choose.
    EXPECT_EQ(received->GetStorePathLabel(), nullptr);
    EXPECT_EQ(LabelOf(received, ID_KEY_CACHE_NOTE), "This key will be cached for future comparisons.");
}

TEST_F(KeyWindowAlertTest, ReceivedKeyAsksForAStoreUntilOneIsChosen)
{
    // Closing destroys the frame, so it is held by a weak reference. The raw pointer taken from it
    // is good only while IsGone is false, which the ASSERTs between the attempts make sure of.
    wxWeakRef<wxWindow> frame = Track(new CReceivedKeyFrame(nullptr, kUserId, Contact(), false));
    auto* received = static_cast<CReceivedKeyFrame*>(frame.get());
    ASSERT_NE(received->GetStorePathLabel(), nullptr);
    EXPECT_EQ(LabelOf(received, ID_KEY_CACHE_NOTE), "Please specify a public key store folder:");

    // Yes, then the chooser is cancelled: the window stays.
    m_Answers = {true};
    // Close(false) lets the window veto, and a false result means it did. Only one answer is
    // queued, so a second question in the same attempt would fail the test. m_Folders is empty,
    // which the scripted chooser returns as a cancel.
    EXPECT_FALSE(received->Close(false));
    Settle();
    ASSERT_FALSE(IsGone(frame));
    ASSERT_EQ(m_Questions.size(), 1u);
    EXPECT_EQ(m_Questions[0].Caption, "Error: Public Key Store Folder");
    EXPECT_EQ(m_Questions[0].Text, "You must store your contacts' public keys in order to benefit from the identity "
                                    "verification features. Do you want to specify a folder now?");
    ASSERT_EQ(m_ChooserTitles.size(), 1u);
    EXPECT_EQ(m_ChooserTitles[0], "Contacts' Public Keys Store");

    // Yes, and a folder that does not exist: asked again on the next attempt.
    m_Answers = {true};
    // Nothing creates this folder, so the choice has to be turned down. The next attempt asks once
    // more, which brings m_Questions from 2 to 3.
    m_Folders = {wxString::FromUTF8(m_Root + "/gone")};
    received->Close(false);
    Settle();
    ASSERT_FALSE(IsGone(frame));
    EXPECT_EQ(m_Questions.size(), 2u);
    m_Answers = {true};
    m_Folders = {wxString::FromUTF8(m_Store)};
    received->Close(false);
    Settle();
    // A usable folder only fills the label in this attempt; the window closes on the next one.
    // Four Close calls therefore go with three questions.
    ASSERT_FALSE(IsGone(frame));
    EXPECT_EQ(received->GetStorePathLabel()->GetLabel(), wxString::FromUTF8(m_Store));

    // A usable folder: the window closes without asking, then the store is set and the key kept.
    received->Close(false);
    Settle();
    EXPECT_TRUE(IsGone(frame));
    EXPECT_EQ(m_Questions.size(), 3u);
    EXPECT_EQ(m_Encryption->GetPublicKeyStore(), wxString::FromUTF8(m_Store));
    EXPECT_EQ(ReadFile(KeyPath()), "RECEIVED-KEY\nLINE2");
    // 0022 picks the write bits of group and others. Mode 0644 passes because 0644 & 0022 is 0,
    // while 0666 would leave 0022.
    EXPECT_EQ(FilePermissions(KeyPath()) & 0022u, 0u);
}

TEST_F(KeyWindowAlertTest, ReceivedKeyClosesOnNoAndStoresNothing)
{
    wxWeakRef<wxWindow> frame = Track(new CReceivedKeyFrame(nullptr, kUserId, Contact(), false));
    m_Answers = {false};
    frame->Close(false);
    Settle();
    EXPECT_TRUE(IsGone(frame));
    EXPECT_EQ(m_Questions.size(), 1u);
    EXPECT_TRUE(m_Encryption->GetPublicKeyStore().empty());
    EXPECT_FALSE(FileExists(KeyPath()));
}

TEST_F(KeyWindowAlertTest, ReceivedKeyWithAHostileUserNameWritesNothingOutsideTheStore)
{
    // Put into the pattern of KeyPath, "../evil" would lead to evil-3-Key.txt in m_Root, "a/b" to
    // b-3-Key.txt in a subfolder of the store, and ".." to "..-3-Key.txt" in the store itself.
    for (const std::string name : {"../evil", "a/b", ".."}) {
        SCOPED_TRACE(name);
        wxWeakRef<wxWindow> frame = Track(new CReceivedKeyFrame(nullptr, kUserId, Contact(name), false));
        m_Answers = {true};
        m_Folders = {wxString::FromUTF8(m_Store)};
        frame->Close(false);
        Settle();
        frame->Close(false);
        Settle();
        EXPECT_TRUE(IsGone(frame));
        EXPECT_FALSE(FileExists(m_Root + "/evil-3-Key.txt"));
        EXPECT_FALSE(FileExists(m_Store + "/a/b-3-Key.txt"));
        wxArrayString files;
        // GetAllFiles also walks the subfolders, so no file may exist under m_Root, not even
        // inside the store. files[0] is evaluated only when the check fails, and then the list has
        // an entry.
        EXPECT_EQ(wxDir::GetAllFiles(wxString::FromUTF8(m_Root), &files), 0u) << files[0];
    }
}

TEST_F(KeyWindowAlertTest, RemoveStoredKey)
{
    struct Case
    {
        const char* Name;
        bool StoreSet;
        bool FileThere;
        bool LoggedOff;
        bool Box;
    };
    const Case cases[] = {
        {"removed", true, true, false, false},
        {"file already gone", true, false, false, true},
        {"no key store", false, false, false, true},
        {"account logged off", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Boxes.clear();
        // The scripted m_FindAccount reads this flag at each call. While it is set the window
        // finds no account, and so no key store, although one is set on m_Encryption.
        m_LoggedOff = c.LoggedOff;
        m_Encryption->SetPublicKeyStore(c.StoreSet ? wxString::FromUTF8(m_Store) : wxString());
        if (c.FileThere) {
            ASSERT_TRUE(WriteKeyFile(KeyPath(), "STORED", EKeyFileKind::PublicKey));
        }
        wxWeakRef<wxWindow> frame = Track(new CMissingKeyDlg(kUserId, Contact(), "STORED", nullptr));
        Click(frame, ID_KEY_REMOVE_STORED);
        Settle();
        // The window closes in every case.
        EXPECT_TRUE(IsGone(frame));
        EXPECT_EQ(FileExists(KeyPath()), c.FileThere && c.LoggedOff);
        ASSERT_EQ(m_Boxes.size(), c.Box ? 1u : 0u);
        if (c.Box) {
            EXPECT_EQ(m_Boxes[0].Caption, "Error: Could Not Remove Stored Public Key");
            EXPECT_EQ(m_Boxes[0].Text, "Sorry, but the stored public key could not be removed. You will need to "
                                       "remove the file from the key store manually.");
        }
        // A file kept by a logged-off row must not reach a later row that expects none.
        if (FileExists(KeyPath()))
            wxRemoveFile(wxString::FromUTF8(KeyPath()));
    }
}

TEST_F(KeyWindowAlertTest, UpdateStoredKey)
{
    // Unlike the missing key window, this one stays open when its work fails. Updated therefore
    // decides three things: whether the window is gone, which key the file holds and whether a box
    // appears.
    struct Case
    {
        const char* Name;
        std::string Store;
        std::string Username;
        bool Updated;
    };
    const Case cases[] = {
        {"updated", m_Store, "bob", true},
        {"no key store", "", "bob", false},
        {"store folder gone", m_Root + "/gone", "bob", false},
        {"name climbing out", m_Store, "../bob", false},
        {"name with a slash", m_Store, "x/bob", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Boxes.clear();
        m_Encryption->SetPublicKeyStore(wxString::FromUTF8(c.Store));
        // Written again in each pass because the first row leaves the received key in it. The path
        // is the one for "bob" in m_Store whatever the row, so the failing rows also show that the
        // existing file is not touched.
        ASSERT_TRUE(WriteKeyFile(KeyPath(), "STORED", EKeyFileKind::PublicKey));
        wxWeakRef<wxWindow> frame = Track(new CIncorrectKeyDlg(kUserId, Contact(c.Username), "STORED", nullptr));
        Click(frame, ID_KEY_UPDATE_STORED);
        Settle();
        EXPECT_EQ(IsGone(frame), c.Updated);
        EXPECT_EQ(ReadFile(KeyPath()), c.Updated ? "RECEIVED-KEY\nLINE2" : "STORED");
        // Joined to the store as in KeyPath, "../bob" would end here, one folder above the store.
        EXPECT_FALSE(FileExists(m_Root + "/bob-3-Key.txt"));
        ASSERT_EQ(m_Boxes.size(), c.Updated ? 0u : 1u);
        if (!c.Updated) {
            EXPECT_EQ(m_Boxes[0].Caption, "Error: Could Not Update Public Key");
            EXPECT_EQ(m_Boxes[0].Text, "Sorry, but the new public key could not be saved. Please check that you "
                                       "have a valid public key store in your encryption preferences.");
        }
    }
}

} // namespace
