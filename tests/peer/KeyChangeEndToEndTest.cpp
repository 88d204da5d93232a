// Two clients with identity keys over real direct connections: a matching pair connects without
// any key window; after bob changes his key pair, Alice is shown the mismatch window, replaces the
// stored key from it, and the connection after that is quiet again.
#include "KeyChangeFixture.h"

#include "layouts/PeerLayouts.h"
#include "peer/IncorrectKeyDlg.h"
#include "peer/KeyFingerprintCtrl.h"

#include <wx/dir.h>

#include <ostream>

using KeyWindowTest::Click;
using KeyWindowTest::LabelOf;
using KeyWindowTest::ReadFile;
using TestSupport::PumpUntil;

namespace {

struct KeyChangeCase
{
    const char* Name;
    // Who makes the connection after bob's key changed: the mismatch is then found by Alice's
    // challenge (she connects) or by her accepting side (bob connects and challenges her).
    bool BobReconnects;
};

const KeyChangeCase kCases[] = {{"AliceReconnects", false}, {"BobReconnects", true}};

void PrintTo(const KeyChangeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class KeyChangeEndToEndTest : public KeyChangeFixture, public ::testing::WithParamInterface<KeyChangeCase>
{
};

TEST_P(KeyChangeEndToEndTest, ChangedKeyIsShownReplacedAndThenAccepted)
{
    const KeyChangeCase& c = GetParam();
    const CIdentityPair alice = MakePair();
    const CIdentityPair bobOld = MakePair();
    const CIdentityPair bobNew = MakePair();
    ASSERT_NE(bobOld.Public, bobNew.Public);

    LogInBoth();
    GiveIdentity(Alice(), alice, m_StoreA);
    CEncryptionPreferences& bobKeys = GiveIdentity(Bob(), bobOld, m_StoreB);
    const std::string bobFile = m_StoreA + "/bob-0-Key.txt";
    ASSERT_EQ(GetEncryptionPreferences(Alice().GetPreferences())->GetContactPublicKeyPath("bob", 0), bobFile);
    ASSERT_TRUE(WriteKeyFile(bobFile, bobOld.Public, EKeyFileKind::PublicKey));
    ASSERT_TRUE(WriteKeyFile(m_StoreB + "/Alice-0-Key.txt", alice.Public, EKeyFileKind::PublicKey));
    const unsigned bobFileMode = FilePermissions(bobFile);
    ASSERT_NE(bobFileMode, 0u);

    // Known keys on both ends: messages flow and nobody is asked anything.
    ConnectAndExchange(Alice(), kBobId, "before the change");
    Exchange(Bob(), kAliceId, "reply before the change");
    ExpectConnectedWith(PEER_KEY_MATCHES, PEER_KEY_MATCHES);
    EXPECT_TRUE(KeyWindows().empty());
    Disconnect();

    // bob makes a new pair; the next connection carries it.
    bobKeys.SetKeyPair(bobNew.Public, bobNew.Private);
    if (c.BobReconnects)
        ConnectAndExchange(Bob(), kAliceId, "after the change");
    else
        ConnectAndExchange(Alice(), kBobId, "after the change");
    ExpectConnectedWith(PEER_KEY_MISMATCH, PEER_KEY_MATCHES);
    EXPECT_EQ(Alice().GetContactList().FindContact(kBobId)->GetPublicKey(), bobNew.Public);

    const std::vector<wxWindow*> shown = KeyWindows();
    ASSERT_EQ(shown.size(), 1u) << "exactly the mismatch window";
    ASSERT_EQ(shown[0]->GetName(), "_IncorrectKey");
    auto* window = dynamic_cast<CIncorrectKeyDlg*>(shown[0]);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetAccountId(), kAliceId);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), "bob's Public Key Doesn't Match");
    EXPECT_EQ(LabelOf(window, ID_KEY_INCORRECT_LINE1), "bob's public key received doesn't match.");
    EXPECT_EQ(LabelOf(window, ID_KEY_MISSING_LINE2), "Therefore, bob's identity cannot be verified.");
    EXPECT_EQ(LabelOf(window, ID_KEY_RECEIVED_CAPTION), "Received key:");
    EXPECT_EQ(LabelOf(window, ID_KEY_INCORRECT_STORED_CAPTION), "Stored key:");
    EXPECT_EQ(LabelOf(window, ID_KEY_HELP_LINK), "What are public keys? How do I use them?");
    EXPECT_EQ(LabelOf(window, ID_KEY_UPDATE_STORED), "&Update Stored Key");
    EXPECT_EQ(LabelOf(window, ID_KEY_CLOSE), "&Close");
    EXPECT_EQ(window->GetReceivedKeyControl()->GetKey().utf8_string(), bobNew.Public);
    EXPECT_EQ(window->GetStoredKeyControl()->GetKey().utf8_string(), bobOld.Public);
    // Showing the window changed nothing on disk.
    EXPECT_EQ(ReadFile(bobFile), bobOld.Public);

    // "Update Stored Key": the received key replaces the stored one and the window goes.
    wxWeakRef<wxWindow> watched(window);
    Click(window, ID_KEY_UPDATE_STORED);
    ASSERT_TRUE(PumpUntil([&] { return !watched || watched->IsBeingDeleted(); }));
    EXPECT_TRUE(m_Boxes.empty()) << m_Boxes.front();
    EXPECT_EQ(ReadFile(bobFile), bobNew.Public);
    EXPECT_EQ(FilePermissions(bobFile), bobFileMode);
    wxArrayString files;
    wxDir::GetAllFiles(wxString::FromUTF8(m_Root), &files);
    files.Sort();
    ASSERT_EQ(files.size(), 2u) << "a key file written beside the stores";
    EXPECT_EQ(files[0].utf8_string(), bobFile);
    EXPECT_EQ(files[1].utf8_string(), m_StoreB + "/Alice-0-Key.txt");

    // The next connection finds the stored key equal to the presented one.
    Disconnect();
    ConnectAndExchange(Alice(), kBobId, "after the update");
    Exchange(Bob(), kAliceId, "reply after the update");
    ExpectConnectedWith(PEER_KEY_MATCHES, PEER_KEY_MATCHES);
    EXPECT_TRUE(KeyWindows().empty());
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_TRUE(m_ConnectFailed.empty());
}

INSTANTIATE_TEST_SUITE_P(Sides, KeyChangeEndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyChangeCase>& info) { return info.param.Name; });

using KeyChangeUnprovenKeyTest = KeyChangeFixture;

// bob presents a new public key but still holds the old private key: he cannot answer Alice's
// challenge, so the key is not taken as his. Alice is told that no key was received, never offered
// the unproven key for storing, and her stored key stays.
TEST_F(KeyChangeUnprovenKeyTest, KeyWithoutItsPrivateHalfIsNotOfferedForStoring)
{
    const CIdentityPair alice = MakePair();
    const CIdentityPair bobOld = MakePair();
    const CIdentityPair other = MakePair();

    LogInBoth();
    GiveIdentity(Alice(), alice, m_StoreA);
    CEncryptionPreferences& bobKeys = GiveIdentity(Bob(), bobOld, m_StoreB);
    const std::string bobFile = m_StoreA + "/bob-0-Key.txt";
    ASSERT_TRUE(WriteKeyFile(bobFile, bobOld.Public, EKeyFileKind::PublicKey));
    ASSERT_TRUE(WriteKeyFile(m_StoreB + "/Alice-0-Key.txt", alice.Public, EKeyFileKind::PublicKey));
    ConnectAndExchange(Alice(), kBobId, "before the change");
    EXPECT_TRUE(KeyWindows().empty());
    Disconnect();

    bobKeys.SetKeyPair(other.Public, bobOld.Private);
    ConnectAndExchange(Alice(), kBobId, "with a borrowed key");
    // The session key came from bob under Alice's own key, so the connection itself is sound.
    ExpectConnectedWith(PEER_KEY_NOT_RECEIVED, PEER_KEY_MATCHES);
    EXPECT_TRUE(Alice().GetContactList().FindContact(kBobId)->GetPublicKey().empty());

    EXPECT_TRUE(KeyWindows("_IncorrectKey").empty());
    EXPECT_TRUE(KeyWindows("_ReceivedKey").empty());
    const std::vector<wxWindow*> missing = KeyWindows("_MissingKey");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]->GetLabel(), "bob's Public Key Not Received");
    EXPECT_EQ(LabelOf(missing[0], ID_KEY_MISSING_LINE1), "A public key was not received from bob.");
    EXPECT_EQ(ReadFile(bobFile), bobOld.Public);

    Exchange(Bob(), kAliceId, "reply");
    EXPECT_TRUE(m_Boxes.empty());
}

} // namespace
