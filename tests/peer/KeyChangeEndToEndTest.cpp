// Two clients with identity keys over real direct connections: a matching pair connects without
// any key window; after bob changes his key pair, Alice is shown the mismatch window, replaces the
// stored key from it, and the connection after that is quiet again.
#include "KeyWindowFixture.h"

#include "core/KeyFiles.h"
#include "core/PersistentFrame.h"
#include "layouts/PeerLayouts.h"
#include "peer/IdentityKeyExchange.h"
#include "peer/IncorrectKeyDlg.h"
#include "peer/KeyFingerprintCtrl.h"
#include "session/AccountServicesBinding.h"
#include "session/DispatchHandlers.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <wx/dir.h>
#include <wx/toplevel.h>

#include <map>
#include <ostream>

using KeyWindowTest::Click;
using KeyWindowTest::LabelOf;
using KeyWindowTest::ReadFile;
using TestSupport::PumpUntil;

namespace {

struct CIdentityPair
{
    std::string Public;
    std::string Private;
};

CIdentityPair MakePair()
{
    CIdentityPair pair;
    EXPECT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(1024, pair.Private, pair.Public));
    return pair;
}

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

const char* const kKeyWindowNames[] = {"_IncorrectKey", "_MissingKey", "_ReceivedKey"};

class KeyChangeFixture : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        if (HasFatalFailure())
            return;
        char pattern[] = "/tmp/talvera-keychange-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Root = made;
        m_StoreA = m_Root + "/alice-keys";
        m_StoreB = m_Root + "/bob-keys";
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(m_StoreA)));
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(m_StoreB)));
        // No "Keys" folder beside the program: only the stores set here are used.
        m_Context.m_ProgramFolder = wxString::FromUTF8(m_Root);

        m_SavedAccountServices = GetAccountServices();
        m_Installed = true;
        m_SavedHandlers = GetDispatchHandlers();
        m_SavedDialogs = GetKeyWindowDialogs();
        m_SavedBoxes = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString&) {
            m_Boxes.push_back(caption.utf8_string());
        });
        InstallAccountServices();
        InstallKeyWindowHandlers();
        // Every key notice reads the alert settings first: counting those tells when a notice
        // has been handled (and any window it opens exists).
        CDispatchHandlers& handlers = GetDispatchHandlers();
        handlers.m_GetKeyAlertSettings = [this, read = handlers.m_GetKeyAlertSettings](CClientCore& account) {
            ++m_Notices[account.GetUserId()];
            return read(account);
        };
        // Nothing in this story asks a question or opens a chooser.
        GetKeyWindowDialogs().m_AskYesNo = [](wxWindow*, const wxString& caption, const wxString&) {
            ADD_FAILURE() << "unexpected question " << caption;
            return false;
        };
        GetKeyWindowDialogs().m_ChooseFolder = [](wxWindow*, const wxString& title) {
            ADD_FAILURE() << "unexpected chooser " << title;
            return wxString();
        };
        GetDirectConnectionServices().m_IdentityExchange = std::make_shared<CIdentityKeyExchangeService>();
    }

    void TearDown() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            for (const char* name : kKeyWindowNames)
                if (window->GetName() == name && !window->IsBeingDeleted())
                    window->Destroy();
        wxTheApp->ProcessIdle();
        DirectConnectionFixture::TearDown();
        if (m_Installed) {
            GetAccountServices() = m_SavedAccountServices;
            GetDispatchHandlers() = m_SavedHandlers;
            GetKeyWindowDialogs() = m_SavedDialogs;
            SetErrorMessageHandler(m_SavedBoxes);
        }
        if (!m_Root.empty())
            wxFileName::Rmdir(wxString::FromUTF8(m_Root), wxPATH_RMDIR_RECURSIVE);
    }

    // The account's encryption group (plugged in here when the account has none yet) on its own
    // key store, holding the identity pair.
    CEncryptionPreferences& GiveIdentity(CClientCore& account, const CIdentityPair& pair, const std::string& store)
    {
        if (!GetEncryptionPreferences(account.GetPreferences()))
            account.GetPreferences().SetEncryptionGroup(std::make_unique<CEncryptionPreferences>(
                m_Context, account.GetCryptoKeys(), [&account] { return account.GetMaxKeyBits(); }));
        CEncryptionPreferences& encryption = *GetEncryptionPreferences(account.GetPreferences());
        encryption.SetPublicKeyStore(wxString::FromUTF8(store));
        encryption.SetKeyPair(pair.Public, pair.Private);
        EXPECT_TRUE(account.GetCryptoKeys().HasIdentityKeys());
        return encryption;
    }

    // Open key windows (not being destroyed), by name.
    static std::vector<wxWindow*> KeyWindows(const char* name = nullptr)
    {
        std::vector<wxWindow*> found;
        for (wxWindow* window : wxTopLevelWindows)
            for (const char* known : kKeyWindowNames)
                if (window->GetName() == known && (!name || window->GetName() == name) && !window->IsBeingDeleted())
                    found.push_back(window);
        return found;
    }

    // Sends one message from `from` to `to` and waits until it arrived.
    void Exchange(CClientCore& from, std::int32_t to, const std::string& text)
    {
        const std::size_t before = MessagesFor(to).size();
        Send(from, to, text, std::to_string(++m_Number));
        ASSERT_TRUE(WaitForMessages(to, before + 1));
        EXPECT_EQ(MessagesFor(to).back().Text, text);
    }

    // The same over a new connection: also waits until both accounts handled the key notice of
    // that connection, so that any window it opens exists.
    void ConnectAndExchange(CClientCore& from, std::int32_t to, const std::string& text)
    {
        const int noticesA = m_Notices[kAliceId];
        const int noticesB = m_Notices[kBobId];
        Exchange(from, to, text);
        ASSERT_TRUE(PumpUntil([&] { return m_Notices[kAliceId] > noticesA && m_Notices[kBobId] > noticesB; }))
            << "key notices not handled";
    }

    // Ends the connection from Alice's side and waits until bob's end noticed.
    void Disconnect()
    {
        CDirectConnection* atBob = ConnectionOf(Bob(), kAliceId);
        ASSERT_NE(atBob, nullptr);
        DropPeerConnection(&Alice(), Alice().GetContactList().FindContact(kBobId).get());
        ASSERT_TRUE(PumpUntil([&] { return !atBob->IsConnected(); }));
    }

    void ExpectConnectedWith(std::int32_t aliceStatus, std::int32_t bobStatus)
    {
        CDirectConnection* atAlice = ConnectionOf(Alice(), kBobId);
        CDirectConnection* atBob = ConnectionOf(Bob(), kAliceId);
        ASSERT_NE(atAlice, nullptr);
        ASSERT_NE(atBob, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return atAlice->IsConnected() && atBob->IsConnected(); }));
        EXPECT_EQ(atAlice->GetPeerKeyStatus(), aliceStatus);
        EXPECT_EQ(atBob->GetPeerKeyStatus(), bobStatus);
        EXPECT_TRUE(atAlice->IsPeerKeyVerified());
        EXPECT_TRUE(atBob->IsPeerKeyVerified());
    }

    std::string m_Root;
    std::string m_StoreA;
    std::string m_StoreB;
    CPreferenceContext m_Context;
    std::map<std::int32_t, int> m_Notices;
    std::vector<std::string> m_Boxes;
    int m_Number = 0;

private:
    bool m_Installed = false;
    CAccountServices m_SavedAccountServices;
    CDispatchHandlers m_SavedHandlers;
    CKeyWindowDialogs m_SavedDialogs;
    CErrorMessageHandler m_SavedBoxes;
};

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
